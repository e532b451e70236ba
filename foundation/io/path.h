// Path operations on file paths as text: roots, components, names and extensions, canonical
// and relative forms, plus the few that ask the system (current folder, temporary names).
// Both '/' and '\' separate components; '/' is the separator written. None of them throws.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/win/types.h"

namespace SystemIO::Path {

using String = WexoPlatform::WexoStringT<wchar_t>;
using Components = std::vector<String>;

// Every '\' becomes '/', in place.
WEXO_EXPORT void ToNativeSeparators(String& path);

// Drive ("C:", "C:/"), server share ("//srv/share/", "//?/UNC/srv/share/") or a single leading
// separator; empty when the path has none. Always a prefix of the given text.
WEXO_EXPORT String GetRoot(const wchar_t* path);
WEXO_EXPORT bool IsRoot(const wchar_t* path);
// A root, or a path with a root and a file name.
WEXO_EXPORT bool IsFullPath(const wchar_t* path);
// The root (when there is one) followed by the non-empty components; "." only when leading.
WEXO_EXPORT Components SplitComponents(const wchar_t* path);
// Resolves "." and ".."; a rootless path starting with "." or ".." is taken from the current
// folder. False, with the text unchanged, when ".." climbs above the start.
WEXO_EXPORT bool Canonicalize(String& path);
// There are no short names here: true when the path exists, the text is left as it is.
WEXO_EXPORT bool GetLongPathName(String& path);
// Canonicalises both paths in place and answers how many leading components they share and
// the path those components make. Components compare case-sensitively, as the file system does.
WEXO_EXPORT std::pair<size_t, String> GetCommonRoot(String& path1, String& path2,
                                                    Components* components1,
                                                    Components* components2);
// The path relative to the base ("." and ".." forms); the path as given when the two share
// no root.
WEXO_EXPORT String GetRelativePath(const wchar_t* base, const wchar_t* path);
// A path with a root as given; otherwise base + path canonicalised (empty when that fails).
WEXO_EXPORT String GetAbsolutePath(const wchar_t* base, const wchar_t* path);
// Whether two full paths name the same file, after canonicalising copies of both.
WEXO_EXPORT bool IsSamePath(const wchar_t* a, const wchar_t* b);

WEXO_EXPORT void AddTrailingSeparator(String& path);
WEXO_EXPORT String WithTrailingSeparator(const String& path);
// A root keeps its own separator.
WEXO_EXPORT String WithoutTrailingSeparator(const String& path);
WEXO_EXPORT void RemoveTrailingSeparator(String& path);
// The folder keeps its trailing separator. False for an empty path (outputs untouched).
WEXO_EXPORT bool SplitFolderAndName(const wchar_t* path, String* folder, String* name);
// As SplitFolderAndName, with the name's last extension (dot included) split off.
WEXO_EXPORT bool Split(const wchar_t* path, String* folder, String* base_name, String* extension);
WEXO_EXPORT String GetFolderName(const wchar_t* path);
WEXO_EXPORT String GetFileName(const wchar_t* path);
WEXO_EXPORT String GetExtension(const wchar_t* path);
WEXO_EXPORT String GetParentFolder(const wchar_t* path);
WEXO_EXPORT bool RemoveFileName(String& path);
WEXO_EXPORT void RemoveExtension(String& path);
WEXO_EXPORT bool AddExtension(String& path, const wchar_t* extension);
// Extensions compare ignoring (ASCII) case.
WEXO_EXPORT bool HasExtension(const wchar_t* path, const wchar_t* extension);
WEXO_EXPORT String ChangeFolder(const wchar_t* path, const wchar_t* folder);
WEXO_EXPORT String Combine(const wchar_t* folder, const wchar_t* component);
// Joins with exactly one separator; leading separators of the component are dropped.
WEXO_EXPORT void AppendComponent(String& path, const wchar_t* component);

// Creates a new empty file "<pid>-wexo-<uuid>.tmp" in the folder (the temporary folder when
// none is given) exclusively, so the name is ours, and answers its path; empty on failure.
WEXO_EXPORT String GetTempFileName(const wchar_t* folder);
// $TMPDIR, else "/tmp/", with a trailing separator.
WEXO_EXPORT String GetTempPath();
// The executable of the process for a null module, else the shared object holding the address.
WEXO_EXPORT String GetProcessFileName(HMODULE module);
// Expands %NAME% from the environment; unknown names stay as written.
WEXO_EXPORT String ExpandEnvironmentStrings(const wchar_t* path);

// A file, folder or other entry of that name exists (trailing separators ignored).
WEXO_EXPORT bool Exists(const wchar_t* path);

}  // namespace SystemIO::Path
