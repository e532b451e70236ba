#include "foundation/io/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "foundation/io/directory.h"
#include "foundation/io/native_path.h"
#include "foundation/io/path.h"
#include "foundation/io/path_text.h"
#include "foundation/io/shortcut.h"
#include "platform/win/file_api.h"
#include "platform/win/file_share.h"
#include "platform/win/last_error.h"

namespace SystemIO::File {

using namespace SystemIO::Text;

namespace {

// Links larger than this are not shortcuts anyone made.
constexpr off_t kMaxLinkSize = 1 << 20;

bool ReadSmallFile(const std::string& path, std::vector<uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxLinkSize;
    if (ok) {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                ok = false;
            else
                done += static_cast<size_t>(n);
        }
    }
    close(fd);
    return ok;
}

bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = Native::WriteAll(fd, bytes.data(), bytes.size());
    return close(fd) == 0 && ok;
}

bool Fail(DWORD code) {
    SetLastError(code);
    return false;
}

int64_t FileTimeOf(const struct timespec& t) {
    constexpr int64_t kEpochDifference = 11644473600LL;  // seconds from 1601 to 1970
    return (t.tv_sec + kEpochDifference) * 10000000LL + t.tv_nsec / 100;
}

// Moves a file over another. Across file systems the bytes go to a temporary file beside the
// target first, so the target is replaced whole or not at all.
bool MoveOver(const std::string& from, const std::string& to, const std::wstring& to_wide) {
    if (Platform::Win32::RenamePath(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
    const String temp = Path::GetTempFileName(Path::GetFolderName(to_wide.c_str()).GetString());
    if (temp.IsEmpty()) return false;
    const std::string temp_native = Native::ToUtf8(V(temp));
    if (!Native::CopyFileBytes(from, temp_native, true) ||
        Platform::Win32::RenamePath(temp_native.c_str(), to.c_str()) != 0) {
        const int err = errno;
        unlink(temp_native.c_str());
        errno = err;
        return false;
    }
    unlink(from.c_str());
    return true;
}

}  // namespace

bool IsLocked(const wchar_t* path) {
    const std::string native = NativePath(V(path));
    struct stat st;
    if (native.empty() || stat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    const int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    // The probe shares nothing, so any other open of the file conflicts with it.
    const bool locked = !Platform::Win32::AcquireShareLock(fd, GENERIC_READ, 0) &&
                        GetLastError() == ERROR_SHARING_VIOLATION;
    close(fd);
    return locked;
}

String ResolveShortcut(const wchar_t* link_path) {
    if (!link_path) return String();
    std::vector<uint8_t> bytes;
    if (!ReadSmallFile(NativePath(V(link_path)), bytes)) return String();
    return S(ShellLink::ReadTarget(bytes.data(), bytes.size()));
}

bool CreateShortcut(const wchar_t* target, const wchar_t* folder) {
    if (!target || !*target || !folder || !*folder) return false;
    if (!Path::Exists(target) || !Directory::Exists(folder)) return false;
    std::wstring cwd = CurrentFolder();
    AppendSep(cwd);
    String full = Path::GetAbsolutePath(cwd.c_str(), target);
    if (full.IsEmpty()) return false;
    full = Path::WithoutTrailingSeparator(full);

    String link(folder);
    Path::AppendComponent(link, Path::GetFileName(full.GetString()).GetString());
    Path::AddExtension(link, L".lnk");

    struct stat st;
    ShellLink::TargetInfo info;
    if (stat(NativePath(V(full)).c_str(), &st) == 0) {
        info.folder = S_ISDIR(st.st_mode);
        info.size = info.folder ? 0 : static_cast<uint64_t>(st.st_size);
        info.write_time = FileTimeOf(st.st_mtim);
    }
    // Written beside the link and renamed into place, so a link is never half-written.
    const String temp = Path::GetTempFileName(folder);
    if (temp.IsEmpty()) return false;
    const std::string temp_native = Native::ToUtf8(V(temp));
    if (!WriteNewFile(temp_native, ShellLink::Build(V(full), info)) ||
        chmod(temp_native.c_str(), 0644) != 0 ||
        rename(temp_native.c_str(), NativePath(V(link)).c_str()) != 0) {
        Platform::Win32::SetLastErrorFromErrno();
        unlink(temp_native.c_str());
        return false;
    }
    return true;
}

bool ReplaceWithBackup(const wchar_t* new_file, const wchar_t* target, int backup_count,
                       BackupName name) {
    const std::string target_native = NativePath(V(target));
    const std::string new_native = NativePath(V(new_file));
    const unsigned target_attributes = Native::AttributesOf(target_native);
    const unsigned new_attributes = Native::AttributesOf(new_native);
    if (target_attributes == INVALID_FILE_ATTRIBUTES || new_attributes == INVALID_FILE_ATTRIBUTES)
        return Fail(ERROR_FILE_NOT_FOUND);
    if ((target_attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0 ||
        (new_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Fail(ERROR_ACCESS_DENIED);

    std::string backup;
    bool made = false, deleted_old = false;
    // Why the last usable name gave no backup; the answer when none does.
    DWORD reason = ERROR_INVALID_NAME;
    for (int index = 0; index < backup_count && !made; ++index) {
        const String b = name(index);
        if (b.IsEmpty()) continue;
        const std::string candidate = NativePath(V(b));
        const unsigned attributes = Native::AttributesOf(candidate);
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (attributes & FILE_ATTRIBUTE_READONLY) {
                reason = ERROR_ACCESS_DENIED;
                continue;
            }
            if (unlink(candidate.c_str()) != 0) {
                reason = Platform::Win32::ErrorFromErrno(errno);
                continue;
            }
            deleted_old = true;
        }
        if (Native::CopyFileBytes(target_native, candidate, true)) {
            backup = candidate;
            made = true;
        } else {
            reason = Platform::Win32::ErrorFromErrno(errno);
        }
    }
    if (backup_count > 0 && !made) return Fail(reason);

    struct stat st;
    if (stat(new_native.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0)
        chmod(new_native.c_str(), st.st_mode | S_IWUSR);
    if (MoveOver(new_native, target_native, std::wstring(V(target)))) return true;
    Platform::Win32::SetLastErrorFromErrno();
    if (made && !deleted_old) unlink(backup.c_str());
    return false;
}

}  // namespace SystemIO::File
