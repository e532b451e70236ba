/*
 * Builds small packages in a temporary directory and checks what a subtype engine accepts, writes,
 * refuses and copies. A toy description keeps one value in an attribute of the main part and one
 * text in a second part, so a round trip exercises both the root handed to it and the part
 * callbacks. The toy class joins that description to its MIME types, names and default metadata.
 * The round-trip tests close a package before they open it again, because the main part and the
 * metadata reach the file only at commit.
 */
#include "containers/subtypes/zip_container_subtype.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "containers/subtypes/zip_container_subtype_impl.h"
#include "tests/stream_text.h"
#include "tests/temp_dir.h"
#include "tests/text_helpers.h"
#include "xml/tree/document.h"
#include "xml/tree/xml_file.h"

namespace fs = std::filesystem;
using WString = WexoPlatform::WexoStringT<wchar_t>;
using Mode = ZipFile::OpenMode;
using WexoTest::ReadStreamText;

namespace {

// The names below hold the address of their namespace, so both stay at file scope, where they
// outlive the classes and descriptions that use them.
const XmlNS::Namespace kToyNs{"toy", "urn:test:toy"};
const XmlNS::QName kToyRoot{&kToyNs, "toy"};
const XmlNS::QName kToyExtra{&kToyNs, "extra"};
const XmlNS::QName kToyValue{&kToyNs, "value"};
const XmlNS::Namespace kStampNs{"st", "urn:test:stamp"};
const XmlNS::QName kStamp{&kStampNs, "Stamp"};
// Shares the stamp's namespace but is not the default element, which shows whether a commit clears
// the whole namespace or just replaces the one element.
const XmlNS::QName kStampOwn{&kStampNs, "Own"};

// The stamp lies inside another element and behind a sibling, so the merge has to search for it
// below the root's own children. A lone carriage return between the attributes and mixed line ends
// are part of the input.
constexpr char kStampText[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"\r"
    " xmlns:st=\"urn:test:stamp\">\r\n"
    "<other/><wrap><st:Stamp rdf:about=\"urn:x\"><st:kind>toy</st:kind></st:Stamp></wrap>\r\n"
    "</rdf:RDF>\r\n";

// A description with a value in the main part and a text in a second part of its own.
class ToyInfo final : public SubtypeInfo {
public:
    // Fills the root it is given, then returns the writer's answer, so a second part that cannot
    // be written makes the whole description fail.
    bool WriteXml(Metadata::Container&, XmlNS::Node& root, PartWriter writer) override {
        root.SetAttribute(kToyValue, value.c_str());
        auto fill = [this](XmlNS::Node& extraRoot) {
            extraRoot.SetText(extra.c_str());
            return true;
        };
        // The empty second argument gives the record no root file data, so the part is stored but
        // not listed among the package's root files.
        return writer(PartRecord(WString(L"extra.xml"), {}), kToyExtra,
                      WriteCallback::FromCallable(fill));
    }
    // Mirrors WriteXml: the attribute comes first, and the second part is asked for only when that
    // attribute exists. A missing part or a root of another name makes the result false.
    bool ReadXml(const Metadata::Container&, const XmlNS::Node& root, PartReader reader) override {
        const char* text = root.GetAttribute(kToyValue);
        if (text == nullptr) return false;
        value = text;
        auto read = [this](const XmlNS::Node& extraRoot) {
            extra = extraRoot.text.GetString();
            return extraRoot.HasName(kToyExtra);
        };
        return reader(PartRecord(WString(L"extra.xml"), {}), ReadCallback::FromCallable(read));
    }
    // The copy constructor duplicates both strings, so a copied engine can change its description
    // without touching the source's.
    std::unique_ptr<SubtypeInfo> Clone() const override { return std::make_unique<ToyInfo>(*this); }

    std::string value;
    std::string extra;
};

// Returns a new class by value on each call, so a test may spoil its own without affecting
// another. Index 0 stands for the first MIME type and index 1 for the second.
SubtypeClass ToyClass() {
    SubtypeClass toy;
    toy.mimeTypes = {WString(L"application/x-toy+zip"), WString(L"application/x-toy2+zip")};
    // Given without its folder: the engine stores it below "content/", so the package holds
    // "content/toy.xml".
    toy.mainPart = L"toy.xml";
    toy.defaultMetadataBegin = kStampText;
    // The end points at the terminating null and not past it: for "ab" sizeof gives 3, and the end
    // is two characters after the start.
    toy.defaultMetadataEnd = kStampText + sizeof kStampText - 1;
    toy.defaultMetadataNamespace = &kStampNs;
    toy.defaultMetadataElement = &kStamp;
    toy.rootElement = &kToyRoot;
    toy.contentType = L"application/x-toy";
    // A null result refuses the root, which is how a main part with a foreign root element keeps
    // the package from opening.
    toy.factory = [](const Metadata::Container&, const XmlNS::Node& root) {
        return root.HasName(kToyRoot) ? std::make_unique<ToyInfo>() : nullptr;
    };
    return toy;
}

// Counts direct children only, so an element nested inside a stamp does not add to the result.
int CountChildren(const XmlNS::Node& node, const XmlNS::QName& name) {
    int count = 0;
    for (const XmlNS::Node* child : node.children) count += child->HasName(name) ? 1 : 0;
    return count;
}

}  // namespace

// GoogleTest makes a new fixture object for each test, so file names such as "toy.zip" can recur
// without the tests meeting each other's packages.
class ZipContainerSubtypeTest : public ::testing::Test {
protected:
    std::wstring PathOf(const std::string& name) const { return (dir_.path() / name).wstring(); }

