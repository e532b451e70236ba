/*
 * Checks the conversion of document metadata between the legacy packet form and the current form,
 * in both directions. Input is either an XML string wrapped by LegacyPacket and parsed with Read,
 * or a Container filled through SetMetadata. Results are checked as typed values and as the
 * serialised text that Packet returns. The first two cases run whole conversions, the third feeds
 * them empty sources, and the last two work on the legacy descriptors and helpers without
 * converting. The text comparisons pin down element order, attribute order and empty elements, so
 * a change in the order of writing shows up here.
 */
#include <gtest/gtest.h>

#include "tests/metadata_test_support.h"
#include "xml/metadata/legacy_conversion.h"
#include "xml/metadata/legacy_schema.h"
#include "xml/metadata/namespaces.h"
#include "xml/metadata/schema.h"

namespace {

using Metadata::Container;
using MetadataTest::Packet;
using MetadataTest::Read;
using WexoUtils::Any;
using WString = WexoPlatform::WexoStringW;
namespace CT = Metadata::ComplexTypes;
namespace L = PvxSchema::Legacy::Metadata;
namespace Zip = ZipContainerSchema::Metadata;
namespace Pvx = PvxSchema::Metadata;

const std::string kLegacyUri = Metadata::Namespaces::LegacyPvx.uri;

// A legacy packet with the legacy namespace as the description's default.
std::string LegacyPacket(const std::string& content) {
    // The literal stops inside the xmlns attribute so that the URI can be spliced in, and the next
    // piece supplies the closing quote. Because of this default namespace, an unprefixed tag in
    // content, such as <Title>, belongs to the legacy namespace.
    return R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
           R"(<rdf:Description rdf:about="" xmlns=")" +
           kLegacyUri + "\">" + content + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// Several values here exercise edge cases: a GUID in braces and upper case next to a bare
// lower-case one, array="TRUE", a propid of "x", an <Other/> child without a fmtid, an empty
// LinkPaths bag and an empty Grayscale name. Changing a value means changing the matching
// expectation in FromLegacyByDescriptor.
const char* kFullLegacy =
    "<FontsUsed><rdf:Bag><rdf:li>Serif</rdf:li></rdf:Bag></FontsUsed><CoreVersion>24</CoreVersion>"
    "<Keywords>k1</Keywords><Notes>n</Notes><Title>Main</Title><Title_DE>Haupt</Title_DE>"
    "<Author>Ada, Grace</Author><Subject>s</Subject><Copyright>c</Copyright><Revision>7</Revision>"
    "<LastAuthor>la</LastAuthor><Sided>2</Sided><Folds>1</Folds><Type>t</Type><Industry>i</"
    "Industry>"
    "<ProductId>5</ProductId><ProductName>pn</ProductName><AppVersion>3</"
    "AppVersion><BuildNumber>99</BuildNumber>"
    "<Platform>1</Platform><Locale>1031</Locale><RiffCompressionRatio>0.5</RiffCompressionRatio>"
    "<EmbeddedOleObjects>2</EmbeddedOleObjects><FontsEmbedded>0</FontsEmbedded><Language>9</"
    "Language>"
    "<DocID>{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}</DocID><NumPages>4</NumPages><NumLayers>2</"
    "NumLayers>"
    "<PageWidth>210.5</PageWidth><PageHeight>297</PageHeight><PageDimensions>A4</PageDimensions>"
    "<PageSizeName>A4 "
    "name</PageSizeName><PageOrientation>1</PageOrientation><ResolutionX>300</ResolutionX>"
    "<ResolutionY>600</ResolutionY><Effects><Blend>3</Blend><Distortion>4</Distortion></Effects>"
    "<Objects><Total>10</Total><OLE><Linked>1</Linked><Embedded>2</Embedded></OLE><Guideline>3</"
    "Guideline>"
    "<Symbol><Definitions>4</Definitions><Instances>5</Instances></Symbol><Text>6</Text></Objects>"
    "<CurveInfo><Nodes>12</Nodes></CurveInfo><BitmapInfo><Types><rdf:Bag><rdf:li>8</rdf:li></"
    "rdf:Bag></Types>"
    "<LinkPaths><rdf:Bag/></LinkPaths></BitmapInfo><TextInfo><Words>30</"
    "Words><Languages><rdf:Bag><rdf:li>1033</rdf:li></rdf:Bag></Languages></TextInfo>"
    "<Styles><rdf:Bag><rdf:li>Body</rdf:li></rdf:Bag></Styles>"
    "<Fills><Hatch>2</Hatch><Colors><rdf:Bag><rdf:li>red</rdf:li></rdf:Bag></Colors></Fills>"
    "<Outlines><ScalePen>5</ScalePen><Hairline>6</Hairline></Outlines>"
    "<ClipRect left=\"-5\" right=\"100\" top=\"0\" bottom=\"50\"/>"
    "<Color><Profiles><Rgb><Name>sRGB</Name></Rgb><Cmyk><Name>Coated</Name></Cmyk><Grayscale><Name/"
    "></Grayscale></Profiles></Color>"
    "<colorMode>2</colorMode><renderingIntent>3</renderingIntent>"
    "<Properties><Property fmtid=\"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\" propid=\"7\" "
    "type=\"text\" array=\"TRUE\">v</Property>"
    "<Property fmtid=\"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9\" "
    "propid=\"x\">w</Property><Other/></Properties>";

// Converts a fully populated legacy packet, checks values by descriptor, then the element order,
// and finally goes back to legacy and forward again.
TEST(LegacyMetadataTest, FromLegacyByDescriptor) {
    const Container legacy = Read(LegacyPacket(kFullLegacy));
    // The serialised text is kept so that the check after the conversion can show that the source
    // container was left unchanged.
    const std::string before = Packet(legacy);
    Container current = ConvertFromLegacyMetadata(legacy);
    EXPECT_EQ(Packet(legacy), before);
    EXPECT_TRUE(current.document->modified);

    const MultiLanguageString title = current.GetMetadata(Zip::Title).Get<MultiLanguageString>();
    // The empty language code stands for the plain Title element. Title_DE is looked up as
    // lower-case "de", although the element name carries the code in upper case.
    EXPECT_EQ(title.GetLangStringOnly(L""), L"Main");
    EXPECT_EQ(title.GetLangStringOnly(L"de"), L"Haupt");
    // One comma-separated Author string becomes a list, and the blank after the comma does not
    // survive: "Ada, Grace" gives "Ada" and "Grace".
    EXPECT_EQ(current.GetMetadata(Zip::Author).Get<std::vector<WString>>(),
              (std::vector<WString>{L"Ada", L"Grace"}));
    EXPECT_EQ(current.GetStringMetadata(Zip::Keywords), L"k1");
    EXPECT_EQ(current.GetMetadata(Zip::Revision).Get<int>(), 7);
    // The type can change on the way: Sided is the number 2 in the packet but is read here as a
    // string.
    EXPECT_EQ(current.GetStringMetadata(Pvx::Template::Sided), L"2");
    EXPECT_EQ(current.GetMetadata(Pvx::Locale).Get<int>(), 1031);
    // The legacy count is reduced to a flag, so 2 embedded objects become true, while
    // FontsEmbedded 0 becomes false.
    EXPECT_TRUE(current.GetMetadata(Pvx::EmbeddedOleObjects).Get<bool>());
    EXPECT_FALSE(current.GetMetadata(Pvx::FontsEmbedded).Get<bool>());
    const std::wstring id = L"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
    // The single legacy DocID feeds both InstanceID and DocumentID. Its braces and upper-case
    // digits are gone once the parsed GUID is printed again.
    EXPECT_EQ(current.GetMetadata(Zip::InstanceID).Get<WexoUtils::Guid>().ToString(), id.c_str());
    EXPECT_EQ(current.GetMetadata(Zip::DocumentID).Get<WexoUtils::Guid>().ToString(), id.c_str());
    EXPECT_EQ(current.GetMetadata(Pvx::PageWidth).Get<double>(), 210.5);
    EXPECT_EQ(current.GetMetadata(Pvx::EffectInfo).Get<CT::EffectInfo>().Distortion, 4);
    const auto objects = current.GetMetadata(Pvx::ObjectInfo).Get<CT::ObjectInfo>();
    EXPECT_EQ(objects.OLEEmbedded, 2);
    EXPECT_EQ(objects.SymbolInstances, 5);
    EXPECT_EQ(objects.Text, 6);
    EXPECT_EQ(current.GetMetadata(Pvx::BitmapInfo).Get<CT::BitmapInfo>().Types,
              std::vector<int>{8});
    EXPECT_EQ(current.GetMetadata(Pvx::TextInfo).Get<CT::TextInfo>().Languages,
              std::vector<int>{1033});
    EXPECT_EQ(current.GetMetadata(Pvx::FillInfo).Get<CT::FillInfo>().Colors,
              std::vector<WString>{L"red"});
    EXPECT_EQ(current.GetMetadata(Pvx::OutlineInfo).Get<CT::OutlineInfo>().ScalePen, 5);
    EXPECT_EQ(current.GetMetadata(Pvx::OutlineInfo).Get<CT::OutlineInfo>().Hairline, 6);
    // ClipRect comes from the four attributes of its element, and the negative left edge must keep
    // its sign.
    const tagRECT clip = current.GetMetadata(Pvx::ClipRect).Get<tagRECT>();
    EXPECT_EQ(clip.left, -5);
    EXPECT_EQ(clip.bottom, 50);
    const auto colors = current.GetMetadata(Pvx::ColorInfo).Get<CT::ColorInfo>();
    EXPECT_EQ(colors.CmykProfileName, L"Coated");
    // The mode and the intent are siblings of the Color element in the packet, yet they arrive in
    // the same struct as the profile names.
    EXPECT_EQ(colors.ColorMode, 2);
    EXPECT_EQ(colors.RenderingIntent, 3);
    const auto custom = current.GetMetadata(Zip::OpenMetadata)
                            .Get<std::vector<ZipContainerSchema::OpenMetadataProperty>>();
    // Properties has three children but only two entries result, because <Other/> has no fmtid.
    // ASSERT is used since the lines below index into the vector.
    ASSERT_EQ(custom.size(), 2u);
    EXPECT_TRUE(custom[0].isArray);
    EXPECT_EQ(custom[0].propid, 7);
    // The bare GUID parses to the same value as the braced one, and the propid "x", which is no
    // number, reads as 0.
    EXPECT_EQ(custom[1].fmtid.ToString(), id.c_str());
    EXPECT_EQ(custom[1].propid, 0);
    EXPECT_EQ(custom[1].value, L"w");

    // The element order follows the conversion steps: pages and layers before the language,
    // flags and identifiers last.
    std::vector<std::string> order;
    for (const XmlNS::Node* child : current.FindDescription()->children)
        order.emplace_back(child->localName.GetString());
    // Gives the position of the first element with that name, or the size of the list when there
    // is none.
    auto at = [&order](const char* name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    EXPECT_LT(at("NumPages"), at("NumLayers"));
    EXPECT_LT(at("NumLayers"), at("Language"));
    EXPECT_EQ(order[order.size() - 4], "EmbeddedOleObjects");
    EXPECT_EQ(order.back(), "DocumentID");

    // Back to legacy: every representable property returns.
    Container again = ConvertToLegacyMetadata(current);
    // Comparing packets instead of single values means that the second pass must also reproduce
    // the element order, not just the content.
    Container twice = ConvertFromLegacyMetadata(again);
    EXPECT_EQ(Packet(twice), Packet(current));
}

// Builds a small current container by hand and pins the exact legacy text, including elements that
// are written although their source is absent.
TEST(LegacyMetadataTest, ToLegacyShape) {
    Container current;
    XmlNS::Node* description = current.FindDescription();
    MultiLanguageString title;
    title.SetLangString(L"", L"T");
    title.SetLangString(L"de", L"D");
    current.SetMetadata(description, Zip::Title, Any(title));
    MultiLanguageString keywords;
    // Only a German text is set, with no default. The legacy Keywords element has no language
    // variants, so "Wort" is expected there.
    keywords.SetLangString(L"de", L"Wort");
    current.SetMetadata(description, Zip::Keywords, Any(keywords));
    current.SetMetadata(description, Zip::Description, Any(title));
    current.SetMetadata(description, Zip::Author, Any(std::vector<WString>{L"A", L"B"}));
    // tagRECT is filled in the order left, top, right, bottom, so this is left -5, top 0, right
    // 100 and bottom 50.
    current.SetMetadata(description, Pvx::ClipRect, Any(tagRECT{-5, 0, 100, 50}));
    const std::string before = Packet(current);

    Container legacy = ConvertToLegacyMetadata(current);
    EXPECT_EQ(Packet(current), before);
    const std::string packet = Packet(legacy);
    // The description has no legacy counterpart and must be dropped. The search is case-sensitive,
    // so the rdf:Description element does not match it.
    EXPECT_EQ(packet.find("description"), std::string::npos) << packet;
    // Notes was not set but still appears as an empty element. The authors "A" and "B" are joined
    // with a bare comma, and the German title follows the default one.
    EXPECT_NE(packet.find("<rdf:Description rdf:about=\"\" xmlns=\"" + kLegacyUri +
                          "\"><Keywords>Wort</Keywords><Notes "
                          "/><Title>T</Title><Title_DE>D</Title_DE><Author>A,B</Author>"),
              std::string::npos)
        << packet;
    // Numbers and flags without a source are written as 0 and not left out.
    EXPECT_NE(packet.find("<RiffCompressionRatio>0</RiffCompressionRatio><EmbeddedOleObjects>0</"
                          "EmbeddedOleObjects><FontsEmbedded>0</FontsEmbedded>"),
              std::string::npos)
        << packet;
    // The serialised attributes stand in alphabetical order, which differs from the order in which
    // CgiRect::Write sets them.
    EXPECT_NE(packet.find(R"(<ClipRect bottom="50" left="-5" right="100" top="0" />)"),
              std::string::npos)
        << packet;
    // Legacy elements rely on the default namespace declared on the description, so this text must
    // not turn up as a prefix.
    EXPECT_EQ(packet.find("legacypvx"), std::string::npos) << packet;
}

// Separates the results for missing input: the author list holds one empty string, while keywords
// and title hold no languages at all.
TEST(LegacyMetadataTest, EmptySourcesGiveTheFixedParts) {
    Container current = ConvertFromLegacyMetadata(Read(LegacyPacket("")));
    EXPECT_EQ(current.GetMetadata(Zip::Author).Get<std::vector<WString>>(),
              std::vector<WString>{L""});
    EXPECT_TRUE(current.GetMetadata(Zip::Keywords).Get<MultiLanguageString>().GetMap().empty());
    EXPECT_TRUE(current.GetMetadata(Zip::Title).Get<MultiLanguageString>().GetMap().empty());
    EXPECT_FALSE(current.GetMetadata(Pvx::EmbeddedOleObjects).Get<bool>());
    // With no DocID in the source, the identifier is still present but holds the nil GUID.
    EXPECT_TRUE(current.GetMetadata(Zip::DocumentID).Get<WexoUtils::Guid>().IsNil());
    // A container whose document pointer is null is a permitted source. The conversion to legacy
    // must still deliver a description, and the opposite direction only has to run through and
    // serialise.
    Container none{std::unique_ptr<XmlNS::Document>()};
    EXPECT_TRUE(ConvertToLegacyMetadata(none).FindDescription());
    Packet(ConvertFromLegacyMetadata(none));
}

// Writes titles through the legacy descriptor, checks the element names, and reads them back. The
// two sides are not symmetric: "en_us" is written as Title_EN_US, but reading splits that into
// three pieces and ignores it.
TEST(LegacyMetadataTest, TitlesAsATable) {
    struct Case {
        std::vector<std::pair<WString, WString>> entries;
        const char* elements;  // what is written, in order
        std::map<WString, WString> readBack;
    } cases[] = {
        {{{L"", L"x"}, {L"de", L"d"}, {L"en", L"e"}},
         "<Title>x</Title><Title_DE>d</Title_DE><Title_EN>e</Title_EN>",
         {{L"", L"x"}, {L"de", L"d"}, {L"en", L"e"}}},
        {{{L"pt-br", L"p"}}, "<Title_PT-BR>p</Title_PT-BR>", {{L"", L"p"}, {L"pt-br", L"p"}}},
        {{{L"", L"x"}, {L"en_us", L"u"}},
         "<Title>x</Title><Title_EN_US>u</Title_EN_US>",
         {{L"", L"x"}}},
        // Codes that would make no XML name, and over-long names, are skipped.
        {{{L"", L"x"},
          {L"a b", L"1"},
          {L"<", L"2"},
          {WString(L'z', 42), L"3"},
          {WString(L'y', 41), L"4"}},
         nullptr,
         {{L"", L"x"}, {WString(L'y', 41), L"4"}}},
    };
    for (const Case& c : cases) {
        Container legacy;
        // Declaring the legacy URI with an empty prefix beforehand lets the titles come out as
        // plain <Title>, which the expected strings rely on.
        legacy.FindDescription()->FindOrDeclareNamespace(
            XmlNS::NamespaceDecl("", kLegacyUri.c_str()));
        MultiLanguageString value;
        for (const auto& [code, text] : c.entries) value.SetLangString(code, text);
        legacy.SetMetadata(legacy.FindDescription(), L::Title, Any(value));
        const std::string packet = Packet(legacy);
        // A null elements pointer means that only the values read back are compared. That row
        // checks the length limit: "Title_" plus 41 letters makes 47 characters and is kept, 42
        // letters make 48 and are skipped.
        if (c.elements) {
            EXPECT_NE(packet.find(c.elements), std::string::npos) << packet;
        }
        EXPECT_EQ(legacy.GetMetadata(L::Title).Get<MultiLanguageString>().GetMap(), c.readBack)
            << packet;
    }
    // Reading alone: TitleX merely starts with the stem and is ignored, Title_ counts as the
    // default title, and the doubled underscore in Title__FR still yields "fr". A Title in another
    // namespace is not taken.
    struct ReadCase {
        const char* content;
        std::map<WString, WString> titles;
    } reads[] = {
        {"<TitleX>a</TitleX><Title_>b</Title_><Title__FR>c</Title__FR>",
         {{L"", L"b"}, {L"fr", L"c"}}},
        {R"(<o:Title xmlns:o="urn:other">a</o:Title>)", {}},
    };
    for (const ReadCase& c : reads)
        EXPECT_EQ(
            Read(LegacyPacket(c.content)).GetMetadata(L::Title).Get<MultiLanguageString>().GetMap(),
            c.titles)
            << c.content;
}

// Covers the structured types where parts are missing or misplaced, then the exact text they
// write, and lastly the boolean parser.
TEST(LegacyMetadataTest, StructuredValuesAndCustomProperties) {
    Container legacy = Read(LegacyPacket(
        "<ClipRect><left>5</left></ClipRect><Objects><Total>3</Total></Objects>"
        "<Color><colorMode>9</colorMode></Color><colorMode>4</colorMode><Properties/>"));
    const tagRECT clip = legacy.GetMetadata(L::ClipRect).Get<tagRECT>();
    // The rectangle lives in attributes, so a child element named left has no effect and the side
    // reads as 0.
    EXPECT_EQ(clip.left, 0);
    const auto objects = legacy.GetMetadata(L::Objects).Get<CT::ObjectInfo>();
    EXPECT_EQ(objects.Total, 3);
    // There is no OLE group in this packet, so its fields fall back to 0 while Total is still
    // read.
    EXPECT_EQ(objects.OLELinked, 0);
    // Without a Profiles child the whole colour value is empty, even though a colorMode stands
    // beside the Color element.
    EXPECT_TRUE(legacy.GetMetadata(L::Color).IsEmpty());
    EXPECT_TRUE(legacy.GetMetadata(L::Properties)
                    .Get<std::vector<ZipContainerSchema::OpenMetadataProperty>>()
                    .empty());

    Container written = Read(
        LegacyPacket("<Color><Profiles/><colorMode>9</colorMode></Color><colorMode>4</colorMode>"));
    const auto colors = written.GetMetadata(L::Color).Get<CT::ColorInfo>();
    // The colorMode nested in Color is ignored: 9 stands inside, 4 stands on the description, and
    // 4 wins. An empty Profiles element is enough for the value to exist.
    EXPECT_EQ(colors.ColorMode, 4);
    EXPECT_EQ(colors.RgbProfileName, L"");

    CT::OutlineInfo outline;
    outline.ScalePen = 1;
    outline.Hairline = 2;
    written.SetMetadata(written.FindDescription(), L::Outlines, Any(outline));
    const std::string packet = Packet(written);
    // The two fields hold different numbers, so exchanging them or their order would break this
    // match.
    EXPECT_NE(packet.find("<ScalePen>1</ScalePen><Hairline>2</Hairline>"), std::string::npos)
        << packet;

    ZipContainerSchema::OpenMetadataProperty custom;
    custom.fmtid = WexoUtils::Guid::Parse(L"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    custom.propid = -3;
    custom.isArray = true;
    custom.value = L"v";
    written.SetMetadata(written.FindDescription(), L::Properties,
                        Any(std::vector<ZipContainerSchema::OpenMetadataProperty>{custom}));
    const std::string withCustom = Packet(written);
    // The GUID is written in braces and upper case, the negative propid keeps its sign, and an
    // unset type still gives an empty attribute.
    EXPECT_NE(
        withCustom.find(
            R"(<Properties><Property array="true" fmtid="{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}" propid="-3" type="">v</Property></Properties>)"),
        std::string::npos)
        << withCustom;

    // Letter case does not matter, but a trailing blank makes the text false, as do an empty
    // string and a null pointer.
    struct Bool {
        const char* text;
        bool value;
    } bools[] = {{"true", true}, {"TRUE", true}, {"true ", false},
                 {"yes", false}, {"", false},    {nullptr, false}};
    for (const Bool& b : bools)
        EXPECT_EQ(ParseBoolText(b.text), b.value) << (b.text ? b.text : "(null)");
    EXPECT_EQ(PvxSchema::Legacy::kstrLegacyTitle(), "Title");
}

}  // namespace
