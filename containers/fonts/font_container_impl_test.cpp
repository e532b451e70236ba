/*
 * Tests how committing a font container turns its records into font.xml, derives the document
 * identifier from that text and uses a temporary file on the way. The fixture gives each test its
 * own folder and points TMPDIR into it, so whatever a commit leaves behind can be listed. Tests
 * build a package, commit it inside an inner scope, and then read the closed package back through
 * a plain ZipContainer. Where the store step itself matters, a probe engine replaces the normal
 * one, records the temporary file and can make the store fail or throw.
 */
#include "containers/fonts/font_container_impl.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "containers/native/font_container.h"
#include "containers/native/zip_container.h"
#include "tests/font_package.h"
#include "tests/temp_dir.h"
#include "tests/text_helpers.h"
#include "tests/xmllint.h"
#include "xml/metadata/schema.h"

namespace fs = std::filesystem;
namespace Schema = ZipContainerSchema::Metadata;
using Mode = ZipFile::OpenMode;
using WexoTest::FontXml;
using WexoTest::Wide;
using WexoUtils::Guid;

namespace {

// The file name used when the first record's identifier is nil, as it is for records that were
// just read from XML.
constexpr const char* kNilName = "00000000-0000-0000-0000-000000000000.fmd.xml";
// The odd spellings are deliberate input: mixed-case hex digits, an empty piece between two commas
// in "Locales", and "Paths" on the first record only.
constexpr const char* kTwoFonts =
    R"(<font metadata-version="1.2" FullFontName="[Plain]" Paths="fonts/plain.otf" DBMap="0aFF"/>)"
    R"(<font metadata-version="1.2" FullFontName="[Plain Bold]" Locales="1033,,1031"/>)";

std::vector<uint8_t> Md5(const std::string& data) {
    std::vector<uint8_t> digest(16);
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr);
    return digest;
}

// The GUID whose Windows memory image is these 16 bytes (Data1..Data3 little-endian).
Guid GuidOfImage(const std::vector<uint8_t>& b) {
    GUID id{};
    // The top byte is widened to unsigned before the shift, because a value of 0x80 or more would
    // otherwise reach the sign bit of an int. Bytes 33 22 11 00 give Data1 = 0x00112233.
    id.Data1 = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    id.Data2 = static_cast<uint16_t>(b[4] | (b[5] << 8));
    id.Data3 = static_cast<uint16_t>(b[6] | (b[7] << 8));
    // Data4 is a plain byte array, so it has no byte order to undo.
    for (int i = 0; i < 8; ++i) id.Data4[i] = b[8 + i];
    return id;
}

// What a committed package holds.
struct Stored {
    // Empty when the package has no font.xml part, which differs from a part with empty text.
    std::optional<std::string> fontXml;
    Guid documentId;
    Guid instanceId;
    std::vector<Guid> derivedFrom;
};

// Opens the package afresh and read-only, so the result comes from the file and not from the
// engine that wrote it. If the package can't be opened, the test is marked as failed and default
// values are returned.
Stored ReadBack(const fs::path& path) {
    Stored stored;
    ZipContainer container =
        ZipContainer::Open(path.wstring().c_str(), Mode::ReadOnly, nullptr, {});
    EXPECT_TRUE(container);
    if (!container) return stored;
    if (WexoUtils::Stream part = container.OpenFile(kFontMetadataPart, false)) {
        std::vector<uint8_t> bytes;
        part.ReadAppend(bytes, 1 << 20);
        stored.fontXml = std::string(bytes.begin(), bytes.end());
    }
    stored.documentId = container.GetMetadata<Guid>(Schema::DocumentID);
    stored.instanceId = container.GetMetadata<Guid>(Schema::InstanceID);
    stored.derivedFrom = container.GetMetadata<std::vector<Guid>>(Schema::DerivedFrom);
    return stored;
}

// A font engine whose part store can fail or throw, and which notes the file it was given.
class ProbeEngine : public FontContainerImpl {
public:
    // Fail makes the store return false, and Throw makes it raise std::runtime_error; in both
    // cases the base class is not called.
    enum class Fault { None, Fail, Throw };
    using FontContainerImpl::FontContainerImpl;

