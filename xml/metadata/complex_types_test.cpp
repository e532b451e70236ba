/*
 * Checks how struct-valued metadata travels through a packet. A test sets values on a Container,
 * turns it into text with Packet, looks for the expected XML fragments and reads the text back to
 * compare fields. Other tests start from hand-written XML, to show what a rewrite leaves behind
 * and how unusual element shapes are read. The last one calls the data types directly, without a
 * packet.
 */
#include "xml/metadata/complex_types.h"

#include <gtest/gtest.h>

#include "tests/metadata_test_support.h"
#include "xml/metadata/namespaces.h"
#include "xml/metadata/schema.h"

namespace {

using Metadata::Container;
using MetadataTest::Packet;
using MetadataTest::Read;
using MetadataTest::Wrap;
using WexoUtils::Any;
using WString = WexoPlatform::WexoStringW;
namespace CT = Metadata::ComplexTypes;
namespace Pvx = PvxSchema::Metadata;

// Lives in the unnamed namespace, which argument-dependent lookup for the global tagRECT does not
// search. EXPECT_EQ would not find it from inside its templates, so the tests write the comparison
// out within EXPECT_TRUE.
bool operator==(const tagRECT& a, const tagRECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Each call builds an equal value, so a test can write one and compare against another. The
// negative count, the non-ASCII name and the Palettes left empty exercise the sign, the text
// encoding and an empty list.
CT::FillInfo SomeFill() {
    CT::FillInfo fill;
    fill.None = 1;
    fill.Hatch = -3;
    fill.Pattern = 9;
    fill.Colors = {L"red", L"green"};
    fill.SpotColors = {L"\u00e9"};
    return fill;
}

// One to five plain fields turn into attributes: CurveInfo has three, ClipRect four and ColorInfo
// five, the upper limit. EffectInfo with its twelve goes past it and stays as child elements.
TEST(MetadataComplexTypeTest, StructsTakeTheFormTheirFieldCountGives) {
    Container container;
    XmlNS::Node* description = container.FindDescription();
    container.SetMetadata(description, Pvx::ClipRect, Any(tagRECT{0, 0, 100, 50}));
    CT::CurveInfo curves;
    curves.Nodes = 12;
    container.SetMetadata(description, Pvx::CurveInfo, Any(curves));
    CT::ColorInfo colors;
    colors.RgbProfileName = L"sRGB";
    colors.RenderingIntent = 2;
    container.SetMetadata(description, Pvx::ColorInfo, Any(colors));
    CT::EffectInfo effects;
    effects.Distortion = 4;
    container.SetMetadata(description, Pvx::EffectInfo, Any(effects));
    // Two fields would fit the attribute form, but each holds an rdf:Bag child, so FinishStruct
    // does not count them as plain and sets rdf:parseType instead.
    container.SetMetadata(description, Pvx::BitmapInfo, Any(CT::BitmapInfo()));
    container.SetMetadata(description, Pvx::FillInfo, Any(SomeFill()));
    CT::TextInfo text;
    text.Words = 30;
    text.Languages = {1033, 1031};
    container.SetMetadata(description, Pvx::TextInfo, Any(text));
    CT::OutlineInfo outline;
    outline.ScalePen = 5;
    outline.Hairline = 6;
    container.SetMetadata(description, Pvx::OutlineInfo, Any(outline));
    CT::ObjectInfo objects;
    objects.Total = 99;
    container.SetMetadata(description, Pvx::ObjectInfo, Any(objects));

    const std::string packet = Packet(container);
    const std::string rect = Metadata::Namespaces::Rect.uri;
    // Attributes are expected sorted by name, so bottom precedes left although tagRECT starts with
    // left.
    EXPECT_NE(
        packet.find(
            R"(<pvx:ClipRect rect:bottom="50" rect:left="0" rect:right="100" rect:top="0" xmlns:rect=")" +
            rect + "\" />"),
        std::string::npos)
        << packet;
    EXPECT_NE(
        packet.find(R"(<pvxinfo:CurveInfo inCrv:MaxNodes="0" inCrv:Nodes="12" inCrv:Subpaths="0")"),
        std::string::npos)
        << packet;
    // An unset profile name is still written, as an empty attribute, which keeps the field count
    // at five whatever the values are.
    EXPECT_NE(packet.find(R"(<pvxinfo:ColorInfo inClr:CmykProfileName="")"), std::string::npos)
        << packet;
    EXPECT_NE(packet.find(R"(<pvxinfo:Effects rdf:parseType="Resource")"), std::string::npos)
        << packet;
    EXPECT_NE(
        packet.find("<inEff:Perspective>0</inEff:Perspective><inEff:Envelope>0</inEff:Envelope>"),
        std::string::npos)
        << packet;
    EXPECT_NE(packet.find("<pvxinfo:Types><rdf:Bag /></pvxinfo:Types><pvxinfo:LinkPaths><rdf:Bag "
                          "/></pvxinfo:LinkPaths>"),
              std::string::npos)
        << packet;
    // Hairline and ScalePen carry different numbers, 6 and 5, so swapped field descriptors would
    // show here.
    EXPECT_NE(packet.find("<inOtl:BehindFill>0</inOtl:BehindFill><inOtl:Hairline>6</"
                          "inOtl:Hairline><inOtl:ScalePen>5</inOtl:ScalePen>"),
              std::string::npos)
        << packet;
    EXPECT_NE(packet.find("<inTxt:Languages><rdf:Bag><rdf:li>1033</rdf:li><rdf:li>1031</rdf:li></"
                          "rdf:Bag></inTxt:Languages>"),
              std::string::npos)
        << packet;

    Container back = Read(packet);
    EXPECT_TRUE(back.GetMetadata(Pvx::ClipRect).Get<tagRECT>() == (tagRECT{0, 0, 100, 50}));
    EXPECT_EQ(back.GetMetadata(Pvx::CurveInfo).Get<CT::CurveInfo>().Nodes, 12);
    EXPECT_EQ(back.GetMetadata(Pvx::ColorInfo).Get<CT::ColorInfo>().RgbProfileName, L"sRGB");
    EXPECT_EQ(back.GetMetadata(Pvx::ColorInfo).Get<CT::ColorInfo>().RenderingIntent, 2);
    EXPECT_EQ(back.GetMetadata(Pvx::EffectInfo).Get<CT::EffectInfo>().Distortion, 4);
    const auto bitmaps = back.GetMetadata(Pvx::BitmapInfo).Get<CT::BitmapInfo>();
    EXPECT_TRUE(bitmaps.Types.empty() && bitmaps.LinkPaths.empty());
    const auto fill = back.GetMetadata(Pvx::FillInfo).Get<CT::FillInfo>();
    EXPECT_EQ(fill.Hatch, -3);
    EXPECT_EQ(fill.Colors, SomeFill().Colors);
    EXPECT_EQ(fill.SpotColors, SomeFill().SpotColors);
    EXPECT_EQ(back.GetMetadata(Pvx::TextInfo).Get<CT::TextInfo>().Languages,
              (std::vector<int>{1033, 1031}));
    EXPECT_EQ(back.GetMetadata(Pvx::OutlineInfo).Get<CT::OutlineInfo>().ScalePen, 5);
    EXPECT_EQ(back.GetMetadata(Pvx::OutlineInfo).Get<CT::OutlineInfo>().Hairline, 6);
    EXPECT_EQ(back.GetMetadata(Pvx::ObjectInfo).Get<CT::ObjectInfo>().Total, 99);
}

// Both properties are stored first with content the new values lack. Writing has to replace that
// content, not merge into it.
TEST(MetadataComplexTypeTest, RewritesLeaveOnlyTheNewFields) {
    // An older value in the other form, with a foreign field and a stale declaration.
    const std::string fill = Metadata::Namespaces::InFill.uri;
    Container container = Read(Wrap(
        R"( xmlns:pvxinfo=")" + std::string(Metadata::Namespaces::PvxInfo.uri) + "\"",
        R"(<pvxinfo:FillInfo xmlns:old="urn:old" old:x="1" rdf:parseType="Resource"><old:y>2</old:y></pvxinfo:FillInfo>)"
        R"(<pvx:ClipRect xmlns:pvx=")" +
            std::string(Metadata::Namespaces::Pvx.uri) +
            R"(" rdf:parseType="Resource"><rect:left xmlns:rect=")" +
            Metadata::Namespaces::Rect.uri + R"(">5</rect:left><rect:extra xmlns:rect=")" +
            Metadata::Namespaces::Rect.uri + R"(">1</rect:extra></pvx:ClipRect>)"));
    // Read before the rewrite, this shows that the child-element form is understood and that the
    // unknown rect:extra does not disturb it.
    EXPECT_EQ(container.GetMetadata(Pvx::ClipRect).Get<tagRECT>().left, 5);
    container.SetMetadata(container.FindDescription(), Pvx::FillInfo, Any(SomeFill()));
    container.SetMetadata(container.FindDescription(), Pvx::ClipRect, Any(tagRECT{1, 2, 3, 4}));
    const std::string packet = Packet(container);
    // One search covers the attribute, the child and the namespace declaration, since the prefix
    // and the URI both contain the word.
    EXPECT_EQ(packet.find("old"), std::string::npos) << packet;
    EXPECT_EQ(packet.find("extra"), std::string::npos) << packet;
    EXPECT_TRUE(Read(packet).GetMetadata(Pvx::ClipRect).Get<tagRECT>() == (tagRECT{1, 2, 3, 4}));
}

