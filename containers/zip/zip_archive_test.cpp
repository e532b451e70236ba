/*
 * Checks the archive reader and writer from both sides: what the writer produces is compared byte
 * by byte at fixed record offsets, read back by a second ZipArchive on the same stream, and listed
 * by Python's zipfile, while archives made by Python or built by the fixture are fed to the
 * reader. The helpers at the top build entries, lay them out in a stream and pull the raw bytes
 * out again. WriteArchive keeps the order the format needs: local header and data at data end,
 * then the list entry, and the central directory last. Tests that compare DOS times pin the time
 * zone first.
 */
#include "containers/zip/zip_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "containers/zip/zip_file.h"
#include "containers/zip/zip_format.h"
#include "foundation/streams/file_stream.h"
#include "foundation/streams/mem_stream.h"
#include "foundation/text/conversions.h"
#include "platform/byte_cursor.h"
#include "platform/win/codepage.h"
#include "tests/peer_process.h"
#include "tests/scoped_tz.h"
#include "tests/temp_dir.h"
#include "tests/text_helpers.h"
#include "tests/utc_time.h"
#include "tests/zip_fixture.h"

namespace {

namespace Fx = WexoTest::ZipFixture;
using Bytes = std::vector<uint8_t>;
using WexoUtils::Stream;
using WexoUtils::Time;
using WexoUtils::TimeZone;
using String = ZipArchive::String;

// Gives the moment that shows these digits in the current local zone, so the result depends on the
// ScopedTz in force when it is called. DOS times carry no zone, which is why the expected values
// have to be built the same way.
Time LocalTime(int y, int mo, int d, int h, int mi, int s) {
    return Time::FromSystemTime(WexoTest::SystemTime(y, mo, d, h, mi, s), TimeZone::Local);
}

// Leaves the position behind the last byte written, so a user of the stream has to seek before
// reading. An empty vector skips the write, since its data pointer may be null.
Stream MemoryStream(const Bytes& bytes) {
    Stream stream = WexoUtils::MemStream::Create(0);
    if (!bytes.empty()) stream.Write(bytes.data(), bytes.size());
    return stream;
}

// The parameter is another handle on the caller's stream, not a copy of its contents: the rewind
// and the read move the position the caller sees, which ends up behind the last byte.
Bytes StreamBytes(Stream stream) {
    Bytes bytes(static_cast<size_t>(stream.GetSize()));
    stream.SeekToBegin();
    if (!bytes.empty()) stream.ReadExact(bytes.data(), bytes.size());
    return bytes;
}

// `entry` has to describe `stored` exactly, because WriteArchive copies both out without comparing
// them: compressedSize is the length of `stored`, while the CRC and uncompressedSize belong to the
// plain data.
struct Item {
    ZipEntry entry;
    std::string stored;  // the entry's data as it lies in the archive
};

// Takes the CRC and uncompressedSize from the plain data and compressedSize from what is really
// stored. With `deflate` false the two sizes are equal: "alpha" gives 5 and 5 with method 0. The
// times, attributes and offset are left for the caller or WriteArchive to fill.
Item MakeItem(const wchar_t* name, const std::string& data, bool deflate) {
    Item item;
    item.entry.name = name;
    item.entry.versionNeeded = 20;
    item.entry.flags = 0x0800;  // UTF-8, as ZipFile::CreateEntry makes entries
    item.entry.method = deflate ? 8 : 0;
    item.entry.crc32 = Fx::Crc32(data);
    item.stored = deflate ? Fx::RawDeflate(data) : data;
    item.entry.compressedSize = item.stored.size();
    item.entry.uncompressedSize = data.size();
    return item;
}

// Writes each entry's local header and data from data end on, then the central directory.
bool WriteArchive(ZipArchive& archive, std::vector<Item> items) {
    for (Item& item : items) {
        // Has to be set before the entry goes into the list: AddEntry takes its entry by value,
        // and the central directory is written from the listed one.
        item.entry.localHeaderOffset = archive.dataEnd;
        // The stream may stand anywhere at this point, so the header's place is set explicitly.
        // With an archive whose dataEnd was preset, the first header lands at that offset instead
        // of at 0.
        archive.stream.Seek(static_cast<int64_t>(archive.dataEnd), STREAM_SEEK_SET);
        if (!ZipArchive::WriteLocalHeader(item.entry, archive.stream, false)) return false;
        if (!item.stored.empty() && !archive.stream.Write(item.stored.data(), item.stored.size()))
            return false;
        // Moves data end past the header and data just written. The next entry starts here, and
        // after the last one this is where WriteCentralDirectory puts the directory.
        archive.dataEnd = archive.stream.GetPosition();
        archive.AddEntry(item.entry);
    }
    // Reached only when all headers and data were written; an earlier failure returns with the
    // stream lacking its directory, so callers assert the result before they read.
    return archive.WriteCentralDirectory();
}

// Compares all the fields that a trip through the central directory should keep. The expectations
// do not stop at the first difference, so one run shows each field that differs.
void ExpectSameEntry(const ZipEntry& expected, const ZipEntry& actual) {
    EXPECT_EQ(String(expected.name), actual.name);
    EXPECT_EQ(String(expected.comment), actual.comment);
    EXPECT_EQ(expected.modified, actual.modified);
    EXPECT_EQ(expected.accessed, actual.accessed);
    EXPECT_EQ(expected.created, actual.created);
    EXPECT_EQ(expected.versionNeeded, actual.versionNeeded);
    // The entry read back must have the UTF-8 flag 0x0800 even when the expected one lacks it, so
    // this helper does not suit entries whose names are written in CP437.
    EXPECT_EQ(expected.flags | 0x0800, actual.flags);
    EXPECT_EQ(expected.method, actual.method);
    EXPECT_EQ(expected.crc32, actual.crc32);
    EXPECT_EQ(expected.compressedSize, actual.compressedSize);
    EXPECT_EQ(expected.uncompressedSize, actual.uncompressedSize);
    EXPECT_EQ(expected.internalAttributes, actual.internalAttributes);
    EXPECT_EQ(expected.externalAttributes, actual.externalAttributes);
    EXPECT_EQ(expected.localHeaderOffset, actual.localHeaderOffset);
    EXPECT_EQ(expected.extraFields, actual.extraFields);
}

// Covers a stored, a deflated and an empty entry, the last with a name that is not ASCII. The
// result depends on nothing but the time zone, so a test may call it twice and compare against the
// second list.
std::vector<Item> SampleItems() {
    const Time when = LocalTime(2021, 3, 14, 15, 9, 26);
    std::vector<Item> items;
    items.push_back(MakeItem(L"readme.txt", "stored text", false));
    items.push_back(MakeItem(L"dir/packed.bin", std::string(5000, 'z') + "end", true));
    items.push_back(MakeItem(L"dir/\u00e9t\u00e9 \u4e2d.txt", "", false));
    for (Item& item : items) {
        item.entry.modified = when;
        // The three times lie ten million ticks apart, so a reader or writer that swapped
        // modified, accessed and created would fail the comparison.
        item.entry.accessed = Time::FromTicks(when.Ticks() + 10'000'000);
        item.entry.created = Time::FromTicks(when.Ticks() - 10'000'000);
    }
    items[0].entry.comment = L"a comment \u00fc";
    items[0].entry.externalAttributes = 0x20;
    items[0].entry.internalAttributes = 1;
    // A tag the reader does not interpret, so it has to come back in extraFields with its five
    // data bytes unchanged.
    items[1].entry.extraFields.push_back({0x5455, {1, 0x80, 0, 0, 0}});
    return items;
}

// Python's zipfile: one line per entry with name, sizes, CRC and DOS time, then the result of
// testzip (None when every CRC matches) and the archive comment.
constexpr const char* kListScript = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        print('%s|%d|%d|%08x|%04d-%02d-%02d %02d:%02d:%02d' % ((i.filename, i.file_size, i.compress_size, i.CRC) + i.date_time))
    print('test', z.testzip())
    print('comment', z.comment.decode('latin-1'))
)";

