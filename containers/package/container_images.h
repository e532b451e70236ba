// The images a container keeps of itself (thumbnail, previews): how a stored image is named and
// encoded, and how a root image is chosen for a size. The engine's image operations
// (ZipContainerImpl::FindBestMatchImage to LoadThumbnail) are defined in container_images.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/imaging/image.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace ContainerImages {

using WString = WexoPlatform::WexoStringT<wchar_t>;

// How far an image is from the size it would be shown at in the box, either way (1: exact).
// The box's sides are limits already (no side below 1).
WEXO_EXPORT double Score(int64_t boxWidth, int64_t boxHeight, int64_t imageWidth,
                         int64_t imageHeight);

// The layout's image folder, the kind (null: none) and the index when it is 0 or more; no
// extension.
WEXO_EXPORT WString PartStem(bool newLayout, const wchar_t* fileKind, int index);

struct Format {
    const wchar_t* mimeType;
    const wchar_t* extension;
};

// BMP in the current layout; in the older one TIFF for CMYK, PNG when asked for or for a
// format with alpha, JPEG for the rest (a null image included).
WEXO_EXPORT Format ChooseFormat(bool newLayout, const Gdiplus::Image* image, bool preferPng);

// Whether an encoded image is deflated: only a BMP longer than its headers. Such a BMP that
// leaves its image size 0 (allowed without compression) gets it filled in.
WEXO_EXPORT bool PrepareForStoring(const wchar_t* mimeType, std::vector<unsigned char>& bytes);

}  // namespace ContainerImages
