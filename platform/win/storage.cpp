/*
 * Serves compound files as read-only COM storages and streams. StgOpenStorage opens and parses the
 * file into a shared CompoundFile, which a Storage holds; OpenStream looks up an entry, computes
 * its sector layout and hands both to a StorageStream. Clones share that state but each keeps its
 * own position. Writing calls are refused, and failures to open the file are translated from the
 * thread's last error into storage codes.
 */
#include "platform/win/storage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/win/compound_file.h"
#include "platform/win/file_api.h"
#include "platform/win/last_error.h"
#include "platform/win/utf16.h"

using Platform::Win32::CompoundFile;

namespace {

// The access and sharing parts of a mode are small numbers packed into bit fields, so they are
// masked out and compared whole rather than tested bit by bit.
constexpr DWORD kAccessBits = 0x3;
constexpr DWORD kShareBits = 0x70;

bool SameIid(REFIID a, REFIID b) { return std::memcmp(&a, &b, sizeof(IID)) == 0; }

// Must run straight after the failed call, before another call can replace the thread's last
// error.
HRESULT StorageErrorFromLastError() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
            return STG_E_FILENOTFOUND;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return STG_E_PATHNOTFOUND;
        case ERROR_ACCESS_DENIED:
            return STG_E_ACCESSDENIED;
        case ERROR_SHARING_VIOLATION:
            return STG_E_SHAREVIOLATION;
        case ERROR_TOO_MANY_OPEN_FILES:
            return STG_E_TOOMANYOPENFILES;
        default:
            return STG_E_UNKNOWN;
    }
}

