/*
 * Runs the File functions on real files: lock checks, replacing contents, replacing with a backup,
 * and shortcuts. The replace tests share one scheme: build a target and a new file, make the call,
 * then compare bytes, leftovers and often the last error, since a refused call must leave the
 * target as it was. Failures come from permissions, from a callback that changes the folder
 * midway, from injected faults and from a full file system. Tests that need a second file system,
 * a mount or an outside tool skip themselves where it is not available.
 */
#include "foundation/io/file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/io/directory.h"
#include "platform/win/file_api.h"
#include "platform/win/last_error.h"
#include "tests/child_process.h"
#include "tests/current_folder.h"
#include "tests/file_faults.h"
#include "tests/folder_test.h"
#include "tests/text_helpers.h"

namespace {

namespace fs = std::filesystem;
namespace Directory = SystemIO::Directory;
namespace File = SystemIO::File;
using WexoTest::FileText;
using WexoTest::MakeReadOnly;
using WexoTest::Pattern;
using WexoTest::SetPermissions;
using WexoTest::Wide;
using String = WexoPlatform::WexoStringT<wchar_t>;

class FileTest : public WexoTest::FolderTest {};

TEST_F(FileTest, IsLockedSeesOpensOfThisLibrary) {
    const fs::path file = dir.Write("held.bin", "x");
    EXPECT_FALSE(File::IsLocked(file.wstring().c_str()));
    // A folder and a missing name answer false, just like a file nobody holds open.
    EXPECT_FALSE(File::IsLocked(Root().c_str()));
    EXPECT_FALSE(File::IsLocked(At(L"missing").c_str()));
    // Opens the existing file and never creates it. The test must close each handle it gets,
    // because one left open would keep the later IsLocked checks true.
    const auto open = [&](DWORD access, DWORD share) {
        return CreateFileW(file.wstring().c_str(), access, share, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    };

    // This writer lets others read, yet it counts as a lock until its handle is closed.
    HANDLE writer = open(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(File::IsLocked(file.wstring().c_str()));
    CloseHandle(writer);
    EXPECT_FALSE(File::IsLocked(file.wstring().c_str()));

    // Readers that share reading coexist; a writer that shares nothing keeps them out.
    HANDLE r1 = open(GENERIC_READ, FILE_SHARE_READ), r2 = open(GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(r1, INVALID_HANDLE_VALUE);
    EXPECT_NE(r2, INVALID_HANDLE_VALUE);
    // The open is expected to fail, so there is no handle to close, and the error is read at once
    // before another call can change it.
    EXPECT_EQ(open(GENERIC_READ | GENERIC_WRITE, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Plain readers count as a lock as well, even though they would let further readers in.
    EXPECT_TRUE(File::IsLocked(file.wstring().c_str()));
    CloseHandle(r1);
    CloseHandle(r2);
}

// The temporary file is made in the target's own folder (the current one for a bare name), so
// the rename never crosses file systems; a target that cannot be replaced keeps no temporary.
TEST_F(FileTest, ReplaceContentsWritesBesideTheTarget) {
    {
        // The block limits how long the test folder is the current one; the checks after it use
        // full paths.
        WexoTest::CurrentFolder here(dir.path());
        ASSERT_TRUE(File::ReplaceContents(L"bare.txt", "abc", 3));
    }
    EXPECT_EQ(FileText(dir.path() / "bare.txt"), "abc");
    EXPECT_FALSE(File::ReplaceContents(At(L"missing/x.txt").c_str(), "abc", 3));
    fs::create_directory(dir.path() / "folder");
    dir.Write("folder/inside.txt", "x");
    EXPECT_FALSE(File::ReplaceContents(At(L"folder").c_str(), "abc", 3));
    // The two entries are bare.txt and folder; the iterator does not descend, so inside.txt is not
    // counted. A third entry would be a temporary file left by a refused call.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2);
    EXPECT_FALSE(File::ReplaceContents(nullptr, "abc", 3));
}

TEST_F(FileTest, ReplaceWithBackup) {
    const fs::path target = dir.Write("doc.txt", "old");
    // Backup names are numbered from 0, so a count of 2 offers doc.bak0 and then doc.bak1.
    const auto names = [this](int i) {
        return String(At(L"doc.bak" + std::to_wstring(i)).c_str());
    };

    // No backups: the new file takes the target's place.
    dir.Write("new1", "one");
    // With a count of 0 the empty callback is not called; the last check of this test shows that a
    // count of 1 does call it and throws.
    EXPECT_TRUE(File::ReplaceWithBackup(At(L"new1").c_str(), target.wstring().c_str(), 0, {}));
    EXPECT_EQ(FileText(target), "one");
    EXPECT_FALSE(fs::exists(dir.path() / "new1"));

    // Two backup names: the first is read-only and left alone, the second gets the copy.
    dir.Write("doc.bak0", "locked backup");
    MakeReadOnly(dir.path() / "doc.bak0");
    dir.Write("doc.bak1", "older backup");
    const fs::path fresh = dir.Write("new2", "two");
    MakeReadOnly(fresh);  // a read-only new file is made writable in its new place
    EXPECT_TRUE(
        File::ReplaceWithBackup(fresh.wstring().c_str(), target.wstring().c_str(), 2, names));
    EXPECT_EQ(FileText(target), "two");
    EXPECT_EQ(FileText(dir.path() / "doc.bak0"), "locked backup");
    // The older backup was overwritten with what the target held before this call, the "one" from
    // the first step.
    EXPECT_EQ(FileText(dir.path() / "doc.bak1"), "one");
    // A successful replace leaves no handle open on the target.
    EXPECT_FALSE(File::IsLocked(target.wstring().c_str()));

    // No usable backup name: nothing changes.
    MakeReadOnly(dir.path() / "doc.bak1");
    dir.Write("new3", "three");
    EXPECT_FALSE(File::ReplaceWithBackup(At(L"new3").c_str(), target.wstring().c_str(), 2, names));
    EXPECT_EQ(FileText(target), "two");
    EXPECT_TRUE(fs::exists(dir.path() / "new3"));

    // A read-only target, a missing new file or a folder: refused, nothing changes.
    MakeReadOnly(target);
    EXPECT_FALSE(File::ReplaceWithBackup(At(L"new3").c_str(), target.wstring().c_str(), 0, {}));
    EXPECT_EQ(FileText(target), "two");
    // The target is writable again, so the next two refusals can come only from the new file:
    // first it is missing, then it is a folder.
    SetPermissions(target, static_cast<fs::perms>(0644));
    EXPECT_FALSE(File::ReplaceWithBackup(At(L"none").c_str(), target.wstring().c_str(), 0, {}));
    EXPECT_FALSE(File::ReplaceWithBackup(Root().c_str(), target.wstring().c_str(), 0, {}));
    EXPECT_EQ(FileText(target), "two");

    // new3 is still there because the calls that named it were refused, so this call gets past the
    // argument checks and reaches the empty callback.
    EXPECT_THROW(File::ReplaceWithBackup(At(L"new3").c_str(), target.wstring().c_str(), 1, {}),
                 std::bad_function_call);
}

TEST_F(FileTest, ReplaceWithBackupKeepsTheTargetWhenTheMoveFails) {
    // The backup-name callback runs after the arguments were checked: it puts a folder in the
    // new file's place, so the rename over the target fails (ENOTDIR), for root as for anyone.
    const struct {
        bool old_backup;   // a backup of that name existed and was deleted to make room
        const char* kept;  // what the backup name holds afterwards; null when nothing
    } cases[] = {{false, nullptr}, {true, "old"}};
    for (const auto& c : cases) {
        // A folder of its own for each case, so a backup left by one case cannot pass for the
        // older backup of the next.
        WexoTest::TempDir tree;
        const fs::path target = tree.Write("doc.txt", "old");
        const fs::path fresh = tree.Write("new", "new");
        const fs::path backup = tree.path() / "doc.bak";
        if (c.old_backup) tree.Write("doc.bak", "older");
        const auto names = [&](int) {
            // The new file must move aside first, since its name has to be free before a folder
            // called new can be made there.
            fs::rename(fresh, tree.path() / "aside");
            tree.Write("new/inside", "kept");
            return String(backup.wstring().c_str());
        };
        EXPECT_FALSE(
            File::ReplaceWithBackup(fresh.wstring().c_str(), target.wstring().c_str(), 1, names));
        EXPECT_EQ(FileText(target), "old");
        // The folder standing in the new file's place is not touched by the failed move.
        EXPECT_EQ(FileText(fresh / "inside"), "kept");
        // Where an older backup was deleted, the fresh copy of the target stays, or the user would
        // be left with no backup at all. Where there was none, the folder goes back to having
        // none.
        if (c.kept)
            EXPECT_EQ(FileText(backup), c.kept);
        else
            EXPECT_FALSE(fs::exists(backup));  // the new backup is taken back
    }
}

TEST_F(FileTest, ReplaceWithBackupAcrossFileSystems) {
    // On the same file system a plain rename would succeed and the copying path would go untested.
    if (!fs::is_directory("/dev/shm") || WexoTest::SameFileSystem("/dev/shm", dir.path()))
        GTEST_SKIP() << "no second file system at /dev/shm";
    WexoTest::TempDir shm("/dev/shm");
    const fs::path fresh = shm.path() / "new";
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // before the replace reads the file.
    std::ofstream(fresh) << "new";
    const fs::path target = dir.Write("doc.txt", "old");
    EXPECT_TRUE(File::ReplaceWithBackup(fresh.wstring().c_str(), target.wstring().c_str(), 0, {}));
    EXPECT_EQ(FileText(target), "new");
    // Across file systems the move is a copy, and the source has to be removed afterwards.
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(Wide(Directory::GetEntries(Root().c_str(), false)),
              (std::vector<std::wstring>{target.wstring()}));  // no temporary file left
}

// A disk that fails at any byte of the backup copy or of the copy across file systems: the
// replace fails with the reason, the target keeps its bytes, no copy is left behind, and once
// the disk works the same call completes it.
TEST_F(FileTest, ReplaceWithBackupOnAFailingDiskKeepsTheTargetAndSaysWhy) {
    // The backup takes the first 10000 written bytes and the copy of the new file the next 20000.
    // So a budget of 9999 fails on the last byte of the backup, 10000 on the first byte of the
    // copy, and 29999 on its last.
    const std::string old_bytes = Pattern(10000, 'o'), new_bytes = Pattern(20000, 'n');
    const struct {
        // The bytes that can still be written before writing fails with the error below.
        uint64_t budget;
        int renames;  // renames that fail as between two file systems
        int error;
        // The last error expected for that errno: a full disk and a used-up quota give the same
        // one, a read-only file system another.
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
            // The faults end with this block, so the checks and the retry below run on a working
            // disk.
            WexoTest::FileFaults faults;
            faults.byteBudget = c.budget;
            faults.crossDeviceRenames = c.renames;
            faults.writeError = c.error;
            // Cleared first, so that the reason read afterwards cannot be left over from an
            // earlier case.
            SetLastError(ERROR_SUCCESS);
            EXPECT_FALSE(File::ReplaceWithBackup(fresh.wstring().c_str(), target.wstring().c_str(),
                                                 1, names));
            EXPECT_EQ(GetLastError(), c.reason);
        }
        EXPECT_EQ(FileText(target), old_bytes);
        EXPECT_EQ(FileText(fresh), new_bytes);
        EXPECT_FALSE(fs::exists(backup));
        // Just doc.txt and new: neither a partial backup nor a temporary copy remains.
        EXPECT_EQ(std::distance(fs::directory_iterator(tree.path()), fs::directory_iterator()), 2);

        // The same arguments now succeed, which shows that the failed call left nothing in the
        // way.
        EXPECT_TRUE(
            File::ReplaceWithBackup(fresh.wstring().c_str(), target.wstring().c_str(), 1, names));
        EXPECT_EQ(FileText(target), new_bytes);
        EXPECT_EQ(FileText(backup), old_bytes);
    }
}

// The same on a real file system that is full: a small tmpfs, where the system lets the test
// mount one.
TEST_F(FileTest, ReplaceWithBackupOnAFullFileSystem) {
    const fs::path disk = dir.path() / "disk";
    fs::create_directory(disk);
    // The checks answer with text: the first one that fails returns its message, and an empty text
    // means that all passed.
    const std::string answer = WexoTest::RunOnSmallTmpfs(disk, 128 * 1024, [&]() -> std::string {
        const std::string old_bytes = Pattern(40000, 'o'), new_bytes = Pattern(20000, 'n');
        const fs::path target = disk / "doc.txt", fresh = disk / "new", filler = disk / "filler";
        const fs::path backup = disk / "doc.bak";
        std::ofstream(target, std::ios::binary) << old_bytes;
        std::ofstream(fresh, std::ios::binary) << new_bytes;
        // The three files take 120000 of the 131072 bytes, which leaves at most 11072, too few for
        // the 40000 bytes of the backup.
        std::ofstream(filler, std::ios::binary) << Pattern(60000, 'f');
        const auto names = [&](int) { return String(backup.wstring().c_str()); };
        SetLastError(ERROR_SUCCESS);
        if (File::ReplaceWithBackup(fresh.wstring().c_str(), target.wstring().c_str(), 1, names))
            return "replaced with no room for the backup";
        if (GetLastError() != ERROR_DISK_FULL) return "reason " + std::to_string(GetLastError());
        if (FileText(target) != old_bytes || FileText(fresh) != new_bytes) return "a file changed";
        if (fs::exists(backup)) return "a partial backup was left";
        // This frees 60000 bytes, enough for the backup; the new file is on the same file system
        // and can be renamed without a copy.
        fs::remove(filler);
        if (!File::ReplaceWithBackup(fresh.wstring().c_str(), target.wstring().c_str(), 1, names))
            return "the retry failed";
        if (FileText(target) != new_bytes || FileText(backup) != old_bytes) return "wrong bytes";
        return {};
    });
    // A mount that was not allowed is told apart from a failed check, so it skips the test and
    // does not fail it.
    if (WexoTest::IsSkip(answer)) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
}

// Each refusal names its reason too.
TEST_F(FileTest, ReplaceWithBackupRefusalsSayWhy) {
    const fs::path target = dir.Write("doc.txt", "old");
    const fs::path fresh = dir.Write("new", "new");
    const fs::path locked = dir.Write("locked.bak", "locked");
    MakeReadOnly(locked);
    const auto lockedName = [&](int) { return String(locked.wstring().c_str()); };
    // An empty name is an unusable one and has its own reason, unlike a read-only backup, which
    // counts as access denied.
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
        // Reset for each case, or a refusal that sets no error could pass with the reason of the
        // case before.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(File::ReplaceWithBackup(c.from.c_str(), c.to.c_str(), c.count, c.names))
            << c.name;
        EXPECT_EQ(GetLastError(), c.reason) << c.name;
        // The cases share one target, so a refusal that changed it would spoil the cases after it
        // too.
        EXPECT_EQ(FileText(target), "old") << c.name;
    }
}

TEST_F(FileTest, ShortcutRoundTrip) {
    // The name is written as UTF-8 bytes and must equal the wide text below. The literal is split
    // because a hex escape takes in every hex digit that follows: the d after \xB6 would become
    // part of the number.
    dir.Write(
        "data/\xC3\xBC"
        "n\xC3\xAF c\xC3\xB6"
        "d\xC3\xA9.txt",
        "payload");
    const std::wstring target = At(L"data/\u00FCn\u00EF c\u00F6d\u00E9.txt");
    fs::create_directory(dir.path() / "links");
    EXPECT_TRUE(File::CreateShortcut(target.c_str(), At(L"links").c_str()));
    // The link keeps the target's full name, extension included, and adds .lnk.
    const std::wstring link = At(L"links/\u00FCn\u00EF c\u00F6d\u00E9.txt.lnk");
    EXPECT_EQ(Wide(File::ResolveShortcut(link.c_str())), target);

    // The trailing slash is dropped: the link is named data.lnk and resolves to the folder without
    // it.
    EXPECT_TRUE(File::CreateShortcut((Root() + L"/data/").c_str(), At(L"links").c_str()));
    EXPECT_EQ(Wide(File::ResolveShortcut(At(L"links/data.lnk").c_str())), At(L"data"));

    EXPECT_FALSE(File::CreateShortcut(At(L"missing").c_str(), At(L"links").c_str()));
    EXPECT_FALSE(File::CreateShortcut(target.c_str(), At(L"no-folder").c_str()));
    EXPECT_FALSE(File::CreateShortcut(L"", At(L"links").c_str()));
    // The two links made above; the three refused calls added no file.
    EXPECT_EQ(Directory::GetEntries(At(L"links").c_str(), false).size(), 2u);  // no leftovers
}

TEST_F(FileTest, LnkinfoAcceptsOurShortcuts) {
    // The shell's exit status tells whether the tool can be found.
    if (system("command -v lnkinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "lnkinfo not installed";
    const fs::path target = dir.Write("target file.txt", "x");
    ASSERT_TRUE(File::CreateShortcut(target.wstring().c_str(), Root().c_str()));
    // The single quotes keep the space in the file name from splitting the argument, and the
    // tool's error output goes to the same file so that a failure can show it.
    const std::string command = "lnkinfo '" + (dir.path() / "target file.txt.lnk").string() +
                                "' > '" + (dir.path() / "out").string() + "' 2>&1";
    EXPECT_EQ(system(command.c_str()), 0) << FileText(dir.path() / "out");
    const std::string report = FileText(dir.path() / "out");
    // The tabs belong to the tool's own report layout, so the match depends on them.
    EXPECT_NE(report.find("Local path\t\t\t: " + target.string()), std::string::npos) << report;
}

}  // namespace
