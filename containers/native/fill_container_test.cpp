/*
 * Drives FillContainer through real package files in a temporary folder. Most tests follow one
 * path: open in ReadWrite mode, set or edit the fill info, commit with Close, then open the file
 * again and inspect the info, the metadata and the raw parts. Packages with broken content are
 * built through the plain ZipContainer instead, which stores whatever XML it is handed. The
 * licence has its own test on the constant text, and one shared structure check serves both that
 * text and the licence found in a committed package.
 */
#include "containers/native/fill_container.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "containers/fills/cc_license.h"
#include "containers/fills/fill_schema.h"
#include "tests/stream_text.h"
#include "tests/temp_dir.h"
#include "tests/text_helpers.h"
#include "tests/xmllint.h"
#include "xml/metadata/namespaces.h"
#include "xml/metadata/schema.h"
#include "xml/tree/document.h"
#include "xml/tree/xml_file.h"

namespace fs = std::filesystem;
using WString = WexoPlatform::WexoStringT<wchar_t>;
using Mode = ZipFile::OpenMode;
using WexoTest::Wide;
namespace Ns = Metadata::Namespaces;

namespace {

// QName takes the address of its namespace, so this object needs static lifetime to stay behind
// kHasVersion.
const XmlNS::Namespace kDcq{"dcq", "http://purl.org/dc/terms/"};
const XmlNS::QName kLicense{&Ns::Cc, "License"};
const XmlNS::QName kPermits{&Ns::Cc, "permits"};
const XmlNS::QName kRequires{&Ns::Cc, "requires"};
const XmlNS::QName kLegalcode{&Ns::Cc, "legalcode"};
const XmlNS::QName kDescription{&Ns::Dc, "description"};
const XmlNS::QName kTitle{&Ns::Dc, "title"};
const XmlNS::QName kCreator{&Ns::Dc, "creator"};
const XmlNS::QName kHasVersion{&kDcq, "hasVersion"};
const XmlNS::QName kAbout{&Ns::Rdf, "about"};
const XmlNS::QName kLang{&Ns::Xml, "lang"};

// The element names of a node's children in order, runs of one name shown once with a count.
std::string ChildRuns(const XmlNS::Node& node) {
    // A run is written out when the name changes. Children a:x, a:x, a:y give "a:x*2 a:y*1 ", with
    // a space after the last run too; a node without children gives an empty string.
    std::string runs;
    std::string last;
    int count = 0;
    auto flush = [&] {
        // The count is zero before the first child, when the first name already differs from the
        // empty `last`; without this test the result would begin with "*0 ".
        if (count > 0) runs += last + "*" + std::to_string(count) + " ";
    };
    for (const XmlNS::Node* child : node.children) {
        const std::string name = child->GetQualifiedName().GetString();
        if (name != last) {
            flush();
            last = name;
            count = 0;
        }
        ++count;
    }
    // The loop writes a run only when another name follows, so the last run has to be written
    // here.
    flush();
    return runs;
}

// Looks at direct children only, so an element nested deeper is not counted.
int CountChildren(const XmlNS::Node& node, const XmlNS::QName& name) {
    int count = 0;
    for (const XmlNS::Node* child : node.children) count += child->HasName(name) ? 1 : 0;
    return count;
}

// The licence element's structure, whatever its prefixes.
void ExpectLicenseStructure(const XmlNS::Node& license) {
    EXPECT_STREQ("http://creativecommons.org/licenses/by/3.0/", license.GetAttribute(kAbout));
    // The loops below index up to children[97], so a wrong count must stop here. A fatal assertion
    // leaves only this function; the calling test carries on.
    ASSERT_EQ(3 + 45 + 45 + 5u, license.children.size());
    // The counts add up to the 98 children: 0 to 2 permits, 3 to 47 descriptions, 48 to 92 titles,
    // 93 creator, 94 legalcode, 95 hasVersion, 96 and 97 requires.
    const std::vector<std::pair<const XmlNS::QName*, size_t>> runs = {
        {&kPermits, 3},   {&kDescription, 45}, {&kTitle, 45},  {&kCreator, 1},
        {&kLegalcode, 1}, {&kHasVersion, 1},   {&kRequires, 2}};
    // Runs on across the groups and is not reset for each, which makes the order of the groups
    // part of the check.
    size_t at = 0;
    for (const auto& [name, count] : runs) {
        for (size_t i = 0; i < count; ++i, ++at) {
            EXPECT_TRUE(license.children[at]->HasName(*name)) << name->local << " " << i;
        }
    }
    // Indexes 3 to 92 are the 45 descriptions and 45 titles, each of which must name its language.
    for (size_t i = 3; i < 93; ++i)
        EXPECT_NE(nullptr, license.children[i]->GetAttribute(kLang)) << i;
    // Index 95 is 3 + 45 + 45 + 1 + 1, the hasVersion element.
    EXPECT_EQ("3.0", std::string(license.children[95]->text.GetString()));
}

}  // namespace