// The share mode that a storage's share bits ask of the file.
DWORD FileShareOf(DWORD mode) {
    // The storage flags say what others are denied, while the file flags say what they are
    // allowed, so each case is the complement: denying writes leaves FILE_SHARE_READ.
    switch (mode & kShareBits) {
        case STGM_SHARE_EXCLUSIVE:
            return 0;
        case STGM_SHARE_DENY_WRITE:
            return FILE_SHARE_READ;
        case STGM_SHARE_DENY_READ:
            return FILE_SHARE_WRITE;
        default:
            return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

HANDLE OpenForReading(const wchar_t* path, DWORD share) {
    return CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// What a stream and its clones share: the parsed file and the stream's sectors.
struct StreamState {
    // Keeps the parsed file alive for streams that outlive the Storage they came from.
    std::shared_ptr<const CompoundFile> file;
    CompoundFile::StreamLayout layout;
    std::u16string name;
    // The mode given to OpenStream, which Stat reports back.
    DWORD mode = 0;
};

// Supplies the reference count for the COM classes below. An object must be created with new,
// since the last Release deletes it.
template <class Interface>
class ComObject : public Interface {
public:
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        // The count is kept in a local because references_ may no longer exist after the delete.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;

private:
    // Starts at 1: the creator's pointer already owns a reference, so new objects are handed out
    // without AddRef.
    std::atomic<ULONG> references_{1};
};

class StorageStream final : public ComObject<IStream> {
public:
    StorageStream(std::shared_ptr<const StreamState> state, uint64_t position)
        : state_(std::move(state)), position_(position) {}

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
        if (ppvObject == nullptr) return E_POINTER;
        *ppvObject = nullptr;
        // IStream derives from the other two interfaces, so one pointer answers all three.
        if (!SameIid(riid, IID_IUnknown) && !SameIid(riid, IID_ISequentialStream) &&
            !SameIid(riid, IID_IStream))
            return E_NOINTERFACE;
        *ppvObject = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        // Cleared first so that the count is defined on the early return as well.
        if (pcbRead != nullptr) *pcbRead = 0;
        if (pv == nullptr) return STG_E_INVALIDPOINTER;
        size_t read = 0;
        const HRESULT result = state_->file->Read(state_->layout, position_, pv, cb, read);
        // Advances by what was actually read, not by cb, so a short read leaves the position right
        // after the last byte delivered.
        position_ += read;
        if (pcbRead != nullptr) *pcbRead = static_cast<ULONG>(read);
        return result;
    }

    HRESULT Write(const void*, ULONG, ULONG* pcbWritten) override {
        if (pcbWritten != nullptr) *pcbWritten = 0;
        return STG_E_ACCESSDENIED;
    }

    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
        int64_t base;
        switch (dwOrigin) {
            case STREAM_SEEK_SET:
                base = 0;
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<int64_t>(position_);
                break;
            case STREAM_SEEK_END:
                base = static_cast<int64_t>(state_->layout.size);
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        int64_t target;
        // Refuses overflow and any target before the start, leaving the position as it was: from
        // 10, a move of -11 gives -1 and fails. A target past the end is accepted.
        if (__builtin_add_overflow(base, dlibMove.QuadPart, &target) || target < 0)
            return STG_E_INVALIDFUNCTION;
        position_ = static_cast<uint64_t>(target);
        if (plibNewPosition != nullptr) plibNewPosition->QuadPart = position_;
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }

    // Copies from the current position through Read, so this stream's position moves along with
    // the copy.
    HRESULT CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                   ULARGE_INTEGER* pcbWritten) override {
        uint64_t read = 0;
        uint64_t written = 0;
        // A null target skips the loop but still reaches the end, where both counts are reported
        // as 0.
        HRESULT result = pstm == nullptr ? STG_E_INVALIDPOINTER : S_OK;
        std::vector<uint8_t> block(64 * 1024);
        while (SUCCEEDED(result) && read < cb.QuadPart) {
            // The last block is cut to what remains: 150000 bytes go as 65536, 65536 and 18928.
            // Taking the minimum in 64 bits first means that a huge cb loses nothing in the cast.
            const ULONG want =
                static_cast<ULONG>(std::min<uint64_t>(block.size(), cb.QuadPart - read));
            ULONG got = 0;
            result = Read(block.data(), want, &got);
            // Reading nothing means the stream has ended, so a cb larger than the rest is a
            // success with smaller counts.
            if (FAILED(result) || got == 0) break;
            read += got;
            ULONG put = 0;
            result = pstm->Write(block.data(), got, &put);
            written += put;
            // A target that reports success but takes fewer bytes would otherwise leave a gap, as
            // the source has already moved past the whole block.
            if (SUCCEEDED(result) && put != got) result = STG_E_MEDIUMFULL;
        }
        if (pcbRead != nullptr) pcbRead->QuadPart = read;
        if (pcbWritten != nullptr) pcbWritten->QuadPart = written;
        // Folds other success codes, such as S_FALSE, into S_OK.
        return FAILED(result) ? result : S_OK;
    }

    // Nothing is ever pending.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }

    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
        if (pstatstg == nullptr) return STG_E_INVALIDPOINTER;
        *pstatstg = STATSTG{};
        pstatstg->type = STGTY_STREAM;
        pstatstg->cbSize.QuadPart = state_->layout.size;
        pstatstg->grfMode = state_->mode;
        // The name is allocated only when wanted; by COM's rule the caller frees it with
        // CoTaskMemFree.
        if ((grfStatFlag & STATFLAG_NONAME) == 0) {
            const std::u16string& name = state_->name;
            auto* text = static_cast<wchar_t*>(CoTaskMemAlloc((name.size() + 1) * sizeof(wchar_t)));
            if (text == nullptr) return STG_E_INSUFFICIENTMEMORY;
            // The converted length places the terminator, as it need not equal the number of
            // UTF-16 units.
            text[Platform::Win32::Utf16ToWide(name.data(), name.size(), text)] = 0;
            pstatstg->pwcsName = text;
        }
        return S_OK;
    }

    HRESULT Clone(IStream** ppstm) override {
        if (ppstm == nullptr) return STG_E_INVALIDPOINTER;
        *ppstm = new StorageStream(state_, position_);
        return S_OK;
    }

private:
    const std::shared_ptr<const StreamState> state_;
    uint64_t position_;
};

