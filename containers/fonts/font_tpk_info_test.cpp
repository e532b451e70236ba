/*
 * Checks how a font record turns into the attributes of a "font" element and back, plus the
 * metadata key lookup and the list and digit conversions behind it. The helpers build a small
 * font.xml text, parse it into a node tree, read its one child into a record, and write a record
 * under a new root. Most tests therefore compare attribute texts or fields after such a trip in
 * memory. The last test goes through a real file, and the clone test compares buffers and
 * containers instead of texts.
 */
#include "containers/fonts/font_tpk_info.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>

#include "containers/fonts/font_schema.h"
#include "tests/temp_dir.h"
#include "tests/text_helpers.h"
#include "tests/xml_print.h"
#include "tests/xmllint.h"
#include "xml/tree/node.h"
#include "xml/tree/xml_file.h"

using WString = FontTpkInfo::WString;
using WexoTest::Wide;

namespace {

// The root stays open here; OneFont adds the element and the closing tag.
constexpr const char* kFontsOpen = R"(<fonts xmlns="urn:basko:namespaces:tpk:xmlns:font">)";

// The root of a parsed font.xml as a tree.
std::unique_ptr<XmlNS::Node> Parse(const std::string& xml) {
    TiXmlDocument document;
    document.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    // Malformed text and a document without a root both give null, so callers must test the
    // pointer before they reach for children.
    if (document.Error() || document.FirstChildElement() == nullptr) return nullptr;
    return XmlNS::Node::FromTiXmlElement(document.FirstChildElement(), nullptr);
}

// A font.xml holding one "font" element with these attributes (text as in the file).
std::string OneFont(const std::string& attributes) {
    return std::string(kFontsOpen) + "<font " + attributes + "/></fonts>";
}

// The record's element as written under a "fonts" root, printed on one line.
std::string Written(const FontTpkInfo& record) {
    XmlNS::Node root(nullptr, FontSchema::fonts);
    EXPECT_TRUE(record.WriteXml(nullptr, root.AddChild(FontSchema::font)));
    // The converted tree is owned here and lives until the child has been printed into the
    // returned text.
    const std::unique_ptr<TiXmlElement> element(root.ToTiXmlElement());
    return XmlTest::Print(*element->FirstChildElement());
}

// The record read from one "font" element with these attributes.
FontTpkInfo Read(const std::string& attributes) {
    FontTpkInfo record;
    const auto root = Parse(OneFont(attributes));
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void. The
    // test goes on after a failure, hence the second check of root on the next line.
    EXPECT_TRUE(root && root->children.size() == 1);
    EXPECT_TRUE(root && record.ReadXml(root->children.front()));
    return record;
}

// One attribute of the record's written element; "(absent)" when it is not written.
std::string WrittenAttribute(const FontTpkInfo& record, const char* name) {
    XmlNS::Node root(nullptr, FontSchema::fonts);
    XmlNS::Node* font = root.AddChild(FontSchema::font);
    record.WriteXml(nullptr, font);
    // The pointer belongs to the tree under root, so the value is copied into the returned string
    // before root goes away. Null means not written, which keeps it apart from an empty value.
    const char* value = font->GetAttribute({&FontSchema::Namespace, name});
    return value != nullptr ? value : "(absent)";
}

}  // namespace

// The expected attributes stand in byte order, uppercase before lowercase, which puts
// metadata-version last. Empty texts and lists still appear as empty attributes and numbers as 0;
// with no keyed items there is no DB attribute at all.
TEST(FontTpkInfo, AFreshRecordWritesEveryFieldButPathsAndNoKeys) {
    EXPECT_EQ(
        "<font "
        R"(AssetURL="" CodePageRange="" Copyrights="" DefaultFamily="" DefaultFamilyStandardized="" )"
        R"(DefaultSubFamily="" Designer="" Embedding="0" FamilyName="" FamilyStandardized="" )"
        R"(FullFontName="" GdiPitchFamily="0" Italic="0" KeywordsAll="" KeywordsBR="" KeywordsCS="" )"
        R"(KeywordsCT="" KeywordsCZ="" KeywordsDE="" KeywordsEN="" KeywordsES="" KeywordsFR="" )"
        R"(KeywordsIT="" KeywordsJP="" KeywordsNL="" KeywordsPL="" KeywordsRU="" KeywordsSV="" )"
        R"(KeywordsTR="" LevenshteinDistance="0" Locales="" Manufacturer="" Oblique="0" OpenType="" )"
        R"(Panose="" PostScriptFontName="" PostScriptWithStyleFontName="" PreferredFamily="" )"
        R"(PreferredSubFamily="" ProviderName="" PvxFntWeight="0" ShaID="" SubFamily="" Symbol="0" )"
        R"(Tech="0" Trademark="" UnicodeRange="" Variable="0" VariableAxes="" VendorURL="" )"
        R"(Version="" Vertical="0" Weight="0" Width="0" metadata-version="1.2" />)",
        Written(FontTpkInfo()));
}

