/*
 * Pins how metadata packets are read, merged, changed and written back, and how the RDF helpers
 * tell structs from simple values. A typical test parses packet text into a container, runs an
 * operation and checks a typed value, the modified flag or the exact serialized text. In the
 * tables, each case builds its own container, so one case cannot affect the next. Node pointers
 * point into a container's tree and are used only while that container lives.
 */
#include "xml/metadata/container.h"

#include <gtest/gtest.h>

#include "tests/metadata_test_support.h"
#include "xml/metadata/namespaces.h"
#include "xml/metadata/schema.h"

namespace {

using Metadata::Container;
using MetadataTest::Packet;
using MetadataTest::Read;
using MetadataTest::Wrap;
using WString = WexoPlatform::WexoStringW;
namespace Zip = ZipContainerSchema::Metadata;
namespace Pvx = PvxSchema::Metadata;

// Shared start and end of the expected packets. The comparisons are character for character, so
// the order of declarations and the space before "/>" count as well.
const std::string kHead =
    R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)";
const std::string kTail = "</rdf:RDF></x:xmpmeta>";

TEST(MetadataContainerTest, NewDocumentShapeAndFlag) {
    Container container;
    ASSERT_TRUE(container.document);
    EXPECT_TRUE(container.document->modified);
    EXPECT_EQ(Packet(container), kHead + R"(<rdf:Description rdf:about="" />)" + kTail);
    EXPECT_EQ(container.FindDescription(), container.document->root->children[0]->children[0]);
}

TEST(MetadataContainerTest, ReadMergesDescriptionsKeepingEveryNamespace) {
    // Namespaces declared on x:xmpmeta and rdf:RDF; the second description holds an element
    // property, an attribute property and one attribute the first already names.
    const std::string stored =
        R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" xmlns:xmp="http://ns.adobe.com/xap/1.0/">)"
        R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:dc="http://purl.org/dc/elements/1.1/">)"
        R"(<rdf:Description rdf:about="a" xmp:CreatorTool="Tool"><dc:format>image/png</dc:format></rdf:Description>)"
        R"(<rdf:Description rdf:about="b" xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/")"
        R"( xmpMM:InstanceID="{0A1B2C3D-0000-0000-0000-00000000000F}" xmp:CreatorTool="Other" dc:format="x">)"
        R"(<xmp:Rating>4.5</xmp:Rating></rdf:Description>)"
        R"(<rdf:Description><dc:format>second</dc:format></rdf:Description></rdf:RDF></x:xmpmeta>)";
    Container container = Read(stored);
    ASSERT_TRUE(container.document);
    EXPECT_FALSE(container.document->modified);
    // Two descriptions carry xmp:CreatorTool; the first one's "Tool" is kept and "Other" is
    // dropped.
    EXPECT_EQ(container.GetStringMetadata(Zip::CreatorTool), L"Tool");
    // A simple property is looked up as an attribute before an element, so dc:format="x" from the
    // second description must not reach the merged one: it would hide the element's "image/png".
    EXPECT_EQ(container.GetStringMetadata(Zip::Format), L"image/png");
    EXPECT_EQ(container.GetMetadata(Zip::Rating).TryGet<double>(0), 4.5);
    EXPECT_EQ(container.GetMetadata(Zip::InstanceID).TryGet<WexoUtils::Guid>({}).ToString(),
              L"0a1b2c3d-0000-0000-0000-00000000000f");
    const XmlNS::Node* description = container.FindDescription();
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description->GetAttribute(Metadata::Names::About), "a");
    // Child elements are carried over even when their name repeats, one from each of the three
    // descriptions. A read by name takes the earliest.
    EXPECT_EQ(description->children.size(), 3u);  // format, Rating, the second format
    EXPECT_FALSE(container.document->modified);
    Packet(container);
}

TEST(MetadataContainerTest, PacketsWithoutDescriptionReadEmptyAndTakeNoWrites) {
    for (const std::string& text :
         {kHead + kTail, std::string("<other/>"), kHead + "<rdf:Bag/>" + kTail}) {
        Container container = Read(text);
        EXPECT_EQ(container.FindDescription(), nullptr) << text;
        EXPECT_TRUE(container.GetMetadata(Zip::Format).IsEmpty());
        // FindDescription gives null here, so the write gets a null node and must be ignored
        // without setting the flag.
        container.SetMetadata(container.FindDescription(), Zip::Format,
                              WexoUtils::Any(WString(L"x")));
        container.SetStringMetadata(Zip::Format, L"x");
        EXPECT_FALSE(container.document->modified);
        // All three inputs end as the same bare packet: the foreign root is replaced and the
        // rdf:Bag is not carried over.
        EXPECT_EQ(
            Packet(container),
            R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" /></x:xmpmeta>)");
    }
    Wexo::XmlFile empty("<?xml version=\"1.0\"?>");
    EXPECT_EQ(Container::ReadXmpDocument(empty.document), nullptr);
    // A container may hold no document; reads then give empty results and the two changing calls
    // must simply return.
    Container none{std::unique_ptr<XmlNS::Document>()};
    EXPECT_TRUE(none.GetMetadata(Zip::Title).IsEmpty());
    EXPECT_EQ(none.GetStringMetadata(Zip::Title), L"");
    none.SetStringMetadata(Zip::Title, L"x");
    none.RemoveNamespace(XmlNS::NamespaceDecl(Metadata::Namespaces::Dc));
}

