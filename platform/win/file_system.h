// The file-system and process calls the subsystems make, over POSIX. Paths are the bytes the
// kernel takes; functions answering bool report a failure with errno set, as the system does.
// Reads and writes go on after short transfers and interruptions; writes, copies and renames pass
// the fault hook of file_api.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/win/types.h"

// File attributes as folder searches and attribute queries report them.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001u;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010u;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400u;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

namespace Platform::Win32 {

// Permission bits as stat(2) reports them.
constexpr unsigned kOwnerWrite = 0200;
constexpr unsigned kOwnerAll = 0700;
constexpr unsigned kAllPermissions = 07777;

enum class EntryKind { Other, File, Folder, Link };

struct EntryStatus {
    EntryKind kind = EntryKind::Other;
    unsigned permissions = 0;  // the kAllPermissions bits
    uint64_t size = 0;
    int64_t writeTime = 0;  // FILETIME ticks (100 ns since 1601)
};

// The entry itself (a link is a Link) or, with follow, what it leads to. False when none exists.
WEXO_EXPORT bool StatusOf(const char* path, bool follow, EntryStatus& status);
// Windows-style attributes: a symbolic link reports its target's kind plus
// FILE_ATTRIBUTE_REPARSE_POINT; read-only is the owner's write bit clear. INVALID_FILE_ATTRIBUTES
// when nothing of that name exists.
WEXO_EXPORT DWORD AttributesOf(const char* path);
// The names in a folder ("." and ".." included) in the file system's order; an empty folder
// name is the current one.
WEXO_EXPORT bool ListFolder(const char* folder, std::vector<std::string>& names);

// Opens an existing file for reading; -1 on failure.
WEXO_EXPORT int OpenForReading(const char* path);
// Closes a descriptor (a negative one is ignored), keeping errno.
WEXO_EXPORT void CloseDescriptor(int fd);
// Reads until `size` bytes came or the end; `done` is what came, also on failure.
WEXO_EXPORT bool ReadAll(int fd, void* buffer, size_t size, size_t& done);
// As ReadAll from `offset` on, leaving the descriptor's position where it was.
WEXO_EXPORT bool ReadAllAt(int fd, void* buffer, size_t size, uint64_t offset, size_t& done);
// Writes every byte through the fault hook; `done` is what went, also on failure. A write that
// makes no progress and gives no reason fails with EIO.
WEXO_EXPORT bool WriteAll(int fd, const void* data, size_t size, size_t& done);
WEXO_EXPORT bool WriteAll(int fd, const void* data, size_t size);

// A regular file of at most `limit` bytes, whole.
WEXO_EXPORT bool ReadSmallFile(const char* path, size_t limit, std::vector<uint8_t>& bytes);
// Replaces the contents of an existing file.
WEXO_EXPORT bool OverwriteFile(const char* path, const void* data, size_t size);
// Creates a file that did not exist (O_EXCL), readable and writable by its owner only.
WEXO_EXPORT bool CreateNewFile(const char* path);
// Copies a regular file's bytes and permission bits; a failed copy removes what it wrote.
// Without overwrite an existing destination is refused (EEXIST); a copy onto the source itself
// is refused (EINVAL).
WEXO_EXPORT bool CopyFileBytes(const char* from, const char* to, bool overwrite);

// Puts `from` in the place of `to` with rename(2), durably: `from`'s bytes reach the disk before
// the rename and the folder's new entry after it, so that after a crash `to` holds its old bytes
// or all the new ones. A failure before the rename (the flush or the rename itself) changes
// neither file. Once the rename has landed the answer is true, even if the folder could not be
// flushed: `to` holds the new bytes, and a caller told otherwise would take them for the old.
WEXO_EXPORT bool ReplaceByRename(const char* from, const char* to);

WEXO_EXPORT bool RemoveFile(const char* path);
WEXO_EXPORT bool RemoveFolder(const char* path);
WEXO_EXPORT bool MakeFolder(const char* path, unsigned permissions);
WEXO_EXPORT bool SetPermissions(const char* path, unsigned permissions);
// Whether this process may write into the file, with its effective rights (as an open would).
WEXO_EXPORT bool MayWrite(const char* path);
// The bits a file created with 0666 gets: the process's umask taken away (0644 when it cannot be
// read).
WEXO_EXPORT unsigned NewFilePermissions();
// The bits a file that is renamed over `path` should get to keep what `path` had: its own, or
// NewFilePermissions() when nothing is there.
WEXO_EXPORT unsigned ReplacementPermissions(const char* path);
// A symbolic link's target text, and a new link to a target.
WEXO_EXPORT bool ReadLinkText(const char* path, std::string& target);
WEXO_EXPORT bool MakeLink(const char* target, const char* path);

// The current folder, empty when it cannot be read.
WEXO_EXPORT std::string CurrentFolderPath();

}  // namespace Platform::Win32
