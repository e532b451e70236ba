/*
 * Checks the storage reader against real files in a temporary directory, made either by an outside
 * writer or by the fixture's builder. Sound files are read through ReadStream and compared with
 * the bytes that went in, some also with what a second reader returns. Damaged or huge files start
 * from a sound build whose bytes are then patched at offsets the builder's layout gives, so one
 * table entry or header field can be changed at a time. Reference counts matter throughout: the
 * helpers give up the storage early, and the share lock shows whether the file is still open.
 */
#include "platform/win/storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/win/file_share.h"
#include "tests/compound_file_fixture.h"
#include "tests/storage_peers.h"
#include "tests/temp_dir.h"
#include "tests/thread_allocations.h"

namespace fs = std::filesystem;
namespace Cfb = WexoTest::CompoundFileFixture;

namespace {

// The same mode opens the storage and its streams, and Stat is expected to report it back
// unchanged.
constexpr DWORD kMode = STGM_READ | STGM_SHARE_DENY_WRITE;

// Gives back the one reference an open or Clone call handed out. unique_ptr skips the deleter for
// a null pointer, so a failed open needs no special case.
struct Releaser {
    void operator()(IUnknown* object) const { object->Release(); }
};
using StoragePtr = std::unique_ptr<IStorage, Releaser>;
using StreamPtr = std::unique_ptr<IStream, Releaser>;

// Multiplying by 31 alone repeats every 256 bytes, which would make all 512-byte sectors alike and
// hide a read from the wrong one. The i >> 9 term adds one per sector: byte 0 is seed, byte 512 is
// seed + 1. The whole pattern repeats only after 128 KiB.
Cfb::Bytes Pattern(size_t size, uint8_t seed) {
    Cfb::Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed + (i >> 9));
    return bytes;
}

