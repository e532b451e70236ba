/*
 * Drives the container engine against real zip files in a temporary folder and judges it mainly by
 * what a later engine reads back from them. The fixture puts a fixed clock in place of the
 * system's, so dates can be compared exactly. Its helpers build on one another: one makes an
 * engine over a zip file, and the other two go through it to write a finished older-layout
 * container or to open an existing one. Engines and streams are scoped tightly throughout, because
 * a part's stream has to end before the commit and a writing engine should be gone before its file
 * is read again.
 */
#include "containers/package/zip_container_impl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "containers/package/container_layout.h"
#include "foundation/core/time.h"
#include "foundation/io/url.h"
#include "platform/win/last_error.h"
#include "tests/file_faults.h"
#include "tests/stream_text.h"
#include "tests/temp_dir.h"
#include "xml/metadata/schema.h"
#include "xml/tree/xml_file.h"

namespace fs = std::filesystem;
using WString = WexoPlatform::WexoStringT<wchar_t>;
using Engine = WexoUtils::comlike_ptr<ZipContainerImpl>;
namespace Schema = ZipContainerSchema::Metadata;

namespace {

// Dates read back from a saved container are compared with exactly this value, so it must survive
// the trip through the stored metadata without rounding.
constexpr WexoUtils::Time kNow = WexoUtils::Time::FromTicks(130'000'000'000'000'000);

// Time stands still unless a test assigns `now`. Moving it between the writing and the opening of
// a container tells a date set at the opening from one read out of the file.
class FixedClock final : public WexoUtils::IWallClock {
public:
    WexoUtils::Time Now() override { return now; }
    WexoUtils::Time now = kNow;
    // With a zero offset local time and UTC coincide, so no result depends on the time zone of the
    // machine.
    int64_t GetLocalOffset(WexoUtils::Time, bool) override { return 0; }
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadAll(WexoUtils::Stream stream) {
    return WexoTest::ReadStreamText(std::move(stream));
}

// "mimetype" is the first local header: stored, no extra field, exactly the MIME bytes.
void ExpectMimeTypeFirst(const std::string& bytes, const std::string& mime) {
    // A local header has 30 fixed bytes and the name takes 8 more, so the data starts at 38. The
    // assertion leaves the function when the file is shorter, which keeps the substr calls below
    // from throwing.
    ASSERT_GT(bytes.size(), 38 + mime.size());
    EXPECT_EQ(std::string("PK\x03\x04", 4), bytes.substr(0, 4));
    // The compression method sits at offset 8; zero means stored.
    EXPECT_EQ(std::string(2, '\0'), bytes.substr(8, 2));
    // Name length and extra field length, two little-endian bytes each: 8 and 0. Only with an
    // empty extra field does the data follow the name directly, which the next check relies on.
    EXPECT_EQ(std::string("\x08\0\0\0", 4), bytes.substr(26, 4));
    EXPECT_EQ("mimetype" + mime, bytes.substr(30, 8 + mime.size()));
}

// Directory order is unspecified, hence the sort. Tests compare the whole listing, so a temporary
// output left behind by the engine shows up as an extra name.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A property that is not set gives a default Time, which is how tests recognise metadata that was
// left undated.
WexoUtils::Time DateOf(Metadata::Container& metadata, const Metadata::Property::Def& def) {
    return metadata.GetMetadata(def).TryGet<WexoUtils::Time>({});
}

}  // namespace

// Letter case is ignored on the side of the text only: a placeholder in capitals matches any
// spelling there, while one in lower case matches nothing, not even itself. Pairs run one after
// the other over the whole text, so `$a$` turns into `$B$` by the first pair and into `/b` by the
// second.
TEST(PathResolverTest, ReplacesPlaceholdersInOrder) {
    struct Case {
        Wexo::PathResolver resolver;
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {{{L"$HOME$", L"/h"}}, L"$home$/a/$Home$", L"/h/a//h"},
        {{{L"$home$", L"/h"}}, L"$home$/$HOME$", L"$home$/$HOME$"},  // lower case never matches
        {{{L"$X$", L"$X$$X$"}}, L"a$x$b", L"a$X$$X$b"},              // not searched again
        {{{L"$A$", L"$B$"}, {L"$B$", L"/b"}}, L"$a$", L"/b"},        // later pairs see it
        {{{L"", L"/e"}, {L"$A$", L"/a"}}, L"$A$", L"/a"},            // empty skipped
        {{}, L"$A$", L"$A$"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WString(c.expected), Wexo::ReplacePlaceholdersNoCase(c.resolver, c.text))
            << c.text;
    }
}

class ZipContainerImplTest : public ::testing::Test {
protected:
    // The previous clock is put back in TearDown, before clock_ is destroyed, so the global
    // pointer never outlives its target. Engines local to a test body are gone by then and see the
    // fixed clock for their whole life.
    void SetUp() override { previous_ = WexoUtils::SetWallClock(&clock_); }
    void TearDown() override { WexoUtils::SetWallClock(previous_); }

    fs::path PathOf(const std::string& name) const { return dir_.path() / name; }

    // The engine comes back neither opened nor created; the caller picks OpenContainer or
    // CreateContainer next. It is null when the zip file cannot be opened. The local ZipFile may
    // go at the return, since the engine holds its own reference. The file's own URL serves as the
    // base against which relative references are resolved.
    Engine Make(const fs::path& path, ZipFile::OpenMode mode = ZipFile::OpenMode::ReadWrite,
                Wexo::PathResolver resolver = {}) {
        ZipFile file = ZipFile::Open(path.wstring().c_str(), mode);
        if (!file) return nullptr;
        return WexoUtils::comlike_take(
            new ZipContainerImpl(file, WexoUtils::Url::FromPath(path.wstring().c_str()), resolver));
    }

    // A new older-layout container holding the given parts.
    fs::path Create(const std::string& name,
                    const std::vector<std::pair<const wchar_t*, std::string>>& parts,
                    const std::vector<std::pair<const wchar_t*, const wchar_t*>>& links = {}) {
        const fs::path path = PathOf(name);
        Engine engine = Make(path);
        EXPECT_TRUE(engine->CreateContainer(L"application/x-test", false, false));
        for (const auto& [part, data] : parts) {
            // The stream lives for one round of the loop, so each part is finished before the next
            // one is opened.
            WexoUtils::Stream stream = engine->OpenPartForWriting(part, false, false, nullptr);
            EXPECT_TRUE(stream.Write(data.data(), data.size()));
        }
        // Links follow the parts, because writing a part removes a link of the same name.
        for (const auto& [part, reference] : links) engine->SetLink(part, reference);
        EXPECT_TRUE(engine->CommitContainer());
        return path;
    }

    // With `detect` false the layout is not looked for and the file is read as the older one,
    // whatever it holds.
    Engine Open(const fs::path& path, ZipFile::OpenMode mode = ZipFile::OpenMode::ReadOnly,
                bool detect = true) {
        Engine engine = Make(path, mode);
        // ASSERT_TRUE works only in functions returning void, so the failure is recorded here and
        // the null engine is kept from being used by the test below it.
        EXPECT_TRUE(engine);
        if (engine) {
            EXPECT_TRUE(engine->OpenContainer(detect, false));
        }
        return engine;
    }

    FixedClock clock_;
    WexoUtils::IWallClock* previous_ = nullptr;
    WexoTest::TempDir dir_;
};

TEST_F(ZipContainerImplTest, CreatedContainerRoundTrips) {
    const fs::path path = PathOf("new.zip");
    {
        Engine engine = Make(path);
        ASSERT_TRUE(engine->CreateContainer(L"application/x-test", false, false));
        EXPECT_TRUE(engine->IsModified());
        Metadata::Container& metadata = engine->GetMetadataContainer();
        EXPECT_EQ(kNow, DateOf(metadata, Schema::CreateDate));
        EXPECT_EQ(kNow, DateOf(metadata, Schema::MetadataDate));
        EXPECT_EQ(WString(L"application/x-test"), metadata.GetStringMetadata(Schema::Format));
        ZipContainerRootFileInfo main(L"main", L"text/xml", L"Main");
        // The temporary XmlFile lives until the end of the full expression, so the raw pointer is
        // valid for the length of the call. Passing `main` also records the part as a root file,
        // which is checked after reopening.
        ASSERT_TRUE(engine->WriteXmlPart(L"content/main.xml",
                                         std::make_unique<Wexo::XmlFile>("<m/>").get(), &main));
        engine->SetLink(L"alias.xml", L"self:///content/main.xml");
        engine->SetLink(L"same.xml", L"content/main.xml");  // the entry's name itself
        ASSERT_TRUE(engine->CommitContainer());
        // A successful commit finishes the engine's work on the file, so a second one reports
        // failure instead of writing again.
        EXPECT_FALSE(engine->CommitContainer());
    }
    const std::string bytes = ReadFile(path);
    // The name starts after the 30 fixed bytes of the local header, and the 18 characters of the
    // type follow it at 30 + 8 = 38.
    EXPECT_EQ("mimetype", bytes.substr(30, 8));
    EXPECT_EQ("application/x-test", bytes.substr(38, 18));

    Engine engine = Open(path);
    EXPECT_FALSE(engine->IsNewLayout());
    EXPECT_FALSE(engine->IsModified());
    EXPECT_EQ(WString(L"application/x-test"), engine->GetMimeType());
    EXPECT_EQ(kNow, DateOf(engine->GetMetadataContainer(), Schema::ModifyDate));
    // The link leads to content/main.xml, which was written from `<m/>` and comes out of the
    // serializer with a space before the slash. Only the first five characters matter; whatever
    // follows the element is ignored.
    EXPECT_EQ("<m />", ReadAll(engine->ResolvePartLink(L"alias.xml", false)).substr(0, 5));
    const auto roots = engine->GetRootFiles();
    ASSERT_EQ(1u, roots.size());
    EXPECT_EQ(WString(L"content/main.xml"), roots[0].first);
    EXPECT_EQ(WString(L"Main"), roots[0].second.caption.GetDefaultLangString());
    // A record made without an index is listed under -1, and the kind is matched without regard to
    // case.
    EXPECT_EQ((std::set<int>{-1}), engine->GetRootFileIndices(L"MAIN"));
    EXPECT_TRUE(engine->PartExists(L"alias.xml"));

    const std::vector<WString> names = engine->GetPartNames(L"");
    // Links are listed after the zip entries, in the last two places here. The assertion also
    // keeps `names.size() - 2` from wrapping around.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(WString(L"alias.xml"), names[names.size() - 2]);
    EXPECT_EQ(WString(L"same.xml"), names.back());
    // Only a link whose reference is an entry's name gets a copy of that entry's record.
    const auto infos = engine->GetPartInfos(L"(alias|same|content/main)\\.xml");
    ASSERT_EQ(2u, infos.size());
    EXPECT_EQ(WString(L"content/main.xml"), infos[0].name);
    EXPECT_EQ(WString(L"same.xml"), infos[1].name);
    EXPECT_EQ(infos[0].uncompressedSize, infos[1].uncompressedSize);
    EXPECT_EQ(infos[0].modified, infos[1].modified);
    EXPECT_TRUE(engine->GetPartInfos(L"same\\.xml").empty());  // its entry is not listed
    EXPECT_TRUE(engine->CommitContainer());                    // read-only: nothing written
}

TEST_F(ZipContainerImplTest, UnchangedCommitLeavesTheFileAndSetReferenceDates) {
    const fs::path path = Create("u.zip", {{L"content/a", "a"}});
    const std::string before = ReadFile(path);
    {
        Engine engine = Open(path, ZipFile::OpenMode::ReadWrite);
        EXPECT_FALSE(engine->IsModified());
        // Committing without changes succeeds and writes nothing, which the byte comparison after
        // the block confirms.
        EXPECT_TRUE(engine->CommitContainer());
    }
    EXPECT_EQ(before, ReadFile(path));
    {
        Engine engine = Open(path, ZipFile::OpenMode::ReadWrite);
        // Only the metadata changes here. That alone has to mark the container modified, or the
        // commit would leave the old dates in the file.
        engine->SetReferenceDates();
        EXPECT_TRUE(engine->IsModified());
        EXPECT_TRUE(engine->CommitContainer());
    }
    Engine engine = Open(path);
    SYSTEMTIME reference = DateOf(engine->GetMetadataContainer(), Schema::CreateDate)
                               .ToSystemTime(WexoUtils::TimeZone::UTC);
    EXPECT_EQ(2001, reference.wYear);
    EXPECT_EQ(1, reference.wSecond);
    EXPECT_EQ(WString(L"application/x-test"),
              engine->GetMetadataContainer().GetStringMetadata(Schema::Format));
}

TEST_F(ZipContainerImplTest, MetadataOnOpenTakesTheDefaultsOfTheLayout) {
    // Without a metadata part: the older layout is dated at the opening and gets dc:format,
    // the current one stays empty; neither makes the container dirty.
    for (const bool current : {false, true}) {
        SCOPED_TRACE(current);
        const fs::path path = PathOf(current ? "current.zip" : "older.zip");
        {
            // The file is put together below the engine, since CreateContainer and a commit would
            // add the very metadata whose absence is being tested.
            ZipFile file = ZipFile::Open(path.wstring().c_str(), ZipFile::OpenMode::ReadWrite);
            ASSERT_TRUE(WriteMimeTypePart(file, L"application/x-test"));
            // A links.xml at the top level, not under META-INF, is what makes the opening choose
            // the current layout.
            if (current) {
                ASSERT_TRUE(file.CreateEntry(L"links.xml", 3, false).Write("<linkInfo/>", 11));
            }
            ASSERT_TRUE(file.Close());
        }
        const std::string before = ReadFile(path);
        Engine engine = Open(path, ZipFile::OpenMode::ReadWrite);
        EXPECT_EQ(current, engine->IsNewLayout());
        Metadata::Container& metadata = engine->GetMetadataContainer();
        for (const auto* def : {&Schema::CreateDate, &Schema::ModifyDate, &Schema::MetadataDate}) {
            EXPECT_EQ(current ? WexoUtils::Time() : kNow, DateOf(metadata, *def));
        }
        EXPECT_EQ(WString(current ? L"" : L"application/x-test"),
                  metadata.GetStringMetadata(Schema::Format));
        EXPECT_FALSE(engine->IsModified());
        EXPECT_TRUE(engine->CommitContainer());
        EXPECT_EQ(before, ReadFile(path));
    }

    // System parts that do not parse count as absent.
    {
        const fs::path path = PathOf("broken.zip");
        ZipFile file = ZipFile::Open(path.wstring().c_str(), ZipFile::OpenMode::ReadWrite);
        ASSERT_TRUE(WriteMimeTypePart(file, L"application/x-test"));
        // Each text breaks off or is no XML at all. The link element in the first one is complete
        // and only the root's end tag is missing, so the empty link map expected below shows that
        // a broken part is dropped whole and not kept up to the error.
        for (const auto& [name, text] :
             {std::pair{L"META-INF/links.xml", "<linkInfo><link part='a' ref='self:///b'/>"},
              std::pair{L"META-INF/metadata.xml", "not xml"},
              std::pair{L"META-INF/container.xml", "<container><rootfiles>"}}) {
            ASSERT_TRUE(file.CreateEntry(name, 3, false).Write(text, std::strlen(text)));
        }
        ASSERT_TRUE(file.Close());
        Engine engine = Open(path);
        EXPECT_TRUE(engine->GetLinkMap().IsEmpty());
        EXPECT_TRUE(engine->GetRootFiles().empty());
        EXPECT_EQ(kNow, DateOf(engine->GetMetadataContainer(), Schema::CreateDate));
        EXPECT_FALSE(engine->IsModified());
    }

    // Legacy metadata of a current-layout file is converted and dated at the opening.
    const fs::path path = PathOf("legacy.zip");
    {
        Engine engine = Make(path);
        ASSERT_TRUE(engine->CreateContainer(L"application/x-test", true, true));
        Metadata::Container& metadata = engine->GetMetadataContainer();
        MultiLanguageString title;
        title.SetDefaultLangString(L"T");
        metadata.SetMetadata(metadata.FindDescription(), Schema::Title, WexoUtils::Any(title));
        ASSERT_TRUE(engine->CommitContainer());
    }
    // The clock moves on after the file was written. Dates equal to the new time can therefore
    // only have been set by the opening, while the title must have come from the file.
    clock_.now = WexoUtils::Time::FromTicks(kNow.Ticks() + 10'000'000);
    Engine engine = Make(path, ZipFile::OpenMode::ReadOnly);
    // The Open helper passes false for `legacy`, so the older metadata format has to be asked for
    // directly.
    ASSERT_TRUE(engine->OpenContainer(true, true));
    Metadata::Container& metadata = engine->GetMetadataContainer();
    EXPECT_EQ(WString(L"T"), metadata.GetStringMetadata(Schema::Title));
    EXPECT_EQ(clock_.now, DateOf(metadata, Schema::CreateDate));
    EXPECT_EQ(clock_.now, DateOf(metadata, Schema::MetadataDate));
    EXPECT_EQ(WString(L"application/x-test"), metadata.GetStringMetadata(Schema::Format));
    EXPECT_FALSE(engine->IsModified());
}

TEST_F(ZipContainerImplTest, ReferencesResolveThroughTheirAlternatives) {
    const fs::path other = Create("other.zip", {{L"inner.txt", "inner"}});
    const std::string disk = (dir_.path() / "disk.txt").string();
    std::ofstream(disk) << "disk";
    fs::create_directory(dir_.path() / "folder");
    ASSERT_EQ(0, mkfifo((dir_.path() / "fifo").c_str(), 0600));
    setenv("WEXO_CONTAINER_TEST_DIR", dir_.path().c_str(), 1);
    const std::wstring dirUrl(WexoUtils::Url::FromPath(dir_.path().wstring().c_str()).GetString());
    const std::wstring otherUrl = dirUrl + L"/other.zip";
    // A reference is a list of alternatives split at semicolons and tried from left to right. In
    // l9 a missing file, an empty entry and a folder are passed over before the self reference
    // answers. A container that cannot be opened is passed over too (l11), but one that opens ends
    // the search even without the part (l13).
    struct Case {
        const wchar_t* part;
        std::wstring reference;
        std::string expected;
    } cases[] = {
        {L"plain", L"", "payload"},
        {L"l1", L"self:///content/p", "payload"},
        {L"l2", L"self://content/p", "payload"},
        {L"l3", dirUrl + L"/disk.txt", "disk"},
        {L"l4", L"file:///%WEXO_CONTAINER_TEST_DIR%/disk.txt", "disk"},
        {L"l5", L"file:///$DIR$/disk.txt", "disk"},
        {L"l6", otherUrl + L"?inner.txt", "inner"},
        {L"l7", otherUrl + L"?/missing", "<none>"},
        {L"l8", L"disk.txt", "disk"},  // relative to the container
        {L"l9", dirUrl + L"/missing.txt;;" + dirUrl + L"/folder;self:///content/p", "payload"},
        {L"l10", L"http://example.invalid/x;mailto:a@b;unknown:x", "<none>"},
        {L"l12", L"SELF:///content/p", "payload"},
        {L"l11", dirUrl + L"/missing.zip?inner.txt;" + dirUrl + L"/disk.txt", "disk"},
        // A container that opens answers for its part, found or not.
        {L"l13", otherUrl + L"?missing;" + dirUrl + L"/disk.txt", "<none>"},
        // Only regular files are read: a device or a pipe is passed over.
        {L"l14", L"file:///dev/null;self:///content/p", "payload"},
        {L"l15", dirUrl + L"/fifo;" + dirUrl + L"/fifo?inner.txt;self:///content/p", "payload"},
        // A drive letter or a path without its root names no file, whatever the working folder.
        {L"l16", L"file:///C:/disk.txt;file:disk.txt;file:other.zip?inner.txt;self:///content/p",
         "payload"},
    };
    const fs::path path = PathOf("refs.zip");
    {
        Engine engine = Make(path);
        ASSERT_TRUE(engine->CreateContainer(L"x", false, false));
        WexoUtils::Stream stream = engine->OpenPartForWriting(L"content/p", false, false, nullptr);
        ASSERT_TRUE(stream.Write("payload", 7));
        // Assigning an empty stream ends the first part before the next one is opened.
        stream = WexoUtils::Stream();
        ASSERT_TRUE(engine->OpenPartForWriting(L"plain", true, false, nullptr).Write("payload", 7));
        for (const Case& c : cases) {
            // "plain" has no reference and stays a real part, the control case among the links.
            if (!c.reference.empty()) engine->SetLink(c.part, c.reference.c_str());
        }
        ASSERT_TRUE(engine->CommitContainer());
    }
    // The resolver belongs to the reading engine, so `$DIR$` is stored in the link as written and
    // replaced only when l5 is resolved.
    Wexo::PathResolver resolver{{L"$DIR$", WString(dir_.path().wstring().c_str())}};
    Engine engine = Make(path, ZipFile::OpenMode::ReadOnly, resolver);
    ASSERT_TRUE(engine->OpenContainer(true, false));
    // This bait is for l16: with a folder named "C:" and the working folder moved here, each of
    // its first three alternatives would find a real file if it were taken as a relative path, and
    // the result would no longer be "payload".
    fs::create_directory(dir_.path() / "C:");
    std::ofstream(dir_.path() / "C:" / "disk.txt") << "disk";
    const fs::path workingFolder = fs::current_path();
    fs::current_path(dir_.path());
    for (const Case& c : cases) {
        // An expectation that fails lets the loop go on, so the working folder and the environment
        // variable, both shared by the whole process, are restored in any case.
        EXPECT_EQ(c.expected, ReadAll(engine->ResolvePartLink(c.part, false)))
            << c.part << " " << engine->GetLinkMap().Get(c.part).GetString();
    }
    fs::current_path(workingFolder);
    unsetenv("WEXO_CONTAINER_TEST_DIR");
}

// A part name is looked up as it stands, apart from letter case: spaces, a percent sign and a
// letter beyond ASCII are neither escaped nor expanded. "dir" is only the prefix of a part, so it
// opens nothing.
TEST_F(ZipContainerImplTest, UnlinkedPartsOpenByTheirNames) {
    const fs::path path = Create("names.zip", {{L"dir/part.txt", "plain"},
                                               {L"with space.txt", "space"},
                                               {L"\u00fc.txt", "wide"},
                                               {L"100%.txt", "percent"},
                                               {L"a.b-c_d~e", "marks"}});
    const struct {
        const wchar_t* name;
        const char* expected;
    } cases[] = {
        {L"dir/part.txt", "plain"}, {L"DIR/Part.TXT", "plain"}, {L"with space.txt", "space"},
        {L"\u00fc.txt", "wide"},    {L"100%.txt", "percent"},   {L"a.b-c_d~e", "marks"},
        {L"dir/missing", "<none>"}, {L"dir", "<none>"},
    };
    Engine engine = Open(path);
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, ReadAll(engine->ResolvePartLink(c.name, false))) << c.name;
    }
}

