/*
 * Exercises the folder operations on real folders: sorted listing, creation with missing parents,
 * deletion, and moves within and across file systems. The fixture supplies the test folder, and At
 * turns a relative name into a full wide path. Tests lay out a tree, call the operation and look
 * at the disk, largely through std::filesystem. Conditions that a plain folder cannot give on
 * demand come from a memory-limited child process, threads released together, and injected file
 * faults.
 */
#include "foundation/io/directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/last_error.h"
#include "tests/access_override.h"
#include "tests/child_process.h"
#include "tests/file_faults.h"
#include "tests/folder_test.h"
#include "tests/text_helpers.h"

namespace {

namespace fs = std::filesystem;
namespace Directory = SystemIO::Directory;
using WexoTest::FileText;
using WexoTest::MakeReadOnly;
using WexoTest::Pattern;
using WexoTest::SetPermissions;
using WexoTest::Wide;

class DirectoryTest : public WexoTest::FolderTest {};

TEST_F(DirectoryTest, GetEntriesIsSortedWithoutDots) {
    dir.Write("b.txt", "b");
    dir.Write("a.txt", "a");
    dir.Write("C.txt", "c");
    fs::create_directory(dir.path() / "s");
    // Ordinal order compares character codes, so "C.txt" (0x43) comes before "a.txt" (0x61). The
    // sub-folder "s" is left out because files were asked for.
    EXPECT_EQ(Wide(Directory::GetEntries(Root().c_str(), false)),
              (std::vector<std::wstring>{At(L"C.txt"), At(L"a.txt"), At(L"b.txt")}));
    // A trailing separator on the folder must not be doubled in the returned paths.
    EXPECT_EQ(Wide(Directory::GetEntries((Root() + L"/").c_str(), true)),
              (std::vector<std::wstring>{At(L"s")}));
    EXPECT_TRUE(Directory::GetEntries(At(L"missing").c_str(), false).empty());
}

TEST_F(DirectoryTest, CreateMakesMissingParents) {
    // Starts as the opposite of what a failing call must leave, although this first call sets it
    // to true; the later calls show that Create resets it.
    bool created = true;
    EXPECT_TRUE(Directory::Create(At(L"x/y/z/").c_str(), &created));
    EXPECT_TRUE(created);
    EXPECT_TRUE(fs::is_directory(dir.path() / "x" / "y" / "z"));
    // The backslash counts as a separator. The folder already exists, so the walk finds nothing
    // missing and created stays at its initial false.
    EXPECT_TRUE(Directory::Create(At(L"x\\y").c_str(), &created));
    EXPECT_FALSE(created);

    dir.Write("file", "f");
    // The walk passes "file" because it is no folder, then mkdir on it fails with EEXIST. Create
    // accepts that error only when a folder is there, so the call fails.
    EXPECT_FALSE(Directory::Create(At(L"file/sub").c_str(), &created));
    EXPECT_FALSE(created);
    // A name without a separator has no parent folder from which the walk could go on.
    EXPECT_FALSE(Directory::Create(L"relative", &created));
    EXPECT_TRUE(Directory::Exists(At(L"x/y/z/").c_str()));
    EXPECT_FALSE(Directory::Exists(At(L"file").c_str()));
}

// A path longer than the system takes is refused with its reason before any work, in little
// memory (a child under an address-space limit); a deep path it does take is made whole.
TEST_F(DirectoryTest, CreateRefusesTooLongPathsAndMakesDeepOnes) {
    std::wstring huge = At(L"h");
    while (huge.size() < 100000) huge += L"/abcdefghi";
    const std::string answer = WexoTest::RunInChild(
        [&]() -> std::string {
            bool created = true;
            // Clears the reason first, so that the code read after the call can only come from the
            // call.
            SetLastError(ERROR_SUCCESS);
            if (Directory::Create(huge.c_str(), &created)) return "made a 100k path";
            if (created) return "said it made one";
            if (GetLastError() != ERROR_FILENAME_EXCED_RANGE)
                return "reason " + std::to_string(GetLastError());
            // An empty answer means success; any other text says which step went wrong in the
            // child.
            return {};
        },
        64 << 20);
    EXPECT_EQ(answer, "");
    // Not even the first missing folder may be made, since the length is tested before the walk.
    EXPECT_FALSE(fs::exists(dir.path() / "h"));

    // Each step adds 10 characters until at least 3000 are reached, which gives about 300 missing
    // levels and still stays below the 4096 bytes of PATH_MAX on Linux.
    std::wstring deep = At(L"d");
    while (deep.size() < 3000) deep += L"/ddddddddd";
    bool created = false;
    EXPECT_TRUE(Directory::Create(deep.c_str(), &created));
    EXPECT_TRUE(created);
    EXPECT_TRUE(Directory::Exists(deep.c_str()));
    // The last name ".." stands for the folder that holds it, so "x" is what gets created,
    // although the path as a whole names the existing parent.
    EXPECT_TRUE(Directory::Create((deep + L"/x/..").c_str(), &created));
    EXPECT_TRUE(Directory::Exists((deep + L"/x").c_str()));
}

TEST_F(DirectoryTest, CreateRacingAnotherCreatorAnswersTrue) {
    // Callers that start together race between the existence test and mkdir; every one must
    // see the folder made, and exactly one made it.
    constexpr int kRounds = 50, kCallers = 4;
    for (int round = 0; round < kRounds; ++round) {
        // Three levels are missing in each round, so callers can collide at any of them. Only the
        // last level decides created, because Create overwrites the flag at each folder it makes.
        const std::wstring path = At(L"r" + std::to_wstring(round) + L"/a/b");
        std::latch start(kCallers);
        // Each thread writes only its own element, and the arrays are read after the joins, so no
        // lock is needed.
        bool ok[kCallers], created[kCallers];
        std::vector<std::thread> callers;
        for (int i = 0; i < kCallers; ++i)
            callers.emplace_back([&, i] {
                start.arrive_and_wait();
                ok[i] = Directory::Create(path.c_str(), &created[i]);
            });
        for (auto& t : callers) t.join();
        EXPECT_EQ(std::count(ok, ok + kCallers, true), kCallers) << round;
        EXPECT_EQ(std::count(created, created + kCallers, true), 1) << round;
    }
    bool created = true;
    dir.Write("taken", "a file, not a folder");
    // EEXIST from mkdir is forgiven for a folder made by another caller, but not for a file of
    // that name.
    EXPECT_FALSE(Directory::Create(At(L"taken").c_str(), &created));
    EXPECT_FALSE(created);
}

TEST_F(DirectoryTest, DeleteHonoursReadOnlyAndForce) {
    dir.Write("t/a.txt", "a");
    dir.Write("t/sub/ro.txt", "r");
    dir.Write("t/z.txt", "z");
    MakeReadOnly(dir.path() / "t" / "sub" / "ro.txt");
    // The walk goes in ordinal order: a.txt is deleted, then sub is entered and its read-only file
    // stops everything, so z.txt is never reached.
    EXPECT_FALSE(Directory::Delete(At(L"t").c_str(), false));
    EXPECT_TRUE(fs::exists(dir.path() / "t" / "sub" / "ro.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "t" / "a.txt"));  // deleted before the failure
    EXPECT_TRUE(fs::exists(dir.path() / "t" / "z.txt"));   // the walk stopped there

    EXPECT_TRUE(Directory::Delete(At(L"t/").c_str(), true));
    EXPECT_FALSE(fs::exists(dir.path() / "t"));
    // The folder is gone by now, and deleting a missing folder is a failure even with force.
    EXPECT_FALSE(Directory::Delete(At(L"t").c_str(), true));

    fs::create_directory(dir.path() / "empty");
    // DeleteContents succeeds with nothing to delete and leaves the folder itself, which Remove
    // then takes.
    EXPECT_TRUE(Directory::DeleteContents(At(L"empty").c_str(), false));
    EXPECT_TRUE(Directory::Remove(At(L"empty").c_str()));
}

TEST_F(DirectoryTest, DeleteRemovesLinksWithoutFollowingThem) {
    dir.Write("sibling/keep.txt", "keep");
    dir.Write("tree/own.txt", "own");
    fs::create_directory_symlink(dir.path() / "sibling", dir.path() / "tree" / "link");
    fs::create_symlink(dir.path() / "sibling" / "keep.txt", dir.path() / "tree" / "file-link");
    EXPECT_EQ(Wide(Directory::GetEntries(At(L"tree").c_str(), true)),
              (std::vector<std::wstring>{At(L"tree/link")}));  // a link to a folder lists as one
    // Works without force because the read-only test is skipped for links.
    EXPECT_TRUE(Directory::Delete(At(L"tree").c_str(), false));
    EXPECT_FALSE(fs::exists(dir.path() / "tree"));
    EXPECT_EQ(FileText(dir.path() / "sibling" / "keep.txt"), "keep");
}

TEST_F(DirectoryTest, Move) {
    dir.Write("from/a.txt", "a");
    fs::create_directory(dir.path() / "existing");
    dir.Write("file", "f");
    EXPECT_FALSE(Directory::Move(At(L"from").c_str(), At(L"existing").c_str()));
    // The target is not a folder, so Move gets as far as the rename, and the system refuses to put
    // a folder over a file.
    EXPECT_FALSE(Directory::Move(At(L"from").c_str(), At(L"file").c_str()));
    EXPECT_FALSE(Directory::Move(At(L"missing").c_str(), At(L"to").c_str()));
    EXPECT_TRUE(Directory::Move(At(L"from/").c_str(), At(L"to/").c_str()));
    EXPECT_EQ(FileText(dir.path() / "to" / "a.txt"), "a");
    EXPECT_FALSE(fs::exists(dir.path() / "from"));
}

TEST_F(DirectoryTest, MoveAcrossFileSystems) {
    // A real cross-device rename needs two file systems; without them the test has nothing to
    // show.
    if (!fs::is_directory("/dev/shm") || WexoTest::SameFileSystem("/dev/shm", dir.path()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    WexoTest::TempDir other;  // under $TMPDIR; the source goes to /dev/shm
    WexoTest::TempDir shm("/dev/shm");
    const fs::path source = shm.path() / "tree";
    fs::create_directories(source / "sub");
    std::ofstream(source / "sub" / "f.txt") << "data";
    // The link text is relative, so the copied link leads to the copied file once the source is
    // gone.
    fs::create_symlink("sub/f.txt", source / "link");
    const std::wstring target = At(L"moved");
    EXPECT_TRUE(Directory::Move(source.wstring().c_str(), target.c_str()));
    EXPECT_EQ(FileText(dir.path() / "moved" / "sub" / "f.txt"), "data");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "moved" / "link"));
    EXPECT_FALSE(fs::exists(source));
}

// A move across file systems that fails at any byte of its copy leaves no partial tree, also
// when the copy holds a read-only folder, and the source as it was; the move then completes.
// When the whole copy is made but the source cannot be deleted, the move fails with the reason
// and both trees stay, as with mv.
TEST_F(DirectoryTest, MoveAcrossFileSystemsThatFailsLeavesNoPartialTree) {
    // The read-only folder below must really refuse changes, which it would not do for a process
    // that may bypass permission bits, as root may.
    WexoTest::WithoutAccessOverride plain;
    ASSERT_TRUE(plain.Active());
    const std::string y = Pattern(700, 'y'), x = Pattern(1000, 'x'), b = Pattern(5000, 'b');
    const auto check_tree = [&](const fs::path& root) {
        EXPECT_EQ(FileText(root / "a" / "sub" / "y.txt"), y);
        EXPECT_EQ(FileText(root / "a" / "x.txt"), x);
        EXPECT_EQ(FileText(root / "b.txt"), b);
    };
    // Files are copied in the order y (700 bytes), x (1000), b (5000), so they end at 700, 1700
    // and 6700. The budgets fail the copy at the first byte, at the last byte of each file, and at
    // the first byte of the next one. From 1700 on, folder "a" is already complete and read-only
    // in the copy, so taking it back needs its permissions opened.
    for (uint64_t budget : {0, 1, 699, 700, 1699, 1700, 6699}) {
        SCOPED_TRACE(budget);
        WexoTest::TempDir tree;
        const fs::path from = tree.path() / "from", to = tree.path() / "to";
        tree.Write("from/a/sub/y.txt", y);
        tree.Write("from/a/x.txt", x);
        tree.Write("from/b.txt", b);
        SetPermissions(from / "a", static_cast<fs::perms>(0555));
        {
            WexoTest::FileFaults faults;
            faults.byteBudget = budget;
            // One rename that answers as if it crossed devices sends Move into its copy branch,
            // although both paths are in one folder.
            faults.crossDeviceRenames = 1;
            SetLastError(ERROR_SUCCESS);
            EXPECT_FALSE(Directory::Move(from.wstring().c_str(), to.wstring().c_str()));
            // The reason must be that of the failed copy, not of the cleanup after it; Move saves
            // errno around the cleanup.
            EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
        }
        EXPECT_FALSE(fs::exists(to));
        check_tree(from);

        // Removing entries needs write permission on their folder, so the source must be opened
        // before the second move can delete it.
        SetPermissions(from / "a", static_cast<fs::perms>(0755));
        WexoTest::FileFaults cross;
        cross.crossDeviceRenames = 1;
        EXPECT_TRUE(Directory::Move(from.wstring().c_str(), to.wstring().c_str()));
        check_tree(to);
        EXPECT_FALSE(fs::exists(from));
    }

    WexoTest::TempDir tree;
    const fs::path from = tree.path() / "from", to = tree.path() / "to";
    tree.Write("from/a/x.txt", x);
    tree.Write("from/a/sub/y.txt", y);
    tree.Write("from/b.txt", b);
    SetPermissions(from / "a", static_cast<fs::perms>(0555));
    WexoTest::FileFaults cross;
    cross.crossDeviceRenames = 1;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(Directory::Move(from.wstring().c_str(), to.wstring().c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    check_tree(to);
    // Only x.txt is checked in the source. The deletion enters "sub" first, which is writable, so
    // y.txt goes; then "sub" cannot be removed from the read-only "a", and the walk stops before
    // x.txt.
    EXPECT_EQ(FileText(from / "a" / "x.txt"), x);
}

}  // namespace