    // A toy package made through the subtype: value "v", extra "e".
    std::wstring MakeToy(const std::string& name) {
        const std::wstring path = PathOf(name);
        ZipContainerSubtypeBase created =
            ZipContainerSubtypeBase::Open(path.c_str(), Mode::ReadWrite, ToyClass(), 0);
        // EXPECT and not ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns a path.
        EXPECT_TRUE(created);
        ToyInfo info;
        info.value = "v";
        info.extra = "e";
        EXPECT_TRUE(created.SetSubtypeInfo(info));
        EXPECT_TRUE(created.Close());
        return path;
    }

    // A plain container with the given MIME type and parts.
    std::wstring MakePlain(const std::string& name, const wchar_t* mimeType,
                           const std::vector<std::pair<const wchar_t*, std::string>>& parts) {
        const std::wstring path = PathOf(name);
        // Goes around the subtype, so the package may have a MIME type or parts that the subtype
        // would refuse. Part names are full here, with "content/" included.
        ZipContainer container = ZipContainer::Open(path.c_str(), Mode::ReadWrite, mimeType, {});
        for (const auto& [part, text] : parts) {
            // Declared inside the loop, so each part's stream is released before the next part is
            // opened and before the container closes.
            WexoUtils::Stream stream =
                container.GetEngine()->OpenPartForWriting(part, false, false, nullptr);
            EXPECT_TRUE(stream && stream.Write(text.data(), text.size()));
        }
        EXPECT_TRUE(container.Close());
        return path;
    }

