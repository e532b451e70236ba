/*
 * The tests drive ZipFile handles through opening, writing, removing, copying, committing and
 * discarding on real files in a temporary folder, and once on a memory stream. A typical test
 * builds an archive with Make, reopens it, changes it and closes it, then judges the result by raw
 * bytes, by a fresh handle and by Python, unzip or 7z, and looks for temporary outputs left beside
 * the file. Sleep and file fault hooks stand in for locks and disk errors. They act on the whole
 * process, so they are armed just before the call under test and cleared before the file is
 * inspected.
 */
#include "containers/zip/zip_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "containers/zip/zip_archive.h"
#include "foundation/streams/file_stream.h"
#include "foundation/streams/mem_stream.h"
#include "platform/win/file_api.h"
#include "tests/child_process.h"
#include "tests/current_folder.h"
#include "tests/file_faults.h"
#include "tests/peer_process.h"
#include "tests/temp_dir.h"
#include "tests/zip_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace Fx = WexoTest::ZipFixture;
using WexoUtils::Stream;
using Mode = ZipFile::OpenMode;
using String = ZipFile::String;

// Binary mode keeps the bytes exact for comparisons before and after a commit. A file that cannot
// be opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The two marker strings keep an entry that does not open apart from one that fails while it is
// read, so a failed comparison shows which of them happened.
std::string ReadEntry(const ZipFile& file, const wchar_t* name) {
    Stream reader = file.OpenEntry(name, false);
    if (!reader) return "<missing>";
    std::string out;
    char buffer[4096];
    for (;;) {
        ULONG got = 0;
        if (FAILED(static_cast<IStream*>(reader)->Read(buffer, sizeof buffer, &got)))
            return "<fault>";
        // Only a successful read of 0 bytes ends the entry; a short read just goes round again.
        if (got == 0) return out;
        out.append(buffer, got);
    }
}

// The writer is destroyed on return, which finishes the entry and drops its reference to the
// shared state. The answer covers opening and writing only: an entry that fails while it is being
// finished shows up later, as a refused commit.
bool WriteEntry(const ZipFile& file, const wchar_t* name, const std::string& data, int level = 3) {
    Stream writer = file.CreateEntry(name, level, false);
    // Empty data skips the write, yet the entry exists, since opening the writer already made it.
    return writer && (data.empty() || writer.Write(data.data(), data.size()));
}

// The order is kept as the handle reports it, because several tests check which archive's entries
// come first. The default empty pattern takes every entry.
std::vector<std::string> Names(const ZipFile& file, const wchar_t* pattern = L"") {
    std::vector<std::string> names;
    for (const String& name : file.GetEntryNames(pattern)) {
        // Each wide character is narrowed to one char, so this helper suits ASCII names only;
        // tests with other names ask Python or 7z.
        names.emplace_back(name.GetString(), name.GetString() + name.GetLength());
    }
    return names;
}

// The files in a folder other than the named one: temporary outputs left behind.
std::vector<std::string> Others(const fs::path& folder, const std::string& keep) {
    std::vector<std::string> others;
    // The iteration order of a folder is unspecified, so callers check only the count or emptiness
    // of the answer.
    for (const auto& item : fs::directory_iterator(folder)) {
        if (item.path().filename() != keep) others.push_back(item.path().filename().string());
    }
    return others;
}

// Python's view of an archive: testzip's answer and the sorted names.
std::string PythonView(const fs::path& path) {
    // testzip gives None when every entry reads back with the right checksum. print adds the line
    // end, which is why the expected strings end in \n, and sorting makes them independent of the
    // order in the archive.
    return WexoTest::RunPython(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print(z.testzip(), sorted(z.namelist()))
)",
                               {path.string()})
        .output;
}

class ZipFileTest : public ::testing::Test {
protected:
    // Builds an archive and closes it, so a test starts from a committed file. The name must not
    // exist in the folder yet, or the IsNew check fails. Entries go straight into the new file,
    // except that a repeated name forces a temporary output which then replaces it.
    fs::path Make(const std::string& name,
                  const std::vector<std::pair<std::wstring, std::string>>& entries) {
        const fs::path path = dir_.path() / name;
        ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
        EXPECT_TRUE(file.IsNew());
        for (const auto& [entry, data] : entries)
            EXPECT_TRUE(WriteEntry(file, entry.c_str(), data));
        EXPECT_TRUE(file.Close());
        return path;
    }

    WexoTest::TempDir dir_;
};

TEST_F(ZipFileTest, NewFileIsWrittenInPlaceAndOpensAgain) {
    const fs::path path = dir_.path() / "new.zip";
    {
        ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
        ASSERT_TRUE(file);
        EXPECT_TRUE(file.IsNew());
        EXPECT_EQ(Mode::Append, file.GetMode());
        EXPECT_TRUE(file.Close());
        EXPECT_FALSE(file);
    }
    // Closed without an entry, the file still holds an end record.
    EXPECT_EQ(22u, fs::file_size(path));
    // Each handle is dropped without a change, so its final commit only releases the streams and
    // the next mode meets the same file.
    for (Mode mode : {Mode::ReadOnly, Mode::ReadWrite, Mode::Append}) {
        ZipFile again = ZipFile::Open(path.wstring().c_str(), mode);
        EXPECT_TRUE(again);
        EXPECT_FALSE(again.IsNew());
    }

    // The file has to be missing again, so that the next open creates it instead of reading the
    // empty archive.
    fs::remove(path);
    {
        ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
        // The backslash is stored as a slash, and the lookup below also folds case: a\b.txt is
        // found as A/B.TXT and listed as a/b.txt.
        ASSERT_TRUE(WriteEntry(file, L"a\\b.txt", "hello"));
        EXPECT_TRUE(file.Exists(L"A/B.TXT"));
        EXPECT_EQ(std::vector<std::string>{"a/b.txt"}, Names(file));
        EXPECT_TRUE(file.Close());
    }
    // A new file is its own output, so one write and a close need no temporary file.
    EXPECT_TRUE(Others(dir_.path(), "new.zip").empty());
    EXPECT_EQ("None ['a/b.txt']\n", PythonView(path));
    EXPECT_EQ(0, WexoTest::UnzipTest(path.string()).status);
}

