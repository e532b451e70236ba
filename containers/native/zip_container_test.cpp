/*
 * Runs ZipContainer against real zip files in a temporary folder. Most tests write parts through
 * the engine, close the handle to commit them, and then open the file again to see what was really
 * stored. Failures are injected in two ways: an engine passed in through OpenPath's factory makes
 * part reads fail after a set number of bytes, and FileFaults makes file writes, closes or flushes
 * fail. After a failure the tests compare the target's bytes and, for extraction, the folder's
 * listing, so both damage and leftover temporary files show up.
 */
#include "containers/native/zip_container.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "foundation/streams/mem_stream.h"
#include "foundation/streams/stream_base.h"
#include "tests/file_faults.h"
#include "tests/stream_text.h"
#include "tests/temp_dir.h"
#include "xml/metadata/schema.h"

namespace fs = std::filesystem;
using WString = WexoPlatform::WexoStringT<wchar_t>;
using Mode = ZipFile::OpenMode;
namespace Schema = ZipContainerSchema::Metadata;

namespace {

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Goes through the engine because the handle itself has no call for writing a part. The stream
// ends with this function, so it is gone before the next part is written or the container is
// closed.
bool WritePart(ZipContainer& container, const wchar_t* name, const std::string& data) {
    WexoUtils::Stream stream =
        container.GetEngine()->OpenPartForWriting(name, false, false, nullptr);
    return stream && stream.Write(data.data(), data.size());
}

std::string ReadText(ZipContainer& container, const wchar_t* name) {
    return WexoTest::ReadStreamText(container.OpenFile(name, false));
}

// Passes a part's bytes through until `budget` of them are read, then fails every read.
class FailingSource : public WexoUtils::StreamBase {
public:
    FailingSource(WexoUtils::Stream source, uint64_t budget)
        : source_(std::move(source)), budget_(budget) {}

    // The count is zeroed first, so a failing call reports no bytes. Once the budget is used up
    // every read fails, even if the source has also reached its end; a budget equal to the part's
    // length therefore still ends in an error, not in a normal end of stream.
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead) *pcbRead = 0;
        if (budget_ == 0) return STG_E_READFAULT;
        uint64_t read = 0;
        // The request is cut to what is left of the budget. With a budget of 1,000 and a request
        // for 65,536, this call succeeds with at most 1,000 bytes, and the fault comes on a later
        // call.
        if (!source_.Read(pv, std::min<uint64_t>(cb, budget_), read)) return STG_E_READFAULT;
        budget_ -= read;
        // The cast loses nothing, since the amount read is at most cb, which is itself a ULONG.
        if (pcbRead) *pcbRead = static_cast<ULONG>(read);
        return S_OK;
    }

private:
    WexoUtils::Stream source_;
    uint64_t budget_;
};

// An engine whose part streams fail after `readBudget` bytes.
class FailingReadEngine : public ZipContainerImpl {
public:
    using ZipContainerImpl::ZipContainerImpl;

    // OpenFile, and through it ExtractFile, gets its streams from this method, so overriding it is
    // enough to make an extraction fail. An empty stream is passed on unwrapped, because a wrapped
    // one would make a missing part look present.
    WexoUtils::Stream ResolvePartLink(const wchar_t* name, bool seekable) override {
        WexoUtils::Stream part = ZipContainerImpl::ResolvePartLink(name, seekable);
        if (!part) return part;
        return WexoUtils::Stream(new FailingSource(std::move(part), readBudget), false);
    }

    // Has the signature of EngineFactory::function. The object pointer must point to a uint64_t;
    // its value is copied here, so it need only live until OpenPath returns.
    static void Make(void* budget, ZipContainer::Engine& engine, const ZipFile& zipFile,
                     WString path, const Wexo::PathResolver& resolver) {
        auto* made = new FailingReadEngine(zipFile, std::move(path), resolver);
        made->readBudget = *static_cast<uint64_t*>(budget);
        // The base type is named so that the result fits Engine, which points to ZipContainerImpl.
        engine = WexoUtils::comlike_take<ZipContainerImpl>(made);
    }

    // Left at 0, the very first read fails.
    uint64_t readBudget = 0;
};

