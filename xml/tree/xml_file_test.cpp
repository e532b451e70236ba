/*
 * Drives XmlFile through its whole round: following or creating slash paths, judging and parsing
 * text, and saving so that a second read gives the same document. The tests are largely tables of
 * inputs with expected results, compared through Print for the tree in memory and through Saved or
 * ReadBytes for written bytes. XmlFileOnDiskTest gives each test its own folder, and
 * XmlFileRoadsTest builds on it to send the same bytes in as text, file and stream, so one
 * expectation covers the three. Where an outside verdict is needed, xmllint judges the input or
 * the saved output.
 */
#include "xml/tree/xml_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "foundation/streams/mem_stream.h"
#include "tests/access_override.h"
#include "tests/child_process.h"
#include "tests/file_faults.h"
#include "tests/temp_dir.h"
#include "tests/thread_allocations.h"
#include "tests/xml_print.h"
#include "tests/xmllint.h"
#include "xml/tree/document.h"

namespace {

using Wexo::XmlFile;
using XmlTest::Print;

// Binary mode keeps CR and byte-order marks as they are on disk. A file that cannot be opened
// reads as an empty string, so a comparison fails on content rather than on the open.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An element with `count` attributes, each a namespace declaration or a plain one.
std::string Attributes(size_t count, bool declarations) {
    std::string text = "<r";
    // The running number keeps the names distinct, so a refusal cannot come from a duplicate: two
    // plain ones give "<r a0='' a1=''/>". Declarations need a non-empty value, because XML
    // namespaces do not let a prefix be bound to an empty name.
    for (size_t i = 0; i < count; ++i)
        text += (declarations ? " xmlns:p" : " a") + std::to_string(i) +
                (declarations ? "='urn:x'" : "=''");
    return text + "/>";
}

// The depth counts elements, the outermost included: 2 gives "<a><a></a></a>", and 0 gives an
// empty string.
std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
}

// Only the kind of quote that opened a run closes it: in "it's" the apostrophe is plain text, and
// the "]" after the closing double quote splits again. A quote that is never closed runs to the
// end of the text, so 'open/quote stays one token.
TEST(TokenizeQuotedTest, SplitsOutsideQuotes) {
    struct Case {
        const wchar_t* text;
        const wchar_t* delimiters;
        std::vector<std::wstring> tokens;
    } cases[] = {
        {L"/a/b", L"/", {L"a", L"b"}},
        {L"//a///b/", L"/", {L"a", L"b"}},
        {L"a[@k='x/y']/b", L"/", {L"a[@k='x/y']", L"b"}},
        {L"a[@k=\"it's\"]", L"[]", {L"a", L"@k=\"it's\""}},
        {L"a[@k='x]y'][@j]", L"[]", {L"a", L"@k='x]y'", L"@j"}},
        {L"'open/quote", L"/", {L"'open/quote"}},
        {L"", L"/", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> got;
        // The tokens are copied into std::wstring so that the whole list can be compared with the
        // expected one in a single step.
        for (const auto& token : Wexo::TokenizeQuoted(c.text, c.delimiters))
            got.emplace_back(token.GetString());
        EXPECT_EQ(got, c.tokens) << c.text;
    }
    EXPECT_TRUE(Wexo::TokenizeQuoted(nullptr, L"/").empty());
}

// The second call must answer the same pointer, which shows that it found the root instead of
// adding another beside it.
TEST(XmlFilePathTest, OneSegmentCreatesTheRootOnce) {
    XmlFile file;
    TiXmlElement* root = file.GetOrCreateElement(L"/trayIndex");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(file.document.RootElement(), root);
    EXPECT_EQ(file.GetOrCreateElement(L"/trayIndex"), root);
    EXPECT_EQ(Print(file.document), "<trayIndex />");
}

// A trailing slash makes a path malformed although TokenizeQuoted drops the empty token after it,
// so the tokens alone cannot tell "/a/" from "/a". A doubled slash inside a path is accepted, as
// "/r//i" in the next test shows.
TEST(XmlFilePathTest, MalformedPathsLeaveTheDocumentAlone) {
    const wchar_t* paths[] = {nullptr, L"",        L"/",        L"a",       L"a/b",
                              L"/a/",  L"/r/[@k]", L"/r/i[=x]", L"/r/i[@]", L"/r/i[@=1]"};
    for (const wchar_t* path : paths) {
        // A new document for each path, so a change made by one cannot be blamed on another. It
        // already holds /r/i, which means the refusals under /r come from the last segment and not
        // from a missing parent.
        XmlFile file("<r><i/></r>");
        EXPECT_EQ(file.GetOrCreateElement(path), nullptr) << (path ? path : L"(null)");
        EXPECT_EQ(Print(file.document), "<r><i /></r>");
    }
}

// Predicates is a map keyed by attribute name, so [@k='1'][@k='2'] keeps one condition on k, the
// later, and selects the second child. A predicate without a value matches any value; when nothing
// matches, the new element gets the attribute with an empty one, as [@j] gives j="".
TEST(XmlFilePathTest, PredicatesSelectOrCreate) {
    struct Case {
        const wchar_t* path;
        const char* after;  // the document after the call
        int index;          // which child of r is answered
    } cases[] = {
        {L"/r/i[@k='2']", R"(<r><i k="1" /><i k="2" /></r>)", 1},
        {L"/r/i[@k=\"1\"]", R"(<r><i k="1" /><i k="2" /></r>)", 0},
        {L"/r/i[@k='3']", R"(<r><i k="1" /><i k="2" /><i k="3" /></r>)", 2},
        {L"/r/i[@k]", R"(<r><i k="1" /><i k="2" /></r>)", 0},
        {L"/r/i[@j]", R"(<r><i k="1" /><i k="2" /><i j="" /></r>)", 2},
        {L"/r/i[@k='1'][@k='2']", R"(<r><i k="1" /><i k="2" /></r>)", 1},
        {L"/r/i[@k='a/b]c']", R"(<r><i k="1" /><i k="2" /><i k="a/b]c" /></r>)", 2},
        {L"/r//i", R"(<r><i k="1" /><i k="2" /></r>)", 0},
        {L"/r/j/k", R"(<r><i k="1" /><i k="2" /><j><k /></j></r>)", 2},
        // Unquoted and cut values read as empty.
        {L"/r/i[@k=2]", R"(<r><i k="1" /><i k="2" /><i k="" /></r>)", 2},
        {L"/r/i[@k=]", R"(<r><i k="1" /><i k="2" /><i k="" /></r>)", 2},
        {L"/r/i[@k='\u00e9']", "<r><i k=\"1\" /><i k=\"2\" /><i k=\"\xc3\xa9\" /></r>", 2},
    };
    for (const Case& c : cases) {
        XmlFile file(R"(<r><i k="1"/><i k="2"/></r>)");
        TiXmlElement* got = file.GetOrCreateElement(c.path);
        ASSERT_NE(got, nullptr) << c.path;
        EXPECT_EQ(Print(file.document), c.after) << c.path;
        TiXmlNode* expected = file.document.RootElement()->FirstChild();
        for (int i = 0; i < c.index; ++i) expected = expected->NextSibling();
        // The second alternative is for "/r/j/k": the answer is k, while index 2 names its parent
        // j. For the other paths the answer is itself a child of r, so only the first alternative
        // can hold.
        EXPECT_EQ(got == expected || got->Parent() == expected, true) << c.path;
    }
}

