/*
 * Tests the two ways PvxContainer::Open can take: into the stream of a compound file for read-only
 * opens, or straight to the path as a zip container. MakeZip writes a container with a content
 * part, a link and a legacy title, and Wrap or the compound file builder puts its bytes into a
 * storage. The tests then open either form and compare parts, metadata and layout. Share locks on
 * the file show whether it has been closed again.
 */
#include "containers/native/pvx_container.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win/file_share.h"
#include "tests/compound_file_fixture.h"
#include "tests/storage_peers.h"
#include "tests/temp_dir.h"
#include "xml/metadata/schema.h"

namespace fs = std::filesystem;
namespace Cfb = WexoTest::CompoundFileFixture;
using WString = WexoPlatform::WexoStringT<wchar_t>;
using Mode = ZipFile::OpenMode;
namespace Schema = ZipContainerSchema::Metadata;

namespace {

// Relative file links resolve against the container's path; with none, against the current
// folder, which holds no file of this name.
constexpr const wchar_t* kBesideLink = L"pvx-container-test-beside.txt";

// Binary mode keeps the bytes as they are, which the comparisons of whole containers rely on.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadPart(ZipContainer& container, const wchar_t* name) {
    WexoUtils::Stream stream = container.OpenFile(name, false);
    std::vector<uint8_t> bytes;
    if (!stream || !stream.ReadAppend(bytes, 1 << 20)) return "<none>";
    return {bytes.begin(), bytes.end()};
}

// Compression cannot shrink this text to any extent, so the size of the container follows the size
// asked for. The fixed start value makes each run produce the same bytes.
std::string Incompressible(size_t size) {
    std::string text(size, 0);
    uint32_t state = 12345;
    for (char& c : text) {
        state = state * 1103515245u + 12345u;
        // Takes the top byte, since the low bits of such a generator repeat after a few steps.
        c = static_cast<char>(state >> 24);
    }
    return text;
}

class PvxContainerTest : public ::testing::Test {
protected:
    fs::path Path(const std::string& name) const { return dir_.path() / name; }

    // A current-layout container, its metadata stored in the legacy shape, with a title, a
    // content part and a link to a file beside it.
    fs::path MakeZip(const std::string& name, const std::string& content) const {
        const fs::path path = Path(name);
        // The last three flags turn layout recognition off, ask for the new layout and turn legacy
        // metadata on.
        ZipContainer container =
            ZipContainer::OpenPath(path.wstring().c_str(), Mode::ReadWrite,
                                   L"application/x-pvx-test", {}, false, true, true);
        EXPECT_TRUE(container);
        WexoUtils::Stream part =
            container.GetEngine()->OpenPartForWriting(L"content/a", true, false, nullptr);
        EXPECT_TRUE(part && part.Write(content.data(), content.size()));
        // The part is let go before Close commits the container.
        part = WexoUtils::Stream();
        // Only the relative name is stored, so the file need not exist yet; one test creates it
        // later.
        container.GetEngine()->SetLink(L"beside", kBesideLink);
        MultiLanguageString title;
        title.SetDefaultLangString(L"Title");
        container.SetMetadata(Schema::Title, title);
        EXPECT_TRUE(container.Close());
        return path;
    }

    // A storage file made by gsf whose one stream holds the zip file's bytes.
    fs::path Wrap(const fs::path& zip, const std::string& name) const {
        // The stream takes its name from the file that is packed, so the copy needs that exact
        // name and a folder of its own to avoid clashes.
        const fs::path folder = Path(name + ".d");
        fs::create_directory(folder);
        fs::copy_file(zip, folder / "PvxContainerStream");
        const fs::path out = Path(name);
        WexoTest::GsfCreateOle(out, {folder / "PvxContainerStream"});
        return out;
    }

    WexoTest::TempDir dir_;
};

