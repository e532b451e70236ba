/*
 * Carries out the stream operations as calls on one file handle, whose own file position serves as
 * the stream's position. Open creates the handle and remembers an absolute path, from which GetUrl
 * later builds the URL. Failed reads, writes, seeks, flushes and closes pass through NoteFailure,
 * which keeps the system's text with the stream and leaves the caller a status. Clone duplicates
 * the handle, so a clone closes independently but moves the same position.
 */
#include "foundation/streams/file_stream.h"

#include <new>

#include "foundation/io/native_path.h"
#include "foundation/io/path.h"
#include "foundation/io/url.h"
#include "foundation/text/conversions.h"
#include "platform/win/last_error.h"

namespace WexoUtils {

namespace {

// A relative path is made absolute at the open: the URL must name the file that was opened even
// after the current folder changes, and it tells a commit the folder where the replacement of
// the file is made.
WexoPlatform::WexoStringT<wchar_t> OpenedPath(const wchar_t* path) {
    if (path == nullptr || *path == L'\0' || SystemIO::Path::IsFullPath(path)) return path;
    std::wstring folder = SystemIO::Native::FromUtf8(Platform::Win32::CurrentFolderPath());
    // Without a known folder, or when joining gives nothing, the path is kept as the caller wrote
    // it.
    if (folder.empty()) return path;
    // The slash is added only where it is lacking: "/data" becomes "/data/", while the root stays
    // "/" and does not turn into "//".
    if (folder.back() != L'/') folder += L'/';
    const auto absolute = SystemIO::Path::GetAbsolutePath(folder.c_str(), path);
    return absolute.IsEmpty() ? WexoPlatform::WexoStringT<wchar_t>(path) : absolute;
}

}  // namespace

FileStream::FileStream(HANDLE file, const wchar_t* path) : file_(file), path_(path) {}

FileStream::~FileStream() {
    if (ownsHandle_ && file_ != nullptr && file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

Stream FileStream::Open(const wchar_t* path, uint32_t desiredAccess, uint32_t shareMode,
                        uint32_t creationDisposition, uint32_t flagsAndAttributes) {
    HANDLE file = CreateFileW(path, desiredAccess, shareMode, nullptr, creationDisposition,
                              flagsAndAttributes, nullptr);
    // Returns before any other call, so the last error is still the one CreateFileW set.
    if (file == INVALID_HANDLE_VALUE) return Stream();
    auto* stream = new FileStream(file, OpenedPath(path).GetString());
    stream->deleteOnClose_ = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    // The new stream already holds one reference, and false hands that one to the Stream without
    // adding another.
    return Stream(static_cast<IStream*>(stream), false);
}

Stream FileStream::OpenForRead(const wchar_t* path) {
    return Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                FILE_ATTRIBUTE_NORMAL);
}

HRESULT FileStream::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IStreamResourceLocator) {
        *ppv = static_cast<IStreamResourceLocator*>(this);
        // The pointer handed out counts as a reference, which the caller gives back through
        // Release.
        AddRef();
        return S_OK;
    }
    return StreamBase::QueryInterface(riid, ppv);
}

// Both bases declare AddRef and Release; overriding them here gives the two interfaces one shared
// count.
ULONG FileStream::AddRef() { return StreamBase::AddRef(); }

ULONG FileStream::Release() { return StreamBase::Release(); }

DWORD FileStream::NoteFailure() {
    // Read first, so that nothing done while fetching the text can change the code that is
    // answered.
    const DWORD code = GetLastError();
    SetLastErrorMessage(GetSystemErrorMessage(code, nullptr, 0x400));
    return code;
}

HRESULT FileStream::ReadWriteFailure() {
    return NoteFailure() == ERROR_ACCESS_DENIED ? STG_E_ACCESSDENIED : E_FAIL;
}

HRESULT FileStream::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    if (pv == nullptr) return STG_E_INVALIDPOINTER;
    DWORD read = 0;
    const BOOL ok = ReadFile(file_, pv, cb, &read, nullptr);
    // The count is stored on failure too, so the caller learns how much was transferred before the
    // error.
    if (pcbRead) *pcbRead = read;
    return ok ? S_OK : ReadWriteFailure();
}

