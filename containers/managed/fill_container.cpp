/*
 * Wraps a native fill package for managed callers. Opening and probing both go through one native
 * open, whose result is either adopted by the base class or just tested. The type is read from the
 * package's description, and the preview is copied out of the package into a stream of its own.
 */
#include "containers/managed/fill_container.h"

#include "containers/fills/fill_schema.h"
#include "containers/managed/managed_conversions.h"
#include "containers/native/fill_container.h"
#include "foundation/streams/mem_stream.h"

namespace WexoInterop {

namespace {

::FillContainer OpenNative(const std::u16string& path, ZipFileOpenMode mode) {
    // The mode is converted by number, so both enumerations have to keep the same values.
    return ::FillContainer::Open(WexoPlatform::FromManaged(path).GetString(),
                                 static_cast<ZipFile::OpenMode>(mode));
}

}  // namespace

FillContainer::FillContainer(const std::u16string& strFilePath, ZipFileOpenMode mode)
    : ZipContainer(Adopt(OpenNative(strFilePath, mode))) {}

bool FillContainer::IsFillContainer(const std::u16string& strFilePath) {
    return Probe(OpenNative(strFilePath, ZipFileOpenMode::ReadOnly));
}

FillType FillContainer::Type() const {
    // Every constructor of this class adopts a native fill package.
    const auto* native = static_cast<const ::FillContainer*>(NativeObject());
    const FillInfo* info = native ? native->GetSubtypeInfo() : nullptr;
    // A missing description counts as 0 and, like any number other than 1 and 2, gives bitmapTile.
    switch (info ? static_cast<int>(info->GetType()) : 0) {
        case 1:
            return FillType::vectorTile;
        case 2:
            return FillType::fountain;
        default:
            return FillType::bitmapTile;
    }
}

Platform::Clr::StreamRef FillContainer::GetImageForTiledPreview(int preferredWidth,
                                                                int preferredHeight) {
    auto image = Native().FindBestMatchImage(FillContainerSchema::RootFileKind::preview,
                                             preferredWidth, preferredHeight, -1);
    // The thumbnail is used only when no preview is listed. A listed preview that cannot be opened
    // gives null further down, not the thumbnail.
    if (image.first.IsEmpty()) {
        image = Native().FindBestMatchImage(kRootFileKindThumbnail, preferredWidth, preferredHeight,
                                            -1);
    }
    if (image.first.IsEmpty()) return nullptr;
    // A part that does not open or read whole gives no preview, rather than a short one.
    WexoUtils::Stream memory = WexoUtils::MemStream::Create(0);
    WexoUtils::Stream part = Native().OpenFile(image.first.GetString(), false);
    if (!memory || !part || !part.CopyTo(memory, nullptr) || !memory.SeekToBegin()) {
        return nullptr;
    }
    return ToManagedStream(memory);
}

}  // namespace WexoInterop