// GoogleTest builds a new fixture for each test, so each gets its own folder and names such as
// "f.fill" can be used again.
class FillContainerTest : public ::testing::Test {
protected:
    std::wstring PathOf(const std::string& name) const { return (dir_.path() / name).wstring(); }

    // Stores fillXml byte for byte as the fill part, with no FillInfo involved, so a test can
    // plant XML that is malformed or of an unknown kind. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    std::wstring MakePlain(const std::string& name, const wchar_t* mimeType,
                           const std::string& fillXml) {
        const std::wstring path = PathOf(name);
        ZipContainer container = ZipContainer::Open(path.c_str(), Mode::ReadWrite, mimeType, {});
        WexoUtils::Stream stream =
            container.GetEngine()->OpenPartForWriting(L"content/fill.xml", false, false, nullptr);
        EXPECT_TRUE(stream && stream.Write(fillXml.data(), fillXml.size()));
        // Lets go of the part before Close, so that no stream on it is held while the package is
        // committed.
        stream = WexoUtils::Stream();
        EXPECT_TRUE(container.Close());
        return path;
    }

    WexoTest::TempDir dir_;
};

TEST_F(FillContainerTest, NewPackageTakesItsFillAndTheLicence) {
    const std::wstring path = PathOf("f.fill");
    FountainFillInfo fountain;
    fountain.fountainType = L"radial";
    // 0.25 is a power of two and therefore exact in binary, so at(0.25) finds the same key after
    // the number has gone through text.
    fountain.colorStops[0.25].colors[L"rgb"] = L"1,2,3";
    {
        FillContainer created = FillContainer::Open(path.c_str(), Mode::ReadWrite);
        ASSERT_TRUE(created);
        // A new package has no info until SetSubtypeInfo gives it one.
        EXPECT_EQ(nullptr, created.GetSubtypeInfo());
        EXPECT_EQ(WString(kFillMimeType), created.GetMimeType());
        ASSERT_TRUE(created.SetSubtypeInfo(fountain));
        // A user's own licence property does not survive the commit.
        created.GetMetadataContainer().FindDescription()->AddChild(kPermits, "mine");
        ASSERT_TRUE(created.Close());
    }
    FillContainer opened = FillContainer::Open(path.c_str(), Mode::ReadOnly);
    ASSERT_TRUE(opened);
    FillInfo* info = opened.GetSubtypeInfo();
    ASSERT_NE(nullptr, info);
    ASSERT_NE(nullptr, info->AsFountainFill());
    EXPECT_EQ(L"radial", Wide(info->AsFountainFill()->fountainType));
    EXPECT_EQ(L"1,2,3", Wide(info->AsFountainFill()->colorStops.at(0.25).colors.at(L"rgb")));
    // The id comes from the local object, so a match shows that it was stored and not made anew on
    // reading.
    EXPECT_TRUE(info->documentId == fountain.documentId);
    // The test sets neither the sub-format nor the version; both are filled in on the way to the
    // file.
    EXPECT_EQ(L"fountain", Wide(opened.GetStringMetadata(ZipContainerSchema::Metadata::SubFormat)));
    EXPECT_EQ(L"1.0", Wide(opened.GetStringMetadata(ZipContainerSchema::Metadata::Version)));

    const XmlNS::Node& description = *opened.GetMetadataContainer().FindDescription();
    EXPECT_EQ(1, CountChildren(description, kLicense));
    // The three permits inside the licence are not direct children of the description, so zero
    // here means that the planted "mine" is gone.
    EXPECT_EQ(0, CountChildren(description, kPermits));
    const XmlNS::Node* license = const_cast<XmlNS::Node&>(description).FindElement(kLicense, false);
    ASSERT_NE(nullptr, license);
    ExpectLicenseStructure(*license);

    const std::string fillXml =
        WexoTest::ReadStreamText(opened.OpenFile(L"content/fill.xml", false));
    // Compared as text, so the order of the attributes and the spacing count as well.
    EXPECT_NE(std::string::npos, fillXml.find("<fill type=\"fountain\" version=\"1.0\" "
                                              "xmlns=\"urn:basko:namespaces:tpk:xmlns:fill\">"))
        << fillXml;
    EXPECT_EQ(0, WexoTest::RunXmllint(fillXml).status);
    const std::string metadataXml =
        WexoTest::ReadStreamText(opened.OpenFile(L"META-INF/metadata.xml", false));
    const WexoTest::XmllintResult lint = WexoTest::RunXmllint(metadataXml);
    EXPECT_EQ(0, lint.status) << lint.output;
    const auto roots = opened.GetEngine()->GetRootFilesOfKind(L"main", -1);
    ASSERT_EQ(1u, roots.size());
    EXPECT_EQ(L"content/fill.xml", Wide(roots[0].first));
    EXPECT_EQ(L"application/x-vnd.basko.tpk.fill", Wide(roots[0].second.mediaType));
}