TEST_F(ZipContainerImplTest, LinkCyclesEndWithTheEmptyStream) {
    const std::wstring dirUrl(WexoUtils::Url::FromPath(dir_.path().wstring().c_str()).GetString());
    // Named strings are needed because Create takes raw pointers to the references, and each URL
    // names a container that links back to the other.
    const std::wstring a = dirUrl + L"/a.zip?p", b = dirUrl + L"/b.zip?p";
    Create("a.zip", {}, {{L"p", b.c_str()}});
    Create("b.zip", {}, {{L"p", a.c_str()}});
    Create("self.zip", {}, {{L"p", (dirUrl + L"/self.zip?p").c_str()}});
    for (const char* name : {"a.zip", "self.zip"}) {
        Engine engine = Open(PathOf(name));
        EXPECT_EQ("<none>", ReadAll(engine->ResolvePartLink(L"p", false))) << name;
    }
}

TEST_F(ZipContainerImplTest, LinkedContainersNestEightDeep) {
    // A chain of containers, each linking its part to the next one's; the last holds it.
    const std::wstring dirUrl(WexoUtils::Url::FromPath(dir_.path().wstring().c_str()).GetString());
    // The outermost container counts as the first level. A chain of 8 opens 7 more through links
    // and reaches the last one, which holds the part; a chain of 9 would need one level beyond
    // kMaxLinkDepth and ends with the empty stream.
    for (const int length : {8, 9}) {
        const std::string prefix = "chain" + std::to_string(length) + "-";
        Create(prefix + std::to_string(length - 1) + ".zip", {{L"p", "end"}});
        for (int i = length - 2; i >= 0; --i) {
            const std::wstring next =
                dirUrl + L"/" + fs::path(prefix + std::to_string(i + 1)).wstring() + L".zip?p";
            Create(prefix + std::to_string(i) + ".zip", {}, {{L"p", next.c_str()}});
        }
        Engine engine = Open(PathOf(prefix + "0.zip"));
        EXPECT_EQ(length <= ZipContainerImpl::kMaxLinkDepth ? "end" : "<none>",
                  ReadAll(engine->ResolvePartLink(L"p", false)))
            << length;
    }
}

