/*
 * Checks SelectFirstNode against libxml2 itself and against known TinyXML nodes. Nodes of the two
 * libraries cannot be compared directly, so the overloads of Where turn both into the same kind of
 * path string, and Reference evaluates an expression on libxml2's own parse of the text to give
 * the expected path. The corpus test compares these strings and then checks that the lookups left
 * the TinyXML document unchanged. The later tests compare node pointers, since a lookup has to
 * return the caller's own node and not a lookalike.
 */
#include "xml/xpath/tiny_xpath.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <tinyxml.h>

#include <string>

#include "xml/tree/xml_file.h"

namespace {

// Where a node sits: element names with their index among element siblings, from the top; a
// text ends the path with its content.
std::string Where(const TiXmlNode* node) {
    // The same word that Reference gives for no selection, so a null result compares equal to it.
    if (!node) return "none";
    if (node->ToDocument()) return "/";
    std::string step;
    if (node->ToElement()) {
        // Counts element siblings of whatever name, unlike an XPath position: in <r><a/><c/></r>
        // the c is c[2] here, though XPath selects it as /r/c[1].
        int index = 1;
        for (const TiXmlNode* s = node->PreviousSibling(); s; s = s->PreviousSibling())
            if (s->ToElement()) ++index;
        step = node->ValueStr() + "[" + std::to_string(index) + "]";
    } else if (node->ToUnknown()) {
        // The value of an unknown node keeps its question marks, so <?pi x?> gives "pi:?pi x?".
        step = "pi:" + node->ValueStr();
    } else {
        step = (node->ToComment() ? "comment:" : "text:") + node->ValueStr();
    }
    // The document's own "/" is dropped before joining, or a root element would read "//r[1]"
    // instead of "/r[1]".
    const std::string above = Where(node->Parent());
    return (above == "/" ? "" : above) + "/" + step;
}

// Must spell paths exactly as the TinyXML overload does; a change to the format of one needs the
// same change in the other.
std::string Where(xmlNodePtr node) {
    if (!node) return "none";
    if (node->type == XML_DOCUMENT_NODE) return "/";
    std::string step;
    if (node->type == XML_ELEMENT_NODE) {
        int index = 1;
        for (xmlNodePtr s = node->prev; s; s = s->prev)
            if (s->type == XML_ELEMENT_NODE) ++index;
        // The parentheses build a std::string first, because two plain character pointers cannot
        // be added.
        step = reinterpret_cast<const char*>(node->name) + ("[" + std::to_string(index) + "]");
    } else if (node->type == XML_PI_NODE) {
        step = std::string("pi:?") + reinterpret_cast<const char*>(node->name);
        // libxml2 stores target and data apart, so they are rejoined with one space. That equals
        // TinyXML's raw markup only if the source has a single space there; <?bare?> has no
        // content and stays "?bare?".
        if (node->content) step += std::string(" ") + reinterpret_cast<const char*>(node->content);
        step += "?";
    } else {
        // xmlNodeGetContent returns an allocated copy that the caller must release with xmlFree.
        xmlChar* content = xmlNodeGetContent(node);
        step = (node->type == XML_COMMENT_NODE ? "comment:" : "text:") +
               std::string(reinterpret_cast<const char*>(content));
        xmlFree(content);
    }
    const std::string above = Where(node->parent);
    return (above == "/" ? "" : above) + "/" + step;
}

// libxml2's answer on its own parse of the text: the first node of a node-set, else none.
std::string Reference(const std::string& text, const char* expression) {
    // Without XML_PARSE_NOCDATA a CDATA section stays a node of its own, which /r/text()[4] relies
    // on to find "four" after one, two and three.
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                  XML_PARSE_NOBLANKS | XML_PARSE_NONET);
    EXPECT_NE(doc, nullptr);
    // No context node is set, so expressions passed here should start from the root, as those of
    // the corpus do.
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    context->error = [](void*, xmlErrorPtr) {};
    xmlXPathObjectPtr result =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression), context);
    std::string answer = "none";
    if (result && result->type == XPATH_NODESET && result->nodesetval &&
        result->nodesetval->nodeNr > 0) {
        // A node-set is not guaranteed to be in document order. With the union of tray[@id='b']
        // and tray[1], sorting puts tray[1] first.
        xmlXPathNodeSetSort(result->nodesetval);
        xmlNodePtr first = result->nodesetval->nodeTab[0];
        // An attribute counts as no selection, matching the null that SelectFirstNode returns for
        // /trayIndex/@version.
        if (first->type != XML_ATTRIBUTE_NODE) answer = Where(first);
    }
    // The result is null after a bad expression such as "///bad[", which this call accepts. The
    // document goes last because the node-set points into it.
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
    return answer;
}

