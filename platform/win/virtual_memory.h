// Memory from the system in whole pages: private zeroed pages, and views of a nameless mapping
// file that several views can share; plus the sizes the memory manager plans with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"

namespace Platform::Win32 {

// The system's page size.
WEXO_EXPORT uint64_t GetPageSize();
// Physical memory plus swap, in bytes: more can never be had. UINT64_MAX when unknown.
WEXO_EXPORT uint64_t GetTotalMemoryAndSwap();

// `size` bytes of zeroed, private read-write pages, or nullptr; given back with FreePages.
// Regions of several MiB start on a huge-page boundary and ask the system for huge pages.
WEXO_EXPORT void* AllocatePages(uint64_t size);
WEXO_EXPORT void FreePages(void* pages, uint64_t size);

// A file of `size` zero bytes that no folder names, for shared views: held in memory, or with
// `onDisk` (and where memory files are missing) an unlinked file created exclusively in the
// temporary folder. The descriptor, or -1; `*onDisk` tells which kind it became.
WEXO_EXPORT int CreateMappingFile(uint64_t size, bool& onDisk);
WEXO_EXPORT void CloseMappingFile(int file);
// A shared view of `size` bytes at `offset` of a mapping file, or nullptr.
WEXO_EXPORT uint8_t* MapFileView(int file, uint64_t offset, uint64_t size, bool readOnly);
WEXO_EXPORT void UnmapFileView(uint8_t* view, uint64_t size);
// Gives the range's pages back to the system; it reads as zeros afterwards.
WEXO_EXPORT void DiscardFileRange(int file, uint64_t offset, uint64_t size);

}  // namespace Platform::Win32
