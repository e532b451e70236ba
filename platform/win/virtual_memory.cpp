#include "platform/win/virtual_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace Platform::Win32 {

namespace {

// Regions from this size on are placed and advised for huge pages: smaller ones would gain
// little, and a huge page that a region's end only partly covers is memory held for nothing.
constexpr uint64_t kHugePage = uint64_t{2} << 20;
constexpr uint64_t kLargeRegion = 2 * kHugePage;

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
    if (size < kLargeRegion) {
        void* pages =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return pages == MAP_FAILED ? nullptr : pages;
    }
    // Large regions start on a huge-page boundary and ask for huge pages, so random access
    // over them walks shorter page tables and misses the TLB less. Over-map by one huge page
    // and give back what lies outside the aligned range; where huge pages are off, the advice
    // is ignored and the region is ordinary pages.
    if (size > UINT64_MAX - kHugePage) return nullptr;
    const uint64_t mapped = size + kHugePage;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    auto* start = static_cast<uint8_t*>(raw);
    auto* aligned = reinterpret_cast<uint8_t*>(
        (reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~uintptr_t{kHugePage - 1});
    if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
    uint8_t* end = aligned + size;
    if (start + mapped > end) munmap(end, static_cast<size_t>(start + mapped - end));
    madvise(aligned, size, MADV_HUGEPAGE);
    return aligned;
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
