/*
 * Builds a compound file in memory in two passes: Build first counts the sectors each part needs,
 * then gives out sector ids in one running order (FAT, DIFAT, directory, mini FAT, mini stream,
 * large streams) and copies stream data, header, tables and directory entries into a zeroed
 * buffer. The Layout filled on the way turns ids into byte offsets, so its sector lists have to be
 * set before an offset is asked for. SeedFiles calls Build and breaks some of the results by
 * overwriting single links found through that Layout.
 */
#include "tests/compound_file_fixture.h"

#include <algorithm>
#include <numeric>

#include "platform/byte_cursor.h"

namespace WexoTest::CompoundFileFixture {

namespace {

constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr size_t kDirectoryEntry = 128;
constexpr size_t kMiniSector = 64;
// Streams below this size are kept in 64-byte mini sectors; one of exactly 4,096 bytes gets
// regular sectors.
constexpr size_t kCutoff = 4096;
constexpr uint32_t kHeaderDifat = 109;

// Rounds up: 100 bytes in units of 64 give (100 + 63) / 64 = 2, and 0 bytes give 0.
uint32_t Units(size_t size, size_t unit) { return static_cast<uint32_t>((size + unit - 1) / unit); }

void PutU16(Bytes& bytes, size_t offset, uint16_t value) {
    WexoUtils::ByteWriter(bytes).PatchU16(offset, value);
}

// Upper case of ASCII letters, as the names' order needs.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Shorter names come first whatever their letters, so "b" sorts before "aa"; names of equal length
// are compared without regard to ASCII case. A search down the tree relies on this order.
bool NameLess(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) return Upper(a[i]) < Upper(b[i]);
    }
    return false;
}

// Links the entries sorted[from, to) into a balanced tree and answers its top entry.
uint32_t LinkTree(const std::vector<uint32_t>& sorted, size_t from, size_t to,
                  std::vector<std::pair<uint32_t, uint32_t>>& siblings) {
    if (from >= to) return kNoStream;
    // The middle entry halves the range, which keeps the depth low: of three entries the second is
    // on top, of two the second with the first on its left.
    const size_t middle = from + (to - from) / 2;
    const uint32_t top = sorted[middle];
    siblings[top] = {LinkTree(sorted, from, middle, siblings),
                     LinkTree(sorted, middle + 1, to, siblings)};
    return top;
}

// A contiguous chain of `count` sectors from `first`, in a table.
void Chain(std::vector<uint32_t>& table, uint32_t first, uint32_t count) {
    // From 5 with a count of 3 the entries 5, 6 and 7 become 6, 7 and the end mark; a count of 0
    // writes nothing.
    for (uint32_t i = 0; i < count; ++i)
        table[first + i] = i + 1 < count ? first + i + 1 : kEndOfChain;
}

std::vector<uint32_t> Range(uint32_t first, uint32_t count) {
    std::vector<uint32_t> ids(count);
    std::iota(ids.begin(), ids.end(), first);
    return ids;
}

}  // namespace

void PutU32(Bytes& bytes, size_t offset, uint32_t value) {
    WexoUtils::ByteWriter(bytes).PatchU32(offset, value);
}

void PutU64(Bytes& bytes, size_t offset, uint64_t value) {
    PutU32(bytes, offset, static_cast<uint32_t>(value));
    PutU32(bytes, offset + 4, static_cast<uint32_t>(value >> 32));
}

size_t Layout::EntryOffset(uint32_t entry) const {
    // Entry 5 with 512-byte sectors starts at 640: the second directory sector, 128 bytes in.
    const size_t at = entry * kDirectoryEntry;
    return SectorOffset(directorySectors[at / sectorSize]) + at % sectorSize;
}

size_t Layout::FatEntryOffset(uint32_t sector) const {
    // A FAT entry takes 4 bytes, so with 512-byte sectors sector 130 is entry 2 of the second FAT
    // sector, 8 bytes in.
    const uint32_t perSector = sectorSize / 4;
    return SectorOffset(fatSectors[sector / perSector]) + (sector % perSector) * 4;
}

size_t Layout::MiniFatEntryOffset(uint32_t miniSector) const {
    const uint32_t perSector = sectorSize / 4;
    return SectorOffset(miniFatSectors[miniSector / perSector]) + (miniSector % perSector) * 4;
}

