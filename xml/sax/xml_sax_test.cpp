/*
 * Tests the callback reader on files written to a temporary directory. A Recorder hooks itself
 * into a WXmlSax and turns each callback into a line of text, so a parse can be compared as a list
 * or cut short at a chosen event. The cases cover event order, encodings, refusals, the nesting
 * limit and agreement with xmllint; the last test checks the handler's reference count directly.
 */
#include "xml/sax/xml_sax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/temp_dir.h"
#include "tests/xmllint.h"
#include "xml/tree/xml_file.h"

namespace {

// Records every event as one line, and can refuse one event by its line.
class Recorder {
public:
    // The delegates are bound to this object, so it must stay in place until the parse is over.
    explicit Recorder(WXmlSax& sax) {
        sax.OnStartDocument =
            WexoUtils::Delegate<bool()>::FromMethod<&Recorder::StartDocument>(this);
        sax.OnEndDocument = WexoUtils::Delegate<bool()>::FromMethod<&Recorder::EndDocument>(this);
        sax.OnStartElement =
            WexoUtils::Delegate<bool(WXmlSax::Text, const std::vector<WXmlSax::Attribute>&)>::
                FromMethod<&Recorder::StartElement>(this);
        sax.OnEndElement =
            WexoUtils::Delegate<bool(WXmlSax::Text)>::FromMethod<&Recorder::EndElement>(this);
        sax.OnCharacters =
            WexoUtils::Delegate<bool(WXmlSax::Text)>::FromMethod<&Recorder::Characters>(this);
    }

    std::vector<std::wstring> events;
    // Left empty it matches no event, since no recorded line is empty.
    std::wstring refuse;

private:
    static std::wstring S(WXmlSax::Text text) {
        return std::wstring(text.GetRawUnterminatedString(), static_cast<size_t>(text.GetLength()));
    }
    bool Note(std::wstring event) {
        // Recorded before the comparison, so a refused event is the last line in the list.
        events.push_back(event);
        return event != refuse;
    }
    bool StartDocument() { return Note(L"doc"); }
    bool EndDocument() { return Note(L"/doc"); }
    bool StartElement(WXmlSax::Text name, const std::vector<WXmlSax::Attribute>& attributes) {
        std::wstring event = L"<" + S(name);
        for (const auto& a : attributes) event += L" " + S(a.name) + L"=" + S(a.value);
        return Note(event + L">");
    }
    bool EndElement(WXmlSax::Text name) { return Note(L"</" + S(name) + L">"); }
    bool Characters(WXmlSax::Text text) { return Note(L"'" + S(text) + L"'"); }
};

// Writes a byte order mark and then each unit with its low byte first: U+00E9 becomes E9 00, and
// U+1F600, held as D83D DE00, becomes 3D D8 00 DE.
std::string Utf16Le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

class XmlSaxTest : public ::testing::Test {
protected:
    // Each call uses a new number, so files written earlier in a test remain: f1.xml, f2.xml and
    // so on.
    std::wstring File(const std::string& content) {
        return dir.Write("f" + std::to_string(++count) + ".xml", content).wstring();
    }
    WexoTest::TempDir dir;
    int count = 0;
};

TEST_F(XmlSaxTest, GoldenEventSequences) {
    // The lists fix how text is divided as well: an entity or character reference comes as its own
    // run, so "a&amp;b" gives three. Comments and processing instructions leave no line.
    // Attributes of equal local name in different namespaces both appear, as k=1 k=2.
    struct Case {
        std::string content;
        std::vector<std::wstring> events;
    } cases[] = {
        {R"(<p:r xmlns:p="urn:p" p:a="1" b="2"><p:c/></p:r>)",
         {L"doc", L"<r a=1 b=2>", L"<c>", L"</c>", L"</r>", L"/doc"}},
        {R"(<r xmlns:x="urn:x" xmlns:y="urn:y" x:k="1" y:k="2" xml:lang="en"/>)",
         {L"doc", L"<r k=1 k=2 lang=en>", L"</r>", L"/doc"}},
        {"<?xml version=\"1.0\"?><!-- c --><?pi x?><r>a&amp;b&#x20AC;</r>",
         {L"doc", L"<r>", L"'a'", L"'&'", L"'b'", L"'\u20AC'", L"</r>", L"/doc"}},
        {"<r><![CDATA[<x> & y]]></r>", {L"doc", L"<r>", L"'<x> & y'", L"</r>", L"/doc"}},
        {Utf16Le(u"<r a=\"\u00e9\">\u00fc\U0001F600</r>"),
         {L"doc", L"<r a=\u00e9>", L"'\u00fc\U0001F600'", L"</r>", L"/doc"}},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><r v=\"\xe9\">\x80</r>",
         {L"doc", L"<r v=\u00e9>", L"'\u20AC'", L"</r>", L"/doc"}},
    };
    for (const Case& c : cases) {
        WXmlSax sax;
        Recorder recorder(sax);
        EXPECT_TRUE(sax.Parse(File(c.content).c_str())) << c.content;
        EXPECT_EQ(recorder.events, c.events) << c.content;
    }
}

TEST_F(XmlSaxTest, LongTextArrivesInRuns) {
    // More than three read blocks of 65536 bytes (196608), so the text must cross block borders.
    const std::string text(200000, 'x');
    WXmlSax sax;
    Recorder recorder(sax);
    ASSERT_TRUE(sax.Parse(File("<r>" + text + "</r>").c_str()));
    std::wstring joined;
    // Text events are recorded between quotes; the first and last characters are cut off before
    // joining.
    for (const auto& e : recorder.events)
        if (e.front() == L'\'') joined += e.substr(1, e.size() - 2);
    EXPECT_EQ(joined, std::wstring(text.begin(), text.end()));
    // A single run would give exactly five events: doc, the start tag, the text, the end tag and
    // /doc.
    EXPECT_GT(recorder.events.size(), 5u);
}

