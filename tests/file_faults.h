// Plays a failing disk for one scope through the file fault hook of platform/win/file_api.h:
// writes fail with `writeError` once `byteBudget` more bytes have been written (the write that
// crosses the budget stores what fits), the write call numbered `failingWrite` (from 1) fails
// outright, the first `crossDeviceRenames` renames fail with EXDEV, as between two file
// systems, so the copying road is taken, and the flush to the disk numbered `failingSync` and
// the close of a file handle numbered `failingClose` fail with EIO. One at a time.
#pragma once

#include <cerrno>
#include <cstdint>

namespace WexoTest {

class FileFaults {
public:
    FileFaults();
    ~FileFaults();
    FileFaults(const FileFaults&) = delete;
    FileFaults& operator=(const FileFaults&) = delete;

    uint64_t byteBudget = UINT64_MAX;
    int failingWrite = 0;
    int crossDeviceRenames = 0;
    int writeError = ENOSPC;
    int failingSync = 0;
    int failingClose = 0;
    int writes = 0;  // write calls seen
    int syncs = 0;
    int closes = 0;
};

}  // namespace WexoTest
