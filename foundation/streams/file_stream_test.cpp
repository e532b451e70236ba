/*
 * Exercises FileStream on real files in a temporary directory, partly through the Stream wrapper
 * and partly through the raw IStream pointer, where exact status codes and counts can be seen. The
 * tests cover the ends of a file, error codes with their texts, seeking and resizing, cloning,
 * URLs and sharing between opens. Many of them set the last error or an output to a telltale value
 * first, so that a result which was never stored cannot pass.
 */
#include "foundation/streams/file_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/streams/mem_stream.h"
#include "foundation/text/conversions.h"
#include "platform/win/last_error.h"
#include "tests/child_process.h"
#include "tests/temp_dir.h"
#include "tests/text_helpers.h"

namespace {

using WexoTest::Wide;

using WexoPlatform::WexoStringT;
using WexoUtils::FileStream;
using WexoUtils::Stream;

std::wstring WidePath(const std::filesystem::path& p) { return p.wstring(); }

class FileStreamTest : public testing::Test {
protected:
    std::filesystem::path Make(const std::string& name, const std::string& content) {
        return dir_.Write(name, content);
    }
    // Share mode 0 keeps other opens out while the stream lives, and OPEN_ALWAYS creates the file
    // if it is missing.
    Stream OpenReadWrite(const std::filesystem::path& p, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
        return FileStream::Open(WidePath(p).c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS,
                                flags);
    }
    WexoTest::TempDir dir_;
};

TEST_F(FileStreamTest, ReadAtTheEndGivesNothingWithSuccess) {
    Stream s = FileStream::OpenForRead(WidePath(Make("a.txt", "hello")).c_str());
    ASSERT_TRUE(s);
    char buffer[10];
    uint64_t read = 0;
    EXPECT_TRUE(s.Read(buffer, sizeof buffer, read));
    // Ten bytes are asked for but the file has five; a short read is still a success.
    EXPECT_EQ(read, 5u);
    // Starts at 99, so the zero expected below must have been stored by the read.
    ULONG n = 99;
    IStream* raw = s;
    EXPECT_EQ(raw->Read(buffer, 10, &n), S_OK);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(raw->Read(nullptr, 10, &n), STG_E_INVALIDPOINTER);
    EXPECT_EQ(s.GetSize(), 5u);
}

TEST_F(FileStreamTest, WriteThroughOpenForReadIsAccessDeniedWithItsText) {
    Stream s = FileStream::OpenForRead(WidePath(Make("r.txt", "x")).c_str());
    ASSERT_TRUE(s);
    // Cleared so that the code checked below can only come from the write.
    SetLastError(0);
    IStream* raw = s;
    ULONG written = 7;
    EXPECT_EQ(raw->Write("y", 1, &written), STG_E_ACCESSDENIED);
    // The count is stored on a failed write too, replacing the 7.
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);  // the code stays for the caller
    EXPECT_EQ(Wide(s.GetLastErrorMessage()),
              Wide(WexoUtils::String::Utf8ToWide(std::strerror(EACCES))) + L"\r\n");
    // The seek inside SetSize works on a read-only handle; it is the cut that is denied.
    EXPECT_EQ(raw->SetSize(MakeULargeInteger(0)), STG_E_ACCESSDENIED);
}

