/*
 * Stores images as container parts and finds them again by kind, index and wanted size. StoreImage
 * settles the format and the part name, and AddImage then encodes the picture in memory, writes
 * the part and records its kind and size. Loading goes the other way: GetImageInfo yields a path,
 * which LoadBitmap opens and decodes. The older layout picks among the recorded images by score,
 * while the newer one works the path out from kind and index, so there storing and loading must
 * build the same name.
 */
#include "containers/package/container_images.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>

#include "containers/package/container_layout.h"
#include "containers/package/zip_container_impl.h"
#include "foundation/imaging/image_save.h"
#include "foundation/streams/mem_stream.h"
#include "platform/byte_cursor.h"

namespace ContainerImages {

namespace {

// BITMAPFILEHEADER (14 bytes) then BITMAPINFOHEADER; offsets from the start of the file. The
// height follows the width, the compression and the image size follow the bit count.
constexpr size_t kBmpWidthAt = 18;
// 14 bytes of file header plus 14 into the info header; the compression at 30 and the image size
// at 34 can then be read on without another seek.
constexpr size_t kBmpBitCountAt = 28;
constexpr size_t kBmpImageSizeAt = 34;
// Shorter files hold no pixels worth deflating (and are left as they are).
constexpr size_t kBmpMinimumToDeflate = 58;
// The zip file's normal deflate level.
constexpr int kDeflateLevel = 3;

}  // namespace

// Gives 1 for an image that just fits the box and more the further its size is off; lower is
// better. For a box of 100 by 100, an image of 200 by 100 has scale 0.5 and scores 2, one of 80 by
// 80 scores 1.25. The image sides must be above 0, which the caller checks.
double Score(int64_t boxWidth, int64_t boxHeight, int64_t imageWidth, int64_t imageHeight) {
    const double scale =
        std::min(static_cast<double>(boxWidth) / static_cast<double>(imageWidth),
                 static_cast<double>(boxHeight) / static_cast<double>(imageHeight));
    return scale < 1.0 ? 1.0 / scale : scale;
}

WString PartStem(bool newLayout, const wchar_t* fileKind, int index) {
    WString name = ContainerLayout::Get(newLayout).imageFolder;
    if (fileKind != nullptr) name += fileKind;
    // A negative index adds no number, while 0 does: thumbnail for -1, thumbnail0 for 0.
    if (index >= 0) name += std::to_wstring(index).c_str();
    return name;
}

Format ChooseFormat(bool newLayout, const Gdiplus::Image* image, bool preferPng) {
    // GetImageInfo counts on this: in the newer layout it appends .bmp without looking at the
    // stored parts.
    if (newLayout) return {L"image/bmp", L".bmp"};
    const Gdiplus::PixelFormat format = image != nullptr ? image->GetPixelFormat() : 0;
    // Tested before the PNG preference, so a CMYK image becomes TIFF even when PNG is preferred.
    if (image != nullptr && format == Gdiplus::PixelFormat32bppCMYK)
        return {L"image/tiff", L".tif"};
    if (preferPng || (image != nullptr && (format & Gdiplus::PixelFormatAlpha) != 0))
        return {L"image/png", L".png"};
    return {L"image/jpeg", L".jpg"};
}

// The result tells AddImage whether to deflate the part; the header may be patched in place on the
// way. Other formats and very short files return false with their bytes unchanged.
bool PrepareForStoring(const wchar_t* mimeType, std::vector<unsigned char>& bytes) {
    if (mimeType == nullptr || std::wcscmp(mimeType, L"image/bmp") != 0 ||
        bytes.size() <= kBmpMinimumToDeflate || bytes[0] != 'B' || bytes[1] != 'M') {
        return false;
    }
    WexoUtils::ByteReader header(bytes.data(), bytes.size());
    header.Seek(kBmpWidthAt);
    // Magnitudes: a top-down file has a negative height, and its size is still positive.
    const int64_t width = std::abs(static_cast<int64_t>(static_cast<int32_t>(header.ReadU32())));
    // Widened to 64 bits before abs, because the magnitude of the lowest 32-bit value does not fit
    // in 32 bits.
    const int64_t height = std::abs(static_cast<int64_t>(static_cast<int32_t>(header.ReadU32())));
    header.Seek(kBmpBitCountAt);
    const int64_t bits = header.ReadU16();
    const uint32_t compression = header.ReadU32();
    const uint32_t imageSize = header.ReadU32();
    // An uncompressed bitmap may leave its image size at 0, and only then does the size follow
    // from the dimensions alone.
    if (imageSize == 0 && compression == 0) {
        // Each row is padded to a multiple of 32 bits. With a width of 3 at 24 bits, 72 + 31 = 103
        // is cut to 96 bits, or 12 bytes a row; two rows make 24.
        const int64_t size = height * (((bits * width + 31) & ~static_cast<int64_t>(31)) / 8);
        // A size too large for the 32-bit field leaves it at 0, and the file is still deflated.
        if (size <= static_cast<int64_t>(UINT32_MAX)) {
            WexoUtils::ByteWriter(bytes).PatchU32(kBmpImageSizeAt, static_cast<uint32_t>(size));
        }
    }
    return true;
}

}  // namespace ContainerImages

using ContainerImages::WString;

