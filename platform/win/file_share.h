// Windows share modes among users of this library, kept with advisory flock(2) locks.
//
// Every open of a file by the library takes one lock on its descriptor right after open(2),
// without waiting, and keeps it until close(2):
//   - LOCK_SH when the open lets others read and, if it writes itself, also lets them write
//     (FILE_SHARE_READ, plus FILE_SHARE_WRITE for a writer);
//   - LOCK_EX otherwise (an open that shares nothing, or a writer that does not share writing).
// A lock that cannot be taken is a sharing violation. flock has two levels only, so a writer
// that shares reading refuses even readers that would share writing with it; and programs that
// do not use this library are not bound at all.
#pragma once

#include "platform/export.h"
#include "platform/win/types.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x00000001u;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002u;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004u;

namespace Platform::Win32 {

// LOCK_SH or LOCK_EX for an open with this access and share mode (see above).
WEXO_EXPORT int ShareLockKind(DWORD access, DWORD share);
// Takes the share lock on an open descriptor without waiting. On a conflict answers false with
// the last error ERROR_SHARING_VIOLATION; on another failure false with the mapped errno.
WEXO_EXPORT bool AcquireShareLock(int fd, DWORD access, DWORD share);
// Whether some open of a file (not a folder) by this library holds a share lock on it now.
WEXO_EXPORT bool IsShareLocked(const char* path);

}  // namespace Platform::Win32
