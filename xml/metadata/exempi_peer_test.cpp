// Packets we write are read by exempi, and packets exempi writes (normal and compact form) are
// read by descriptor with the same values.
#include <exempi/xmp.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/text/conversions.h"
#include "platform/win/codepage.h"
#include "tests/metadata_test_support.h"
#include "tests/peer_process.h"
#include "tests/temp_dir.h"
#include "tests/xmllint.h"
#include "xml/metadata/namespaces.h"
#include "xml/metadata/schema.h"
#include "xml/tree/xml_file.h"

namespace {

using Metadata::Container;
using WexoUtils::Any;
using WString = WexoPlatform::WexoStringW;
namespace NS = Metadata::Namespaces;
namespace Zip = ZipContainerSchema::Metadata;
namespace Pvx = PvxSchema::Metadata;
namespace CT = Metadata::ComplexTypes;

// Fixture that keeps the exempi library initialised for the whole suite and gives its tests a way
// to fetch one property as text.
class Exempi : public ::testing::Test {
protected:
    // Runs once before the first test. The registered prefixes are needed before a path such as
    // "OpenMetadata[1]/wexo:propid" can be resolved; the standard XMP namespaces, such as dc and
    // xmp, are already known to exempi.
    static void SetUpTestSuite() {
        ASSERT_TRUE(xmp_init());
        for (const XmlNS::Namespace* ns :
             {&NS::Wexo, &NS::Pvx, &NS::PvxInfo, &NS::Rect, &NS::InEff})
            xmp_register_namespace(ns->uri, ns->prefix, nullptr);
    }
    static void TearDownTestSuite() { xmp_terminate(); }

