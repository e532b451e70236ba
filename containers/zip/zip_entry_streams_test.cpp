/*
 * Checks the streams that read and write single zip entries, by building archives in memory or on
 * disk and comparing bytes, sizes, CRCs and HRESULTs. Fx::Build lets a test put false sizes, CRCs
 * and offsets in the headers, while MemoryZip writes through ZipFile into a memory stream and
 * reads the committed result back with ZipArchive. Sample supplies repeatable text, and ReadAll
 * drains a stream and hands over the result that ended it. The last test leaves zip entries aside
 * and calls the zlib functions exported by the shared library.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "containers/zip/zip_archive.h"
#include "containers/zip/zip_file.h"
#include "containers/zip/zip_read_stream.h"
#include "foundation/streams/mem_stream.h"
#include "tests/child_process.h"
#include "tests/temp_dir.h"
#include "tests/zip_fixture.h"

namespace {

namespace Fx = WexoTest::ZipFixture;
using WexoUtils::Stream;

// The generator starts from a fixed seed, so a shorter sample is the beginning of a longer one and
// two calls with the same size agree byte for byte. Size 0 gives an empty string.
std::string Sample(size_t size) {
    std::string text;
    uint32_t x = 12345;
    while (text.size() < size) {
        // Unsigned arithmetic wraps at 32 bits, so the sequence repeats exactly on each run. The
        // word number comes from the upper half of x, the separator from bit 8.
        x = x * 1103515245 + 12345;
        text += "word" + std::to_string((x >> 16) % 5000) + ((x & 0x100) ? " " : "\n");
    }
    // The loop can overshoot by part of a word; the cut gives exactly the size asked for.
    text.resize(size);
    return text;
}

// The write leaves the position behind the last byte, so whatever opens the result has to seek for
// itself.
Stream MemoryStream(const Fx::Bytes& bytes) {
    Stream stream = WexoUtils::MemStream::Create(0);
    stream.Write(bytes.data(), bytes.size());
    return stream;
}

// Reads to the end in pieces of `piece` bytes; the last call must answer S_OK with 0 bytes.
std::string ReadAll(Stream& stream, size_t piece, HRESULT* last = nullptr) {
    std::string out;
    std::vector<char> buffer(piece);
    for (;;) {
        // Cleared on each round, so a Read that leaves the count alone ends the loop and does not
        // add the previous count again.
        ULONG got = 0;
        const HRESULT hr =
            static_cast<IStream*>(stream)->Read(buffer.data(), static_cast<ULONG>(piece), &got);
        if (last) *last = hr;
        // Bytes delivered together with a failure are dropped; the caller gets what the successful
        // reads before it returned.
        if (FAILED(hr) || got == 0) return out;
        out.append(buffer.data(), got);
    }
}

// A zip file in memory, written in place (append mode).
struct MemoryZip {
    // Must stay declared before file, whose initializer opens it. Fx::Build({}) supplies an
    // archive without entries for Append to open. This handle and the one given to file reach the
    // same bytes, which is how Committed can read what file wrote.
    Stream backing = MemoryStream(Fx::Build({}));
    ZipFile file = ZipFile::Open(backing, ZipFile::OpenMode::Append);

    // The writer is released on return, which completes the entry before the next Add or Commit.
    // Empty data makes no Write call, so that entry is opened and released untouched. A failed
    // ASSERT leaves only this function, not the test that called it.
    void Add(const wchar_t* name, const std::string& data, int level) {
        Stream writer = file.CreateEntry(name, level, false);
        ASSERT_TRUE(writer);
        if (!data.empty()) {
            ASSERT_TRUE(writer.Write(data.data(), data.size()));
        }
    }
    // The archive as committed, read back for raw access.
    ZipArchive Committed() {
        // The central directory has to be in backing before a second ZipArchive can find the
        // entries there.
        EXPECT_TRUE(file.Commit());
        ZipArchive archive(backing, true);
        EXPECT_TRUE(archive.ReadCentralDirectory());
        return archive;
    }
};

// Reads the data as it lies in the archive, still deflated where the entry is deflated. The empty
// ZipFile stands where ZipFile::OpenEntry passes a counted reference, so the caller must keep
// archive alive while the stream is in use.
std::string Raw(ZipArchive& archive, const wchar_t* name) {
    Stream raw = ZipArchive::OpenEntryReader(&archive, ZipFile(), name, true, false);
    EXPECT_TRUE(raw);
    return raw ? ReadAll(raw, 4096) : std::string();
}

TEST(ZipEntryStreams, DeflatedReadsInAnyPieceSizeAgree) {
    // Runs of one byte end the compressed data long before the output; a piece may stop in the
    // middle of a match, whose rest inflation still holds.
    const std::string texts[] = {Sample(100'000), std::string(200'000, ' ')};
    for (const std::string& data : texts) {
        MemoryZip zip;
        zip.Add(L"text", data, 3);
        // One byte at a time stops after each byte of a match; 70,000 divides neither text evenly,
        // so its last piece is short.
        for (size_t piece : {1u, 100u, 65'536u, 70'000u}) {
            SCOPED_TRACE(testing::Message() << piece << " of " << data.substr(0, 8));
            // The entry is read through the file that wrote it, before any commit.
            Stream reader = zip.file.OpenEntry(L"text", false);
            ASSERT_TRUE(reader);
            // Starts as a failure, so that S_OK below can only come from a Read.
            HRESULT last = E_FAIL;
            EXPECT_EQ(data, ReadAll(reader, piece, &last));
            EXPECT_EQ(S_OK, last);
        }
    }
}

TEST(ZipEntryStreams, SeekingADeflatedReaderRestartsInflation) {
    const std::string data = Sample(50'000);
    MemoryZip zip;
    zip.Add(L"text", data, 3);
    // Seek has to work on both kinds of reader; the flag is not a permission to seek.
    for (bool seekable : {false, true}) {
        SCOPED_TRACE(seekable);
        Stream reader = zip.file.OpenEntry(L"text", seekable);
        ASSERT_TRUE(reader);
        // The end is the entry's size before a byte has been inflated.
        EXPECT_EQ(data.size() - 16, reader.Seek(-16, STREAM_SEEK_END));
        char buffer[100];
        ULONG got = 0;
        // The position is 49,984, so only 16 of the 100 bytes asked for are left. A short read is
        // still S_OK, and so is the empty one after it.
        EXPECT_EQ(S_OK, static_cast<IStream*>(reader)->Read(buffer, sizeof buffer, &got));
        EXPECT_EQ(data.substr(data.size() - 16), std::string(buffer, got));
        EXPECT_EQ(S_OK, static_cast<IStream*>(reader)->Read(buffer, sizeof buffer, &got));
        EXPECT_EQ(0u, got);
        // Going back from the end to 10 cannot be done by inflating further; the early bytes are
        // needed a second time.
        EXPECT_EQ(10u, reader.Seek(10, STREAM_SEEK_SET));
        ASSERT_TRUE(reader.ReadExact(buffer, sizeof buffer));
        EXPECT_EQ(data.substr(10, 100), std::string(buffer, sizeof buffer));
    }
}

// A deflated entry of about 3 GB, highly compressible: a pattern of period 251, so each byte
// tells its position modulo 251. One deflated piece of the pattern, ending on a full flush, is
// repeated; the stream stays small and is built without deflating 3 GB.
struct BombEntry {
    static constexpr uint64_t kPeriod = 251;
    // A whole number of periods, 251 * 4096 = 1,028,096 bytes, so the pattern runs on unbroken
    // where one copy of the piece meets the next.
    static constexpr uint64_t kPieceSize = kPeriod * 4096;
    static constexpr uint64_t kPieces = 2918;
    // 2,999,984,128 bytes: past the range of a signed 32-bit integer, yet below 2^32, so it still
    // fits the entry's 32-bit size field.
    static constexpr uint64_t kSize = kPieceSize * kPieces;

    Fx::Bytes archive;

    BombEntry() {
        std::string piece(kPieceSize, '\0');
        for (uint64_t i = 0; i < kPieceSize; ++i) piece[i] = ByteAt(i);
        z_stream d{};
        // Negative window bits select raw deflate without the zlib header and trailer, the form a
        // zip stores.
        EXPECT_EQ(Z_OK, deflateInit2(&d, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY));
        // deflate is called just once, so its output must fit at once; the 64 extra bytes leave
        // room for the flush marker.
        std::string packed(deflateBound(&d, kPieceSize) + 64, '\0');
        d.next_in = reinterpret_cast<Bytef*>(piece.data());
        d.avail_in = static_cast<uInt>(piece.size());
        d.next_out = reinterpret_cast<Bytef*>(packed.data());
        d.avail_out = static_cast<uInt>(packed.size());
        // A full flush ends on a byte boundary, forgets the window before it and sets no
        // final-block bit. That is why copies of packed can be laid end to end and still inflate
        // as one stream.
        EXPECT_EQ(Z_OK, deflate(&d, Z_FULL_FLUSH));
        packed.resize(d.total_out);
        deflateEnd(&d);
        const uint32_t pieceCrc = Fx::Crc32(piece);
        uLong crc = 0;
        Fx::Entry e;
        e.name = "bomb";
        e.method = 8;
        e.data.reserve(packed.size() * kPieces + 2);
        for (uint64_t i = 0; i < kPieces; ++i) {
            e.data += packed;
            // crc32_combine yields the CRC of two joined runs from their CRCs and the length of
            // the second. Starting from 0, the CRC of no data, it covers all 2918 pieces without
            // producing their bytes.
            crc = crc32_combine(crc, pieceCrc, static_cast<z_off_t>(kPieceSize));
        }
        // The length is given because the second byte is zero, where a plain literal would end.
        e.data += std::string("\x03\x00", 2);  // a final, empty block
        e.crc = static_cast<uint32_t>(crc);
        e.uncompressedSize = static_cast<uint32_t>(kSize);
        Fx::Archive a;
        a.entries = {e};
        archive = Fx::Build(a);
    }

    // Values above 127 may turn negative in a signed char; comparisons hold because the bytes read
    // back are chars as well.
    static char ByteAt(uint64_t position) { return static_cast<char>(position % kPeriod); }
};

TEST(ZipEntryStreams, SeekableReaderOfAHugeEntryStaysWithinItsMemoryBudget) {
    const BombEntry bomb;
    ASSERT_LT(bomb.archive.size(), 16u << 20);
    // Room for the cache and the reader's buffers, a small part of the entry's size.
    constexpr uint64_t kBudget = ZipReadStream::kSeekCacheLimit * 4;
    // The entry is more than forty budgets long, so a reader that kept all its output could not
    // pass.
    static_assert(BombEntry::kSize > kBudget * 40);
    // The lambda runs in a child under the budget and reports by text: empty for success,
    // otherwise the step that failed. The gtest check is left to the parent, which compares the
    // answer.
    const std::string answer = WexoTest::RunInChild(
        [&bomb]() -> std::string {
            ZipFile file = ZipFile::Open(
                WexoUtils::MemStream::CreateOnBytes(bomb.archive.data(), bomb.archive.size()),
                ZipFile::OpenMode::ReadOnly);
            Stream reader = file ? file.OpenEntry(L"bomb", true) : Stream();
            if (!reader) return "no reader";
            if (reader.GetSize() != BombEntry::kSize) return "wrong size";
            // Forward to the middle, to the end, back past the cache and into it.
            const struct {
                // Signed, since a seek from the end goes backwards: -16 must land at
                // 2,999,984,112.
                int64_t offset;
                DWORD origin;
                uint64_t expected;
            } seeks[] = {
                {static_cast<int64_t>(BombEntry::kSize / 2 + 7), STREAM_SEEK_SET,
                 BombEntry::kSize / 2 + 7},
                {-16, STREAM_SEEK_END, BombEntry::kSize - 16},
                {static_cast<int64_t>(ZipReadStream::kSeekCacheLimit * 3 + 5), STREAM_SEEK_SET,
                 ZipReadStream::kSeekCacheLimit * 3 + 5},
                {1000, STREAM_SEEK_SET, 1000},
            };
            for (const auto& seek : seeks) {
                const std::string at = " at " + std::to_string(seek.expected);
                if (reader.Seek(seek.offset, seek.origin) != seek.expected) return "seek" + at;
                char bytes[16];
                if (!reader.ReadExact(bytes, sizeof bytes)) return "read" + at;
                // Each byte gives its position modulo 251, so a read that is off by 1 to 250 bytes
                // is noticed; only a shift by whole periods would pass.
                for (uint64_t i = 0; i < sizeof bytes; ++i) {
                    if (bytes[i] != BombEntry::ByteAt(seek.expected + i)) return "bytes" + at;
                }
                // Through the end, the CRC of the whole data is checked.
                ULONG got = 1;
                // Only the seek to 16 bytes before the end leaves the stream at its end after the
                // 16-byte read. got starts at 1, so a Read that does not set it counts as a
                // failure.
                if (seek.expected == BombEntry::kSize - 16 &&
                    (static_cast<IStream*>(reader)->Read(bytes, 1, &got) != S_OK || got != 0)) {
                    return "the end";
                }
            }
            return {};
        },
        kBudget);
    EXPECT_EQ("", answer);
}

// The raw bytes must equal what zlib gives at the paired level, so the comparison covers the whole
// deflate stream and not just its size or its inflated content.
TEST(ZipEntryStreams, EachLevelWritesZlibRawDeflateAtItsLevel) {
    const std::string data = Sample(60'000);
    struct Level {
        int level;
        int zlib;  // -1: stored
    };
    // Levels 1 to 4 pair with zlib's 1, 2, 6 and 9. 7 is a number with no case of its own and is
    // expected to deflate like level 3.
    const Level levels[] = {{0, -1}, {1, 1}, {2, 2}, {3, 6}, {4, 9}, {7, 6}};
    MemoryZip zip;
    // The number doubles as the entry's name, so level 3 is written as entry "3".
    for (const Level& l : levels) zip.Add(std::to_wstring(l.level).c_str(), data, l.level);
    zip.Add(L"empty", "", 3);
    ZipArchive archive = zip.Committed();
    for (const Level& l : levels) {
        SCOPED_TRACE(l.level);
        const std::wstring name = std::to_wstring(l.level);
        const std::string raw = Raw(archive, name.c_str());
        EXPECT_EQ(l.zlib < 0 ? data : Fx::RawDeflate(data, l.zlib), raw);
        const ZipEntry* entry = archive.FindEntry(name.c_str());
        EXPECT_EQ(raw.size(), entry->compressedSize);
        EXPECT_EQ(data.size(), entry->uncompressedSize);
        EXPECT_EQ(Fx::Crc32(data), entry->crc32);
        Stream reader = ZipArchive::OpenEntryReader(&archive, ZipFile(), name.c_str(), true, false);
        // A raw reader counts the bytes as stored: its size is the compressed size, not the 60,000
        // bytes that a deflated entry expands to.
        EXPECT_EQ(raw.size(), reader.GetSize());
    }
    // A deflate writer released without a write holds an empty deflate stream.
    EXPECT_EQ(Fx::RawDeflate("", 6), Raw(archive, L"empty"));
    // Even an empty deflate stream takes some bytes, so the compressed size is not 0 here while
    // this one is.
    EXPECT_EQ(0u, archive.FindEntry(L"empty")->uncompressedSize);
}

// Writers share one deflate state in turn: nothing of an entry may reach the next one's stream,
// whose bytes would then point back into the entry before it.
TEST(ZipEntryStreams, EntriesWrittenInTurnEachHoldTheirOwnDeflateStream) {
    const std::string first = Sample(30'000);
    // Sample repeats itself, so the first 20,000 bytes equal those of first. History left over
    // from the entry before would find long matches there and change the output.
    const std::string second = Sample(20'000) + "tail";
    struct Item {
        const wchar_t* name;
        const std::string* data;
        int level;
        int zlib;
    };
    // a and b hold the same text, so any history kept between them would turn b into matches
    // against a. The levels run 3, 3, 3, 1, 3, 1, which makes the shared state switch settings in
    // both directions.
    const Item items[] = {{L"a", &first, 3, 6}, {L"b", &first, 3, 6}, {L"c", &second, 3, 6},
                          {L"d", &first, 1, 1}, {L"e", &first, 3, 6}, {L"f", &second, 1, 1}};
    MemoryZip zip;
    for (const Item& item : items) zip.Add(item.name, *item.data, item.level);
    ZipArchive archive = zip.Committed();
    for (const Item& item : items) {
        SCOPED_TRACE(testing::Message() << static_cast<char>(*item.name));
        EXPECT_EQ(Fx::RawDeflate(*item.data, item.zlib), Raw(archive, item.name));
        EXPECT_EQ(Fx::Crc32(*item.data), archive.FindEntry(item.name)->crc32);
    }
}

TEST(ZipEntryStreams, SeekableStoredWriterRecordsTheCrcOfTheFinalContent) {
    std::string expected = Sample(100'000);
    MemoryZip zip;
    {
        // The inner scope releases the writer before Committed, because the sizes and the CRC are
        // not final while it is open.
        Stream writer = zip.file.CreateEntry(L"seek", 0, true);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer.Write(expected.data(), expected.size()));
        // Block 0 is rewritten from its copy, block 12 (past the copies) read back.
        for (uint64_t at : {5u, 50'000u}) {
            EXPECT_EQ(at, writer.Seek(static_cast<int64_t>(at), STREAM_SEEK_SET));
            ASSERT_TRUE(writer.Write("0123456789", 10));
            // Ten bytes replace ten, so the length stays 100,000 and expected follows the entry's
            // content.
            expected.replace(at, 10, "0123456789");
        }
        STATSTG stat{};
        ASSERT_EQ(S_OK, static_cast<IStream*>(writer)->Stat(&stat, STATFLAG_NONAME));
        // A writer reports size 0 in Stat even though 100,000 bytes have been written.
        EXPECT_EQ(0u, stat.cbSize.QuadPart);
        EXPECT_EQ(STGM_SIMPLE | STGM_WRITE, stat.grfMode);
    }
    ZipArchive archive = zip.Committed();
    EXPECT_EQ(Fx::Crc32(expected), archive.FindEntry(L"seek")->crc32);
    EXPECT_EQ(expected, Raw(archive, L"seek"));
}

TEST(ZipEntryStreams, DamagedDataAnswersReadFault) {
    const std::string data = Sample(80'000);
    const std::string packed = Fx::RawDeflate(data, 6);
    // Each deflated case claims the full 80,000 bytes, whatever its stream holds, so a stream that
    // ends early contradicts its own entry.
    auto deflated = [&](const std::string& stored, uint32_t crc) {
        Fx::Entry e;
        e.name = "e";
        e.method = 8;
        e.data = stored;
        e.crc = crc;
        e.uncompressedSize = static_cast<uint32_t>(data.size());
        return e;
    };
    std::string corrupt = packed;
    // XOR with a nonzero value changes each of the 100 bytes and keeps the length, so the damage
    // is in the content alone.
    for (size_t i = 100; i < 200; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    struct Case {
        const char* name;
        Fx::Entry entry;
        bool faults;
    };
    Fx::Entry stored;
    stored.name = "e";
    stored.data = data;
    stored.crc = 1;
    Fx::Entry storedIntact = stored;
    storedIntact.crc = Fx::Crc32(data);
    // A complete, valid deflate stream of just the first 1000 bytes; only the claimed size and CRC
    // reveal that 79,000 are absent.
    Fx::Entry shortStream = deflated(Fx::RawDeflate(data.substr(0, 1000), 6), Fx::Crc32(data));
    const Case cases[] = {
        {"intact", deflated(packed, Fx::Crc32(data)), false},
        {"truncated", deflated(packed.substr(0, packed.size() / 2), Fx::Crc32(data)), true},
        {"corrupt", deflated(corrupt, Fx::Crc32(data)), true},
        {"wrong CRC", deflated(packed, Fx::Crc32(data) + 1), true},
        {"deflate stream ends early", shortStream, true},
        {"stored with a wrong CRC", stored, true},
        {"stored intact", storedIntact, false},
    };
    for (const Case& c : cases) {
        Fx::Archive a;
        a.entries = {c.entry};
        // The damage lies in the data or its CRC, so the file and the entry still open and the
        // fault shows up only in Read.
        ZipFile file = ZipFile::Open(MemoryStream(Fx::Build(a)), ZipFile::OpenMode::ReadOnly);
        ASSERT_TRUE(file);
        for (const bool seekable : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (seekable ? ", seekable" : ""));
            Stream reader = file.OpenEntry(L"e", seekable);
            ASSERT_TRUE(reader);
            // A second pass from the start meets the same end.
            for (int pass = 0; pass < (seekable ? 2 : 1); ++pass) {
                ASSERT_EQ(0u, reader.Seek(0, STREAM_SEEK_SET));
                HRESULT last = S_OK;
                const std::string read = ReadAll(reader, 65536, &last);
                EXPECT_EQ(c.faults ? STG_E_READFAULT : S_OK, last);
                // Before a fault some right bytes may already have been returned, so the text is
                // compared only for intact entries.
                if (!c.faults) {
                    EXPECT_EQ(data, read);
                }
            }
        }
    }
}

// The sizes of the central directory are outside input: an entry's read gives bytes of its
// own data or fails, never the bytes after it.
TEST(ZipEntryStreams, ReadsStayInsideTheEntrysData) {
    struct Case {
        const char* name;
        uint16_t method;
        uint32_t compressedSize;
        uint32_t uncompressedSize;
        bool raw;
        const char* expected;  // null: the read fails
    };
    // 0xFFFFFFF0 claims 4,294,967,280 bytes for the six of "secret". A raw read goes by the
    // compressed size, 6, and succeeds; a stored entry read normally needs both sizes to agree.
    // 100,000 runs past this entry, past the 50,000 bytes of the next and past the end of the
    // archive.
    const Case cases[] = {
        {"stored, sizes differ", 0, 6, 0xFFFFFFF0, false, nullptr},
        {"stored, raw, sizes differ", 0, 6, 0xFFFFFFF0, true, "secret"},
        {"stored, both sizes past the data", 0, 100'000, 100'000, false, nullptr},
        {"stored, raw, past the data", 0, 100'000, 100'000, true, nullptr},
        {"deflated, past the data", 8, 100'000, 6, false, nullptr},
    };
    for (const Case& c : cases) {
        Fx::Archive a;
        a.entries.resize(2);
        a.entries[0].name = "a";
        a.entries[0].method = c.method;
        a.entries[0].data = c.method == 8 ? Fx::RawDeflate("secret") : "secret";
        a.entries[0].crc = Fx::Crc32("secret");
        a.entries[0].compressedSize = c.compressedSize;
        a.entries[0].uncompressedSize = c.uncompressedSize;
        a.entries[1].name = "b";
        // A recognizable neighbour: a read that ran on past entry a would reach these b's.
        a.entries[1].data = std::string(50'000, 'b');
        Stream backing = MemoryStream(Fx::Build(a));
        ZipArchive archive(backing, true);
        ASSERT_TRUE(archive.ReadCentralDirectory());
        for (const bool seekable : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (seekable ? ", seekable" : ""));
            Stream reader = ZipArchive::OpenEntryReader(&archive, ZipFile(), L"a", c.raw, seekable);
            ASSERT_TRUE(reader);
            HRESULT last = S_OK;
            const std::string read = ReadAll(reader, 4096, &last);
            if (c.expected != nullptr) {
                EXPECT_EQ(S_OK, last);
                EXPECT_EQ(c.expected, read);
            } else {
                EXPECT_EQ(STG_E_READFAULT, last);
                // Not even the six real bytes are returned before the failure.
                EXPECT_EQ("", read);
            }
        }
    }
}

TEST(ZipEntryStreams, ReadsAgreeAcrossTheBytesReadWithTheLocalHeader) {
    // The first data bytes come with the local header; a long name leaves none for them. A file
    // is read at offsets, a memory stream after seeks.
    WexoTest::TempDir dir;
    const std::wstring path = (dir.path() / "a.zip").wstring();
    for (const bool onDisk : {false, true}) {
        for (const size_t nameLength : {1u, 5000u}) {
            for (const size_t size : {0u, 10u, 4000u, 9000u}) {
                const std::string data = Sample(size);
                Fx::Archive a;
                // Both entries hold the same text, stored in the first and deflated in the second,
                // so one expected string serves for both.
                a.entries.resize(2);
                a.entries[0].name = std::string(nameLength, 'n');
                a.entries[0].data = data;
                a.entries[1].name = "d";
                a.entries[1].method = 8;
                a.entries[1].data = Fx::RawDeflate(data);
                a.entries[1].uncompressedSize = static_cast<uint32_t>(size);
                a.entries[1].crc = Fx::Crc32(data);
                const Fx::Bytes bytes = Fx::Build(a);
                if (onDisk) {
                    // The temporary ofstream is destroyed at the end of the statement, which
                    // flushes and closes the file before ZipFile::Open reads it. Each round
                    // overwrites the same path.
                    std::ofstream(dir.path() / "a.zip", std::ios::binary)
                        .write(reinterpret_cast<const char*>(bytes.data()),
                               static_cast<std::streamsize>(bytes.size()));
                }
                ZipFile file =
                    onDisk ? ZipFile::Open(path.c_str(), ZipFile::OpenMode::ReadOnly)
                           : ZipFile::Open(MemoryStream(bytes), ZipFile::OpenMode::ReadOnly);
                ASSERT_TRUE(file);
                const std::wstring stored(nameLength, L'n');
                for (const wchar_t* name : {stored.c_str(), L"d"}) {
                    for (const size_t piece : {1u, 4096u}) {
                        SCOPED_TRACE(testing::Message()
                                     << onDisk << " " << nameLength << " " << size << " "
                                     << (name[0] == L'd') << " " << piece);
                        Stream reader = file.OpenEntry(name, false);
                        ASSERT_TRUE(reader);
                        HRESULT last = E_FAIL;
                        EXPECT_EQ(data, ReadAll(reader, piece, &last));
                        EXPECT_EQ(S_OK, last);
                    }
                    // Seeks back into the first bytes and beyond them read the same data.
                    Stream seekable = file.OpenEntry(name, true);
                    ASSERT_TRUE(seekable);
                    // The minimum keeps size - 3 from wrapping below zero for an empty entry. For
                    // size 10 the positions are 5, 0 and 7: back to the start first, then forward.
                    for (const size_t at :
                         {size / 2, size_t{0}, size - std::min<size_t>(size, 3)}) {
                        SCOPED_TRACE(at);
                        EXPECT_EQ(at, seekable.Seek(static_cast<int64_t>(at), STREAM_SEEK_SET));
                        // One read answers all that is asked for, not only the bytes at hand.
                        std::string rest(size - at + 1, '\0');
                        ULONG got = 0;
                        // The buffer is one byte longer than what is left, so it is not empty even
                        // at the end, and got shows where the data stops: at 7 of 10, four bytes
                        // are requested and three arrive.
                        EXPECT_EQ(S_OK, static_cast<IStream*>(seekable)->Read(
                                            rest.data(), static_cast<ULONG>(rest.size()), &got));
                        rest.resize(got);
                        EXPECT_EQ(data.substr(at), rest);
                    }
                }
            }
        }
    }
}

TEST(ZipEntryStreams, BadLocalHeaderSignatureGivesNoStream) {
    Fx::Archive a;
    a.entries.resize(2);
    a.entries[0].name = "good";
    a.entries[1].name = "bad";
    // No local header starts at offset 1. The archive still opens and its other entry still reads;
    // the bad offset matters only when its own entry is opened.
    a.entries[1].localHeaderOffset = 1;
    ZipFile file = ZipFile::Open(MemoryStream(Fx::Build(a)), ZipFile::OpenMode::ReadOnly);
    EXPECT_TRUE(file.OpenEntry(L"good", false));
    EXPECT_FALSE(file.OpenEntry(L"bad", false));
    EXPECT_FALSE(file.OpenEntry(L"missing", false));
}

TEST(ZipEntryStreams, StreamResultsOfReaderAndWriter) {
    MemoryZip zip;
    zip.Add(L"e", "content", 0);
    Stream reader = zip.file.OpenEntry(L"e", false);
    // Created while the reader is still open: one file serves both at once.
    Stream writer = zip.file.CreateEntry(L"w", 3, false);
    ASSERT_TRUE(reader && writer);
    IStream* r = reader;
    IStream* w = writer;
    char byte = 0;
    ULONG count = 0;
    IStream* clone = nullptr;
    ULARGE_INTEGER at;
    EXPECT_EQ(STG_E_ACCESSDENIED, r->Write("x", 1, &count));
    EXPECT_EQ(STG_E_ACCESSDENIED, w->Read(&byte, 1, &count));
    // The two differ here: a reader refuses SetSize, a writer accepts the call.
    EXPECT_EQ(E_FAIL, r->SetSize(MakeULargeInteger(1)));
    EXPECT_EQ(S_OK, w->SetSize(MakeULargeInteger(1)));
    EXPECT_EQ(E_FAIL, r->Clone(&clone));
    EXPECT_EQ(E_FAIL, w->Clone(&clone));
    EXPECT_EQ(E_FAIL, r->Revert());
    EXPECT_EQ(S_OK, r->Commit(0));
    // 7 is none of the three STREAM_SEEK origins.
    EXPECT_EQ(STG_E_INVALIDFUNCTION, r->Seek(MakeLargeInteger(0), 7, &at));
    // A seek to before the start is not an error; it stops at 0.
    ASSERT_EQ(S_OK, r->Seek(MakeLargeInteger(-1000), STREAM_SEEK_CUR, &at));
    EXPECT_EQ(0u, at.QuadPart);
    // "content" has 7 bytes, so 3 before the end is position 4.
    ASSERT_EQ(S_OK, r->Seek(MakeLargeInteger(-3), STREAM_SEEK_END, &at));
    EXPECT_EQ(4u, at.QuadPart);
    STATSTG stat{};
    ASSERT_EQ(S_OK, r->Stat(&stat, STATFLAG_NONAME));
    EXPECT_EQ(7u, stat.cbSize.QuadPart);
    EXPECT_EQ(STGM_SIMPLE | STGM_READ, stat.grfMode);
    EXPECT_EQ(STGTY_STREAM, stat.type);
}

TEST(ZipEntryStreams, CompressionExportsRoundTripZlibWrappedData) {
    // RTLD_LOCAL keeps the library's symbols out of the global scope, so its functions are reached
    // through dlsym, while uncompress below is the zlib the test itself is linked with.
    void* library = dlopen(WEXO_SHARED_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    using Init = int (*)(z_streamp, int, const char*, int);
    using InflateInit = int (*)(z_streamp, const char*, int);
    using Step = int (*)(z_streamp, int);
    using End = int (*)(z_streamp);
    // dlsym returns an untyped pointer, so nothing but these casts states the signatures; they
    // must follow the exports.
    auto deflateInitF = reinterpret_cast<Init>(dlsym(library, "Vtz_deflateInit_"));
    auto deflateF = reinterpret_cast<Step>(dlsym(library, "Vtz_deflate"));
    auto deflateEndF = reinterpret_cast<End>(dlsym(library, "Vtz_deflateEnd"));
    auto inflateInitF = reinterpret_cast<InflateInit>(dlsym(library, "Vtz_inflateInit_"));
    auto inflateF = reinterpret_cast<Step>(dlsym(library, "Vtz_inflate"));
    auto inflateEndF = reinterpret_cast<End>(dlsym(library, "Vtz_inflateEnd"));
    ASSERT_TRUE(deflateInitF && deflateF && deflateEndF && inflateInitF && inflateF && inflateEndF);

    const std::string data = Sample(20'000);
    // The 1024 spare bytes let a single Z_FINISH call complete even if the text did not shrink.
    std::string packed(data.size() + 1024, '\0');
    z_stream d{};
    // Version and structure size are passed as zlib's own deflateInit macro does, so that a
    // mismatched z_stream can be refused.
    ASSERT_EQ(Z_OK, deflateInitF(&d, 9, ZLIB_VERSION, static_cast<int>(sizeof d)));
    d.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    d.avail_in = uInt(data.size());
    d.next_out = reinterpret_cast<Bytef*>(packed.data());
    d.avail_out = uInt(packed.size());
    ASSERT_EQ(Z_STREAM_END, deflateF(&d, Z_FINISH));
    packed.resize(d.total_out);
    EXPECT_EQ(Z_OK, deflateEndF(&d));
    // The zlib wrapper: a header zlib's own uncompress reads.
    std::string plain(data.size(), '\0');
    // Holds the room in plain on the way in and the number of bytes written on the way out.
    uLongf plainSize = plain.size();
    EXPECT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainSize,
                               reinterpret_cast<const Bytef*>(packed.data()), packed.size()));

    std::string back(data.size(), '\0');
    z_stream i{};
    ASSERT_EQ(Z_OK, inflateInitF(&i, ZLIB_VERSION, static_cast<int>(sizeof i)));
    i.next_in = reinterpret_cast<Bytef*>(packed.data());
    i.avail_in = uInt(packed.size());
    i.next_out = reinterpret_cast<Bytef*>(back.data());
    // Exactly data.size() bytes of room are enough: the checksum behind the data takes no output.
    i.avail_out = uInt(back.size());
    EXPECT_EQ(Z_STREAM_END, inflateF(&i, Z_FINISH));
    EXPECT_EQ(Z_OK, inflateEndF(&i));
    EXPECT_EQ(data, back);

    // Raw zip data is not what the inflate export reads.
    const std::string raw = Fx::RawDeflate(data, 6);
    z_stream r{};
    ASSERT_EQ(Z_OK, inflateInitF(&r, ZLIB_VERSION, static_cast<int>(sizeof r)));
    r.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    r.avail_in = uInt(raw.size());
    r.next_out = reinterpret_cast<Bytef*>(back.data());
    r.avail_out = uInt(back.size());
    // Raw deflate has no zlib header, so the check of the first two bytes fails before anything is
    // inflated.
    EXPECT_EQ(Z_DATA_ERROR, inflateF(&r, Z_FINISH));
    inflateEndF(&r);
    // Comes last, because the function pointers are dead once the library is unloaded.
    dlclose(library);
}

}  // namespace
