/*
 * Turns access and share flags into one flock(2) lock taken without waiting, and finds out whether
 * a file is in use by trying for an exclusive lock on it.
 */
#include "platform/win/file_share.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/last_error.h"

namespace Platform::Win32 {

int ShareLockKind(DWORD access, DWORD share) {
    const bool writes = (access & GENERIC_WRITE) != 0;
    // With FILE_SHARE_READ alone, a reader gets LOCK_SH but a writer gets LOCK_EX.
    const bool shared =
        (share & FILE_SHARE_READ) != 0 && (!writes || (share & FILE_SHARE_WRITE) != 0);
    return shared ? LOCK_SH : LOCK_EX;
}

bool AcquireShareLock(int fd, DWORD access, DWORD share) {
    for (;;) {
        if (flock(fd, ShareLockKind(access, share) | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK)
            SetLastError(ERROR_SHARING_VIOLATION);
        else
            SetLastErrorFromErrno();
        return false;
    }
}

bool IsShareLocked(const char* path) {
    struct stat st;
    if (!*path || ::stat(path, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    // O_NONBLOCK keeps the probe from hanging on a FIFO that has no writer.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    // The probe shares nothing, so any other open of the file conflicts with it.
    const bool locked =
        !AcquireShareLock(fd, GENERIC_READ, 0) && GetLastError() == ERROR_SHARING_VIOLATION;
    ::close(fd);
    return locked;
}

}  // namespace Platform::Win32