    WexoTest::TempDir dir_;
};

TEST_F(ZipContainerSubtypeTest, CreatedPackageTakesItsDescriptionAndReadsItBack) {
    const std::wstring path = PathOf("toy.zip");
    {
        ZipContainerSubtypeBase created =
            ZipContainerSubtypeBase::Open(path.c_str(), Mode::ReadWrite, ToyClass(), 1);
        ASSERT_TRUE(created);
        EXPECT_EQ(WString(L"application/x-toy2+zip"), created.GetMimeType());
        // A new package has read no main part, so it has no description until one is set.
        EXPECT_EQ(nullptr, created.GetSubtypeInfo());
        ToyInfo info;
        info.value = "v";
        info.extra = "e";
        ASSERT_TRUE(created.SetSubtypeInfo(info));
        ASSERT_TRUE(created.Close());
    }
    // Index 0 opens a package created with index 1: the index picks the MIME type of a new
    // package, while an existing one may carry either listed type.
    ZipContainerSubtypeBase opened =
        ZipContainerSubtypeBase::Open(path.c_str(), Mode::ReadOnly, ToyClass(), 0);
    ASSERT_TRUE(opened);
    const auto* info = dynamic_cast<const ToyInfo*>(opened.GetSubtypeInfo());
    ASSERT_NE(nullptr, info);
    EXPECT_EQ("v", info->value);
    EXPECT_EQ("e", info->extra);
    const std::string main = ReadStreamText(opened.OpenFile(L"content/toy.xml", false));
    EXPECT_NE(std::string::npos,
              main.find("<toy:toy toy:value=\"v\" xmlns:toy=\"urn:test:toy\" />"))
        << main;
    // The main part is the package's root file of kind "main"; the second part is no root file.
    const auto roots = opened.GetEngine()->GetRootFiles();
    // Fatal on a mismatch, since the checks below index the first element.
    ASSERT_EQ(1u, roots.size());
    EXPECT_EQ(WString(L"content/toy.xml"), roots[0].first);
    EXPECT_EQ(WString(L"main"), roots[0].second.fileKind);
    EXPECT_EQ(WString(L"application/x-toy"), roots[0].second.mediaType);
}

TEST_F(ZipContainerSubtypeTest, PackageCreatedWithoutDescriptionCommitsNoMainPart) {
    const std::wstring path = PathOf("bare.zip");
    ZipContainerSubtypeBase created =
        ZipContainerSubtypeBase::Open(path.c_str(), Mode::ReadWrite, ToyClass(), 0);
    ASSERT_TRUE(created);
    ASSERT_TRUE(created.Close());
    // Opened without the subtype, whose own open refuses this package, as the last check of this
    // test shows.
    ZipContainer plain = ZipContainer::Open(path.c_str(), Mode::ReadOnly, nullptr, {});
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain.GetEngine()->PartExists(L"content/toy.xml"));
    // The default metadata is left out together with the main part when there is no description.
    EXPECT_EQ(std::string::npos,
              ReadStreamText(plain.OpenFile(L"META-INF/metadata.xml", false)).find("Stamp"));
    EXPECT_FALSE(ZipContainerSubtypeBase::Open(path.c_str(), Mode::ReadOnly, ToyClass(), 0));
}

TEST_F(ZipContainerSubtypeTest, InvalidClassesAndIndicesOpenNothing) {
    const std::wstring path = MakeToy("toy.zip");
    struct Case {
        const char* what;
        void (*spoil)(SubtypeClass&);
    } cases[] = {
        {"no factory", [](SubtypeClass& c) { c.factory = nullptr; }},
        {"no root element", [](SubtypeClass& c) { c.rootElement = nullptr; }},
        {"no MIME types", [](SubtypeClass& c) { c.mimeTypes.clear(); }},
        {"empty first MIME type", [](SubtypeClass& c) { c.mimeTypes[0] = WString(); }},
        {"no main part", [](SubtypeClass& c) { c.mainPart = WString(); }},
        {"no content type", [](SubtypeClass& c) { c.contentType = WString(); }},
    };
    for (const Case& c : cases) {
        // Starts from a sound class each time, so one case's damage does not carry over. The
        // package itself is sound too, which leaves the class as the only reason for refusal.
        SubtypeClass spoilt = ToyClass();
        c.spoil(spoilt);
        EXPECT_FALSE(spoilt.IsValid()) << c.what;
        EXPECT_FALSE(ZipContainerSubtypeBase::Open(path.c_str(), Mode::ReadOnly, spoilt, 0))
            << c.what;
    }
    // An index equal to the number of MIME types is past the list, also for a new file.
    EXPECT_FALSE(ZipContainerSubtypeBase::Open(path.c_str(), Mode::ReadOnly, ToyClass(), 2));
    EXPECT_FALSE(
        ZipContainerSubtypeBase::Open(PathOf("n.zip").c_str(), Mode::ReadWrite, ToyClass(), 2));
    // The refused open must not leave a new file behind.
    EXPECT_FALSE(fs::exists(PathOf("n.zip")));
    EXPECT_TRUE(ZipContainerSubtypeBase::Open(path.c_str(), Mode::ReadOnly, ToyClass(), 1));
}