// The licence is written on each writable commit, so a second one must replace the first and not
// add another.
TEST_F(FillContainerTest, SecondWritableCommitKeepsOneLicence) {
    const std::wstring path = PathOf("f.fill");
    {
        FillContainer created = FillContainer::Open(path.c_str(), Mode::ReadWrite);
        ASSERT_TRUE(created.SetSubtypeInfo(BitmapPatternInfo()));
        ASSERT_TRUE(created.Close());
    }
    {
        FillContainer opened = FillContainer::Open(path.c_str(), Mode::ReadWrite);
        ASSERT_TRUE(opened);
        // The info is edited in place and not set again; Close has to pick up the change from the
        // object that GetSubtypeInfo returned.
        opened.GetSubtypeInfo()->AsBitmapPattern()->AddFilter(L"f", L"1");
        ASSERT_TRUE(opened.Close());
    }
    FillContainer opened = FillContainer::Open(path.c_str(), Mode::ReadOnly);
    ASSERT_TRUE(opened);
    EXPECT_EQ(1u, opened.GetSubtypeInfo()->AsBitmapPattern()->filters.size());
    EXPECT_EQ(1, CountChildren(*opened.GetMetadataContainer().FindDescription(), kLicense));
}

TEST_F(FillContainerTest, FountainThatCannotBeWrittenFailsTheCloseAndKeepsThePackageOpen) {
    const std::wstring path = PathOf("f.fill");
    FountainFillInfo fountain;
    // Read as two rows of three, the determinant is 1*0 - 2*0 = 0, so the matrix has no inverse.
    // The replacement further down gives 2*1 - 0*0 = 2.
    fountain.transform = {1, 2, 0, 0, 0, 0};  // parallel axes
    FillContainer created = FillContainer::Open(path.c_str(), Mode::ReadWrite);
    ASSERT_TRUE(created.SetSubtypeInfo(fountain));
    EXPECT_FALSE(created.Close());
    // The failed Close must leave the handle and its info usable, or the caller could not correct
    // the fill and commit again.
    ASSERT_TRUE(created);
    created.GetSubtypeInfo()->AsFountainFill()->transform = {2, 0, 0, 0, 1, 0};
    ASSERT_TRUE(created.Close());
    FillContainer opened = FillContainer::Open(path.c_str(), Mode::ReadOnly);
    ASSERT_TRUE(opened);
    EXPECT_EQ(2, opened.GetSubtypeInfo()->AsFountainFill()->transform[0]);
}