TEST(MetadataContainerTest, ModifiedFlagPerOperation) {
    const std::string stored = Wrap(
        R"( xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="2")",
        "<dc:format>a</dc:format>");
    // The flag records that a write happened, not that the content differs: writing "a" over "a"
    // sets it. It stays clear when nothing is touched, as with an int offered to a text property,
    // or an empty value for xmp:Rating, which is stored as an attribute while an empty value
    // removes only child elements.
    struct Case {
        const char* what;
        void (*operation)(Container&);
        bool modified;
    } cases[] = {
        {"read", [](Container& c) { c.GetMetadata(Zip::Format); }, false},
        {"write the same value", [](Container& c) { c.SetStringMetadata(Zip::Format, L"a"); },
         true},
        {"write an attribute property",
         [](Container& c) { c.SetMetadata(c.FindDescription(), Zip::Rating, WexoUtils::Any(3.0)); },
         true},
        {"remove a property",
         [](Container& c) { c.SetMetadata(c.FindDescription(), Zip::Format, WexoUtils::Any()); },
         true},
        {"remove an absent property",
         [](Container& c) { c.SetMetadata(c.FindDescription(), Zip::Title, WexoUtils::Any()); },
         false},
        {"remove an attribute property by an empty value",
         [](Container& c) { c.SetMetadata(c.FindDescription(), Zip::Rating, WexoUtils::Any()); },
         false},
        {"refused value",
         [](Container& c) { c.SetMetadata(c.FindDescription(), Zip::Format, WexoUtils::Any(5)); },
         false},
        {"remove a namespace in use",
         [](Container& c) { c.RemoveNamespace(XmlNS::NamespaceDecl(Metadata::Namespaces::Xmp)); },
         true},
        {"remove a namespace not in use",
         [](Container& c) { c.RemoveNamespace(XmlNS::NamespaceDecl(Metadata::Namespaces::Pvx)); },
         false},
    };
    for (const Case& c : cases) {
        Container container = Read(stored);
        c.operation(container);
        EXPECT_EQ(container.document->modified, c.modified) << c.what;
    }

    Container container = Read(stored);
    // The xmp:Rating attribute and the xmlns:xmp declaration go together, while xmlns:dc stays
    // because dc:format still uses it.
    container.RemoveNamespace(XmlNS::NamespaceDecl(Metadata::Namespaces::Xmp));
    EXPECT_EQ(
        Packet(container),
        kHead +
            R"(<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:format>a</dc:format></rdf:Description>)" +
            kTail);
    // Removing a single property leaves its declaration behind, so xmlns:dc is still expected
    // below although nothing uses it. Writing wexo:Version adds the declaration it needs.
    container.SetMetadata(container.FindDescription(), Zip::Format, WexoUtils::Any());
    container.SetStringMetadata(Zip::Version, L"");
    EXPECT_EQ(
        Packet(container),
        kHead +
            R"(<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:wexo=")" +
            Metadata::Namespaces::Wexo.uri + R"("><wexo:Version /></rdf:Description>)" + kTail);
}

