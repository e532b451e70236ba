// File operations: whether a file is held open, shortcut files, replacing a file by a new one
// with backup copies, and writing a file whole or not at all. None of them throws for a
// file-system failure.
#pragma once

#include <cstddef>
#include <functional>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace SystemIO::File {

using String = WexoPlatform::WexoStringT<wchar_t>;
using BackupName = std::function<String(int)>;

// True when another open of this library holds the file's share lock (platform/win/file_share.h);
// false for a missing file or a folder.
WEXO_EXPORT bool IsLocked(const wchar_t* path);
// The target path recorded in a shortcut file; empty when it cannot be read.
WEXO_EXPORT String ResolveShortcut(const wchar_t* link_path);
// Writes "<folder>/<target name>.lnk" pointing at an existing file or folder.
WEXO_EXPORT bool CreateShortcut(const wchar_t* target, const wchar_t* folder);
// Puts the new file in the target's place. With a backup count, first copies the target to the
// first usable name(index) for index 0 .. count - 1 (false when none works). The target is
// replaced by rename, so it is never missing: when the replacement fails it is still there. The
// new file reaches the disk before the rename (Platform::Win32::ReplaceByRename).
WEXO_EXPORT bool ReplaceWithBackup(const wchar_t* new_file, const wchar_t* target, int backup_count,
                                   BackupName name);
// Writes the bytes into a new temporary file beside the target and renames it over the target,
// so the target holds either all of them or what it held before, also after a crash (the
// temporary reaches the disk before the rename); the temporary never remains.
// A replaced file keeps its permission bits, a new one gets those of a file made with 0666. A
// target this process may not write is refused (EACCES), as writing into it would be.
WEXO_EXPORT bool ReplaceContents(const wchar_t* path, const void* data, size_t size);
// ReplaceContents for contents made elsewhere: `fill` writes them into the temporary file, which
// exists and is empty when it is called, and answers whether all of them were written. Until it
// answers true and the rename succeeds, the target is left as it was.
WEXO_EXPORT bool ReplaceContentsWith(const wchar_t* path,
                                     const std::function<bool(const wchar_t* temp)>& fill);

}  // namespace SystemIO::File
