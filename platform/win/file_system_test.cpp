/*
 * Exercises the file calls against real files in a temporary folder: partial and failing writes,
 * the size limit of whole-file reads, refused copies, and links. Write faults come from a hook
 * that shrinks the requested size or returns an errno value. Tests that check a particular errno
 * set it to 0 first, so a value left by an earlier call cannot pass for the expected one.
 */
#include "platform/win/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "platform/win/file_api.h"
#include "tests/temp_dir.h"

namespace {

using namespace Platform::Win32;

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Restores the empty fault hook whatever the test did with it.
struct HookGuard {
    // The hook is shared state outside the test, so the destructor clears it even when an ASSERT
    // leaves the test early.
    explicit HookGuard(FileFaultHook hook) { SetFileFaultHook(hook); }
    ~HookGuard() { SetFileFaultHook(nullptr); }
};

TEST(FileSystemTest, WritesGoOnAfterShortWritesAndFailWithoutProgress) {
    WexoTest::TempDir dir;
    const auto path = dir.Write("out", "");
    const std::string text(1000, 'x');
    struct Case {
        FileFaultHook hook;
        bool ok;
        size_t done;
    };
    // The first hook lets 7 bytes through at a time, so 1000 bytes take 142 writes of 7 and one of
    // 6. The second allows no bytes yet reports no error, which must end in failure and not in an
    // endless loop. The third fails outright.
    const Case cases[] = {
        {[](FileCall, size_t& size) {
             size = std::min<size_t>(size, 7);
             return 0;
         },
         true, 1000},
        {[](FileCall, size_t& size) {
             size = 0;
             return 0;
         },
         false, 0},
        {[](FileCall, size_t&) { return ENOSPC; }, false, 0},
    };
    for (const Case& c : cases) {
        HookGuard guard(c.hook);
        // CREATE_ALWAYS empties the file, so each case starts without the bytes of the one before.
        HANDLE h = CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_WRITE, 0,
                               nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // Starts at a value no case expects, which shows that WriteAll sets the count itself, also
        // on failure.
        size_t done = 99;
        errno = 0;
        EXPECT_EQ(WriteAll(FileDescriptor(h), text.data(), text.size(), done), c.ok);
        EXPECT_EQ(done, c.done);
        if (!c.ok) {
            EXPECT_NE(errno, 0);  // every failure carries a reason
        }
        CloseHandle(h);
    }
    // The last case reopened the file, which emptied it, and then wrote nothing.
    EXPECT_EQ(Contents(path), "");
}

TEST(FileSystemTest, ReadSmallFileRefusesLargeFilesAndFolders) {
    WexoTest::TempDir dir;
    const auto file = dir.Write("small", "12345");
    std::vector<uint8_t> bytes;
    // The limit is inclusive: 5 bytes pass with a limit of 5 and are refused with 4.
    ASSERT_TRUE(ReadSmallFile(file.c_str(), 5, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "12345");
    EXPECT_FALSE(ReadSmallFile(file.c_str(), 4, bytes));
    // A folder can be opened for reading, so it is the check for a regular file that refuses it
    // here, well within the limit.
    EXPECT_FALSE(ReadSmallFile(dir.path().c_str(), 1 << 20, bytes));
    EXPECT_FALSE(ReadSmallFile((dir.path() / "missing").c_str(), 1 << 20, bytes));
}

TEST(FileSystemTest, CopyKeepsBytesAndRefusesItselfAndExistingTargets) {
    WexoTest::TempDir dir;
    const auto from = dir.Write("from", "content");
    const auto to = dir.path() / "to";
    ASSERT_TRUE(CopyFileBytes(from.c_str(), to.c_str(), false));
    EXPECT_EQ(Contents(to), "content");
    errno = 0;
    EXPECT_FALSE(CopyFileBytes(from.c_str(), to.c_str(), false));
    EXPECT_EQ(errno, EEXIST);
    errno = 0;
    // Overwriting is allowed here, so only the identity check keeps the source from being
    // truncated; its contents are compared below.
    EXPECT_FALSE(CopyFileBytes(from.c_str(), from.c_str(), true));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(Contents(from), "content");
    errno = 0;
    EXPECT_FALSE(CopyFileBytes(dir.path().c_str(), (dir.path() / "folder").c_str(), true));
    EXPECT_EQ(errno, EISDIR);
}

TEST(FileSystemTest, StatusAndAttributesOfLinks) {
    WexoTest::TempDir dir;
    const auto file = dir.Write("file", "abc");
    const auto link = dir.path() / "link";
    // The link leads to the folder, so the two queries below must differ: Link for the entry
    // itself, Folder when followed.
    ASSERT_TRUE(MakeLink(dir.path().c_str(), link.c_str()));
    EntryStatus status;
    ASSERT_TRUE(StatusOf(link.c_str(), false, status));
    EXPECT_EQ(status.kind, EntryKind::Link);
    ASSERT_TRUE(StatusOf(link.c_str(), true, status));
    EXPECT_EQ(status.kind, EntryKind::Folder);
    EXPECT_EQ(AttributesOf(link.c_str()), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    std::string target;
    ASSERT_TRUE(ReadLinkText(link.c_str(), target));
    EXPECT_EQ(target, dir.path().string());
    ASSERT_TRUE(SetPermissions(file.c_str(), 0444));
    // Mode 0444 has the owner's write bit clear. READONLY then stands alone, since NORMAL is
    // reported only when nothing else applies.
    EXPECT_EQ(AttributesOf(file.c_str()), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(StatusOf(file.c_str(), false, status));
    EXPECT_EQ(status.size, 3u);
    EXPECT_EQ(status.permissions, 0444u);
    EXPECT_EQ(AttributesOf(""), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
