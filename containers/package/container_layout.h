// The two layouts of a zip container: the names of their system parts, how an opened file's
// layout is recognised, and the "mimetype" part that starts every archive a container writes.
#pragma once

#include <vector>

#include "containers/zip/zip_file.h"
#include "foundation/streams/stream.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

struct WEXO_EXPORT ContainerLayout {
    const wchar_t* linksPart;
    const wchar_t* metadataPart;
    // Null in the current layout, which stores no root files.
    const wchar_t* containerPart;
    const wchar_t* imageFolder;

    static const ContainerLayout& Get(bool newLayout);
    // The names a part copy leaves out: "mimetype", the links part, the root-file description
    // and the metadata part.
    std::vector<WexoPlatform::WexoStringT<wchar_t>> SystemParts() const;
};

inline constexpr const wchar_t* kMimeTypePart = L"mimetype";
inline constexpr const wchar_t* kContainerDescriptionPart = L"META-INF/container.xml";
inline constexpr const wchar_t* kContentFolder = L"content/";

// Whether the zip file's live entries make it a current-layout container; with detection off
// or without a zip file, the older layout.
WEXO_EXPORT bool DetectNewLayout(const ZipFile& zipFile, bool detect);

// Writes "mimetype" stored, as UTF-8 without mark or line end; an empty type writes nothing
// and succeeds. False when the entry cannot be created or written.
WEXO_EXPORT bool WriteMimeTypePart(const ZipFile& zipFile,
                                   const WexoPlatform::WexoStringT<wchar_t>& mimeType);
// The whole stream decoded as UTF-8, untrimmed.
WEXO_EXPORT WexoPlatform::WexoStringT<wchar_t> ReadMimeType(WexoUtils::Stream stream);