TEST(MetadataComplexTypeTest, OddShapesReadAsZerosOrNothing) {
    const std::string ns = R"( xmlns:pvxinfo=")" + std::string(Metadata::Namespaces::PvxInfo.uri) +
                           R"(" xmlns:inCrv=")" + Metadata::Namespaces::InCrv.uri + "\"";
    struct Case {
        const char* element;
        bool empty;  // reads as an empty Any
        int nodes;   // else the Nodes field
    } cases[] = {
        {R"(<pvxinfo:CurveInfo inCrv:Nodes="3"/>)", false, 3},
        {R"(<pvxinfo:CurveInfo rdf:parseType="Resource"><inCrv:Nodes>4</inCrv:Nodes></pvxinfo:CurveInfo>)",
         false, 4},
        {R"(<pvxinfo:CurveInfo><rdf:Description><inCrv:Nodes>5</inCrv:Nodes></rdf:Description></pvxinfo:CurveInfo>)",
         false, 5},
        {R"(<pvxinfo:CurveInfo rdf:parseType="Resource"/>)", false, 0},
        {R"(<pvxinfo:CurveInfo inCrv:Other="1"/>)", false, 0},
        {R"(<pvxinfo:CurveInfo inCrv:Nodes="x"/>)", false, 0},
        {R"(<pvxinfo:CurveInfo rdf:resource="r" inCrv:Nodes="3"/>)", true, 0},
        {R"(<pvxinfo:CurveInfo rdf:value="v"/>)", true, 0},
        {"<pvxinfo:CurveInfo/>", true, 0},
        {"<pvxinfo:CurveInfo>7</pvxinfo:CurveInfo>", true, 0},
    };
    // An rdf:value, an rdf:resource or bare text makes the element a simple value and gives an
    // empty Any, even with Nodes set to 3 beside the resource. An unknown inCrv:Other still makes
    // it a struct, so a CurveInfo comes back with Nodes at 0.
    for (const Case& c : cases) {
        Container container = Read(Wrap(ns, c.element));
        const Any value = container.GetMetadata(Pvx::CurveInfo);
        EXPECT_EQ(value.IsEmpty(), c.empty) << c.element;
        if (!c.empty) {
            EXPECT_EQ(value.Get<CT::CurveInfo>().Nodes, c.nodes) << c.element;
        }
    }
    Container ints = Read(
        Wrap(ns, "<pvxinfo:TextInfo rdf:parseType=\"Resource\"><inTxt:Languages xmlns:inTxt=\"" +
                     std::string(Metadata::Namespaces::InTxt.uri) +
                     "\"><rdf:Bag><rdf:li>12x</rdf:li><rdf:li>q</rdf:li></rdf:Bag></"
                     "inTxt:Languages></pvxinfo:TextInfo>"));
    // Leading digits count, so 12x gives 12, while q gives 0 instead of being dropped; the list
    // keeps its length.
    EXPECT_EQ(ints.GetMetadata(Pvx::TextInfo).Get<CT::TextInfo>().Languages,
              (std::vector<int>{12, 0}));
}

TEST(MetadataComplexTypeTest, WrongTypesWriteNothing) {
    // An empty Any, a plain number, another struct and a list: none of them holds a tagRECT.
    const Any wrong[] = {Any(), Any(5), Any(CT::CurveInfo()), Any(std::vector<int>{1})};
    for (const Any& value : wrong) {
        Container container;
        // Reset by hand, so a flag found set at the end can come only from WriteChild.
        container.document->modified = false;
        container.FindDescription()->children.clear();
        Metadata::DataType::CgiRect().WriteChild(container, container.FindDescription(),
                                                 *Pvx::ClipRect.name, value);
        EXPECT_TRUE(container.FindDescription()->children.empty());
        EXPECT_FALSE(container.document->modified);
    }
    Metadata::DataType::UnorderedIntArray ints;
    // Accepts goes by the held type, not the contents: an empty int vector passes, an empty string
    // vector does not.
    EXPECT_TRUE(ints.Accepts(Any(std::vector<int>{})));
    EXPECT_FALSE(ints.Accepts(Any(std::vector<WString>{})));
    EXPECT_FALSE(Metadata::DataType::BitmapInfo().Accepts(Any(CT::TextInfo())));
}

}  // namespace
