/*
 * Implements file handles as heap objects that pair a POSIX descriptor with the access granted to
 * that handle. CreateFileW builds one only after the open, the folder check, the share lock and
 * any truncation have succeeded, in that order. The calls that take a handle resolve it first,
 * check its access before reading, writing, resizing or flushing, and turn errno into the last
 * error. Duplicates have their own descriptor and access mask but share one OpenFile, whose
 * destructor removes a delete-on-close file. An optional fault hook can make writes, flushes,
 * renames and closes fail.
 */
#include "platform/win/file_api.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/win/codepage.h"
#include "platform/win/last_error.h"

namespace {

// What every duplicate of one open shares: the file to remove when the last of them closes.
struct OpenFile {
    // Empty unless the file was opened with FILE_FLAG_DELETE_ON_CLOSE; empty means nothing is
    // removed.
    std::string deletePath;
    ~OpenFile() {
        if (!deletePath.empty()) ::unlink(deletePath.c_str());
    }
};

// One object per handle, allocated by CreateFileW or DuplicateHandle and freed by CloseHandle, so
// a handle value must not be used once it is closed.
struct FileObject {
    int fd;
    // Checked on top of the descriptor's own mode, because a duplicate may hold less access than
    // the descriptor it was made from.
    DWORD access;
    std::shared_ptr<OpenFile> open;
};

// Has the same value as INVALID_HANDLE_VALUE, so Object refuses it wherever a file handle is
// expected.
HANDLE const kCurrentProcess = INVALID_HANDLE_VALUE;

// Screens out only null and INVALID_HANDLE_VALUE; any other value is cast as it is, so callers
// must pass a handle that is still open.
FileObject* Object(HANDLE h) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return static_cast<FileObject*>(h);
}

bool CanRead(DWORD access) { return (access & (GENERIC_READ | GENERIC_ALL)) != 0; }
bool CanWrite(DWORD access) { return (access & (GENERIC_WRITE | GENERIC_ALL)) != 0; }

// Must run before any other call that could change errno. The false it returns converts to FALSE,
// so callers can return it directly.
bool FailWithErrno() {
    Platform::Win32::SetLastErrorFromErrno();
    return false;
}

// With a length of -1 the converted size includes the terminator: "ab" needs 3 bytes, is converted
// into 3 and then cut to 2. A size of 1 (empty path) or 0 (failed conversion) gives an empty
// string, which callers report as ERROR_PATH_NOT_FOUND.
std::string NarrowPath(const wchar_t* path) {
    std::string out;
    const int needed = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 1) return out;
    out.resize(static_cast<size_t>(needed));
    WideCharToMultiByte(CP_UTF8, 0, path, -1, out.data(), needed, nullptr, nullptr);
    out.resize(static_cast<size_t>(needed - 1));
    return out;
}

