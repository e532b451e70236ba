#include "foundation/io/native_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/win/file_api.h"
#include "platform/win/file_share.h"
#include "platform/win/utf8.h"

namespace SystemIO::Native {

std::string ToUtf8(std::wstring_view text, bool keep_raw) {
    if (!keep_raw) return Platform::Win32::WideToUtf8(text);
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        const auto c = static_cast<char32_t>(wc);
        if (c >= 0xDC80 && c <= 0xDCFF)
            out += static_cast<char>(c - 0xDC00);
        else
            Platform::Win32::EncodeUtf8Char(Platform::Win32::IsScalarValue(c) ? c : 0xFFFD,
                                            [&](char byte) { out += byte; });
    }
    return out;
}

// A byte that starts no well-formed sequence stands for itself: escaped when keeping raw bytes,
// U+FFFD otherwise, one character a byte.
std::wstring FromUtf8(std::string_view bytes, bool keep_raw) {
    std::wstring out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
        const Platform::Win32::Utf8Char d =
            Platform::Win32::DecodeUtf8Char(p + i, bytes.size() - i);
        if (d.valid) {
            out += static_cast<wchar_t>(d.c);
            i += d.length;
        } else {
            out += keep_raw ? static_cast<wchar_t>(0xDC00 + p[i]) : static_cast<wchar_t>(0xFFFD);
            ++i;
        }
    }
    return out;
}

}  // namespace SystemIO::Native

namespace SystemIO::Native {

unsigned AttributesOf(const std::string& path) {
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = 0;
    if (S_ISLNK(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target;
        if (stat(path.c_str(), &target) == 0) st = target;
    }
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool ListFolder(const std::string& folder, std::vector<std::wstring>& names) {
    names.clear();
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()),
                                            closedir);
    if (!dir) return false;
    while (const dirent* entry = readdir(dir.get())) names.push_back(FromUtf8(entry->d_name));
    std::sort(names.begin(), names.end());
    return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = Platform::Win32::WriteDescriptor(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;  // no progress and no reason given
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

namespace {

bool CopyData(int in, int out) {
    // A fault hook must see every byte, which only the plain writes pass it.
    bool fallback = Platform::Win32::GetFileFaultHook() != nullptr;
    for (;;) {
        if (!fallback) {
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
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(out, buffer, static_cast<size_t>(n))) return false;
    }
}

}  // namespace

bool CopyFileBytes(const std::string& from, const std::string& to, bool overwrite) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    // Every failure carries its reason, also for a source that is not a regular file.
    const int bad = fstat(in, &st) != 0   ? errno
                    : S_ISREG(st.st_mode) ? 0
                    : S_ISDIR(st.st_mode) ? EISDIR
                                          : EINVAL;
    if (bad != 0) {
        close(in);
        errno = bad;
        return false;
    }
    struct stat existing;
    if (stat(to.c_str(), &existing) == 0 && existing.st_dev == st.st_dev &&
        existing.st_ino == st.st_ino) {  // copying onto itself would truncate the source
        close(in);
        errno = EINVAL;
        return false;
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
    const int out = open(to.c_str(), flags, st.st_mode & 07777);
    if (out < 0) {
        const int err = errno;
        close(in);
        errno = err;
        return false;
    }
    bool ok = CopyData(in, out);
    int err = errno;
    if (ok && fchmod(out, st.st_mode & 07777) != 0) ok = false, err = errno;
    if (close(out) != 0 && ok) ok = false, err = errno;
    close(in);
    if (!ok) {
        unlink(to.c_str());
        errno = err;
    }
    return ok;
}

}  // namespace SystemIO::Native