// Every known metadata key gets an item even when its attribute is missing, with null data and in
// the fixed order below. Fields whose attributes are missing keep their defaults.
TEST(FontTpkInfo, AnElementWithOnlyTheVersionReadsAsDefaultsWithNineEmptyKeys) {
    const FontTpkInfo record = Read(R"(metadata-version="2.5")");
    EXPECT_EQ(120, record.GetVersion());  // the file's version is not taken over
    EXPECT_EQ(L"", Wide(record.FullFontName));
    EXPECT_EQ(L"", Wide(record.KeywordsTR));
    EXPECT_EQ(0u, record.Tech);
    EXPECT_TRUE(record.Locales.empty());
    EXPECT_TRUE(record.Panose.empty());
    EXPECT_TRUE(record.OpenType.empty());
    // Must stop the test on a mismatch, since the loop below indexes nine items.
    ASSERT_EQ(9u, record.KeyedData.size());
    const char* keys[] = {"DBFamily",  "DBStandard", "DBSymbol",  "DBSample", "DBAlphaLC",
                          "DBAlphaUC", "DBDigits",   "DBPangram", "DBMap"};
    for (size_t i = 0; i < 9; ++i) {
        // The key names are plain ASCII, so widening them character by character gives the right
        // wide text.
        EXPECT_EQ(std::wstring(keys[i], keys[i] + std::strlen(keys[i])),
                  Wide(record.KeyedData[i].key));
        EXPECT_EQ(nullptr, record.KeyedData[i].data);
    }
    // Keys without data write back as empty attributes, so they read back the same way.
    EXPECT_EQ("1.2", WrittenAttribute(record, "metadata-version"));
    EXPECT_EQ("", WrittenAttribute(record, "DBMap"));
    EXPECT_EQ("(absent)", WrittenAttribute(record, "Paths"));
}

TEST(FontTpkInfo, ElementsThatAreNoRecordLeaveItUnchanged) {
    FontTpkInfo record;
    record.FamilyName = L"Kept";
    EXPECT_FALSE(record.ReadXml(nullptr));
    // The element has usable attributes but no metadata-version, so the read has to refuse it
    // before it touches FamilyName or adds keyed items.
    const auto root = Parse(OneFont(R"(FamilyName="Other" DBMap="00")"));
    ASSERT_TRUE(root);
    EXPECT_FALSE(record.ReadXml(root->children.front()));
    EXPECT_EQ(L"Kept", Wide(record.FamilyName));
    EXPECT_TRUE(record.KeyedData.empty());
    // Nor is there an element to write into.
    EXPECT_FALSE(record.WriteXml(nullptr, nullptr));
}

// Each attribute as the file holds it, and as a record read from it writes it back.
TEST(FontTpkInfo, AttributesReadAndWriteBack) {
    // Lists drop empty pieces, and a number skips leading blanks and ends at the first other
    // character: ",, 7x," has the one piece " 7x" and gives 7. For CodePageRange, 3758097151 -
    // 4294967296 = -536870145. Twenty nines saturate at the largest 64-bit value, whose low 32
    // bits are all ones, hence -1 for UnicodeRange.
    struct Case {
        // OpenType entries are split at "|" and their texts at ",". Missing texts become empty,
        // texts after the third are dropped, empty entries vanish, and the set sorts and removes
        // duplicates: "b,x,y|a,x,y|a,x,y" comes back as "a,x,y|b,x,y".
        const char* name;
        // Byte data is read two digits at a time and written in lowercase. A byte with a bad or
        // missing digit becomes ff, so "abc" gives ab and ff, and "zz" gives the single byte ff.
        const char* in;
        // In the UTF-16 case the first character is stored as a surrogate pair starting with D83D,
        // which is below FFFD. Ordering by code point would put the two entries the other way
        // round.
        const char* out;
    } cases[] = {
        {"Locales", "1033,,1031", "1033,1031"},
        {"Locales", ",, 7x,", "7"},
        {"Locales", "99999999999", "2147483647"},  // _wtoi saturates
        {"CodePageRange", "-536870145", "-536870145"},
        {"CodePageRange", "3758097151", "-536870145"},  // the low 32 bits of _wtoi64
        {"UnicodeRange", "99999999999999999999", "-1"},
        {"Panose", ",,1,,2,,", "1,2"},
        {"OpenType", "b,x,y|a,x,y|a,x,y", "a,x,y|b,x,y"},
        {"OpenType", "a|b,c||", "a,,|b,c,"},
        {"OpenType", "a,b,c,d,e", "a,b,c"},
        {"OpenType", "ab,x,y|a,x,y", "a,x,y|ab,x,y"},
        // UTF-16 order: a character beyond the Basic Multilingual Plane before U+FFFD.
        {"OpenType", "\xEF\xBF\xBD,x,y|\xF0\x9F\x98\x80,x,y",
         "\xF0\x9F\x98\x80,x,y|\xEF\xBF\xBD,x,y"},
        {"DBMap", "0aFF", "0aff"},
        {"DBMap", "abc", "abff"},
        {"DBMap", "zz", "ff"},
        {"DBMap", "", ""},
        {"Tech", " -1", "4294967295"},
        {"Tech", "3000000000", "3000000000"},  // the upper half reads back as written
        {"Tech", "99999999999", "2147483647"},
        {"Weight", "400 bold", "400"},
        {"Width", "x", "0"},
        {"FullFontName", "\xC3\x9Cn\xC3\xAF \xE2\x9C\x93 &amp; &lt;",
         "\xC3\x9Cn\xC3\xAF \xE2\x9C\x93 & <"},
        {"Paths", "a;b", "a;b"},
        {"Paths", "", "(absent)"},
    };
    for (const Case& c : cases) {
        // The input goes into the XML as it stands, so "&amp;" is decoded by the parser, while the
        // result is compared as the unescaped value held in the tree.
        const FontTpkInfo record =
            Read(std::string(R"(metadata-version="1.2" )") + c.name + "=\"" + c.in + "\"");
        EXPECT_EQ(c.out, WrittenAttribute(record, c.name)) << c.name << "=" << c.in;
    }
}

