#include "foundation/io/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/io/directory.h"
#include "foundation/io/file_find.h"
#include "foundation/io/path.h"
#include "foundation/io/shortcut.h"
#include "foundation/io/wildcard.h"
#include "platform/win/file_share.h"
#include "platform/win/last_error.h"
#include "tests/access_override.h"
#include "tests/child_process.h"
#include "tests/current_folder.h"
#include "tests/file_faults.h"
#include "tests/temp_dir.h"
#include "tests/text_helpers.h"

namespace {

using WexoTest::Wide;

namespace fs = std::filesystem;
using String = WexoPlatform::WexoStringT<wchar_t>;
namespace Directory = SystemIO::Directory;
namespace File = SystemIO::File;


std::vector<std::wstring> Ws(const std::vector<String>& v) {
    std::vector<std::wstring> out;
    for (const auto& s : v) out.push_back(Wide(s));
    return out;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void MakeReadOnly(const fs::path& p) { chmod(p.c_str(), 0444); }

class Folders : public ::testing::Test {
protected:
    WexoTest::TempDir dir;
    std::wstring Root() const { return dir.path().wstring(); }
    std::wstring At(const std::wstring& relative) const { return Root() + L"/" + relative; }
};

TEST(Wildcard, Matches) {
    const struct {
        const wchar_t* name;
        const wchar_t* pattern;
        bool match;
    } cases[] = {
        {L"a.txt", L"*.*", true},
        {L"README", L"*.*", true},
        {L"README", L"*", true},
        {L"a.TXT", L"*.txt", true},
        {L"a.txt", L"*.TXT", true},
        {L"a.txtx", L"*.txt", false},
        {L"ab", L"a?", true},
        {L"a", L"a?", false},
        {L"abc", L"a*c", true},
        {L"abcbc", L"a*bc", true},
        {L"abcb", L"a*bc", false},
        {L"x.tar.gz", L"*.gz", true},
        {L"abc", L"a*.*", true},
        {L"file", L"FILE", true},
        {L"", L"*", true},
        {L"", L"?", false},
        {L"aaaaaaaaaaaaaaaaaaaaaaaab", L"*a*a*a*a*a*a*c", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemIO::Wildcard::Matches(c.name, c.pattern), c.match)
            << c.name << L" ~ " << c.pattern;
}

TEST_F(Folders, GetEntriesIsSortedWithoutDots) {
    dir.Write("b.txt", "b");
    dir.Write("a.txt", "a");
    dir.Write("C.txt", "c");
    fs::create_directory(dir.path() / "s");
    EXPECT_EQ(Ws(Directory::GetEntries(Root().c_str(), false)),
              (std::vector<std::wstring>{At(L"C.txt"), At(L"a.txt"), At(L"b.txt")}));
    EXPECT_EQ(Ws(Directory::GetEntries((Root() + L"/").c_str(), true)),
              (std::vector<std::wstring>{At(L"s")}));
    EXPECT_TRUE(Directory::GetEntries(At(L"missing").c_str(), false).empty());
}

TEST_F(Folders, FileFindLoopReportsTheLastEntry) {
    dir.Write("one.txt", "1");
    dir.Write("two.txt", "2");
    dir.Write("skip.dat", "3");
    WexoUtils::FileFind find(true);
    std::vector<std::wstring> names, titles;
    bool more = find.Find((Root() + L"\\*.TXT").c_str());
    EXPECT_TRUE(more);
    while (more) {
        more = find.FindNext();
        names.push_back(Wide(find.GetName()));
        titles.push_back(Wide(find.GetTitle()));
        EXPECT_EQ(Wide(find.GetPath()), At(Wide(find.GetName())));
        EXPECT_EQ(Wide(find.GetFolder()), Root() + L"/");
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"one.txt", L"two.txt"}));
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"one", L"two"}));
    EXPECT_FALSE(find.FindNext());
    EXPECT_EQ(Wide(find.GetName()), L"two.txt");  // the last entry stays current

    EXPECT_FALSE(find.Find(L""));
    EXPECT_FALSE(find.Find((Root() + L"/*.none").c_str()));

    WexoUtils::FileFind with_dots(false);
    more = with_dots.Find((Root() + L"/*").c_str());
    std::vector<std::wstring> all;
    while (more) {
        more = with_dots.FindNext();
        if (with_dots.IsDots()) all.push_back(Wide(with_dots.GetName()));
    }
    EXPECT_EQ(all, (std::vector<std::wstring>{L".", L".."}));
}