// TinyXML keeps a text node's content as its value, so a lookup by value alone would stop at the
// text. The match has to look at elements only; finding none, it adds the new element after the
// text.
TEST(XmlFilePathTest, TextNodesOfTheNameAreNoMatch) {
    XmlFile file("<r>i</r>");
    TiXmlElement* root = file.document.RootElement();
    // The text node's value is "i" too.
    TiXmlElement* got = file.GetOrCreateElement(L"/r/i");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Parent(), root);
    EXPECT_EQ(Print(file.document), "<r>i<i /></r>");
}

TEST(XmlFileTextTest, ParsesAndKeepsErrors) {
    XmlFile good("<a x=\"1\">t</a>");
    EXPECT_FALSE(good.document.Error());
    EXPECT_EQ(Print(good.document), "<a x=\"1\">t</a>");

    // Besides the crossed tags, these are three ways to break UTF-8: \xC5 opens a two-byte
    // sequence that "<" cannot continue, \xED\xA0\x80 encodes the surrogate U+D800, and \xC0\xBC
    // is an overlong form of "<" (0x3C).
    for (const char* bad :
         {"<a><b></a>", "<a>\xC5<b/></a>", "<a>\xED\xA0\x80</a>", "<a>\xC0\xBC</a>"}) {
        XmlFile file(bad);
        EXPECT_TRUE(file.document.Error()) << bad;
    }

    // The cast picks the UTF-8 constructor; a bare nullptr would fit the wchar_t path constructor
    // equally well and not compile.
    XmlFile none(static_cast<const char*>(nullptr));
    EXPECT_FALSE(none.document.Error());
    EXPECT_EQ(none.document.FirstChild(), nullptr);
}

