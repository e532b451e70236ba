/*
 * Keeps one Win32 error code per thread and translates between errno values and those codes
 * through a single table. Both lookups scan it from the top, so the order of its entries decides
 * the answer wherever a value occurs twice.
 */
#include "platform/win/last_error.h"

#include <cerrno>
#include <iterator>

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

// EACCES, EPERM and EISDIR all become ERROR_ACCESS_DENIED, which turns back into EACCES. EFBIG
// becomes ERROR_HANDLE_DISK_FULL; its second entry serves only the way back from
// ERROR_FILE_TOO_LARGE.
struct ErrnoPair {
    int err;
    DWORD code;
};

// First entry wins in both directions.
constexpr ErrnoPair kErrnoTable[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EXDEV, ERROR_NOT_SAME_DEVICE},
    {EROFS, ERROR_WRITE_PROTECT},
    {EWOULDBLOCK, ERROR_SHARING_VIOLATION},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {ENOTSUP, ERROR_NOT_SUPPORTED},
    {EEXIST, ERROR_FILE_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ERANGE, ERROR_INSUFFICIENT_BUFFER},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EILSEQ, ERROR_NO_UNICODE_TRANSLATION},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
    {EFBIG, ERROR_HANDLE_DISK_FULL},
    {EFBIG, ERROR_FILE_TOO_LARGE},
};

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

namespace Platform::Win32 {

DWORD ErrorFromErrno(int err) {
    if (err == 0) return ERROR_SUCCESS;
    for (const auto& p : kErrnoTable)
        if (p.err == err) return p.code;
    // An errno without an entry, such as EIO, must still read as a failure, so it does not become
    // ERROR_SUCCESS.
    return ERROR_INVALID_FUNCTION;
}

int ErrnoFromError(DWORD code) {
    for (const auto& p : kErrnoTable)
        if (p.code == code) return p.err;
    return 0;
}

void SetLastErrorFromErrno() { SetLastError(ErrorFromErrno(errno)); }

}  // namespace Platform::Win32