    // Notes everything about the file here, because it is gone once the commit ends. The faults
    // come after the notes, so a failing round can be checked as fully as a good one.
    bool AddFilePart(const wchar_t* name, const wchar_t* path, const RootFileInfo* info) override {
        seenPath = fs::path(path);
        struct stat folder {};
        // lstat describes a link itself and not its target, so a linked folder would fail the
        // S_ISDIR check. If the call fails, the mode stays 0 and fails that check too.
        if (::lstat(seenPath.parent_path().c_str(), &folder) == 0) folderMode = folder.st_mode;
        seenText = WexoTest::FileText(seenPath);
        if (fault == Fault::Fail) return false;
        if (fault == Fault::Throw) throw std::runtime_error("injected");
        return FontContainerImpl::AddFilePart(name, path, info);
    }

    Fault fault = Fault::None;
    fs::path seenPath;
    mode_t folderMode = 0;
    std::string seenText;
};

// The factory given to OpenPath in place of the usual engine creation; it needs no context, so the
// first argument is ignored.
void MakeProbe(void*, ZipContainer::Engine& engine, const ZipFile& zipFile,
               ZipContainer::WString path, const Wexo::PathResolver& resolver) {
    engine = WexoUtils::comlike_take<ZipContainerImpl>(
        new ProbeEngine(zipFile, std::move(path), resolver));
}

}  // namespace