// Looks at the parsed values themselves, which a comparison of written texts cannot show.
TEST(FontTpkInfo, ReadValuesOfListsAndKeys) {
    const FontTpkInfo record =
        Read(R"(metadata-version="1" Locales="1033,,1031" CodePageRange="-536870145,3758097151" )"
             R"(DBSample="abc" DBFamily="0aFF" Paths="p")");
    EXPECT_EQ((std::vector<int>{1033, 1031}), record.Locales);
    EXPECT_EQ((std::vector<int>{-536870145, -536870145}), record.CodePageRange);
    // Items follow the order of the metadata keys, not of the attributes: DBFamily is item 0
    // although it comes after DBSample, which is item 3.
    ASSERT_EQ(9u, record.KeyedData.size());
    ASSERT_TRUE(record.KeyedData[0].data);
    EXPECT_EQ((FontTpkInfo::Bytes{0x0A, 0xFF}), *record.KeyedData[0].data);
    ASSERT_TRUE(record.KeyedData[3].data);
    EXPECT_EQ((FontTpkInfo::Bytes{0xAB, 0xFF}), *record.KeyedData[3].data);
    EXPECT_EQ(L"p", Wide(record.Paths));
}

TEST(FontTpkInfo, KeyedItemsAreWrittenUnderTheirKeyOrError) {
    FontTpkInfo record;
    // Starts with a zero byte to show that each byte takes two digits and leading zeros are kept.
    auto bytes = std::make_shared<FontTpkInfo::Bytes>(FontTpkInfo::Bytes{0x00, 0x7F, 0xFF});
    record.KeyedData = {{L"dbdigits", bytes},
                        {L"Unknown", std::make_shared<FontTpkInfo::Bytes>(1, 0x01)},
                        {L"Other", std::make_shared<FontTpkInfo::Bytes>(1, 0x02)}};
    EXPECT_EQ("007fff", WrittenAttribute(record, "DBDigits"));
    // Keys out of the list share one attribute; the last one's value remains.
    EXPECT_EQ("02", WrittenAttribute(record, "Error"));
}

// The whole name has to match: "DBMaps" is one character too long and "DBMa" one too short, so
// neither is taken for "DBMap". Empty and null names also answer with the Error key instead of
// failing.
TEST(FontTpkInfo, MetadataKeysAreFoundIgnoringCaseOnly) {
    struct Case {
        const wchar_t* name;
        const char* want;
    } cases[] = {
        {L"dbmap", "DBMap"}, {L"DBMAP", "DBMap"}, {L"DBAlphaUC", "DBAlphaUC"}, {L"DBMaps", "Error"},
        {L"DBMa", "Error"},  {L"", "Error"},      {nullptr, "Error"},
    };
    for (const Case& c : cases) {
        const XmlNS::QName key = FindFontMetadataKey(c.name);
        EXPECT_STREQ(c.want, key.local) << (c.name ? c.name : L"(null)");
        EXPECT_EQ(&FontSchema::Namespace, key.ns);
    }
    ASSERT_EQ(9u, FontMetadataKeys().size());
    // Compares addresses, as the list points at the schema's own names.
    EXPECT_EQ(&FontSchema::DBFamily, FontMetadataKeys().front());
    EXPECT_EQ(&FontSchema::DBMap, FontMetadataKeys().back());
}