class Storage final : public ComObject<IStorage> {
public:
    explicit Storage(std::shared_ptr<const CompoundFile> file) : file_(std::move(file)) {}

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
        if (ppvObject == nullptr) return E_POINTER;
        *ppvObject = nullptr;
        if (!SameIid(riid, IID_IUnknown) && !SameIid(riid, IID_IStorage)) return E_NOINTERFACE;
        *ppvObject = static_cast<IStorage*>(this);
        AddRef();
        return S_OK;
    }

    HRESULT OpenStream(const wchar_t* pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2,
                       IStream** ppstm) override {
        if (ppstm == nullptr) return STG_E_INVALIDPOINTER;
        *ppstm = nullptr;
        if (pwcsName == nullptr) return STG_E_INVALIDPOINTER;
        if (reserved1 != nullptr || reserved2 != 0) return STG_E_INVALIDPARAMETER;
        // Only read access is granted, in line with the refusals in Write and SetSize.
        if ((grfMode & kAccessBits) != STGM_READ) return STG_E_ACCESSDENIED;
        const CompoundFile::Entry* entry = file_->Find(pwcsName);
        // An entry of another type, such as a nested storage, counts as not found.
        if (entry == nullptr || entry->type != CompoundFile::kStream) return STG_E_FILENOTFOUND;
        auto state = std::make_shared<StreamState>();
        // The layout is worked out before any stream exists, so a failure here leaves the caller's
        // pointer null.
        if (HRESULT result = file_->Layout(*entry, state->layout); FAILED(result)) return result;
        state->file = file_;
        state->name = entry->name;
        state->mode = grfMode;
        *ppstm = new StorageStream(std::move(state), 0);
        return S_OK;
    }

private:
    const std::shared_ptr<const CompoundFile> file_;
};

}  // namespace

// S_FALSE means that the file was read but lacks the signature. SUCCEEDED accepts S_FALSE too, so
// callers must compare with S_OK.
HRESULT StgIsStorageFile(const wchar_t* pwcsName) {
    if (pwcsName == nullptr) return STG_E_INVALIDNAME;
    // Sharing both reads and writes lets the check work beside other users of the file.
    HANDLE file = OpenForReading(pwcsName, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (file == INVALID_HANDLE_VALUE) return StorageErrorFromLastError();
    uint8_t signature[8];
    DWORD read = 0;
    const BOOL ok = ReadFile(file, signature, sizeof signature, &read, nullptr);
    // Closed before the result is examined, so both outcomes release the handle.
    CloseHandle(file);
    if (!ok) return STG_E_READFAULT;
    return CompoundFile::HasSignature(signature, read) ? S_OK : S_FALSE;
}

HRESULT StgOpenStorage(const wchar_t* pwcsName, IStorage* pstgPriority, DWORD grfMode,
                       SNB snbExclude, DWORD reserved, IStorage** ppstgOpen) {
    if (ppstgOpen == nullptr) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (pwcsName == nullptr) return STG_E_INVALIDNAME;
    // Priority storages, exclusion lists and the reserved value are unsupported and refused rather
    // than ignored.
    if (pstgPriority != nullptr || snbExclude != nullptr || reserved != 0)
        return STG_E_INVALIDPARAMETER;
    if ((grfMode & kAccessBits) != STGM_READ) return STG_E_ACCESSDENIED;
    // The sharing part of the mode takes effect here, on the file itself; the access part has
    // already been limited to reading.
    HANDLE file = OpenForReading(pwcsName, FileShareOf(grfMode));
    if (file == INVALID_HANDLE_VALUE) return StorageErrorFromLastError();
    std::shared_ptr<const CompoundFile> parsed;
    if (HRESULT result = CompoundFile::Open(file, parsed); FAILED(result)) return result;
    *ppstgOpen = new Storage(std::move(parsed));
    return S_OK;
}