    // A property (or path) of a parsed packet as text; "(absent)" when exempi has none.
    static std::string Get(XmpPtr xmp, const XmlNS::Namespace& ns, const char* path) {
        XmpStringPtr value = xmp_string_new();
        const bool found = xmp_get_property(xmp, ns.uri, path, value, nullptr);
        // The characters belong to the XmpString, so they are copied before it is freed. The
        // marker text keeps a missing property apart from one that is present but empty.
        std::string text = found ? xmp_string_cstr(value) : "(absent)";
        xmp_string_free(value);
        return text;
    }
};

// The GUID that the expected texts in this file spell out in lower case, and that the packet
// written by exempi holds in capitals and braces.
const WexoUtils::Guid kId = WexoUtils::Guid::Parse(L"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");

// Fills a container with one property of nearly every shape (text by language, list, date, GUID,
// number, structure) and asks exempi for each, so a packet only this library could understand
// would fail.
TEST_F(Exempi, ReadsWhatWeWrite) {
    MetadataTest::ScopedClock clock;
    Container container;
    XmlNS::Node* description = container.FindDescription();
    MultiLanguageString title;
    title.SetLangString(L"", L"Hello \u00e9");
    title.SetLangString(L"de", L"Hallo");
    // With the default and exactly one language, exempi takes both as one text; a third keeps
    // them apart.
    title.SetLangString(L"fr", L"Salut");
    container.SetMetadata(description, Zip::Title, Any(title));
    container.SetMetadata(description, Zip::Author, Any(std::vector<WString>{L"A", L"B"}));
    // The third field of SYSTEMTIME is the day of the week, so this is Friday, 1 March 2024, at
    // 08:30:15. It is taken as UTC and expected below as 09:30:15+01:00, the same moment in local
    // time.
    SYSTEMTIME st{2024, 3, 5, 1, 8, 30, 15, 0};
    container.SetMetadata(description, Zip::CreateDate,
                          Any(WexoUtils::Time::FromSystemTime(st, WexoUtils::TimeZone::UTC)));
    container.SetMetadata(description, Zip::DocumentID, Any(kId));
    container.SetMetadata(description, Zip::Rating, Any(4.5));
    container.SetMetadata(description, Zip::DerivedFrom, Any(std::vector<WexoUtils::Guid>{kId}));
    ZipContainerSchema::OpenMetadataProperty custom;
    custom.propid = 9;
    custom.value = L"v";
    container.SetMetadata(description, Zip::OpenMetadata,
                          Any(std::vector<ZipContainerSchema::OpenMetadataProperty>{custom}));
    // The order is left, top, right, bottom, so the check on rect:right below expects 3.
    container.SetMetadata(description, Pvx::ClipRect, Any(tagRECT{1, 2, 3, 4}));
    CT::EffectInfo effects;
    effects.Distortion = 4;
    container.SetMetadata(description, Pvx::EffectInfo, Any(effects));
    const std::string packet = MetadataTest::Packet(container);

    XmpPtr xmp = xmp_new(packet.data(), packet.size());
    ASSERT_NE(xmp, nullptr) << packet;
    XmpStringPtr lang = xmp_string_new(), text = xmp_string_new();
    // The lang argument receives the language exempi actually chose. Checking it for "de" shows
    // that the German text was found as such and was not a fallback to the default.
    ASSERT_TRUE(
        xmp_get_localized_text(xmp, NS::Dc.uri, "title", "", "x-default", lang, text, nullptr));
    EXPECT_STREQ(xmp_string_cstr(text), "Hello \xC3\xA9");
    ASSERT_TRUE(xmp_get_localized_text(xmp, NS::Dc.uri, "title", "", "de", lang, text, nullptr));
    EXPECT_STREQ(xmp_string_cstr(lang), "de");
    EXPECT_STREQ(xmp_string_cstr(text), "Hallo");
    // Array items count from 1 in XMP, so item 2 is the second author; the [1] in the paths below
    // is likewise the first item.
    ASSERT_TRUE(xmp_get_array_item(xmp, NS::Dc.uri, "creator", 2, text, nullptr));
    EXPECT_STREQ(xmp_string_cstr(text), "B");
    xmp_string_free(lang);
    xmp_string_free(text);
    EXPECT_EQ(Get(xmp, NS::Xmp, "CreateDate"), "2024-03-01T09:30:15+01:00");
    EXPECT_EQ(Get(xmp, NS::XmpMM, "DocumentID"), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    EXPECT_EQ(Get(xmp, NS::Xmp, "Rating"), "4.5");
    EXPECT_EQ(Get(xmp, NS::Wexo, "DerivedFrom[1]"), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    EXPECT_EQ(Get(xmp, NS::Wexo, "OpenMetadata[1]/wexo:propid"), "9");
    EXPECT_EQ(Get(xmp, NS::Wexo, "OpenMetadata[1]/wexo:value"), "v");
    EXPECT_EQ(Get(xmp, NS::Pvx, "ClipRect/rect:right"), "3");
    EXPECT_EQ(Get(xmp, NS::PvxInfo, "Effects/inEff:Distortion"), "4");
    xmp_free(xmp);
}

// The other direction: exempi builds the packet through its own calls, and the library has to read
// the same values from it.
TEST_F(Exempi, WeReadWhatItWrites) {
    XmpPtr xmp = xmp_new_empty();
    xmp_set_localized_text(xmp, NS::Wexo.uri, "Keywords", "", "x-default", "Hello", 0);
    xmp_set_localized_text(xmp, NS::Wexo.uri, "Keywords", "de", "de", "Hallo", 0);
    // What exempi itself holds for each language.
    std::map<WString, WString> languages;
    // The expected texts are asked from exempi instead of being written down, because setting one
    // language can also change the default text when there are only two entries.
    for (const char* code : {"x-default", "de"}) {
        XmpStringPtr actual = xmp_string_new(), text = xmp_string_new();
        ASSERT_TRUE(
            xmp_get_localized_text(xmp, NS::Wexo.uri, "Keywords", "", code, actual, text, nullptr));
        // The library keeps the default text under an empty language, so x-default is mapped to
        // that key before the maps are compared.
        languages[code[0] == 'x' ? L"" : L"de"] =
            WexoUtils::String::Utf8ToWide(xmp_string_cstr(text));
        xmp_string_free(actual);
        xmp_string_free(text);
    }
    // The option makes the first call create an ordered array, which exempi writes as rdf:Seq; the
    // second call adds to it.
    xmp_append_array_item(xmp, NS::Dc.uri, "creator", XMP_PROP_ARRAY_IS_ORDERED, "A", 0);
    xmp_append_array_item(xmp, NS::Dc.uri, "creator", XMP_PROP_ARRAY_IS_ORDERED, "B", 0);
    xmp_set_property(xmp, NS::Xmp.uri, "CreateDate", "2024-03-01T10:30:15+02:00", 0);
    xmp_set_property(xmp, NS::XmpMM.uri, "InstanceID", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", 0);
    xmp_set_property(xmp, NS::Xmp.uri, "Rating", "4.5", 0);
    xmp_set_property(xmp, NS::Wexo.uri, "Revision", "12", 0);
    for (const char* field : {"left", "top", "right", "bottom"}) {
        const std::string path = std::string("ClipRect/rect:") + field;
        // Setting a field by path creates the structure when needed. Only "left" starts with an l,
        // so it gets -5, which also tests a negative number, and the other three get 7.
        xmp_set_property(xmp, NS::Pvx.uri, path.c_str(), field[0] == 'l' ? "-5" : "7", 0);
    }
    xmp_set_property(xmp, NS::PvxInfo.uri, "Effects/inEff:Distortion", "4", 0);

    // The same data is written twice. The compact form stores simple properties as attributes of
    // the description and the normal form as elements, and both must give equal values.
    for (uint32_t options : {0u, static_cast<uint32_t>(XMP_SERIAL_USECOMPACTFORMAT)}) {
        XmpStringPtr buffer = xmp_string_new();
        ASSERT_TRUE(xmp_serialize(xmp, buffer, options, 0));
        const std::string packet = xmp_string_cstr(buffer);
        xmp_string_free(buffer);
        SCOPED_TRACE(packet);
        Container container = MetadataTest::Read(packet);
        // TryGet is given a fallback that differs from the expected value, such as 0 where 4.5 or
        // 12 is due, so a property that was not read shows up as a failed comparison with the
        // packet in the trace.
        EXPECT_EQ(container.GetMetadata(Zip::Keywords).TryGet<MultiLanguageString>({}).GetMap(),
                  languages);
        EXPECT_EQ(container.GetMetadata(Zip::Author).TryGet<std::vector<WString>>({}),
                  (std::vector<WString>{L"A", L"B"}));
        const SYSTEMTIME created = container.GetMetadata(Zip::CreateDate)
                                       .TryGet<WexoUtils::Time>({})
                                       .ToSystemTime(WexoUtils::TimeZone::UTC);
        // 10:30:15 at two hours east is 08:30:15 in UTC.
        EXPECT_EQ(created.wHour, 8);
        EXPECT_EQ(created.wSecond, 15);
        EXPECT_EQ(container.GetMetadata(Zip::InstanceID).TryGet<WexoUtils::Guid>({}).ToString(),
                  kId.ToString());
        EXPECT_EQ(container.GetMetadata(Zip::Rating).TryGet<double>(0), 4.5);
        EXPECT_EQ(container.GetMetadata(Zip::Revision).TryGet<int>(0), 12);
        const tagRECT rect = container.GetMetadata(Pvx::ClipRect).TryGet<tagRECT>({});
        EXPECT_EQ(rect.left, -5);
        EXPECT_EQ(rect.bottom, 7);
        EXPECT_EQ(container.GetMetadata(Pvx::EffectInfo).TryGet<CT::EffectInfo>({}).Distortion, 4);
    }
    xmp_free(xmp);
}

// exempi's own tool reads the packet file the library writes, with the values this library reads
// back from it: white space as it was set, and U+FFFD for each character XML cannot carry.
TEST_F(Exempi, ItsToolReadsThePacketFilesWeWrite) {
    const std::wstring replacement(1, L'\uFFFD');
    const struct {
        const Metadata::Property::Def* def;
        const char* path;  // for exempi
        std::wstring value;
        std::wstring read;
    } cases[] = {
        {&Zip::LastAuthor, "wexo:LastAuthor", L"  lead and  double  ", L"  lead and  double  "},
        {&Zip::CreatorTool, "xmp:CreatorTool", L"a\u0001b\u001f",
         L"a" + replacement + L"b" + replacement},
        {&Zip::Format, "dc:format", L"x\uFFFEy\uFFFF", L"x" + replacement + L"y" + replacement},
        {&Zip::SubFormat, "wexo:SubFormat", std::wstring(L"s") + static_cast<wchar_t>(0xD800),
         L"s" + replacement},
        {&Zip::Version, "wexo:Version", L"tab\tline\nend", L"tab\tline\nend"},
        {&Zip::ContentVersion, "wexo:ContentVersion", L"&#x41; <&> \"'", L"&#x41; <&> \"'"},
    };
    Container container;
    XmlNS::Node* description = container.FindDescription();
    for (const auto& c : cases)
        container.SetMetadata(description, *c.def, Any(WString(c.value.c_str())));
    container.SetMetadata(description, Zip::DocumentID, Any(kId));

    // The directory has to last until the end of the test, since the file in it is read again by
    // this process and by both outside tools.
    WexoTest::TempDir dir;
    const auto file = dir.path() / "packet.xmp";
    ASSERT_TRUE(XmlNS::Document::ToXmlFile(container.document)->SaveFile(file.wstring().c_str()));
    // The values are read from the saved file and not from the container in memory, so writing and
    // parsing are both part of what is compared.
    Wexo::XmlFile saved(file.wstring().c_str());
    ASSERT_FALSE(saved.document.Error());
    // An independent parser confirms that the file is well-formed. --noout suppresses the printed
    // tree and --nonet keeps it from fetching anything over the network.
    const WexoTest::ProcessResult lint =
        WexoTest::RunProcess({"xmllint", "--noout", "--nonet", file.string()});
    EXPECT_EQ(lint.status, 0) << lint.output;
    Container back(Container::ReadXmpDocument(saved.document));

    auto exempi = [&](const char* path) {
        // The tool is a separate process, so the namespaces registered by the fixture do not reach
        // it and wexo is passed with -n. The other prefixes used here, xmp, dc and xmpMM, are
        // standard ones.
        const WexoTest::ProcessResult got = WexoTest::RunProcess(
            {"exempi", "-X", "-n", NS::Wexo.uri, NS::Wexo.prefix, "-g", path, file.string()});
        EXPECT_EQ(got.status, 0) << path;
        std::string value = got.output;
        // Removes just the one newline that ends the tool's output. Trimming more could hide a
        // change in a value's own white space, such as the two blanks at the end of the first
        // case.
        if (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const WString read = back.GetMetadata(*c.def).TryGet<WString>({});
        EXPECT_EQ(std::wstring(read.GetString()), c.read);
        // Compares the tool's output with what this library read, converted to UTF-8, so both
        // readers must agree on the same file.
        EXPECT_EQ(exempi(c.path), WexoUtils::String::WideToMultiByte(read, CP_UTF8).GetString());
    }
    EXPECT_EQ(exempi("xmpMM:DocumentID"), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
}

}  // namespace