// At most one trailing zero goes: 100 is formatted as "1.00" and becomes "1.0", while 125 gives
// "1.25" and loses nothing.
TEST(FontTpkInfo, VersionText) {
    struct Case {
        int32_t version;
        const wchar_t* want;
    } cases[] = {{120, L"1.2"}, {100, L"1.0"}, {125, L"1.25"}, {7, L"0.07"}, {-250, L"-2.5"}};
    for (const Case& c : cases) {
        FontTpkInfo record;
        record.MetadataVersion = c.version;
        EXPECT_EQ(c.want, Wide(record.GetVersionText())) << c.version;
    }
}

TEST(FontTpkInfo, ListAndDigitHelpers) {
    EXPECT_EQ(L"", Wide(JoinIntList({})));
    EXPECT_EQ(L"1,2,3", Wide(JoinIntList({1, 2, 3})));
    EXPECT_EQ(L"-2147483648,2147483647", Wide(JoinIntList({INT_MIN, INT_MAX})));
    // Starts with an element to show that parsing appends. A null text adds nothing, and
    // 4294967295 cut to 32 bits is -1.
    std::vector<int> list{9};
    ParseIntList(L"1,,-2,4294967295", list);
    ParseIntList(nullptr, list);
    EXPECT_EQ((std::vector<int>{9, 1, -2, -1}), list);
    // The last column of cases covers near misses: "/" comes just before "0" in the character
    // table, and U+FF10 is a fullwidth zero, which does not count as a digit.
    struct Case {
        wchar_t c;
        int want;
    } digits[] = {{L'0', 0},   {L'9', 9},   {L'a', 10},       {L'F', 15},
                  {L'g', 255}, {L'/', 255}, {L'\uFF10', 255}, {0, 255}};
    for (const Case& d : digits) EXPECT_EQ(d.want, HexDigitValue(d.c)) << static_cast<int>(d.c);
}

TEST(FontTpkInfo, ClonesShareTextsAndBytesButNotContainers) {
    FontTpkInfo record;
    record.FullFontName = L"[Plain]";
    record.Locales = {1033};
    record.OpenType.emplace(L"a", L"b", L"c");
    record.KeyedData.push_back({L"DBMap", std::make_shared<FontTpkInfo::Bytes>(2, 0x11)});
    record.Identifier = WexoUtils::Guid::Parse(L"01234567-89ab-cdef-0123-456789abcdef");
    const std::unique_ptr<FontTpkInfo> copy = record.Clone();
    EXPECT_EQ(Written(record), Written(*copy));
    // Compared separately because the identifier is not part of the written element.
    EXPECT_EQ(record.Identifier, copy->Identifier);
    // Both lines compare pointers, not contents: the clone has to refer to the same text buffer
    // and the same byte vector.
    EXPECT_EQ(record.FullFontName.GetString(), copy->FullFontName.GetString());
    EXPECT_EQ(record.KeyedData[0].data, copy->KeyedData[0].data);
    // Changing the clone's list and set must leave the source's sizes at one.
    copy->Locales.push_back(1031);
    copy->OpenType.clear();
    EXPECT_EQ(1u, record.Locales.size());
    EXPECT_EQ(1u, record.OpenType.size());
}

TEST(FontTpkInfo, SaveToFileWritesAOneRecordFontXml) {
    WexoTest::TempDir dir;
    FontTpkInfo record;
    // These characters have to be escaped in the file and come back unchanged in the read below.
    record.FamilyName = L"Plain & <Bold>";
    const std::filesystem::path path = dir.path() / "one.xml";
    ASSERT_TRUE(record.SaveToFile(WString(path.wstring().c_str())));
    const std::string text = WexoTest::FileText(path);
    EXPECT_EQ(0, WexoTest::RunXmllint(text).status) << text;
    // Searching backwards from position 0 can match only at the very start of the text.
    EXPECT_EQ(0u, text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", 0)) << text;
    const auto root = Parse(text);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->HasName(FontSchema::fonts));
    ASSERT_EQ(1u, root->children.size());
    FontTpkInfo back;
    ASSERT_TRUE(back.ReadXml(root->children.front()));
    EXPECT_EQ(L"Plain & <Bold>", Wide(back.FamilyName));

    // The parent directory does not exist, so the file cannot be created and the save reports
    // false.
    EXPECT_FALSE(
        record.SaveToFile(WString((dir.path() / "missing" / "one.xml").wstring().c_str())));
}