TEST_F(FillContainerTest, BadPackagesGiveAnEmptyHandle) {
    const std::string ns = "xmlns=\"urn:basko:namespaces:tpk:xmlns:fill\"";
    // The first case is the control: it shows that a package built this way opens, so the others
    // fail for the one thing they change. The 40 characters of the "cut short" case end inside the
    // namespace value, leaving the start tag open.
    const std::string sound =
        "<fill " + ns + " type=\"fountain\" version=\"1\"><fountain><colors/></fountain></fill>";
    struct Case {
        const char* what;
        const wchar_t* mimeType;
        std::string fillXml;
        bool opens;
    } cases[] = {
        {"sound", kFillMimeType, sound, true},
        {"MIME type in other case", L"application/x-vnd.basko.tpk.FILL+zip", sound, false},
        {"not XML", kFillMimeType, "\x01\x02garbage", false},
        {"cut short", kFillMimeType, sound.substr(0, 40), false},
        {"no element", kFillMimeType, "<?xml version=\"1.0\"?>", false},
        {"unknown kind", kFillMimeType, "<fill " + ns + " type=\"stripes\" version=\"1\"/>", false},
        {"kind without namespace", kFillMimeType,
         "<fill type=\"fountain\" version=\"1\"><fountain><colors/></fountain></fill>", false},
        {"deeply nested", kFillMimeType, std::string(5000, '<'), false},
    };
    // Gives each case its own file, p0.fill, p1.fill and so on, so that none opens the package of
    // an earlier one.
    int n = 0;
    for (const Case& c : cases) {
        const std::wstring path =
            MakePlain("p" + std::to_string(n++) + ".fill", c.mimeType, c.fillXml);
        EXPECT_EQ(c.opens, static_cast<bool>(FillContainer::Open(path.c_str(), Mode::ReadOnly)))
            << c.what;
    }
    EXPECT_FALSE(FillContainer::Open(PathOf("missing.fill").c_str(), Mode::ReadOnly));
    EXPECT_FALSE(FillContainer::Open(PathOf("x").c_str(), Mode::ReadWrite, {}, 1));
}

TEST(FillLicenseTest, ConstantIsWellFormedWithCrLfLines) {
    const std::string_view text = CcAttributionLicenseText();
    const WexoTest::XmllintResult lint = WexoTest::RunXmllint(std::string(text));
    EXPECT_EQ(0, lint.status) << lint.output;
    // The test for `at > 0` comes first because a line feed at the very start has no character
    // before it to look at.
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << at;
    }
    EXPECT_TRUE(text.ends_with("</rdf:RDF>\r\n"));

    // A copy is needed twice over: the view cannot be edited, and it does not promise the
    // terminating null that c_str() gives.
    std::string lf(text);
    std::erase(lf, '\r');
    const Wexo::XmlFile file(lf.c_str());
    ASSERT_FALSE(file.document.Error());
    const std::unique_ptr<XmlNS::Document> document =
        XmlNS::Document::FromTiXmlDocument(file.document);
    ASSERT_TRUE(document && document->root);
    const XmlNS::Node& root = *document->root;
    EXPECT_TRUE(root.HasName({&Ns::Rdf, "RDF"}));
    std::vector<std::string> declared;
    for (const XmlNS::NamespaceDecl* decl : root.namespaces) {
        declared.push_back(std::string(decl->prefix.GetString()) + "=" + decl->uri.GetString());
    }
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces. Comparing vectors makes the order of the declarations count.
    EXPECT_EQ(
        (std::vector<std::string>{
            "cc=http://creativecommons.org/ns#", "rdf=http://www.w3.org/1999/02/22-rdf-syntax-ns#",
            "dc=http://purl.org/dc/elements/1.1/", "dcq=http://purl.org/dc/terms/"}),
        declared);
    ASSERT_EQ(1u, root.children.size());
    ASSERT_TRUE(root.children[0]->HasName(kLicense));
    ExpectLicenseStructure(*root.children[0]);
    // Unlike the structure check above, this one fixes the prefixes too.
    EXPECT_EQ(
        "cc:permits*3 dc:description*45 dc:title*45 dc:creator*1 cc:legalcode*1 "
        "dcq:hasVersion*1 cc:requires*2 ",
        ChildRuns(*root.children[0]));
}
