/*
 * Checks how metadata values turn into text and back, first one simple type at a time and then
 * through whole XMP packets. The type tests call FromString, ToString and Accepts directly with
 * typed values wrapped in Any. The packet tests fill or read a Container, serialise it with Packet
 * and compare the text, often reading that text again to see that the values return. Property
 * definitions from the schema headers choose the type and the XML shape, so one pair of calls,
 * SetMetadata and GetMetadata, covers attributes, elements and lists.
 */
#include "xml/metadata/data_types.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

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
using NString = WexoPlatform::WexoStringT<char>;
namespace DataType = Metadata::DataType;
namespace Zip = ZipContainerSchema::Metadata;

// Number text must not follow the process locale: run under one with a decimal comma.
class CommaLocale {
public:
    // Calling setlocale with a null name only queries. The answer is copied into a string because
    // the storage it points to may be overwritten by the next setlocale call, which follows at
    // once.
    CommaLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    // Restoring in the destructor also covers an early return from a failed assertion, so later
    // tests in the process do not inherit the comma locale.
    ~CommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

// An enum with a value other than 0, so that writing it as "3" can be told apart from the "0" that
// Int writes for a value it cannot use.
enum class Color { Red = 3 };

// Copies the text into a std::string before the temporary result of ToString goes away, and makes
// EXPECT_EQ compare contents rather than pointers.
std::string Text(const DataType::Bool& t, const Any& v) { return t.ToString(v).GetString(); }

TEST(MetadataSimpleTypeTest, TextFormsBothWays) {
    CommaLocale locale;
    MetadataTest::ScopedClock clock;
    const DataType::Bool boolean;
    const DataType::Int integer;
    const DataType::Double number;
    const DataType::String text;
    const DataType::Date date;
    const DataType::Guid guid;

    // Case is ignored, but the whole text has to be the word: the next loop shows that a blank on
    // either side, an extra letter or a "1" reads as false.
    for (const char* t : {"true", "TRUE", "tRuE"})
        EXPECT_TRUE(boolean.FromString(t).Get<bool>()) << t;
    for (const char* t : {"1", "yes", "true ", " true", "", "truex"})
        EXPECT_FALSE(boolean.FromString(t).Get<bool>()) << t;
    EXPECT_EQ(Text(boolean, Any(true)), "true");
    // There is no conversion from number to bool here. Any(1) holds an int, so it is written as
    // "false" although it is not zero.
    EXPECT_EQ(Text(boolean, Any(1)), "false");

    // Reading skips leading blanks, takes an optional sign and stops at the first character that
    // is no digit, so "12abc" gives 12 and "2.9" gives 2. No digits at all gives 0, and numbers
    // beyond the range of int stop at its limits. The smallest int is spelled -2147483647 - 1
    // because 2147483648 alone does not fit in an int.
    struct IntCase {
        const char* text;
        int value;
    } ints[] = {{"42", 42},
                {"  -7", -7},
                {"+5", 5},
                {"12abc", 12},
                {"abc", 0},
                {"", 0},
                {"99999999999", 2147483647},
                {"-99999999999", -2147483647 - 1},
                {"2.9", 2}};
    for (const IntCase& c : ints)
        EXPECT_EQ(integer.FromString(c.text).Get<int>(), c.value) << c.text;
    // Doubles are cut toward zero and held to the int range: -2.9 gives "-2" and 3e10 gives
    // "2147483647". NaN, a bool and an empty Any have no usable number and give "0".
    struct IntWrite {
        Any value;
        const char* text;
    } intWrites[] = {{Any(2.9), "2"},
                     {Any(-2.9), "-2"},
                     {Any(3e10), "2147483647"},
                     {Any(-3e10), "-2147483648"},
                     {Any(std::nan("")), "0"},
                     {Any(Color::Red), "3"},
                     {Any(-12), "-12"},
                     {Any(true), "0"},
                     {Any(), "0"}};
    for (const IntWrite& c : intWrites) EXPECT_STREQ(integer.ToString(c.value), c.text) << c.text;

    // The comma locale is active here, so a formatter that followed it would give "0,5" and fail.
    EXPECT_STREQ(number.ToString(Any(0.5)), "0.5");
    EXPECT_EQ(number.FromString(number.ToString(Any(0.5))).Get<double>(), 0.5);
    // An int is accepted as a number and is written without a decimal part.
    EXPECT_STREQ(number.ToString(Any(7)), "7");
    // The longest valid start of the text counts, exponent included: "1.25e2x" is 1.25 times 100,
    // and the x is ignored.
    EXPECT_EQ(number.FromString("1.25e2x").Get<double>(), 125.0);
    // Only the point separates decimals, so reading stops at the comma and leaves 1, even though
    // the active locale would take "1,5" as one and a half.
    EXPECT_EQ(number.FromString("1,5").Get<double>(), 1.0);
    EXPECT_EQ(number.FromString("x").Get<double>(), 0.0);

    // Strings are wide in memory and UTF-8 in text: the two bytes C3 A9 become the single
    // character U+00E9, and the euro sign goes out as three bytes.
    EXPECT_EQ(text.FromString("\xC3\xA9t\xC3\xA9").Get<WString>(), L"\u00e9t\u00e9");
    EXPECT_STREQ(text.ToString(Any(WString(L"\u20ac"))), "\xE2\x82\xAC");
    // A named pointer makes the Any hold a const wchar_t* instead of a WString; both must be
    // written the same way.
    const wchar_t* raw = L"raw";
    EXPECT_STREQ(text.ToString(Any(raw)), "raw");
    EXPECT_STREQ(text.ToString(Any(5)), "");

    // An offset is read as UTC; writing gives local time (one hour east here) to the second.
    const WexoUtils::Time read =
        date.FromString("2024-03-01T10:30:15.75+02:00").Get<WexoUtils::Time>();
    // 10:30 at two hours east is 08:30 in UTC. Written one hour east, the same moment is 09:30,
    // and the .75 of a second is dropped.
    SYSTEMTIME utc = read.ToSystemTime(WexoUtils::TimeZone::UTC);
    EXPECT_EQ(utc.wHour, 8);
    EXPECT_EQ(utc.wMinute, 30);
    EXPECT_STREQ(date.ToString(Any(read)), "2024-03-01T09:30:15+01:00");
    EXPECT_TRUE(date.FromString("not a date").Get<WexoUtils::Time>().IsNull());

    // Reading takes braces and capitals; writing always gives the bare lower-case form, whether
    // the Any holds the library's Guid or a plain GUID.
    const WexoUtils::Guid id =
        guid.FromString("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}").Get<WexoUtils::Guid>();
    EXPECT_STREQ(guid.ToString(Any(id)), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    EXPECT_STREQ(guid.ToString(Any(static_cast<GUID>(id))), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    // Text that is no GUID reads as the nil GUID, and a value of another type is written as the
    // nil GUID, so neither direction reports an error.
    EXPECT_TRUE(guid.FromString("garbage").Get<WexoUtils::Guid>().IsNil());
    EXPECT_STREQ(guid.ToString(Any(5)), "00000000-0000-0000-0000-000000000000");
}

// Covers identifiers that carry one or more colon-ended prefixes before the GUID, as XMP tools
// write them.
TEST(MetadataSimpleTypeTest, GuidsAfterASchemeRead) {
    const DataType::Guid guid;
    const std::string id = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
    // Several prefixes may follow each other, and the GUID may be in braces. Refused are 32 digits
    // without hyphens, an empty prefix (":" or "a::"), a prefix with a blank in it, and anything
    // after the GUID.
    struct Case {
        std::string text;
        bool parses;
    } cases[] = {
        {"uuid:" + id, true},
        {"xmp.did:" + id, true},
        {"xmp.iid:{" + id + "}", true},
        {"tool:docid:kind:" + id, true},
        {"uuid:0A1B2C3D4E5F60718293A4B5C6D7E8F9", false},
        {":" + id, false},
        {"a::" + id, false},
        {"bad scheme:" + id, false},
        {"uuid:" + id + ":x", false},
    };
    for (const Case& c : cases) {
        const WexoUtils::Guid read = guid.FromString(c.text.c_str()).Get<WexoUtils::Guid>();
        // A refused text reads as nil, so writing the result back gives either the GUID or all
        // zeros, and one comparison serves both outcomes.
        EXPECT_EQ(NString(guid.ToString(Any(read))).GetString(),
                  c.parses ? id : "00000000-0000-0000-0000-000000000000")
            << c.text;
    }
}

// Identifiers of other tools survive being read and written back; a new value replaces them.
TEST(MetadataSimpleTypeTest, GuidWrittenBackKeepsTheStoredText) {
    const std::string id = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
    // Three stored forms are set up: a prefixed GUID in an attribute, an element whose text is no
    // GUID, and a GUID in braces.
    const std::string packet = Wrap(
        " xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" xmpMM:DocumentID=\"xmp.did:" + id + "\"",
        "<xmpMM:InstanceID>not a guid</xmpMM:InstanceID>"
        "<dc:identifier xmlns:dc=\"http://purl.org/dc/elements/1.1/\">{" +
            id + "}</dc:identifier>");
    Container container = Read(packet);
    XmlNS::Node* description = container.FindDescription();
    // Each property is set to exactly the value just read from it. The typed value alone could not
    // bring back "xmp.did:" or "not a guid", so the stored text has to be left in place when the
    // value is unchanged.
    for (const auto* def : {&Zip::DocumentID, &Zip::InstanceID, &Zip::Identifier})
        container.SetMetadata(description, *def, container.GetMetadata(*def));
    const std::string kept = Packet(container);
    EXPECT_NE(kept.find("xmpMM:DocumentID=\"xmp.did:" + id + "\""), std::string::npos) << kept;
    EXPECT_NE(kept.find("<xmpMM:InstanceID>not a guid</xmpMM:InstanceID>"), std::string::npos)
        << kept;
    // A plain GUID is written in this library's own form.
    EXPECT_NE(kept.find("\">" + id + "</dc:identifier>"), std::string::npos) << kept;

    // Differs from the stored GUID in its first group only. The new text starts directly with
    // ffffffff, so the old prefix is gone, while the attribute remains an attribute and the
    // element an element.
    const WexoUtils::Guid other = WexoUtils::Guid::Parse(L"ffffffff-4e5f-6071-8293-a4b5c6d7e8f9");
    container.SetMetadata(description, Zip::DocumentID, Any(other));
    container.SetMetadata(description, Zip::InstanceID, Any(other));
    const std::string replaced = Packet(container);
    EXPECT_NE(replaced.find("xmpMM:DocumentID=\"ffffffff-"), std::string::npos) << replaced;
    EXPECT_NE(replaced.find("<xmpMM:InstanceID>ffffffff-"), std::string::npos) << replaced;
}

// Accepts looks at the type held by the Any and is narrower than ToString: Int writes "0" for a
// bool, yet does not accept one.
TEST(MetadataSimpleTypeTest, AcceptsByExactType) {
    const wchar_t* raw = L"x";
    // The order matters, since the rows of flags below are matched to these values by position. A
    // new value needs a new flag at the same place in every row.
    const Any values[] = {Any(true),
                          Any(1),
                          Any(Color::Red),
                          Any(1.5),
                          Any(WString(L"s")),
                          Any(raw),
                          Any(WexoUtils::Time::FromTicks(1)),
                          Any(WexoUtils::Guid()),
                          Any(GUID{}),
                          Any(1u),
                          Any()};
    struct Case {
        const Metadata::DataSerializer* type;
        std::vector<bool> accepts;  // per value above
    };
    const DataType::Bool b;
    const DataType::Int i;
    const DataType::Double d;
    const DataType::String s;
    const DataType::Date t;
    const DataType::Guid g;
    // Int takes int, enum and double, while Double takes int and double but not the enum. The last
    // two columns, unsigned int and an empty Any, are refused by all six types.
    const Case cases[] = {
        {&b, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, {&i, {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {&d, {0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}}, {&s, {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
        {&t, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}}, {&g, {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
    };
    for (const Case& c : cases)
        for (size_t k = 0; k < std::size(values); ++k)
            EXPECT_EQ(c.type->Accepts(values[k]), c.accepts[k])
                << typeid(*c.type).name() << " value " << k;
}

TEST(MetadataSimpleTypeTest, AttributeFormStaysAndElementsReadTheirValue) {
    const std::string dc =
        R"( xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:xmp="http://ns.adobe.com/xap/1.0/")";
    // Rating is stored as an attribute, and the format is held in rdf:resource rather than in
    // element text; both must read as ordinary values.
    Container container =
        Read(Wrap(dc + R"( xmp:Rating="2")", R"(<dc:format rdf:resource="image/png"/>)"));
    EXPECT_EQ(container.GetMetadata(Zip::Rating).Get<double>(), 2.0);
    EXPECT_EQ(container.GetStringMetadata(Zip::Format), L"image/png");
    container.SetMetadata(container.FindDescription(), Zip::Rating, Any(3.5));
    container.SetMetadata(container.FindDescription(), Zip::Format, Any(WString(L"text/xml")));
    // The whole packet is compared, which also fixes the order of attributes. Rating changes in
    // place as an attribute, and the new format becomes element text with the old rdf:resource
    // removed.
    EXPECT_EQ(Packet(container),
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
              "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
              "<rdf:Description xmp:Rating=\"3.5\" rdf:about=\"\"" +
                  dc +
                  "><dc:format>text/xml</dc:format>"
                  "</rdf:Description></rdf:RDF></x:xmpmeta>");
    // An element with children holds no simple value.
    Container nested = Read(Wrap(dc, "<dc:format><dc:x/></dc:format>"));
    EXPECT_TRUE(nested.GetMetadata(Zip::Format).IsEmpty());
}

// Starts with a blank so that it can be joined straight onto the attributes of a start tag.
const std::string kDc = R"( xmlns:dc="http://purl.org/dc/elements/1.1/")";

// Each kind of list has its own RDF container: Seq for the authors, where order counts, Bag for
// the fonts, and Alt for the title in several languages.
TEST(MetadataListTest, ListsAndAlternatives) {
    Container container;
    XmlNS::Node* description = container.FindDescription();
    container.SetMetadata(description, Zip::Author, Any(std::vector<WString>{L"A", L"B"}));
    container.SetMetadata(description, PvxSchema::Metadata::FontsUsed, Any(std::vector<WString>{}));
    MultiLanguageString title;
    // The empty language is the default text and is written as x-default. "DE" is written in lower
    // case, and the title read back still compares equal to this one.
    title.SetLangString(L"", L"Hello");
    title.SetLangString(L"DE", L"Hallo");
    container.SetMetadata(description, Zip::Title, Any(title));
    const std::string packet = Packet(container);
    EXPECT_NE(
        packet.find(
            "<dc:creator><rdf:Seq><rdf:li>A</rdf:li><rdf:li>B</rdf:li></rdf:Seq></dc:creator>"),
        std::string::npos)
        << packet;
    EXPECT_NE(packet.find("<pvxinfo:FontsUsed><rdf:Bag /></pvxinfo:FontsUsed>"), std::string::npos)
        << packet;
    EXPECT_NE(
        packet.find(
            R"(<dc:title><rdf:Alt><rdf:li xml:lang="x-default">Hello</rdf:li><rdf:li xml:lang="de">Hallo</rdf:li></rdf:Alt></dc:title>)"),
        std::string::npos)
        << packet;

    Container back = Read(packet);
    EXPECT_EQ(back.GetMetadata(Zip::Author).Get<std::vector<WString>>(),
              (std::vector<WString>{L"A", L"B"}));
    // An empty list and a missing one stay distinct: the empty Bag reads as a vector without
    // items, while Styles, which was never set, gives an empty Any.
    EXPECT_TRUE(
        back.GetMetadata(PvxSchema::Metadata::FontsUsed).Get<std::vector<WString>>().empty());
    EXPECT_TRUE(back.GetMetadata(PvxSchema::Metadata::Styles).IsEmpty());
    EXPECT_TRUE(back.GetMetadata(Zip::Title).Get<MultiLanguageString>() == title);

    // Only the exact spelling "x-default", or no language at all, leads to the empty key;
    // "X-Default" becomes an ordinary language in lower case. Text inside rdf:value counts as the
    // item's text. An item without text is dropped, which leaves an empty map but still a
    // MultiLanguageString.
    struct AltCase {
        const char* items;
        std::map<WString, WString> expected;
    } alts[] = {
        {R"(<rdf:li xml:lang="X-Default">a</rdf:li><rdf:li xml:lang="x-default">b</rdf:li>)",
         {{L"", L"b"}, {L"x-default", L"a"}}},
        {R"(<rdf:li>plain</rdf:li><rdf:li xml:lang="fr"><rdf:value>v</rdf:value></rdf:li>)",
         {{L"", L"plain"}, {L"fr", L"v"}}},
        {R"(<rdf:li xml:lang="en"></rdf:li>)", {}},
    };
    for (const AltCase& c : alts) {
        Container alt =
            Read(Wrap(kDc, std::string("<dc:title><rdf:Alt>") + c.items + "</rdf:Alt></dc:title>"));
        const Any value = alt.GetMetadata(Zip::Title);
        ASSERT_TRUE(value.IsTypeCompatible<MultiLanguageString>()) << c.items;
        EXPECT_EQ(value.Get<MultiLanguageString>().GetMap(), c.expected) << c.items;
    }
    EXPECT_TRUE(Read(Wrap(kDc, "<dc:title>no alt</dc:title>")).GetMetadata(Zip::Title).IsEmpty());
}

TEST(MetadataListTest, CustomPropertiesInAttributeForm) {
    ZipContainerSchema::OpenMetadataProperty first;
    first.fmtid = WexoUtils::Guid::Parse(L"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    first.propid = 7;
    first.type = L"text";
    first.value = L"v & w";
    // Only isArray is set, so the second item shows how untouched fields are written: a nil GUID,
    // 0 and empty strings, with no attribute left out.
    ZipContainerSchema::OpenMetadataProperty second;
    second.isArray = true;
    Container container;
    container.SetMetadata(
        container.FindDescription(), Zip::OpenMetadata,
        Any(std::vector<ZipContainerSchema::OpenMetadataProperty>{first, second}));
    const std::string wexo = Metadata::Namespaces::Wexo.uri;
    const std::string packet = Packet(container);
    EXPECT_EQ(
        packet,
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:wexo=\"" +
            wexo +
            "\"><wexo:OpenMetadata><rdf:Bag>"
            "<rdf:li wexo:array=\"false\" wexo:fmtid=\"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9\" "
            "wexo:propid=\"7\" wexo:type=\"text\" wexo:value=\"v &amp; w\" />"
            "<rdf:li wexo:array=\"true\" wexo:fmtid=\"00000000-0000-0000-0000-000000000000\" "
            "wexo:propid=\"0\" wexo:type=\"\" wexo:value=\"\" />"
            "</rdf:Bag></wexo:OpenMetadata></rdf:Description></rdf:RDF></x:xmpmeta>");
    // The value is copied by const auto, so it outlives the temporary container it was read from.
    const auto back = Read(packet)
                          .GetMetadata(Zip::OpenMetadata)
                          .Get<std::vector<ZipContainerSchema::OpenMetadataProperty>>();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].fmtid.ToString(), first.fmtid.ToString());
    EXPECT_EQ(back[0].propid, 7);
    EXPECT_EQ(back[0].type, L"text");
    EXPECT_EQ(back[0].value, L"v & w");
    EXPECT_FALSE(back[0].isArray);
    EXPECT_TRUE(back[1].isArray);
}

// Strings go in and come out through the property's own type. The cases share one container, so
// the second Title case clears the "T" of the first, and Author keeps its items for the checks
// after the loop.
TEST(MetadataListTest, StringMetadataBothWays) {
    Container container;
    struct Case {
        const Metadata::Property::Def* def;
        const wchar_t* set;  // null: leave the property alone
        const wchar_t* get;
    } cases[] = {
        {&Zip::Author, L" a ,  , b ", L"a,,b"},
        {&Zip::Title, L"T", L"T"},
        {&Zip::Title, L"", L""},
        {&Zip::Format, L"image/png", L"image/png"},
        {&Zip::Revision, L"12", L""},
        {&PvxSchema::Metadata::FontsUsed, L"x,y", L"x,y"},
    };
    for (const Case& c : cases) {
        container.SetStringMetadata(*c.def, c.set);
        EXPECT_EQ(container.GetStringMetadata(*c.def), c.get) << c.set;
    }
    // The text is split at commas and each part trimmed. The blank part between two commas stays
    // as an empty item, so " a ,  , b " gives three items and joins again as "a,,b".
    EXPECT_EQ(container.GetMetadata(Zip::Author).Get<std::vector<WString>>(),
              (std::vector<WString>{L"a", L"", L"b"}));
    // Revision is a number, so setting it as a string stored nothing. Even after a real 12 is set
    // below, the string form stays empty.
    EXPECT_TRUE(container.GetMetadata(Zip::Revision).IsEmpty());
    container.SetMetadata(container.FindDescription(), Zip::Revision, Any(12));
    EXPECT_EQ(container.GetStringMetadata(Zip::Revision), L"");
    // An alternative-text list answers its first item.
    const Metadata::Property::Def alternative{
        Zip::Author.name, &typeid(DataType::AlternativeStringArray), Zip::Author.factory};
    // Same property name and factory as Author but another type, so the type alone decides the
    // result: the first item "a" in place of the joined "a,,b".
    EXPECT_EQ(container.GetStringMetadata(alternative), L"a");
}

}  // namespace