File Build(const Spec& spec) {
    File file;
    Layout& layout = file.layout;
    const uint32_t sectorSize = spec.version == 4 ? 4096 : 512;
    const uint32_t perSector = sectorSize / 4;
    layout.sectorSize = sectorSize;

    // Sizes of everything but the sector tables.
    uint32_t miniSectors = 0;
    uint32_t regularSectors = 0;
    for (const Stream& stream : spec.streams) {
        if (stream.data.size() < kCutoff)
            miniSectors += Units(stream.data.size(), kMiniSector);
        else
            regularSectors += Units(stream.data.size(), sectorSize);
    }
    const uint32_t entries = static_cast<uint32_t>(spec.streams.size()) + 1;
    const uint32_t directory = Units(entries * kDirectoryEntry, sectorSize);
    const uint32_t miniFat = Units(miniSectors * 4, sectorSize);
    const uint32_t miniStream = Units(miniSectors * kMiniSector, sectorSize);
    const uint32_t data = directory + miniFat + miniStream + regularSectors;

    // The FAT lists itself and the DIFAT sectors too.
    uint32_t fat = std::max(spec.minFatSectors, 1u);
    uint32_t difat = 0;
    // The FAT needs entries for its own sectors, so each sector added also raises the need; it
    // grows until its capacity covers all. With 110 FAT sectors of 128 entries, one DIFAT sector
    // and 3 others, 14,080 entries cover 114 and the first try is enough.
    for (;;) {
        // A DIFAT sector gives up its last slot for the link to the next one, hence perSector - 1.
        difat = fat > kHeaderDifat ? Units(fat - kHeaderDifat, perSector - 1) : 0;
        if (static_cast<size_t>(fat) * perSector >= static_cast<size_t>(fat) + difat + data) break;
        ++fat;
    }
    const uint32_t total = fat + difat + data;
    std::vector<uint32_t> table(static_cast<size_t>(fat) * perSector, kFreeSector);

    uint32_t next = 0;
    layout.fatSectors = Range(next, fat);
    for (uint32_t id : layout.fatSectors) table[id] = kFatSector;
    next += fat;
    layout.difatSectors = Range(next, difat);
    for (uint32_t id : layout.difatSectors) table[id] = kDifatSector;
    next += difat;
    layout.directorySectors = Range(next, directory);
    Chain(table, next, directory);
    next += directory;
    layout.miniFatSectors = Range(next, miniFat);
    Chain(table, next, miniFat);
    next += miniFat;
    layout.miniStreamSectors = Range(next, miniStream);
    Chain(table, next, miniStream);
    next += miniStream;

    Bytes& bytes = file.bytes;
    // The header fills a sector's room ahead of sector 0, hence total + 1, in step with
    // SectorOffset.
    bytes.assign(static_cast<size_t>(total + 1) * sectorSize, 0);
    std::vector<uint32_t> miniTable(static_cast<size_t>(miniFat) * perSector, kFreeSector);
    uint32_t nextMini = 0;
    for (size_t i = 0; i < spec.streams.size(); ++i) {
        const Bytes& content = spec.streams[i].data;
        size_t at;
        if (content.size() < kCutoff) {
            const uint32_t count = Units(content.size(), kMiniSector);
            // An empty stream owns no mini sector; nextMini would name the one the next stream
            // gets.
            layout.streamStarts.push_back(count > 0 ? nextMini : kEndOfChain);
            Chain(miniTable, nextMini, count);
            const size_t inMiniStream = nextMini * kMiniSector;
            at = layout.SectorOffset(layout.miniStreamSectors[inMiniStream / sectorSize]) +
                 inMiniStream % sectorSize;
            nextMini += count;
        } else {
            const uint32_t count = Units(content.size(), sectorSize);
            layout.streamStarts.push_back(next);
            Chain(table, next, count);
            at = layout.SectorOffset(next);
            next += count;
        }
        // The mini stream's sectors are contiguous, so a mini stream's bytes are too.
        std::copy(content.begin(), content.end(), bytes.begin() + static_cast<long>(at));
        layout.streamEntries.push_back(static_cast<uint32_t>(i + 1));
    }

    // Header.
    const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(signature), std::end(signature), bytes.begin());
    PutU16(bytes, 24, 0x003E);
    PutU16(bytes, kHeaderMajorVersion, static_cast<uint16_t>(spec.version));
    PutU16(bytes, 28, 0xFFFE);
    PutU16(bytes, kHeaderSectorShift, spec.version == 4 ? 12 : 9);
    PutU16(bytes, 32, 6);
    PutU32(bytes, 40, spec.version == 4 ? directory : 0);
    PutU32(bytes, 44, fat);
    PutU32(bytes, 48, layout.directorySectors[0]);
    PutU32(bytes, 56, static_cast<uint32_t>(kCutoff));
    PutU32(bytes, 60, miniFat > 0 ? layout.miniFatSectors[0] : kEndOfChain);
    PutU32(bytes, 64, miniFat);
    PutU32(bytes, 68, difat > 0 ? layout.difatSectors[0] : kEndOfChain);
    PutU32(bytes, kHeaderDifatCount, difat);
    for (uint32_t i = 0; i < kHeaderDifat; ++i)
        PutU32(bytes, 76 + i * 4, i < fat ? layout.fatSectors[i] : kFreeSector);
    for (uint32_t d = 0; d < difat; ++d) {
        const size_t at = layout.SectorOffset(layout.difatSectors[d]);
        for (uint32_t i = 0; i + 1 < perSector; ++i) {
            // With 110 FAT sectors, slot 0 of the first DIFAT sector lists number 109, the last,
            // and the other 126 slots are marked free.
            const uint32_t listed = kHeaderDifat + d * (perSector - 1) + i;
            PutU32(bytes, at + i * 4, listed < fat ? layout.fatSectors[listed] : kFreeSector);
        }
        PutU32(bytes, at + sectorSize - 4,
               d + 1 < difat ? layout.difatSectors[d + 1] : kEndOfChain);
    }
    // Written only now, when every chain is in the table. The table spans whole FAT sectors, so
    // entries past the last used sector are written as free instead of staying zero, which would
    // read as a link to sector 0.
    for (size_t i = 0; i < table.size(); ++i)
        PutU32(bytes, layout.SectorOffset(layout.fatSectors[i / perSector]) + (i % perSector) * 4,
               table[i]);
    for (size_t i = 0; i < miniTable.size(); ++i)
        PutU32(bytes, layout.MiniFatEntryOffset(static_cast<uint32_t>(i)), miniTable[i]);

    // Directory: the root, then the streams in the order given, linked as a balanced tree.
    std::vector<uint32_t> sorted(spec.streams.size());
    // Entry ids start at 1 after the root, so stream i is entry i + 1 and the comparison takes 1
    // off.
    std::iota(sorted.begin(), sorted.end(), 1u);
    std::sort(sorted.begin(), sorted.end(), [&](uint32_t a, uint32_t b) {
        return NameLess(spec.streams[a - 1].name, spec.streams[b - 1].name);
    });
    std::vector<std::pair<uint32_t, uint32_t>> siblings(entries, {kNoStream, kNoStream});
    const uint32_t top = LinkTree(sorted, 0, sorted.size(), siblings);
    const uint32_t slots = directory * sectorSize / static_cast<uint32_t>(kDirectoryEntry);
    // Unused slots of the last directory sector get the no-stream marks too, since a zero link
    // would name the root.
    for (uint32_t e = 0; e < slots; ++e) {
        const size_t at = layout.EntryOffset(e);
        PutU32(bytes, at + kEntryLeft, kNoStream);
        PutU32(bytes, at + kEntryRight, kNoStream);
        PutU32(bytes, at + kEntryChild, kNoStream);
        if (e >= entries) continue;
        const std::u16string name = e == 0 ? u"Root Entry" : spec.streams[e - 1].name;
        for (size_t c = 0; c < name.size() && c < 31; ++c) PutU16(bytes, at + c * 2, name[c]);
        // The length is in bytes and counts the closing zero: "small" gives (5 + 1) * 2 = 12. Cut
        // at 31 characters, a name with its zero fits the 64 bytes before this field.
        PutU16(bytes, at + 64, static_cast<uint16_t>((std::min<size_t>(name.size(), 31) + 1) * 2));
        bytes[at + 66] = e == 0 ? 5 : 2;
        bytes[at + 67] = 1;  // black
        if (e == 0) {
            PutU32(bytes, at + kEntryChild, top);
            PutU32(bytes, at + kEntryStart,
                   miniStream > 0 ? layout.miniStreamSectors[0] : kEndOfChain);
            // The root's start and size describe the mini stream, counted in whole mini sectors: a
            // single stream of 100 bytes makes 128.
            PutU64(bytes, at + kEntryStreamSize, static_cast<uint64_t>(miniSectors) * kMiniSector);
            continue;
        }
        PutU32(bytes, at + kEntryLeft, siblings[e].first);
        PutU32(bytes, at + kEntryRight, siblings[e].second);
        PutU32(bytes, at + kEntryStart, layout.streamStarts[e - 1]);
        uint64_t size = spec.streams[e - 1].data.size();
        if (spec.version == 3) size |= static_cast<uint64_t>(spec.sizeHighHalf) << 32;
        PutU64(bytes, at + kEntryStreamSize, size);
    }
    return file;
}