TEST(TinyXPathTest, SelectsWhatLibxml2SelectsOnTheSameText) {
    struct Case {
        std::string text;
        std::vector<const char*> expressions;
    } corpus[] = {
        {R"(<trayIndex version="2"><tray id="a" name="One"/><tray id="b" name="Two"><file>x.png</file></tray></trayIndex>)",
         {"/trayIndex", "/trayIndex/tray[2]", "//file", "/trayIndex/tray[@id='b']",
          "//tray[@name='Two']/file", "/trayIndex/tray[3]", "/trayIndex/@version", "count(//tray)",
          "//file/text()", "/", "/missing", "///bad[", "//tray[last()]",
          "/trayIndex/tray[@id='b'] | /trayIndex/tray[1]"}},
        {R"(<?xml version="1.0"?><linkInfo><link target="a"/><!-- c --><link target="b"/></linkInfo>)",
         {"/linkInfo", "/linkInfo/link[last()]", "//comment()", "/linkInfo/link[@target='b']"}},
        {"<ArrayOfTray><Tray><Name>A</Name></Tray><Tray><Name>B</Name></Tray></ArrayOfTray>",
         {"/ArrayOfTray", "/ArrayOfTray/Tray[Name='B']", "//Name[.='A']/..", "//Tray[2]/Name"}},
        {"<StoredTray><Path>p</Path><![CDATA[raw <text>]]></StoredTray>",
         {"/StoredTray", "/StoredTray/Path", "/StoredTray/text()"}},
        // Texts with unmirrored or other nodes between them stay apart, as libxml2 reads them.
        {"<r>one<?pi x?>two<!--c-->three<![CDATA[four]]>five<?bare?><e/>six</r>",
         {"/r/text()[2]", "/r/text()[3]", "/r/text()[4]", "/r/text()[last()]", "/r/node()[2]",
          "/r/node()[3]", "//processing-instruction()[2]", "//processing-instruction('pi')",
          "/r/e/following-sibling::text()", "/r/text()[.='five']"}},
    };
    // Pins Reference to a path written by hand, so the comparisons below cannot pass merely
    // because both sides answer "none".
    EXPECT_EQ(Reference(corpus[0].text, "//file"), "/trayIndex[1]/tray[2]/file[1]");
    for (const Case& c : corpus) {
        Wexo::XmlFile file(c.text.c_str());
        ASSERT_FALSE(file.document.Error()) << c.text;
        const std::string before = [&] {
            TiXmlPrinter printer;
            file.document.Accept(&printer);
            return std::string(printer.CStr());
        }();
        for (const char* expression : c.expressions) {
            EXPECT_EQ(Where(TinyXPath::SelectFirstNode(&file.document, expression)),
                      Reference(c.text, expression))
                << expression;
        }
        TiXmlPrinter printer;
        file.document.Accept(&printer);
        // Compares the printed document after the whole list of expressions with its print from
        // before the first.
        EXPECT_EQ(printer.CStr(), before);
    }
}

TEST(TinyXPathTest, TextBesideAnInstructionAsContext) {
    Wexo::XmlFile file("<r>one<?pi x?>two<e/></r>");
    ASSERT_FALSE(file.document.Error());
    TiXmlNode* two = file.document.RootElement()->FirstChild()->NextSibling()->NextSibling();
    // Makes sure the walk over "one" and the instruction really ended on the second text before
    // the checks use it.
    ASSERT_TRUE(two && two->ToText());
    EXPECT_EQ(TinyXPath::SelectFirstNode(two, "."), two);
    EXPECT_EQ(TinyXPath::SelectFirstNode(two, "following-sibling::e"), two->NextSibling());
    // Finds "one" only if the two texts stay separate nodes; merged, they would leave no preceding
    // text.
    EXPECT_EQ(TinyXPath::SelectFirstNode(two, "preceding-sibling::text()"),
              file.document.RootElement()->FirstChild());
    // Positions on a reverse axis count away from the context, so [1] is the instruction next to
    // "two" and not "one".
    EXPECT_EQ(TinyXPath::SelectFirstNode(two, "preceding-sibling::node()[1]"),
              two->PreviousSibling());
}

TEST(TinyXPathTest, ContextNodesAndFailures) {
    Wexo::XmlFile file("<r><a><b/></a><c/></r>");
    TiXmlElement* a = file.document.RootElement()->FirstChildElement("a");
    EXPECT_EQ(TinyXPath::SelectFirstNode(a, "b"), a->FirstChild());
    EXPECT_EQ(TinyXPath::SelectFirstNode(a, ".."), file.document.RootElement());
    // An absolute path works from an inner node because the tree is mirrored from its topmost
    // ancestor, not from the context down.
    EXPECT_EQ(TinyXPath::SelectFirstNode(a, "/r/c"), a->NextSibling());
    // The cast picks an overload; a bare nullptr would fit both equally and not compile.
    EXPECT_EQ(TinyXPath::SelectFirstNode(static_cast<TiXmlNode*>(nullptr), "/r"), nullptr);
    EXPECT_EQ(TinyXPath::SelectFirstNode(a, nullptr), nullptr);
    EXPECT_EQ(TinyXPath::SelectFirstNode(a, "string(.)"), nullptr);

    // A detached element tree is its own top.
    TiXmlElement detached("top");
    // LinkEndChild takes ownership, so the child is deleted together with the element on the
    // stack.
    detached.LinkEndChild(new TiXmlElement("child"));
    EXPECT_EQ(TinyXPath::SelectFirstNode(&detached, "/top/child"), detached.FirstChild());

    // Names match literally; a prefixed name test has no namespace to match.
    Wexo::XmlFile prefixed(R"(<p:a xmlns:p="urn:p"><b/></p:a>)");
    EXPECT_EQ(TinyXPath::SelectFirstNode(&prefixed.document, "/p:a"), nullptr);
    // The wildcard matches the prefixed root whatever its name, so the content below it can still
    // be reached.
    EXPECT_EQ(TinyXPath::SelectFirstNode(&prefixed.document, "/*/b"),
              prefixed.document.RootElement()->FirstChild());
}

}  // namespace