ZipContainerImpl::RootFile ZipContainerImpl::FindBestMatchImage(const wchar_t* fileKind, int width,
                                                                int height, int index) const {
    // A missing limit becomes a huge box, so larger images score lower and the largest one tends
    // to win.
    const int64_t boxWidth = width < 1 ? INT_MAX : width;
    const int64_t boxHeight = height < 1 ? INT_MAX : height;
    RootFile best{WString(), RootFileInfo()};
    std::optional<double> bestScore;
    for (RootFile& candidate : GetRootFilesOfKind(fileKind, index)) {
        const RootFileInfo& info = candidate.second;
        // AddImage records 0 by 0 when it has no picture; skipping such records also keeps Score
        // from dividing by zero.
        if (info.imageWidth < 1 || info.imageHeight < 1) continue;
        const double score =
            ContainerImages::Score(boxWidth, boxHeight, info.imageWidth, info.imageHeight);
        // Strictly less, so the first of equal scores stays: for a box of 200 by 200, images of
        // 100 by 100 and 400 by 400 both score 2.
        if (!bestScore || score < *bestScore) {
            bestScore = score;
            best = std::move(candidate);
        }
    }
    return best;
}

ZipContainerImpl::RootFile ZipContainerImpl::GetImageInfo(const wchar_t* fileKind, int width,
                                                          int height, int index) const {
    // Only the older layout uses the width and height. The newer one returns a path without
    // checking that the part exists, so a caller learns that from LoadBitmap returning null.
    if (!newLayout_) return FindBestMatchImage(fileKind, width, height, index);
    RootFileInfo info;
    if (fileKind != nullptr) info.fileKind = fileKind;
    info.mediaType = L"image/bmp";
    info.index = index;
    WString path = ContainerImages::PartStem(true, fileKind, index);
    path += L".bmp";
    return {std::move(path), std::move(info)};
}

ZipContainerImpl::RootFile ZipContainerImpl::GetThumbnailInfo() const {
    return GetImageInfo(ZipContainerSchema::RootFileKind::thumbnail, -1, -1, -1);
}

bool ZipContainerImpl::AddImage(const wchar_t* name, const ImageHolder& image,
                                const wchar_t* mimeType, const wchar_t* fileKind,
                                const MultiLanguageString* caption, int index) {
    if (name == nullptr) return false;
    Gdiplus::Image* picture = image ? image->image : nullptr;
    std::optional<RootFileInfo> record;
    // Without a kind the part is written but gets no record, so FindBestMatchImage cannot find it.
    if (fileKind != nullptr) {
        record.emplace();
        record->fileKind = fileKind;
        if (mimeType != nullptr) record->mediaType = mimeType;
        if (caption != nullptr) record->caption = *caption;
        record->index = index;
        record->imageWidth = picture != nullptr ? static_cast<int32_t>(picture->GetWidth()) : 0;
        record->imageHeight = picture != nullptr ? static_cast<int32_t>(picture->GetHeight()) : 0;
    }
    std::vector<unsigned char> bytes;
    // Encoded in memory first, so a failed save returns before the zip entry, the links or the
    // records are touched.
    if (!WexoUtils::SaveImageToStream(picture, mimeType,
                                      WexoUtils::MemStream::CreateOnVector(&bytes))) {
        return false;
    }
    const bool deflate = ContainerImages::PrepareForStoring(mimeType, bytes);
    WexoUtils::Stream part =
        zipFile_.CreateEntry(name, deflate ? ContainerImages::kDeflateLevel : 0, false);
    if (!part) return false;
    // The name now belongs to a real part, so a link of the same name must not stand in for it.
    linkMap_.Remove(name);
    if (record) {
        rootFileMap_.Set(name, *record);
        modified_ = true;
    }
    return part.Write(bytes.data(), bytes.size());
}

ZipContainerImpl::ImageHolder ZipContainerImpl::LoadBitmap(const wchar_t* name) {
    // Asked for as seekable, since decoding an image may move back and forth in the stream.
    WexoUtils::Stream stream = ResolvePartLink(name, true);
    if (!stream) return nullptr;
    return std::make_unique<HeldImage>(new Gdiplus::Bitmap(static_cast<IStream*>(stream)));
}

bool ZipContainerImpl::StoreImage(const ImageHolder& image, const wchar_t* fileKind,
                                  const MultiLanguageString* caption, int index, bool preferPng) {
    const ContainerImages::Format format =
        ContainerImages::ChooseFormat(newLayout_, image ? image->image : nullptr, preferPng);
    // The same stem that GetImageInfo builds for the newer layout, so a change to one must be made
    // to both.
    WString name = ContainerImages::PartStem(newLayout_, fileKind, index);
    name += format.extension;
    return AddImage(name.GetString(), image, format.mimeType, fileKind, caption, index);
}

ZipContainerImpl::ImageHolder ZipContainerImpl::LoadImage(const wchar_t* fileKind, int width,
                                                          int height, int index) {
    const RootFile info = GetImageInfo(fileKind, width, height, index);
    // The path is empty when no recorded image fits, which happens only in the older layout.
    return info.first.IsEmpty() ? nullptr : LoadBitmap(info.first.GetString());
}

bool ZipContainerImpl::StoreThumbnail(const ImageHolder& image, bool preferPng) {
    // The index -1 keeps the name free of a number, matching what GetThumbnailInfo asks for.
    return StoreImage(image, ZipContainerSchema::RootFileKind::thumbnail, nullptr, -1, preferPng);
}

ZipContainerImpl::ImageHolder ZipContainerImpl::LoadThumbnail() {
    const RootFile info = GetThumbnailInfo();
    return info.first.IsEmpty() ? nullptr : LoadBitmap(info.first.GetString());
}
