// Builds compound files (structured storage) byte by byte, independently of the reader, with a
// record of where every table and chain landed, so tests and the fuzz seeds can make well-formed
// files and break them on purpose. Streams sit in the root storage only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace WexoTest::CompoundFileFixture {

using Bytes = std::vector<uint8_t>;

struct Stream {
    std::u16string name;
    Bytes data;
};

struct Spec {
    int version = 3;  // 3: 512-byte sectors; 4: 4,096-byte sectors
    std::vector<Stream> streams;
    // At least this many FAT sectors (the extra ones list free sectors), so that a small file
    // needs DIFAT sectors too: more than 109 FAT sectors need one.
    uint32_t minFatSectors = 0;
    // Stored in the high half of every stream size of a version 3 file, which readers ignore.
    uint32_t sizeHighHalf = 0;
};

// Sector ids of what the builder wrote; a stream's chain is contiguous from its start.
struct Layout {
    uint32_t sectorSize = 0;
    std::vector<uint32_t> fatSectors;
    std::vector<uint32_t> difatSectors;
    std::vector<uint32_t> directorySectors;
    std::vector<uint32_t> miniFatSectors;
    std::vector<uint32_t> miniStreamSectors;  // the root entry's chain
    // Per stream, in the order given: the directory entry and the first (mini) sector.
    std::vector<uint32_t> streamEntries;
    std::vector<uint32_t> streamStarts;

    size_t SectorOffset(uint32_t sector) const {
        return (static_cast<size_t>(sector) + 1) * sectorSize;
    }
    // Byte offsets in the file of a directory entry, of a FAT entry and of a mini FAT entry.
    size_t EntryOffset(uint32_t entry) const;
    size_t FatEntryOffset(uint32_t sector) const;
    size_t MiniFatEntryOffset(uint32_t miniSector) const;
};

// Field offsets inside a directory entry and inside the header.
constexpr size_t kEntryLeft = 68;
constexpr size_t kEntryRight = 72;
constexpr size_t kEntryChild = 76;
constexpr size_t kEntryStart = 116;
constexpr size_t kEntryStreamSize = 120;
constexpr size_t kHeaderMajorVersion = 26;
constexpr size_t kHeaderSectorShift = 30;
constexpr size_t kHeaderDifatCount = 72;

struct File {
    Bytes bytes;
    Layout layout;
};

File Build(const Spec& spec);

void PutU32(Bytes& bytes, size_t offset, uint32_t value);
void PutU64(Bytes& bytes, size_t offset, uint64_t value);

// A few well-formed and broken files, named, for fuzz seeds.
std::vector<std::pair<std::string, Bytes>> SeedFiles();

}  // namespace WexoTest::CompoundFileFixture
