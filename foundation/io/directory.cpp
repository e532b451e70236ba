#include "foundation/io/directory.h"

#include <cerrno>
#include <climits>

#include "foundation/io/file_find.h"
#include "foundation/io/file_find_access.h"
#include "foundation/io/native_path.h"
#include "foundation/io/path.h"
#include "foundation/io/path_text.h"
#include "platform/win/file_api.h"
#include "platform/win/file_share.h"
#include "platform/win/file_system.h"
#include "platform/win/last_error.h"

namespace SystemIO::Directory {

using namespace SystemIO::Text;

namespace {

namespace Os = Platform::Win32;

bool IsFolder(const std::string& path) {
    Os::EntryStatus st;
    return Os::StatusOf(path.c_str(), true, st) && st.kind == Os::EntryKind::Folder;
}

bool Report(bool ok) {
    if (!ok) Os::SetLastErrorFromErrno();
    return ok;
}

// Entries below a folder by their own kind (lstat): a link is never entered. With
// open_folders, a folder that its owner may not change is made changeable first: that is for
// taking back a copy this library made, which may hold copied read-only folders.
bool DeleteTree(const std::string& folder, bool force, bool open_folders = false) {
    Os::EntryStatus own;
    if (open_folders && Os::StatusOf(folder.c_str(), false, own) &&
        own.kind == Os::EntryKind::Folder && (own.permissions & Os::kOwnerAll) != Os::kOwnerAll)
        Os::SetPermissions(folder.c_str(), own.permissions | Os::kOwnerAll);
    std::vector<std::wstring> names;
    if (!Native::ListFolder(folder, names)) return false;
    for (const auto& name : names) {
        if (name == L"." || name == L"..") continue;
        const std::string full = folder + (folder.back() == '/' ? "" : "/") + Native::ToUtf8(name);
        Os::EntryStatus st;
        if (!Os::StatusOf(full.c_str(), false, st)) return false;
        if (st.kind == Os::EntryKind::Folder) {
            if (!DeleteTree(full, force, open_folders) || !Os::RemoveFolder(full.c_str()))
                return false;
            continue;
        }
        if (st.kind != Os::EntryKind::Link && (st.permissions & Os::kOwnerWrite) == 0) {
            if (!force) {
                errno = EACCES;
                return false;
            }
            Os::SetPermissions(full.c_str(), st.permissions | Os::kOwnerWrite);
        }
        if (!Os::RemoveFile(full.c_str())) return false;
    }
    return true;
}

// Copies a folder tree for a move across file systems; links are copied as links. `made` tells
// whether the top of the copy was created, so a failure takes back only what this call made.
bool CopyTree(const std::string& from, const std::string& to, bool& made) {
    made = false;
    Os::EntryStatus st;
    if (!Os::StatusOf(from.c_str(), false, st)) return false;
    if (st.kind == Os::EntryKind::Link) {
        std::string target;
        return made = Os::ReadLinkText(from.c_str(), target) &&
                      Os::MakeLink(target.c_str(), to.c_str());
    }
    if (st.kind != Os::EntryKind::Folder)
        return made = Os::CopyFileBytes(from.c_str(), to.c_str(), false);
    if (!Os::MakeFolder(to.c_str(), st.permissions | Os::kOwnerAll)) return false;
    made = true;
    std::vector<std::wstring> names;
    if (!Native::ListFolder(from, names)) return false;
    for (const auto& name : names) {
        if (name == L"." || name == L"..") continue;
        // Appending rather than "/" + text: GCC 12 reports a false -Wrestrict on the latter.
        std::string part(1, '/');
        part += Native::ToUtf8(name);
        bool inner = false;
        if (!CopyTree(from + part, to + part, inner)) return false;
    }
    return Os::SetPermissions(to.c_str(), st.permissions);
}

}  // namespace

bool Exists(const wchar_t* path) { return IsFolder(NativePath(V(path))); }

// The length of the folder that holds the last name of path[0, length), without its trailing
// separators (a root keeps its own); 0 when there is none. `path` uses '/' only.
size_t ParentLength(WView path) {
    const size_t root = RootOf(path).size();
    const size_t k = path.find_last_of(L'/');
    if (k == WView::npos || k < root) return root;
    size_t length = k + 1;
    while (length > root && path[length - 1] == L'/') --length;
    return length;
}

bool Create(const wchar_t* path, bool* created) {
    *created = false;
    std::wstring p = WithoutTrailing(V(path));
    if (p.empty()) return false;
    ToNative(p);
    // Refused before any work: the system takes no longer path, and a walk over a huge one
    // would only fail at its end.
    if (Native::ToUtf8(p).size() >= PATH_MAX) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    // One walk up to the nearest existing folder, keeping only the lengths of the missing ones.
    // A last name "." or ".." stands for the folder that holds it.
    std::vector<size_t> missing;
    for (size_t length = p.size();;) {
        WView folder(p.data(), length);
        if (IsFolder(NativePath(folder))) break;
        const WView name = folder.substr(folder.find_last_of(L'/') + 1);
        if (name == L"." || name == L"..") folder = folder.substr(0, ParentLength(folder));
        const size_t parent = ParentLength(folder);
        if (RootOf(folder).size() == folder.size() || parent == 0) return false;
        missing.push_back(folder.size());
        length = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const std::string native = NativePath(WView(p.data(), *it));
        *created = Os::MakeFolder(native.c_str(), 0777);
        // Made by someone else in between: it exists, which is what the caller asked for.
        if (!*created && !(errno == EEXIST && IsFolder(native))) return Report(false);
    }
    return true;
}

bool Remove(const wchar_t* path) { return Report(Os::RemoveFolder(NativePath(V(path)).c_str())); }

bool DeleteContents(const wchar_t* path, bool force) {
    const std::string folder = NativePath(V(path));
    if (!IsFolder(folder)) return false;
    return Report(DeleteTree(folder, force));
}

bool Delete(const wchar_t* path, bool force) { return DeleteContents(path, force) && Remove(path); }

bool Move(const wchar_t* from, const wchar_t* to) {
    const std::string source = NativePath(V(from)), target = NativePath(V(to));
    if (!IsFolder(source) || target.empty() || IsFolder(target)) return false;
    if (Os::RenamePath(source.c_str(), target.c_str()) == 0) return true;
    if (errno != EXDEV) return Report(false);
    Os::EntryStatus st;
    if (Os::StatusOf(target.c_str(), false, st)) {
        errno = EEXIST;
        return Report(false);
    }
    bool made = false;
    if (!CopyTree(source, target, made)) {
        // No partial tree stays behind: the source is still whole.
        const int err = errno;
        if (made && DeleteTree(target, true, true)) Os::RemoveFolder(target.c_str());
        errno = err;
        return Report(false);
    }
    // As mv does, a source that cannot be deleted after a whole copy is a failure with its
    // reason, and both trees stay.
    return Report(DeleteTree(source, true) && Os::RemoveFolder(source.c_str()));
}

std::vector<String> GetEntries(const wchar_t* folder, bool folders) {
    std::vector<String> entries;
    String spec(folder ? folder : L"");
    Path::AppendComponent(spec, L"*.*");
    WexoUtils::FileFind find(true);
    bool more = find.Find(spec.GetString());
    const String base = find.GetFolder();
    while (more) {
        more = find.FindNext();
        const bool is_folder =
            (WexoUtils::FileFindAccess::Attributes(find) & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (is_folder != folders) continue;
        String full(base);
        Path::AppendComponent(full, find.GetName().GetString());
        entries.push_back(full);
    }
    return entries;
}

}  // namespace SystemIO::Directory