// Renders a time as it looks after a trip through a DOS time field, which counts seconds in steps
// of two: 27 / 2 * 2 gives 26. Without this rounding an odd second could not match Python's
// listing.
std::string DosText(Time t) {
    const SYSTEMTIME st = t.ToSystemTime(TimeZone::Local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay,
                  st.wHour, st.wMinute, st.wSecond / 2 * 2);
    return text;
}

// Builds the exact text kListScript prints, so format changes have to be made in both. It always
// expects "test None", meaning that Python found each CRC correct. Names are added outside the
// fixed buffer, which holds just the numbers and separators.
std::string ExpectedListing(const std::vector<ZipEntry>& entries, const std::string& comment) {
    std::string listing;
    for (const ZipEntry& e : entries) {
        char line[128];
        std::snprintf(line, sizeof line, "|%llu|%llu|%08x|", (unsigned long long)e.uncompressedSize,
                      (unsigned long long)e.compressedSize, e.crc32);
        listing += std::string(WexoUtils::String::WideToMultiByte(e.name, CP_UTF8)) + line +
                   DosText(e.modified) + "\n";
    }
    return listing + "test None\ncomment " + comment + "\n";
}

// Writes the sample archive to memory and to a file, then reads each back through a second
// ZipArchive. The file outlives the loop, and two outside tools then judge it, which catches a
// mistake that writer and reader share.
TEST(ZipArchiveRoundTrip, MemoryAndFileStreamsReadBackFieldForField) {
    WexoTest::ScopedTz tz(WexoTest::kBerlinTz);
    WexoTest::TempDir dir;
    const std::wstring path = (dir.path() / "round.zip").wstring();
    for (bool onFile : {false, true}) {
        SCOPED_TRACE(onFile ? "file" : "memory");
        Stream stream = onFile ? WexoUtils::FileStream::Open(
                                     path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, 0)
                               : WexoUtils::MemStream::Create(0);
        ASSERT_TRUE(stream);
        const std::vector<Item> items = SampleItems();
        ZipArchive written(stream, false);
        written.comment = L"archive comment";
        ASSERT_TRUE(WriteArchive(written, items));

        // A second archive on the same stream, so what it knows can come only from the bytes
        // written. It reads while `written` still holds the stream.
        ZipArchive read(stream, true);
        ASSERT_TRUE(read.ReadCentralDirectory());
        // Data end after writing must be the directory's start as the reader finds it, since that
        // is where a further local header would go.
        EXPECT_EQ(written.dataEnd, read.dataEnd);
        EXPECT_EQ(String(L"archive comment"), read.comment);
        ASSERT_EQ(items.size(), read.Entries().size());
        for (size_t i = 0; i < items.size(); ++i)
            ExpectSameEntry(written.Entries()[i], read.Entries()[i]);
        EXPECT_EQ(onFile ? String(path.c_str()) : String(), read.GetPath());
    }

    // Only the file pass leaves something on disk, so the memory archive is covered by the field
    // comparison alone.
    const auto listed = WexoTest::RunPython(kListScript, {dir.path().string() + "/round.zip"});
    ASSERT_EQ(0, listed.status) << listed.output;
    std::vector<ZipEntry> expected;
    // A fresh call yields the same entries as in the loop, where the list was local to each pass.
    // Their offsets are unset, but the listing does not show offsets.
    for (const Item& item : SampleItems()) expected.push_back(item.entry);
    EXPECT_EQ(ExpectedListing(expected, "archive comment"), listed.output);
    const auto tested = WexoTest::UnzipTest(dir.path().string() + "/round.zip");
    EXPECT_EQ(0, tested.status) << tested.output;
}

// The reverse direction: Python writes four archives of the same three entries, and both Python's
// own listing and this reader's entries are turned into text and compared.
TEST(ZipArchiveRoundTrip, ReadsWhatPythonWrites) {
    WexoTest::ScopedTz tz(WexoTest::kBerlinTz);
    WexoTest::TempDir dir;
    // Stored, deflated, zip64 forced everywhere (the limits patched to 0) and a comment.
    const auto made = WexoTest::RunPython(R"(
import sys, zipfile
def make(name, method, comment=b'', zip64=False):
    with zipfile.ZipFile(sys.argv[1] + '/' + name, 'w', method) as z:
        for n, data in (('one.txt', b'first entry'), ('sub/two.bin', bytes(range(256)) * 40), ('empty', b'')):
            info = zipfile.ZipInfo(n, (2019, 11, 5, 7, 8, 10))
            info.compress_type = method
            with z.open(info, 'w', force_zip64=zip64) as f:
                f.write(data)
        z.comment = comment
        if zip64:
            zipfile.ZIP64_LIMIT = 0
            zipfile.ZIP_FILECOUNT_LIMIT = 0
make('stored.zip', zipfile.ZIP_STORED)
make('deflated.zip', zipfile.ZIP_DEFLATED)
make('comment.zip', zipfile.ZIP_DEFLATED, b'made by python')
make('zip64.zip', zipfile.ZIP_DEFLATED, zip64=True)
)",
                                          {dir.path().string()});
    // The script sets the zipfile limits to 0 while the archive is still open, because the central
    // directory is written on closing. The limits are module globals and are not restored, so
    // zip64.zip has to stay the last archive made.
    ASSERT_EQ(0, made.status) << made.output;

    for (const char* name : {"stored.zip", "deflated.zip", "comment.zip", "zip64.zip"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.path().string() + "/" + name;
        const auto listed = WexoTest::RunPython(kListScript, {path});
        ASSERT_EQ(0, listed.status);
        ZipArchive archive(
            WexoUtils::FileStream::OpenForRead((dir.path() / name).wstring().c_str()), true);
        ASSERT_TRUE(archive.ReadCentralDirectory());
        ASSERT_EQ(3u, archive.Entries().size());
        // Checks the DOS time against an absolute moment. The text comparison below goes through
        // the local zone in both directions and would not show a wrong conversion that cancels
        // itself out.
        EXPECT_EQ(LocalTime(2019, 11, 5, 7, 8, 10), archive.Entries()[0].modified);
        EXPECT_EQ(listed.output,
                  ExpectedListing(archive.Entries(), std::string(WexoUtils::String::WideToMultiByte(
                                                         archive.comment, CP_UTF8))));
    }
}

