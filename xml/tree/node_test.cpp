#include "xml/tree/node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/xml_print.h"
#include "tests/xmllint.h"
#include "xml/tree/document.h"
#include "xml/tree/xml_file.h"

namespace {

using XmlNS::Document;
using XmlNS::Namespace;
using XmlNS::NamespaceDecl;
using XmlNS::Node;
using XmlNS::QName;
using XmlTest::Print;

const Namespace kDc{"dc", "http://purl.org/dc/elements/1.1/"};
const Namespace kOther{"dc", "urn:other"};
const Namespace kNoPrefix{"", "urn:plain"};
const Namespace kXml{"xml", XmlNS::kXmlUri};
const Namespace kD{"", "urn:d"};
const Namespace kP1{"p", "urn:p1"};
const Namespace kP2{"p", "urn:p2"};
const QName kTitle{&kDc, "title"};
const QName kLang{&kXml, "lang"};

std::unique_ptr<Document> Read(const char* text) {
    Wexo::XmlFile file(text);
    EXPECT_FALSE(file.document.Error()) << text;
    return Document::FromTiXmlDocument(file.document);
}

// The document written back, checked by xmllint.
std::string Write(const std::unique_ptr<Document>& document) {
    auto file = Document::ToXmlFile(document);
    const std::string text = Print(file->document);
    const WexoTest::XmllintResult lint = WexoTest::RunXmllint(text);
    EXPECT_EQ(lint.status, 0) << text << "\n" << lint.output;
    EXPECT_EQ(lint.output, "") << text;
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
    EXPECT_EQ(text.rfind(declaration, 0), 0u);
    return text.substr(declaration.size());
}

std::vector<std::string> Prefixes(const Node& node) {
    std::vector<std::string> prefixes;
    for (const NamespaceDecl* decl : node.namespaces)
        prefixes.emplace_back(decl->prefix.GetString());
    return prefixes;
}

TEST(XmlNodeTest, ConstructionReusesOrDeclaresTheNamespace) {
    Node root(nullptr, QName{&kDc, "root"});
    EXPECT_EQ(Prefixes(root), std::vector<std::string>{"dc"});

    // In scope under another prefix: nothing is declared.
    const Namespace samUri{"other", kDc.uri};
    Node child(&root, QName{&samUri, "c"});
    EXPECT_TRUE(child.namespaces.empty());
    EXPECT_EQ(child.ns, root.namespaces[0]);
    EXPECT_EQ(child.GetQualifiedName(), "dc:c");

    // The ancestor's "dc" is shadowed: the new node keeps the prefix.
    Node shadow(&root, QName{&kOther, "s"});
    EXPECT_EQ(Prefixes(shadow), std::vector<std::string>{"dc"});

    // The node's own "dc" clashes: numbered prefixes; an empty prefix numbers from "ns".
    const Namespace dcThird{"dc", "urn:third"};
    shadow.SetAttribute(QName{&dcThird, "a"}, "1");
    shadow.SetAttribute(QName{&kNoPrefix, "b"}, "2");
    const Namespace otherPlain{"", "urn:plain2"};
    shadow.SetAttribute(QName{&otherPlain, "c"}, "3");
    const Namespace third{nullptr, "urn:plain3"};
    shadow.SetAttribute(QName{&third, "d"}, "4");
    EXPECT_EQ(Prefixes(shadow), (std::vector<std::string>{"dc", "dc1", "", "ns1", "ns2"}));
    EXPECT_STREQ(shadow.GetAttribute(QName{&dcThird, "a"}), "1");
}

TEST(XmlNodeTest, ResolvesQualifiedNames) {
    auto doc = Read(R"(<r xmlns="urn:d" xmlns:p="urn:p"/>)");
    const Node& r = *doc->root;
    struct Case {
        const char* name;
        const char* uri;  // null: no namespace
        const char* local;
    } cases[] = {
        {"x", "urn:d", "x"},         {"p:x", "urn:p", "x"}, {"p::x", "urn:p", "x"},
        {":x", "urn:d", "x"},        {"x:", "urn:d", "x"},  {"q:x", nullptr, "x"},
        {"a:b:c", nullptr, "a:b:c"}, {"", nullptr, ""},     {"xml:lang", XmlNS::kXmlUri, "lang"},
    };
    for (const Case& c : cases) {
        auto [decl, local] = r.ResolveQualifiedName(c.name);
        EXPECT_EQ(std::string(decl ? decl->uri.GetString() : "-"), c.uri ? c.uri : "-") << c.name;
        EXPECT_EQ(local, c.local) << c.name;
    }
}

// Reading resolves each name against the innermost declaration of its prefix, then takes the
// first declaration in scope of that URI; names the text leaves unbound resolve at the parent.
TEST(XmlNodeTest, ReadingResolvesAgainstTheInnermostDeclarations) {
    auto doc = Read(R"(<r xmlns="urn:d" xmlns:p="urn:p1">)"
                    R"(<p:a p:k="1" k="2" xmlns:p="urn:p2"><p:b/></p:a>)"
                    R"(<p:c p:k="3"/><x:e xmlns:x="urn:p1"/></r>)");
    const Node& r = *doc->root;
    ASSERT_EQ(r.children.size(), 3u);
    const Node& a = *r.children[0];
    const Node& c = *r.children[1];
    const Node& e = *r.children[2];
    EXPECT_EQ(a.ns, a.namespaces[0]);
    EXPECT_EQ(a.children[0]->ns, a.namespaces[0]);
    EXPECT_STREQ(a.GetAttribute(QName{&kP2, "k"}), "1");
    EXPECT_STREQ(a.GetAttribute(QName{&kD, "k"}), "2");
    EXPECT_EQ(c.ns, r.namespaces[1]);
    EXPECT_STREQ(c.GetAttribute(QName{&kP1, "k"}), "3");
    EXPECT_EQ(e.ns, e.namespaces[0]);

    Node parent(nullptr, QName{&kP1, "outside"});
    Wexo::XmlFile file(R"(<p:z p:k="4" xml:lang="en"/>)");
    const auto z = Node::FromTiXmlElement(file.document.RootElement(), &parent);
    EXPECT_EQ(z->ns, parent.namespaces[0]);
    EXPECT_TRUE(z->namespaces.empty());
    EXPECT_STREQ(z->GetAttribute(QName{&kP1, "k"}), "4");
    EXPECT_STREQ(z->GetAttribute(kLang), "en");
}

TEST(XmlNodeTest, AttributeKeysOrderByUriThenLocalName) {
    const NamespaceDecl u("b", "u"), ua("a", "ua"), ub("c", "ub"), u2("z", "u");
    using Key = XmlNS::AttributeKey;
    EXPECT_TRUE((Key{&u, "x"} < Key{&ua, "a"}));
    EXPECT_TRUE((Key{&ua, "z"} < Key{&ub, "a"}));
    EXPECT_TRUE((Key{nullptr, "z"} < Key{&u, "a"}));
    EXPECT_TRUE((Key{&u, "a"} < Key{&u2, "b"}));
    // Two declarations of one URI share a position.
    EXPECT_FALSE((Key{&u, "a"} < Key{&u2, "a"}));
    EXPECT_FALSE((Key{&u2, "a"} < Key{&u, "a"}));
    EXPECT_TRUE((Key{&u, "\x7f"} < Key{&u, "\xc3\xa9"}));
}

TEST(XmlNodeTest, RoundTripsThroughTheDom) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        // Key order, declarations after the attributes.
        {R"(<e xmlns="urn:u" y="1" x="2"/>)", R"(<e x="2" y="1" xmlns="urn:u" />)"},
        // An unprefixed attribute takes the default namespace and is written back unprefixed.
        {R"(<r xmlns="urn:d"><c lang="en"/></r>)", R"(<r xmlns="urn:d"><c lang="en" /></r>)"},
        // Text beside children is not written; an empty element stays empty.
        {"<a>t<b/>u</a>", "<a><b /></a>"},
        {"<a></a>", "<a />"},
        {"<a>t &amp; u</a>", "<a>t &amp; u</a>"},
        // Comments and other nodes are dropped; an unbound prefix loses its namespace.
        {"<a><!-- c --><?pi x?><p:b/></a>", "<a><b /></a>"},
        // Names that XML does not allow as local names are not taken in.
        {R"(<a><p:--/><b c:-="1" d="2" xmlns:x-="urn:x" xmlns:-x="urn:y"/></a>)",
         R"(<a><b d="2" xmlns:x-="urn:x" /></a>)"},
        // A prefix cannot be bound to no URI: such a declaration is not taken in either, while
        // the default namespace may be undeclared.
        {R"(<a xmlns:p="" p:k="1" xmlns=""><p:b/></a>)", R"(<a k="1" xmlns=""><b /></a>)"},
        {R"(<a xmlns:p="urn:p"><b xmlns:p=""><p:c/></b></a>)",
         R"(<a xmlns:p="urn:p"><b><p:c /></b></a>)"},
        {R"(<x:a xmlns:x="urn:x" xml:lang="de" x:k="1" k="2"/>)",
         R"(<x:a k="2" xml:lang="de" x:k="1" xmlns:x="urn:x" />)"},
        {R"(<a xmlns:p="urn:p" p:k="1" xmlns:p2="urn:p" p2:k="2"/>)",
         R"(<a p:k="1" xmlns:p="urn:p" xmlns:p2="urn:p" />)"},
    };
    for (const Case& c : cases) {
        auto doc = Read(c.in);
        ASSERT_NE(doc, nullptr) << c.in;
        EXPECT_FALSE(doc->modified);
        EXPECT_EQ(Write(doc), c.out) << c.in;
    }

    auto lang = Read(R"(<r xmlns="urn:d"><c lang="en"/></r>)");
    const Namespace d{"", "urn:d"};
    EXPECT_STREQ(lang->root->children[0]->GetAttribute(QName{&d, "lang"}), "en");
}

