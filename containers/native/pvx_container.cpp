#include "containers/native/pvx_container.h"

#include "platform/win/storage.h"

namespace {

constexpr DWORD kStorageMode = STGM_READ | STGM_SHARE_DENY_WRITE;

// The container stream of a compound file, or an empty stream. The storage is released here:
// the stream keeps the parsed file, which closes with the stream's last clone.
WexoUtils::Stream OpenContainerStream(const wchar_t* path) {
    if (StgIsStorageFile(path) != S_OK) return {};
    IStorage* storage = nullptr;
    if (FAILED(StgOpenStorage(path, nullptr, kStorageMode, nullptr, 0, &storage)) || !storage)
        return {};
    IStream* stream = nullptr;
    const HRESULT result =
        storage->OpenStream(PvxContainer::kStreamName, nullptr, kStorageMode, 0, &stream);
    storage->Release();
    return SUCCEEDED(result) ? WexoUtils::Stream(stream, false) : WexoUtils::Stream();
}

}  // namespace

PvxContainer PvxContainer::Open(const wchar_t* path, ZipFile::OpenMode mode,
                                const wchar_t* mimeType, const Wexo::PathResolver& resolver,
                                bool newLayout, bool legacy) {
    if (mode == ZipFile::OpenMode::ReadOnly && path != nullptr) {
        if (WexoUtils::Stream stream = OpenContainerStream(path))
            return OpenStream(std::move(stream), resolver);
    }
    return PvxContainer(
        ZipContainer::OpenPath(path, mode, mimeType, resolver, true, newLayout, legacy));
}

PvxContainer PvxContainer::OpenStream(WexoUtils::Stream stream,
                                      const Wexo::PathResolver& resolver) {
    return PvxContainer(ZipContainer::OpenStream(std::move(stream), resolver));
}