std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// GoogleTest builds a new fixture for each test, so each one starts with its own folder and file
// names can be reused between tests.
class ZipContainerTest : public ::testing::Test {
protected:
    // Returns a temporary; the calls take c_str() inside the same full expression, which keeps it
    // alive long enough.
    std::wstring PathOf(const std::string& name) const { return (dir_.path() / name).wstring(); }

    WexoTest::TempDir dir_;
};

TEST_F(ZipContainerTest, OpenCreatesMissingFilesOnlyInWritableModes) {
    EXPECT_FALSE(ZipContainer::Open(PathOf("none.zip").c_str(), Mode::ReadOnly, L"x", {}));
    EXPECT_FALSE(fs::exists(PathOf("none.zip")));
    ZipContainer container =
        ZipContainer::Open(PathOf("new.zip").c_str(), Mode::ReadWrite, L"application/x-test", {});
    ASSERT_TRUE(container);
    // Open passes newLayout as false, so a file it creates gets the older layout.
    EXPECT_FALSE(container.GetEngine()->IsNewLayout());
    EXPECT_EQ(WString(L"application/x-test"), container.GetMimeType());
    ASSERT_TRUE(WritePart(container, L"content/a.txt", "a"));
    MultiLanguageString title;
    title.SetDefaultLangString(L"T");
    container.SetMetadata(Schema::Title, title);
    EXPECT_TRUE(container.Close());
    EXPECT_FALSE(container);
    // The successful Close above emptied the handle, so there is nothing left to commit.
    EXPECT_FALSE(container.Close());

    ZipContainer reopened =
        ZipContainer::Open(PathOf("new.zip").c_str(), Mode::ReadOnly, nullptr, {});
    ASSERT_TRUE(reopened);
    EXPECT_EQ(WString(L"T"), reopened.GetStringMetadata(Schema::Title));
    EXPECT_EQ(title, reopened.GetMetadata<MultiLanguageString>(Schema::Title));
    // The test never sets this date, so it must have been filled in while the container was
    // created or committed.
    EXPECT_FALSE(reopened.GetMetadata<WexoUtils::Time>(Schema::CreateDate).IsNull());
    const auto names = reopened.GetFileNames(L"content/.*");
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ(WString(L"content/a.txt"), names[0]);

    // Not a zip file at all.
    std::ofstream(fs::path(PathOf("text.zip"))) << "plain text";
    EXPECT_FALSE(ZipContainer::Open(PathOf("text.zip").c_str(), Mode::ReadWrite, L"x", {}));
    // ReadWrite may create a missing file, but an existing file that is no zip must not be taken
    // for a new one and overwritten.
    EXPECT_EQ("plain text", ReadFile(PathOf("text.zip")));
}

TEST_F(ZipContainerTest, OpenKeepsTheLayoutOfACurrentLayoutFile) {
    {
        // Needs OpenPath, since Open has no way to ask for the current layout on a new file.
        ZipContainer container = ZipContainer::OpenPath(PathOf("cur.zip").c_str(), Mode::ReadWrite,
                                                        L"x", {}, true, true, false);
        ASSERT_TRUE(container);
        // The link l stands for the part content/a, which is written just after; resolving it at
        // the end proves that the links were still read.
        container.GetEngine()->SetLink(L"l", L"self:///content/a");
        ASSERT_TRUE(WritePart(container, L"content/a", "a"));
        ASSERT_TRUE(container.Close());
    }
    {
        ZipContainer container =
            ZipContainer::Open(PathOf("cur.zip").c_str(), Mode::ReadWrite, nullptr, {});
        ASSERT_TRUE(container);
        EXPECT_TRUE(container.GetEngine()->IsNewLayout());
        // Gives the second session something to commit, since the layout could only be damaged by
        // writing the file again.
        ASSERT_TRUE(WritePart(container, L"content/b", "b"));
        ASSERT_TRUE(container.Close());
    }
    ZipContainer container =
        ZipContainer::Open(PathOf("cur.zip").c_str(), Mode::ReadOnly, nullptr, {});
    EXPECT_TRUE(container.GetEngine()->IsNewLayout());
    // This part would mean that the second commit had used the older layout, and the link check
    // below would then be at risk.
    EXPECT_FALSE(container.GetEngine()->PartExists(L"META-INF/links.xml"));
    EXPECT_TRUE(container.OpenFile(L"l", false));
}