HRESULT FileStream::ReadAt(uint64_t offset, void* pv, ULONG cb, ULONG* pcbRead) {
    if (pv == nullptr) return STG_E_INVALIDPOINTER;
    DWORD read = 0;
    const BOOL ok = ReadFileAt(file_, pv, cb, offset, &read);
    if (pcbRead) *pcbRead = read;
    return ok ? S_OK : ReadWriteFailure();
}

HRESULT FileStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    // A null source is accepted for an empty write, whereas Read refuses a null target whatever
    // the length.
    if (pv == nullptr && cb > 0) return STG_E_INVALIDPOINTER;
    DWORD written = 0;
    const BOOL ok = WriteFile(file_, pv, cb, &written, nullptr);
    if (pcbWritten) *pcbWritten = written;
    return ok ? S_OK : ReadWriteFailure();
}

HRESULT FileStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) {
    // Refused before the file is touched, so the position and the stored error text stay as they
    // were.
    if (dwOrigin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    // The stream's origins have the values of FILE_BEGIN, FILE_CURRENT and FILE_END.
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(file_, dlibMove, &position, dwOrigin)) {
        NoteFailure();
        return E_FAIL;
    }
    if (plibNewPosition) plibNewPosition->QuadPart = static_cast<ULONGLONG>(position.QuadPart);
    return S_OK;
}

HRESULT FileStream::SetSize(ULARGE_INTEGER libNewSize) {
    // SetEndOfFile cuts or extends at the current position, so the position is saved, moved to the
    // new size and put back. With the position at 8, SetSize(4) seeks to 4, cuts there and returns
    // to 8, now past the end.
    ULARGE_INTEGER current{};
    HRESULT hr = Seek(MakeLargeInteger(0), STREAM_SEEK_CUR, &current);
    if (FAILED(hr)) return hr;
    hr = Seek(MakeLargeInteger(static_cast<LONGLONG>(libNewSize.QuadPart)), STREAM_SEEK_SET,
              nullptr);
    if (FAILED(hr)) return hr;
    if (!SetEndOfFile(file_)) hr = ReadWriteFailure();
    const HRESULT back =
        Seek(MakeLargeInteger(static_cast<LONGLONG>(current.QuadPart)), STREAM_SEEK_SET, nullptr);
    // A failed resize outranks the result of seeking back, which is attempted in either case.
    return FAILED(hr) ? hr : back;
}

bool FileStream::Close() {
    if (file_ == nullptr || file_ == INVALID_HANDLE_VALUE) return false;
    const bool closed = !ownsHandle_ || CloseHandle(file_);
    // Cleared even when the close failed, so neither a second Close nor the destructor closes the
    // same handle value again.
    file_ = INVALID_HANDLE_VALUE;
    if (!closed) NoteFailure();
    return closed;
}

HRESULT FileStream::Commit(DWORD) { return FlushFileBuffers(file_) ? S_OK : ReadWriteFailure(); }

HRESULT FileStream::Stat(STATSTG* pstatstg, DWORD grfStatFlag) {
    const HRESULT hr = StreamBase::Stat(pstatstg, grfStatFlag);
    if (FAILED(hr)) return hr;
    LARGE_INTEGER size{};
    // If the size or the time cannot be had, the field keeps what StreamBase::Stat left there and
    // the call still succeeds.
    if (GetFileSizeEx(file_, &size))
        pstatstg->cbSize.QuadPart = static_cast<ULONGLONG>(size.QuadPart);
    FILETIME written{};
    if (GetFileTime(file_, nullptr, nullptr, &written)) pstatstg->mtime = written;
    return hr;
}

HRESULT FileStream::Clone(IStream** ppstm) {
    if (ppstm == nullptr) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), file_, GetCurrentProcess(), &duplicate, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        const DWORD code = NoteFailure();
        // A failure always reports a failure status, even without an error code.
        return code == 0 ? E_FAIL : HRESULT_FROM_WIN32(code);
    }
    auto* clone = new (std::nothrow) FileStream(duplicate, path_.GetString());
    if (clone == nullptr) {
        // No stream has taken over the duplicate yet, so it must be closed here.
        CloseHandle(duplicate);
        return E_OUTOFMEMORY;
    }
    *ppstm = clone;
    return S_OK;
}

WexoPlatform::WexoStringT<wchar_t> FileStream::GetUrl() {
    if (path_.IsEmpty()) return {};
    return Url::FromPath(path_.GetString());
}

}  // namespace WexoUtils