std::vector<std::pair<std::string, Bytes>> SeedFiles() {
    const Bytes small(100, 's');
    Bytes large(5000);
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7);
    std::vector<std::pair<std::string, Bytes>> seeds;
    seeds.emplace_back("v3", Build({3, {{u"PvxContainerStream", large}, {u"small", small}}}).bytes);
    seeds.emplace_back("v4", Build({4, {{u"a", small}, {u"b", large}, {u"c", {}}}}).bytes);
    seeds.emplace_back("difat", Build({3, {{u"x", small}}, 110}).bytes);
    File cycle = Build({3, {{u"big", large}}});
    // The stream's first sector now names itself as the next one, so its chain never ends.
    PutU32(cycle.bytes, cycle.layout.FatEntryOffset(cycle.layout.streamStarts[0]),
           cycle.layout.streamStarts[0]);
    seeds.emplace_back("fat-cycle", cycle.bytes);
    File loop = Build({3, {{u"a", small}, {u"b", small}, {u"c", small}}});
    // Entry 2 is the top of the three and entry 1 its left child; pointing entry 1 back at 2
    // closes a loop.
    PutU32(loop.bytes, loop.layout.EntryOffset(1) + kEntryLeft, 2);
    seeds.emplace_back("directory-loop", loop.bytes);
    return seeds;
}

}  // namespace WexoTest::CompoundFileFixture