// A stream whose positions start at `base`: what lies below it is missing. It stands in for an
// archive that has more than 4 GiB of data in front of the bytes a test looks at.
class OffsetStream final : public WexoUtils::StreamBase {
public:
    // Starts with an empty inner stream, so the lowest position that can be reached is `base`
    // itself, and the size reported is `base` plus the bytes written.
    explicit OffsetStream(uint64_t base) : base_(base), inner_(WexoUtils::MemStream::Create(0)) {}

    // Reads and writes go straight through, since they work at the inner stream's current
    // position. Only the calls that name or report an absolute position or size need the base
    // applied.
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        return static_cast<IStream*>(inner_)->Read(pv, cb, pcbRead);
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        return static_cast<IStream*>(inner_)->Write(pv, cb, pcbWritten);
    }
    // Only a move from the start names an absolute position, so only that has the base taken off:
    // with a base of 5 GiB, a seek to 5 GiB + 36 goes to inner position 36. Moves from the current
    // position or the end are relative and pass unchanged. The position reported has the base
    // added back.
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* reached) override {
        int64_t target = move.QuadPart;
        if (origin == STREAM_SEEK_SET) target -= static_cast<int64_t>(base_);
        // A target below the base has no bytes behind it, so the seek fails instead of landing
        // somewhere else. A reader or writer that cut an offset to 32 bits would run into this.
        if (origin == STREAM_SEEK_SET && target < 0) return STG_E_SEEKERROR;
        ULARGE_INTEGER inner;
        const HRESULT hr =
            static_cast<IStream*>(inner_)->Seek(MakeLargeInteger(target), origin, &inner);
        if (reached) reached->QuadPart = inner.QuadPart + base_;
        return hr;
    }
    // Needed because WriteCentralDirectory cuts the stream after its records and gives the new
    // size counted from the virtual start.
    HRESULT SetSize(ULARGE_INTEGER size) override {
        if (size.QuadPart < base_) return E_FAIL;
        return static_cast<IStream*>(inner_)->SetSize(MakeULargeInteger(size.QuadPart - base_));
    }
    // Adds the base to the size so that it agrees with the positions Seek reports; a search for
    // the end record that starts from the stream's size then lands on the real bytes.
    HRESULT Stat(STATSTG* stat, DWORD flags) override {
        const HRESULT hr = static_cast<IStream*>(inner_)->Stat(stat, flags);
        stat->cbSize.QuadPart += base_;
        return hr;
    }
    // Gives the bytes from the base on, so index 0 here is position `base_` of the stream. It
    // moves the shared position, so later users have to seek.
    Bytes Contents() { return StreamBytes(inner_); }

private:
    uint64_t base_;
    Stream inner_;
};

