#include "containers/package/container_layout.h"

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

WexoPlatform::WexoStringT<wchar_t> ReadMimeType(WexoUtils::Stream stream) {
    // The part's size as its entry declares it is outside input, and the reader reserves that
    // much at once: the bytes are gathered as they come, so only what is there is held.
    std::vector<uint8_t> bytes;
    if (!stream || !stream.ReadAppend(bytes, UINT64_MAX)) return {};
    WexoUtils::TextStreamReader reader(
        WexoUtils::MemStream::CreateOnBytes(bytes.data(), bytes.size()), L"UTF-8");
    return reader.ReadToEnd();
}
