#include "platform/win/file_share.h"

#include <sys/file.h>

#include <cerrno>

#include "platform/win/last_error.h"

namespace Platform::Win32 {

int ShareLockKind(DWORD access, DWORD share) {
    const bool writes = (access & GENERIC_WRITE) != 0;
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

}  // namespace Platform::Win32
