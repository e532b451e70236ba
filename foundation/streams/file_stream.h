// A stream over an open file handle, which it owns and closes, and the interface that gives the
// stream's file as a URL.
#pragma once

#include <cstdint>

#include "foundation/streams/stream.h"
#include "foundation/streams/stream_base.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/win/file_api.h"

namespace WexoUtils {

// {06720455-b578-0fa6-4678-0efe6137f168}
inline constexpr IID IID_IStreamResourceLocator = {
    0x06720455, 0xb578, 0x0fa6, {0x46, 0x78, 0x0e, 0xfe, 0x61, 0x37, 0xf1, 0x68}};

struct WEXO_EXPORT IStreamResourceLocator : IUnknown {
    // The file URL of the stream's resource; empty when it has none.
    virtual WexoPlatform::WexoStringT<wchar_t> GetUrl() = 0;
};

class WEXO_EXPORT FileStream : public StreamBase, public IStreamResourceLocator {
public:
    // Takes over the handle; `path` (may be null) names the file for GetUrl.
    FileStream(HANDLE file, const wchar_t* path);

    // CreateFileW with these values; an empty handle on failure, the last error telling why. A
    // relative path names the file for GetUrl by its absolute form at the open.
    static Stream Open(const wchar_t* path, uint32_t desiredAccess, uint32_t shareMode,
                       uint32_t creationDisposition, uint32_t flagsAndAttributes);
    // Reading, sharing reading and writing, the file must exist.
    static Stream OpenForRead(const wchar_t* path);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    // As Read from `offset` on, leaving the stream's position where it was.
    HRESULT ReadAt(uint64_t offset, void* pv, ULONG cb, ULONG* pcbRead);
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
    HRESULT SetSize(ULARGE_INTEGER libNewSize) override;
    HRESULT Commit(DWORD grfCommitFlags) override;
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
    HRESULT Clone(IStream** ppstm) override;

    WexoPlatform::WexoStringT<wchar_t> GetUrl() override;

    // Closes the file now and answers whether the close succeeded (a late write error shows
    // there); every later call on the stream fails. Clones keep their own handles.
    bool Close();

protected:
    ~FileStream() override;

private:
    // Stores the system's text for the last error as this stream's error text; answers the code.
    DWORD NoteFailure();
    HRESULT ReadWriteFailure();

    HANDLE file_;
    bool ownsHandle_ = true;
    WexoPlatform::WexoStringT<wchar_t> path_;
    // Set for files opened with FILE_FLAG_DELETE_ON_CLOSE; the handle layer removes the file when
    // the last handle that shares the open (clones included) is closed.
    bool deleteOnClose_ = false;
};

}  // namespace WexoUtils