// The first case opens, which proves the shared parts sound; each later case departs from it in
// one respect and must be refused. The MIME type is compared with regard to case.
TEST_F(ZipContainerSubtypeTest, PackagesTheClassCannotReadAreRefused) {
    const std::string extra = "<toy:extra xmlns:toy=\"urn:test:toy\">e</toy:extra>";
    const std::string main = "<toy:toy xmlns:toy=\"urn:test:toy\" toy:value=\"v\"/>";
    struct Case {
        const char* what;
        const wchar_t* mimeType;
        std::vector<std::pair<const wchar_t*, std::string>> parts;
        bool opens;
    } cases[] = {
        {"sound",
         L"application/x-toy+zip",
         {{L"content/toy.xml", main}, {L"content/extra.xml", extra}},
         true},
        {"MIME type in other case",
         L"Application/X-Toy+zip",
         {{L"content/toy.xml", main}, {L"content/extra.xml", extra}},
         false},
        {"foreign MIME type",
         L"application/zip",
         {{L"content/toy.xml", main}, {L"content/extra.xml", extra}},
         false},
        {"no main part", L"application/x-toy+zip", {{L"content/extra.xml", extra}}, false},
        {"main part outside content/",
         L"application/x-toy+zip",
         {{L"toy.xml", main}, {L"content/extra.xml", extra}},
         false},
        {"malformed main part",
         L"application/x-toy+zip",
         {{L"content/toy.xml", "<toy:toy"}, {L"content/extra.xml", extra}},
         false},
        {"root the factory refuses",
         L"application/x-toy+zip",
         {{L"content/toy.xml", "<toy/>"}, {L"content/extra.xml", extra}},
         false},
        {"description refuses the root",
         L"application/x-toy+zip",
         {{L"content/toy.xml", "<toy:toy xmlns:toy=\"urn:test:toy\"/>"},
          {L"content/extra.xml", extra}},
         false},
        {"second part missing", L"application/x-toy+zip", {{L"content/toy.xml", main}}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case its own file, from p0.zip upwards, so no case opens a
        // package left by the one before.
        const std::wstring path =
            MakePlain("p" + std::to_string(n++) + ".zip", c.mimeType, c.parts);
        EXPECT_EQ(c.opens, static_cast<bool>(ZipContainerSubtypeBase::Open(
                               path.c_str(), Mode::ReadOnly, ToyClass(), 0)))
            << c.what;
    }
}

TEST_F(ZipContainerSubtypeTest, ReadOnlyCommitWritesNothing) {
    const std::wstring path = MakeToy("toy.zip");
    const std::string before = WexoTest::FileText(path);
    ZipContainerSubtypeBase opened =
        ZipContainerSubtypeBase::Open(path.c_str(), Mode::ReadOnly, ToyClass(), 0);
    ASSERT_TRUE(opened);
    // Changes the description in memory, so a commit that wrote despite the read-only mode would
    // show up in the file's bytes.
    static_cast<ToyInfo*>(opened.GetSubtypeInfo())->value = "changed";
    // Closing still succeeds: having nothing to write is no failure.
    EXPECT_TRUE(opened.Close());
    EXPECT_EQ(before, WexoTest::FileText(path));
}

TEST_F(ZipContainerSubtypeTest, WritableCommitReplacesTheNamespaceByTheDefaultElement) {
    // This package already holds a stamp from its first commit, so the second commit would leave
    // two if it only added one.
    const std::wstring path = MakeToy("toy.zip");
    {
        ZipContainerSubtypeBase opened =
            ZipContainerSubtypeBase::Open(path.c_str(), Mode::ReadWrite, ToyClass(), 0);
        ASSERT_TRUE(opened);
        Metadata::Container& metadata = opened.GetMetadataContainer();
        XmlNS::Node* description = metadata.FindDescription();
        // Plants the namespace both as a child element and as an attribute, since the commit has
        // to remove either form.
        description->AddChild(kStampOwn, "mine");
        description->SetAttribute(kStampOwn, "attribute");
        static_cast<ToyInfo*>(opened.GetSubtypeInfo())->value = "w";
        ASSERT_TRUE(opened.Close());
    }
    ZipContainerSubtypeBase reopened =
        ZipContainerSubtypeBase::Open(path.c_str(), Mode::ReadOnly, ToyClass(), 0);
    ASSERT_TRUE(reopened);
    EXPECT_EQ("w", static_cast<ToyInfo*>(reopened.GetSubtypeInfo())->value);
    const XmlNS::Node& description = *reopened.GetMetadataContainer().FindDescription();
    EXPECT_EQ(1, CountChildren(description, kStamp));
    EXPECT_EQ(0, CountChildren(description, kStampOwn));
    EXPECT_EQ(nullptr, description.GetAttribute(kStampOwn));
    const XmlNS::Node* stamp = const_cast<XmlNS::Node&>(description).FindElement(kStamp, false);
    ASSERT_NE(nullptr, stamp);
    ASSERT_EQ(1u, stamp->children.size());
    EXPECT_EQ("toy", std::string(stamp->children[0]->text.GetString()));
}

TEST_F(ZipContainerSubtypeTest, CopyOfTheEngineKeepsClassAndDescription) {
    const std::wstring path = MakeToy("toy.zip");
    ZipContainerSubtypeBase source =
        ZipContainerSubtypeBase::Open(path.c_str(), Mode::ReadOnly, ToyClass(), 0);
    ASSERT_TRUE(source);
    const std::wstring copyPath = PathOf("copy.zip");
    {
        ZipFile copyFile = ZipFile::Open(copyPath.c_str(), Mode::ReadWrite);
        // The copy is made by the source's engine, so the new container holds a subtype engine
        // although it is wrapped in a plain ZipContainer. The unchecked cast below relies on that.
        ZipContainer copy(source.GetEngine()->CreateCopy(copyFile, L"", {}));
        copyFile.Release();
        ASSERT_TRUE(copy);
        auto* engine = static_cast<ZipContainerSubtypeImpl*>(copy.GetEngine());
        ASSERT_NE(nullptr, engine->GetSubtypeInfo());
        // Different addresses show that the copy owns a description of its own; the change that
        // follows must reach the copied file and leave the source at "v".
        EXPECT_NE(source.GetSubtypeInfo(), engine->GetSubtypeInfo());
        static_cast<ToyInfo*>(engine->GetSubtypeInfo())->value = "copied";
        ASSERT_TRUE(copy.Close());
    }
    ZipContainerSubtypeBase copy =
        ZipContainerSubtypeBase::Open(copyPath.c_str(), Mode::ReadOnly, ToyClass(), 0);
    ASSERT_TRUE(copy);
    EXPECT_EQ("copied", static_cast<ToyInfo*>(copy.GetSubtypeInfo())->value);
    EXPECT_EQ("e", static_cast<ToyInfo*>(copy.GetSubtypeInfo())->extra);
    EXPECT_EQ("v", static_cast<ToyInfo*>(source.GetSubtypeInfo())->value);
}

TEST(SubtypeClassTest, MoveLeavesTheSourceEmpty) {
    SubtypeClass source = ToyClass();
    SubtypeClass target = std::move(source);
    EXPECT_TRUE(target.IsValid());
    // A source without MIME types is no longer valid, so a class that was moved from cannot open a
    // package.
    EXPECT_TRUE(source.mimeTypes.empty());
    EXPECT_TRUE(source.mainPart.IsEmpty());
    EXPECT_TRUE(source.contentType.IsEmpty());
}