TEST_F(ZipFileTest, FilesThatAreNoArchiveOpenInNoModeAndStayUntouched) {
    // An existing file of 0 bytes is not treated like a missing one: no writable mode may turn it
    // into a new archive.
    const fs::path empty = dir_.Write("empty.zip", "");
    const fs::path text = dir_.Write("text.zip", "not a zip archive at all, just some text");
    for (Mode mode : {Mode::ReadOnly, Mode::ReadWrite, Mode::Append}) {
        EXPECT_FALSE(ZipFile::Open(empty.wstring().c_str(), mode));
        EXPECT_FALSE(ZipFile::Open(text.wstring().c_str(), mode));
    }
    EXPECT_EQ(0u, fs::file_size(empty));
    EXPECT_EQ("not a zip archive at all, just some text", ReadFile(text));
    EXPECT_FALSE(ZipFile::Open((dir_.path() / "missing.zip").wstring().c_str(), Mode::ReadOnly));
    EXPECT_FALSE(fs::exists(dir_.path() / "missing.zip"));
    // A folder's path is refused as well, even in a mode that creates missing files.
    EXPECT_FALSE(ZipFile::Open(dir_.path().wstring().c_str(), Mode::ReadWrite));
}

TEST_F(ZipFileTest, WritersAndTheirRules) {
    const fs::path path = Make("w.zip", {{L"old.txt", "old"}});
    ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
    ASSERT_TRUE(file);
    // Level 2 compresses, and only a stored entry can be written with seeks, so this is refused
    // while level 0 on the next line is accepted.
    EXPECT_FALSE(file.CreateEntry(L"s", 2, true));
    Stream seekable = file.CreateEntry(L"s", 0, true);
    ASSERT_TRUE(seekable);
    EXPECT_TRUE(seekable.CanSeek());
    // Letting go of the writer finishes the entry. Left open, it would make the next entry start
    // another output and spoil the count of temporary files below.
    seekable = Stream();

    Stream open = file.CreateEntry(L"busy.txt", 3, false);
    ASSERT_TRUE(open);
    // The open writer holds a second reference to the state, and a commit answers false while more
    // than one exists. The handle stays usable, as the following calls show.
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(file.OpenEntry(L"busy.txt", false));
    // The name is compared with case folded, so BUSY.txt meets the pending busy.txt and is refused
    // instead of getting an output of its own.
    EXPECT_FALSE(file.CreateEntry(L"BUSY.txt", 3, false));
    EXPECT_TRUE(file.Exists(L"busy.txt"));
    // Another name while a writer is open goes into a second temporary output.
    Stream second = file.CreateEntry(L"other.txt", 3, false);
    ASSERT_TRUE(second);
    // The first output was started for "s" and also took busy.txt, since "s" was finished by then.
    // Only other.txt found a pending entry there and needed the second.
    EXPECT_EQ(2u, Others(dir_.path(), "w.zip").size());
    ASSERT_TRUE(open.Write("busy", 4));
    ASSERT_TRUE(second.Write("other", 5));
    // Both writers must end before Close, because each holds a reference. Ending them first also
    // lets x join other.txt in the newest output.
    open = Stream();
    second = Stream();
    EXPECT_TRUE(WriteEntry(file, L"x", "x"));
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(Others(dir_.path(), "w.zip").empty());

    ZipFile reopened = ZipFile::Open(path.wstring().c_str(), Mode::ReadOnly);
    // The newest output comes first, then what the commit copied into it from the older ones.
    EXPECT_EQ((std::vector<std::string>{"other.txt", "x", "old.txt", "s", "busy.txt"}),
              Names(reopened));
    EXPECT_EQ("busy", ReadEntry(reopened, L"busy.txt"));
    EXPECT_EQ("other", ReadEntry(reopened, L"other.txt"));
    EXPECT_FALSE(reopened.CreateEntry(L"y", 3, false));
    EXPECT_FALSE(reopened.RemoveFile(L"old.txt"));
}

