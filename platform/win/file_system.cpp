/*
 * Gives Windows-minded callers their file work over POSIX calls: queries turn stat results into
 * attributes and tick times, and transfers loop until the data is through or an error stops them.
 * Failures travel as false or -1 with the cause in errno, so cleanup must not disturb it; the
 * Descriptor class and CloseDescriptor save it around close. Copies build on CopyData, which uses
 * the kernel's own copy where it can and otherwise pairs ReadAll with WriteAll. ReplaceByRename
 * depends on its order of steps: flush the file, rename it, flush the folder.
 */
#include "platform/win/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>

#include "platform/win/file_api.h"

namespace Platform::Win32 {

namespace {

// Shifts the time to the 1601 epoch and then counts in 100 ns ticks; the division drops what is
// finer than a tick. Second 0 of 1970 gives 11644473600 * 10000000 = 116444736000000000.
int64_t FileTimeOf(const struct timespec& t) {
    constexpr int64_t kEpochDifference = 11644473600LL;  // seconds from 1601 to 1970
    return (t.tv_sec + kEpochDifference) * 10000000LL + t.tv_nsec / 100;
}

// Link can only come from an lstat mode, since stat has already followed the link. Devices, pipes
// and sockets end as Other.
EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

// Closes a descriptor on every path out, keeping the errno of the failure being reported.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            const int err = errno;
            ::close(fd_);
            errno = err;
        }
    }
    int get() const { return fd_; }
    // Closes now, answering whether the close succeeded (a late write error shows here).
    bool Close() {
        // The member is cleared before the close so that the destructor does not close the same
        // number again, which another thread may have been given in the meantime.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Both ways of copying use and advance the descriptors' own positions, so a switch to the fallback
// halfway goes on exactly where the kernel copy stopped.
bool CopyData(int in, int out) {
    // A fault hook must see every byte, which only the plain writes pass it.
    bool fallback = GetFileFaultHook() != nullptr;
    for (;;) {
        if (!fallback) {
            // The null offsets make the call move the file positions. 1 << 30 only bounds one
            // call; a shorter count just leads to another round until 0 marks the end.
            const ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n > 0) continue;
            if (n == 0) return true;
            if (errno == EINTR) continue;
            // Not offered for this pair of file systems: plain reads and writes instead.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return false;
            fallback = true;
        }
        char buffer[65536];
        size_t n = 0;
        // ReadAll returns less than a full buffer only at the end of the file. 70000 bytes pass as
        // 65536, then 4464, and the next round gets 0 and finishes.
        if (!ReadAll(in, buffer, sizeof buffer, n)) return false;
        if (n == 0) return true;
        if (!WriteAll(out, buffer, n)) return false;
    }
}

// Best effort: some file systems cannot flush a folder, and the rename has landed by now.
void SyncFolderOf(const char* path) {
    std::string folder(path);
    const size_t slash = folder.find_last_of('/');
    // "a/b" gives "a", "/b" keeps the slash and gives "/", and a bare "b" gives ".", the folder
    // the name is relative to.
    folder = slash == std::string::npos ? "." : folder.substr(0, slash == 0 ? 1 : slash);
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

// `status` is written only after the call has succeeded, so a failure leaves the caller's values
// as they were.
bool StatusOf(const char* path, bool follow, EntryStatus& status) {
    struct stat st;
    if (!*path || (follow ? ::stat(path, &st) : ::lstat(path, &st)) != 0) return false;
    status.kind = KindOf(st.st_mode);
    status.permissions = st.st_mode & kAllPermissions;
    status.size = static_cast<uint64_t>(st.st_size);
    status.writeTime = FileTimeOf(st.st_mtim);
    return true;
}

DWORD AttributesOf(const char* path) {
    struct stat st;
    if (!*path || ::lstat(path, &st) != 0) return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = 0;
    if (S_ISLNK(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target;
        // When the target cannot be reached, `st` stays that of the link itself, and a dangling
        // link reports FILE_ATTRIBUTE_REPARSE_POINT alone.
        if (::stat(path, &target) == 0) st = target;
    }
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // A link's own mode says nothing about write access, hence the exclusion. A folder with mode
    // 0555 gives 0x10 | 0x01 = 0x11.
    if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    // NORMAL stands for "no other attribute" and is not combined with the rest.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool ListFolder(const char* folder, std::vector<std::string>& names) {
    names.clear();
    // The smart pointer closes the folder on each way out, also when adding a name throws.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(*folder ? folder : "."), ::closedir);
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir.get())) names.emplace_back(entry->d_name);
    return true;
}

int OpenForReading(const char* path) { return ::open(path, O_RDONLY | O_CLOEXEC); }

void CloseDescriptor(int fd) {
    if (fd < 0) return;
    const int err = errno;
    ::close(fd);
    errno = err;
}

