/*
 * Queries share locks, reads and writes shortcut files, and replaces files so that the old content
 * stays until the new is complete. The writers share one pattern: fill a temporary file in the
 * target's folder, set its permissions where needed, rename it into place, and delete it on
 * failure. The folder matters because a rename cannot cross file systems. CreateShortcut and
 * ReplaceWithBackup turn a failed system call into the last-error code, while the ReplaceContents
 * pair leaves the reason in errno.
 */
#include "foundation/io/file.h"

#include <cerrno>
#include <vector>

#include "foundation/io/directory.h"
#include "foundation/io/native_path.h"
#include "foundation/io/path.h"
#include "foundation/io/path_text.h"
#include "foundation/io/shortcut.h"
#include "platform/win/file_api.h"
#include "platform/win/file_share.h"
#include "platform/win/file_system.h"
#include "platform/win/last_error.h"

namespace SystemIO::File {

using namespace SystemIO::Text;

namespace {

namespace Os = Platform::Win32;

// Links larger than this are not shortcuts anyone made.
constexpr size_t kMaxLinkSize = 1 << 20;
// What a file made under the usual umask gets; the temporary file starts as the owner's only.
constexpr unsigned kLinkPermissions = 0644;

// For refusals decided by a check here, where no system call has left a reason in errno.
bool Fail(DWORD code) {
    SetLastError(code);
    return false;
}

// Moves a file over another, durably (Os::ReplaceByRename). Across file systems the bytes go to a
// temporary file beside the target first, so the target is replaced whole or not at all.
bool MoveOver(const std::string& from, const std::string& to, const std::wstring& to_wide) {
    if (Os::ReplaceByRename(from.c_str(), to.c_str())) return true;
    // Only a rename across file systems is worth a copy; for other errors errno goes to the caller
    // unchanged.
    if (errno != EXDEV) return false;
    const String temp = Path::GetTempFileName(Path::GetFolderName(to_wide.c_str()).GetString());
    if (temp.IsEmpty()) return false;
    const std::string temp_native = Native::ToUtf8(V(temp));
    if (!Os::CopyFileBytes(from.c_str(), temp_native.c_str(), true) ||
        !Os::ReplaceByRename(temp_native.c_str(), to.c_str())) {
        // Deleting the temporary file may change errno, and the caller needs the reason of the
        // step that failed.
        const int err = errno;
        Os::RemoveFile(temp_native.c_str());
        errno = err;
        return false;
    }
    // The target already holds the new bytes, so the answer does not depend on this deletion.
    Os::RemoveFile(from.c_str());
    return true;
}

}  // namespace

bool IsLocked(const wchar_t* path) { return Os::IsShareLocked(NativePath(V(path)).c_str()); }

// A null path or a file that cannot be read gives an empty string. Otherwise the whole file is
// read into memory, and the target is taken from those bytes.
String ResolveShortcut(const wchar_t* link_path) {
    if (!link_path) return String();
    std::vector<uint8_t> bytes;
    if (!Os::ReadSmallFile(NativePath(V(link_path)).c_str(), kMaxLinkSize, bytes)) return String();
    return S(ShellLink::ReadTarget(bytes.data(), bytes.size()));
}

bool CreateShortcut(const wchar_t* target, const wchar_t* folder) {
    if (!target || !*target || !folder || !*folder) return false;
    if (!Path::Exists(target) || !Directory::Exists(folder)) return false;
    // The link must work from any current folder, so it records an absolute target. The trailing
    // separator is dropped because the last name also names the link: "/data/docs/" gives
    // "docs.lnk".
    std::wstring cwd = CurrentFolder();
    AppendSep(cwd);
    String full = Path::GetAbsolutePath(cwd.c_str(), target);
    if (full.IsEmpty()) return false;
    full = Path::WithoutTrailingSeparator(full);

    String link(folder);
    Path::AppendComponent(link, Path::GetFileName(full.GetString()).GetString());
    Path::AddExtension(link, L".lnk");

    Os::EntryStatus st;
    ShellLink::TargetInfo info;
    // When the status cannot be read, info keeps its initial values and the link is still written.
    if (Os::StatusOf(NativePath(V(full)).c_str(), true, st)) {
        info.folder = st.kind == Os::EntryKind::Folder;
        info.size = info.folder ? 0 : st.size;
        info.write_time = st.writeTime;
    }
    // Written beside the link and renamed into place, so a link is never half-written.
    const String temp = Path::GetTempFileName(folder);
    if (temp.IsEmpty()) return false;
    const std::string temp_native = Native::ToUtf8(V(temp));
    const std::vector<uint8_t> bytes = ShellLink::Build(V(full), info);
    // Stops at the first step that fails. Permissions are widened before the rename, so the link
    // never appears under its final name with the temporary file's owner-only access.
    if (!Os::OverwriteFile(temp_native.c_str(), bytes.data(), bytes.size()) ||
        !Os::SetPermissions(temp_native.c_str(), kLinkPermissions) ||
        !Os::ReplaceByRename(temp_native.c_str(), NativePath(V(link)).c_str())) {
        // The reason is taken over before the temporary file is deleted, since that may change
        // errno.
        Os::SetLastErrorFromErrno();
        Os::RemoveFile(temp_native.c_str());
        return false;
    }
    return true;
}

// Checks both files, makes at most one backup by copying, then moves the new file over the target.
// The target is copied rather than renamed, so its name stays occupied throughout.
bool ReplaceWithBackup(const wchar_t* new_file, const wchar_t* target, int backup_count,
                       BackupName name) {
    const std::string target_native = NativePath(V(target));
    const std::string new_native = NativePath(V(new_file));
    const unsigned target_attributes = Os::AttributesOf(target_native.c_str());
    const unsigned new_attributes = Os::AttributesOf(new_native.c_str());
    if (target_attributes == INVALID_FILE_ATTRIBUTES || new_attributes == INVALID_FILE_ATTRIBUTES)
        return Fail(ERROR_FILE_NOT_FOUND);
    // A rename depends on the folder's permissions, not on the file's, so a read-only target has
    // to be refused here. The new file may be read-only.
    if ((target_attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0 ||
        (new_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Fail(ERROR_ACCESS_DENIED);

    std::string backup;
    bool made = false, deleted_old = false;
    // Why the last usable name gave no backup; the answer when none does.
    DWORD reason = ERROR_INVALID_NAME;
    // Ends at the first successful copy. With three names where the first is a read-only file, the
    // second empty and the third free, the first sets reason, the second is skipped and the third
    // gets the backup.
    for (int index = 0; index < backup_count && !made; ++index) {
        const String b = name(index);
        if (b.IsEmpty()) continue;
        const std::string candidate = NativePath(V(b));
        const unsigned attributes = Os::AttributesOf(candidate.c_str());
        // A folder under this name is not deleted; the copy is tried and its error becomes the
        // reason.
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (attributes & FILE_ATTRIBUTE_READONLY) {
                reason = ERROR_ACCESS_DENIED;
                continue;
            }
            if (!Os::RemoveFile(candidate.c_str())) {
                reason = Os::ErrorFromErrno(errno);
                continue;
            }
            deleted_old = true;
        }
        if (Os::CopyFileBytes(target_native.c_str(), candidate.c_str(), true)) {
            backup = candidate;
            made = true;
        } else {
            reason = Os::ErrorFromErrno(errno);
        }
    }
    // With a count of 0 the loop does not run and the replacement goes on without a backup. If
    // each name was empty, reason is still ERROR_INVALID_NAME.
    if (backup_count > 0 && !made) return Fail(reason);

    Os::EntryStatus st;
    // A rename keeps the file's permission bits, so a read-only new file would leave a read-only
    // target, which the check above refuses on the next call.
    if (Os::StatusOf(new_native.c_str(), true, st) && (st.permissions & Os::kOwnerWrite) == 0)
        Os::SetPermissions(new_native.c_str(), st.permissions | Os::kOwnerWrite);
    if (MoveOver(new_native, target_native, std::wstring(V(target)))) return true;
    Os::SetLastErrorFromErrno();
    // The new backup is taken back only if no older one was deleted on the way; otherwise it
    // stays, because the older one is already gone.
    if (made && !deleted_old) Os::RemoveFile(backup.c_str());
    return false;
}

bool ReplaceContents(const wchar_t* path, const void* data, size_t size) {
    // Capturing the bare pointer is enough, because the callback runs before this call returns.
    return ReplaceContentsWith(path, [data, size](const wchar_t* temp) {
        return Os::OverwriteFile(Native::ToUtf8(V(temp)).c_str(), data, size);
    });
}

bool ReplaceContentsWith(const wchar_t* path,
                         const std::function<bool(const wchar_t* temp)>& fill) {
    if (!path || !*path || !fill) {
        errno = EINVAL;
        return false;
    }
    const std::string target = NativePath(V(path));
    unsigned permissions = Os::NewFilePermissions();
    Os::EntryStatus existing;
    if (Os::StatusOf(target.c_str(), true, existing)) {
        // The rename would replace even a file that this process may not write, as it needs only
        // access to the folder.
        if (!Os::MayWrite(target.c_str())) return false;
        permissions = existing.permissions;
    }
    String folder = Path::GetFolderName(path);
    // A bare name such as "a.txt" has no folder part and belongs to the current folder.
    if (folder.IsEmpty()) folder = L".";
    const String temp = Path::GetTempFileName(folder.GetString());
    if (temp.IsEmpty()) return false;
    const std::string temp_native = Native::ToUtf8(V(temp));
    // Permissions are set after the filling, since the target's bits may not allow writing.
    if (!fill(temp.GetString()) || !Os::SetPermissions(temp_native.c_str(), permissions) ||
        !Os::ReplaceByRename(temp_native.c_str(), target.c_str())) {
        const int err = errno;
        Os::RemoveFile(temp_native.c_str());
        errno = err;
        return false;
    }
    return true;
}

}  // namespace SystemIO::File