TEST_F(ZipFileTest, RemovalsRewriteTheFileAndKeepCompressedBytes) {
    const fs::path path = Make("r.zip", {{L"dir/a", "a"},
                                         {L"DIR/b", "b"},
                                         {L"dir2/c", "c"},
                                         {L"keep.txt", std::string(5000, 'k')},
                                         {L"content/x.xml", "<x/>"},
                                         {L"a/content/x.xml", "<y/>"}});
    std::string rawBefore;
    {
        // The stored form of keep.txt is read here, before the rewrite, to be compared at the end.
        // The block closes this stream again, since another open of the file would make the later
        // commit wait for its lock.
        ZipArchive archive(WexoUtils::FileStream::OpenForRead(path.wstring().c_str()), true);
        ASSERT_TRUE(archive.ReadCentralDirectory());
        Stream raw = ZipArchive::OpenEntryReader(&archive, ZipFile(), L"keep.txt", true, false);
        rawBefore.resize(static_cast<size_t>(raw.GetSize()));
        ASSERT_TRUE(raw.ReadExact(rawBefore.data(), rawBefore.size()));
    }
    ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
    // A pattern must match the whole name: content/x.xml is listed, a/content/x.xml is not,
    // although it contains the same text.
    EXPECT_EQ(std::vector<std::string>{"content/x.xml"}, Names(file, L"content/.*"));
    EXPECT_EQ(6u, Names(file).size());
    // A bad pattern throws from listing and from removal alike; the removals that follow show that
    // the handle survives it.
    EXPECT_THROW(Names(file, L"("), std::regex_error);
    EXPECT_THROW(file.RemoveMatching(L"("), std::regex_error);
    // Files and folders are kept apart: RemoveFile takes no folder name, and RemoveFolder wants
    // the trailing slash.
    EXPECT_FALSE(file.RemoveFile(L"dir/"));
    EXPECT_FALSE(file.RemoveFolder(L"dir"));
    // Takes dir/a and, with case folded, DIR/b. The slash is part of the comparison, so dir2/c
    // stays. The second call finds nothing left and answers false.
    EXPECT_TRUE(file.RemoveFolder(L"dir/"));
    EXPECT_FALSE(file.RemoveFolder(L"dir/"));
    // Both x.xml entries match, which leaves 6 - 2 - 2 = 2 entries.
    EXPECT_EQ(2, file.RemoveMatching(L".*/x\\.xml"));
    EXPECT_EQ((std::vector<std::string>{"dir2/c", "keep.txt"}), Names(file));
    EXPECT_TRUE(file.Close());

    EXPECT_EQ("None ['dir2/c', 'keep.txt']\n", PythonView(path));
    ZipArchive archive(WexoUtils::FileStream::OpenForRead(path.wstring().c_str()), true);
    ASSERT_TRUE(archive.ReadCentralDirectory());
    Stream raw = ZipArchive::OpenEntryReader(&archive, ZipFile(), L"keep.txt", true, false);
    std::string rawAfter(static_cast<size_t>(raw.GetSize()), '\0');
    ASSERT_TRUE(raw.ReadExact(rawAfter.data(), rawAfter.size()));
    // The commit copies a surviving entry in its compressed form, so the bytes must be identical
    // after the rewrite.
    EXPECT_EQ(rawBefore, rawAfter);
}

TEST_F(ZipFileTest, CopyEntriesToSkipsExcludedNamesAndFolders) {
    const fs::path source = Make("s.zip", {{L"mimetype", "application/x"},
                                           {L"META-INF/manifest.xml", "<m/>"},
                                           {L"META-INF/sub/x", "x"},
                                           {L"content.xml", "<c/>"},
                                           {L"images/i.png", "png"}});
    ZipFile from = ZipFile::Open(source.wstring().c_str(), Mode::ReadOnly);
    ZipFile to = ZipFile::Open((dir_.path() / "d.zip").wstring().c_str(), Mode::ReadWrite);
    // The destination already holds this name, so the copy has to replace the entry instead of
    // adding a duplicate.
    ASSERT_TRUE(WriteEntry(to, L"content.xml", "old content"));
    std::vector<String> copied;
    EXPECT_FALSE(from.CopyEntriesTo(ZipFile(), {}, &copied));
    // "mimetype" excludes one entry and "META-INF/" both entries below it, at either depth, so 2
    // of the 5 are copied. They are reported in the order of the source.
    ASSERT_TRUE(from.CopyEntriesTo(to, {L"mimetype", L"META-INF/"}, &copied));
    ASSERT_EQ(2u, copied.size());
    EXPECT_EQ(String(L"content.xml"), copied[0]);
    EXPECT_EQ(String(L"images/i.png"), copied[1]);
    EXPECT_EQ("<c/>", ReadEntry(to, L"content.xml"));
    EXPECT_EQ("png", ReadEntry(to, L"images/i.png"));
    EXPECT_TRUE(to.Close());
    EXPECT_EQ("None ['content.xml', 'images/i.png']\n", PythonView(dir_.path() / "d.zip"));
}