// Reads a little-endian value, as ZIP records store them. There is no bounds check, so a test has
// to know that the buffer is long enough for the offset.
uint16_t U16At(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t U32At(const Bytes& b, size_t at) {
    // The upper half is widened before the shift; as a 16-bit value it would be promoted to int,
    // and 0x8000 or more shifted by 16 would not fit.
    return U16At(b, at) | static_cast<uint32_t>(U16At(b, at + 2)) << 16;
}
uint64_t U64At(const Bytes& b, size_t at) {
    // Widened first for the same reason: shifting a 32-bit value by 32 is undefined.
    return U32At(b, at) | static_cast<uint64_t>(U32At(b, at + 4)) << 32;
}

// Tests both sides of the limit. 0xFFFFFFFF is the marker for "see the zip64 field", so a size of
// exactly that value needs zip64 as well, while 0xFFFFFFFE is the largest that fits in the header.
TEST(ZipArchiveWriter, SizesAtAndAboveFourGiBSaturateAndGoToZip64Fields) {
    struct Case {
        uint64_t size;
        uint32_t inHeader;
    };
    for (const Case c : {Case{0xFFFFFFFF, 0xFFFFFFFF}, Case{0x100000001ull, 0xFFFFFFFF},
                         Case{0xFFFFFFFE, 0xFFFFFFFE}}) {
        SCOPED_TRACE(c.size);
        ZipEntry entry;
        entry.name = L"big";
        entry.versionNeeded = 45;
        entry.compressedSize = entry.uncompressedSize = c.size;
        entry.localHeaderOffset = 0;
        Stream out = WexoUtils::MemStream::Create(0);
        ASSERT_TRUE(ZipArchive::WriteLocalHeader(entry, out, false));
        const Bytes local = StreamBytes(out);
        const bool zip64 = c.size >= 0xFFFFFFFF;
        // The fixed 30 bytes, 3 for the name "big", and for zip64 an extra field of 20: 4 bytes of
        // tag and length and two sizes of 8. The name is ASCII, so no NTFS field adds to this.
        ASSERT_EQ(30u + 3 + (zip64 ? 20 : 0), local.size());
        EXPECT_EQ(0x04034B50u, U32At(local, 0));
        EXPECT_EQ(0x0800, U16At(local, 6));
        // Offsets 18 and 22 of a local header hold the compressed and the uncompressed size; 28
        // holds the length of the extra block.
        EXPECT_EQ(c.inHeader, U32At(local, 18));
        EXPECT_EQ(c.inHeader, U32At(local, 22));
        EXPECT_EQ(zip64 ? 20 : 0, U16At(local, 28));
        if (zip64) {
            // The extra block starts at 33, behind the 30 fixed bytes and the 3 of the name: tag
            // at 33, length at 35, then the two sizes at 37 and 45.
            EXPECT_EQ(0x0001, U16At(local, 33));
            EXPECT_EQ(16, U16At(local, 35));
            EXPECT_EQ(c.size, U64At(local, 37));
            EXPECT_EQ(c.size, U64At(local, 45));
        }

        // The central header: NTFS first, then zip64 with both sizes (the offset is small),
        // and the zip64 end records behind the directory.
        ZipArchive archive(WexoUtils::MemStream::Create(0), false);
        archive.AddEntry(entry);
        ASSERT_TRUE(archive.WriteCentralDirectory());
        const Bytes central = StreamBytes(archive.stream);
        EXPECT_EQ(c.inHeader, U32At(central, 20));
        EXPECT_EQ(c.inHeader, U32At(central, 24));
        // The NTFS field takes 36 bytes, 4 of tag and length plus 32 of data, and is there in all
        // three cases. Zip64 adds 20, as in the local header: two sizes and no offset, because
        // offset 0 fits the header.
        EXPECT_EQ(36 + (zip64 ? 20 : 0), U16At(central, 30));
        // Extra data starts at 49, behind the 46 fixed bytes and the name. The NTFS field ends at
        // 49 + 36 = 85, where the zip64 tag follows, with its values at 89 and 97.
        EXPECT_EQ(0x000A, U16At(central, 49));
        if (zip64) {
            EXPECT_EQ(0x0001, U16At(central, 85));
            EXPECT_EQ(c.size, U64At(central, 89));
            EXPECT_EQ(c.size, U64At(central, 97));
        }
        // Nothing was written in front of the directory, so its length is also the offset of the
        // record behind it. With zip64 that is 46 + 3 + 56 = 105, without it 85.
        const size_t directory = 46 + 3 + U16At(central, 30);
        // The 76 bytes are the zip64 end record of 56 and its locator of 20; the plain end record
        // takes the last 22. The totals are 105 + 76 + 22 = 203 and 85 + 22 = 107.
        ASSERT_EQ(directory + (zip64 ? 76 : 0) + 22, central.size());
        if (zip64) {
            EXPECT_EQ(0x06064B50u, U32At(central, directory));
            EXPECT_EQ(0x07064B50u, U32At(central, directory + 56));
            // At 8 bytes into the locator stands the offset of the zip64 end record, which here
            // directly follows the directory.
            EXPECT_EQ(directory, U64At(central, directory + 56 + 8));
        }
        // The stream holds neither a local header nor data for the entry, yet it reads:
        // ReadCentralDirectory takes the sizes from the directory without looking at what they
        // describe.
        ZipArchive read(archive.stream, true);
        ASSERT_TRUE(read.ReadCentralDirectory());
        EXPECT_EQ(c.size, read.Entries()[0].compressedSize);
        EXPECT_EQ(c.size, read.Entries()[0].uncompressedSize);
    }
}

// Two tiny entries placed 5 GiB into the stream. Sizes and counts fit the plain records, so it is
// the offsets alone that call for zip64 here.
TEST(ZipArchiveWriter, DataEndBeyondFourGiBWritesOffsetsInZip64Records) {
    constexpr uint64_t kBase = 5ull << 30;
    auto* offset = new OffsetStream(kBase);
    // The raw pointer is kept beside the stream just for Contents(), which the stream's own
    // interface does not offer.
    Stream stream(offset, false);
    ZipArchive archive(stream, false);
    // Puts the first local header at the lowest position the stream can reach; from the default of
    // 0, the first seek would fail.
    archive.dataEnd = kBase;
    ASSERT_TRUE(
        WriteArchive(archive, {MakeItem(L"a", "alpha", false), MakeItem(L"b", "beta", true)}));
    const Bytes bytes = offset->Contents();
    // With no archive comment the end record is exactly the last 22 bytes. Its directory offset,
    // at 16, must be saturated, and the zip64 locator must stand in the 20 bytes before it.
    const size_t end = bytes.size() - 22;
    EXPECT_EQ(0xFFFFFFFFu, U32At(bytes, end + 16));
    EXPECT_EQ(0x07064B50u, U32At(bytes, end - 20));

    ZipArchive read(stream, true);
    ASSERT_TRUE(read.ReadCentralDirectory());
    ASSERT_EQ(2u, read.Entries().size());
    EXPECT_EQ(kBase, read.Entries()[0].localHeaderOffset);
    // The first entry takes 30 bytes of header, 1 of name and 5 of data. An offset beyond 4 GiB
    // adds no extra block to the local header, so the second starts 36 bytes after the first.
    EXPECT_EQ(kBase + 30 + 1 + 5, read.Entries()[1].localHeaderOffset);
    EXPECT_EQ(archive.dataEnd, read.dataEnd);
    EXPECT_GT(read.dataEnd, 0xFFFFFFFFull);
}

// 65,535 is the value 0xFFFF that marks a count as kept in the zip64 record, so zip64 has to begin
// at that count and not one later. Both passes write the same path, which CREATE_ALWAYS empties.
TEST(ZipArchiveWriter, ZipRecordsFromTheEntryCountOn65535) {
    WexoTest::TempDir dir;
    for (int count : {65534, 65535}) {
        SCOPED_TRACE(count);
        const std::wstring path = (dir.path() / "many.zip").wstring();
        ZipArchive archive(WexoUtils::FileStream::Open(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                       0, CREATE_ALWAYS, 0),
                           false);
        std::vector<Item> items(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            wchar_t name[16];
            std::swprintf(name, 16, L"e%05d", i);
            items[static_cast<size_t>(i)] = MakeItem(name, "", false);
        }
        ASSERT_TRUE(WriteArchive(archive, std::move(items)));
        // The file was opened with share mode 0, so the archive has to let go of it before the
        // test and Python open it again.
        archive.stream = Stream();
        const Bytes tail = StreamBytes(WexoUtils::FileStream::OpenForRead(path.c_str()));
        const size_t end = tail.size() - 22;
        // The two count fields read 0xFFFF for 65,535 entries whether the value is a count or a
        // marker. What tells the cases apart is the locator, looked for in the 20 bytes before the
        // end record.
        EXPECT_EQ(count == 65535 ? 0xFFFF : count, U16At(tail, end + 8));
        EXPECT_EQ(count == 65535 ? 0xFFFF : count, U16At(tail, end + 10));
        EXPECT_EQ(count == 65535, U32At(tail, end - 20) == 0x07064B50u);
        const auto listed = WexoTest::RunPython(
            "import sys, zipfile\nprint(len(zipfile.ZipFile(sys.argv[1]).infolist()))",
            {dir.path().string() + "/many.zip"});
        EXPECT_EQ(std::to_string(count) + "\n", listed.output);
    }
}

// The directory stores the lengths of name, extra block and comment in 16 bits each. One over
// 65,535 has to fail, because a shortened length would leave the reader looking for the next
// header in the wrong place.
TEST(ZipArchiveWriter, OverlongCentralFieldsAnswerFalseInsteadOfCutting) {
    ZipEntry entry;
    entry.name = L"x";
    entry.comment = String(L'\u20ac', 30000);  // 90,000 bytes in UTF-8, none in CP437
    ZipArchive archive(WexoUtils::MemStream::Create(0), false);
    archive.AddEntry(entry);
    EXPECT_FALSE(archive.WriteCentralDirectory());

    // Emptied so that the next failure can come only from the extra fields. `archive` is not
    // affected, since it holds its own copy of the entry.
    entry.comment.Empty();
    // Each field would fit alone; together they hold 70,000 bytes of data before their tags and
    // lengths, so the limit has to be applied to the whole block.
    entry.extraFields = {{0x9999, Bytes(40000)}, {0x9998, Bytes(30000)}};
    ZipArchive extras(WexoUtils::MemStream::Create(0), false);
    extras.AddEntry(entry);
    EXPECT_FALSE(extras.WriteCentralDirectory());

    entry.extraFields.clear();
    entry.name = String(L'n', 70000);
    Stream out = WexoUtils::MemStream::Create(0);
    EXPECT_FALSE(ZipArchive::WriteLocalHeader(entry, out, false));
    // The lengths have to be checked before the first byte goes out: a partial header would leave
    // rubbish at data end.
    EXPECT_EQ(0u, out.GetSize());
}

// A written archive keeps a spare deflate state and output buffer for its next writer; they
// go with the stream, after which no writer can start.
TEST(ZipArchiveWriter, ReleasingTheStreamLetsGoOfTheSpareDeflater) {
    ZipArchive archive(WexoUtils::MemStream::Create(0), false);
    ZipEntry entry;
    entry.name = L"a.txt";
    entry.method = ZipFormat::kMethodDeflated;
    {
        // The inner scope releases the writer before the archive is asked for its spare state; the
        // entry is pending until then, and the state is handed back at the end.
        Stream writer = ZipArchive::CreateEntryWriter(&archive, ZipFile(), entry, false, false);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer.Write("text", 4));
    }
    std::vector<uint8_t> output;
    ZipArchive::Deflater spare = archive.TakeDeflater(6, output);
    ASSERT_TRUE(spare);
    // A filled buffer shows that this is the one the finished writer left behind. Level 6 has to
    // match the level the writer used for its state to be taken up again.
    EXPECT_FALSE(output.empty());
    // Handed back because taking it emptied the spare place; without this ReleaseStream would have
    // nothing to let go of and the check below would prove nothing.
    archive.KeepDeflater(std::move(spare), 6, std::move(output));

    archive.ReleaseStream();
    EXPECT_FALSE(archive.stream);
    archive.TakeDeflater(6, output);
    // Looks at the capacity, not the size: a buffer that was merely cleared would still hold its
    // memory and come back with a capacity above 0.
    EXPECT_EQ(0u, output.capacity());
}