TEST_F(ZipContainerImplTest, OpeningFollowsNoLinkIntoADeviceOrAPipe) {
    // Read at every open; an endless or blocking source would keep the open from returning.
    const fs::path fifo = dir_.path() / "fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::wstring fifoUrl(WexoUtils::Url::FromPath(fifo.wstring().c_str()).GetString());
    // The MIME type is read through the link map as part of the opening. Neither alternative is a
    // regular file, so both are passed over and the type stays empty, while the opening itself
    // still succeeds.
    const fs::path path =
        Create("dev.zip", {}, {{L"mimetype", (L"file:///dev/zero;" + fifoUrl).c_str()}});
    Engine engine = Open(path);
    EXPECT_TRUE(engine->GetMimeType().IsEmpty());
}

TEST_F(ZipContainerImplTest, ASystemPartBeyondTheLimitFailsTheOpen) {
    struct Case {
        const wchar_t* part;
        uint64_t size;
        bool opens;
    };
    // The limit is inclusive: a part of exactly kMaxSystemPartSize bytes is read, one byte more
    // fails the opening. Both layouts and each kind of system part are represented, and the other
    // system parts are simply absent.
    const Case cases[] = {
        {L"META-INF/links.xml", kMaxSystemPartSize + 1, false},
        {L"links.xml", kMaxSystemPartSize, true},
        {L"mimetype", kMaxSystemPartSize + 1, false},
        {L"META-INF/metadata.xml", kMaxSystemPartSize + 1, false},
        {L"META-INF/container.xml", kMaxSystemPartSize + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << fs::path(c.part) << " of " << c.size);
        const fs::path path = PathOf("large.zip");
        // The name is reused, and opening for reading and writing would otherwise carry on with
        // the previous round's file and its entries.
        fs::remove(path);
        {
            ZipFile file = ZipFile::Open(path.wstring().c_str(), ZipFile::OpenMode::ReadWrite);
            ASSERT_TRUE(file);
            WexoUtils::Stream entry = file.CreateEntry(c.part, 3, false);
            // The two tags take 3 + 4 = 7 bytes, so the padding brings the text to exactly c.size
            // while it remains well-formed. Nothing but its size can then make the opening fail.
            const std::string text = "<x>" + std::string(c.size - 7, ' ') + "</x>";
            ASSERT_TRUE(entry.Write(text.data(), text.size()));
            entry = WexoUtils::Stream();
            ASSERT_TRUE(file.Close());
        }
        Engine engine = Make(path, ZipFile::OpenMode::ReadOnly);
        ASSERT_TRUE(engine);
        // Clearing the error first ensures that the code checked below was set by this opening and
        // is not left over from an earlier round.
        SetLastError(0);
        EXPECT_EQ(c.opens, engine->OpenContainer(true, false));
        if (!c.opens) {
            EXPECT_EQ(ERROR_FILE_TOO_LARGE, GetLastError());
        }
    }
}