// Reading shares the text of recurring names and values between nodes: many distinct ones must
// each keep their own, and a change made through one node must reach no other.
TEST(XmlNodeTest, ReadNamesAndValuesStayDistinctAndIndependent) {
    std::string text = "<r>";
    for (int i = 0; i < 2000; ++i) {
        const std::string n = std::to_string(i);
        text += "<e" + n + " k" + n + "=\"v" + n + "\" same=\"v\">t" + n + "</e" + n + ">";
    }
    // Names and values this long share one cache slot, so the value must not take the name's.
    const std::string longName(60, 'n'), longValue(60, 'v');
    text += "<last same=\"v\"/><last same=\"v\"/><long " + longName + "=\"" + longValue + "\" " +
            longName + "x=\"" + longName + "x\"/></r>";
    auto doc = Read(text.c_str());
    ASSERT_NE(doc, nullptr);
    const std::vector<Node*>& children = doc->root->children;
    ASSERT_EQ(children.size(), 2003u);
    const Node& longer = *children[2002];
    ASSERT_EQ(longer.attributes.size(), 2u);
    EXPECT_EQ(std::string(longer.attributes.at(XmlNS::AttributeKey{nullptr, longName.c_str()})),
              longValue);
    EXPECT_EQ(
        std::string(longer.attributes.at(XmlNS::AttributeKey{nullptr, (longName + "x").c_str()})),
        longName + "x");
    for (int i = 0; i < 2000; ++i) {
        const std::string n = std::to_string(i);
        const Node& e = *children[i];
        ASSERT_EQ(std::string(e.localName), "e" + n);
        ASSERT_EQ(std::string(e.text), "t" + n);
        ASSERT_EQ(e.attributes.size(), 2u) << n;
        EXPECT_EQ(std::string(e.attributes.at(XmlNS::AttributeKey{nullptr, ("k" + n).c_str()})),
                  "v" + n);
        EXPECT_EQ(e.attributes.at(XmlNS::AttributeKey{nullptr, "same"}), "v");
    }

    Node& first = *children[2000];
    const Node& second = *children[2001];
    first.localName += "x";
    first.attributes.begin()->second.SetAt(0, 'w');
    EXPECT_EQ(second.attributes.at(XmlNS::AttributeKey{nullptr, "same"}), "v");
    first.SetAttribute(QName{nullptr, "same"}, "changed");
    EXPECT_EQ(first.localName, "lastx");
    EXPECT_EQ(second.localName, "last");
    EXPECT_EQ(second.attributes.at(XmlNS::AttributeKey{nullptr, "same"}), "v");
    EXPECT_EQ(children[0]->attributes.at(XmlNS::AttributeKey{nullptr, "same"}), "v");
}

