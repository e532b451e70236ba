#include "platform/win/compound_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/byte_cursor.h"
#include "platform/win/utf16.h"

namespace Platform::Win32 {

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kHeaderSize = 512;
constexpr size_t kHeaderDifatOffset = 76;
constexpr uint32_t kHeaderDifatCount = 109;
constexpr size_t kEntrySize = 128;
constexpr uint32_t kMiniShift = 6;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr uint8_t kRootType = 5;

constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kNoStream = 0xFFFFFFFF;

// WalkChain's `needed` for a chain of unknown length (a table, the directory).
constexpr uint64_t kToEnd = UINT64_MAX;

uint64_t UnitsFor(uint64_t size, uint32_t shift) {
    return (size >> shift) + ((size & ((static_cast<uint64_t>(1) << shift) - 1)) != 0 ? 1 : 0);
}

// Follows a chain through `table` from `start`: every id below `limit`, none met twice, so a
// cycle ends the walk instead of looping and the list never outgrows the file. Stops after
// `needed` ids (a chain ending sooner is broken), or at the end mark for kToEnd.
bool WalkChain(const std::vector<uint32_t>& table, uint64_t limit, uint32_t start, uint64_t needed,
               std::vector<uint32_t>& out) {
    out.clear();
    limit = std::min<uint64_t>(limit, table.size());
    if (needed != kToEnd) {
        if (needed > limit) return false;
        out.reserve(needed);
    }
    std::vector<bool> seen(limit);
    for (uint32_t id = start; out.size() < needed; id = table[id]) {
        if (id == kEndOfChain && needed == kToEnd) return true;
        if (id >= limit || seen[id]) return false;
        seen[id] = true;
        out.push_back(id);
    }
    return true;
}

// A directory entry as stored.
struct RawEntry {
    std::u16string name;
    uint8_t type = 0;
    uint32_t left = kNoStream;
    uint32_t right = kNoStream;
    uint32_t child = kNoStream;
    uint32_t start = 0;
    uint64_t size = 0;
};

bool ParseEntry(const uint8_t* bytes, int version, RawEntry& entry) {
    WexoUtils::ByteReader reader(bytes, kEntrySize);
    char16_t units[32];
    for (char16_t& unit : units) unit = reader.ReadU16();
    const uint16_t nameBytes = reader.ReadU16();
    entry.type = reader.ReadU8();
    reader.Skip(1);  // red-black colour: lookups here do not rely on the tree's balance
    entry.left = reader.ReadU32();
    entry.right = reader.ReadU32();
    entry.child = reader.ReadU32();
    reader.Skip(16 + 4 + 8 + 8);  // class id, state bits, creation and modification times
    entry.start = reader.ReadU32();
    entry.size = reader.ReadU64();
    // Version 3 files may leave garbage in the high half; the format says to ignore it.
    if (version == 3) entry.size &= 0xFFFFFFFFu;
    if (reader.Failed() || nameBytes > sizeof units || nameBytes % 2 != 0) return false;
    size_t length = nameBytes / 2;
    if (length > 0 && units[length - 1] == 0) --length;  // the stored length counts the NUL
    entry.name.assign(units, length);
    return true;
}

// A sector table's little-endian ids; a plain loop, as a large file's FAT holds a million.
void DecodeTable(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& out) {
    out.resize(bytes.size() / 4);
    const uint8_t* at = bytes.data();
    for (uint32_t& id : out) {
        id = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
             static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
        at += 4;
    }
}

char16_t FoldAscii(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

}  // namespace

CompoundFile::CompoundFile(HANDLE file, std::vector<uint8_t> bytes, uint64_t size)
    : file_(file), bytes_(std::move(bytes)), size_(size) {}

CompoundFile::~CompoundFile() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool CompoundFile::HasSignature(const uint8_t* bytes, size_t size) {
    return size >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

HRESULT CompoundFile::Open(HANDLE file, std::shared_ptr<const CompoundFile>& out) {
    out.reset();
    if (file == INVALID_HANDLE_VALUE || file == nullptr) return STG_E_INVALIDHANDLE;
    struct stat status;
    if (::fstat(FileDescriptor(file), &status) != 0) {
        CloseHandle(file);
        return STG_E_READFAULT;
    }
    std::shared_ptr<CompoundFile> parsed(
        new CompoundFile(file, {}, static_cast<uint64_t>(status.st_size)));
    const HRESULT result = parsed->Parse();
    if (SUCCEEDED(result)) out = std::move(parsed);
    return result;
}

HRESULT CompoundFile::FromBytes(std::vector<uint8_t> bytes,
                                std::shared_ptr<const CompoundFile>& out) {
    out.reset();
    const uint64_t size = bytes.size();
    std::shared_ptr<CompoundFile> parsed(
        new CompoundFile(INVALID_HANDLE_VALUE, std::move(bytes), size));
    const HRESULT result = parsed->Parse();
    if (SUCCEEDED(result)) out = std::move(parsed);
    return result;
}

bool CompoundFile::ReadAt(uint64_t offset, void* out, size_t count) const {
    if (count == 0) return true;
    if (offset > size_ || count > size_ - offset) return false;
    auto* bytes = static_cast<uint8_t*>(out);
    if (file_ == INVALID_HANDLE_VALUE) {
        std::memcpy(bytes, bytes_.data() + offset, count);
        return true;
    }
    const int fd = FileDescriptor(file_);
    while (count > 0) {
        const ssize_t got =
            ::pread(fd, bytes, std::min<size_t>(count, SSIZE_MAX), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // an error, or a file cut short since it was opened
        bytes += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<size_t>(got);
    }
    return true;
}

bool CompoundFile::ReadSectors(const std::vector<uint32_t>& sectors,
                               std::vector<uint8_t>& out) const {
    out.resize(sectors.size() * static_cast<size_t>(sectorSize_));
    // Tables are mostly written in one piece: neighbouring sectors are read in one call.
    for (size_t i = 0, run = 1; i < sectors.size(); i += run) {
        for (run = 1; i + run < sectors.size() && sectors[i + run] == sectors[i] + run;) ++run;
        if (!ReadAt(SectorOffset(sectors[i]), out.data() + i * sectorSize_, run * sectorSize_))
            return false;
    }
    return true;
}

HRESULT CompoundFile::Parse() {
    uint8_t header[kHeaderSize];
    const size_t got = static_cast<size_t>(std::min<uint64_t>(size_, kHeaderSize));
    if (!ReadAt(0, header, got)) return STG_E_READFAULT;
    if (!HasSignature(header, got)) return STG_E_FILEALREADYEXISTS;
    if (got < kHeaderSize) return STG_E_INVALIDHEADER;

    WexoUtils::ByteReader reader(header, kHeaderSize);
    reader.Skip(sizeof kSignature + 16 + 2);  // signature, class id, minor version
    const uint16_t major = reader.ReadU16();
    const uint16_t byteOrder = reader.ReadU16();
    const uint16_t sectorShift = reader.ReadU16();
    const uint16_t miniShift = reader.ReadU16();
    // Reserved bytes, then the directory sector count: the directory's chain gives its length.
    reader.Skip(6 + 4);
    const uint32_t fatSectors = reader.ReadU32();
    const uint32_t firstDirectory = reader.ReadU32();
    reader.Skip(4);  // transaction signature
    const uint32_t cutoff = reader.ReadU32();
    const uint32_t firstMiniFat = reader.ReadU32();
    reader.Skip(4);  // mini FAT sector count: its chain gives it
    const uint32_t firstDifat = reader.ReadU32();
    const bool versionMatches =
        (major == 3 && sectorShift == 9) || (major == 4 && sectorShift == 12);
    if (reader.Failed() || byteOrder != 0xFFFE || !versionMatches || miniShift != kMiniShift ||
        cutoff != kMiniStreamCutoff)
        return STG_E_INVALIDHEADER;
    version_ = major;
    sectorShift_ = sectorShift;
    sectorSize_ = static_cast<uint32_t>(1) << sectorShift;
    sectorCount_ = size_ > sectorSize_ ? UnitsFor(size_ - sectorSize_, sectorShift_) : 0;
    sectorCount_ = std::min<uint64_t>(sectorCount_, static_cast<uint64_t>(kMaxRegularSector) + 1);

    // A sparse file can claim far more sectors than it holds bytes for, so a table is read only
    // as far as ids can reach: the FAT to the file's last sector, the mini FAT to the mini
    // stream's last mini sector. The rest of a longer table is checked, not read; the directory
    // is read entry by entry.
    std::vector<uint32_t> fatSectorIds;
    if (HRESULT result = CollectFatSectors(header, fatSectors, firstDifat, fatSectorIds);
        FAILED(result))
        return result;
    TrimToIds(fatSectorIds, sectorCount_);
    std::vector<uint8_t> table;
    if (!ReadSectors(fatSectorIds, table)) return STG_E_DOCFILECORRUPT;
    DecodeTable(table, fat_);

    std::vector<uint32_t> chain;
    uint8_t rootBytes[kEntrySize];
    RawEntry root;
    if (!WalkChain(fat_, sectorCount_, firstDirectory, kToEnd, directorySectors_) ||
        !ReadEntry(0, rootBytes) || !ParseEntry(rootBytes, version_, root) ||
        root.type != kRootType)
        return STG_E_DOCFILECORRUPT;
    miniStreamSize_ = root.size;
    if (!WalkChain(fat_, sectorCount_, root.start, UnitsFor(root.size, sectorShift_),
                   miniStreamSectors_))
        return STG_E_DOCFILECORRUPT;

    if (firstMiniFat != kEndOfChain && firstMiniFat != kFreeSector) {
        if (!WalkChain(fat_, sectorCount_, firstMiniFat, kToEnd, chain))
            return STG_E_DOCFILECORRUPT;
        TrimToIds(chain, UnitsFor(miniStreamSize_, kMiniShift));
        if (!ReadSectors(chain, table)) return STG_E_DOCFILECORRUPT;
        DecodeTable(table, miniFat_);
    }
    return ReadTree(root.child);
}

void CompoundFile::TrimToIds(std::vector<uint32_t>& tableSectors, uint64_t ids) const {
    const uint64_t needed = UnitsFor(ids, sectorShift_ - 2);
    if (tableSectors.size() > needed) tableSectors.resize(static_cast<size_t>(needed));
}

bool CompoundFile::ReadEntry(uint32_t id, uint8_t* bytes) const {
    const uint32_t perSector = sectorSize_ / static_cast<uint32_t>(kEntrySize);
    if (id / perSector >= directorySectors_.size()) return false;
    return ReadAt(SectorOffset(directorySectors_[id / perSector]) + (id % perSector) * kEntrySize,
                  bytes, kEntrySize);
}

HRESULT CompoundFile::CollectFatSectors(const uint8_t* header, uint32_t fatSectors,
                                        uint32_t firstDifat, std::vector<uint32_t>& out) const {
    if (fatSectors > sectorCount_) return STG_E_DOCFILECORRUPT;
    out.reserve(fatSectors);
    WexoUtils::ByteReader inHeader(header + kHeaderDifatOffset, kHeaderDifatCount * 4);
    while (out.size() < std::min(fatSectors, kHeaderDifatCount)) out.push_back(inHeader.ReadU32());
    // The rest are listed in DIFAT sectors, each ending with the id of the next one.
    const uint32_t idsPerSector = sectorSize_ / 4 - 1;
    std::vector<bool> seen(sectorCount_);
    std::vector<uint8_t> sector(sectorSize_);
    for (uint32_t next = firstDifat; out.size() < fatSectors;) {
        if (next >= sectorCount_ || seen[next]) return STG_E_DOCFILECORRUPT;
        seen[next] = true;
        if (!ReadAt(SectorOffset(next), sector.data(), sectorSize_)) return STG_E_DOCFILECORRUPT;
        WexoUtils::ByteReader ids(sector.data(), sectorSize_);
        for (uint32_t i = 0; i < idsPerSector && out.size() < fatSectors; ++i)
            out.push_back(ids.ReadU32());
        ids.Seek(sectorSize_ - 4);
        next = ids.ReadU32();
    }
    for (uint32_t id : out) {
        if (id >= sectorCount_) return STG_E_DOCFILECORRUPT;
    }
    return S_OK;
}

HRESULT CompoundFile::ReadTree(uint32_t first) {
    // Every entry is visited once at most, so a loop among siblings ends the walk; the root
    // counts as visited, so a link back to it is a loop too. Entries are read one by one, as
    // the tree names only a few of a long directory's.
    const uint64_t count =
        static_cast<uint64_t>(directorySectors_.size()) * (sectorSize_ / kEntrySize);
    std::vector<bool> seen(count);
    seen[0] = true;
    std::vector<uint32_t> pending{first};
    while (!pending.empty()) {
        const uint32_t id = pending.back();
        pending.pop_back();
        if (id == kNoStream) continue;
        if (id >= count || seen[id]) return STG_E_DOCFILECORRUPT;
        seen[id] = true;
        uint8_t bytes[kEntrySize];
        RawEntry entry;
        if (!ReadEntry(id, bytes) || !ParseEntry(bytes, version_, entry) ||
            (entry.type != kStorage && entry.type != kStream))
            return STG_E_DOCFILECORRUPT;
        entries_.push_back({std::move(entry.name), entry.type, entry.start, entry.size});
        pending.push_back(entry.right);
        pending.push_back(entry.left);
    }
    return S_OK;
}

const CompoundFile::Entry* CompoundFile::Find(const wchar_t* name) const {
    if (name == nullptr) return nullptr;
    std::u16string wanted;
    for (const wchar_t* c = name; *c != 0; ++c) {
        char16_t units[2];
        wanted.append(units, static_cast<size_t>(WideToUtf16(*c, units)));
    }
    for (const Entry& entry : entries_) {
        if (entry.name.size() == wanted.size() &&
            std::equal(wanted.begin(), wanted.end(), entry.name.begin(),
                       [](char16_t a, char16_t b) { return FoldAscii(a) == FoldAscii(b); }))
            return &entry;
    }
    return nullptr;
}

HRESULT CompoundFile::Layout(const Entry& entry, StreamLayout& out) const {
    out = StreamLayout{};
    if (entry.type != kStream) return STG_E_FILENOTFOUND;
    out.size = entry.size;
    out.mini = entry.size < kMiniStreamCutoff;
    const bool whole = out.mini
                           ? WalkChain(miniFat_, UnitsFor(miniStreamSize_, kMiniShift), entry.start,
                                       UnitsFor(entry.size, kMiniShift), out.sectors)
                           : WalkChain(fat_, sectorCount_, entry.start,
                                       UnitsFor(entry.size, sectorShift_), out.sectors);
    return whole ? S_OK : STG_E_DOCFILECORRUPT;
}

HRESULT CompoundFile::Read(const StreamLayout& layout, uint64_t offset, void* out, size_t count,
                           size_t& read) const {
    read = 0;
    if (offset >= layout.size) return S_OK;
    uint64_t remaining = std::min<uint64_t>(count, layout.size - offset);
    auto* bytes = static_cast<uint8_t*>(out);
    const uint32_t unitShift = layout.mini ? kMiniShift : sectorShift_;
    const uint64_t unit = static_cast<uint64_t>(1) << unitShift;
    for (uint64_t position = offset; remaining > 0;) {
        size_t index = static_cast<size_t>(position >> unitShift);
        const uint64_t within = position & (unit - 1);
        uint64_t run = unit - within;
        uint64_t fileOffset;
        if (layout.mini) {
            // Mini sectors never straddle a sector: 64 divides both sector sizes.
            const uint64_t inMiniStream =
                (static_cast<uint64_t>(layout.sectors[index]) << kMiniShift) + within;
            fileOffset = SectorOffset(miniStreamSectors_[inMiniStream >> sectorShift_]) +
                         (inMiniStream & (sectorSize_ - 1));
        } else {
            fileOffset = SectorOffset(layout.sectors[index]) + within;
            // Neighbouring sectors are read in one call.
            while (run < remaining && index + 1 < layout.sectors.size() &&
                   layout.sectors[index + 1] == layout.sectors[index] + 1) {
                run += unit;
                ++index;
            }
        }
        const size_t chunk = static_cast<size_t>(std::min(run, remaining));
        if (!ReadAt(fileOffset, bytes + read, chunk)) return STG_E_READFAULT;
        read += chunk;
        position += chunk;
        remaining -= chunk;
    }
    return S_OK;
}

}  // namespace Platform::Win32