TEST_F(Folders, FileFindTakesRelativeSpecsFromTheCurrentFolder) {
    dir.Write("b.txt", "b");
    dir.Write("sub/c.txt", "c");
    WexoTest::CurrentFolder cd(dir.path());
    const std::wstring here = fs::current_path().wstring();  // as getcwd spells it
    const struct {
        const wchar_t* spec;
        std::wstring first;
    } cases[] = {
        {nullptr, here + L"/b.txt"},  // "*.*"
        {L"sub/*.txt", here + L"/sub/c.txt"},
        {L"./sub/../b.*", here + L"/b.txt"},
    };
    for (const auto& c : cases) {
        WexoUtils::FileFind find(true);
        ASSERT_TRUE(find.Find(c.spec)) << (c.spec ? c.spec : L"null");
        find.FindNext();
        EXPECT_EQ(Wide(find.GetPath()), c.first) << (c.spec ? c.spec : L"null");
    }
}

TEST_F(Folders, CreateMakesMissingParents) {
    bool created = true;
    EXPECT_TRUE(Directory::Create(At(L"x/y/z/").c_str(), &created));
    EXPECT_TRUE(created);
    EXPECT_TRUE(fs::is_directory(dir.path() / "x" / "y" / "z"));
    EXPECT_TRUE(Directory::Create(At(L"x\\y").c_str(), &created));
    EXPECT_FALSE(created);

    dir.Write("file", "f");
    EXPECT_FALSE(Directory::Create(At(L"file/sub").c_str(), &created));
    EXPECT_FALSE(created);
    EXPECT_FALSE(Directory::Create(L"relative", &created));
    EXPECT_TRUE(Directory::Exists(At(L"x/y/z/").c_str()));
    EXPECT_FALSE(Directory::Exists(At(L"file").c_str()));
}

// A path longer than the system takes is refused with its reason before any work, in little
// memory (a child under an address-space limit); a deep path it does take is made whole.
TEST_F(Folders, CreateRefusesTooLongPathsAndMakesDeepOnes) {
    std::wstring huge = At(L"h");
    while (huge.size() < 100000) huge += L"/abcdefghi";
    const std::string answer = WexoTest::RunInChild(
        [&]() -> std::string {
            bool created = true;
            SetLastError(ERROR_SUCCESS);
            if (Directory::Create(huge.c_str(), &created)) return "made a 100k path";
            if (created) return "said it made one";
            if (GetLastError() != ERROR_FILENAME_EXCED_RANGE)
                return "reason " + std::to_string(GetLastError());
            return {};
        },
        64 << 20);
    EXPECT_EQ(answer, "");
    EXPECT_FALSE(fs::exists(dir.path() / "h"));

    std::wstring deep = At(L"d");
    while (deep.size() < 3000) deep += L"/ddddddddd";
    bool created = false;
    EXPECT_TRUE(Directory::Create(deep.c_str(), &created));
    EXPECT_TRUE(created);
    EXPECT_TRUE(Directory::Exists(deep.c_str()));
    EXPECT_TRUE(Directory::Create((deep + L"/x/..").c_str(), &created));
    EXPECT_TRUE(Directory::Exists((deep + L"/x").c_str()));
}