TEST_F(PvxContainerTest, ReadOnlyOpenReadsTheStorageContainerWithLegacyMetadata) {
    // Below 4,096 bytes the container lives in the mini stream.
    for (const size_t contentSize : {static_cast<size_t>(10), static_cast<size_t>(20000)}) {
        SCOPED_TRACE(contentSize);
        const std::string content = Incompressible(contentSize);
        const std::string name = "doc" + std::to_string(contentSize);
        const fs::path zip = MakeZip(name + ".zip", content);
        // Guards the fixture: content of 10 bytes must give a file of at most 4,096 bytes and
        // content of 20,000 a larger one, or the two rounds would not cover both kinds of stream.
        ASSERT_EQ(contentSize > 4096, fs::file_size(zip) > 4096);
        const fs::path storage = Wrap(zip, name + ".pvx");
        // A separate reader confirms the storage first, so a failure further down points to
        // PvxContainer and not to the fixture.
        EXPECT_EQ(ReadFile(zip), WexoTest::OlefileStream(storage, "PvxContainerStream"));

        // The legacy flag is false, yet the title is expected: the storage route goes through
        // OpenStream, which is not given that flag.
        PvxContainer container = PvxContainer::Open(storage.wstring().c_str(), Mode::ReadOnly,
                                                    nullptr, {}, false, false);
        ASSERT_TRUE(container);
        EXPECT_EQ(content, ReadPart(container, L"content/a"));
        EXPECT_EQ(WString(L"Title"), container.GetStringMetadata(Schema::Title));
        EXPECT_EQ(WString(L"application/x-pvx-test"), container.GetMimeType());
        // The same file read without the legacy conversion shows no title.
        ZipContainer plain = ZipContainer::OpenPath(zip.wstring().c_str(), Mode::ReadOnly, nullptr,
                                                    {}, true, false, false);
        ASSERT_TRUE(plain);
        EXPECT_TRUE(plain.GetStringMetadata(Schema::Title).IsEmpty());
    }
}

TEST_F(PvxContainerTest, StreamNameInOtherCaseIsFound) {
    const std::string zip = ReadFile(MakeZip("c.zip", "abc"));
    const fs::path storage = Path("case.pvx");
    // The temporary file stream closes at the end of this statement, so the storage is complete on
    // disk before it is opened.
    std::ofstream(storage, std::ios::binary) << [&] {
        const auto bytes =
            Cfb::Build({4, {{u"pvxCONTAINERstream", Cfb::Bytes(zip.begin(), zip.end())}}}).bytes;
        return std::string(bytes.begin(), bytes.end());
    }();
    PvxContainer container =
        PvxContainer::Open(storage.wstring().c_str(), Mode::ReadOnly, nullptr, {}, false, false);
    ASSERT_TRUE(container);
    EXPECT_EQ("abc", ReadPart(container, L"content/a"));
}

TEST_F(PvxContainerTest, StorageWithoutTheStreamOrBrokenFallsBackToThePathAndFails) {
    const std::string zip = ReadFile(MakeZip("c.zip", "abc"));
    const Cfb::Bytes zipBytes(zip.begin(), zip.end());
    Cfb::File other = Cfb::Build({3, {{u"OtherStream", zipBytes}}});
    Cfb::File broken = Cfb::Build({3, {{u"PvxContainerStream", zipBytes}}});
    // The patch below changes the mini FAT, which matters only if the stream is small enough to be
    // kept there.
    ASSERT_LT(zip.size(), 4096u);  // in the mini stream
    // Makes the stream's first mini sector name itself as the next one. If the stream starts at
    // sector 5, entry 5 now says 5, and the chain never reaches an end.
    Cfb::PutU32(broken.bytes, broken.layout.MiniFatEntryOffset(broken.layout.streamStarts[0]),
                broken.layout.streamStarts[0]);
    for (const auto& [name, bytes] :
         {std::pair{"other.pvx", other.bytes}, std::pair{"broken.pvx", broken.bytes}}) {
        SCOPED_TRACE(name);
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // With no container stream to be had, Open tries the path as a zip container, and a
        // compound file is not one.
        EXPECT_FALSE(PvxContainer::Open(Path(name).wstring().c_str(), Mode::ReadOnly, nullptr, {},
                                        false, false));
        // A failed open must not keep the file held.
        EXPECT_FALSE(Platform::Win32::IsShareLocked(Path(name).c_str()));
    }
}