bool ReadAll(int fd, void* buffer, size_t size, size_t& done) {
    done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // The end of the file is a success with `done` below `size`, so a caller that needs every
        // byte must compare the two.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadAllAt(int fd, void* buffer, size_t size, uint64_t offset, size_t& done) {
    done = 0;
    while (done < size) {
        // An offset that off_t cannot hold lies past the end of any file, so it is treated as the
        // end instead of being cast to a negative number.
        if (offset + done > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) break;
        const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, size - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size, size_t& done) {
    done = 0;
    while (done < size) {
        const ssize_t n = WriteDescriptor(fd, static_cast<const char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // Without this case a write that returns 0 again and again would keep the loop running
        // forever.
        if (n == 0) errno = EIO;  // no progress and no reason given
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
    size_t done = 0;
    return WriteAll(fd, data, size, done);
}

bool ReadSmallFile(const char* path, size_t limit, std::vector<uint8_t>& bytes) {
    Descriptor fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    struct stat st;
    // Type and size come from the open descriptor, not from the path, so they describe the very
    // file that is read even if the name is given to another one meanwhile.
    if (::fstat(fd.get(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > limit) {
        errno = S_ISREG(st.st_mode) ? EFBIG : EINVAL;
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    if (!ReadAll(fd.get(), bytes.data(), bytes.size(), done)) return false;
    // Only shrinking is noticed: if the file grows after fstat, the bytes up to the earlier size
    // are returned.
    if (done != bytes.size()) {  // shrank while being read
        errno = EIO;
        return false;
    }
    return true;
}

bool OverwriteFile(const char* path, const void* data, size_t size) {
    // There is no O_CREAT, so a missing file is a failure. The old contents go at the open, before
    // the first write, and a failed write does not bring them back.
    Descriptor fd(::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (fd.get() < 0) return false;
    const bool ok = WriteAll(fd.get(), data, size);
    // Close stands first so that it runs after a failed write too, and its own failure turns a
    // successful write into false.
    return fd.Close() && ok;
}

bool CreateNewFile(const char* path) {
    Descriptor fd(::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    return fd.get() >= 0;
}

bool CopyFileBytes(const char* from, const char* to, bool overwrite) {
    Descriptor in(::open(from, O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return false;
    struct stat st;
    if (::fstat(in.get(), &st) != 0) return false;
    // Every failure carries its reason, also for a source that is not a regular file.
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    struct stat existing;
    // Device and inode identify the file, so another hard link or a symbolic link to the source is
    // caught as well as the same path. This has to come before the open below, whose O_TRUNC would
    // empty it.
    if (::stat(to, &existing) == 0 && existing.st_dev == st.st_dev &&
        existing.st_ino == st.st_ino) {  // copying onto itself would truncate the source
        errno = EINVAL;
        return false;
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    Descriptor out(::open(to, flags, st.st_mode & kAllPermissions));
    // Returns ahead of the unlink below, so a destination refused by O_EXCL is not deleted.
    if (out.get() < 0) return false;
    // The umask trims the mode given to open, so fchmod sets the bits again: with umask 022 a 0666
    // source is created as 0644 and then becomes 0666.
    bool ok =
        CopyData(in.get(), out.get()) && ::fchmod(out.get(), st.st_mode & kAllPermissions) == 0;
    // Saved before the close and the unlink can change it. A close error replaces it only when the
    // copy had succeeded, so the first failure is the one reported.
    int err = errno;
    if (!out.Close() && ok) ok = false, err = errno;
    if (!ok) {
        ::unlink(to);
        errno = err;
    }
    return ok;
}

bool ReplaceByRename(const char* from, const char* to) {
    {
        int opened = ::open(from, O_RDONLY | O_CLOEXEC);
        // A flush needs a descriptor but no read access, so a file with mode 0200 is opened for
        // writing instead.
        if (opened < 0 && errno == EACCES) opened = ::open(from, O_WRONLY | O_CLOEXEC);
        Descriptor fd(opened);
        // The Descriptor constructor leaves errno alone, so the test for EACCES below still sees
        // the result of the last open.
        if (fd.get() >= 0) {
            if (SyncDescriptor(fd.get()) != 0) return false;
        } else if (errno == EACCES) {
            ::sync();  // a file this process may not open is flushed with all the others
        } else {
            return false;
        }
    }
    if (RenamePath(from, to) != 0) return false;
    SyncFolderOf(to);
    return true;
}

bool RemoveFile(const char* path) { return ::unlink(path) == 0; }

bool RemoveFolder(const char* path) { return ::rmdir(path) == 0; }

bool MakeFolder(const char* path, unsigned permissions) { return ::mkdir(path, permissions) == 0; }

bool SetPermissions(const char* path, unsigned permissions) {
    return ::chmod(path, permissions) == 0;
}

bool MayWrite(const char* path) { return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0; }

unsigned NewFilePermissions() {
    // Read, not asked with umask(2), which sets it and so races with other threads creating files.
    unsigned mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            // A line that does not match leaves `mask` at 022. A umask of 077 gives 0666 & ~077 =
            // 0600.
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

unsigned ReplacementPermissions(const char* path) {
    EntryStatus existing;
    // Follows links, so a link at `path` yields the bits of its target and not the link's own.
    return StatusOf(path, true, existing) ? existing.permissions : NewFilePermissions();
}

bool ReadLinkText(const char* path, std::string& target) {
    target.assign(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(path, target.data(), target.size());
        if (n < 0) return false;
        // readlink neither terminates the text nor tells that it was cut, so a full buffer counts
        // as cut. A target of 256 bytes fills the first buffer and is read again with 512.
        if (static_cast<size_t>(n) < target.size()) {
            target.resize(static_cast<size_t>(n));
            return true;
        }
        target.resize(target.size() * 2);
    }
}

bool MakeLink(const char* target, const char* path) { return ::symlink(target, path) == 0; }

std::string CurrentFolderPath() {
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) {
            // Cuts the buffer at the terminator getcwd wrote, so that the string's length matches
            // the path.
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace Platform::Win32
