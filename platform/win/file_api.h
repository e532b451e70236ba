// Win32-style file handles over POSIX descriptors (open(2) with O_CLOEXEC). Access, share and
// disposition flags keep their Windows values; share modes are kept with the advisory locks of
// file_share.h. Duplicated handles share one open file and so one file position.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "platform/export.h"
#include "platform/win/com.h"
#include "platform/win/file_share.h"
#include "platform/win/file_system.h"
#include "platform/win/systime.h"
#include "platform/win/types.h"

using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

constexpr DWORD GENERIC_ALL = 0x10000000u;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x00000001u;
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x00000002u;

// Opens or creates a file. Security attributes and the template are not used. With
// FILE_FLAG_DELETE_ON_CLOSE the file is removed when its last handle is closed. A folder cannot
// be opened (ERROR_ACCESS_DENIED). INVALID_HANDLE_VALUE on failure, with the last error set.
WEXO_EXPORT HANDLE CreateFileW(const wchar_t* path, DWORD desiredAccess, DWORD shareMode,
                               void* securityAttributes, DWORD creationDisposition,
                               DWORD flagsAndAttributes, HANDLE templateFile);
// Reads until `toRead` bytes came or the end of the file; a handle without read access fails
// with ERROR_ACCESS_DENIED. `overlapped` must be null.
WEXO_EXPORT BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, void* overlapped);
// As ReadFile from `offset` on, leaving the file pointer where it was: a read placed without a
// seek of its own.
WEXO_EXPORT BOOL ReadFileAt(HANDLE file, void* buffer, DWORD toRead, uint64_t offset, DWORD* read);
// Writes all bytes unless the system refuses; a handle without write access fails with
// ERROR_ACCESS_DENIED.
WEXO_EXPORT BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written,
                           void* overlapped);
WEXO_EXPORT BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition,
                                  DWORD moveMethod);
WEXO_EXPORT BOOL SetEndOfFile(HANDLE file);
WEXO_EXPORT BOOL FlushFileBuffers(HANDLE file);
WEXO_EXPORT BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);
// Last-write and last-access times; the file system keeps no portable creation time, so that
// one reads as 0.
WEXO_EXPORT BOOL GetFileTime(HANDLE file, FILETIME* creationTime, FILETIME* lastAccessTime,
                             FILETIME* lastWriteTime);
// The pseudo handle of this process; it needs no closing.
WEXO_EXPORT HANDLE GetCurrentProcess();
// Duplicates a file handle within this process (the process arguments must be
// GetCurrentProcess()); the duplicate shares the open file and its position.
WEXO_EXPORT BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess,
                                 HANDLE* target, DWORD desiredAccess, BOOL inheritHandle,
                                 DWORD options);
WEXO_EXPORT BOOL CloseHandle(HANDLE handle);
WEXO_EXPORT BOOL DeleteFileW(const wchar_t* path);

namespace Platform::Win32 {

// The descriptor behind a file handle, -1 for an invalid one.
WEXO_EXPORT int FileDescriptor(HANDLE file);

// The file-system calls that can be made to fail on purpose.
enum class FileCall { Write, Rename, Sync, Close };
// Consulted before each write of file bytes (WriteFile, WriteDescriptor), each rename
// (RenamePath), each flush to the disk (FlushFileBuffers, SyncDescriptor) and each close of a
// file handle (CloseHandle): answers an errno value to fail the call with, or 0 to let it run,
// and may shorten a write's size. A failed close still releases the descriptor, as close(2)
// does. Empty by default; tests set it to play a full or failing disk.
using FileFaultHook = int (*)(FileCall call, size_t& size);
WEXO_EXPORT void SetFileFaultHook(FileFaultHook hook);
WEXO_EXPORT FileFaultHook GetFileFaultHook();
// write(2), rename(2) and fsync(2) through the fault hook; -1 with errno set on failure.
WEXO_EXPORT ssize_t WriteDescriptor(int fd, const void* data, size_t size);
WEXO_EXPORT int RenamePath(const char* from, const char* to);
WEXO_EXPORT int SyncDescriptor(int fd);

}  // namespace Platform::Win32