std::string Text(const Cfb::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Replaces whatever the path held. The stream closes on return, so the bytes are in the file
// before a reader opens it.
void WriteBytes(const fs::path& path, const Cfb::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The storage is released on return, so a stream handed out here lives on without it. When the
// storage itself cannot be opened, `stream` is left as it was.
HRESULT OpenStream(const fs::path& path, const wchar_t* name, StreamPtr& stream) {
    IStorage* storage = nullptr;
    HRESULT result = StgOpenStorage(path.wstring().c_str(), nullptr, kMode, nullptr, 0, &storage);
    if (FAILED(result)) return result;
    StoragePtr owned(storage);
    IStream* opened = nullptr;
    result = owned->OpenStream(name, nullptr, kMode, 0, &opened);
    stream.reset(opened);
    return result;
}

// The rest of the stream, read in pieces that do not line up with sectors.
HRESULT ReadAll(IStream* stream, std::string& out) {
    // 1000 is no multiple of a 64, 512 or 4096-byte sector, so reads start and end in the middle
    // of sectors and cross their borders.
    char block[1000];
    for (;;) {
        ULONG got = 0;
        const HRESULT result = stream->Read(block, sizeof block, &got);
        // Appending comes before the result check, so bytes delivered along with a failure are
        // kept too. A successful read of 0 bytes is the end of the stream.
        out.append(block, got);
        if (FAILED(result) || got == 0) return result;
    }
}

// Appends to `out` without clearing it, so a caller that compares the text must pass an empty
// string.
HRESULT ReadStream(const fs::path& path, const wchar_t* name, std::string& out) {
    StreamPtr stream;
    const HRESULT result = OpenStream(path, name, stream);
    return FAILED(result) ? result : ReadAll(stream.get(), out);
}

class StorageTest : public ::testing::Test {
protected:
    // A name used twice in one test overwrites the earlier file.
    fs::path Write(const std::string& name, const Cfb::Bytes& bytes) const {
        const fs::path path = dir_.path() / name;
        WriteBytes(path, bytes);
        return path;
    }

    WexoTest::TempDir dir_;
};

TEST_F(StorageTest, GsfFilesReadAsOlefileReadsThem) {
    // Across the mini-stream cutoff and over many sectors; looked up in another letter case.
    for (size_t size : {1ul, 100ul, 4095ul, 4096ul, 5000ul, 300'000ul}) {
        SCOPED_TRACE(size);
        // A folder for each size, because the input file must carry the very name that the stream
        // is looked up by.
        const fs::path folder = dir_.path() / std::to_string(size);
        fs::create_directory(folder);
        const Cfb::Bytes content = Pattern(size, static_cast<uint8_t>(size));
        WriteBytes(folder / "PvxContainerStream", content);
        // A second stream makes the lookup choose by name instead of taking the only child.
        WriteBytes(folder / "other", Pattern(700, 1));
        const fs::path file = folder / "file.ole";
        WexoTest::GsfCreateOle(file, {folder / "other", folder / "PvxContainerStream"});
        ASSERT_EQ(S_OK, StgIsStorageFile(file.wstring().c_str()));
        std::string read;
        ASSERT_EQ(S_OK, ReadStream(file, L"pvxcontainerstream", read));
        // Two independent checks: the bytes that went in, and what another reader makes of the
        // same file.
        EXPECT_EQ(Text(content), read);
        EXPECT_EQ(WexoTest::OlefileStream(file, "PvxContainerStream"), read);
    }
}

TEST_F(StorageTest, WriterFilesReadAsOlefileReadsThem) {
    // Sizes sit on the borders. 4096 bytes is the first size kept in ordinary sectors and 4095 the
    // last in the mini stream, 64 bytes fill one mini sector exactly, and the empty stream must
    // open and read as nothing. For the DIFAT case, 240 FAT sectors less the 109 in the header
    // leave 131, more than the 127 one DIFAT sector can list.
    const std::vector<std::pair<const char*, Cfb::Spec>> cases = {
        {"v3",
         {3,
          {{u"a", Pattern(100, 1)},
           {u"b", Pattern(9000, 2)},
           {u"c", {}},
           {u"d", Pattern(4096, 3)},
           {u"e", Pattern(64, 4)}}}},
        {"v4", {4, {{u"a", Pattern(100, 1)}, {u"b", Pattern(20000, 2)}, {u"c", Pattern(4095, 3)}}}},
        // More than 109 + 127 FAT sectors: the header and two DIFAT sectors list them.
        {"difat", {3, {{u"a", Pattern(5000, 5)}, {u"b", Pattern(10, 6)}}, 240}},
        // Version 3 ignores the high half of a stream size.
        {"high half", {3, {{u"a", Pattern(10, 7)}, {u"b", Pattern(6000, 8)}}, 0, 0xDEADBEEF}},
    };
    for (const auto& [name, spec] : cases) {
        SCOPED_TRACE(name);
        const fs::path file = Write(std::string(name) + ".cfb", Cfb::Build(spec).bytes);
        for (const Cfb::Stream& stream : spec.streams) {
            // Copying unit by unit is enough for both strings because the names here are ASCII.
            const std::wstring streamName(stream.name.begin(), stream.name.end());
            const std::string narrowName(stream.name.begin(), stream.name.end());
            SCOPED_TRACE(narrowName);
            std::string read;
            ASSERT_EQ(S_OK, ReadStream(file, streamName.c_str(), read));
            EXPECT_EQ(Text(stream.data), read);
            EXPECT_EQ(WexoTest::OlefileStream(file, narrowName), read);
        }
    }
}

TEST_F(StorageTest, VersionFourReadsSizesBeyondFourGiB) {
    // A 4 GiB + 5,000-byte stream: the builder writes the tables and the first two sectors, the
    // chain is extended over sectors that the file holds as a hole, and the last one is written.
    constexpr uint64_t kSize = (static_cast<uint64_t>(1) << 32) + 5000;
    // Rounded up: 4 GiB is 1,048,576 sectors and the last 5,000 bytes need two more, 1,048,578 in
    // all.
    constexpr uint32_t kSectors = static_cast<uint32_t>((kSize + 4095) / 4096);
    // A 4096-byte FAT sector holds 1024 entries, so the division gives 1024 sectors. The two extra
    // ones cover the remainder and the ids that the tables take ahead of the stream.
    Cfb::File file = Cfb::Build({4, {{u"s", Pattern(5000, 1)}}, kSectors / 1024 + 2});
    const uint32_t start = file.layout.streamStarts[0];
    // Extending the chain is only sound if nothing follows the stream's two sectors; otherwise the
    // new links would run over other structures.
    ASSERT_EQ(file.bytes.size(), file.layout.SectorOffset(start + 2));  // the stream comes last
    // Links the sectors in sequence, each entry naming the next id and the last holding the
    // end-of-chain mark.
    for (uint32_t i = 0; i < kSectors; ++i)
        Cfb::PutU32(file.bytes, file.layout.FatEntryOffset(start + i),
                    i + 1 < kSectors ? start + i + 1 : 0xFFFFFFFE);
    // Directory entry 0 is the root, so the first stream is entry 1.
    const uint64_t sizeAt = file.layout.EntryOffset(1) + Cfb::kEntryStreamSize;
    Cfb::PutU64(file.bytes, sizeAt, kSize);
    const fs::path path = Write("large.cfb", file.bytes);
    // 5000 % 4096 = 904 bytes, the used part of the last sector.
    const Cfb::Bytes tail = Pattern(5000 % 4096, 2);
    {
        // Opening for both in and out keeps the existing bytes, where out alone would truncate the
        // file. Writing far past the end leaves the hole between. The block closes the file before
        // the reader opens it.
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(std::streamoff(file.layout.SectorOffset(start + kSectors - 1)));
        out.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
        ASSERT_TRUE(out);
    }
    StreamPtr stream;
    ASSERT_EQ(S_OK, OpenStream(path, L"s", stream));
    STATSTG stat;
    ASSERT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
    EXPECT_EQ(kSize, stat.cbSize.QuadPart);
    char bytes[2000];
    ULONG got = 0;
    // Starts 100 bytes before the last sector, so the read crosses from the hole, which reads as
    // zeros, into the written tail. It stops at the stream's end with 1,004 of the 2,000 bytes
    // asked for.
    ASSERT_EQ(S_OK, stream->Seek(MakeLargeInteger(static_cast<LONGLONG>(kSize - tail.size() - 100)),
                                 STREAM_SEEK_SET, nullptr));
    ASSERT_EQ(S_OK, stream->Read(bytes, sizeof bytes, &got));
    ASSERT_EQ(100 + tail.size(), got);
    EXPECT_EQ(std::string(100, '\0') + Text(tail), std::string(bytes, got));

    // Version 3 keeps the low half of the same size: its stream is the 5,000 bytes.
    Cfb::File v3 = Cfb::Build({3, {{u"s", Pattern(5000, 1)}}});
    // The size is 0x100001388, whose low half 0x1388 is 5,000, just what the chain of this file
    // holds.
    Cfb::PutU64(v3.bytes, v3.layout.EntryOffset(1) + Cfb::kEntryStreamSize, kSize);
    std::string read;
    ASSERT_EQ(S_OK, ReadStream(Write("v3.cfb", v3.bytes), L"s", read));
    EXPECT_EQ(Text(Pattern(5000, 1)), read);
}

TEST_F(StorageTest, TablesClaimingASparseFileWholeAllocateOnlyWhatTheyNeed) {
    // 1 GiB of 4 KiB sectors, nearly all a hole: a table may claim it, but a few MiB of real
    // bytes must not make the open allocate what the whole file would hold.
    constexpr uint32_t kSectors = 1u << 18;
    constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
    const Cfb::Bytes content = Pattern(100, 3);
    // Runs a chain from `from` over every sector of the hole, which starts past the real bytes.
    const auto chainThroughHole = [&](Cfb::File& f, uint32_t from) {
        // The header takes the first sector's room and ids count from the one after it, hence the
        // - 1: a file of 10 sectors holds ids 0 to 8, and 9 is the first in the hole.
        uint32_t next = static_cast<uint32_t>(f.bytes.size() / f.layout.sectorSize) - 1;
        // Replaces the end mark of a real chain, so the genuine sectors still come first and the
        // hole follows them.
        Cfb::PutU32(f.bytes, f.layout.FatEntryOffset(from), next);
        for (; next < kSectors; ++next)
            Cfb::PutU32(f.bytes, f.layout.FatEntryOffset(next),
                        next + 1 < kSectors ? next + 1 : kEndOfChain);
    };
    using Mutation = std::function<void(Cfb::File&)>;
    // The number is how many FAT sectors to build. kSectors / 1024 = 256 of them have an entry for
    // each id up to kSectors - 1, which the long chains need; the first case builds one and merely
    // claims the rest.
    const std::vector<std::tuple<const char*, uint32_t, Mutation>> cases = {
        // The header counts a FAT sector per sector of the file, listed by DIFAT sectors that
        // follow the real bytes; all but the real one name a sector of the hole.
        {"FAT sector count", 1,
         [&](Cfb::File& f) {
             // The last slot of a DIFAT sector links to the next one, which leaves 1024 - 1 = 1023
             // for FAT sector ids.
             const uint32_t perSector = f.layout.sectorSize / 4 - 1;
             const uint32_t first = static_cast<uint32_t>(f.bytes.size() / f.layout.sectorSize) - 1;
             // Rounded up: 262,144 - 109 = 262,035 ids at 1023 a sector take 257 DIFAT sectors.
             const uint32_t difat = (kSectors - 109 + perSector - 1) / perSector;
             const uint32_t inHole = kSectors - 1;
             Cfb::PutU32(f.bytes, 44, kSectors);
             Cfb::PutU32(f.bytes, 68, first);
             Cfb::PutU32(f.bytes, Cfb::kHeaderDifatCount, difat);
             // Starts at 1 because slot 0 names the real FAT sector, without which the stream
             // could not be found.
             for (uint32_t i = 1; i < 109; ++i) Cfb::PutU32(f.bytes, 76 + i * 4, inHole);
             // The buffer must grow before the loop below writes into the new sectors.
             f.bytes.resize(f.layout.SectorOffset(first + difat), 0);
             for (uint32_t d = 0; d < difat; ++d) {
                 const size_t at = f.layout.SectorOffset(first + d);
                 for (uint32_t i = 0; i < perSector; ++i) Cfb::PutU32(f.bytes, at + i * 4, inHole);
                 Cfb::PutU32(f.bytes, at + perSector * 4,
                             d + 1 < difat ? first + d + 1 : kEndOfChain);
                 Cfb::PutU32(f.bytes, f.layout.FatEntryOffset(first + d), 0xFFFFFFFC);
             }
         }},
        {"directory chain", kSectors / 1024,
         [&](Cfb::File& f) { chainThroughHole(f, f.layout.directorySectors.back()); }},
        {"mini FAT chain", kSectors / 1024,
         [&](Cfb::File& f) { chainThroughHole(f, f.layout.miniFatSectors.back()); }},
    };
    for (const auto& [name, fatSectors, mutate] : cases) {
        SCOPED_TRACE(name);
        Cfb::File file = Cfb::Build({4, {{u"s", content}}, fatSectors});
        mutate(file);
        const fs::path path = Write("sparse.cfb", file.bytes);
        // Extends the file to its full length without writing data, so that ids up to kSectors - 1
        // lie inside it and the claims in the tables are in range.
        fs::resize_file(path, file.layout.SectorOffset(kSectors));
        std::string read;
        // Stays in place if an allocation over the cap throws, so the check after the block fails
        // instead of the exception ending the test. The cap's scope is the try block, so the
        // checks run without it.
        HRESULT result = E_OUTOFMEMORY;
        try {
            // The FAT that 1 GiB needs is 1 MiB.
            const WexoTest::AllocationCap cap(8 << 20);
            result = ReadStream(path, L"s", read);
        } catch (const std::bad_alloc&) {
        }
        EXPECT_EQ(S_OK, result);
        EXPECT_EQ(Text(content), read);
    }
}

TEST_F(StorageTest, StreamsSeekStatCloneAndRefuseWrites) {
    const Cfb::Bytes content = Pattern(10000, 9);
    const fs::path path = Write("s.cfb", Cfb::Build({3, {{u"Data", content}}}).bytes);
    StreamPtr stream;
    // Stored as "Data" and opened as "DATA"; Stat further down must still give the stored
    // spelling.
    ASSERT_EQ(S_OK, OpenStream(path, L"DATA", stream));

    char bytes[600];
    ULONG got = 0;
    ASSERT_EQ(S_OK, stream->Read(bytes, 10, &got));
    ASSERT_EQ(10u, got);
    IStream* cloned = nullptr;
    ASSERT_EQ(S_OK, stream->Clone(&cloned));
    StreamPtr clone(cloned);
    ULARGE_INTEGER position{};
    // Moving by 0 from the current position only reports it: the clone starts at 10, where the
    // original stood when it was cloned.
    ASSERT_EQ(S_OK, clone->Seek(MakeLargeInteger(0), STREAM_SEEK_CUR, &position));
    EXPECT_EQ(10u, position.QuadPart);
    // 600 bytes before the end of 10,000 is offset 9,400, and the read that follows takes exactly
    // the rest.
    ASSERT_EQ(S_OK, clone->Seek(MakeLargeInteger(-600), STREAM_SEEK_END, &position));
    ASSERT_EQ(S_OK, clone->Read(bytes, sizeof bytes, &got));
    EXPECT_EQ(Text(content).substr(9400), std::string(bytes, got));
    ASSERT_EQ(S_OK, stream->Read(bytes, 5, &got));  // the original kept its own position
    EXPECT_EQ(Text(content).substr(10, 5), std::string(bytes, got));

    // A position before the start is refused, and so is an origin that is none of the three known
    // ones (7). A position past the end is accepted, and a read there succeeds with 0 bytes.
    EXPECT_EQ(STG_E_INVALIDFUNCTION, stream->Seek(MakeLargeInteger(-1), STREAM_SEEK_SET, nullptr));
    EXPECT_EQ(STG_E_INVALIDFUNCTION, stream->Seek(MakeLargeInteger(0), 7, nullptr));
    ASSERT_EQ(S_OK, stream->Seek(MakeLargeInteger(20000), STREAM_SEEK_SET, nullptr));
    EXPECT_EQ(S_OK, stream->Read(bytes, sizeof bytes, &got));
    EXPECT_EQ(0u, got);

    STATSTG stat;
    ASSERT_EQ(S_OK, stream->Stat(&stat, STATFLAG_DEFAULT));
    EXPECT_EQ(STGTY_STREAM, stat.type);
    EXPECT_EQ(10000u, stat.cbSize.QuadPart);
    EXPECT_EQ(kMode, stat.grfMode);
    ASSERT_NE(nullptr, stat.pwcsName);
    EXPECT_EQ(std::wstring(L"Data"), stat.pwcsName);
    // The name Stat returns belongs to the caller, who frees it with CoTaskMemFree. Passing
    // STATFLAG_NONAME, as the large-file test does, avoids the allocation.
    CoTaskMemFree(stat.pwcsName);

    // Starts at 1 so that the 0 checked below must come from the refused call itself.
    ULONG written = 1;
    EXPECT_EQ(STG_E_ACCESSDENIED, stream->Write("x", 1, &written));
    EXPECT_EQ(0u, written);
    EXPECT_EQ(STG_E_ACCESSDENIED, stream->SetSize(MakeULargeInteger(1)));
    void* other = nullptr;
    EXPECT_EQ(E_NOINTERFACE, stream->QueryInterface(IID_IStorage, &other));
}

TEST_F(StorageTest, SignatureAndOpenRefusals) {
    const fs::path storage = Write("s.cfb", Cfb::Build({3, {{u"a", Pattern(10, 1)}}}).bytes);
    // Nine bytes, longer than the 8-byte signature, so the contents decide here; the empty file
    // covers the too-short case.
    const fs::path text = Write("t.txt", Cfb::Bytes{'P', 'K', 3, 4, 'x', 'y', 'z', 'w', 'v'});
    const fs::path empty = Write("e", {});
    EXPECT_EQ(S_OK, StgIsStorageFile(storage.wstring().c_str()));
    EXPECT_EQ(S_FALSE, StgIsStorageFile(text.wstring().c_str()));
    EXPECT_EQ(S_FALSE, StgIsStorageFile(empty.wstring().c_str()));
    EXPECT_EQ(STG_E_FILENOTFOUND, StgIsStorageFile((dir_.path() / "none").wstring().c_str()));

    // A non-null junk value shows that a failed open sets the out pointer to null; the stream
    // pointer below does the same for OpenStream.
    IStorage* opened = reinterpret_cast<IStorage*>(1);
    EXPECT_EQ(STG_E_FILEALREADYEXISTS,
              StgOpenStorage(text.wstring().c_str(), nullptr, kMode, nullptr, 0, &opened));
    EXPECT_EQ(nullptr, opened);
    EXPECT_EQ(STG_E_ACCESSDENIED,
              StgOpenStorage(storage.wstring().c_str(), nullptr,
                             STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &opened));
    ASSERT_EQ(S_OK, StgOpenStorage(storage.wstring().c_str(), nullptr, kMode, nullptr, 0, &opened));
    StoragePtr owned(opened);
    IStream* stream = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(STG_E_FILENOTFOUND, owned->OpenStream(L"b", nullptr, kMode, 0, &stream));
    EXPECT_EQ(nullptr, stream);
    // "aa" begins with the existing name "a", so a comparison that stopped at the shorter length
    // would wrongly find it.
    EXPECT_EQ(STG_E_FILENOTFOUND, owned->OpenStream(L"aa", nullptr, kMode, 0, &stream));
    // The stream exists, so it is the write mode alone that is refused.
    EXPECT_EQ(STG_E_ACCESSDENIED, owned->OpenStream(L"a", nullptr, STGM_WRITE, 0, &stream));
}

TEST_F(StorageTest, FileClosesWithTheLastStreamOrClone) {
    const fs::path path = Write("s.cfb", Cfb::Build({3, {{u"a", Pattern(10, 1)}}}).bytes);
    StreamPtr stream;
    ASSERT_EQ(S_OK, OpenStream(path, L"a", stream));  // the storage is released already
    IStream* cloned = nullptr;
    ASSERT_EQ(S_OK, stream->Clone(&cloned));
    StreamPtr clone(cloned);
    // From here the clone is the only object keeping the file open; the share lock must last until
    // it goes as well.
    stream.reset();
    EXPECT_TRUE(Platform::Win32::IsShareLocked(path.c_str()));
    clone.reset();
    EXPECT_FALSE(Platform::Win32::IsShareLocked(path.c_str()));
}

TEST_F(StorageTest, MalformedFilesFail) {
    const Cfb::Bytes large = Pattern(5000, 1);
    const Cfb::Bytes small = Pattern(100, 2);
    using Mutation = std::function<void(Cfb::File&)>;
    // `mutate` breaks one thing in a sound build of `spec`, and `stream` is the one then read, "s"
    // unless the case needs another.
    struct Case {
        const char* name;
        Cfb::Spec spec;
        Mutation mutate;
        const wchar_t* stream = L"s";
    };
    // One stream on each side of the cutoff: "s" (entry 1) runs over ten 512-byte sectors, "m"
    // (entry 2) over two mini sectors.
    const Cfb::Spec plain{3, {{u"s", large}, {u"m", small}}};
    const std::vector<Case> cases = {
        {"FAT cycle", plain,
         [](Cfb::File& f) {
             // The second sector points back to the first, so following the links never meets an
             // end mark.
             const uint32_t start = f.layout.streamStarts[0];
             Cfb::PutU32(f.bytes, f.layout.FatEntryOffset(start + 1), start);
         }},
        {"mini FAT cycle", plain,
         [](Cfb::File& f) {
             const uint32_t start = f.layout.streamStarts[1];
             Cfb::PutU32(f.bytes, f.layout.MiniFatEntryOffset(start), start);
         },
         L"m"},
        {"sector id past the FAT", plain,
         [](Cfb::File& f) {
             Cfb::PutU32(f.bytes, f.layout.EntryOffset(1) + Cfb::kEntryStart, 100000);
         }},
        // The FAT's one sector lists 128 sectors, the file holds fewer: a chain the FAT holds
        // may still run past the end of the file.
        {"sector id past the end", plain,
         [](Cfb::File& f) {
             // Ids 100 to 109 make ten linked sectors, just enough for 5,000 bytes. The chain is
             // complete by the FAT, and only the length of the file rules it out.
             Cfb::PutU32(f.bytes, f.layout.EntryOffset(1) + Cfb::kEntryStart, 100);
             for (uint32_t id = 100; id < 110; ++id)
                 Cfb::PutU32(f.bytes, f.layout.FatEntryOffset(id),
                             id + 1 < 110 ? id + 1 : 0xFFFFFFFE);
         }},
        {"FAT sector past the end", plain,
         [](Cfb::File& f) { Cfb::PutU32(f.bytes, 76, 0x00FFFFFF); }},
        {"directory past the end", plain,
         [](Cfb::File& f) { Cfb::PutU32(f.bytes, 48, 0x00FFFFFF); }},
        {"DIFAT loop",
         {3, {{u"s", large}}, 240},
         [](Cfb::File& f) {
             // The last slot of a DIFAT sector names the next one; here the first sector names
             // itself.
             const uint32_t difat = f.layout.difatSectors[0];
             Cfb::PutU32(f.bytes, f.layout.SectorOffset(difat) + f.layout.sectorSize - 4, difat);
         }},
        {"directory loop",
         {3, {{u"a", small}, {u"b", small}, {u"s", large}}},
         [](Cfb::File& f) {
             // "b" is the tree's top, "a" its left child.
             Cfb::PutU32(f.bytes, f.layout.EntryOffset(1) + Cfb::kEntryRight, 2);
         }},
        {"child id out of range", plain,
         [](Cfb::File& f) {
             Cfb::PutU32(f.bytes, f.layout.EntryOffset(0) + Cfb::kEntryChild, 1000);
         }},
        {"stream size beyond its chain", plain,
         [](Cfb::File& f) {
             // 50,000 bytes need 98 sectors of 512, while the chain has ten.
             Cfb::PutU64(f.bytes, f.layout.EntryOffset(1) + Cfb::kEntryStreamSize, 50000);
         }},
        {"mini stream beyond the root chain", plain,
         [](Cfb::File& f) {
             // The root entry's size is that of the mini stream. The read is of "s", which lies in
             // ordinary sectors, so the damage must be noticed even when the wanted stream does
             // not depend on it.
             Cfb::PutU64(f.bytes, f.layout.EntryOffset(0) + Cfb::kEntryStreamSize, 1 << 20);
         }},
        {"version 3 with 4096-byte sectors", plain,
         [](Cfb::File& f) { Cfb::PutU32(f.bytes, Cfb::kHeaderSectorShift, 12 | (6 << 16)); }},
        {"version 4 with 512-byte sectors",
         {4, {{u"s", large}}},
         [](Cfb::File& f) { Cfb::PutU32(f.bytes, Cfb::kHeaderSectorShift, 9 | (6 << 16)); }},
        {"truncated header", plain, [](Cfb::File& f) { f.bytes.resize(300); }},
        {"truncated tables", plain,
         [](Cfb::File& f) { f.bytes.resize(f.layout.SectorOffset(0) + 100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cfb::File file = Cfb::Build(c.spec);
        std::string read;
        // Whole, the file reads: the break alone makes it fail.
        ASSERT_EQ(S_OK, ReadStream(Write("good.cfb", file.bytes), c.stream, read));
        c.mutate(file);
        const fs::path path = Write("bad.cfb", file.bytes);
        const HRESULT result = ReadStream(path, c.stream, read);
        // Either code will do: which one comes back depends on whether the header or a later table
        // gives the damage away.
        EXPECT_TRUE(result == STG_E_DOCFILECORRUPT || result == STG_E_INVALIDHEADER) << result;
        // A failed open or read must not leave the file open and locked.
        EXPECT_FALSE(Platform::Win32::IsShareLocked(path.c_str()));
    }
}

}  // namespace
