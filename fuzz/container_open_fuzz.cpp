// A container opened over outside bytes: recognising the layout and reading the links, the
// metadata and the root-file list must never throw or crash, and every part, linked or not, must
// read within the input. Links into the file system are not followed here: they read whatever
// the machine holds, which is no part of the input.
#include <cstddef>
#include <cstdint>

#include "containers/native/zip_container.h"
#include "foundation/streams/mem_stream.h"
#include "xml/metadata/schema.h"

namespace {

bool NamesAFile(ZipContainerImpl::WString reference) {
    reference.MakeLower();
    return reference.Find(L"file:") >= 0;
}

void ReadPart(ZipContainer& container, const ZipContainer::WString& name, bool seekable) {
    WexoUtils::Stream part = container.OpenFile(name, seekable);
    if (!part) return;
    char buffer[4096];
    uint64_t total = 0;
    for (uint64_t got = 1; got > 0 && total < (1 << 20); total += got) {
        if (!part.Read(buffer, sizeof buffer, got)) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZipContainer container =
        ZipContainer::OpenStream(WexoUtils::MemStream::CreateFromCopy(data, size), {});
    if (!container) return 0;
    ZipContainerImpl& engine = *container.GetEngine();
    container.GetMimeType();
    container.GetStringMetadata(ZipContainerSchema::Metadata::Title);
    container.GetMetadata<WexoUtils::Time>(ZipContainerSchema::Metadata::CreateDate);
    engine.GetRootFiles();
    engine.GetRootFileIndices(kRootFileKindThumbnail);
    engine.GetRootFilesOfKind(nullptr, 0);
    engine.GetPartInfos(nullptr);
    for (const ZipContainer::WString& name : container.GetFileNames(nullptr)) {
        if (NamesAFile(engine.GetLinkMap().Get(name))) continue;
        ReadPart(container, name, false);
        ReadPart(container, name, true);
    }
    // Read-only: the commit writes nothing and succeeds.
    if (!container.Close()) __builtin_trap();
    return 0;
}
