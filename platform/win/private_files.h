// Files private to the user, for the log: folders that only the user may enter, and a file
// appended to by one descriptor.
#pragma once

#include <cstddef>
#include <string>

#include "platform/export.h"

namespace Platform::Win32 {

// Creates the folder and its missing parents, private to the user; true when it is a folder.
WEXO_EXPORT bool CreatePrivateFolders(const std::string& folder);
// "wexo-<user id>" under the temporary folder ($TMPDIR, else /tmp), created when missing. The
// temporary folder is shared between users, so only a real folder that the user owns and no one
// else may enter will do: empty otherwise.
WEXO_EXPORT std::string GetPrivateTempFolder();
// Opens the file for appending, creating it private to the user; a symbolic link in its place is
// refused. -1 on failure.
WEXO_EXPORT int OpenAppendFile(const std::string& path);
// Writes all of `data`, again after an interruption; false when the file takes less.
WEXO_EXPORT bool AppendToFile(int file, const void* data, size_t size);

}  // namespace Platform::Win32