TEST_F(ZipContainerTest, AFailedCloseKeepsTheContainerOpenForASecondClose) {
    {
        ZipContainer container =
            ZipContainer::Open(PathOf("c.zip").c_str(), Mode::ReadWrite, L"x", {});
        ASSERT_TRUE(WritePart(container, L"content/a", "a"));
        ASSERT_TRUE(container.Close());
    }
    // Taken after the first commit, as the state that the failed Close must leave on disk.
    const std::string before = ReadFile(PathOf("c.zip"));
    ZipContainer container =
        ZipContainer::Open(PathOf("c.zip").c_str(), Mode::ReadWrite, nullptr, {});
    MultiLanguageString title;
    title.SetDefaultLangString(L"T");
    container.SetMetadata(Schema::Title, title);
    {
        // The faults last only for this block, so the retry below runs without them.
        WexoTest::FileFaults faults;
        faults.failingWrite = 1;  // the new output's first write, as the metadata goes in
        EXPECT_FALSE(container.Close());
    }
    // The handle must still hold its engine, and old parts must stay readable between the two
    // attempts.
    ASSERT_TRUE(container);
    EXPECT_EQ("a", ReadText(container, L"content/a"));
    EXPECT_EQ(before, ReadFile(PathOf("c.zip")));
    EXPECT_TRUE(container.Close());

    ZipContainer reopened =
        ZipContainer::Open(PathOf("c.zip").c_str(), Mode::ReadOnly, nullptr, {});
    // The title was set before the failed Close and not again, so the retry must have kept the
    // pending change.
    EXPECT_EQ(WString(L"T"), reopened.GetStringMetadata(Schema::Title));
    EXPECT_EQ("a", ReadText(reopened, L"content/a"));
}