FILETIME FileTimeOf(const timespec& ts) {
    constexpr uint64_t kEpochDelta = 116444736000000000ull;  // 1601 to 1970 in 100 ns ticks
    // Half a second after the 1970 epoch, for example, gives 0 + 5000000 + 116444736000000000
    // ticks, which is then split into low and high halves.
    const uint64_t ticks = static_cast<uint64_t>(ts.tv_sec) * 10000000ull +
                           static_cast<uint64_t>(ts.tv_nsec) / 100 + kEpochDelta;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

HANDLE CreateFileW(const wchar_t* path, DWORD desiredAccess, DWORD shareMode, void*,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
    const std::string narrow = path ? NarrowPath(path) : std::string();
    if (narrow.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC;
    if (CanRead(desiredAccess) && CanWrite(desiredAccess))
        flags |= O_RDWR;
    else if (CanWrite(desiredAccess))
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    // Remembered rather than passed as O_TRUNC, which would empty the file inside open(2), before
    // the share lock is tried.
    bool truncate = false;
    switch (creationDisposition) {
        case CREATE_NEW:
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT;
            truncate = true;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            if (!CanWrite(desiredAccess)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            truncate = true;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    int fd;
    // An open interrupted by a signal is simply tried again. Mode 0666 matters only when a file is
    // created, and the umask narrows it.
    do fd = ::open(narrow.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Platform::Win32::SetLastErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    // Zeroed so that a failed fstat does not look like a folder and its errno is the error
    // reported. The folder check is needed because open(2) accepts a folder for reading.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const DWORD error =
            S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : Platform::Win32::ErrorFromErrno(errno);
        ::close(fd);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    // The share lock comes before truncation, so a refused open changes nothing.
    if (!Platform::Win32::AcquireShareLock(fd, desiredAccess, shareMode)) {
        // Saved before the cleanup and set again after it, so the caller sees why the lock was
        // refused.
        const DWORD error = GetLastError();
        ::close(fd);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        // errno is read before close(2), which may overwrite it. Closing the descriptor also gives
        // up the share lock.
        const DWORD error = Platform::Win32::ErrorFromErrno(errno);
        ::close(fd);
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    // Created only when nothing can refuse the open any more, so a failed open never removes the
    // file, even with FILE_FLAG_DELETE_ON_CLOSE.
    auto open = std::make_shared<OpenFile>();
    if (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) open->deletePath = narrow;
    SetLastError(ERROR_SUCCESS);
    return new FileObject{fd, desiredAccess, std::move(open)};
}

namespace {

// A read through `readAll(fd, total)` of a handle open for reading, answering what it read.
template <class ReadAll>
BOOL ReadHandle(HANDLE file, DWORD* read, ReadAll readAll) {
    // Cleared before the handle is checked, so a refused read reports 0 bytes instead of a stale
    // count.
    if (read) *read = 0;
    FileObject* f = Object(file);
    if (!f) return FALSE;
    if (!CanRead(f->access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    size_t total = 0;
    const bool ok = readAll(f->fd, total);
    // Stored before the result is looked at, so a read that fails midway still reports the bytes
    // that arrived.
    if (read) *read = static_cast<DWORD>(total);
    if (!ok) return FailWithErrno();
    return TRUE;
}

}  // namespace

BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, void*) {
    return ReadHandle(file, read, [&](int fd, size_t& total) {
        return Platform::Win32::ReadAll(fd, buffer, toRead, total);
    });
}

BOOL ReadFileAt(HANDLE file, void* buffer, DWORD toRead, uint64_t offset, DWORD* read) {
    return ReadHandle(file, read, [&](int fd, size_t& total) {
        return Platform::Win32::ReadAllAt(fd, buffer, toRead, offset, total);
    });
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, void*) {
    if (written) *written = 0;
    FileObject* f = Object(file);
    if (!f) return FALSE;
    if (!CanWrite(f->access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    size_t total = 0;
    const bool ok = Platform::Win32::WriteAll(f->fd, buffer, toWrite, total);
    // Set on failure too, so the caller learns how much was written before the error.
    if (written) *written = static_cast<DWORD>(total);
    if (!ok) return FailWithErrno();
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition,
                      DWORD moveMethod) {
    FileObject* f = Object(file);
    if (!f) return FALSE;
    int whence;
    switch (moveMethod) {
        case FILE_BEGIN:
            whence = SEEK_SET;
            break;
        case FILE_CURRENT:
            whence = SEEK_CUR;
            break;
        case FILE_END:
            whence = SEEK_END;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }
    // The position belongs to the open file, so this also moves every duplicate of the handle. A
    // target before the start of the file fails; one past the end is allowed and leaves the size
    // alone.
    const off_t position = ::lseek(f->fd, static_cast<off_t>(distance.QuadPart), whence);
    if (position < 0) return FailWithErrno();
    if (newPosition) newPosition->QuadPart = position;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
    FileObject* f = Object(file);
    if (!f) return FALSE;
    if (!CanWrite(f->access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Seeking by 0 from the current position only asks where it is. The file is then cut there, or
    // extended with zero bytes when the position lies past the end.
    const off_t position = ::lseek(f->fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(f->fd, position) != 0) return FailWithErrno();
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    FileObject* f = Object(file);
    if (!f) return FALSE;
    if (!CanWrite(f->access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return Platform::Win32::SyncDescriptor(f->fd) == 0 ? TRUE : FailWithErrno();
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
    FileObject* f = Object(file);
    if (!f) return FALSE;
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return FailWithErrno();
    if (size) size->QuadPart = st.st_size;
    return TRUE;
}

BOOL GetFileTime(HANDLE file, FILETIME* creationTime, FILETIME* lastAccessTime,
                 FILETIME* lastWriteTime) {
    FileObject* f = Object(file);
    if (!f) return FALSE;
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return FailWithErrno();
    if (creationTime) *creationTime = FILETIME{0, 0};
    if (lastAccessTime) *lastAccessTime = FileTimeOf(st.st_atim);
    if (lastWriteTime) *lastWriteTime = FileTimeOf(st.st_mtim);
    return TRUE;
}

HANDLE GetCurrentProcess() { return kCurrentProcess; }

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD desiredAccess, BOOL, DWORD options) {
    // Cleared first, so every later failure leaves the caller with null rather than an old handle.
    if (target) *target = nullptr;
    if (sourceProcess != kCurrentProcess || targetProcess != kCurrentProcess || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FileObject* f = Object(source);
    if (!f) return FALSE;
    // The new descriptor refers to the same open file description, so position and flock are
    // shared, and the lock lasts until the last duplicate is closed. Close-on-exec has to be asked
    // for again because a plain dup(2) does not carry it over.
    const int fd = ::fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return FailWithErrno();
    // Access can only shrink to what the descriptor was opened with.
    const DWORD access =
        (options & DUPLICATE_SAME_ACCESS) ? f->access : (desiredAccess & f->access);
    *target = new FileObject{fd, access, f->open};
    // Done last, so a failed duplication leaves the source open. The duplicate already holds a
    // reference to the OpenFile, so closing the source cannot trigger the delete-on-close.
    if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(source);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    FileObject* f = Object(handle);
    if (!f) return FALSE;
    const Platform::Win32::FileFaultHook hook = Platform::Win32::GetFileFaultHook();
    size_t unused = 0;
    // The hook is asked before the close, but its fault is applied only afterwards, so the
    // descriptor is released either way.
    const int fault = hook ? hook(Platform::Win32::FileCall::Close, unused) : 0;
    int result = ::close(f->fd);
    int err = errno;
    if (fault != 0) result = -1, err = fault;
    // Drops this handle's reference to the OpenFile; when it is the last one, a delete-on-close
    // file is unlinked here, after its descriptor is closed. This happens even when the close
    // reports an error.
    delete f;
    // EINTR counts as success: the descriptor is already gone, and closing it again could hit one
    // that another thread has just been given.
    if (result != 0 && err != EINTR) {
        SetLastError(Platform::Win32::ErrorFromErrno(err));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileW(const wchar_t* path) {
    const std::string narrow = path ? NarrowPath(path) : std::string();
    if (narrow.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return ::unlink(narrow.c_str()) == 0 ? TRUE : FailWithErrno();
}

namespace Platform::Win32 {

// Unlike Object, this leaves the last error untouched for an invalid handle.
int FileDescriptor(HANDLE file) {
    if (file == nullptr || file == INVALID_HANDLE_VALUE) return -1;
    return static_cast<FileObject*>(file)->fd;
}

namespace {

std::atomic<FileFaultHook> g_fileFaultHook{nullptr};

// The errno value the hook answers for a call, 0 when it may run.
int FaultOf(FileCall call, size_t& size) {
    const FileFaultHook hook = g_fileFaultHook.load(std::memory_order_acquire);
    return hook ? hook(call, size) : 0;
}

}  // namespace

void SetFileFaultHook(FileFaultHook hook) {
    g_fileFaultHook.store(hook, std::memory_order_release);
}

FileFaultHook GetFileFaultHook() { return g_fileFaultHook.load(std::memory_order_acquire); }

// The hook may lower size, so fewer bytes than asked can be written. Callers must handle a short
// count as they would with write(2).
ssize_t WriteDescriptor(int fd, const void* data, size_t size) {
    if (const int err = FaultOf(FileCall::Write, size)) {
        errno = err;
        return -1;
    }
    return ::write(fd, data, size);
}

int SyncDescriptor(int fd) {
    size_t unused = 0;
    if (const int err = FaultOf(FileCall::Sync, unused)) {
        errno = err;
        return -1;
    }
    int result;
    // Only an interrupted fsync is repeated; any other error ends the loop and returns -1 with
    // errno set.
    while ((result = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    return result;
}

int RenamePath(const char* from, const char* to) {
    size_t unused = 0;
    // A fault is answered before rename(2) runs, so both paths stay as they were.
    if (const int err = FaultOf(FileCall::Rename, unused)) {
        errno = err;
        return -1;
    }
    return ::rename(from, to);
}

}  // namespace Platform::Win32