TEST_F(PvxContainerTest, WritableOpensNeverLookIntoTheStorage) {
    const fs::path zip = MakeZip("c.zip", "abc");
    const fs::path storage = Wrap(zip, "doc.pvx");
    const std::string before = ReadFile(storage);
    // A writable mode skips the storage check, so the compound file is read as a zip container and
    // refused, with its bytes left unchanged.
    EXPECT_FALSE(
        PvxContainer::Open(storage.wstring().c_str(), Mode::ReadWrite, L"x", {}, false, false));
    EXPECT_EQ(before, ReadFile(storage));
    // The same arguments work on the bare zip file, so the refusal above is due to the storage.
    // The MIME type "x" differs from the stored one and does not prevent the open.
    PvxContainer container =
        PvxContainer::Open(zip.wstring().c_str(), Mode::ReadWrite, L"x", {}, false, false);
    ASSERT_TRUE(container);
    EXPECT_EQ("abc", ReadPart(container, L"content/a"));
}

TEST_F(PvxContainerTest, PlainZipOpensWithItsLayoutRecognisedAndTheCallersFlags) {
    const fs::path zip = MakeZip("c.zip", "abc");
    for (const bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        // The new-layout flag is off: the current layout is recognised, not assumed.
        PvxContainer container =
            PvxContainer::Open(zip.wstring().c_str(), Mode::ReadOnly, nullptr, {}, false, flag);
        ASSERT_TRUE(container);
        EXPECT_TRUE(container.GetEngine()->IsNewLayout());
        // On the zip route the caller's legacy flag is passed on, so the title shows only when it
        // is set.
        EXPECT_EQ(flag, !container.GetStringMetadata(Schema::Title).IsEmpty());
        // A missing file in a writable mode is created in the layout the caller asks for.
        const fs::path created = Path("new" + std::to_string(flag) + ".zip");
        PvxContainer made =
            PvxContainer::Open(created.wstring().c_str(), Mode::ReadWrite, L"x", {}, flag, false);
        ASSERT_TRUE(made);
        EXPECT_EQ(flag, made.GetEngine()->IsNewLayout());
    }
}

// Opening the same container in both forms shows the difference: from the zip file the link finds
// its neighbour, while from the storage there is no path to resolve it against, although the
// neighbour lies in the same folder.
TEST_F(PvxContainerTest, StorageContainerHasNoPath) {
    const fs::path zip = MakeZip("c.zip", "abc");
    std::ofstream(dir_.path() / kBesideLink) << "beside";
    const fs::path storage = Wrap(zip, "doc.pvx");
    PvxContainer fromZip =
        PvxContainer::Open(zip.wstring().c_str(), Mode::ReadOnly, nullptr, {}, false, false);
    EXPECT_EQ("beside", ReadPart(fromZip, L"beside"));
    PvxContainer fromStorage =
        PvxContainer::Open(storage.wstring().c_str(), Mode::ReadOnly, nullptr, {}, false, false);
    ASSERT_TRUE(fromStorage);
    EXPECT_EQ("<none>", ReadPart(fromStorage, L"beside"));
}

TEST_F(PvxContainerTest, FileClosesWhenTheContainerAndItsStreamsAreReleased) {
    // 9,000 incompressible bytes keep the container above the 4,096 byte limit, so its stream lies
    // in ordinary sectors.
    const fs::path storage = Wrap(MakeZip("c.zip", Incompressible(9000)), "doc.pvx");
    PvxContainer container =
        PvxContainer::Open(storage.wstring().c_str(), Mode::ReadOnly, nullptr, {}, false, false);
    ASSERT_TRUE(container);
    WexoUtils::Stream part = container.OpenFile(L"content/a", true);
    ASSERT_TRUE(part);
    EXPECT_TRUE(Platform::Win32::IsShareLocked(storage.c_str()));
    // Assigning an empty container releases the old one, but the open part may still need the
    // file, so the lock is tested only after both are gone.
    container = PvxContainer();
    part = WexoUtils::Stream();
    EXPECT_FALSE(Platform::Win32::IsShareLocked(storage.c_str()));
}

}  // namespace