// First writes times and looks at the raw DOS fields, then reads crafted fields. A DOS time packs
// hour * 2048 + minute * 32 + second / 2, a date (year - 1980) * 512 + month * 32 + day. For
// 2020-07-01 12:34:56 that is 25,692 and 20,705.
TEST(ZipArchiveTimes, DosDateAndTimeUnderAFixedZone) {
    WexoTest::ScopedTz tz(WexoTest::kBerlinTz);
    struct Case {
        const char* name;
        Time modified;
        uint16_t time, date;
    };
    // The date field holds the years 1980 to 2107. 1979 and 2108 lie just outside, and both have
    // to give 0 in the two fields, like an entry without a time, and not a wrapped year.
    const Case cases[] = {
        {"summer", LocalTime(2020, 7, 1, 12, 34, 56), 12 * 2048 + 34 * 32 + 28,
         40 * 512 + 7 * 32 + 1},
        {"1979", LocalTime(1979, 12, 31, 23, 0, 0), 0, 0},
        {"2108", LocalTime(2108, 1, 1, 0, 0, 0), 0, 0},
        {"none", Time(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZipEntry entry;
        entry.name = L"t";
        entry.modified = c.modified;
        ZipArchive archive(WexoUtils::MemStream::Create(0), false);
        archive.AddEntry(entry);
        ASSERT_TRUE(archive.WriteCentralDirectory());
        const Bytes central = StreamBytes(archive.stream);
        // Offsets 12 and 14 of the central header hold the DOS time and date, in that order.
        EXPECT_EQ(c.time, U16At(central, 12));
        EXPECT_EQ(c.date, U16At(central, 14));
    }

    struct ReadCase {
        const char* name;
        uint16_t time, date;
        bool ntfs;
        Time expected;
    };
    const Time summer = LocalTime(2020, 7, 1, 12, 34, 56);
    // Fields that name no real moment must read as an empty time: month 0, or a seconds value of
    // 31, which stands for second 62. The last case shows that an NTFS field supplies the time
    // even when the DOS date is 0.
    const ReadCase reads[] = {
        {"valid", 12 * 2048 + 34 * 32 + 28, 40 * 512 + 7 * 32 + 1, false, summer},
        {"date 0", 0, 0, false, Time()},
        {"month 0", 0, 40 * 512 + 1, false, Time()},
        {"second 62", 31, 40 * 512 + 7 * 32 + 1, false, Time()},
        {"date 0 with NTFS", 0, 0, true, Time::FromTicks(1000)},
    };
    for (const ReadCase& c : reads) {
        SCOPED_TRACE(c.name);
        Fx::Archive a;
        a.entries.resize(1);
        a.entries[0].name = "t";
        a.entries[0].dosTime = c.time;
        a.entries[0].dosDate = c.date;
        if (c.ntfs) a.entries[0].extras = {Fx::NtfsExtra(1000, 2000, 3000)};
        ZipArchive archive(MemoryStream(Fx::Build(a)), true);
        ASSERT_TRUE(archive.ReadCentralDirectory());
        const ZipEntry& e = archive.Entries()[0];
        EXPECT_EQ(c.expected, e.modified);
        // A DOS field holds one time only, so without an NTFS field the reader uses it for
        // accessed and created too. The three different tick values show which NTFS value goes to
        // which member.
        EXPECT_EQ(c.ntfs ? Time::FromTicks(2000) : c.expected, e.accessed);
        EXPECT_EQ(c.ntfs ? Time::FromTicks(3000) : c.expected, e.created);
    }
}

// Covers the comparison itself and then FindEntry, which must agree with it. FindEntry looks names
// up by a hash of the folded name, so a change to the folding has to reach both.
TEST(ZipArchiveNames, IsSameEntryNameFoldsAsciiOnly) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    };
    // "[" and "{" differ by 0x20, just as "A" and "a" do, so they catch folding that flips that
    // bit without checking for a letter. The two slashes count as different characters.
    const Case cases[] = {
        {L"Dir/File.TXT", L"dir/file.txt", true},
        {L"a", L"a", true},
        {L"", L"", true},
        {L"abc", L"abcd", false},
        {L"ab", L"abc", false},
        {L"\u00c9t\u00e9", L"\u00e9t\u00e9", false},
        {L"a/b", L"a\\b", false},
        {L"[", L"{", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.same, ZipFile::IsSameEntryName(c.a, c.b)) << "'" << c.a << "' '" << c.b << "'";
    }
    // Names read from an archive may hold a NUL; the characters after it still count.
    EXPECT_FALSE(
        ZipFile::IsSameEntryName(ZipFile::String(L"a\0x", 3), ZipFile::String(L"A\0y", 3)));
    // The length is given explicitly, because a plain literal would end at the NUL and both names
    // would be just "a".
    EXPECT_TRUE(ZipFile::IsSameEntryName(ZipFile::String(L"a\0x", 3), ZipFile::String(L"A\0X", 3)));

    ZipArchive archive(WexoUtils::MemStream::Create(0), false);
    archive.AddEntry(ZipEntry{.name = L"First.txt"});
    archive.AddEntry(ZipEntry{.name = L"first.TXT"});
    // Two entries now share one folded name and the first is deleted. FindEntry has to pass over
    // it and go on to the next position kept for that name, not give up at the first match.
    archive.Entries()[0].deleted = true;
    ASSERT_NE(nullptr, archive.FindEntry(L"FIRST.txt"));
    EXPECT_EQ(&archive.Entries()[1], archive.FindEntry(L"FIRST.txt"));
    EXPECT_EQ(nullptr, archive.FindEntry(L"first.tx"));
    EXPECT_EQ(1u, archive.LiveEntries().size());
}