TEST_F(FileStreamTest, OpenFailureLeavesTheErrorAndAnEmptyHandle) {
    SetLastError(0);
    EXPECT_FALSE(FileStream::OpenForRead(WidePath(dir_.path() / "missing").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A directory exists but does not open as a file, which gives a different code from a missing
    // name.
    EXPECT_FALSE(FileStream::OpenForRead(WidePath(dir_.path()).c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    const auto existing = Make("e.txt", "keep");
    // CREATE_NEW insists on making the file, so an existing one is an error.
    EXPECT_FALSE(FileStream::Open(WidePath(existing).c_str(), GENERIC_WRITE, 0, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

// A copy into a file on a full file system (a small tmpfs, where the system lets the test mount
// one) counts the bytes that reached the file; after space is freed, copying the rest from there
// leaves exactly the source in the file.
TEST_F(FileStreamTest, CopyOntoAFullFileSystemCountsWhatArrived) {
    const std::filesystem::path disk = dir_.path() / "disk";
    std::filesystem::create_directory(disk);
    // The disk holds 131072 bytes. The 40000 of filler leave at most 91072 for a source of 100000,
    // so the first copy must stop short; once the filler is gone, the whole source fits. The
    // function reports through its answer, where an empty text means success.
    const std::string answer = WexoTest::RunOnSmallTmpfs(disk, 128 * 1024, [&]() -> std::string {
        std::vector<uint8_t> data(100000);
        // The first term repeats every 256 bytes; the second adds one for each further 512, so
        // misplaced blocks show. Byte 0 is 0, while byte 512 is 3584 + 1, which is 1 in the low
        // eight bits.
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
        const std::filesystem::path filler = disk / "filler", file = disk / "copy";
        std::ofstream(filler, std::ios::binary) << std::string(40000, 'f');
        Stream source = WexoUtils::MemStream::CreateOnBytes(data.data(), data.size());
        uint64_t copied = 0;
        {
            // The inner scope closes the target before the file is read back for the comparison.
            Stream target = OpenReadWrite(file);
            if (source.CopyTo(target, &copied)) return "copied onto a full disk";
            if (copied != std::filesystem::file_size(file))
                return "counted " + std::to_string(copied) + " of " +
                       std::to_string(std::filesystem::file_size(file));
            // The failure names its reason: the system's text for a full disk.
            if (GetLastError() != ERROR_DISK_FULL ||
                Wide(target.GetLastErrorMessage()) !=
                    Wide(WexoUtils::GetSystemErrorMessage(ERROR_DISK_FULL, nullptr, 0x400)))
                return "no reason given";
            std::filesystem::remove(filler);
            uint64_t rest = 0;
            // The source may have been read further than the target could take, so it goes back to
            // the first byte that did not arrive. The target is not moved: it carries on where its
            // last write ended.
            if (source.Seek(static_cast<int64_t>(copied), STREAM_SEEK_SET) != copied ||
                !source.CopyTo(target, &rest) || copied + rest != data.size())
                return "the retry failed";
        }
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> stored{std::istreambuf_iterator<char>(in), {}};
        return stored == data ? "" : "the file holds other bytes";
    });
    if (WexoTest::IsSkip(answer)) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
}

TEST_F(FileStreamTest, SeekOriginsAndUnknownOrigin) {
    Stream s = OpenReadWrite(Make("s.txt", "0123456789"));
    ASSERT_TRUE(s);
    // In ten bytes, 3 back from the end is 7, 2 back from there is 5, and the last seek counts
    // from the start.
    EXPECT_EQ(s.Seek(-3, STREAM_SEEK_END), 7u);
    EXPECT_EQ(s.Seek(-2, STREAM_SEEK_CUR), 5u);
    EXPECT_EQ(s.Seek(1, STREAM_SEEK_SET), 1u);

    // Put a text in place, then check that an unknown origin leaves it alone.
    IStream* raw = s;
    ULARGE_INTEGER pos{};
    EXPECT_EQ(raw->Seek(MakeLargeInteger(-100), STREAM_SEEK_SET, &pos), E_FAIL);
    const std::wstring text = Wide(s.GetLastErrorMessage());
    EXPECT_FALSE(text.empty());
    // The origins run from 0 to 2, so 3 is the first unknown one.
    EXPECT_EQ(raw->Seek(MakeLargeInteger(0), 3, &pos), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(Wide(s.GetLastErrorMessage()), text);
    // Still the 1 from the last good seek: neither refused seek moved the position.
    EXPECT_EQ(s.GetPosition(), 1u);
}

TEST_F(FileStreamTest, SetSizeKeepsThePosition) {
    const auto path = Make("z.txt", "0123456789");
    Stream s = OpenReadWrite(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s.Seek(8, STREAM_SEEK_SET), 8u);
    EXPECT_TRUE(s.SetSize(4));
    // The position now lies past the end of the four bytes; it is kept, not pulled back to the new
    // size.
    EXPECT_EQ(s.GetPosition(), 8u);
    EXPECT_EQ(s.GetSize(), 4u);
    EXPECT_TRUE(s.SetSize(6));
    // Asked of the file system, not the stream, to show that the growth reached the file.
    EXPECT_EQ(std::filesystem::file_size(path), 6u);
    EXPECT_EQ(s.GetPosition(), 8u);
}

TEST_F(FileStreamTest, WriteStatAndCommit) {
    const auto path = dir_.path() / "w.bin";
    Stream s = FileStream::Open(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s.Write("abc", 3));
    IStream* raw = s;
    EXPECT_EQ(raw->Commit(0), S_OK);
    STATSTG st{};
    EXPECT_EQ(raw->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.type, STGTY_STREAM);
    EXPECT_EQ(st.cbSize.QuadPart, 3u);
    // File times count 100-nanosecond steps from 1601, so a present-day time has a nonzero high
    // half; zero would mean that the field was never filled.
    EXPECT_NE(st.mtime.dwHighDateTime, 0u);
    // The type and mode come from StreamBase::Stat, as FileStream adds only the size and the time.
    EXPECT_EQ(st.grfMode, STGM_SIMPLE | STGM_READWRITE);
}

TEST_F(FileStreamTest, DeleteOnCloseRemovesTheFileWithTheLastReference) {
    const auto path = dir_.path() / "temp.bin";
    Stream s = FileStream::Open(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW,
                                FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s.Write("data", 4));
    Stream clone = s.Clone();
    ASSERT_TRUE(clone);
    // Drops the first handle only; the clone's duplicate keeps the open alive, and with it the
    // file.
    s = Stream();
    EXPECT_TRUE(std::filesystem::exists(path)) << "a clone still holds the file";
    clone = Stream();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(FileStreamTest, CloneSharesThePosition) {
    Stream s = OpenReadWrite(Make("c.txt", "abcdef"));
    ASSERT_TRUE(s);
    IStream* raw = s;
    IStream* cloned = nullptr;
    ASSERT_EQ(raw->Clone(&cloned), S_OK);
    // Takes over the reference that Clone returned, so no extra Release is needed.
    Stream clone(cloned, false);
    EXPECT_EQ(raw->Clone(nullptr), STG_E_INVALIDPOINTER);

    char c = 0;
    EXPECT_TRUE(s.ReadExact(&c, 1));
    EXPECT_EQ(c, 'a');
    // Reading 'a' through one stream moved the other as well, because duplicated handles share one
    // file position.
    EXPECT_EQ(clone.GetPosition(), 1u);
    EXPECT_TRUE(clone.ReadExact(&c, 1));
    EXPECT_EQ(c, 'b');
    EXPECT_EQ(s.GetPosition(), 2u);
    // Both streams stand at 2, so this replaces 'c', and the whole text becomes "abXdef".
    EXPECT_TRUE(clone.Write("X", 1));
    // The clone must go on working after the original has closed its own handle.
    s = Stream();
    EXPECT_EQ(clone.Seek(0, STREAM_SEEK_SET), 0u);
    char all[6];
    EXPECT_TRUE(clone.ReadExact(all, 6));
    EXPECT_EQ(std::string(all, 6), "abXdef");
}

TEST_F(FileStreamTest, UrlAndInterfaces) {
    const auto path = Make("my file.txt", "u");
    Stream s = FileStream::OpenForRead(WidePath(path).c_str());
    ASSERT_TRUE(s);
    IStream* raw = s;
    WexoUtils::IStreamResourceLocator* locator = nullptr;
    ASSERT_EQ(raw->QueryInterface(WexoUtils::IID_IStreamResourceLocator,
                                  reinterpret_cast<void**>(&locator)),
              S_OK);
    const std::wstring url = Wide(locator->GetUrl());
    // Searching backwards from index 0 can match only at the very start, which makes this a prefix
    // test.
    EXPECT_EQ(url.rfind(L"file://", 0), 0u) << url;
    EXPECT_NE(url.find(L"my%20file.txt"), std::wstring::npos) << url;
    // QueryInterface raised the shared count to 2; the one left belongs to s.
    EXPECT_EQ(locator->Release(), 1u);
    EXPECT_TRUE(s.CanSeek());
    void* none = &none;
    EXPECT_EQ(raw->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    // A stream over a handle without a path has no URL.
    HANDLE h = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    auto* bare = new FileStream(h, nullptr);
    EXPECT_TRUE(bare->GetUrl().IsEmpty());
    // The destructor is protected, so the stream is freed by giving up its first reference, which
    // also closes the handle.
    bare->Release();
}

TEST_F(FileStreamTest, ShareModesAreHonouredAmongOpens) {
    const auto path = Make("lock.txt", "l");
    Stream exclusive = FileStream::Open(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(exclusive);
    EXPECT_FALSE(FileStream::OpenForRead(WidePath(path).c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Letting go of the exclusive stream closes its handle and ends the lock.
    exclusive = Stream();
    Stream reader = FileStream::OpenForRead(WidePath(path).c_str());
    EXPECT_TRUE(reader);
    // Opened while reader is still alive: both allow shared reading, so they do not exclude each
    // other.
    EXPECT_TRUE(FileStream::OpenForRead(WidePath(path).c_str()));
}

}  // namespace
