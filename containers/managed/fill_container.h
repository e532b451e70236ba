// The managed face of a fill package: its type and the image a tiled preview is drawn from.
#pragma once

#include <cstdint>
#include <string>

#include "containers/managed/zip_container.h"
#include "platform/export.h"

namespace WexoInterop {

enum class FillType : int32_t { bitmapTile = 0, vectorTile = 1, fountain = 2 };

class WEXO_EXPORT FillContainer : public ZipContainer {
public:
    // Opens the package, or creates a new one without a description in ReadWrite mode when
    // the file is missing; throws Platform::Clr::InvalidDataException when it is no fill package.
    FillContainer(const std::u16string& strFilePath, ZipFileOpenMode mode);

    // Whether the file opens read-only as a fill package; never throws for one that is not.
    static bool IsFillContainer(const std::u16string& strFilePath);

    // bitmapTile too for a package without a description and once closed.
    FillType Type() const;
    // The preview nearest to the size, else the thumbnail, copied into memory and rewound, so it
    // outlives the package. Null when there is neither, or the chosen part does not open or read.
    Platform::Clr::StreamRef GetImageForTiledPreview(int preferredWidth, int preferredHeight);
};

}  // namespace WexoInterop