// Documents read one after another on a thread share a parser: whatever one declared, broke or
// left open, the next is judged on its own.
TEST(XmlFileTextTest, EachDocumentIsJudgedAlone) {
    const std::string manyAttributes = [] {
        std::string text = "<a";
        // The "<=" is deliberate: counting from 0 to 512 inclusive makes 513 attributes, one over
        // the limit.
        for (size_t i = 0; i <= Wexo::kMaxXmlAttributes; ++i)
            text += " a" + std::to_string(i) + "='1'";
        return text + "/>";
    }();
    struct Case {
        std::string before, after;
        bool afterFails;
    } const cases[] = {
        {"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", "<a>&e;</a>", true},
        {"<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", "<a>&e;</a>", true},
        {"<a><b>", "<a/>", false},
        {"<a>\xC5", "<a/>", false},
        {manyAttributes, "<a x='1'/>", false},
        // Read as UTF-8 whatever the text declares, the first document or a later one.
        {"<a/>", "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xC5</a>", true},
    };
    for (const Case& c : cases) {
        XmlFile before(c.before.c_str());
        XmlFile after(c.after.c_str());
        // Only the second document is judged. In the first row, for instance, an entity table kept
        // from the first text would make &e; known and let the second pass.
        EXPECT_EQ(after.document.Error(), c.afterFails) << c.before << " then " << c.after;
        if (!c.afterFails) {
            // A document without an error may still be empty, so the root is checked as well.
            EXPECT_NE(after.document.RootElement(), nullptr) << c.after;
        }
    }
}

TEST(XmlFileTextTest, DeepNestingIsRefusedBeforeParsing) {
    // Exactly the limit must still be read; the first refused text below is one level deeper.
    const std::string limit = Nested(Wexo::kMaxXmlDepth);
    XmlFile fine(limit.c_str());
    EXPECT_FALSE(fine.document.Error());

    // TinyXML's short reading of the instruction uses up one of its 1002 opening tags, which
    // leaves 1001, one over the limit. In the last text, a scan that took the lone apostrophe for
    // an opening quote would skip all 1001 levels up to the next apostrophe.
    const std::string cases[] = {
        Nested(Wexo::kMaxXmlDepth + 1),
        // Markup that TinyXML reads no further than its first ">" (here "<?pi <a>") hides
        // nothing after that.
        "<?pi " + Nested(Wexo::kMaxXmlDepth + 2) + "?>",
        "<a b=x'y>" + Nested(Wexo::kMaxXmlDepth + 1) + "'</a>",
    };
    for (const std::string& text : cases) {
        XmlFile file(text.c_str());
        EXPECT_TRUE(file.document.Error()) << text.substr(0, 40);
        EXPECT_EQ(file.document.FirstChild(), nullptr);
    }

    // Empty-element tags, comments, CDATA, quoted values and instructions do not count.
    std::string flat = "<r>";
    // Each round holds three things that look like an opening tag. Any one of them, wrongly
    // counted, would reach 3000 levels and pass the limit of 1000.
    for (int i = 0; i < 3000; ++i) flat += "<e a='x>'/><!-- <x> --><![CDATA[<x>]]>";
    flat += "</r>";
    EXPECT_FALSE(XmlFile(flat.c_str()).document.Error());
    // The same instruction as above, now before a root. The text is well-formed, so it must be
    // read, and the root must be r rather than an "a" from inside the instruction.
    const std::string instruction = "<?pi " + Nested(Wexo::kMaxXmlDepth + 2) + "?><r/>";
    XmlFile after(instruction.c_str());
    ASSERT_FALSE(after.document.Error());
    EXPECT_STREQ(after.document.RootElement()->Value(), "r");
}