TEST_F(ZipContainerTest, ExtractFile) {
    {
        ZipContainer container =
            ZipContainer::Open(PathOf("x.zip").c_str(), Mode::ReadWrite, L"x", {});
        // At 200,000 bytes the part needs several 65,536-byte blocks, so the copy loop runs more
        // than once.
        ASSERT_TRUE(WritePart(container, L"big", std::string(200'000, 'b')));
        ASSERT_TRUE(WritePart(container, L"empty", ""));
        ASSERT_TRUE(container.Close());
    }
    ZipContainer container =
        ZipContainer::Open(PathOf("x.zip").c_str(), Mode::ReadOnly, nullptr, {});
    EXPECT_FALSE(container.ExtractFile(L"missing", PathOf("missing.out").c_str()));
    EXPECT_FALSE(fs::exists(PathOf("missing.out")));
    // The old file is longer than the part, so a copy laid over it without cutting it would leave
    // 100,000 bytes of o behind.
    std::ofstream(fs::path(PathOf("out"))) << std::string(300'000, 'o');
    EXPECT_TRUE(container.ExtractFile(L"big", PathOf("out").c_str()));
    EXPECT_EQ(std::string(200'000, 'b'), ReadFile(PathOf("out")));
    // An empty part is still a successful copy: the 200,000 bytes from the step before must give
    // way to a file of length 0.
    EXPECT_TRUE(container.ExtractFile(L"empty", PathOf("out").c_str()));
    EXPECT_EQ(0u, fs::file_size(PathOf("out")));
}

TEST_F(ZipContainerTest, AFailedExtractLeavesTheTargetAsItWas) {
    const std::string part(200'000, 'b');
    {
        ZipContainer container =
            ZipContainer::Open(PathOf("x.zip").c_str(), Mode::ReadWrite, L"x", {});
        ASSERT_TRUE(WritePart(container, L"big", part));
        ASSERT_TRUE(container.Close());
    }
    const std::string before(300'000, 'o');
    std::ofstream(fs::path(PathOf("out"))) << before;
    // Set before the attempts, so the last check can tell whether the replaced file still has
    // these bits.
    fs::permissions(PathOf("out"), fs::perms(0640));
    // Fails within the first block, past it, and just before the end.
    for (uint64_t budget : {uint64_t{1000}, uint64_t{100'000}, uint64_t{part.size() - 1}}) {
        // In blocks of 65,536 bytes, a budget of 1,000 ends in the first, 100,000 in the second,
        // and 199,999 in the fourth and last, one byte short.
        SCOPED_TRACE(budget);
        // The factory gets the address of the loop variable, which Make reads during this call.
        ZipContainer container =
            ZipContainer::OpenPath(PathOf("x.zip").c_str(), Mode::ReadOnly, nullptr, {}, true,
                                   false, false, {&budget, &FailingReadEngine::Make});
        ASSERT_TRUE(container);
        EXPECT_FALSE(container.ExtractFile(L"big", PathOf("out").c_str()));
        // The comparison sits inside EXPECT_TRUE, so a mismatch does not print two strings of
        // 300,000 characters.
        EXPECT_TRUE(before == ReadFile(PathOf("out")));
        // Only the target and the zip may remain; a third name would be a temporary file left
        // behind.
        EXPECT_EQ((std::vector<std::string>{"out", "x.zip"}), FolderNames(dir_.path()));
    }
    ZipContainer container =
        ZipContainer::Open(PathOf("x.zip").c_str(), Mode::ReadOnly, nullptr, {});
    // A disk filling up halfway, a close of the copy that reports a lost write and a failed
    // flush of the copy to the disk fail the same way.
    const struct {
        const char* what;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*arm)(WexoTest::FileFaults&);
    } faultCases[] = {
        {"full disk", [](WexoTest::FileFaults& f) { f.byteBudget = 100'000; }},
        {"failed close", [](WexoTest::FileFaults& f) { f.failingClose = 1; }},
        {"failed flush", [](WexoTest::FileFaults& f) { f.failingSync = 1; }},
    };
    for (const auto& c : faultCases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so a limit or count set by one case does not reach the next.
        WexoTest::FileFaults faults;
        c.arm(faults);
        EXPECT_FALSE(container.ExtractFile(L"big", PathOf("out").c_str()));
        EXPECT_TRUE(before == ReadFile(PathOf("out")));
        EXPECT_EQ((std::vector<std::string>{"out", "x.zip"}), FolderNames(dir_.path()));
    }
    // A whole copy replaces the file and keeps its permission bits.
    EXPECT_TRUE(container.ExtractFile(L"big", PathOf("out").c_str()));
    EXPECT_TRUE(part == ReadFile(PathOf("out")));
    EXPECT_EQ(fs::perms(0640), fs::status(PathOf("out")).permissions() & fs::perms::all);
    EXPECT_EQ((std::vector<std::string>{"out", "x.zip"}), FolderNames(dir_.path()));
}

TEST_F(ZipContainerTest, OpenStreamOverMemory) {
    {
        ZipContainer container =
            ZipContainer::Open(PathOf("m.zip").c_str(), Mode::ReadWrite, L"x/y", {});
        ASSERT_TRUE(WritePart(container, L"content/a", "a"));
        ASSERT_TRUE(container.Close());
    }
    const std::string bytes = ReadFile(PathOf("m.zip"));
    // The bytes were read after the writing handle had committed and gone, so the stream holds a
    // finished zip file.
    ZipContainer container = ZipContainer::OpenStream(
        WexoUtils::MemStream::CreateFromCopy(bytes.data(), bytes.size()), {});
    ASSERT_TRUE(container);
    EXPECT_EQ(WString(L"x/y"), container.GetMimeType());
    EXPECT_TRUE(container.OpenFile(L"content/a", true));
    EXPECT_FALSE(ZipContainer::OpenStream(WexoUtils::MemStream::CreateFromCopy("junk", 4), {}));
    // The stream's URL is asked for before the stream is opened, so an empty stream passes through
    // that call too before it is refused.
    EXPECT_FALSE(ZipContainer::OpenStream(WexoUtils::Stream(), {}));
}

TEST_F(ZipContainerTest, EmptyHandleAnswersEmpty) {
    ZipContainer empty;
    EXPECT_FALSE(empty.Close());
    EXPECT_FALSE(empty.OpenFile(L"a", false));
    EXPECT_TRUE(empty.GetFileNames(nullptr).empty());
    EXPECT_TRUE(empty.GetMimeType().IsEmpty());
    MultiLanguageString written;
    written.SetDefaultLangString(L"written");
    // Lands in this thread's own container, while the reads below use the process-wide one and so
    // find nothing.
    empty.SetMetadata(Schema::Title, written);
    EXPECT_TRUE(empty.GetStringMetadata(Schema::Title).IsEmpty());
    EXPECT_TRUE(empty.GetMetadata<MultiLanguageString>(Schema::Title).GetMap().empty());
    EXPECT_FALSE(empty.ExtractFile(L"a", PathOf("a").c_str()));
    const auto [imagePath, imageInfo] = empty.FindBestMatchImage(L"thumbnail", 10, 10, -1);
    EXPECT_TRUE(imagePath.IsEmpty());
    // The values of a default record, which comes back together with the empty path.
    EXPECT_EQ(-1, imageInfo.index);
    EXPECT_EQ(-1, imageInfo.imageWidth);
    EXPECT_EQ(-1, imageInfo.imageHeight);

    ZipContainer moved = ZipContainer::Open(PathOf("mv.zip").c_str(), Mode::ReadWrite, L"x", {});
    ZipContainer target(std::move(moved));
    // Used after the move on purpose: the moved-from handle must count as empty, with the engine
    // held by the target alone.
    EXPECT_FALSE(moved);
    EXPECT_TRUE(target.Close());
}

TEST_F(ZipContainerTest, EmptyHandlesTakeWritesOnSeveralThreads) {
    // Every write replaces the property's element, so writers sharing one document would free
    // nodes under each other.
    auto write = [](const wchar_t* text) {
        MultiLanguageString value;
        value.SetDefaultLangString(text);
        // Many short rounds raise the chance that the two threads overlap. Each round makes a new
        // empty handle, yet all handles on one thread write to the same container.
        for (int i = 0; i < 2000; ++i) {
            ZipContainer empty;
            empty.SetMetadata(Schema::Title, value);
            // The overload taking an Any wins over the template, so the empty value arrives
            // unwrapped and removes the property; the next line then adds it again.
            empty.SetMetadata(Schema::Title, WexoUtils::Any());
            empty.SetMetadata(Schema::Title, value);
            EXPECT_TRUE(empty.GetStringMetadata(Schema::Title).IsEmpty());
        }
    };
    std::thread first(write, L"first");
    std::thread second(write, L"second");
    first.join();
    second.join();
}

TEST_F(ZipContainerTest, FindBestMatchImageAsksTheEngine) {
    ZipContainer container =
        ZipContainer::Open(PathOf("img.zip").c_str(), Mode::ReadWrite, L"x", {});
    ASSERT_TRUE(container);
    // A 24-bit bitmap has no alpha and PNG is not preferred, so in the older layout the image is
    // stored as JPEG; that is where the name and media type checked below come from.
    ZipContainerImpl::ImageHolder image = std::make_unique<ZipContainerImpl::HeldImage>(
        new Gdiplus::Bitmap(40, 30, Gdiplus::PixelFormat24bppRGB));
    ASSERT_TRUE(container.GetEngine()->StoreThumbnail(image, false));
    ASSERT_TRUE(container.Close());

    ZipContainer reopened =
        ZipContainer::Open(PathOf("img.zip").c_str(), Mode::ReadOnly, nullptr, {});
    // A width and height of 0 mean no limit, so the stored 40 by 30 image is accepted whatever its
    // size.
    const auto [path, info] = reopened.FindBestMatchImage(L"thumbnail", 0, 0, -1);
    EXPECT_EQ(WString(L"previews/thumbnail.jpg"), path);
    EXPECT_EQ(WString(L"image/jpeg"), info.mediaType);
    // The size comes from the record made when the image was stored, not from decoding the part.
    EXPECT_EQ(40, info.imageWidth);
    EXPECT_EQ(30, info.imageHeight);
    EXPECT_TRUE(reopened.OpenFile(path.GetString(), false));
}