// A name without the UTF-8 flag reads as CP437 whatever the ANSI code page, so a rewrite gives
// its bytes back; a name that CP437 cannot hold (renamed, say) is written in UTF-8 with the flag.
TEST(ZipArchiveNames, NamesWithoutTheUtf8FlagReadAsCp437AndAreWrittenBackAsTheyWere) {
    WexoTest::ScopedAnsiCodePage codePage(1252);
    Fx::Archive a;
    a.entries.resize(1);
    a.entries[0].name = "caf\xE9X.txt";
    a.entries[0].flags = 0;
    a.comment = "r\xE9sum\xE9";
    ZipArchive archive(MemoryStream(Fx::Build(a)), true);
    ASSERT_TRUE(archive.ReadCentralDirectory());
    ASSERT_EQ(1u, archive.Entries().size());
    EXPECT_EQ(String(L"caf\u0398X.txt"), archive.Entries()[0].name);
    EXPECT_EQ(String(L"r\u00e9sum\u00e9"), archive.comment);

    // A null name keeps the one that was read, whose bytes must come back unchanged. The euro sign
    // does not exist in CP437, so the second name has to go out as three UTF-8 bytes.
    const struct {
        const wchar_t* name;
        uint16_t flag;
        std::string bytes;
    } cases[] = {
        {nullptr, 0, "caf\xE9X.txt"},
        {L"caf\u20acX.txt", 0x0800,
         "caf\xE2\x82\xAC"
         "X.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        ZipEntry entry = archive.Entries()[0];
        // Changes the name but not the flags, so the writer has to choose the encoding and its
        // flag from the name itself.
        if (c.name != nullptr) entry.name = c.name;
        ZipArchive rewritten(WexoUtils::MemStream::Create(0), false);
        rewritten.AddEntry(entry);
        rewritten.comment = archive.comment;
        ASSERT_TRUE(rewritten.WriteCentralDirectory());
        const Bytes central = StreamBytes(rewritten.stream);
        EXPECT_EQ(c.flag, U16At(central, 8) & 0x0800);
        // The name's length stands at offset 28 of the central header and its bytes from 46. The
        // directory starts at 0, as no data was written, so these are offsets into the whole
        // stream too. The last six bytes are the archive comment.
        ASSERT_EQ(c.bytes.size(), U16At(central, 28));
        EXPECT_EQ(c.bytes,
                  std::string(central.begin() + 46, central.begin() + 46 + c.bytes.size()));
        // The archive comment stays in the ANSI code page.
        EXPECT_EQ("r\xE9sum\xE9", std::string(central.end() - 6, central.end()));
    }
}

// One crafted archive: a change to a well-formed two-entry archive (or raw bytes), whether it
// reads, and what the entry list must show.
struct Crafted {
    // `bytes` is called when the case runs, so an archive is not built before its turn. An empty
    // `check` means that reading and writing back is all the case asks for.
    const char* name;
    std::function<Bytes()> bytes;
    bool reads;
    std::function<void(const ZipArchive&)> check = nullptr;
};

// The layout gives the numbers used in the cases. The local parts take 30 + 7 + 5 = 42 and 30 + 7
// + 6 = 43 bytes, so the directory starts at 85; its two headers take 2 * (46 + 7) = 106 bytes,
// which is 0x6A.
Fx::Archive TwoEntries() {
    Fx::Archive a;
    a.entries.resize(2);
    a.entries[0].name = "one.txt";
    a.entries[0].data = "first";
    a.entries[1].name = "two.txt";
    a.entries[1].data = "second";
    return a;
}

// Returns a function that starts from a fresh TwoEntries() on each call, so a change made for one
// case cannot leak into another. `change` is captured by value, because the returned function
// outlives the argument.
std::function<Bytes()> Changed(std::function<void(Fx::Archive&)> change) {
    return [change] {
        Fx::Archive a = TwoEntries();
        change(a);
        return Fx::Build(a);
    };
}

// Each case departs from a well-formed archive in one respect and says whether it must still read.
// Those that read are also written back and read again, so a new case has to survive that trip
// too.
TEST(ZipArchiveReader, CraftedArchives) {
    const std::string longComment(65535, 'c');
    const Crafted cases[] = {
        {"well-formed", Changed([](Fx::Archive&) {}), true,
         [](const ZipArchive& z) {
             ASSERT_EQ(2u, z.Entries().size());
             EXPECT_EQ(String(L"two.txt"), z.Entries()[1].name);
             EXPECT_EQ(85u, z.dataEnd);
         }},
        {"comment of 65,535 bytes", Changed([&](Fx::Archive& a) { a.comment = longComment; }), true,
         [](const ZipArchive& z) { EXPECT_EQ(65535, z.comment.GetLength()); }},
        {"comment length past the end", Changed([](Fx::Archive& a) {
             // The end record claims 100 bytes of comment but 3 follow. The reader has to take
             // what is there and still accept the archive.
             a.comment = "abc";
             a.commentLength = 100;
         }),
         true, [](const ZipArchive& z) { EXPECT_EQ(String(L"abc"), z.comment); }},
        {"stream of 3 bytes",
         [] {
             return Bytes{'P', 'K', 5};
         },
         false},
        {"stream of 0 bytes", [] { return Bytes(); }, false},
        {"no end record", [] { return Bytes(100, 'x'); }, false},
        {"end record 65,600 bytes before the end",
         [] {
             // The end record starts 22 bytes before the old end, so after growing by 65,600 - 22
             // bytes it lies 65,600 before the new one. A comment can push it back at most 22 +
             // 65,535 = 65,557 bytes, so it is out of reach.
             Bytes b = Fx::Build(TwoEntries());
             b.resize(b.size() + 65600 - 22, 0);
             return b;
         },
         false},
        {"locator naming disk 1",
         Changed([](Fx::Archive& a) { a.zip64 = Fx::Zip64{.locatorDisk = 1}; }), false},
        {"zip64 record read", Changed([](Fx::Archive& a) { a.zip64 = Fx::Zip64(); }), true,
         [](const ZipArchive& z) { EXPECT_EQ(2u, z.Entries().size()); }},
        // The comment puts the locator partly below the block in which the end record is found.
        {"zip64 record behind a comment of 10 bytes", Changed([](Fx::Archive& a) {
             a.zip64 = Fx::Zip64();
             a.comment = std::string(10, 'c');
         }),
         true, [](const ZipArchive& z) { EXPECT_EQ(2u, z.Entries().size()); }},
        {"zip64 record behind a comment of 4,100 bytes", Changed([](Fx::Archive& a) {
             a.zip64 = Fx::Zip64();
             a.comment = std::string(4100, 'c');
         }),
         true, [](const ZipArchive& z) { EXPECT_EQ(2u, z.Entries().size()); }},
        {"zip64 record of version 62 with a method",
         Changed([](Fx::Archive& a) { a.zip64 = Fx::Zip64{.versionNeeded = 62, .method = 8}; }),
         false},
        {"zip64 record of version 62 without a method",
         Changed([](Fx::Archive& a) { a.zip64 = Fx::Zip64{.versionNeeded = 62}; }), true},
        {"zip64 record of version 45 with a method field", Changed([](Fx::Archive& a) {
             // The same method value that makes a record of version 62 unreadable must not matter
             // in one of version 45.
             a.zip64 = Fx::Zip64{.restSize = 64, .versionNeeded = 45, .method = 8};
         }),
         true},
        {"locator pointing at no record", Changed([](Fx::Archive& a) {
             // The signature is wrong, so the record is passed over and the end record has to
             // carry the real values itself: 2 entries and a directory of 0x6A bytes at 85. A
             // later case leaves these out and must fail on the saturated ones.
             a.zip64 = Fx::Zip64{.signature = 0x12345678};
             a.diskEntries = a.totalEntries = 2;
             a.directorySize = 0x6A;
             a.directoryOffset = 85;
         }),
         true, [](const ZipArchive& z) { EXPECT_EQ(2u, z.Entries().size()); }},
        {"zip64 size field shorter than its fields", Changed([](Fx::Archive& a) {
             a.zip64 = Fx::Zip64{.restSize = 20};
             a.diskEntries = a.totalEntries = 2;
             a.directorySize = 0x6A;
             a.directoryOffset = 85;
         }),
         true},
        {"zip64 record that is ignored leaves saturated values",
         Changed([](Fx::Archive& a) { a.zip64 = Fx::Zip64{.signature = 0x12345678}; }), false},
        {"disk number 1", Changed([](Fx::Archive& a) { a.disk = 1; }), false},
        {"directory on disk 1", Changed([](Fx::Archive& a) { a.directoryDisk = 1; }), false},
        {"unequal counts", Changed([](Fx::Archive& a) { a.diskEntries = 1; }), false},
        {"header outside the directory",
         Changed([](Fx::Archive& a) { a.directorySize = 0x6A - 10; }), false},
        {"more headers than the directory holds",
         Changed([](Fx::Archive& a) { a.diskEntries = a.totalEntries = 3; }), false},
        {"header without its signature",
         Changed([](Fx::Archive& a) { a.entries[1].signature = 0x02014B51; }), false},
        {"directory past the end of the stream",
         Changed([](Fx::Archive& a) { a.directoryOffset = 1000; }), false},
        {"zip64 directory of a terabyte",
         Changed([](Fx::Archive& a) { a.zip64 = Fx::Zip64{.directorySize = 1ull << 40}; }), false},
        {"zip64 count of 2^40 entries",
         Changed([](Fx::Archive& a) { a.zip64 = Fx::Zip64{.entries = 1ull << 40}; }), false},
        {"zip64 field with some values flagged", Changed([](Fx::Archive& a) {
             // A zip64 field holds just the values whose header fields are saturated, in a fixed
             // order. Here the first value is the uncompressed size and the second the offset; the
             // compressed size is not flagged and stays 5 from the header.
             a.entries[0].uncompressedSize = 0xFFFFFFFF;
             a.entries[0].localHeaderOffset = 0xFFFFFFFF;
             a.entries[0].extras = {Fx::Zip64Extra({0x123456789ull, 0})};
         }),
         true,
         [](const ZipArchive& z) {
             const ZipEntry& e = z.Entries()[0];
             EXPECT_EQ(0x123456789ull, e.uncompressedSize);
             EXPECT_EQ(5u, e.compressedSize);
             EXPECT_EQ(0u, e.localHeaderOffset);
             // A field the reader has used does not stay in extraFields. If it did, writing the
             // entry back would produce it twice, once stored and once newly made.
             EXPECT_TRUE(e.extraFields.empty());
         }},
        {"zip64 field with short data", Changed([](Fx::Archive& a) {
             // Two sizes are flagged but one value is there. It goes to the uncompressed size, and
             // the compressed size keeps the 0xFFFFFFFF of the header; the archive is not refused.
             a.entries[0].uncompressedSize = 0xFFFFFFFF;
             a.entries[0].compressedSize = 0xFFFFFFFF;
             a.entries[0].extras = {Fx::Zip64Extra({7})};
         }),
         true,
         [](const ZipArchive& z) {
             EXPECT_EQ(7u, z.Entries()[0].uncompressedSize);
             EXPECT_EQ(0xFFFFFFFFu, z.Entries()[0].compressedSize);
         }},
        {"NTFS field shorter than 32 bytes is stored",
         Changed([](Fx::Archive& a) { a.entries[0].extras = {Fx::NtfsExtra(1, 2, 3, 20)}; }), true,
         [](const ZipArchive& z) {
             ASSERT_EQ(1u, z.Entries()[0].extraFields.size());
             EXPECT_EQ(0x000A, z.Entries()[0].extraFields[0].tag);
             EXPECT_EQ(20u, z.Entries()[0].extraFields[0].data.size());
             // The times of a field this short are not used, so modified must not be 1 tick. The
             // field is kept as raw data instead, and the trip below shows that it survives beside
             // the NTFS field the writer adds.
             EXPECT_NE(Time::FromTicks(1), z.Entries()[0].modified);
         }},
        {"unicode path with a good CRC", Changed([](Fx::Archive& a) {
             // The Unicode path field carries a CRC of the header's name. It matches "one.txt"
             // here, so the UTF-8 name replaces the header's.
             a.entries[0].extras = {Fx::UnicodeExtra(0x7075, "one.txt", "\xC3\xBCne.txt")};
         }),
         true,
         [](const ZipArchive& z) {
             EXPECT_EQ(String(L"\u00fcne.txt"), z.Entries()[0].name);
             EXPECT_TRUE(z.Entries()[0].extraFields.empty());
         }},
        {"unicode path with a bad CRC", Changed([](Fx::Archive& a) {
             // The CRC belongs to "other", which means the header's name was changed after the
             // field was made. The header's name wins, and the stale field is dropped so that it
             // is not written back.
             a.entries[0].extras = {Fx::UnicodeExtra(0x7075, "other", "\xC3\xBCne.txt")};
         }),
         true,
         [](const ZipArchive& z) {
             EXPECT_EQ(String(L"one.txt"), z.Entries()[0].name);
             EXPECT_TRUE(z.Entries()[0].extraFields.empty());
         }},
        {"unicode comment", Changed([](Fx::Archive& a) {
             a.entries[1].comment = "c";
             // The comment has its own tag, and its CRC is taken over the header's comment "c",
             // not over the name.
             a.entries[1].extras = {Fx::UnicodeExtra(0x6375, "c", "\xE2\x82\xAC")};
         }),
         true, [](const ZipArchive& z) { EXPECT_EQ(String(L"\u20ac"), z.Entries()[1].comment); }},
        {"unknown tags kept in order, a field running past the area ends the walk",
         Changed([](Fx::Archive& a) {
             a.entries[0].extras = {{0x5455, {1, 2, 3}}, {0xCAFE, {}}};
             // The field claims 5 bytes but has 1. The walk stops there without refusing the
             // archive, and the entry itself stays in the list.
             a.entries[1].extras = {{0x4242, {9}, 5}};
         }),
         true,
         [](const ZipArchive& z) {
             const std::vector<ZipEntry::ExtraField> expected = {{0x5455, {1, 2, 3}}, {0xCAFE, {}}};
             EXPECT_EQ(expected, z.Entries()[0].extraFields);
         }},
        {"encrypted, patched, strong-encrypted, masked and method-12 entries are dropped",
         [] {
             // Four flagged entries and one of method 12 follow the two good ones. The end record
             // counts seven headers, so the reader has to walk over the five it drops instead of
             // failing or stopping at them.
             Fx::Archive a = TwoEntries();
             for (uint16_t flag : {0x0001, 0x0020, 0x0040, 0x2000}) {
                 Fx::Entry e;
                 e.name = "flag" + std::to_string(flag);
                 e.flags = static_cast<uint16_t>(0x0800 | flag);
                 a.entries.push_back(e);
             }
             Fx::Entry bzip;
             bzip.name = "method12";
             bzip.method = 12;
             a.entries.push_back(bzip);
             return Fx::Build(a);
         },
         true,
         [](const ZipArchive& z) {
             ASSERT_EQ(2u, z.Entries().size());
             EXPECT_EQ(String(L"two.txt"), z.Entries()[1].name);
         }},
        {"data descriptor flag is not carried over",
         Changed([](Fx::Archive& a) { a.entries[0].flags = 0x0808; }), true,
         [](const ZipArchive& z) { EXPECT_EQ(0x0800, z.Entries()[0].flags); }},
    };
    for (const Crafted& c : cases) {
        SCOPED_TRACE(c.name);
        ZipArchive archive(MemoryStream(c.bytes()), true);
        ASSERT_EQ(c.reads, archive.ReadCentralDirectory());
        if (!c.reads) {
            // A failed read must leave nothing half done: no entries, no comment and a data end of
            // 0, even when the first headers were good.
            EXPECT_TRUE(archive.Entries().empty());
            EXPECT_TRUE(archive.comment.IsEmpty());
            EXPECT_EQ(0u, archive.dataEnd);
            continue;
        }
        if (c.check) c.check(archive);

        // Written back, the list reads the same, stored extra fields included.
        ZipArchive rewritten(WexoUtils::MemStream::Create(0), false);
        // Only the directory is written back, at data end 0 of an empty stream. The entries keep
        // the offsets they had in the first archive, which is enough here because the comparison
        // looks at the list and not at the data.
        for (const ZipEntry& e : archive.LiveEntries()) rewritten.AddEntry(e);
        rewritten.comment = archive.comment;
        ASSERT_TRUE(rewritten.WriteCentralDirectory());
        ZipArchive again(rewritten.stream, true);
        ASSERT_TRUE(again.ReadCentralDirectory());
        ASSERT_EQ(archive.Entries().size(), again.Entries().size());
        for (size_t i = 0; i < archive.Entries().size(); ++i) {
            ExpectSameEntry(archive.Entries()[i], again.Entries()[i]);
        }
        EXPECT_EQ(archive.comment, again.comment);
    }
}

// Checks that a null stream is refused without a crash, and that a failed read keeps what an
// earlier one found.
TEST(ZipArchiveReader, NullStreamAndFailedReadsHoldNoArchive) {
    ZipArchive none(Stream(), true);
    EXPECT_FALSE(none.ReadCentralDirectory());
    EXPECT_EQ(String(), none.GetPath());

    // A directory that fails part-way leaves an earlier good list as it was.
    ZipArchive archive(MemoryStream(Fx::Build(TwoEntries())), true);
    ASSERT_TRUE(archive.ReadCentralDirectory());
    Fx::Archive broken = TwoEntries();
    // The first header is good and the second has no signature, so the failure comes after one
    // entry was parsed. Two entries left in the list show that the new ones are gathered apart and
    // put in place only on success.
    broken.entries[1].signature = 0;
    archive.stream = MemoryStream(Fx::Build(broken));
    EXPECT_FALSE(archive.ReadCentralDirectory());
    EXPECT_EQ(2u, archive.Entries().size());
}

TEST(ZipFileStatics, WriteUInt64WritesEightLittleEndianBytes) {
    Stream out = WexoUtils::MemStream::Create(0);
    ASSERT_TRUE(ZipFile::WriteUInt64(out, 0x0102030405060708ull));
    // All eight bytes differ, so a wrong order or a lost upper half would show.
    EXPECT_EQ((Bytes{8, 7, 6, 5, 4, 3, 2, 1}), StreamBytes(out));
    // A stream that refuses writes: the failure has to come back as false, not be swallowed.
    Stream readOnly = WexoUtils::MemStream::CreateFromCopy("x", 1);
    EXPECT_FALSE(ZipFile::WriteUInt64(readOnly, 1));
}

}  // namespace
