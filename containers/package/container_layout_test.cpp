/*
 * Checks the parts that describe a container: the link map, the root file map, the recognition of
 * the layout and the MIME type part. The map tests parse XML from strings, compare what is written
 * with an exact text and read that text back. The layout tests build small archives in a temporary
 * folder and look at entry names or at the raw bytes of the file. The last test runs in a child
 * process, because it needs a memory limit that must not hit the other tests.
 */
#include "containers/package/container_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "containers/package/link_map.h"
#include "containers/package/root_file_map.h"
#include "foundation/streams/mem_stream.h"
#include "tests/child_process.h"
#include "tests/temp_dir.h"
#include "tests/xml_print.h"
#include "tests/xmllint.h"
#include "xml/tree/xml_file.h"

namespace fs = std::filesystem;
using WString = WexoPlatform::WexoStringT<wchar_t>;

namespace {

// The printed document, checked well-formed by xmllint, without its declaration.
std::string Golden(const Wexo::XmlFile& file) {
    // Prints the tree, has xmllint confirm that it is well-formed and cuts off the declaration, so
    // that the expected texts hold only the elements.
    const std::string text = XmlTest::Print(file.document);
    const WexoTest::XmllintResult lint = WexoTest::RunXmllint(text);
    EXPECT_EQ(lint.status, 0) << text << "\n" << lint.output;
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(text.rfind(declaration, 0), 0u) << text;
    return text.substr(declaration.size());
}

std::string ReadFile(const fs::path& path) {
    // Binary mode keeps the bytes as they are, which the offsets into the zip file rely on. A file
    // that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Six elements leave two links. An empty ref, a missing part and an element of another name are
// skipped, and the second link for `a` replaces the first. This is the opposite of the root file
// map, where the first record of a path stays.
TEST(LinkMapTest, ReadSkipsIncompleteLinksAndKeepsTheLastOfAPart) {
    Wexo::XmlFile file(
        "<linkInfo><link part='a' ref='self:///x'/><link part='b' ref=''/><link ref='r'/>"
        "<other part='c' ref='r'/><!-- link --><link part='a' ref='file:///y'/>"
        "<link part='&#xE9;' ref='file:///%C3%A9'/></linkInfo>");
    ZipContainerLinkMap map;
    // Set beforehand to show that Read replaces the contents of the map and does not add to them.
    map.Set(L"stale", L"r");
    EXPECT_TRUE(map.Read(file));
    ASSERT_EQ(2u, map.GetMap().size());
    EXPECT_EQ(WString(L"file:///y"), map.Get(L"a"));
    // The character reference in the part name is resolved by the XML parser, but the percent
    // escapes in the ref stay as written.
    EXPECT_EQ(WString(L"file:///%C3%A9"), map.Get(L"\u00e9"));
    EXPECT_FALSE(map.Contains(L"b"));
    EXPECT_FALSE(map.Contains(L"stale"));

    // Another root element, no text and broken XML all count as a document without links: Read
    // still answers true, but the old contents must be gone.
    for (const char* other : {"<links><link part='a' ref='r'/></links>", "", "<linkInfo"}) {
        Wexo::XmlFile wrong(other);
        map.Set(L"stale", L"r");
        EXPECT_TRUE(map.Read(wrong)) << other;
        EXPECT_TRUE(map.IsEmpty()) << other;
    }
}

// Order goes by code value: B is 0x42, b is 0x62 and é is 0xE9, so the capital comes first. The
// second Set of `b` replaces its ref, and the map stays at three links.
TEST(LinkMapTest, WritesInCodeUnitOrderAndReadsBack) {
    ZipContainerLinkMap map;
    EXPECT_EQ("<linkInfo />", Golden(*map.Write()));
    map.Set(L"b", L"self:///x");
    map.Set(L"B", L"file:///a?p&q");
    map.Set(L"b", L"self:///y");
    map.Set(L"\u00e9", L"r\"<");
    EXPECT_EQ(
        "<linkInfo><link part=\"B\" ref=\"file:///a?p&amp;q\" /><link part=\"b\" "
        "ref=\"self:///y\" /><link part=\"\xC3\xA9\" ref='r&quot;&lt;' /></linkInfo>",
        Golden(*map.Write()));

    const auto all = map.List(nullptr);
    ASSERT_EQ(3u, all.size());
    EXPECT_EQ(WString(L"B"), all[0].first);
    EXPECT_EQ(WString(L"b"), all[1].first);
    EXPECT_EQ(all.size(), map.List(L"").size());
    // The filter is a pattern, here with two alternatives, and it respects case: `B` is not
    // listed.
    const auto some = map.List(L"b|\u00e9");
    ASSERT_EQ(2u, some.size());
    EXPECT_EQ(WString(L"b"), some[0].first);
    EXPECT_TRUE(map.List(L"b.").empty());  // whole-name match

    // Reading the printed text back must undo the escaping of the ampersand, the quote and the
    // angle bracket, or the maps would differ.
    Wexo::XmlFile reread(XmlTest::Print(map.Write()->document).c_str());
    ZipContainerLinkMap copy;
    copy.Read(reread);
    EXPECT_EQ(map.GetMap(), copy.GetMap());
    // Remove tells whether there was a link, so the second call for the same part answers false.
    EXPECT_TRUE(copy.Remove(L"B"));
    EXPECT_FALSE(copy.Remove(L"B"));
    EXPECT_EQ(WString(), copy.Get(L"B"));
}

// Kind `main` counts as an empty kind, so against a truly empty kind the index decides: 5 against
// 1 puts the other entry first. Any other spelling, such as `Main`, is sorted like an ordinary
// kind.
TEST(RootFileTest, OrderIsMainThenKindsIgnoringCaseThenIndex) {
    auto entry = [](const wchar_t* path, const wchar_t* kind, int32_t index) {
        ZipContainerRootFileInfo info(kind, L"image/png", L"");
        info.index = index;
        return RootFileEntry(path, info);
    };
    struct Case {
        RootFileEntry a, b;
        // At most one of the two is true. Both false means equal rank, as for `preview` and
        // `PREVIEW` with index 2, whose different paths play no part.
        bool aFirst, bFirst;
    } cases[] = {
        {entry(L"m", L"main", -1), entry(L"p", L"Preview", 1), true, false},
        {entry(L"p1", L"Preview", 1), entry(L"p2", L"preview", 2), true, false},
        {entry(L"p1", L"preview", 2), entry(L"p2", L"PREVIEW", 2), false, false},
        {entry(L"m", L"main", 5), entry(L"e", L"", 1), false, true},
        {entry(L"m", L"Main", -1), entry(L"a", L"a", 9), false, true},  // only "main" is empty
        {entry(L"p", L"prev", 9), entry(L"q", L"preview", 0), true, false},
        {entry(L"t", L"thumbnail", 0), entry(L"p", L"preview", 0), false, true},
        // Kinds compare folded to lower case, so "_" sorts before the letters.
        {entry(L"u", L"AZ", 0), entry(L"v", L"a_", 0), false, true},
    };
    // Compares in both directions, since sorting needs a strict order: a comparison that answered
    // true both ways would break it.
    for (const Case& c : cases) {
        EXPECT_EQ(c.aFirst, CompareRootFiles(c.a, c.b)) << c.a.second.fileKind.GetString();
        EXPECT_EQ(c.bFirst, CompareRootFiles(c.b, c.a)) << c.b.second.fileKind.GetString();
    }
}

// An empty caption must leave the map of languages empty and not add an entry with empty text. The
// value -1 marks an index or image side that is not set.
TEST(RootFileTest, InfoConstructorStoresOnlyANonEmptyCaption) {
    const ZipContainerRootFileInfo empty(L"preview", L"image/png", L"");
    EXPECT_TRUE(empty.caption.GetMap().empty());
    EXPECT_EQ(-1, empty.index);
    EXPECT_EQ(-1, empty.imageWidth);
    const ZipContainerRootFileInfo named(L"preview", L"image/png", L"Front");
    EXPECT_EQ(WString(L"Front"), named.caption.GetDefaultLangString());
    const ZipContainerRootFileInfo none;
    EXPECT_TRUE(none.fileKind.IsEmpty());
    EXPECT_EQ(-1, none.imageHeight);
}

// The records go in as main, 2, 1 and z, and must come out as main, z, 1 and 2. Main and z both
// rank as the empty kind, and their indexes -1 and 0 settle their order.
TEST(RootFileMapTest, WritesSortedRecordsWithTheirOptionalAttributes) {
    ZipContainerRootFileMap map;
    map.Set(L"content/main.xml", ZipContainerRootFileInfo(L"main", L"text/xml", L""));
    ZipContainerRootFileInfo second(L"preview", L"image/png", L"Back");
    second.index = 2;
    second.imageWidth = 100;
    second.imageHeight = 0;  // no size unless both are set
    map.Set(L"previews/2.png", second);
    ZipContainerRootFileInfo first(L"Preview", L"image/png", L"");
    first.index = 1;
    first.imageWidth = 64;
    first.imageHeight = 32;
    // No default text was set, yet the expected output also lists this one without a language: the
    // first text set for a language serves as the default too.
    first.caption.SetLangString(L"de", L"Vorne");
    map.Set(L"previews/1.png", first);
    ZipContainerRootFileInfo blank(L"", L"", L"");
    // Index 0 must be written, while -1, as in the main record, leaves the attribute out.
    blank.index = 0;
    map.Set(L"z", blank);

    EXPECT_EQ(
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
        "xmlns:wexo=\"urn:basko:namespaces:tpk:xmlns:container\"><rootfiles>"
        "<rootfile wexo:file-kind=\"main\" full-path=\"content/main.xml\" "
        "media-type=\"text/xml\" />"
        "<rootfile wexo:file-kind=\"\" wexo:index=\"0\" full-path=\"z\" media-type=\"\" />"
        "<rootfile wexo:caption=\":[Vorne];de:[Vorne];\" wexo:file-kind=\"Preview\" "
        "wexo:image-height=\"32\" wexo:image-width=\"64\" wexo:index=\"1\" "
        "full-path=\"previews/1.png\" media-type=\"image/png\" />"
        "<rootfile wexo:caption=\"Back\" wexo:file-kind=\"preview\" wexo:index=\"2\" "
        "full-path=\"previews/2.png\" media-type=\"image/png\" />"
        "</rootfiles></container>",
        Golden(*map.Write()));

    Wexo::XmlFile reread(XmlTest::Print(map.Write()->document).c_str());
    ZipContainerRootFileMap copy;
    EXPECT_TRUE(copy.Read(reread));
    ASSERT_EQ(4u, copy.GetMap().size());
    for (const auto& [path, info] : map.GetMap()) {
        const ZipContainerRootFileInfo& got = copy.GetMap().at(path);
        EXPECT_EQ(info.fileKind, got.fileKind);
        EXPECT_EQ(info.mediaType, got.mediaType);
        EXPECT_EQ(info.caption, got.caption);
        EXPECT_EQ(info.index, got.index);
        // The record of 100 by 0 is written without a size, so its width comes back as -1 and not
        // as 100.
        const bool sized = info.imageWidth >= 1 && info.imageHeight >= 1;
        EXPECT_EQ(sized ? info.imageWidth : -1, got.imageWidth);
    }
}

// Elements are matched by namespace and local name, whatever the prefix. The name of the root
// element and the extra level around the list do not matter, but a rootfile without the namespace
// is passed over.
TEST(RootFileMapTest, ReadFindsRootFilesByNamespace) {
    const char* const kHead =
        "<c:any xmlns:c='urn:oasis:names:tc:opendocument:xmlns:container' "
        "xmlns:w='urn:basko:namespaces:tpk:xmlns:container'><c:x><c:rootfiles>";
    const std::string text = std::string(kHead) +
                             "<c:rootfile c:full-path='a' c:media-type='image/png' "
                             "w:file-kind='preview' w:index='abc' w:caption='en:[Hi];' "
                             "w:image-width='7' w:image-height='-3'/>"
                             "<c:rootfile c:full-path='a' w:file-kind='second'/>"
                             "<rootfile c:full-path='plain'/><c:other c:full-path='o'/>"
                             "<c:rootfile w:file-kind='nameless'/>"
                             "</c:rootfiles></c:x></c:any>";
    ZipContainerRootFileMap map;
    EXPECT_TRUE(map.Read(Wexo::XmlFile(text.c_str())));
    ASSERT_EQ(2u, map.GetMap().size());
    const ZipContainerRootFileInfo& a = map.GetMap().at(L"a");
    EXPECT_EQ(WString(L"preview"), a.fileKind);  // the first of one path wins
    EXPECT_EQ(WString(L"image/png"), a.mediaType);
    // An index that is present but unreadable becomes 0, whereas a missing one stays unset. A
    // negative height is taken over as it stands.
    EXPECT_EQ(0, a.index);  // letters read as 0
    EXPECT_EQ(WString(L"Hi"), a.caption.GetLangStringOnly(L"en"));
    EXPECT_EQ(7, a.imageWidth);
    EXPECT_EQ(-3, a.imageHeight);
    // A record without a path is kept under the empty name, which makes it the second of the two
    // entries.
    const ZipContainerRootFileInfo& nameless = map.GetMap().at(L"");
    EXPECT_EQ(-1, nameless.index);  // absent keeps -1

    // None of these holds a rootfile in the right namespace. As with links, Read succeeds and
    // clears the map.
    for (const char* other :
         {"<container><rootfiles><rootfile full-path='a'/></rootfiles></container>",
          "<container xmlns='urn:other'><rootfiles><rootfile full-path='a'/></rootfiles>"
          "</container>",
          "", "<broken"}) {
        map.Set(L"stale", ZipContainerRootFileInfo());
        EXPECT_TRUE(map.Read(Wexo::XmlFile(other))) << other;
        EXPECT_TRUE(map.GetMap().empty()) << other;
    }
}

class ContainerLayoutTest : public ::testing::Test {
protected:
    // Builds an archive with the named entries, closes it and opens it again, so a deletion hits
    // an entry that is already in the file. Nothing is written into the entries, because only
    // their names count here. The deletion is not committed, so the returned file still differs
    // from the one on disk.
    ZipFile Make(const std::vector<const wchar_t*>& names, const wchar_t* deleted = nullptr) {
        const fs::path path = dir_.path() / ("c" + std::to_string(count_++) + ".zip");
        ZipFile file = ZipFile::Open(path.wstring().c_str(), ZipFile::OpenMode::ReadWrite);
        EXPECT_TRUE(file.IsNew());
        for (const wchar_t* name : names) {
            EXPECT_TRUE(file.CreateEntry(name, 3, false));
        }
        EXPECT_TRUE(file.Close());
        file = ZipFile::Open(path.wstring().c_str(), ZipFile::OpenMode::ReadWrite);
        if (deleted != nullptr) {
            EXPECT_TRUE(file.RemoveFile(deleted));
        }
        return file;
    }

    WexoTest::TempDir dir_;
    int count_ = 0;
};

// Each current name is weighed against its older counterpart, and one pair is enough. With both
// links parts present the first pair says nothing, but metadata/metadata.xml without
// META-INF/metadata.xml still makes it the current layout. Names are found whatever their case,
// and a deleted entry counts neither for nor against.
TEST_F(ContainerLayoutTest, RecognisesTheLayoutFromLiveEntries) {
    struct Case {
        std::vector<const wchar_t*> names;
        const wchar_t* deleted;
        bool detect, newLayout;
    } cases[] = {
        {{L"links.xml", L"META-INF/links.xml", L"META-INF/metadata.xml"}, nullptr, true, false},
        {{L"metadata/metadata.xml", L"META-INF/links.xml"}, nullptr, true, true},
        {{L"links.xml"}, nullptr, true, true},
        {{L"LINKS.XML"}, nullptr, true, true},
        {{L"links.xml", L"META-INF/links.xml", L"metadata/metadata.xml"}, nullptr, true, true},
        {{L"metadata/metadata.xml", L"META-INF/metadata.xml"}, nullptr, true, false},
        {{L"links.xml", L"META-INF/links.xml"}, L"META-INF/links.xml", true, true},
        {{L"links.xml"}, L"links.xml", true, false},
        {{L"content/a.xml"}, nullptr, true, false},
        {{L"links.xml", L"metadata/metadata.xml"}, nullptr, false, false},
    };
    for (const Case& c : cases) {
        ZipFile file = Make(c.names, c.deleted);
        EXPECT_EQ(c.newLayout, DetectNewLayout(file, c.detect)) << c.names[0];
    }
    EXPECT_FALSE(DetectNewLayout(ZipFile(), true));
}

// The root file description is in both lists, even though the current layout has none of its own,
// so a part copy leaves it out in either layout.
TEST_F(ContainerLayoutTest, SystemPartNamesOfBothLayouts) {
    const ContainerLayout& current = ContainerLayout::Get(true);
    const ContainerLayout& older = ContainerLayout::Get(false);
    EXPECT_EQ(nullptr, current.containerPart);
    EXPECT_EQ((std::vector<WString>{L"mimetype", L"links.xml", L"META-INF/container.xml",
                                    L"metadata/metadata.xml"}),
              current.SystemParts());
    EXPECT_EQ((std::vector<WString>{L"mimetype", L"META-INF/links.xml", L"META-INF/container.xml",
                                    L"META-INF/metadata.xml"}),
              older.SystemParts());
    // The folders end in a slash because the image name is appended directly.
    EXPECT_EQ(WString(L"metadata/thumbnails/"), WString(current.imageFolder));
    EXPECT_EQ(WString(L"previews/"), WString(older.imageFolder));
}

// Reads the archive by its fixed offsets: a local header has 30 bytes, then come 8 bytes of name,
// so the text starts at 38. It takes 17 bytes, because é needs two in UTF-8, and the next header
// must begin at 55.
TEST_F(ContainerLayoutTest, MimeTypePartIsStoredFirstAsExactBytes) {
    const fs::path path = dir_.path() / "m.zip";
    const WString mime(L"application/x-\u00e9 ");
    {
        ZipFile file = ZipFile::Open(path.wstring().c_str(), ZipFile::OpenMode::ReadWrite);
        ASSERT_TRUE(WriteMimeTypePart(file, mime));
        EXPECT_TRUE(file.CreateEntry(L"content/a.xml", 3, false));
        EXPECT_TRUE(file.Close());
    }
    const std::string bytes = ReadFile(path);
    const std::string mimeBytes = "application/x-\xC3\xA9 ";
    // Guards the substr calls below, which throw when the start lies beyond the end.
    ASSERT_GT(bytes.size(), 30u + 8 + mimeBytes.size());
    EXPECT_EQ(std::string("PK\x03\x04", 4), bytes.substr(0, 4));
    EXPECT_EQ(std::string(2, '\0'), bytes.substr(8, 2));           // stored
    EXPECT_EQ(std::string("\x08\0\0\0", 4), bytes.substr(26, 4));  // name 8, no extra field
    EXPECT_EQ("mimetype", bytes.substr(30, 8));
    EXPECT_EQ(mimeBytes, bytes.substr(38, mimeBytes.size()));
    // The next entry starts right behind the text, so no line end and no trailing record has
    // slipped in.
    EXPECT_EQ(std::string("PK\x03\x04", 4), bytes.substr(38 + mimeBytes.size(), 4));

    ZipFile file = ZipFile::Open(path.wstring().c_str(), ZipFile::OpenMode::ReadOnly);
    EXPECT_EQ(mime, ReadMimeType(file.OpenEntry(kMimeTypePart, false)));
    EXPECT_TRUE(WriteMimeTypePart(file, WString()));  // nothing to write
    EXPECT_FALSE(WriteMimeTypePart(file, mime));      // read-only
    // A byte-order mark is not ASCII, so this text goes through the decoder. Both the mark and the
    // line end must survive.
    const std::string odd = "\xEF\xBB\xBFx\n";
    EXPECT_EQ(WString(L"\ufeffx\n"),
              ReadMimeType(WexoUtils::MemStream::CreateFromCopy(odd.data(), odd.size())));
}

// A part within the size limit whose text cannot be held under a small address-space limit
// reads as no MIME type, ASCII or not, and the process goes on.
TEST_F(ContainerLayoutTest, MimeTypeTooLargeToHoldReadsAsNone) {
    // The first two fills take the ASCII shortcut, 0x7F being the highest byte it accepts. The
    // third ends in the two bytes of é and takes the decoder. The odd byte comes last, so the
    // check has to run over the whole text.
    for (const char fill : {'a', '\x7F', 'e'}) {
        // 12 MiB is within the 16 MiB allowed for a system part, so the size check passes and only
        // the memory for the decoded text can fail. With a wchar_t of four bytes that text needs
        // 48 MiB, more than the limit of 40 MiB.
        std::string bytes(12u << 20, 'a');
        bytes.back() = fill == 'e' ? '\xC3' : fill;
        if (fill == 'e') bytes += '\xA9';
        const std::string answer = WexoTest::RunInChild(
            [&bytes]() -> std::string {
                const WString mime = ReadMimeType(
                    WexoUtils::MemStream::CreateOnBytes(bytes.data(), bytes.size()), nullptr);
                // An empty answer stands for no MIME type. Otherwise the length is sent back, so a
                // failure shows how much was read.
                return mime.IsEmpty() ? "" : "read " + std::to_string(mime.GetLength());
            },
            40u << 20);
        EXPECT_EQ(answer, "") << static_cast<int>(fill);
    }
}