// Fixture that owns one package path and one temporary folder per test. TMPDIR belongs to the
// whole process, so these tests must not run in parallel threads of one process.
class FontCommitTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(temp_);
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        // An unset variable leaves the optional empty, so TearDown can tell it from one set to an
        // empty text.
        if (const char* old = std::getenv("TMPDIR")) savedTmp_ = old;
        setenv("TMPDIR", temp_.c_str(), 1);
    }
    void TearDown() override {
        if (savedTmp_) {
            setenv("TMPDIR", savedTmp_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

    // Writes a package whose font.xml holds the given elements. Loops call it again so that each
    // round starts from the same content.
    fs::path Package(const std::string& elements) {
        WexoTest::WriteFontPackage(package_, FontXml(elements));
        return package_;
    }
    ZipContainer OpenProbe() {
        return ZipContainer::OpenPath(package_.wstring().c_str(), Mode::ReadWrite,
                                      kFontPackageMimeType, {}, false, false, false,
                                      {nullptr, &MakeProbe});
    }
    // The cast is unchecked, so pass only containers that came from OpenProbe.
    static ProbeEngine& Probe(const ZipContainer& container) {
        return *static_cast<ProbeEngine*>(container.GetEngine());
    }
    // What the temporary folder holds, as names.
    std::vector<std::string> TempEntries() const {
        // Directory iteration has no fixed order, so callers compare the result only with an empty
        // list or a single name.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp_))
            names.push_back(entry.path().filename());
        return names;
    }

    // Must stay the first member: the two paths below are initialised from it.
    WexoTest::TempDir dir_;
    fs::path temp_ = dir_.path() / "tmp";
    fs::path package_ = dir_.path() / "fonts.zip";
    std::optional<std::string> savedTmp_;
};

// A nil identifier is all zero bytes, so combining it with the digest leaves the plain MD5 of the
// stored font.xml.
TEST_F(FontCommitTest, TheDocumentIdentifierOfNilRecordsIsTheDigestOfFontXml) {
    Package(kTwoFonts);
    {
        // The inner scope closes the container before the package is opened again for reading.
        FontContainer font = FontContainer::Open(package_.wstring().c_str(), Mode::ReadWrite);
        ASSERT_TRUE(font.IsValid());
        ASSERT_TRUE(font.GetEngine()->CommitContainer());
    }
    const Stored stored = ReadBack(package_);
    ASSERT_TRUE(stored.fontXml);
    // Exit status 0 means xmllint could parse the text; otherwise the text is printed with the
    // failure.
    EXPECT_EQ(0, WexoTest::RunXmllint(*stored.fontXml).status) << *stored.fontXml;
    EXPECT_EQ(GuidOfImage(Md5(*stored.fontXml)), stored.documentId);
    EXPECT_EQ(std::vector<Guid>{stored.documentId}, stored.derivedFrom);
    EXPECT_FALSE(stored.instanceId.IsNil());

    // The records come back whole, "Paths" included, and font.xml is a root file of its kind.
    const FontContainer reopened = FontContainer::Open(package_.wstring().c_str(), Mode::ReadOnly);
    ASSERT_TRUE(reopened.IsValid());
    const auto& records = *reopened.GetFontTpkVector();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(L"fonts/plain.otf", Wide(records[0]->Paths));
    // The second record had no "Paths", and it comes back empty.
    EXPECT_EQ(L"", Wide(records[1]->Paths));
    // The empty piece of "1033,,1031" is dropped, not read as 0.
    EXPECT_EQ((std::vector<int>{1033, 1031}), records[1]->Locales);
    const auto roots = reopened.GetEngine()->GetRootFilesOfKind(L"fontMetadata", -1);
    ASSERT_EQ(1u, roots.size());
    EXPECT_EQ(L"content/font.xml", Wide(roots[0].first));
    EXPECT_EQ(L"application/x-vnd.basko.tpk.font", Wide(roots[0].second.mediaType));
}

// Compares two commits with each other and not with the input, since the first one already
// normalises the text, such as "0aFF" to "0aff". Equal text gives an equal digest and so the same
// document identifier, while the instance identifier is new for each commit.
TEST_F(FontCommitTest, UnchangedRecordsKeepTheDocumentAndGetANewInstance) {
    Package(kTwoFonts);
    std::vector<Stored> commits;
    for (int i = 0; i < 2; ++i) {
        {
            FontContainer font = FontContainer::Open(package_.wstring().c_str(), Mode::ReadWrite);
            ASSERT_TRUE(font.GetEngine()->CommitContainer());
        }
        commits.push_back(ReadBack(package_));
    }
    EXPECT_EQ(commits[0].fontXml, commits[1].fontXml);
    EXPECT_EQ(commits[0].documentId, commits[1].documentId);
    EXPECT_NE(commits[0].instanceId, commits[1].instanceId);
}

TEST_F(FontCommitTest, TheFirstIdentifierIsCombinedWithTheDigestByteByByte) {
    Package(kTwoFonts);
    {
        ZipContainer container = OpenProbe();
        ASSERT_TRUE(container);
        // Set in memory, since reading a record from XML doesn't fill in its identifier. It then
        // names the temporary file as well.
        Probe(container).GetFontTpkVector()[0]->Identifier =
            Guid::Parse(L"00112233-4455-6677-8899-aabbccddeeff");
        ASSERT_TRUE(Probe(container).CommitContainer());
        EXPECT_EQ("00112233-4455-6677-8899-aabbccddeeff.fmd.xml",
                  Probe(container).seenPath.filename());
    }
    const Stored stored = ReadBack(package_);
    ASSERT_TRUE(stored.fontXml);
    // The memory image of the identifier above: Data1 to Data3 are little-endian, so 00112233
    // becomes 33 22 11 00 and 4455 becomes 55 44, while the last eight bytes keep their order.
    std::vector<uint8_t> image = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                  0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    const std::vector<uint8_t> digest = Md5(*stored.fontXml);
    // The combination is an exclusive or. With a digest byte of 0x0f, for example, the first byte
    // would become 0x33 ^ 0x0f = 0x3c.
    for (size_t i = 0; i < 16; ++i) image[i] ^= digest[i];
    EXPECT_EQ(GuidOfImage(image), stored.documentId);
}

TEST_F(FontCommitTest, WithoutRecordsNothingOfTheFontsChanges) {
    // A new package has no records: no font.xml is written.
    const fs::path fresh = dir_.path() / "new.zip";
    {
        // No file exists at this path yet; opening it for writing starts a new package.
        FontContainer font = FontContainer::Open(fresh.wstring().c_str(), Mode::ReadWrite);
        ASSERT_TRUE(font);
        ASSERT_TRUE(font.GetEngine()->CommitContainer());
    }
    EXPECT_FALSE(ReadBack(fresh).fontXml);

    // Records taken away: font.xml and the identifiers stay as they were.
    Package(kTwoFonts);
    {
        FontContainer font = FontContainer::Open(package_.wstring().c_str(), Mode::ReadWrite);
        ASSERT_TRUE(font.GetEngine()->CommitContainer());
    }
    const Stored before = ReadBack(package_);
    {
        FontContainer font = FontContainer::Open(package_.wstring().c_str(), Mode::ReadWrite);
        font.GetFontTpkVector()->clear();
        // Marked as modified by hand, so the identifiers are shown to stay even when the container
        // counts as changed.
        font.GetEngine()->SetModified(true);
        ASSERT_TRUE(font.GetEngine()->CommitContainer());
    }
    const Stored after = ReadBack(package_);
    EXPECT_EQ(before.fontXml, after.fontXml);
    EXPECT_EQ(before.documentId, after.documentId);
    // Unlike a commit with unchanged records, one without records does not even renew the
    // instance.
    EXPECT_EQ(before.instanceId, after.instanceId);
}

// The first record supplies the file name and the identifier, so a commit can't do without it; a
// null further back only means one element fewer.
TEST_F(FontCommitTest, ANullFirstRecordFailsAndWritesNothingWhileLaterOnesAreSkipped) {
    Package(kTwoFonts);
    const std::string original = WexoTest::FileText(package_);
    {
        FontContainer font = FontContainer::Open(package_.wstring().c_str(), Mode::ReadWrite);
        auto& records = *font.GetFontTpkVector();
        records.insert(records.begin(), nullptr);
        EXPECT_FALSE(font.GetEngine()->CommitContainer());
    }
    // Compared byte for byte, so even a rewrite with the same content but other archive details
    // would show.
    EXPECT_EQ(original, WexoTest::FileText(package_));
    EXPECT_TRUE(TempEntries().empty());
    {
        FontContainer font = FontContainer::Open(package_.wstring().c_str(), Mode::ReadWrite);
        font.GetFontTpkVector()->push_back(nullptr);
        ASSERT_TRUE(font.GetEngine()->CommitContainer());
    }
    const FontContainer reopened = FontContainer::Open(package_.wstring().c_str(), Mode::ReadOnly);
    ASSERT_TRUE(reopened.IsValid());
    // Two and not three: the null appended above left no element in font.xml.
    EXPECT_EQ(2u, reopened.GetFontTpkVector()->size());
}

// The file goes into a folder of the commit's own, which is gone afterwards however the commit
// ends; a failed store leaves the package as it was.
TEST_F(FontCommitTest, TheTemporaryFileLivesInAPrivateFolderThatAlwaysGoes) {
    for (const auto fault :
         {ProbeEngine::Fault::None, ProbeEngine::Fault::Fail, ProbeEngine::Fault::Throw}) {
        Package(kTwoFonts);
        const std::string original = WexoTest::FileText(package_);
        {
            ZipContainer container = OpenProbe();
            ASSERT_TRUE(container);
            ProbeEngine& probe = Probe(container);
            // The fault has to be set before the commit, as the store step reads it.
            probe.fault = fault;
            if (fault == ProbeEngine::Fault::Throw) {
                // The exception must reach the caller, and the folder must still be removed on its
                // way out.
                EXPECT_THROW(probe.CommitContainer(), std::runtime_error);
            } else {
                EXPECT_EQ(fault == ProbeEngine::Fault::None, probe.CommitContainer());
            }
            EXPECT_EQ(kNilName, probe.seenPath.filename());
            // The file lies exactly one folder below the temporary folder, never directly in it.
            EXPECT_EQ(temp_, probe.seenPath.parent_path().parent_path());
            EXPECT_TRUE(S_ISDIR(probe.folderMode));
            // Only the owner may enter the folder. The mask drops the file type and special bits.
            EXPECT_EQ(0700u, probe.folderMode & 0777);
            EXPECT_NE(std::string::npos, probe.seenText.find("FullFontName=\"[Plain Bold]\""));
            // Checked while the container is still open, so the folder must go with the commit and
            // not with the engine.
            EXPECT_FALSE(fs::exists(probe.seenPath.parent_path()));
        }
        EXPECT_TRUE(TempEntries().empty()) << static_cast<int>(fault);
        // A successful commit is meant to change the package, so only the failing rounds compare
        // it.
        if (fault != ProbeEngine::Fault::None) {
            EXPECT_EQ(original, WexoTest::FileText(package_));
        }
    }
}

// font.xml cannot be saved: the commit fails and the package stays as it was, with nothing
// left beside it.
TEST_F(FontCommitTest, AnUnusableTemporaryFolderFailsTheCommit) {
    Package(kTwoFonts);
    const std::string original = WexoTest::FileText(package_);
    const fs::path missing = dir_.path() / "missing";
    // TMPDIR names a folder that doesn't exist; TearDown puts the earlier value back.
    setenv("TMPDIR", missing.c_str(), 1);
    {
        FontContainer font = FontContainer::Open(package_.wstring().c_str(), Mode::ReadWrite);
        // Opening must still work, because only the commit needs the temporary folder.
        ASSERT_TRUE(font.IsValid());
        EXPECT_FALSE(font.GetEngine()->CommitContainer());
    }
    EXPECT_EQ(original, WexoTest::FileText(package_));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        names.push_back(entry.path().filename());
    // Sorted because directory iteration has no fixed order. The list also shows that the missing
    // folder was not created.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"fonts.zip", "tmp"}), names);
}

// Plants an entry at the path the file would have if it were written straight into the temporary
// folder, first as a regular file and then as a link to a file elsewhere.
TEST_F(FontCommitTest, AFileOrLinkPlantedAtTheSharedNameIsNeitherFollowedNorOverwritten) {
    const fs::path victim = dir_.path() / "victim.txt";
    const fs::path planted = temp_ / kNilName;
    for (const bool link : {false, true}) {
        // Removes a link itself, not its target, and does nothing when the name is free, as in the
        // first round.
        fs::remove(planted);
        std::ofstream(victim) << "victim";
        if (link) {
            fs::create_symlink(victim, planted);
        } else {
            std::ofstream(planted) << "planted";
        }
        Package(kTwoFonts);
        {
            FontContainer font = FontContainer::Open(package_.wstring().c_str(), Mode::ReadWrite);
            ASSERT_TRUE(font.GetEngine()->CommitContainer());
        }
        EXPECT_EQ("victim", WexoTest::FileText(victim));
        // symlink_status doesn't follow links, so this tells whether the planted entry kept its
        // kind.
        EXPECT_EQ(link, fs::is_symlink(fs::symlink_status(planted)));
        // Reading does follow the link, so the second round sees the text of the victim file.
        EXPECT_EQ(link ? "victim" : "planted", WexoTest::FileText(planted));
        EXPECT_EQ(std::vector<std::string>{kNilName}, TempEntries());
        EXPECT_TRUE(ReadBack(package_).fontXml);
    }
}

// The commit reports success although a record was changed in memory; the change simply does not
// reach the package.
TEST_F(FontCommitTest, AReadOnlyPackageCommitsAsAPlainContainer) {
    Package(kTwoFonts);
    const std::string original = WexoTest::FileText(package_);
    FontContainer font = FontContainer::Open(package_.wstring().c_str(), Mode::ReadOnly);
    ASSERT_TRUE(font.IsValid());
    font.GetFontTpkVector()->front()->FullFontName = L"Changed";
    EXPECT_TRUE(font.GetEngine()->CommitContainer());
    EXPECT_EQ(original, WexoTest::FileText(package_));
}
