#include "containers/package/container_layout.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/streams/mem_stream.h"
#include "foundation/text/text_stream.h"

namespace {

const ContainerLayout kCurrentLayout{L"links.xml", L"metadata/metadata.xml", nullptr,
                                     L"metadata/thumbnails/"};
const ContainerLayout kOlderLayout{L"META-INF/links.xml", L"META-INF/metadata.xml",
                                   kContainerDescriptionPart, L"previews/"};

}  // namespace

const ContainerLayout& ContainerLayout::Get(bool newLayout) {
    return newLayout ? kCurrentLayout : kOlderLayout;
}

std::vector<WexoPlatform::WexoStringT<wchar_t>> ContainerLayout::SystemParts() const {
    return {kMimeTypePart, linksPart, kContainerDescriptionPart, metadataPart};
}

bool DetectNewLayout(const ZipFile& zipFile, bool detect) {
    if (!detect || !zipFile) return false;
    const ContainerLayout& current = ContainerLayout::Get(true);
    const ContainerLayout& older = ContainerLayout::Get(false);
    if (zipFile.Exists(current.linksPart) && !zipFile.Exists(older.linksPart)) return true;
    return zipFile.Exists(current.metadataPart) && !zipFile.Exists(older.metadataPart);
}

bool WriteMimeTypePart(const ZipFile& zipFile, const WexoPlatform::WexoStringT<wchar_t>& mimeType) {
    if (mimeType.IsEmpty()) return true;
    WexoUtils::Stream entry = zipFile.CreateEntry(kMimeTypePart, 0, false);
    if (!entry) return false;
    bool written;
    {
        WexoUtils::TextStreamWriter writer(std::move(entry), L"UTF-8");
        written = writer.Write(mimeType);
    }
    // A failed entry would block every commit; removed, it leaves the output with a deleted
    // entry, so the commit starts a fresh output and writes "mimetype" first again.
    if (!written) zipFile.RemoveFile(kMimeTypePart);
    return written;
}

bool ReadSystemPartBytes(WexoUtils::Stream stream, std::vector<uint8_t>& bytes, bool* tooLarge) {
    // Gathered as the bytes come, so only what is there is held, and one byte past the limit
    // tells a part that is too large.
    bytes.clear();
    if (!stream || !stream.ReadAppend(bytes, kMaxSystemPartSize + 1)) return false;
    if (bytes.size() <= kMaxSystemPartSize) return true;
    if (tooLarge) *tooLarge = true;
    bytes.clear();
    return false;
}

WexoPlatform::WexoStringT<wchar_t> ReadMimeType(WexoUtils::Stream stream, bool* tooLarge) {
    std::vector<uint8_t> bytes;
    if (!ReadSystemPartBytes(std::move(stream), bytes, tooLarge)) return {};
    // The usual ASCII text needs no decoder: it holds no byte-order mark and reads as itself.
    if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0 && b < 0x80; })) {
        // Room that cannot be had is no text, as the reader answers, not the end of the process.
        WexoPlatform::WexoStringT<wchar_t> text;
        const auto length = static_cast<int32_t>(bytes.size());
        if (!text.TryPreallocate(length)) return {};
        std::copy(bytes.begin(), bytes.end(), text.GetBufferSetLength(length));
        text.ReleaseBufferSetLength(length);
        return text;
    }
    WexoUtils::TextStreamReader reader(
        WexoUtils::MemStream::CreateOnBytes(bytes.data(), bytes.size()), L"UTF-8");
    return reader.ReadToEnd();
}
