/*
 * Opens, creates, commits and reads zip containers by passing the work to an engine that the
 * handle holds. A path or stream first becomes a ZipFile, MakeEngine puts an engine around it, and
 * the engine must then create or open the container before a filled handle is returned. A failure
 * at one of these steps gives an empty handle instead. Later calls go to engine_ when it is set
 * and otherwise return an empty value or false, and Close drops the engine only once its commit
 * has succeeded.
 */
#include "containers/native/zip_container.h"

#include "containers/zip/zip_archive.h"
#include "foundation/io/file.h"
#include "foundation/io/url.h"
#include "foundation/streams/file_stream.h"
#include "platform/win/file_share.h"

namespace {

using Engine = ZipContainer::Engine;

// A factory may leave the engine null, so both callers test the result before using it.
Engine MakeEngine(const ZipFile& zipFile, ZipContainer::WString path,
                  const Wexo::PathResolver& resolver, const ZipContainer::EngineFactory& factory) {
    Engine engine;
    if (factory.function != nullptr) {
        factory.function(factory.object, engine, zipFile, std::move(path), resolver);
    } else {
        engine = WexoUtils::comlike_take(new ZipContainerImpl(zipFile, std::move(path), resolver));
    }
    return engine;
}

}  // namespace

ZipContainer ZipContainer::Open(const wchar_t* path, ZipFile::OpenMode mode,
                                const wchar_t* mimeType, const Wexo::PathResolver& resolver) {
    // The layout of an existing file is recognised: read as the older layout, a current-layout
    // file would hide its own links and metadata behind older-layout parts after a commit.
    return OpenPath(path, mode, mimeType, resolver, true, false, false);
}

ZipContainer ZipContainer::OpenPath(const wchar_t* path, ZipFile::OpenMode mode,
                                    const wchar_t* mimeType, const Wexo::PathResolver& resolver,
                                    bool detectLayout, bool newLayout, bool legacy,
                                    EngineFactory factory) {
    ZipFile zipFile = ZipFile::Open(path, mode);
    if (!zipFile) return ZipContainer();
    Engine engine = MakeEngine(zipFile, WexoUtils::Url::FromPath(path), resolver, factory);
    if (!engine) return ZipContainer();
    // The mime type and newLayout count only for a new file, detectLayout only for an existing
    // one. Open passes true, false, false: a missing file gets CreateContainer(mimeType, false,
    // false), an existing one OpenContainer(true, false).
    const bool opened = zipFile.IsNew() ? engine->CreateContainer(mimeType, newLayout, legacy)
                                        : engine->OpenContainer(detectLayout, legacy);
    // IsNew has to be asked before this release; OpenStream asks nothing more of its ZipFile and
    // so releases it earlier.
    zipFile.Release();
    return opened ? ZipContainer(std::move(engine)) : ZipContainer();
}

ZipContainer ZipContainer::OpenStream(WexoUtils::Stream stream, const Wexo::PathResolver& resolver,
                                      EngineFactory factory) {
    // Taken before the stream is moved into ZipFile::Open, after which it can no longer be asked.
    const WString url = ZipArchive::GetStreamUrl(stream);
    ZipFile zipFile = ZipFile::Open(std::move(stream), ZipFile::OpenMode::ReadOnly);
    if (!zipFile) return ZipContainer();
    Engine engine = MakeEngine(zipFile, url, resolver, factory);
    zipFile.Release();
    if (!engine || !engine->OpenContainer(true, true)) return ZipContainer();
    return ZipContainer(std::move(engine));
}

bool ZipContainer::Close() {
    if (!engine_ || !engine_->CommitContainer()) return false;
    engine_ = nullptr;
    return true;
}

bool ZipContainer::ExtractFile(const wchar_t* partPath, const wchar_t* filePath) {
    // Opened before the target is touched, so a missing part or an empty handle returns false
    // without starting a replacement.
    WexoUtils::Stream part = OpenFile(partPath, false);
    if (!part || filePath == nullptr) return false;
    // The part goes to a temporary file that replaces the target only once it is whole, so a
    // read failing halfway leaves the user's file as it was.
    return SystemIO::File::ReplaceContentsWith(filePath, [&part](const wchar_t* temp) {
        // OPEN_EXISTING relies on the temporary file being there already, and share mode 0 keeps
        // others from opening it during the copy.
        HANDLE handle = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return false;
        // The raw pointer is kept beside the Stream because the last step needs the result of
        // FileStream's own Close.
        auto* opened = new WexoUtils::FileStream(handle, temp);
        WexoUtils::Stream file(static_cast<IStream*>(opened), false);
        constexpr uint64_t kBlock = 0x10000;
        for (;;) {
            uint64_t copied = 0;
            // A block shorter than 65,536 bytes marks the end. A part of 200,000 bytes takes three
            // full blocks (196,608) and one of 3,392; an exact multiple takes one more pass that
            // copies 0.
            if (!part.CopyBytesTo(file, kBlock, &copied)) return false;
            if (copied != kBlock) break;
        }
        // A close that fails may have lost the last bytes: the copy is not whole.
        return opened->Close();
    });
}

WexoUtils::Stream ZipContainer::OpenFile(const wchar_t* partPath, bool seekable) {
    return engine_ ? engine_->ResolvePartLink(partPath, seekable) : WexoUtils::Stream();
}

std::pair<ZipContainer::WString, ZipContainer::RootFileInfo> ZipContainer::FindBestMatchImage(
    const wchar_t* fileKind, int width, int height, int index) const {
    if (!engine_) return {WString(), RootFileInfo()};
    return engine_->FindBestMatchImage(fileKind, width, height, index);
}

std::vector<ZipContainer::WString> ZipContainer::GetFileNames(const wchar_t* pattern) const {
    return engine_ ? engine_->GetPartNames(pattern) : std::vector<WString>();
}

ZipContainer::WString ZipContainer::GetMimeType() const {
    return engine_ ? engine_->GetMimeType() : WString();
}

Metadata::Container& ZipContainer::GetMetadataContainer() {
    // Per thread: writes through empty handles on several threads must not share one document.
    thread_local Metadata::Container forWrites;
    return engine_ ? engine_->GetMetadataContainer() : forWrites;
}

const Metadata::Container& ZipContainer::GetMetadataContainer() const {
    static Metadata::Container forReads;
    // The cast to const picks the engine's read-only overload.
    return engine_ ? static_cast<const ZipContainerImpl&>(*engine_).GetMetadataContainer()
                   : forReads;
}

WexoUtils::Any ZipContainer::GetMetadata(const Metadata::Property::Def& def) const {
    // The const overload is called first, so an empty handle reads the process-wide container and
    // not the thread's one that SetMetadata writes to. The const_cast is there because the getter
    // is called on a non-const container.
    return const_cast<Metadata::Container&>(GetMetadataContainer()).GetMetadata(def);
}

ZipContainer::WString ZipContainer::GetStringMetadata(const Metadata::Property::Def& def) const {
    return const_cast<Metadata::Container&>(GetMetadataContainer()).GetStringMetadata(def);
}

void ZipContainer::SetMetadata(const Metadata::Property::Def& def, const WexoUtils::Any& value) {
    // Fetched once, so the description that is found and the write belong to the same container.
    Metadata::Container& metadata = GetMetadataContainer();
    metadata.SetMetadata(metadata.FindDescription(), def, value);
}
