#include "platform/win/virtual_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace Platform::Win32 {

namespace {

// An unlinked temporary file, created exclusively under the temporary folder.
int OpenTemporaryFile() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern =
        (dir && *dir ? std::string(dir) : std::string("/tmp")) + "/wexo-map-XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) unlink(pattern.c_str());
    return fd;
}

}  // namespace

uint64_t GetPageSize() {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<uint64_t>(page) : 4096;
}

uint64_t GetTotalMemoryAndSwap() {
    struct sysinfo info;
    if (sysinfo(&info) != 0) return UINT64_MAX;
    return (static_cast<uint64_t>(info.totalram) + info.totalswap) * info.mem_unit;
}

void* AllocatePages(uint64_t size) {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void FreePages(void* pages, uint64_t size) {
    if (pages) munmap(pages, size);
}

int CreateMappingFile(uint64_t size, bool& onDisk) {
    int fd = onDisk ? -1 : memfd_create("wexo-buffer", MFD_CLOEXEC);
    onDisk = fd < 0;
    if (fd < 0) fd = OpenTemporaryFile();
    if (fd < 0) return -1;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void CloseMappingFile(int file) {
    if (file >= 0) close(file);
}

uint8_t* MapFileView(int file, uint64_t offset, uint64_t size, bool readOnly) {
    void* view = mmap(nullptr, size, readOnly ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED,
                      file, static_cast<off_t>(offset));
    return view == MAP_FAILED ? nullptr : static_cast<uint8_t*>(view);
}

void UnmapFileView(uint8_t* view, uint64_t size) {
    if (view) munmap(view, size);
}

void DiscardFileRange(int file, uint64_t offset, uint64_t size) {
    fallocate(file, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
              static_cast<off_t>(size));
}

}  // namespace Platform::Win32
