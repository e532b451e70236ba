// Folder operations: existence, creation with missing parents, recursive deletion, moves and
// sorted listings. None of them throws; failures answer false or an empty list.
#pragma once

#include <vector>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace SystemIO::Directory {

using String = WexoPlatform::WexoStringT<wchar_t>;

// A folder (or a link to one) of that name exists.
WEXO_EXPORT bool Exists(const wchar_t* path);
// Creates the folder and every missing parent. True when the folder exists afterwards;
// *created tells whether this call made it.
WEXO_EXPORT bool Create(const wchar_t* path, bool* created);
// Removes an empty folder.
WEXO_EXPORT bool Remove(const wchar_t* path);
// Deletes everything in the folder, stopping at the first failure. A read-only file is
// deleted only with force. A symbolic link is removed as a link, never followed.
WEXO_EXPORT bool DeleteContents(const wchar_t* path, bool force);
// DeleteContents, then the folder itself.
WEXO_EXPORT bool Delete(const wchar_t* path, bool force);
// Moves a folder to a name that is not an existing folder; across file systems by copy and
// delete.
WEXO_EXPORT bool Move(const wchar_t* from, const wchar_t* to);
// Full paths of the folder's files (folders false) or sub-folders (folders true), in ordinal
// order, without "." and "..".
WEXO_EXPORT std::vector<String> GetEntries(const wchar_t* folder, bool folders);

}  // namespace SystemIO::Directory