TEST_F(ZipFileTest, MemoryStreamIsCommittedByCopyingBack) {
    const fs::path path = Make("m.zip", {{L"a", std::string(3000, 'a')}, {L"b", "b"}});
    const std::string bytes = ReadFile(path);
    // This stream has no path, so the commit cannot swap files: it sets the stream's size and
    // copies the finished output back into it.
    Stream memory = WexoUtils::MemStream::Create(0);
    memory.Write(bytes.data(), bytes.size());
    const auto temporary = WexoUtils::MemStream::Create(0);
    {
        // Temporary outputs of a stream without a path go to the user's temporary folder.
        const char* old = std::getenv("TMPDIR");
        // The variable belongs to the whole process, so its value is kept as a copy and put back
        // afterwards, or unset if there was none.
        const std::string saved = old ? old : "";
        setenv("TMPDIR", dir_.path().c_str(), 1);
        ZipFile file = ZipFile::Open(memory, Mode::ReadWrite);
        ASSERT_TRUE(file);
        EXPECT_TRUE(file.RemoveFile(L"a"));
        ASSERT_TRUE(WriteEntry(file, L"c", "c"));
        // One output serves the change. Pointing TMPDIR at the test's folder is what makes it
        // countable here and its removal checkable after Close.
        EXPECT_EQ(1u, Others(dir_.path(), "m.zip").size());
        EXPECT_TRUE(file.Close());
        if (old)
            setenv("TMPDIR", saved.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    EXPECT_TRUE(Others(dir_.path(), "m.zip").empty());
    ZipArchive archive(memory, true);
    ASSERT_TRUE(archive.ReadCentralDirectory());
    // After the entry data come two directory headers of 46 fixed bytes, 36 more bytes for each,
    // two one-letter names and the 22-byte end record: 92 + 72 + 2 + 22 = 188. An exact match
    // shows that no tail of the former contents remains in the stream.
    EXPECT_EQ(archive.dataEnd + 46 * 2 + 36 * 2 + 2 + 22, memory.GetSize());
    ZipFile again = ZipFile::Open(memory, Mode::ReadOnly);
    EXPECT_EQ((std::vector<std::string>{"c", "b"}), Names(again));
    EXPECT_EQ("c", ReadEntry(again, L"c"));
}

// A sleep hook is a plain function pointer without an object, so the recorded waits need a global.
// The test clears it before use.
std::vector<uint32_t> g_sleeps;
void RecordSleep(uint32_t milliseconds) { g_sleeps.push_back(milliseconds); }

TEST_F(ZipFileTest, CommitWaitsForALockedFileThenReplacesIt) {
    const fs::path path = Make("l.zip", {{L"a", "a"}});
    ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
    ASSERT_TRUE(WriteEntry(file, L"b", "b"));
    // Another open of the file keeps its share lock, which the commit's probe runs into.
    Stream holder = WexoUtils::FileStream::OpenForRead(path.wstring().c_str());
    ASSERT_TRUE(holder);
    g_sleeps.clear();
    // Installed only around Close, and the previous hook is put back, because the hook is shared
    // by every ZipFile in the process.
    const ZipFile::SleepFunction previous = ZipFile::SetSleepHook(RecordSleep);
    EXPECT_TRUE(file.Close());
    ZipFile::SetSleepHook(previous);
    // The n-th wait is min(100 * n, 1000) ms. The holder never lets go, so all ten are used, 5.5
    // seconds that are recorded instead of slept. After the tenth the commit tries the replacement
    // anyway, and it succeeds.
    EXPECT_EQ((std::vector<uint32_t>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}), g_sleeps);
    holder = Stream();
    EXPECT_EQ("None ['a', 'b']\n", PythonView(path));
}

TEST_F(ZipFileTest, FailedWritersAndReplacementsKeepTheFileAndRetry) {
    const fs::path path = Make("f.zip", {{L"a", "a"}, {L"b", "b"}});
    const std::string original = ReadFile(path);
    ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
    {
        // A deflate writer whose last output cannot be written records a failed entry.
        Stream writer = file.CreateEntry(L"broken", 3, false);
        ASSERT_TRUE(writer.Write("data", 4));
        // Every file call fails from here until the hook is cleared, so finishing the entry on the
        // next line cannot write its data.
        Platform::Win32::SetFileFaultHook([](Platform::Win32::FileCall, size_t&) { return EIO; });
        writer = Stream();
        Platform::Win32::SetFileFaultHook(nullptr);
    }
    // Refused because an output holds a failed entry; this is checked before anything is copied,
    // so the file is not touched.
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(original, ReadFile(path));
    // Removing the failed entry is what lets later commits go ahead; the state needs no reopening.
    ASSERT_TRUE(file.RemoveFile(L"broken"));
    ASSERT_TRUE(WriteEntry(file, L"c", "c"));

    // A replacement that fails leaves the file as it was; the next commit tries it again.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Here the output is completed and only the replacement fails. The state remembers that and
    // keeps the output, which is the one file counted below.
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(original, ReadFile(path));
    EXPECT_EQ(1u, Others(dir_.path(), "f.zip").size());
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    // With a replacement pending, Close copies nothing again: it goes straight to putting the
    // finished output in the file's place.
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(Others(dir_.path(), "f.zip").empty());
    EXPECT_EQ("None ['a', 'b', 'c']\n", PythonView(path));
}

// The output that replaces the file starts owner-only; the file keeps its own permission bits, and
// a new one those of any new file under the same umask, also when it went through a replacement.
TEST_F(ZipFileTest, CommitsKeepThePermissionBits) {
    const auto bits = [](const fs::path& path) {
        return static_cast<unsigned>(fs::status(path).permissions());
    };
    // An ordinary new file serves as the reference, so the test holds under whatever umask it runs
    // with.
    const unsigned plain = bits(dir_.Write("plain.txt", ""));
    const fs::path kept = Make("kept.zip", {{L"a", "a"}});
    // An uncommon mode, different from the owner-only 0600 of the output, so a result of 0604 must
    // have been taken over from the replaced file.
    fs::permissions(kept, static_cast<fs::perms>(0604));
    {
        ZipFile file = ZipFile::Open(kept.wstring().c_str(), Mode::ReadWrite);
        ASSERT_TRUE(file.RemoveFile(L"a"));
        ASSERT_TRUE(WriteEntry(file, L"b", "b"));
        ASSERT_TRUE(file.Close());
    }
    EXPECT_EQ("None ['b']\n", PythonView(kept));
    EXPECT_EQ(0604u, bits(kept));

    // Writing an entry twice makes the new file a source that a temporary output replaces.
    const fs::path inPlace = Make("in_place.zip", {{L"a", "a"}});
    const fs::path replaced = Make("replaced.zip", {{L"a", "a"}, {L"a", "again"}});
    EXPECT_EQ("None ['a']\n", PythonView(replaced));
    EXPECT_EQ(plain, bits(inPlace));
    EXPECT_EQ(plain, bits(replaced));
}

// Fails the n-th file write, rename or flush to the disk counted from when it is armed. Closes
// are let through: the streams' own closes are not checked, as the output is flushed before it
// replaces the file.
std::atomic<int> g_calls{0};
std::atomic<int> g_failAt{0};
// Answers 0 to let a call through and an error code to fail it. Exactly one call fails, since the
// counter moves on and later calls pass. With g_failAt at -1 no call ever matches, because the
// count starts at 1, so the hook then only counts.
int CountingFault(Platform::Win32::FileCall call, size_t&) {
    if (call == Platform::Win32::FileCall::Close) return 0;
    return ++g_calls == g_failAt.load() ? EIO : 0;
}

TEST_F(ZipFileTest, ACommitFailingAtAnyWriteLeavesTheFileAndSucceedsLater) {
    const std::vector<std::pair<std::wstring, std::string>> entries = {
        {L"a.txt", std::string(70'000, 'a')}, {L"b.txt", "b"}, {L"c/d.txt", "d"}};
    const fs::path path = Make("c.zip", entries);
    const std::string original = ReadFile(path);
    // Applied before the hook is armed, so the counted calls belong to the commit alone. The
    // removal forces a rewrite and the long entry adds data to it.
    auto change = [&](ZipFile& file) {
        EXPECT_TRUE(file.RemoveFile(L"b.txt"));
        EXPECT_TRUE(WriteEntry(file, L"new.txt", std::string(100'000, 'n')));
    };

    // Count the writes and renames of one commit.
    int total = 0;
    {
        ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
        change(file);
        g_calls = 0;
        g_failAt = -1;
        Platform::Win32::SetFileFaultHook(CountingFault);
        EXPECT_TRUE(file.Commit());
        Platform::Win32::SetFileFaultHook(nullptr);
        total = g_calls;
    }
    // Guards the loop below, which would prove little if the hook had seen almost no calls.
    ASSERT_GT(total, 5);

    for (int failAt = 1; failAt <= total; ++failAt) {
        SCOPED_TRACE(failAt);
        // The round before ended with a successful Close, so the file must be reset. The stream is
        // a temporary that closes at the end of this statement, before the archive is opened.
        // Equal starting bytes also keep the n-th call the same as in the counting run.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
        ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
        ASSERT_TRUE(file);
        change(file);
        g_calls = 0;
        g_failAt = failAt;
        Platform::Win32::SetFileFaultHook(CountingFault);
        // The hook is cleared before any check, so reading the file and the retry run without
        // faults.
        const bool committed = file.Commit();
        Platform::Win32::SetFileFaultHook(nullptr);
        EXPECT_FALSE(committed);
        EXPECT_EQ(original, ReadFile(path));
        // The same handle must recover from each kind of failure. If copying failed, the partial
        // copies are marked deleted and a fresh output is started; if the replacement failed, the
        // finished output is used again.
        EXPECT_TRUE(file.Close());
        EXPECT_TRUE(Others(dir_.path(), "c.zip").empty());
        EXPECT_EQ("None ['a.txt', 'c/d.txt', 'new.txt']\n", PythonView(path));
        EXPECT_EQ(0, WexoTest::UnzipTest(path.string()).status);
    }
}

// A commit of a file named by a relative path, with the disk full from `fill` until `free`:
// either it fails with the file byte-identical, leaves no temporary once the handle is gone, and
// a retry after space was freed commits, or (`mayCommit`, when the disk has room for one copy)
// it commits whole. Answers what went wrong, empty when nothing did.
std::string CommitByRelativePathOnAFullDisk(const fs::path& folder, bool mayCommit,
                                            const std::function<void()>& fill,
                                            const std::function<void()>& free) {
    // A fixed seed gives the same bytes on each run. Stored at level 0, they make an archive of a
    // little over 100,000 bytes, which the callers' disk limits rely on.
    std::mt19937 random(7);
    std::string noise(100'000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    {
        ZipFile made = ZipFile::Open((folder / "r.zip").wstring().c_str(), Mode::ReadWrite);
        if (!WriteEntry(made, L"big.bin", noise, 0) || !WriteEntry(made, L"small.txt", "small") ||
            !made.Close())
            return "could not make the archive";
    }
    const std::string original = ReadFile(folder / "r.zip");
    // The filler that uses up the disk is the caller's own file and does not count as a temporary
    // left behind.
    const auto leftOver = [&] {
        std::vector<std::string> others = Others(folder, "r.zip");
        std::erase(others, "filler");
        return !others.empty();
    };
    const auto committedWhole = [&]() -> std::string {
        if (leftOver()) return "a temporary was left";
        const std::string view = PythonView(folder / "r.zip");
        return view == "None ['big.bin']\n" ? "" : "python: " + view;
    };
    // From here on "r.zip" names the file relative to this folder, so the commit has to find the
    // folder for its output, and its target, from a bare file name.
    WexoTest::CurrentFolder here(folder);
    // The first round drops the handle after the failed commit, so the destructor must clean up
    // and leave the file alone. The second frees the space and closes, which must succeed with the
    // same handle.
    for (bool retry : {false, true}) {
        ZipFile file = ZipFile::Open(L"r.zip", Mode::ReadWrite);
        if (!file || !file.RemoveFile(L"small.txt")) return "could not change the archive";
        fill();
        const bool committed = file.Commit();
        free();
        if (committed) {
            // The handle goes first, so that the check for leftovers also covers what its
            // destruction does.
            file = ZipFile();
            return mayCommit ? committedWhole() : "committed on a full disk";
        }
        // Checked before the retry, while the outcome of the failed commit is still visible.
        if (ReadFile(folder / "r.zip") != original) return "the file changed";
        if (retry && !file.Close()) return "the retry failed";
        file = ZipFile();
        if (leftOver()) return "a temporary was left";
    }
    return committedWhole();
}

TEST_F(ZipFileTest, ACommitByARelativePathReplacesTheFileOnlyWhole) {
    // A real full file system: a small tmpfs, where the system lets the test mount one.
    const fs::path disk = dir_.path() / "disk";
    fs::create_directory(disk);
    // 256 KiB hold the archive of about 100 KB with room to spare; the filler then takes what is
    // left, so a commit has no space for its output.
    const std::string answer = WexoTest::RunOnSmallTmpfs(disk, 256 * 1024, [&]() -> std::string {
        const auto fill = [&] {
            FILE* filler = std::fopen((disk / "filler").c_str(), "wb");
            const std::string block(4096, 'f');
            // The flush in each round matters: fwrite alone can succeed into the buffer of the C
            // library although the disk is already full.
            while (filler && std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
                   std::fflush(filler) == 0) {
            }
            if (filler) std::fclose(filler);
        };
        return CommitByRelativePathOnAFullDisk(disk, false, fill,
                                               [&] { fs::remove(disk / "filler"); });
    });
    // Where no tmpfs can be mounted the answer is a skip, and the hooked runs below still cover
    // the case.
    if (!WexoTest::IsSkip(answer)) {
        EXPECT_EQ("", answer);
    }

    // The same played by the fault hook, which runs everywhere: room for no copy of the file,
    // and room for one copy only (the output, but not a copy of it back over the file).
    for (const uint64_t budget : {uint64_t{1000}, uint64_t{110'000}}) {
        SCOPED_TRACE(budget);
        const fs::path folder = dir_.path() / ("hooked" + std::to_string(budget));
        fs::create_directory(folder);
        // Empty until the fill callback arms the faults with a byte budget; the free callback
        // resets it, which stands for space becoming available.
        std::optional<WexoTest::FileFaults> faults;
        // Keeping big.bin takes a copy of over 100,000 bytes. A budget of 1,000 stops that early,
        // while 110,000 allows it once but not the 200,000 and more of two copies. Either a clean
        // failure or a whole commit is accepted.
        EXPECT_EQ("", CommitByRelativePathOnAFullDisk(
                          folder, true, [&] { faults.emplace().byteBudget = budget; },
                          [&] { faults.reset(); }));
    }
}

// A name stored without the UTF-8 flag reads as CP437 and goes back as the same bytes when
// the file is rewritten; new names are UTF-8 with the flag.
TEST_F(ZipFileTest, NamesWithoutTheUtf8FlagSurviveARewrite) {
    Fx::Archive a;
    a.entries.resize(1);
    a.entries[0].name = "caf\xE9X.txt";
    a.entries[0].flags = 0;
    a.entries[0].data = "old";
    const Fx::Bytes bytes = Fx::Build(a);
    const fs::path path = dir_.Write("n.zip", std::string(bytes.begin(), bytes.end()));
    {
        ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
        // The stored byte E9 is the capital theta in CP437, so the entry is found under that
        // letter and not under an e with an accent.
        EXPECT_EQ("old", ReadEntry(file, L"caf\u0398X.txt"));
        ASSERT_TRUE(WriteEntry(file, L"n\u00e9w.txt", "new"));
        ASSERT_TRUE(file.Close());
    }
    const auto listed = WexoTest::RunPython(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    print(z.testzip())
    for i in z.infolist():
        utf8 = i.flag_bits & 0x800
        print(i.filename.encode('utf-8' if utf8 else 'cp437'), utf8)
)",
                                            {path.string()});
    // Python decodes the unflagged name as CP437 and the script encodes it back, which recovers
    // the stored byte E9 unchanged. The new name shows the two UTF-8 bytes C3 A9 and the flag
    // 0x800, printed as 2048. It comes first because the newest output's own entries precede the
    // copied ones.
    EXPECT_EQ("None\nb'n\\xc3\\xa9w.txt' 2048\nb'caf\\xe9X.txt' 0\n", listed.output);
}

// Every peer reads names that are not ASCII without a warning; unzip's check of the local name
// against the central one once failed the test with status 1.
TEST_F(ZipFileTest, PeersReadNonAsciiNamesWithoutAWarning) {
    const std::wstring name = L"caf\u00e9/na\u00efve \u65e5\u672c.txt";
    const fs::path path = Make("u.zip", {{name, "deflated text"}, {L"plain.txt", "plain"}});
    {
        // Written again through a rewrite, which copies the local headers raw.
        ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
        ASSERT_TRUE(WriteEntry(file, L"stored \u00e9.txt", "stored", 0));
        ASSERT_TRUE(file.Close());
    }
    const auto unzip = WexoTest::RunProcess({"unzip", "-t", path.string()});
    // unzip ends with status 1 for mere warnings, so 0 is demanded here and not just the absence
    // of errors.
    EXPECT_EQ(0, unzip.status) << unzip.output;
    EXPECT_EQ("None ['caf\u00e9/na\u00efve \u65e5\u672c.txt', 'plain.txt', 'stored \u00e9.txt']\n",
              PythonView(path));
    const auto sevenZip = WexoTest::RunProcess({"7z", "t", path.string()});
    EXPECT_EQ(0, sevenZip.status) << sevenZip.output;
    // Listed as well as tested, because a successful test alone does not show how 7z decoded the
    // name.
    const auto listed = WexoTest::RunProcess({"7z", "l", "-slt", path.string()});
    EXPECT_NE(std::string::npos, listed.output.find("Path = caf\u00e9/na\u00efve \u65e5\u672c.txt"))
        << listed.output;
}

// A caller told that Close failed finds the file as it was once the handle is gone: the
// destructor does not commit behind its back.
TEST_F(ZipFileTest, AFailedCloseIsNotCommittedByTheDestructor) {
    const fs::path path = Make("f.zip", {{L"a", "a"}});
    const std::string original = ReadFile(path);
    {
        ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
        ASSERT_TRUE(WriteEntry(file, L"b", "b"));
        fs::permissions(path,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        EXPECT_FALSE(file.Close());
        // Write permission comes back while the handle is still alive. A commit from the
        // destructor would therefore succeed and change the file, so the comparison below can
        // catch it.
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    }
    EXPECT_EQ(original, ReadFile(path));
    EXPECT_TRUE(Others(dir_.path(), "f.zip").empty());
}

// The hook writes "mimetype" first into every new output, as a container engine does.
struct MimetypeHook {
    // A plain pointer that holds no reference to the state; the handle must live for as long as
    // the hook can run.
    const ZipFile* file = nullptr;
    int calls = 0;
    bool answer = true;

    // Called while an output is being started. That output is already the current one and has no
    // entry yet, so the nested write goes into it and does not start another. The entry is written
    // even when the answer is false, because the write comes first.
    static bool Run(void* object) {
        auto* hook = static_cast<MimetypeHook*>(object);
        ++hook->calls;
        return WriteEntry(*hook->file, L"mimetype", "application/x-test", 0) && hook->answer;
    }
};

TEST_F(ZipFileTest, NewOutputHookRunsForEveryNewOutput) {
    const fs::path path = Make("h.zip", {{L"a", "a"}});
    ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
    MimetypeHook hook;
    hook.file = &file;
    file.SetNewOutputHook(&hook, MimetypeHook::Run);
    ASSERT_TRUE(WriteEntry(file, L"b", "b"));
    EXPECT_EQ(1, hook.calls);
    ASSERT_TRUE(WriteEntry(file, L"c", "c"));
    EXPECT_EQ(1, hook.calls);
    // Replacing an entry of the output moves on to a new one, which gets its own "mimetype".
    ASSERT_TRUE(WriteEntry(file, L"b", "B"));
    EXPECT_EQ(2, hook.calls);
    // A false answer refuses the entry; the new output stays in place but takes no entry, so
    // the next write starts another output and runs the hook again.
    hook.answer = false;
    // The current output holds "b", so a third one is started and then refused. The older "b" is
    // removed from the sources only after an output is accepted, so its content "B" survives, as
    // the last check shows.
    EXPECT_FALSE(file.CreateEntry(L"b", 3, false));
    EXPECT_EQ(3, hook.calls);
    hook.answer = true;
    ASSERT_TRUE(WriteEntry(file, L"d", "d"));
    EXPECT_EQ(4, hook.calls);
    // Closed explicitly while the hook still exists: locals go in reverse order, so the hook is
    // destroyed before the handle, and the state keeps only a pointer to it.
    EXPECT_TRUE(file.Close());
    ZipFile reopened = ZipFile::Open(path.wstring().c_str(), Mode::ReadOnly);
    // Each newer "mimetype" superseded the one before; the newest output comes first.
    EXPECT_EQ((std::vector<std::string>{"mimetype", "d", "a", "c", "b"}), Names(reopened));
    EXPECT_EQ("B", ReadEntry(reopened, L"b"));
}

TEST_F(ZipFileTest, ARefusedOutputIsNotCommittedInto) {
    const fs::path path = Make("r.zip", {{L"a", "a"}});
    ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
    MimetypeHook hook;
    hook.file = &file;
    hook.answer = false;
    file.SetNewOutputHook(&hook, MimetypeHook::Run);
    // A removal needs no output, so the hook has not run yet; the one call counted below comes
    // from the commit.
    EXPECT_TRUE(file.RemoveFile(L"a"));
    // The commit's own output is refused too: nothing is written over the file.
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(1, hook.calls);
    hook.answer = true;
    // The refused output takes no further entry, so Close starts a second one and the hook runs
    // again. Its "mimetype" supersedes the first, which is why the file ends with a single entry.
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(2, hook.calls);
    EXPECT_EQ("None ['mimetype']\n", PythonView(path));
    EXPECT_TRUE(Others(dir_.path(), "r.zip").empty());
}

TEST_F(ZipFileTest, DiscardDropsWhatWasNotCommitted) {
    const std::vector<std::pair<std::wstring, std::string>> entries = {{L"a", "a"}, {L"b", "b"}};
    // Each case opens an existing or a missing file, changes it and discards. In append mode the
    // outcome depends on whether the file's own data grew: a removal leaves its end where it was
    // and can be dropped, while an appended entry moves it, so the discard commits instead.
    struct Case {
        const char* what;
        bool existing;
        Mode mode;
        void (*change)(ZipFile&);
        // The file afterwards: "same" bytes, "gone", or Python's view.
        std::string after;
    } cases[] = {
        {"read-write changes", true, Mode::ReadWrite,
         [](ZipFile& f) {
             EXPECT_TRUE(f.RemoveFile(L"a"));
             EXPECT_TRUE(WriteEntry(f, L"b", "B"));
             EXPECT_TRUE(WriteEntry(f, L"c", "c"));
         },
         "same"},
        {"read only", true, Mode::ReadOnly, [](ZipFile&) {}, "same"},
        {"a removal in append mode", true, Mode::Append,
         [](ZipFile& f) { EXPECT_TRUE(f.RemoveFile(L"a")); }, "same"},
        // Written into the file itself: only a commit leaves it readable.
        {"an entry appended in place", true, Mode::Append,
         [](ZipFile& f) { EXPECT_TRUE(WriteEntry(f, L"c", "c")); }, "None ['a', 'b', 'c']\n"},
        {"a created file", false, Mode::ReadWrite,
         [](ZipFile& f) {
             // The open created this file, so dropping the changes means deleting it, entry
             // included.
             EXPECT_TRUE(WriteEntry(f, L"c", "c"));
             EXPECT_TRUE(WriteEntry(f, L"c", "C"));  // a second output
         },
         "gone"},
        {"a created file left empty", false, Mode::ReadWrite, [](ZipFile&) {}, "gone"},
        {"a created file committed before", false, Mode::ReadWrite,
         [](ZipFile& f) {
             EXPECT_TRUE(WriteEntry(f, L"c", "c"));
             // After this nothing is modified any more, so the discard has nothing to drop and
             // must not delete the file, although this handle created it.
             EXPECT_TRUE(f.Commit());
         },
         "None ['c']\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case, so the check for leftovers sees only the files of that case.
        const WexoTest::TempDir dir;
        const fs::path path = dir.path() / "d.zip";
        if (c.existing) {
            ZipFile made = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
            for (const auto& [name, data] : entries)
                ASSERT_TRUE(WriteEntry(made, name.c_str(), data));
            ASSERT_TRUE(made.Close());
        }
        // For the cases that start without a file this is an empty string, and they never compare
        // against it.
        const std::string before = ReadFile(path);
        ZipFile file = ZipFile::Open(path.wstring().c_str(), c.mode);
        ASSERT_TRUE(file);
        c.change(file);
        // Answers true also where the state commits instead of dropping: the answer says that the
        // state was let go, not that the changes are gone.
        EXPECT_TRUE(file.Discard());
        EXPECT_FALSE(file);
        if (c.after == "gone") {
            EXPECT_FALSE(fs::exists(path));
        } else if (c.after == "same") {
            EXPECT_EQ(before, ReadFile(path));
        } else {
            EXPECT_EQ(c.after, PythonView(path));
        }
        EXPECT_TRUE(Others(dir.path(), "d.zip").empty());
    }
}

TEST_F(ZipFileTest, DiscardWaitsForTheLastReference) {
    const fs::path path = Make("w.zip", {{L"a", "a"}});
    const std::string before = ReadFile(path);
    ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
    ASSERT_TRUE(WriteEntry(file, L"b", "b"));
    Stream reader = file.OpenEntry(L"a", false);
    ZipFile other = file;
    // Three references exist at this point: this handle, its copy and the reader. A refused
    // discard leaves the handle and its changes as they were.
    EXPECT_FALSE(file.Discard());
    EXPECT_TRUE(file);
    other.Release();
    EXPECT_FALSE(file.Discard());  // the reader still holds the state
    reader = Stream();
    EXPECT_TRUE(file.Discard());
    EXPECT_EQ(before, ReadFile(path));
    EXPECT_TRUE(Others(dir_.path(), "w.zip").empty());
    // An empty handle has no state to drop and answers false.
    EXPECT_FALSE(ZipFile().Discard());
}

TEST_F(ZipFileTest, LongNamesThroughTheRegularExpressionOperations) {
    // The name has 60,004 characters, below the 65,535 bytes that a ZIP name field can express. A
    // matcher that recursed for each repeated character would go some 60,000 levels deep on it, so
    // these calls also test the use of the stack.
    const std::wstring longName = L"dir/" + std::wstring(60'000, L'n');
    const fs::path path = Make("long.zip", {{longName, "x"}, {L"short", "y"}});
    ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
    EXPECT_EQ(1u, file.GetEntryInfos(L"dir/n*").size());
    // The first alternative cannot match the whole name because of "dir/", so the second has to,
    // with a group repeated 60,000 times. "short" fits neither, which leaves 1.
    EXPECT_EQ(1u, Names(file, L"(n|m)*|dir/(n|m)*").size());
    EXPECT_EQ(1, file.RemoveMatching(L"dir/.*"));
    EXPECT_EQ(std::vector<std::string>{"short"}, Names(file));
}

TEST_F(ZipFileTest, SparseZip64EntryWrittenInPlace) {
    const fs::path path = dir_.path() / "big.zip";
    {
        ZipFile file = ZipFile::Open(path.wstring().c_str(), Mode::ReadWrite);
        ASSERT_TRUE(file.IsNew());
        // Level 0 is needed for a writer that seeks. The file is new, so the entry goes into it
        // directly and no commit has to copy 4 GiB.
        Stream writer = file.CreateEntry(L"huge.bin", 0, true);
        ASSERT_TRUE(writer);
        ASSERT_EQ((4ull << 30) + 10,
                  writer.Seek(static_cast<int64_t>(4ull << 30) + 10, STREAM_SEEK_SET));
        // One byte at offset 4,294,967,306 makes the entry 4,294,967,307 bytes long, more than a
        // 32-bit size field can hold. The skipped range is never written, so it takes little room
        // on a file system that supports holes.
        ASSERT_TRUE(writer.Write("!", 1));
        // The writer must go before Close, both to finish the entry and to give up its reference.
        writer = Stream();
        EXPECT_TRUE(file.Close());
    }
    const auto listed = WexoTest::RunPython(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    i = z.getinfo('huge.bin')
    print(i.file_size, i.compress_size, hex(i.flag_bits & 8))
)",
                                            {path.string()});
    // A stored entry has equal sizes, here the full 64-bit values. Flag bit 3 says that the sizes
    // and checksum follow the data in a descriptor.
    EXPECT_EQ("4294967307 4294967307 0x8\n", listed.output);
    EXPECT_EQ(0, WexoTest::UnzipTest(path.string()).status);
}

}  // namespace
