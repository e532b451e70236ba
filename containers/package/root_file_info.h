// The record a container keeps for each root file (the main part and the images that stand for
// the document) and the order in which root files are written.
#pragma once

#include <cstdint>
#include <utility>

#include "foundation/core/multi_language_string.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

// Reached as ZipContainer::RootFileInfo; defined here so the package layer needs no handle.
struct WEXO_EXPORT ZipContainerRootFileInfo {
    using WString = WexoPlatform::WexoStringT<wchar_t>;

    ZipContainerRootFileInfo() = default;
    // The caption text becomes the default-language entry only when it is not empty.
    ZipContainerRootFileInfo(const wchar_t* fileKind, const wchar_t* mediaType,
                             const wchar_t* caption);

    WString fileKind{};
    WString mediaType{};
    MultiLanguageString caption{};
    int32_t index = -1;
    int32_t imageWidth = -1;
    int32_t imageHeight = -1;
};

namespace ZipContainerSchema::RootFileKind {
// The kind of a container's thumbnail images.
inline constexpr const wchar_t* thumbnail = L"thumbnail";
}  // namespace ZipContainerSchema::RootFileKind

// The kind that marks the main part (it sorts first) and the kind of a container's thumbnail.
inline constexpr const wchar_t* kRootFileKindMain = L"main";
inline constexpr const wchar_t* kRootFileKindThumbnail =
    ZipContainerSchema::RootFileKind::thumbnail;

using RootFileEntry = std::pair<WexoPlatform::WexoStringT<wchar_t>, ZipContainerRootFileInfo>;

// Kind ("main" counting as empty) ignoring ASCII case, then index: true when a sorts before b.
WEXO_EXPORT bool CompareRootFiles(const RootFileEntry& a, const RootFileEntry& b);