TEST_F(ZipContainerImplTest, LinkChangesAloneAreSavedAndWritingAPartReplacesItsLink) {
    const fs::path path = Create("l.zip", {{L"content/a", "a"}}, {{L"x", L"self:///content/a"}});
    {
        Engine engine = Open(path, ZipFile::OpenMode::ReadWrite);
        engine->SetLink(L"y", L"self:///content/a");
        // No part was touched; the changed link map alone makes the container dirty.
        EXPECT_TRUE(engine->IsModified());
        EXPECT_TRUE(engine->CommitContainer());
    }
    {
        Engine engine = Open(path, ZipFile::OpenMode::ReadWrite);
        EXPECT_EQ("a", ReadAll(engine->ResolvePartLink(L"y", false)));
        // Writing to a linked name gives it an entry of its own and drops the link. Were the link
        // to stay, reading the name would still lead to content/a and hide the new data.
        ASSERT_TRUE(engine->OpenPartForWriting(L"x", false, false, nullptr).Write("own", 3));
        EXPECT_FALSE(engine->GetLinkMap().Contains(L"x"));
        EXPECT_TRUE(engine->RemoveLink(L"y"));
        EXPECT_TRUE(engine->CommitContainer());
    }
    Engine engine = Open(path);
    EXPECT_EQ("own", ReadAll(engine->ResolvePartLink(L"x", false)));
    EXPECT_FALSE(engine->PartExists(L"y"));
}