// Attributes in the rdf and xml namespaces are no fields: rdf:ID with xml:lang makes no struct, a
// single dc:a does. rdf:resource marks a simple value even beside three dc attributes.
// rdf:parseType is compared by exact case, so "resource" with a child is refused while "Resource"
// without one is accepted.
TEST(MetadataRdfTest, StructTest) {
    struct Case {
        const char* element;  // inside the description
        bool isStruct;
    } cases[] = {
        {"<dc:p/>", false},
        {"<dc:p>text</dc:p>", false},
        {R"(<dc:p rdf:resource="r" dc:a="1" dc:b="2" dc:c="3"/>)", false},
        {R"(<dc:p rdf:value="v"/>)", false},
        {R"(<dc:p dc:a="1" dc:b="2" dc:c="3" dc:d="4"/>)", true},
        {R"(<dc:p rdf:parseType="Resource"/>)", true},
        {R"(<dc:p rdf:parseType="resource"><dc:a/></dc:p>)", false},
        {R"(<dc:p dc:a="1"/>)", true},
        {R"(<dc:p rdf:ID="i" xml:lang="en"/>)", false},
        {R"(<dc:p xml:lang="en"><dc:a/></dc:p>)", true},
        {"<dc:p><rdf:Description><dc:a/></rdf:Description></dc:p>", true},
        {"<dc:p><rdf:Description><rdf:value>v</rdf:value></rdf:Description></dc:p>", false},
        {"<rdf:Description><rdf:value>v</rdf:value></rdf:Description>", false},
    };
    for (const Case& c : cases) {
        Container container =
            Read(Wrap(R"( xmlns:dc="http://purl.org/dc/elements/1.1/")", c.element));
        XmlNS::Node* element = container.FindDescription()->children.at(0);
        EXPECT_EQ(Metadata::Rdf::IsStruct(element), c.isStruct) << c.element;
        // The fields may sit one level down: an rdf:Description inside the property is then the
        // struct node, otherwise the property element itself is.
        XmlNS::Node* structNode = Metadata::Rdf::GetStructNode(element);
        if (!c.isStruct) {
            EXPECT_EQ(structNode, nullptr) << c.element;
        } else if (!element->children.empty() &&
                   element->children[0]->HasName(Metadata::Names::Description)) {
            EXPECT_EQ(structNode, element->children[0]) << c.element;
        } else {
            EXPECT_EQ(structNode, element) << c.element;
        }
    }
    EXPECT_FALSE(Metadata::Rdf::IsStruct(nullptr));
    EXPECT_EQ(Metadata::Rdf::GetStructNode(nullptr), nullptr);
}

TEST(MetadataRdfTest, FinishStructChoosesTheForm) {
    const XmlNS::Namespace ns{"dc", "http://purl.org/dc/elements/1.1/"};
    // The counts sit on both sides of the limits: 1 and 5 plain children fit the attribute form, 0
    // and 6 do not. With 2, the nested child alone rules it out, as an attribute can hold only
    // text.
    struct Case {
        int plainChildren;
        bool nested;  // one more child with a child of its own
        bool attributeForm;
    } cases[] = {
        {0, false, false}, {1, false, true}, {5, false, true}, {6, false, false}, {2, true, false}};
    for (const Case& c : cases) {
        Container container;
        XmlNS::Node* element =
            Metadata::Rdf::FindOrCreateProperty(container, container.FindDescription(), {&ns, "s"});
        // A leftover parse type has to disappear in the attribute form and be overwritten in the
        // other.
        element->SetAttribute(Metadata::Names::ParseType, "Other");
        for (int i = 0; i < c.plainChildren; ++i) {
            const std::string local = "f" + std::to_string(i);
            element->AddChild({&ns, local.c_str()}, "v");
        }
        if (c.nested) element->AddChild({&ns, "n"})->AddChild({&ns, "inner"});
        // A new container already starts as modified; clearing the flag shows that FinishStruct
        // sets it itself.
        container.document->modified = false;
        Metadata::Rdf::FinishStruct(container, element);
        EXPECT_TRUE(container.document->modified);
        // Children remain only in the element form. The bool counts as 1, so the last case must
        // keep its 2 + 1 = 3 children.
        EXPECT_EQ(element->children.empty(), c.attributeForm || c.plainChildren + c.nested == 0);
        const char* parseType = element->GetAttribute(Metadata::Names::ParseType);
        if (c.attributeForm) {
            EXPECT_EQ(parseType, nullptr);
            EXPECT_EQ(element->attributes.size(), static_cast<size_t>(c.plainChildren));
        } else {
            EXPECT_STREQ(parseType, "Resource");
        }
    }
    // Two children of one name: the later text wins.
    Container container;
    XmlNS::Node* element =
        Metadata::Rdf::FindOrCreateProperty(container, container.FindDescription(), {&ns, "s"});
    element->AddChild({&ns, "f"}, "1");
    element->AddChild({&ns, "f"}, "2");
    Metadata::Rdf::FinishStruct(container, element);
    EXPECT_STREQ(element->GetAttribute({&ns, "f"}), "2");
}

TEST(MetadataRdfTest, SimpleValues) {
    // rdf:value goes before rdf:resource, and both before the element's own text. In the fourth
    // case "deep" wins over "late" because the search finishes y before it reaches the next
    // sibling, although "late" is nearer to the property.
    struct Case {
        const char* element;
        const char* value;
    } cases[] = {
        {R"(<dc:p rdf:value="v" rdf:resource="r">t</dc:p>)", "v"},
        {R"(<dc:p rdf:resource="r">t</dc:p>)", "r"},
        {"<dc:p>t</dc:p>", "t"},
        {"<dc:p><x/><y><rdf:value>deep</rdf:value></y><rdf:value>late</rdf:value></dc:p>", "deep"},
        {"<dc:p><x/></dc:p>", ""},
    };
    for (const Case& c : cases) {
        Container container =
            Read(Wrap(R"( xmlns:dc="http://purl.org/dc/elements/1.1/")", c.element));
        EXPECT_EQ(Metadata::Rdf::GetSimpleValue(container.FindDescription()->children.at(0)),
                  c.value)
            << c.element;
    }
}

}  // namespace