TEST_F(XmlSaxTest, CallbacksDecideAndEmptyOnesAccept) {
    const std::wstring file = File("<r><a/>t</r>");
    // Has no callbacks set, so every event is accepted.
    WXmlSax quiet;
    EXPECT_TRUE(quiet.Parse(file.c_str()));

    // Refusing the start of an empty element ends the events there too.
    for (const wchar_t* refused : {L"doc", L"<r>", L"<a>", L"</a>", L"'t'", L"/doc"}) {
        WXmlSax sax;
        Recorder recorder(sax);
        recorder.refuse = refused;
        EXPECT_FALSE(sax.Parse(file.c_str()));
        ASSERT_FALSE(recorder.events.empty());
        // Nothing may be reported after the refused event.
        EXPECT_EQ(recorder.events.back(), refused);
    }
}

TEST_F(XmlSaxTest, UnreadableAndRefusedInputs) {
    // Both documents are refused for their declaration alone. The DTD named by the second is
    // written beside it, so a missing file cannot be the cause.
    const std::string doctype = "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>";
    const std::string external = "<!DOCTYPE r SYSTEM \"r.dtd\"><r/>";
    dir.Write("r.dtd", "<!ENTITY e \"x\">");
    const std::wstring missing = (dir.path() / "missing.xml").wstring();
    const std::wstring good = File("<r/>");
    struct Case {
        std::wstring url;
        bool parses;
    } cases[] = {
        {missing, false},
        {L"file://" + missing, false},
        {File(doctype), false},
        {File(external), false},
        {L"http://127.0.0.1/r.xml", false},
        {L"file://" + good, true},
        {L"FILE://" + good, true},
        {good, true},
    };
    for (const Case& c : cases) {
        WXmlSax sax;
        Recorder recorder(sax);
        EXPECT_EQ(sax.Parse(c.url.c_str()), c.parses) << std::string(c.url.begin(), c.url.end());
        // These two fail before startDocument, so not even "doc" is recorded. A refused document
        // type comes later, after that event.
        if (c.url == missing || c.url.rfind(L"http", 0) == 0) {
            EXPECT_TRUE(recorder.events.empty());
        }
    }
    WXmlSax sax;
    // The reader answers a null path with a failure before opening anything.
    EXPECT_FALSE(sax.Parse(nullptr));
}

TEST_F(XmlSaxTest, MalformedFilesAnswerAsXmllintJudges) {
    const std::string texts[] = {
        "<a>",
        "<a></b>",
        "<a/><b/>",
        "text",
        "<a x='1' x='2'/>",
        "<a>&u;</a>",
        "<p:a/>",
        "<a>\xC3</a>",
        "",
        "<a><!-- -- --></a>",
        "<a b=c/>",
        "<?xml version='1.0' encoding='no-such'?><a/>",
        "<a>\x01</a>",
        "<a/>  ",
    };
    for (const std::string& text : texts) {
        const WexoTest::XmllintResult lint = WexoTest::RunXmllint(text);
        // Output counts as a complaint even when the exit status is 0, so a mere message from
        // xmllint also marks the text as bad. Expat with namespace processing refuses an
        // undeclared prefix such as that of "<p:a/>".
        const bool good = lint.status == 0 && lint.output.empty();
        WXmlSax sax;
        EXPECT_EQ(sax.Parse(File(text).c_str()), good) << text << "\n" << lint.output;
    }
}

TEST_F(XmlSaxTest, NestingIsBoundedAsInTheTree) {
    // The deepest nesting allowed and one level more.
    for (const int depth : {Wexo::kMaxXmlDepth, Wexo::kMaxXmlDepth + 1}) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<a>";
        for (int i = 0; i < depth; ++i) text += "</a>";
        WXmlSax sax;
        Recorder recorder(sax);
        EXPECT_EQ(sax.Parse(File(text).c_str()), depth <= Wexo::kMaxXmlDepth) << depth;
        // The same count is expected for both depths: the element one too deep stops the parse
        // before its start is reported.
        EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), L"<a>"),
                  Wexo::kMaxXmlDepth);
        // With empty callbacks too.
        WXmlSax quiet;
        EXPECT_EQ(quiet.Parse(File(text).c_str()), depth <= Wexo::kMaxXmlDepth) << depth;
    }
}

TEST(WXmlSaxImplTest, CountsReferencesAndAnswersItsInterfaces) {
    WXmlSax owner;
    // Separate from the handler the owner makes for itself, and on the heap because the last
    // Release deletes it.
    auto* impl = new WXmlSaxImpl(&owner);
    void* object = nullptr;
    EXPECT_EQ(impl->QueryInterface(IID_ISAXContentHandler, &object), S_OK);
    EXPECT_EQ(object, static_cast<ISAXContentHandler*>(impl));
    EXPECT_EQ(impl->QueryInterface(IID_IUnknown, &object), S_OK);
    EXPECT_EQ(impl->QueryInterface(IID_IStream, &object), E_NOINTERFACE);
    // A failed query clears the pointer left by the one before.
    EXPECT_EQ(object, nullptr);
    // One reference from construction and two from the successful queries make 3; the failed query
    // adds none, so this release leaves 2.
    EXPECT_EQ(impl->Release(), 2u);
    EXPECT_EQ(impl->AddRef(), 3u);
    EXPECT_EQ(impl->Release(), 2u);
    EXPECT_EQ(impl->Release(), 1u);
    EXPECT_EQ(impl->Release(), 0u);
}

}  // namespace