TEST_F(ZipContainerImplTest, AddFilePartOfAMissingFileKeepsThePart) {
    const fs::path path = Create("f.zip", {{L"content/a", "old"}});
    const fs::path source = dir_.path() / "big.bin";
    std::string big(200'000, '\0');
    // Since 7 is odd, i * 7 runs through all 256 byte values in each stretch of 256 bytes. Zeros
    // and line ends are among them, so a copy that treated the file as text would differ.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    std::ofstream(source, std::ios::binary) << big;
    {
        Engine engine = Open(path, ZipFile::OpenMode::ReadWrite);
        // The source has to be opened before the part is replaced; the old content is expected to
        // be intact after the commit.
        EXPECT_FALSE(
            engine->AddFilePart(L"content/a", (dir_.path() / "none").wstring().c_str(), nullptr));
        EXPECT_TRUE(engine->AddFilePart(L"content/b", source.wstring().c_str(), nullptr));
        // content/b is a part and not a folder, so nothing is deleted and the part is still read
        // back below.
        EXPECT_TRUE(engine->DeleteFolder(L"content/b") == false);
        EXPECT_TRUE(engine->CommitContainer());
    }
    Engine engine = Open(path);
    EXPECT_EQ("old", ReadAll(engine->ResolvePartLink(L"content/a", false)));
    EXPECT_EQ(big, ReadAll(engine->ResolvePartLink(L"content/b", false)));
}

TEST_F(ZipContainerImplTest, FailedCommitKeepsTheContainerForARetry) {
    const fs::path path = Create("c.zip", {{L"content/a", std::string(10'000, 'a')}});
    const std::string before = ReadFile(path);
    // Each round fails a later write of the commit. Were a commit to make 12 writes, rounds 1 to
    // 12 would fail, and round 13 would count fewer writes than its target, expect success and
    // leave the loop. The bound of 40 only has to exceed the number of writes.
    for (int failing = 1; failing <= 40; ++failing) {
        Engine engine = Open(path, ZipFile::OpenMode::ReadWrite);
        // Without a change the commit would write nothing and there would be no write to fail.
        engine->SetLink(L"n", L"self:///content/a");
        bool committed;
        {
            // The faults end with this block, so the retry further down runs undisturbed on the
            // same engine.
            WexoTest::FileFaults faults;
            faults.failingWrite = failing;
            committed = engine->CommitContainer();
            if (faults.writes < failing) {
                EXPECT_TRUE(committed);
                break;
            }
        }
        EXPECT_FALSE(committed) << failing;
        // A failed commit must not have touched the original file, as its new content goes to a
        // separate output first.
        EXPECT_EQ(before, ReadFile(path)) << failing;
        // The retry writes the same system parts, "mimetype" first also when the failure hit
        // the first output's "mimetype".
        EXPECT_TRUE(engine->CommitContainer()) << failing;
        ExpectMimeTypeFirst(ReadFile(path), "application/x-test");
        Engine reread = Open(path);
        EXPECT_EQ(10'000u, ReadAll(reread->ResolvePartLink(L"n", false)).size()) << failing;
        EXPECT_EQ(kNow, DateOf(reread->GetMetadataContainer(), Schema::CreateDate));
        // The reading engine lets go of the file before it is overwritten with the saved bytes.
        reread = nullptr;
        // Back to the original for the next round.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << before;
    }
}

TEST_F(ZipContainerImplTest, CurrentLayoutIsRecognisedAndKept) {
    const fs::path path = PathOf("cur.zip");
    {
        Engine engine = Make(path);
        ASSERT_TRUE(engine->CreateContainer(L"x", true, false));
        // Unlike the older layout, the current one does not date its metadata at creation.
        EXPECT_TRUE(engine->GetMetadataContainer().GetMetadata(Schema::CreateDate).IsEmpty());
        engine->SetLink(L"l", L"self:///content/a");
        ASSERT_TRUE(engine->OpenPartForWriting(L"content/a", false, false, nullptr).Write("a", 1));
        ASSERT_TRUE(engine->CommitContainer());
    }
    {
        Engine engine = Open(path, ZipFile::OpenMode::ReadWrite);
        EXPECT_TRUE(engine->IsNewLayout());
        EXPECT_EQ("a", ReadAll(engine->ResolvePartLink(L"l", false)));
        // Nothing else changes in this session; the flag forces a real rewrite, which shows that
        // the layout found at the opening is also the one saved.
        engine->SetModified(true);
        EXPECT_TRUE(engine->CommitContainer());
    }
    // Read as the older layout, the file has no link part where one is looked for, so "l" is
    // unknown and resolves to nothing.
    Engine older = Open(path, ZipFile::OpenMode::ReadOnly, false);
    EXPECT_FALSE(older->IsNewLayout());
    EXPECT_EQ("<none>", ReadAll(older->ResolvePartLink(L"l", false)));
    Engine engine = Open(path);
    EXPECT_TRUE(engine->IsNewLayout());
    EXPECT_FALSE(engine->PartExists(L"META-INF/links.xml"));
    EXPECT_FALSE(engine->PartExists(L"META-INF/container.xml"));
}

TEST_F(ZipContainerImplTest, CopiesLeaveSystemPartsBehind) {
    const fs::path path =
        Create("s.zip", {{L"content/a", "a"}, {L"skip/b", "b"}}, {{L"l", L"self:///content/a"}});
    Engine source = Open(path);
    ZipContainerRootFileInfo info(L"preview", L"image/png", L"");
    // The source is open for reading only, so the record exists just in memory. The copy still
    // gets it, because root files are copied from the engine's map and not from the file.
    source->SetRootFile(L"content/a", &info);
    const fs::path copyPath = PathOf("copy.zip");
    ZipFile copyFile = ZipFile::Open(copyPath.wstring().c_str(), ZipFile::OpenMode::ReadWrite);
    Engine copy = source->CreateCopy(copyFile, L"", {});
    // The copy holds its own reference to the zip file and works on without this handle.
    copyFile.Release();
    ASSERT_TRUE(copy);
    EXPECT_EQ(WString(L"self:///content/a"), copy->GetLinkMap().Get(L"l"));
    EXPECT_EQ(1u, copy->GetRootFilesOfKind(L"PREVIEW", -1).size());
    EXPECT_TRUE(copy->GetRootFilesOfKind(L"preview", 3).empty());
    // Entries come first and the link last. No system part is among them: the copy keeps links and
    // root files in its own maps.
    EXPECT_EQ((std::vector<WString>{L"content/a", L"skip/b", L"l"}), copy->GetPartNames(nullptr));
    // The trailing slash marks the name as a folder. DeletePart refuses the same name, and
    // DeleteMatching reports whether the pattern hit anything.
    EXPECT_TRUE(copy->DeleteFolder(L"skip/"));
    EXPECT_FALSE(copy->DeletePart(L"skip/"));
    EXPECT_TRUE(copy->DeleteMatching(L"content/.*"));
    EXPECT_FALSE(copy->DeleteMatching(L"nothing"));
}

TEST_F(ZipContainerImplTest, AFailedMimeTypeWriteIsRepeatedFirstInTheNextOutput) {
    const fs::path path = Create("m.zip", {{L"content/a", "a"}});
    {
        Engine engine = Open(path, ZipFile::OpenMode::ReadWrite);
        {
            // The first write of the new output is its "mimetype" local header.
            WexoTest::FileFaults faults;
            faults.failingWrite = 1;
            // Opening a part starts the new output, and the hook writes "mimetype" ahead of it.
            // When that write fails, no part is opened and the caller gets an empty stream.
            EXPECT_FALSE(engine->OpenPartForWriting(L"content/b", false, false, nullptr));
        }
        WexoUtils::Stream part = engine->OpenPartForWriting(L"content/b", false, false, nullptr);
        ASSERT_TRUE(part.Write("b", 1));
        // The part's stream ends here so that its entry is complete when the commit begins.
        part = WexoUtils::Stream();
        EXPECT_TRUE(engine->CommitContainer());
    }
    ExpectMimeTypeFirst(ReadFile(path), "application/x-test");
    Engine engine = Open(path);
    EXPECT_EQ(WString(L"application/x-test"), engine->GetMimeType());
    EXPECT_EQ("a", ReadAll(engine->ResolvePartLink(L"content/a", false)));
    EXPECT_EQ("b", ReadAll(engine->ResolvePartLink(L"content/b", false)));
    // The output abandoned after the failed write has been removed as well; only the container
    // remains in the folder.
    EXPECT_EQ((std::vector<std::string>{"m.zip"}), FilesIn(dir_.path()));
}

TEST_F(ZipContainerImplTest, ADroppedEngineLeavesTheFileByteIdentical) {
    const fs::path path = Create("d.zip", {{L"content/a", "a"}, {L"content/b", "b"}});
    const std::string before = ReadFile(path);
    {
        Engine engine = Open(path, ZipFile::OpenMode::ReadWrite);
        ASSERT_TRUE(engine->OpenPartForWriting(L"content/c", false, false, nullptr).Write("c", 1));
        // A new part, a deletion and a link are all pending when the engine goes out of scope.
        // Without a commit none of them reaches the file.
        EXPECT_TRUE(engine->DeletePart(L"content/a"));
        engine->SetLink(L"l", L"self:///content/b");
    }
    {
        // Dropped after a failed commit as well.
        Engine engine = Open(path, ZipFile::OpenMode::ReadWrite);
        ASSERT_TRUE(engine->OpenPartForWriting(L"content/c", false, false, nullptr).Write("c", 1));
        // Declared after the engine, the faults are destroyed before it, so the engine's own
        // cleanup runs without them.
        WexoTest::FileFaults faults;
        faults.failingWrite = 2;
        EXPECT_FALSE(engine->CommitContainer());
    }
    EXPECT_EQ(before, ReadFile(path));
    {
        // A file the open created goes with the engine.
        Engine engine = Make(PathOf("new.zip"));
        ASSERT_TRUE(engine->CreateContainer(L"application/x-test", false, false));
        ASSERT_TRUE(engine->OpenPartForWriting(L"content/a", false, false, nullptr).Write("a", 1));
    }
    EXPECT_EQ((std::vector<std::string>{"d.zip"}), FilesIn(dir_.path()));
    {
        // Another holder of the zip file keeps it: the engine only lets go of its reference.
        ZipFile file = ZipFile::Open(path.wstring().c_str(), ZipFile::OpenMode::ReadWrite);
        // Make would keep no handle to the zip file, so the engine is built by hand here and
        // `file` stays with the test.
        Engine engine = WexoUtils::comlike_take(new ZipContainerImpl(file, L"", {}));
        ASSERT_TRUE(engine->OpenContainer(true, false));
        ASSERT_TRUE(engine->OpenPartForWriting(L"content/c", false, false, nullptr).Write("c", 1));
        engine = nullptr;
        // The engine is gone, but its part still waits in the shared zip file. Closing the
        // remaining reference writes it, as the reopened container shows.
        EXPECT_TRUE(file.Close());
    }
    Engine engine = Open(path);
    EXPECT_EQ("c", ReadAll(engine->ResolvePartLink(L"content/c", false)));
}