TEST_F(Folders, CreateRacingAnotherCreatorAnswersTrue) {
    // Callers that start together race between the existence test and mkdir; every one must
    // see the folder made, and exactly one made it.
    constexpr int kRounds = 50, kCallers = 4;
    for (int round = 0; round < kRounds; ++round) {
        const std::wstring path = At(L"r" + std::to_wstring(round) + L"/a/b");
        std::latch start(kCallers);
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
    EXPECT_FALSE(Directory::Create(At(L"taken").c_str(), &created));
    EXPECT_FALSE(created);
}

TEST_F(Folders, DeleteHonoursReadOnlyAndForce) {
    dir.Write("t/a.txt", "a");
    dir.Write("t/sub/ro.txt", "r");
    dir.Write("t/z.txt", "z");
    MakeReadOnly(dir.path() / "t" / "sub" / "ro.txt");
    EXPECT_FALSE(Directory::Delete(At(L"t").c_str(), false));
    EXPECT_TRUE(fs::exists(dir.path() / "t" / "sub" / "ro.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "t" / "a.txt"));  // deleted before the failure
    EXPECT_TRUE(fs::exists(dir.path() / "t" / "z.txt"));   // the walk stopped there

    EXPECT_TRUE(Directory::Delete(At(L"t/").c_str(), true));
    EXPECT_FALSE(fs::exists(dir.path() / "t"));
    EXPECT_FALSE(Directory::Delete(At(L"t").c_str(), true));

    fs::create_directory(dir.path() / "empty");
    EXPECT_TRUE(Directory::DeleteContents(At(L"empty").c_str(), false));
    EXPECT_TRUE(Directory::Remove(At(L"empty").c_str()));
}

TEST_F(Folders, DeleteRemovesLinksWithoutFollowingThem) {
    dir.Write("sibling/keep.txt", "keep");
    dir.Write("tree/own.txt", "own");
    fs::create_directory_symlink(dir.path() / "sibling", dir.path() / "tree" / "link");
    fs::create_symlink(dir.path() / "sibling" / "keep.txt", dir.path() / "tree" / "file-link");
    EXPECT_EQ(Ws(Directory::GetEntries(At(L"tree").c_str(), true)),
              (std::vector<std::wstring>{At(L"tree/link")}));  // a link to a folder lists as one
    EXPECT_TRUE(Directory::Delete(At(L"tree").c_str(), false));
    EXPECT_FALSE(fs::exists(dir.path() / "tree"));
    EXPECT_EQ(Read(dir.path() / "sibling" / "keep.txt"), "keep");
}

std::string Pattern(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 + (i >> 10));
    return bytes;
}

TEST_F(Folders, Move) {
    dir.Write("from/a.txt", "a");
    fs::create_directory(dir.path() / "existing");
    dir.Write("file", "f");
    EXPECT_FALSE(Directory::Move(At(L"from").c_str(), At(L"existing").c_str()));
    EXPECT_FALSE(Directory::Move(At(L"from").c_str(), At(L"file").c_str()));
    EXPECT_FALSE(Directory::Move(At(L"missing").c_str(), At(L"to").c_str()));
    EXPECT_TRUE(Directory::Move(At(L"from/").c_str(), At(L"to/").c_str()));
    EXPECT_EQ(Read(dir.path() / "to" / "a.txt"), "a");
    EXPECT_FALSE(fs::exists(dir.path() / "from"));
}

TEST_F(Folders, MoveAcrossFileSystems) {
    struct stat a, b;
    if (stat("/dev/shm", &a) != 0 || stat(dir.path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    WexoTest::TempDir other;  // under $TMPDIR; the source goes to /dev/shm
    std::string pattern = "/dev/shm/wexo-move-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path source = fs::path(pattern) / "tree";
    fs::create_directories(source / "sub");
    std::ofstream(source / "sub" / "f.txt") << "data";
    fs::create_symlink("sub/f.txt", source / "link");
    const std::wstring target = At(L"moved");
    EXPECT_TRUE(Directory::Move(source.wstring().c_str(), target.c_str()));
    EXPECT_EQ(Read(dir.path() / "moved" / "sub" / "f.txt"), "data");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "moved" / "link"));
    EXPECT_FALSE(fs::exists(source));
    fs::remove_all(pattern);
}

// A move across file systems that fails at any byte of its copy leaves no partial tree, also
// when the copy holds a read-only folder, and the source as it was; the move then completes.
// When the whole copy is made but the source cannot be deleted, the move fails with the reason
// and both trees stay, as with mv.
TEST_F(Folders, MoveAcrossFileSystemsThatFailsLeavesNoPartialTree) {
    WexoTest::WithoutAccessOverride plain;
    ASSERT_TRUE(plain.Active());
    const std::string y = Pattern(700, 'y'), x = Pattern(1000, 'x'), b = Pattern(5000, 'b');
    const auto check_tree = [&](const fs::path& root) {
        EXPECT_EQ(Read(root / "a" / "sub" / "y.txt"), y);
        EXPECT_EQ(Read(root / "a" / "x.txt"), x);
        EXPECT_EQ(Read(root / "b.txt"), b);
    };
    for (uint64_t budget : {0, 1, 699, 700, 1699, 1700, 6699}) {
        SCOPED_TRACE(budget);
        WexoTest::TempDir tree;
        const fs::path from = tree.path() / "from", to = tree.path() / "to";
        tree.Write("from/a/sub/y.txt", y);
        tree.Write("from/a/x.txt", x);
        tree.Write("from/b.txt", b);
        chmod((from / "a").c_str(), 0555);
        {
            WexoTest::FileFaults faults;
            faults.byteBudget = budget;
            faults.crossDeviceRenames = 1;
            SetLastError(ERROR_SUCCESS);
            EXPECT_FALSE(Directory::Move(from.wstring().c_str(), to.wstring().c_str()));
            EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
        }
        EXPECT_FALSE(fs::exists(to));
        check_tree(from);

        chmod((from / "a").c_str(), 0755);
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
    chmod((from / "a").c_str(), 0555);
    WexoTest::FileFaults cross;
    cross.crossDeviceRenames = 1;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(Directory::Move(from.wstring().c_str(), to.wstring().c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    check_tree(to);
    EXPECT_EQ(Read(from / "a" / "x.txt"), x);
}

TEST_F(Folders, IsLockedSeesOpensOfThisLibrary) {
    const fs::path file = dir.Write("held.bin", "x");
    EXPECT_FALSE(File::IsLocked(file.wstring().c_str()));
    EXPECT_FALSE(File::IsLocked(Root().c_str()));
    EXPECT_FALSE(File::IsLocked(At(L"missing").c_str()));

    const int writer = open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_TRUE(Platform::Win32::AcquireShareLock(writer, GENERIC_WRITE, FILE_SHARE_READ));
    EXPECT_TRUE(File::IsLocked(file.wstring().c_str()));
    close(writer);
    EXPECT_FALSE(File::IsLocked(file.wstring().c_str()));

    // Readers that share reading coexist; a writer that shares nothing keeps them out.
    const int r1 = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const int r2 = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_TRUE(Platform::Win32::AcquireShareLock(r1, GENERIC_READ, FILE_SHARE_READ));
    EXPECT_TRUE(Platform::Win32::AcquireShareLock(r2, GENERIC_READ, FILE_SHARE_READ));
    const int w = open(file.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_FALSE(Platform::Win32::AcquireShareLock(w, GENERIC_WRITE, 0));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(File::IsLocked(file.wstring().c_str()));
    close(r1);
    close(r2);
    close(w);
}

TEST_F(Folders, ReplaceWithBackup) {
    const fs::path target = dir.Write("doc.txt", "old");
    const auto names = [this](int i) {
        return String(At(L"doc.bak" + std::to_wstring(i)).c_str());
    };

    // No backups: the new file takes the target's place.
    dir.Write("new1", "one");
    EXPECT_TRUE(File::ReplaceWithBackup(At(L"new1").c_str(), target.wstring().c_str(), 0, {}));
    EXPECT_EQ(Read(target), "one");
    EXPECT_FALSE(fs::exists(dir.path() / "new1"));

    // Two backup names: the first is read-only and left alone, the second gets the copy.
    dir.Write("doc.bak0", "locked backup");
    MakeReadOnly(dir.path() / "doc.bak0");
    dir.Write("doc.bak1", "older backup");
    const fs::path fresh = dir.Write("new2", "two");
    MakeReadOnly(fresh);  // a read-only new file is made writable in its new place
    EXPECT_TRUE(
        File::ReplaceWithBackup(fresh.wstring().c_str(), target.wstring().c_str(), 2, names));
    EXPECT_EQ(Read(target), "two");
    EXPECT_EQ(Read(dir.path() / "doc.bak0"), "locked backup");
    EXPECT_EQ(Read(dir.path() / "doc.bak1"), "one");
    EXPECT_FALSE(File::IsLocked(target.wstring().c_str()));

    // No usable backup name: nothing changes.
    MakeReadOnly(dir.path() / "doc.bak1");
    dir.Write("new3", "three");
    EXPECT_FALSE(File::ReplaceWithBackup(At(L"new3").c_str(), target.wstring().c_str(), 2, names));
    EXPECT_EQ(Read(target), "two");
    EXPECT_TRUE(fs::exists(dir.path() / "new3"));

    // A read-only target, a missing new file or a folder: refused, nothing changes.
    MakeReadOnly(target);
    EXPECT_FALSE(File::ReplaceWithBackup(At(L"new3").c_str(), target.wstring().c_str(), 0, {}));
    EXPECT_EQ(Read(target), "two");
    chmod(target.c_str(), 0644);
    EXPECT_FALSE(File::ReplaceWithBackup(At(L"none").c_str(), target.wstring().c_str(), 0, {}));
    EXPECT_FALSE(File::ReplaceWithBackup(Root().c_str(), target.wstring().c_str(), 0, {}));
    EXPECT_EQ(Read(target), "two");

    EXPECT_THROW(File::ReplaceWithBackup(At(L"new3").c_str(), target.wstring().c_str(), 1, {}),
                 std::bad_function_call);
}

TEST_F(Folders, ReplaceWithBackupKeepsTheTargetWhenTheMoveFails) {
    // The backup-name callback runs after the arguments were checked: it puts a folder in the
    // new file's place, so the rename over the target fails (ENOTDIR), for root as for anyone.
    const struct {
        bool old_backup;   // a backup of that name existed and was deleted to make room
        const char* kept;  // what the backup name holds afterwards; null when nothing
    } cases[] = {{false, nullptr}, {true, "old"}};
    for (const auto& c : cases) {
        WexoTest::TempDir tree;
        const fs::path target = tree.Write("doc.txt", "old");
        const fs::path fresh = tree.Write("new", "new");
        const fs::path backup = tree.path() / "doc.bak";
        if (c.old_backup) tree.Write("doc.bak", "older");
        const auto names = [&](int) {
            fs::rename(fresh, tree.path() / "aside");
            tree.Write("new/inside", "kept");
            return String(backup.wstring().c_str());
        };
        EXPECT_FALSE(
            File::ReplaceWithBackup(fresh.wstring().c_str(), target.wstring().c_str(), 1, names));
        EXPECT_EQ(Read(target), "old");
        EXPECT_EQ(Read(fresh / "inside"), "kept");
        if (c.kept)
            EXPECT_EQ(Read(backup), c.kept);
        else
            EXPECT_FALSE(fs::exists(backup));  // the new backup is taken back
    }
}

TEST_F(Folders, ReplaceWithBackupAcrossFileSystems) {
    struct stat a, b;
    if (stat("/dev/shm", &a) != 0 || stat(dir.path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    std::string pattern = "/dev/shm/wexo-replace-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path fresh = fs::path(pattern) / "new";
    std::ofstream(fresh) << "new";
    const fs::path target = dir.Write("doc.txt", "old");
    EXPECT_TRUE(File::ReplaceWithBackup(fresh.wstring().c_str(), target.wstring().c_str(), 0, {}));
    EXPECT_EQ(Read(target), "new");
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(Ws(Directory::GetEntries(Root().c_str(), false)),
              (std::vector<std::wstring>{target.wstring()}));  // no temporary file left
    fs::remove_all(pattern);
}

// A disk that fails at any byte of the backup copy or of the copy across file systems: the
// replace fails with the reason, the target keeps its bytes, no copy is left behind, and once
// the disk works the same call completes it.
TEST_F(Folders, ReplaceWithBackupOnAFailingDiskKeepsTheTargetAndSaysWhy) {
    const std::string old_bytes = Pattern(10000, 'o'), new_bytes = Pattern(20000, 'n');
    const struct {
        uint64_t budget;
        int renames;  // renames that fail as between two file systems
        int error;
        DWORD reason;
    } cases[] = {
        {0, 0, ENOSPC, ERROR_DISK_FULL},        {1, 0, ENOSPC, ERROR_DISK_FULL},
        {9999, 0, ENOSPC, ERROR_DISK_FULL},     {10000, 1, ENOSPC, ERROR_DISK_FULL},
        {10001, 1, ENOSPC, ERROR_DISK_FULL},    {29999, 1, ENOSPC, ERROR_DISK_FULL},
        {4096, 0, EDQUOT, ERROR_DISK_FULL},     {0, 0, EROFS, ERROR_WRITE_PROTECT},
        {10000, 1, EROFS, ERROR_WRITE_PROTECT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "budget " << c.budget << " renames " << c.renames << " errno " << c.error);
        WexoTest::TempDir tree;
        const fs::path target = tree.Write("doc.txt", old_bytes);
        const fs::path fresh = tree.Write("new", new_bytes);
        const fs::path backup = tree.path() / "doc.bak";
        const auto names = [&](int) { return String(backup.wstring().c_str()); };
        {
            WexoTest::FileFaults faults;
            faults.byteBudget = c.budget;
            faults.crossDeviceRenames = c.renames;
            faults.writeError = c.error;
            SetLastError(ERROR_SUCCESS);
            EXPECT_FALSE(File::ReplaceWithBackup(fresh.wstring().c_str(), target.wstring().c_str(),
                                                 1, names));
            EXPECT_EQ(GetLastError(), c.reason);
        }
        EXPECT_EQ(Read(target), old_bytes);
        EXPECT_EQ(Read(fresh), new_bytes);
        EXPECT_FALSE(fs::exists(backup));
        EXPECT_EQ(std::distance(fs::directory_iterator(tree.path()), fs::directory_iterator()), 2);

        EXPECT_TRUE(
            File::ReplaceWithBackup(fresh.wstring().c_str(), target.wstring().c_str(), 1, names));
        EXPECT_EQ(Read(target), new_bytes);
        EXPECT_EQ(Read(backup), old_bytes);
    }
}

// The same on a real file system that is full: a small tmpfs, where the system lets the test
// mount one.
TEST_F(Folders, ReplaceWithBackupOnAFullFileSystem) {
    const fs::path disk = dir.path() / "disk";
    fs::create_directory(disk);
    const std::string answer = WexoTest::RunOnSmallTmpfs(disk, 128 * 1024, [&]() -> std::string {
        const std::string old_bytes = Pattern(40000, 'o'), new_bytes = Pattern(20000, 'n');
        const fs::path target = disk / "doc.txt", fresh = disk / "new", filler = disk / "filler";
        const fs::path backup = disk / "doc.bak";
        std::ofstream(target, std::ios::binary) << old_bytes;
        std::ofstream(fresh, std::ios::binary) << new_bytes;
        std::ofstream(filler, std::ios::binary) << Pattern(60000, 'f');
        const auto names = [&](int) { return String(backup.wstring().c_str()); };
        SetLastError(ERROR_SUCCESS);
        if (File::ReplaceWithBackup(fresh.wstring().c_str(), target.wstring().c_str(), 1, names))
            return "replaced with no room for the backup";
        if (GetLastError() != ERROR_DISK_FULL) return "reason " + std::to_string(GetLastError());
        if (Read(target) != old_bytes || Read(fresh) != new_bytes) return "a file changed";
        if (fs::exists(backup)) return "a partial backup was left";
        fs::remove(filler);
        if (!File::ReplaceWithBackup(fresh.wstring().c_str(), target.wstring().c_str(), 1, names))
            return "the retry failed";
        if (Read(target) != new_bytes || Read(backup) != old_bytes) return "wrong bytes";
        return {};
    });
    if (WexoTest::IsSkip(answer)) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
}

// Each refusal names its reason too.
TEST_F(Folders, ReplaceWithBackupRefusalsSayWhy) {
    const fs::path target = dir.Write("doc.txt", "old");
    const fs::path fresh = dir.Write("new", "new");
    const fs::path locked = dir.Write("locked.bak", "locked");
    MakeReadOnly(locked);
    const auto lockedName = [&](int) { return String(locked.wstring().c_str()); };
    const auto noName = [](int) { return String(); };
    const struct {
        const char* name;
        std::wstring from, to;
        int count;
        File::BackupName names;
        DWORD reason;
    } cases[] = {
        {"missing target", fresh.wstring(), At(L"none"), 0, {}, ERROR_FILE_NOT_FOUND},
        {"missing new file", At(L"none"), target.wstring(), 0, {}, ERROR_FILE_NOT_FOUND},
        {"folder as target", fresh.wstring(), Root(), 0, {}, ERROR_ACCESS_DENIED},
        {"read-only backup", fresh.wstring(), target.wstring(), 1, lockedName, ERROR_ACCESS_DENIED},
        {"no backup name", fresh.wstring(), target.wstring(), 2, noName, ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(File::ReplaceWithBackup(c.from.c_str(), c.to.c_str(), c.count, c.names))
            << c.name;
        EXPECT_EQ(GetLastError(), c.reason) << c.name;
        EXPECT_EQ(Read(target), "old") << c.name;
    }
}

// A link as a Windows system writes it: an item id list (skipped here), and a LinkInfo block
// with the short header (ANSI paths only) for a target on drive C.
std::vector<uint8_t> WindowsLink() {
    std::vector<uint8_t> b;
    auto u16 = [&](uint32_t v) { b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    u32(0x4C);
    const uint8_t clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    b.insert(b.end(), clsid, clsid + 16);
    u32(0x01 | 0x02 | 0x80);  // id list, link info, unicode
    u32(0x20);                // archive
    for (int i = 0; i < 6; ++i) u32(0x01D2A1B3);
    u32(1234);
    u32(0);
    u32(1);
    u16(0), u16(0), u32(0), u32(0);
    u16(6);  // id list of one empty item and the terminator
    u16(4), u16(0), u16(0);
    const std::string path = "C:\\Users\\Public\\report.txt";
    const size_t info = b.size();
    u32(0);     // size, patched below
    u32(0x1C);  // header without UTF-16 offsets
    u32(1);
    u32(0x1C);                           // volume id
    u32(0x1C + 0x11);                    // local base path
    u32(0);                              // no network link
    u32(0x1C + 0x11 + path.size() + 1);  // suffix
    u32(0x11), u32(3), u32(0x5A5A), u32(0x10), b.push_back(0);
    b.insert(b.end(), path.begin(), path.end());
    b.push_back(0);
    b.push_back(0);
    const uint32_t size = static_cast<uint32_t>(b.size() - info);
    for (int i = 0; i < 4; ++i) b[info + i] = static_cast<uint8_t>(size >> (8 * i));
    u32(0);
    return b;
}

TEST_F(Folders, ShortcutRoundTrip) {
    dir.Write(
        "data/\xC3\xBC"
        "n\xC3\xAF c\xC3\xB6"
        "d\xC3\xA9.txt",
        "payload");
    const std::wstring target = At(L"data/\u00FCn\u00EF c\u00F6d\u00E9.txt");
    fs::create_directory(dir.path() / "links");
    EXPECT_TRUE(File::CreateShortcut(target.c_str(), At(L"links").c_str()));
    const std::wstring link = At(L"links/\u00FCn\u00EF c\u00F6d\u00E9.txt.lnk");
    EXPECT_EQ(Wide(File::ResolveShortcut(link.c_str())), target);

    EXPECT_TRUE(File::CreateShortcut((Root() + L"/data/").c_str(), At(L"links").c_str()));
    EXPECT_EQ(Wide(File::ResolveShortcut(At(L"links/data.lnk").c_str())), At(L"data"));

    EXPECT_FALSE(File::CreateShortcut(At(L"missing").c_str(), At(L"links").c_str()));
    EXPECT_FALSE(File::CreateShortcut(target.c_str(), At(L"no-folder").c_str()));
    EXPECT_FALSE(File::CreateShortcut(L"", At(L"links").c_str()));
    EXPECT_EQ(Directory::GetEntries(At(L"links").c_str(), false).size(), 2u);  // no leftovers
}

TEST_F(Folders, ShortcutMadeOnWindowsAndBadInput) {
    const std::vector<uint8_t> bytes = WindowsLink();
    EXPECT_EQ(SystemIO::ShellLink::ReadTarget(bytes.data(), bytes.size()),
              L"C:\\Users\\Public\\report.txt");
    {
        std::ofstream(dir.path() / "win.lnk", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    EXPECT_EQ(Wide(File::ResolveShortcut(At(L"win.lnk").c_str())), L"C:\\Users\\Public\\report.txt");

    for (size_t cut = 0; cut < bytes.size() - 4; ++cut)  // every truncation before the path's end
        EXPECT_EQ(SystemIO::ShellLink::ReadTarget(bytes.data(), cut), L"") << cut;
    std::vector<uint8_t> wrong_size = bytes;
    wrong_size[76 + 8] = 0xFF;  // LinkInfo size beyond the file
    EXPECT_EQ(SystemIO::ShellLink::ReadTarget(wrong_size.data(), wrong_size.size()), L"");
    std::vector<uint8_t> no_nul = bytes;
    no_nul.resize(no_nul.size() - 6);  // path text runs to the end of the block
    EXPECT_EQ(SystemIO::ShellLink::ReadTarget(no_nul.data(), no_nul.size()), L"");

    dir.Write("garbage.lnk", "this is not a shortcut at all, just some text to read");
    EXPECT_EQ(Wide(File::ResolveShortcut(At(L"garbage.lnk").c_str())), L"");
    EXPECT_EQ(Wide(File::ResolveShortcut(At(L"missing.lnk").c_str())), L"");
    EXPECT_EQ(Wide(File::ResolveShortcut(nullptr)), L"");
}

TEST_F(Folders, LnkinfoAcceptsOurShortcuts) {
    if (system("command -v lnkinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "lnkinfo not installed";
    const fs::path target = dir.Write("target file.txt", "x");
    ASSERT_TRUE(File::CreateShortcut(target.wstring().c_str(), Root().c_str()));
    const std::string command = "lnkinfo '" + (dir.path() / "target file.txt.lnk").string() +
                                "' > '" + (dir.path() / "out").string() + "' 2>&1";
    EXPECT_EQ(system(command.c_str()), 0) << Read(dir.path() / "out");
    const std::string report = Read(dir.path() / "out");
    EXPECT_NE(report.find("Local path\t\t\t: " + target.string()), std::string::npos) << report;
}

}  // namespace