TEST(XmlNodeTest, DocumentsWithoutAnElementGiveNothing) {
    for (const char* text : {"<?xml version=\"1.0\"?>", "<!-- only -->", ""}) {
        Wexo::XmlFile file(text);
        EXPECT_EQ(Document::FromTiXmlDocument(file.document), nullptr) << text;
    }
    EXPECT_EQ(Print(Document::ToXmlFile(nullptr)->document),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
}

TEST(XmlNodeTest, AttributesOutOfScope) {
    Node node(nullptr, kTitle);
    EXPECT_EQ(node.GetAttribute(QName{&kOther, "k"}), nullptr);
    EXPECT_EQ(node.namespaces.size(), 1u);
    EXPECT_FALSE(node.RemoveAttribute(QName{&kOther, "k"}));
    EXPECT_EQ(Prefixes(node), (std::vector<std::string>{"dc", "dc1"}));

    node.SetAttribute(kLang, "en");
    node.SetAttribute(kLang, "de");
    node.SetAttribute(QName{&kDc, "k"}, nullptr);
    EXPECT_STREQ(node.GetAttribute(kLang), "de");
    EXPECT_STREQ(node.GetAttribute(QName{&kDc, "k"}), "");
    EXPECT_EQ(node.namespaces.size(), 2u);
    EXPECT_TRUE(node.RemoveAttribute(kLang));
    EXPECT_EQ(node.GetAttribute(kLang), nullptr);
}

// Names are looked up without a key of their own: every attribute must still be found where the
// key order puts it, among names that differ only in URI, length or a byte.
TEST(XmlNodeTest, AttributesAreFoundReplacedAndRemovedByName) {
    auto doc = Read(R"(<r xmlns:p="urn:p1" xmlns:q="urn:p2" xmlns:d="urn:d" k="0" p:k="1")"
                    R"( q:k="2" q:kk="3" q:j="4" q:K="5" d:k="6"/>)");
    Node& root = *doc->root;
    struct Case {
        QName name;
        const char* value;
    };
    const Case cases[] = {
        {{&kP1, "k"}, "1"},      {{&kP2, "k"}, "2"},         {{&kP2, "kk"}, "3"},
        {{&kP2, "j"}, "4"},      {{&kP2, "K"}, "5"},         {{&kD, "k"}, "6"},
        {{&kP1, "kk"}, nullptr}, {{&kP2, "k\x7f"}, nullptr}, {{&kNoPrefix, "k"}, nullptr},
    };
    for (const Case& c : cases) {
        if (c.value)
            EXPECT_STREQ(root.GetAttribute(c.name), c.value) << c.name.local;
        else
            EXPECT_EQ(root.GetAttribute(c.name), nullptr) << c.name.local;
    }

    root.SetAttribute(QName{&kP2, "kk"}, "7");
    EXPECT_EQ(root.attributes.size(), 7u);
    EXPECT_STREQ(root.GetAttribute(QName{&kP2, "kk"}), "7");
    EXPECT_TRUE(root.RemoveAttribute(QName{&kP2, "k"}));
    EXPECT_FALSE(root.RemoveAttribute(QName{&kP2, "k"}));
    EXPECT_EQ(root.GetAttribute(QName{&kP2, "k"}), nullptr);
    EXPECT_STREQ(root.GetAttribute(QName{&kP1, "k"}), "1");
    EXPECT_STREQ(root.GetAttribute(QName{&kP2, "K"}), "5");
}

TEST(XmlNodeTest, ConstantTextsAreSharedAndFollowTheirContent) {
    static const char kName[] = "title";
    const XmlNS::String first = XmlNS::ConstantText(kName);
    EXPECT_EQ(XmlNS::ConstantText(kName).GetString(), first.GetString());
    EXPECT_STREQ(XmlNS::ConstantText(nullptr), "");

    // A text at an address used before for another one is never taken for it.
    char buffer[8] = "abc";
    const XmlNS::String before = XmlNS::ConstantText(buffer);
    std::strcpy(buffer, "xyz");
    EXPECT_STREQ(XmlNS::ConstantText(buffer), "xyz");
    EXPECT_STREQ(before, "abc");

    // A node's name shares the text and stays its own when changed. Without a namespace, no text
    // of a declaration is looked up between the two names, which could take the name's slot.
    const QName plain{nullptr, kName};
    Node a(nullptr, plain), b(nullptr, plain);
    EXPECT_EQ(a.localName.GetString(), b.localName.GetString());
    a.localName += "s";
    EXPECT_STREQ(b.localName, "title");
}

TEST(XmlNodeTest, FindsElementsAndNamespaceUse) {
    auto doc = Read(R"(<dc:r xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:u="urn:unused">
        <dc:a><dc:title>1</dc:title></dc:a><dc:title>2</dc:title></dc:r>)");
    Node* r = doc->root;
    EXPECT_EQ(r->FindElement(QName{&kDc, "r"}, false), r);
    EXPECT_EQ(r->FindElement(kTitle, false)->text, "2");
    EXPECT_EQ(r->FindElement(kTitle, true)->text, "1");
    EXPECT_EQ(r->FindElement(QName{&kOther, "title"}, true), nullptr);
    EXPECT_TRUE(r->IsNamespaceUsed(NamespaceDecl(kDc)));
    EXPECT_FALSE(r->IsNamespaceUsed(NamespaceDecl("u", "urn:unused")));
}

TEST(XmlNodeTest, DropUnusedNamespacesKeepsWhatTheSubtreeUses) {
    auto doc =
        Read(R"(<r xmlns:g="urn:g" xmlns:u="urn:u" xmlns:e="urn:e"><e:c><d g:k="1"/></e:c></r>)");
    doc->root->DropUnusedNamespaces();
    EXPECT_EQ(Prefixes(*doc->root), (std::vector<std::string>{"g", "e"}));
    EXPECT_EQ(Write(doc), R"(<r xmlns:g="urn:g" xmlns:e="urn:e"><e:c><d g:k="1" /></e:c></r>)");
}

TEST(XmlNodeTest, ClearKeepsOnlyTheNameDeclaration) {
    auto doc = Read(R"(<p:r xmlns:a="urn:a" xmlns:p="urn:p" a:k="1"><c/></p:r>)");
    doc->root->text = "t";
    doc->root->Clear();
    EXPECT_EQ(Prefixes(*doc->root), std::vector<std::string>{"p"});
    EXPECT_EQ(Write(doc), R"(<p:r xmlns:p="urn:p">t</p:r>)");
}

TEST(XmlNodeTest, CloneReResolvesNamespaces) {
    auto source =
        Read(R"(<r xmlns:a="urn:a"><x:item xmlns:x="urn:x" a:k="1" b="2"><x:sub/></x:item></r>)");
    const Node* item = source->root->children[0];

    for (bool withHost : {false, true}) {
        const Namespace target{"t", "urn:t"};
        Node host(nullptr, QName{&target, "host"});
        Node* copy = item->Clone(&host, withHost ? &host : nullptr);
        ASSERT_EQ(host.children.size(), 1u);
        EXPECT_EQ(host.children[0], copy);
        // "urn:x" is declared on the copy (its own declaration); "urn:a" was only in the
        // source's ancestor, so the attribute loses its namespace.
        EXPECT_EQ(Prefixes(*copy), std::vector<std::string>{"x"});
        EXPECT_EQ(copy->children[0]->ns, copy->namespaces[0]);
        auto document = std::make_unique<Document>(host.Clone(nullptr, nullptr));
        EXPECT_EQ(
            Write(document),
            R"(<t:host xmlns:t="urn:t"><x:item b="2" k="1" xmlns:x="urn:x"><x:sub /></x:item></t:host>)");
    }

    // An element namespace declared only on an ancestor goes to the host, or else the copy.
    auto nested = Read(R"(<p:r xmlns:p="urn:p"><p:c/></p:r>)");
    Node host(nullptr, QName{&kDc, "host"});
    Node* onHost = nested->root->children[0]->Clone(&host, &host);
    EXPECT_TRUE(onHost->namespaces.empty());
    EXPECT_EQ(Prefixes(host), (std::vector<std::string>{"dc", "p"}));
    std::unique_ptr<Node> alone(nested->root->children[0]->Clone(nullptr, nullptr));
    EXPECT_EQ(Prefixes(*alone), std::vector<std::string>{"p"});
    EXPECT_TRUE(alone->HasName(QName{&kNoPrefix, "c"}) == false);
}

TEST(XmlNodeTest, AddChildAndText) {
    Document doc(new Node(nullptr, QName{&kDc, "root"}));
    EXPECT_TRUE(doc.modified);
    Node* child = doc.root->AddChild(kTitle, "T <&>");
    doc.root->AddChild(QName{nullptr, "plain"})->SetText(nullptr);
    EXPECT_EQ(doc.root->children.size(), 2u);
    EXPECT_EQ(child->parent, doc.root);
    EXPECT_TRUE(child->namespaces.empty());
    auto wrapped = std::make_unique<Document>(doc.root->Clone(nullptr, nullptr));
    EXPECT_EQ(
        Write(wrapped),
        R"(<dc:root xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>T &lt;&amp;&gt;</dc:title><plain /></dc:root>)");
}

}  // namespace