// No room for a node is a failed read with its error set, never an empty document that reads
// as good. In a child: TinyXML leaks the nodes it had made when an allocation throws.
TEST(XmlFileTextTest, RunningOutOfMemoryIsAFailedRead) {
    if (!WexoTest::kCountsAllocations) GTEST_SKIP() << "allocations are not capped in this build";
    // Static, so that the lambda can use it without a capture, and built before the cap applies.
    // Its 3 << 20 characters stand against a cap of 1 << 20, so no copy of the text can fit.
    static const std::string text = "<r>" + std::string(3 << 20, 'x') + "</r>";
    // The child answers an empty string when all is well and otherwise names what went wrong,
    // which the comparison then prints.
    EXPECT_EQ(WexoTest::RunInChild([]() -> std::string {
                  const WexoTest::AllocationCap cap(1 << 20);
                  XmlFile file(text.c_str());
                  if (!file.document.Error()) return "read as good";
                  return file.document.RootElement() ? "a root came back" : "";
              }),
              "");
    // Without the cap the same text is read, so the failure above came from memory and not from
    // the content.
    EXPECT_FALSE(XmlFile(text.c_str()).document.Error());
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder.
class XmlFileOnDiskTest : public ::testing::Test {
protected:
    // Callers take c_str() of the returned temporary. That pointer holds to the end of the full
    // expression, long enough for a constructor or SaveFile call, but must not be stored.
    std::wstring W(const std::filesystem::path& path) { return path.wstring(); }
    WexoTest::TempDir dir;
};

TEST_F(XmlFileOnDiskTest, LoadingStates) {
    XmlFile missing(W(dir.path() / "missing.xml").c_str());
    EXPECT_FALSE(missing.document.Error());
    EXPECT_EQ(missing.document.RootElement(), nullptr);

    // A file without bytes is an error, unlike a missing file or a null text, which both leave an
    // empty document with a clear error state.
    XmlFile empty(W(dir.Write("empty.xml", "")).c_str());
    EXPECT_EQ(empty.document.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
    EXPECT_STREQ(empty.document.ErrorDesc(), "Error document empty.");

    // CDATA hands its content on as it is, so the line-end change can be seen exactly: CR LF and a
    // lone CR each become one LF.
    XmlFile lineEnds(W(dir.Write("crlf.xml", "<a><![CDATA[x\r\ny\rz\r\n]]></a>")).c_str());
    ASSERT_NE(lineEnds.document.RootElement(), nullptr);
    EXPECT_STREQ(lineEnds.document.RootElement()->GetText(), "x\ny\nz\n");

    // The explicit length of 7 keeps the bytes after the NUL: four for the element, the NUL and
    // two for "<b". Reading stops at the NUL, otherwise the unfinished tag would be an error.
    XmlFile nul(W(dir.Write("nul.xml", std::string("<a/>\0<b", 7))).c_str());
    EXPECT_FALSE(nul.document.Error());
    EXPECT_EQ(Print(nul.document), "<a />");

    XmlFile deep(W(dir.Write("deep.xml", Nested(Wexo::kMaxXmlDepth + 1))).c_str());
    EXPECT_TRUE(deep.document.Error());
    EXPECT_EQ(deep.document.FirstChild(), nullptr);
}

TEST_F(XmlFileOnDiskTest, SavingKeepsTheByteOrderMarkThatWasRead) {
    const std::string bom = "\xEF\xBB\xBF";
    for (const std::string& lead : {bom, std::string()}) {
        XmlFile file(
            W(dir.Write("in.xml", lead + "<?xml version=\"1.0\"?><a>\xC3\xA9</a>")).c_str());
        ASSERT_FALSE(file.document.Error());
        const auto out = dir.path() / "out.xml";
        ASSERT_TRUE(file.SaveFile(W(out).c_str()));
        const std::string saved = ReadBytes(out);
        // rfind from position 0 can match only at the very start, so this asks whether the saved
        // bytes begin with the mark.
        EXPECT_EQ(saved.rfind(bom, 0) == 0, !lead.empty());

        // The bytes are TinyXML's own print of the document.
        const auto own = dir.path() / "own.xml";
        ASSERT_TRUE(file.document.SaveFile(own.string().c_str()));
        EXPECT_EQ(saved, ReadBytes(own));
    }
    XmlFile file("<a/>");
    // A save does not create missing folders; it reports failure.
    EXPECT_FALSE(file.SaveFile(W(dir.path() / "no" / "such" / "folder.xml").c_str()));
    EXPECT_FALSE(file.SaveFile(nullptr));
}

// A save replaces the file whole: one that fails at any step leaves the old bytes and no
// temporary file beside them.
TEST_F(XmlFileOnDiskTest, AFailedSaveLeavesTheOldFileAsItWas) {
    const XmlFile file("<new><child>text</child></new>");
    const std::string old = "<old>kept</old>\n";
    // The three faults strike at different steps: before anything is written, after a part of the
    // document (which is longer than 7 bytes), and when the finished file should take the old
    // one's place.
    const struct {
        const char* name;
        std::function<void(WexoTest::FileFaults&)> fault;
    } cases[] = {
        {"first write fails", [](WexoTest::FileFaults& f) { f.failingWrite = 1; }},
        {"disk full midway", [](WexoTest::FileFaults& f) { f.byteBudget = 7; }},
        {"rename fails", [](WexoTest::FileFaults& f) { f.crossDeviceRenames = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so the entry count at the end concerns this save alone.
        WexoTest::TempDir folder;
        const auto target = folder.Write("doc.xml", old);
        {
            // The inner block destroys the faults before the checks read the folder back.
            WexoTest::FileFaults faults;
            c.fault(faults);
            EXPECT_FALSE(file.SaveFile(W(target).c_str()));
        }
        EXPECT_EQ(ReadBytes(target), old);
        // The one entry is doc.xml itself; a temporary file left behind would make it two.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    }
}

TEST_F(XmlFileOnDiskTest, SavingKeepsPermissionsAndRefusesAReadOnlyFile) {
    namespace fs = std::filesystem;
    const XmlFile file("<a/>");
    const auto kept = dir.Write("kept.xml", "<old/>");
    // 0640 differs both from the 0644 a new file gets under the common umask 022 and from the 0600
    // usual for temporary files, so the mode can only have come from the old file.
    fs::permissions(kept, static_cast<fs::perms>(0640));
    ASSERT_TRUE(file.SaveFile(W(kept).c_str()));
    EXPECT_EQ(ReadBytes(kept), "<a />\n");
    EXPECT_EQ(fs::status(kept).permissions(), static_cast<fs::perms>(0640));

    // A new file gets what any program's new file gets under the same umask.
    const auto made = dir.Write("plain.txt", "");
    ASSERT_TRUE(file.SaveFile(W(dir.path() / "new.xml").c_str()));
    EXPECT_EQ(fs::status(dir.path() / "new.xml").permissions(), fs::status(made).permissions());

    const auto locked = dir.Write("locked.xml", "<old/>");
    fs::permissions(locked, static_cast<fs::perms>(0444));
    // Replacing a file by a rename needs write access to its folder, not to the file, so the
    // refusal has to come from a check of the file itself. A privileged user passes such a check
    // even at 0444, hence the override is dropped first, and the test stops if that did not work.
    WexoTest::WithoutAccessOverride plain;
    ASSERT_TRUE(plain.Active());
    EXPECT_FALSE(file.SaveFile(W(locked).c_str()));
    EXPECT_EQ(ReadBytes(locked), "<old/>");
}

TEST_F(XmlFileOnDiskTest, StreamsRoundTripAndLeaveNoTemporaryFile) {
    const char* old = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards `old`
    // serves only to tell whether the variable was set at all.
    const std::string saved = old ? old : "";
    WexoTest::TempDir tmp;
    // The temporary folder is an empty one of the test's own, so anything a save leaves behind
    // shows up in the is_empty check below.
    setenv("TMPDIR", tmp.path().c_str(), 1);

    XmlFile file;
    // The declaration is linked as the last child, so it has to be added before the root element
    // to stand first in the output.
    file.AddDeclaration();
    file.GetOrCreateElement(L"/linkInfo/link[@id='1']");
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(file.SaveToStream(WexoUtils::MemStream::CreateOnVector(&bytes)));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<linkInfo>\n    <link id=\"1\" />\n"
              "</linkInfo>\n");
    // A destination that refuses writes.
    const char fixed[] = "x";
    EXPECT_FALSE(file.SaveToStream(WexoUtils::MemStream::CreateOnBytes(fixed, 1)));
    EXPECT_FALSE(file.SaveToStream(WexoUtils::Stream()));
    // Checked after one save that worked and two that failed, so clean-up is covered on both ways
    // out.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));

    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");

    const std::string text = "<a><![CDATA[1\r\n2\r3]]></a>";
    auto loaded =
        XmlFile::LoadFromStream(WexoUtils::MemStream::CreateFromCopy(text.data(), text.size()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->document.RootElement()->GetText(), "1\n2\n3");
    EXPECT_EQ(XmlFile::LoadFromStream(WexoUtils::Stream()), nullptr);

    const std::string broken = "<a><b></a>";
    loaded =
        XmlFile::LoadFromStream(WexoUtils::MemStream::CreateFromCopy(broken.data(), broken.size()));
    // Text that is not well-formed does not count as a failed read: the object comes back and its
    // document carries the error. Null is kept for a stream that gives no text.
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->document.Error());
}

// The same bytes read by each road in: the text, a file and a stream.
class XmlFileRoadsTest : public XmlFileOnDiskTest {
protected:
    // The files come in the order text, file, stream. The text road ends at the first NUL because
    // it gets a bare pointer, while the other two receive all the bytes. The stream entry may be
    // null, so callers check each pointer before using it.
    std::vector<std::unique_ptr<XmlFile>> Read(const std::string& bytes) {
        std::vector<std::unique_ptr<XmlFile>> files;
        files.push_back(std::make_unique<XmlFile>(bytes.c_str()));
        files.push_back(std::make_unique<XmlFile>(W(dir.Write("in.xml", bytes)).c_str()));
        files.push_back(XmlFile::LoadFromStream(
            WexoUtils::MemStream::CreateFromCopy(bytes.data(), bytes.size())));
        return files;
    }
};

TEST_F(XmlFileRoadsTest, BrokenUtf8IsRefusedOnEveryRoad) {
    // The sequences break at the end of the text, before markup, and inside an attribute, a
    // comment and CDATA, since a check of element text alone would miss some. The length 10 keeps
    // the NULs of the UTF-16 row: two bytes of mark and four characters of two bytes.
    const std::string texts[] = {
        "<r>abc\xf4",
        "<r><a>\xc3</a><b>x</b></r>",
        "<r a='\xff'/>",
        "<!-- \xc3 --><r/>",
        "<r><![CDATA[\xe2\x82]]></r>",
        "<r>\xC0\xBC</r>",
        std::string("\xff\xfe<\0r\0/\0>\0", 10),  // UTF-16 is not read
    };
    for (const std::string& text : texts) {
        for (const auto& file : Read(text)) {
            ASSERT_NE(file, nullptr);
            EXPECT_TRUE(file->document.Error()) << text;
            EXPECT_EQ(file->document.RootElement(), nullptr) << text;
        }
    }
}

// In the manner of the conformance suites: small documents with the verdict of a real parser
// (xmllint) and whether they are read. Well-formed text is refused only where it declares or uses
// entities, which are never expanded.
TEST_F(XmlFileRoadsTest, ReadsWhatIsWellFormedAndRefusesTheRest) {
    // `wellFormed` is the verdict expected of xmllint, `reads` the one expected of XmlFile. They
    // differ in the three rows that are well-formed but declare an entity; in the last of those it
    // is never used, and the declaration alone is enough to refuse. No row is read that xmllint
    // rejects.
    struct Case {
        std::string text;
        bool wellFormed;
        bool reads;
    } cases[] = {
        {"<a/><b/>", false, false},
        {"<a x=1/>", false, false},
        {"<a x='<'/>", false, false},
        {"<a x='1' x='2'/>", false, false},
        {"<a>&undefined;</a>", false, false},
        {"<a>\x01</a>", false, false},
        {"<a>&#0;</a>", false, false},
        {"<a>&#xFFFE;</a>", false, false},
        {"<a>\xEF\xBF\xBF</a>", false, false},
        {"<a>\xED\xA0\x80</a>", false, false},
        {"<?xml version='1.0'?><?xml version='1.0'?><a/>", false, false},
        {"<?xml versio='1.0'?><a/>", false, false},
        {" <?xml version='1.0'?><a/>", false, false},
        {"<a></b>", false, false},
        {"x<a/>", false, false},
        {"<a/>x", false, false},
        {"<a><!-- a -- b --></a>", false, false},
        {"<a>]]></a>", false, false},
        {"<a", false, false},
        {"", false, false},
        {"<!-- only a comment -->", false, false},
        // Well-formed without namespaces, but TinyXML takes no name that starts with ":".
        {"<:a/>", false, false},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><a>x</a>", true, true},
        {"\xEF\xBB\xBF<a/>", true, true},
        {"<!-- c --><?pi x?><a/><!-- after -->\n<?pi y?>\n", true, true},
        {"<a><![CDATA[<&]]>&#x10FFFF;&lt;&amp;&#60;</a>", true, true},
        {"<a b='\"&gt;' c=\"'\"/>", true, true},
        {"<\xC3\xA9 \xC3\xA9='\xE2\x82\xAC'/>", true, true},
        // A document type declaration with an internal subset, which TinyXML cannot read.
        {"<!DOCTYPE a [<!ELEMENT a (#PCDATA)><!ATTLIST a b CDATA 'd'>]><a>x</a>", true, true},
        {"<!DOCTYPE a SYSTEM 'a.dtd'><a/>", true, true},
        {"<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>", true, false},
        {"<!DOCTYPE a [<!ENTITY e SYSTEM '/etc/hostname'>]><a>&e;</a>", true, false},
        {"<!DOCTYPE a [<!ENTITY e 'x'><!ENTITY f '&e;&e;'>]><a/>", true, false},
        // Expat takes the entity for one of the unread subset, xmllint for none.
        {"<!DOCTYPE a SYSTEM 'a.dtd'><a>&e;</a>", false, false},
    };
    for (const Case& c : cases) {
        const WexoTest::XmllintResult lint = WexoTest::RunXmllint(c.text);
        // xmllint can print a warning and still exit with 0, so a well-formed text must also leave
        // it silent.
        EXPECT_EQ(lint.status == 0 && lint.output.empty(), c.wellFormed) << c.text << "\n"
                                                                         << lint.output;
        for (const auto& file : Read(c.text)) {
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->document.Error(), !c.reads) << c.text;
            EXPECT_EQ(file->document.RootElement() != nullptr, c.reads) << c.text;
        }
    }
}

// TinyXML reads "<!" and "<?" markup up to its first ">": what holds more is cut, the rest kept.
TEST_F(XmlFileRoadsTest, MarkupTinyXmlCannotReadWholeIsCut) {
    // The first two instructions hold a ">" before their end, where TinyXML would stop and take
    // "b?>" or "d?>" for text, so they are cut. The third has none and stays.
    XmlFile instructions("<?p a>b?><r>x<?q c>d?><?s e?></r>");
    EXPECT_FALSE(instructions.document.Error());
    EXPECT_EQ(Print(instructions.document), "<r>x<?s e?></r>");
    // TinyXML takes anything that starts with "<?xml", in upper or lower case, for the
    // declaration, so instructions with such names are cut even without an inner ">".
    XmlFile lookalikes("<?xml-stylesheet href='a'?><r><?XML-x?></r>");
    EXPECT_EQ(Print(lookalikes.document), "<r />");

    // The DOCTYPE inside the comment is comment text and must stay. The real one goes, because its
    // first ">" belongs to the ELEMENT declaration and TinyXML would read the rest as content.
    XmlFile internal(
        "<?xml version='1.0'?><!--<!DOCTYPE b>--><?pi ?> <!DOCTYPE a [<!ELEMENT a "
        "ANY>]><!--c--><a>x</a>");
    EXPECT_EQ(Print(internal.document),
              "<?xml version=\"1.0\" ?><!--<!DOCTYPE b>--><?pi ?><!--c--><a>x</a>");
    // Without an internal subset the only ">" is the closing one, so TinyXML reads the declaration
    // whole and it is kept.
    XmlFile external("<!DOCTYPE a SYSTEM 'a.dtd'><a>x</a>");
    EXPECT_EQ(Print(external.document), "<!DOCTYPE a SYSTEM 'a.dtd'><a>x</a>");
}

TEST_F(XmlFileRoadsTest, ManyAttributesAreRefusedByName) {
    // Exactly the limit is read, and the tree built from the document shows that none of the 512
    // was dropped on the way.
    const XmlFile limit(Attributes(Wexo::kMaxXmlAttributes, false).c_str());
    ASSERT_FALSE(limit.document.Error());
    const auto tree = XmlNS::Document::FromTiXmlDocument(limit.document);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->root->attributes.size(), Wexo::kMaxXmlAttributes);

    // Declarations count toward the same limit but end up in the tree's namespaces instead of its
    // attributes, so they are counted there.
    const XmlFile declarations(Attributes(Wexo::kMaxXmlAttributes, true).c_str());
    ASSERT_FALSE(declarations.document.Error());
    EXPECT_EQ(XmlNS::Document::FromTiXmlDocument(declarations.document)->root->namespaces.size(),
              Wexo::kMaxXmlAttributes);

    // One over the limit marks the edge. The large counts show why the refusal comes before
    // parsing: comparing each of 100000 attributes with all before it would take about five
    // billion comparisons.
    for (const size_t count : {Wexo::kMaxXmlAttributes + 1, size_t{50000}, size_t{100000}}) {
        for (const bool asDeclarations : {false, true}) {
            for (const auto& file : Read(Attributes(count, asDeclarations))) {
                // The error is checked by its id, so a refusal for another reason would not pass.
                EXPECT_EQ(file->document.ErrorId(), TiXmlBase::TIXML_ERROR_READING_ATTRIBUTES)
                    << count;
                EXPECT_EQ(file->document.FirstChild(), nullptr);
            }
        }
    }
}

TEST_F(XmlFileRoadsTest, WhatIsNoRegularFileIsAFailedOpen) {
    const auto folder = dir.path() / "TrayOrder.xml";
    std::filesystem::create_directory(folder);
    // On Linux a folder can be opened for reading and fails only at the first read, so a
    // successful open alone does not prove that there is a file to load.
    const XmlFile file(W(folder).c_str());
    EXPECT_EQ(file.document.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
    EXPECT_EQ(file.document.FirstChild(), nullptr);
}

TEST_F(XmlFileRoadsTest, AnEmptyStreamIsAnEmptyDocument) {
    // The handle is valid but has no bytes, so the result is an object with the same error as an
    // empty file, not the null given for an empty handle.
    const auto file = XmlFile::LoadFromStream(WexoUtils::MemStream::CreateFromCopy("", 0));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->document.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
    EXPECT_EQ(file->document.FirstChild(), nullptr);
}

// What a save writes, read again.
std::string Saved(const XmlFile& file) {
    std::vector<unsigned char> bytes;
    // A fatal assertion cannot be used in a function that returns a value, so a failed save is
    // recorded and the bytes written so far are still returned.
    EXPECT_TRUE(file.SaveToStream(WexoUtils::MemStream::CreateOnVector(&bytes)));
    return std::string(bytes.begin(), bytes.end());
}

TEST(XmlFileWhiteSpaceTest, TextIsKeptAsStored) {
    const struct {
        const char* text;
        const char* first;  // the root's first text
    } cases[] = {
        {"<a>a   b</a>", "a   b"},
        {"<a>  lead and  double  </a>", "  lead and  double  "},
        {"<a>\n  line\n\tnext\n</a>", "\n  line\n\tnext\n"},
        {"<a>\n    <b/>\n    tail  </a>", "\n    tail  "},
        {"<a b='  x  y '/>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        XmlFile file(c.text);
        ASSERT_FALSE(file.document.Error());
        // Skips elements to reach the first text node. In the row with <b/>, the white space
        // before that element makes no node of its own, so the first text is the tail after it.
        const TiXmlNode* text = file.document.RootElement()->FirstChild();
        while (text && !text->ToText()) text = text->NextSibling();
        if (c.first) {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->ValueStr(), c.first);
        }
        // Written and read again, every text and attribute is the same.
        XmlFile again(Saved(file).c_str());
        EXPECT_EQ(Print(again.document), Print(file.document));
    }
    // Attribute values keep their leading, trailing and doubled spaces too.
    EXPECT_STREQ(XmlFile("<a b='  x  y '/>").document.RootElement()->Attribute("b"), "  x  y ");
}

TEST(XmlFileWhiteSpaceTest, SavedFilesKeepTheirShape) {
    // Indentation between elements is no text: a pretty file saves as it was read.
    const std::string pretty =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<trays>\n    <tray id=\"a\">\n"
        "        <name>One  two</name>\n        <!-- note -->\n    </tray>\n    <empty />\n"
        "</trays>\n";
    XmlFile file(pretty.c_str());
    ASSERT_FALSE(file.document.Error());
    EXPECT_EQ(Saved(file), pretty);

    // Text beside elements gains no white space, however often it is saved.
    const std::string mixed = "<p>one <b>two</b> three<![CDATA[ four ]]><i><j /></i></p>\n";
    // The inner <i> holds nothing but an element, yet it stands inside mixed content, so it too is
    // written on one line. Only the line end after the root is added.
    XmlFile once(mixed.c_str());
    EXPECT_EQ(Saved(once), mixed);
    XmlFile twice(Saved(once).c_str());
    EXPECT_EQ(Saved(twice), mixed);
}

// The layout of element content is TinyXML's own print, byte for byte.
TEST(XmlFileWriteTest, ElementContentHasTinyXmlLayout) {
    const char* cases[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><!-- top --><r a=\"1\" "
        "b='say \"hi\"'><c><d/><e>t &amp; &lt;u&gt;</e></c><!--x--><f><![CDATA[raw <x>]]></f>"
        "<?pi data?></r>",
        "<a><b><c><d>deep</d></c></b><b/></a>",
    };
    WexoTest::TempDir dir;
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        XmlFile file(text);
        ASSERT_FALSE(file.document.Error());
        const auto own = dir.path() / "own.xml";
        // TinyXML writes the expected bytes itself, so no layout is spelled out here and both
        // prints come from the same tree.
        ASSERT_TRUE(file.document.SaveFile(own.string().c_str()));
        EXPECT_EQ(Saved(file), ReadBytes(own));
    }
}

TEST(XmlFileWriteTest, WritesOnlyWhatXmlCanCarry) {
    const std::string replacement = "\xEF\xBF\xBD";
    // Each byte that belongs to no valid UTF-8 character becomes one U+FFFD: three for the
    // surrogate's bytes, one for the cut \xC3. U+FFFE and U+FFFF are valid UTF-8 but not XML
    // characters, so each three-byte sequence becomes a single one. The first literal is split
    // because "b" would otherwise be read as a further hex digit of \x01.
    const struct {
        std::string value;
        std::string read;  // what the written file reads as
    } cases[] = {
        {"a\x01"
         "b\x1F",
         "a" + replacement + "b" + replacement},
        {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF", replacement + replacement},           // U+FFFE, U+FFFF
        {"\xED\xA0\x80x", replacement + replacement + replacement + "x"},  // a lone surrogate
        {"cut \xC3", "cut " + replacement},
        {"&#x41; &#1; ]]> \"'<>", "&#x41; &#1; ]]> \"'<>"},
        {"\xC3\xA9\xF0\x9F\x98\x80\x7F", "\xC3\xA9\xF0\x9F\x98\x80\x7F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        XmlFile file;
        file.AddDeclaration();
        TiXmlElement* root = file.GetOrCreateElement(L"/r");
        // The same value goes into an attribute, a text and a CDATA section, as each place has its
        // own rules for what must be escaped.
        root->SetAttribute("v", c.value.c_str());
        // LinkEndChild takes ownership and returns the linked node, so the second call puts the
        // text inside the new <t>.
        root->LinkEndChild(new TiXmlElement("t"))->LinkEndChild(new TiXmlText(c.value.c_str()));
        auto* cdata = new TiXmlText(c.value.c_str());
        cdata->SetCDATA(true);
        root->LinkEndChild(new TiXmlElement("c"))->LinkEndChild(cdata);

        const std::string saved = Saved(file);
        const WexoTest::XmllintResult lint = WexoTest::RunXmllint(saved);
        EXPECT_EQ(lint.status, 0) << saved << lint.output;
        // Read as a file is read, line ends normalised.
        const auto again = XmlFile::LoadFromStream(
            WexoUtils::MemStream::CreateFromCopy(saved.data(), saved.size()));
        ASSERT_TRUE(again && !again->document.Error()) << saved;
        const TiXmlElement* read = again->document.RootElement();
        // A raw CR would have come back as LF, so "cr\r" matching here means that it was written
        // as a character reference.
        EXPECT_EQ(read->Attribute("v"), c.read);
        EXPECT_EQ(read->FirstChildElement("t")->GetText(), c.read);
        // CDATA holds CR raw, which every reader makes LF.
        std::string inCData = c.read;
        for (char& ch : inCData)
            if (ch == '\r') ch = '\n';
        std::string cdataRead;
        // One CDATA section cannot contain "]]>", so such a value may come back as several nodes;
        // joining them compares the content whatever the split.
        for (const TiXmlNode* n = read->FirstChildElement("c")->FirstChild(); n;
             n = n->NextSibling())
            cdataRead += n->ValueStr();
        EXPECT_EQ(cdataRead, inCData);
    }
}

}  // namespace
