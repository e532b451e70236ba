/*
 * Runs the OneDrive provider against a fake HTTP service and checks both what the provider returns
 * and what it put on the wire. A fixture test adds items to the service, calls the provider, then
 * reads back the recorded requests; SetNext spoils a single reply, after which the service answers
 * normally again. The service addresses reach the provider through the global
 * g_pServiceSettingsOverride, which has to be set while Create runs and is cleared afterwards.
 * Error texts are kept per thread and outlive later successes, so several checks depend on the
 * order of the calls before them.
 */
#include "cloud/onedrive/onedrive_provider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "foundation/streams/mem_stream.h"
#include "tests/fake_cloud_service.h"
#include "tests/fake_storage_folder.h"

namespace {

using namespace SkyDriveStorageProvider;
using WexoTest::FakeCloudService;
namespace Storage = WexoCloud::Storage;
template <class T>
using Ptr = WexoUtils::comlike_ptr<T>;

// Copies by length rather than up to a terminator, and gives gtest a type it can compare and
// print.
std::wstring W(const String& text) { return std::wstring(text.GetString(), text.GetLength()); }
// Widens byte by byte, which is right for ASCII text only; c_str() also ends the result at the
// first null character.
String Wide(const std::string& text) {
    return String(std::wstring(text.begin(), text.end()).c_str());
}

// Stands in for the sign-in window. It starts with a refresh token, so sign-in can go through
// without a window; once that token is gone ShowAuth is reached, which counts the call and cancels
// at once without running the completion.
class Handler final : public WexoCloud::IAuthHandler {
public:
    WexoCloud::AuthStatus::Result ShowAuth(const wchar_t*, int, int, Completion) override {
        ++shown;
        return WexoCloud::AuthStatus::Cancel;
    }
    String GetRefreshToken() override { return refreshToken.c_str(); }
    // A null token is stored as an empty one, because assigning a null pointer to std::wstring is
    // undefined.
    void SetRefreshToken(const wchar_t* token) override { refreshToken = token ? token : L""; }

    std::wstring refreshToken = L"refresh-0";
    int shown = 0;
};

// Signs in silently against the fake service's token endpoint.
class OneDriveTest : public testing::Test {
protected:
    // The members are already built when this body runs, so the service can be asked for its
    // addresses. Whatever is not replaced here keeps its built-in value.
    OneDriveTest() {
        settings = DefaultServiceSettings();
        settings.restBase = Wide(service.RestBase());
        settings.tokenUrl = Wide(service.TokenUrl());
        settings.authorizeUrl = Wide(service.AuthorizeUrl());
        provider = MakeProvider(settings);
    }

    // Sets the override for the length of the Create call only. Leaving it set would let a later
    // Create in the same process pick up a pointer to settings that may be gone.
    std::unique_ptr<Provider> MakeProvider(const ServiceSettings& with) {
        g_pServiceSettingsOverride.store(&with);
        // The cast matters: an Any remembers the static type it was given, and Create is handed
        // the interface pointer, not a Handler*. The raw result is owned by the caller, hence the
        // unique_ptr below.
        Storage::Provider* made =
            Create(WexoUtils::Any(static_cast<WexoCloud::IAuthHandler*>(&handler)));
        g_pServiceSettingsOverride.store(nullptr);
        return std::unique_ptr<Provider>(static_cast<Provider*>(made));
    }

    // EXPECT_TRUE does not stop the test, so after a failed fetch the error text is reported and
    // the caller receives a null pointer.
    Ptr<Folder> Root() {
        auto root = provider->FetchFolder(L"root");
        EXPECT_TRUE(root) << W(provider->GetLastErrorMessage());
        return root;
    }
    // Reads the text of the calling thread; a worker thread must call this itself to see its own
    // failure.
    std::wstring Error() { return W(provider->GetLastErrorMessage()); }
    // The raw target of the last request.
    std::string LastTarget() { return service.Requests().back().target; }

    // Declaration order matters: members are destroyed in reverse, so the provider goes first,
    // while the handler, settings and service it was made with still exist.
    FakeCloudService service;
    ServiceSettings settings;
    Handler handler;
    std::unique_ptr<Provider> provider;
};

// Uses no fixture, since neither registration nor creation needs the service.
TEST(OneDriveProviderTest, RegisteredAndMadeOnlyForAHandler) {
    Storage::ProviderRegistry* registry = Storage::ProviderRegistry::GetInst();
    const std::vector<GUID> ids = registry->GetProviderIDs();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], kProviderID);
    // Pins parts of the identifier as literals. The comparison above would still hold if
    // kProviderID itself were changed, these two would not.
    EXPECT_EQ(ids[0].Data1, 0x15baa3d5u);
    EXPECT_EQ(ids[0].Data4[7], 0xa7);

    Handler handler;
    std::unique_ptr<Storage::Provider> provider(registry->CreateProvider(
        kProviderID, WexoUtils::Any(static_cast<WexoCloud::IAuthHandler*>(&handler))));
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(W(provider->GetName()), L"OneDrive");
    // Compares vectors, so the order of the folders is checked along with their presence. Trash is
    // absent, which matches its refusal in TrashAndForeignDestinationsAskNothing.
    EXPECT_EQ(provider->GetKnownFolders(),
              (std::vector<Storage::EKnownFolder>{Storage::Root, Storage::Share,
                                                  Storage::MyDocuments, Storage::MyPhotos,
                                                  Storage::PublicDocuments, Storage::CameraRoll}));
    // A null handler of the right type and a value of a wrong type both give no provider.
    EXPECT_EQ(Create(WexoUtils::Any(static_cast<WexoCloud::IAuthHandler*>(nullptr))), nullptr);
    EXPECT_EQ(Create(WexoUtils::Any(42)), nullptr);
}

TEST(OneDriveProviderTest, BuiltInSettingsHoldNoSecretAndFixedScopes) {
    const ServiceSettings defaults = DefaultServiceSettings();
    // Only the ends of the addresses are compared below, which leaves the host open.
    EXPECT_TRUE(defaults.clientSecret.IsEmpty());
    EXPECT_TRUE(W(defaults.restBase).ends_with(L"/v5.0/"));
    EXPECT_TRUE(W(defaults.authorizeUrl).ends_with(L"/oauth20_authorize.srf"));
    EXPECT_TRUE(W(defaults.tokenUrl).ends_with(L"/oauth20_token.srf"));

    Handler handler;
    std::unique_ptr<Storage::Provider> made(
        Create(WexoUtils::Any(static_cast<WexoCloud::IAuthHandler*>(&handler))));
    const auto& oauth = static_cast<Provider&>(*made).GetSettings();
    ASSERT_EQ(oauth.scopes.size(), 5u);
    EXPECT_EQ(W(oauth.scopes[0]), L"wl.basic");
    EXPECT_EQ(W(oauth.scopes[4]), L"wl.contacts_skydrive");
    EXPECT_EQ(oauth.width, 520);
    EXPECT_EQ(oauth.height, 770);
}

// The numbers are Windows language identifiers: the low ten bits hold the language, the upper six
// the regional variant. 0x0816 is language 0x16 with variant 2 and gives "pt-pt", while 0x0416 has
// variant 1 and gives "pt-br". 0x0400 and 0x0800 have language 0 and send no locale.
TEST_F(OneDriveTest, LocaleOnTheWire) {
    const struct {
        uint16_t language;
        std::string query;
    } cases[] = {
        {0x0c0c, "?locale=fr"},
        {0x0400, "?"},
        {0x0800, "?"},
        {0x0816, "?locale=pt-pt"},
        {0x0416, "?locale=pt-br"},
        {0x0c09, "?locale=en"},
        {0x101a, "?locale=bs-latn-ba"},
        {0x0c04, "?locale=zh-hans"},
        {0x0809, "?locale=en-GB"},
    };
    for (const auto& c : cases) {
        // One provider serves all cases, so this also shows that a language change takes effect on
        // the next request.
        provider->SetLanguage(c.language);
        EXPECT_TRUE(provider->GetKnownFolder(Storage::Root)) << c.language;
        // The question mark stays in the target even when no locale follows it.
        EXPECT_EQ(LastTarget(), "/v5.0/me/skydrive" + c.query) << c.language;
    }
    EXPECT_TRUE(GetLocaleName(0x7f).IsEmpty());
}

// The type text is matched with its case: "folder" is a folder, but "Folder" and an empty text are
// neither file nor folder.
TEST_F(OneDriveTest, KindsFollowTheTypeTextExactly) {
    const struct {
        const char* type;
        Storage::Object::Type kind;
    } cases[] = {{"notebook", Storage::Object::TypeFile}, {"photo", Storage::Object::TypeFile},
                 {"album", Storage::Object::TypeFolder},  {"folder", Storage::Object::TypeFolder},
                 {"Folder", Storage::Object::TypeOther},  {"", Storage::Object::TypeOther}};
    for (const auto& c : cases) {
        // The id is built from the type, so the cases do not collide; the empty type gets the id
        // "item-".
        service.Add({std::string("item-") + c.type, "x", c.type, "root"});
        const auto object = provider->GetObjectByID(Wide(std::string("item-") + c.type));
        ASSERT_TRUE(object) << c.type;
        EXPECT_EQ(object->GetType(), c.kind) << c.type;
        // The typed getters return null when the kind differs. A "photo" comes back from
        // GetFileByID but not from GetFolderByID, and an object of the other kind comes back from
        // neither.
        EXPECT_EQ(static_cast<bool>(provider->GetFolderByID(object->GetID())),
                  c.kind == Storage::Object::TypeFolder);
        EXPECT_EQ(static_cast<bool>(provider->GetFileByID(object->GetID())),
                  c.kind == Storage::Object::TypeFile);
    }
}

TEST_F(OneDriveTest, RecordFieldsReachTheObject) {
    FakeCloudService::Item photo{"photo-1", "Sea.jpg", "photo", "root", 1234, "https://x/sea"};
    // The key is the image type: the thumbnail is taken from "album" and the preview from
    // "normal".
    photo.images = {{"album", "https://img/a"}, {"normal", "https://img/n"}};
    service.Add(photo);
    const auto file = provider->GetFileByID(L"photo-1");
    ASSERT_TRUE(file);
    EXPECT_EQ(W(file->GetName()), L"Sea.jpg");
    EXPECT_EQ(W(file->GetParentID()), L"root");
    EXPECT_EQ(file->GetSize(), 1234u);
    EXPECT_EQ(W(file->GetLink()), L"https://x/sea");
    EXPECT_EQ(W(file->GetThumbnail()), L"https://img/a");
    EXPECT_EQ(W(file->GetPreview()), L"https://img/n");
    // A default Time is what an unreadable date leaves, so a different value shows that the date
    // text was parsed.
    EXPECT_NE(file->GetCreationTime(), WexoUtils::Time());
    EXPECT_FALSE(file->IsLocal());

    const auto root = Root();
    EXPECT_TRUE(root->IsRoot());
    // Starts false so that the true seen below must have been set by GetParent. Null together with
    // true means there is no parent, as opposed to a failed request.
    bool ok = false;
    EXPECT_FALSE(root->GetParent(&ok));
    EXPECT_TRUE(ok);
    const auto parent = file->GetParent(&ok);
    ASSERT_TRUE(parent);
    EXPECT_EQ(W(parent->GetID()), L"root");
    EXPECT_EQ(root->GetObjectCount(), 1);
}

// Counts listing requests to tell a cached answer from a fresh one.
TEST_F(OneDriveTest, ListingIsCachedUntilClearCache) {
    service.Add({"f1", "a.txt", "file", "root"});
    const auto root = Root();
    std::vector<Provider::ObjectPtr> list;
    ASSERT_TRUE(root->GetObjects(list));
    ASSERT_EQ(list.size(), 1u);
    ASSERT_TRUE(root->GetObjects(list));
    EXPECT_EQ(service.Count("GET", "/v5.0/root/files"), 1);

    const std::string bytes = "hello";
    // An upload neither adds to the cached listing nor drops it: the next GetObjects still gives
    // one entry and sends no request.
    EXPECT_TRUE(
        root->Upload(L"b.txt", 5, WexoUtils::MemStream::CreateFromCopy(bytes.data(), 5), {}));
    ASSERT_TRUE(root->GetObjects(list));
    // The same vector was passed three times and still holds one entry, so a listing replaces the
    // contents instead of appending.
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(service.Count("GET", "/v5.0/root/files"), 1);

    // Needed to see the uploaded file: the next listing makes the second GET and finds both
    // entries.
    root->ClearCache();
    ASSERT_TRUE(root->GetObjects(list));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(service.Count("GET", "/v5.0/root/files"), 2);
}

TEST_F(OneDriveTest, AFailedListingLeavesTheCacheEmptyAndInvalid) {
    service.Add({"f1", "a.txt", "file", "root"});
    const auto root = Root();
    // The expected texts follow from the readers in reply_mapping.cpp. A reply without "data"
    // fails with no text, a list item that is the number 1 is a type mismatch, and so is a "from"
    // that is 7. For status 500 the text comes from the service.
    const struct {
        FakeCloudService::Switches spoil;
        std::wstring text;  // "*": any text
    } cases[] = {
        {{.listingWithoutData = true}, L""},
        {{.raw = R"({"data":[1]})"}, std::wstring(kTypeMismatch)},
        {{.raw = R"({"data":[{"id":"x","from":7}]})"}, std::wstring(kTypeMismatch)},
        {{.status = 500}, L"Scripted failure"},
        {{.html = true}, L"*"},
        {{.cut = true}, L"*"},
        {{.reset = true}, L"*"},
    };
    for (const auto& c : cases) {
        // A new provider and folder per case, so no listing cached by an earlier case can answer.
        std::unique_ptr<Provider> fresh = MakeProvider(settings);
        const auto folder = fresh->FetchFolder(L"root");
        ASSERT_TRUE(folder);
        // Set after the folder is fetched, so that the listing receives the spoiled reply.
        service.SetNext(c.spoil);
        std::vector<Provider::ObjectPtr> list;
        EXPECT_FALSE(folder->GetObjects(list));
        EXPECT_TRUE(list.empty());
        const std::wstring text = W(fresh->GetLastErrorMessage());
        if (c.text == L"*") {
            EXPECT_FALSE(text.empty());
        } else {
            EXPECT_EQ(text, c.text);
        }
        // Invalid: the next listing asks again and succeeds.
        ASSERT_TRUE(folder->GetObjects(list)) << W(fresh->GetLastErrorMessage());
        EXPECT_EQ(list.size(), 1u);
    }
    (void)root;
}

// "report.TXT" finds f1 and the folder d1 but not "report.txt.bak", which merely begins with it.
// Matches keep the order of the listing.
TEST_F(OneDriveTest, NameFiltersMatchWholeNamesIgnoringCase) {
    service.Add({"f1", "Report.txt", "file", "root"});
    service.Add({"f2", "report.txt.bak", "file", "root"});
    service.Add({"d1", "REPORT.TXT", "folder", "root"});
    service.Add({"d2", "Photos", "album", "root"});
    const auto root = Root();
    std::vector<Provider::ObjectPtr> objects;
    ASSERT_TRUE(root->GetObjectsByName(L"report.TXT", objects));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(W(objects[0]->GetID()), L"f1");
    EXPECT_EQ(W(objects[1]->GetID()), L"d1");

    std::vector<Ptr<Storage::File>> files;
    ASSERT_TRUE(root->GetFilesByName(L"REPORT.txt", files));
    // The folder with the same name is dropped here, because GetFilesByName filters by kind as
    // well.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(W(files[0]->GetID()), L"f1");
    ASSERT_TRUE(root->GetFiles(files));
    EXPECT_EQ(files.size(), 2u);

    std::vector<Ptr<Storage::Folder>> folders;
    ASSERT_TRUE(root->GetFolders(folders));
    // The album counts as a folder.
    EXPECT_EQ(folders.size(), 2u);
    // An empty name does not filter: all four entries come back.
    ASSERT_TRUE(root->GetObjectsByName(L"", objects));
    EXPECT_EQ(objects.size(), 4u);
    // All the filters above were answered from one cached listing.
    EXPECT_EQ(service.Count("GET", "/v5.0/root/files"), 1);
}

TEST_F(OneDriveTest, TrashAndForeignDestinationsAskNothing) {
    service.Add({"f1", "a.txt", "file", "root"});
    const auto file = provider->GetFileByID(L"f1");
    ASSERT_TRUE(file);
    // Taken after the file is fetched, so any request made by the refused calls below would raise
    // the count.
    const std::size_t before = service.Requests().size();
    EXPECT_FALSE(provider->GetKnownFolder(Storage::Trash));
    // A folder of some other provider.
    WexoTest::FakeStorageFolder foreign(nullptr, L"root", L"", GUID{1, 2, 3, {4}});
    // The foreign folder has the id "root", which is valid here too, so it must be its provider
    // identifier that gets it refused.
    EXPECT_FALSE(file->Copy(WexoUtils::comlike_wrap<Storage::Folder>(&foreign)));
    EXPECT_FALSE(file->Move(WexoUtils::comlike_wrap<Storage::Folder>(&foreign)));
    EXPECT_FALSE(file->Copy(nullptr));
    EXPECT_EQ(service.Requests().size(), before);
    // The folder lives on the stack, so each wrapper must have given back its reference; one left
    // over would later touch a dead object.
    EXPECT_EQ(foreign.References(), 1);
}

TEST_F(OneDriveTest, ChangesSendTheirVerbsAndBodies) {
    service.Add({"f1", "a.txt", "file", "root"});
    service.Add({"d1", "Docs", "folder", "root"});
    const auto root = Root();

    // A null description is sent as an empty text, not left out of the body.
    const auto created = root->CreateFolder(L"New", nullptr);
    ASSERT_TRUE(created) << Error();
    // A copy, so it stays as it is while later calls add requests.
    auto request = service.Requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v5.0/root?");
    EXPECT_EQ(request.body, R"({"name":"New","description":""})");
    EXPECT_EQ(W(created->GetParentID()), L"root");

    const auto file = provider->GetFileByID(L"f1");
    ASSERT_TRUE(file->Rename(L"b.txt"));
    request = service.Requests().back();
    EXPECT_EQ(request.method + " " + request.target + " " + request.body,
              R"(PUT /v5.0/f1? {"name":"b.txt"})");
    // Rename updates the object it is called on from the reply.
    EXPECT_EQ(W(file->GetName()), L"b.txt");

    const auto docs = provider->GetFolderByID(L"d1");
    const auto copy = file->Copy(docs);
    ASSERT_TRUE(copy) << Error();
    request = service.Requests().back();
    EXPECT_EQ(request.method + " " + request.target + " " + request.body,
              R"(COPY /v5.0/f1? {"destination":"d1"})");
    // Copy returns a new object that already carries the new parent.
    EXPECT_EQ(W(copy->GetParentID()), L"d1");

    ASSERT_TRUE(file->Move(docs));
    request = service.Requests().back();
    EXPECT_EQ(request.method + " " + request.body, R"(MOVE {"destination":"d1"})");
    EXPECT_EQ(service.Get("f1").parentId, "d1");
    // Move, unlike Rename, leaves the caller's object as it was: the service already has f1 under
    // d1 while this object still says "root". Fetch the file again to see its new parent.
    EXPECT_EQ(W(file->GetParentID()), L"root");

    // A folder asked to be created but answered as a file gives nothing.
    service.SetNext({.raw = R"({"id":"f9","type":"file"})"});
    EXPECT_FALSE(root->CreateFolder(L"x", L"y"));
    // Any JSON reply counts as renamed; the record stays when it reads as none.
    service.SetNext({.raw = "[1]"});
    EXPECT_TRUE(file->Rename(L"c.txt"));
    EXPECT_EQ(W(file->GetName()), L"b.txt");
    // Rename returned true and still left a text, so judge success by the result and not by the
    // text.
    EXPECT_EQ(Error(), std::wstring(kTypeMismatch));
}

TEST_F(OneDriveTest, DeleteReportsTheStatusText) {
    service.Add({"f1", "a.txt", "file", "root"});
    const auto file = provider->GetFileByID(L"f1");
    ASSERT_TRUE(file->Delete());
    EXPECT_EQ(LastTarget(), "/v5.0/f1?");
    EXPECT_FALSE(service.Has("f1"));
    EXPECT_TRUE(Error().empty());
    EXPECT_FALSE(file->Delete());
    // This is the HTTP status phrase. GetObjectByID, in contrast, reports the message inside the
    // error reply, such as "No such item: missing".
    EXPECT_EQ(Error(), L"Not Found");
}

// Records the progress calls and agrees to the first `allow` of them. With allow at 1 the first
// call makes the size 1 and returns true, the second makes it 2 and returns false.
struct Progress {
    bool Ask(uint64_t sent, uint64_t total) {
        calls.emplace_back(sent, total);
        return calls.size() <= allow;
    }
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    std::size_t allow = 1000;
};

TEST_F(OneDriveTest, UploadTargetBodyAndProgress) {
    provider->SetLanguage(0x040c);
    const auto root = Root();
    std::string bytes(2500, '\0');
    // 13 is odd, so the products run through all 256 byte values, nulls included; a body treated
    // as text would not survive the comparison below.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
    Progress progress;
    // The size passed is 0, yet the progress calls report 2500, so the total comes from the
    // stream. In the target the space becomes %20, the accented letter its two UTF-8 bytes %C3%A9,
    // and the plus sign %2B.
    const auto file =
        root->Upload(L"my r\u00e9sum\u00e9+1.txt", 0,
                     WexoUtils::MemStream::CreateFromCopy(bytes.data(), bytes.size()),
                     WexoUtils::BindRepeating(&Progress::Ask, WexoUtils::Unretained(&progress)));
    ASSERT_TRUE(file) << Error();
    EXPECT_EQ(service.Count(
                  "PUT", "/v5.0/root/files/my%20r%C3%A9sum%C3%A9%2B1.txt?overwrite=true&locale=fr"),
              1);
    // Second to last, because the upload sends one more request after the PUT.
    const auto put = service.Requests()[service.Requests().size() - 2];
    EXPECT_EQ(put.body, bytes);
    // Calls come in steps of 1024 bytes, starting at 0. The last one reports 2048, and the
    // remaining 452 bytes bring no further call.
    EXPECT_EQ(progress.calls,
              (std::vector<std::pair<uint64_t, uint64_t>>{{0, 2500}, {1024, 2500}, {2048, 2500}}));
    EXPECT_EQ(W(file->GetName()), L"my r\u00e9sum\u00e9+1.txt");
    EXPECT_EQ(file->GetSize(), 2500u);
}

TEST_F(OneDriveTest, UploadFailures) {
    const auto root = Root();
    const std::string bytes(3000, 'u');
    // Builds a new stream per upload, so that none starts where an earlier one stopped reading.
    auto data = [&] { return WexoUtils::MemStream::CreateFromCopy(bytes.data(), bytes.size()); };

    // Declined progress: a cancel, and the thread is told.
    Progress progress;
    // The body has 3000 bytes: the call at 0 is agreed to, the call at 1024 is declined and ends
    // the upload.
    progress.allow = 1;
    EXPECT_FALSE(
        root->Upload(L"a", 0, data(),
                     WexoUtils::BindRepeating(&Progress::Ask, WexoUtils::Unretained(&progress))));
    EXPECT_EQ(Error(), L"The operation was cancelled");
    EXPECT_EQ(service.Count("PUT", "/v5.0/root/files/"), 0);

    service.SetNext({.uploadNamesFolder = true});
    EXPECT_FALSE(root->Upload(L"b", 0, data(), {}));
    service.SetNext({.raw = "[1]"});
    EXPECT_FALSE(root->Upload(L"c", 0, data(), {}));
    service.SetNext({.raw = R"({"name":"no id"})"});
    EXPECT_FALSE(root->Upload(L"d", 0, data(), {}));
    // The text is the same as after the cancel above: a reply that names a folder, is an array or
    // lacks an id fails the upload without a mismatch text.
    EXPECT_EQ(Error(), L"The operation was cancelled");
    service.SetNext({.status = 507});
    EXPECT_FALSE(root->Upload(L"e", 0, data(), {}));
    EXPECT_EQ(Error(), L"Scripted failure");
}

TEST_F(OneDriveTest, DownloadIsIntactAndErrorsGiveNoContent) {
    FakeCloudService::Item big{"big", "big.bin", "file", "root"};
    // 64 MiB, which the service makes up from a pattern; each byte can be checked from its offset
    // alone.
    big.generatedSize = 64ull << 20;
    service.Add(big);
    const auto file = provider->GetFileByID(L"big");
    ASSERT_TRUE(file);
    WexoUtils::Stream stream = file->Download();
    ASSERT_TRUE(stream);
    EXPECT_EQ(LastTarget(), "/v5.0/big/content?");
    std::vector<char> chunk(1 << 16);
    uint64_t total = 0;
    bool intact = true;
    for (;;) {
        uint64_t got = 0;
        // Read may return false at the end of the data, but then it must have delivered nothing.
        // The loop ends on a zero count, not on the result.
        ASSERT_TRUE(stream.Read(chunk.data(), chunk.size(), got) || got == 0);
        if (got == 0) break;
        // Stops at the first wrong byte and reports once after the loop, instead of checking an
        // expectation for each of 67108864 bytes.
        for (uint64_t i = 0; i < got && intact; ++i) {
            intact = chunk[i] == WexoTest::HttpTestServer::PatternByte(total + i);
        }
        total += got;
    }
    EXPECT_TRUE(intact);
    EXPECT_EQ(total, 64ull << 20);
    // Lets go of the finished download before the next request is made.
    stream = WexoUtils::Stream();

    service.SetNext({.status = 404});
    EXPECT_FALSE(file->Download());
    EXPECT_EQ(Error(), L"Not Found");
}

TEST_F(OneDriveTest, ServiceTextsAndShapes) {
    // The first case spoils nothing: the service itself answers that the id is unknown. In the
    // last one the reply is an object, but its "from" is an array.
    const struct {
        FakeCloudService::Switches spoil;
        std::wstring text;
    } cases[] = {
        {{}, L"No such item: missing"},
        {{.raw = "[1,2]"}, std::wstring(kTypeMismatch)},
        {{.raw = R"({"id":"x","from":[]})"}, std::wstring(kTypeMismatch)},
    };
    for (const auto& c : cases) {
        service.SetNext(c.spoil);
        EXPECT_FALSE(provider->GetObjectByID(L"missing"));
        EXPECT_EQ(Error(), c.text);
    }
    // An HTML reply gives the parse error, and successes leave it in place.
    service.SetNext({.html = true});
    EXPECT_FALSE(provider->GetObjectByID(L"root"));
    const std::wstring parse = Error();
    EXPECT_FALSE(parse.empty());
    // Rules out that the phrase of a successful HTTP status was reported in place of the parse
    // error.
    EXPECT_NE(parse, L"OK");
    EXPECT_TRUE(provider->GetObjectByID(L"root"));
    EXPECT_EQ(Error(), parse);
}

TEST_F(OneDriveTest, EachThreadReadsItsOwnText) {
    std::wstring texts[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        // Captures i by value, since the loop goes on changing it. Each thread writes its own
        // slot, and join comes before the reads, so no lock is needed.
        threads[i] = std::thread([&, i] {
            const std::wstring id = L"missing-" + std::to_wstring(i);
            provider->GetObjectByID(id.c_str());
            texts[i] = Error();
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(texts[0], L"No such item: missing-0");
    EXPECT_EQ(texts[1], L"No such item: missing-1");
    // This thread made no failing call, so the workers' failures do not show here.
    EXPECT_TRUE(Error().empty());
}

TEST_F(OneDriveTest, AccountQuotaAndTokens) {
    Storage::UserAccountInfo user;
    ASSERT_TRUE(provider->GetUserAccount(user));
    EXPECT_EQ(W(user.userName), L"Ada Example");
    EXPECT_EQ(W(user.emailAddress), L"ada@example.net");
    EXPECT_EQ(LastTarget(), "/v5.0/me?");
    Storage::Quota quota;
    ASSERT_TRUE(provider->GetStorageQuota(quota));
    EXPECT_EQ(quota.total, 5368709120u);
    EXPECT_EQ(quota.available, 1073741824u);

    service.SetNext({.raw = "[]"});
    // The braces fill `available` first, so it holds 1. A failed read leaves the caller's values
    // alone.
    Storage::Quota untouched{1, 2};
    EXPECT_FALSE(provider->GetStorageQuota(untouched));
    EXPECT_EQ(untouched.available, 1u);

    // A token the service no longer takes: 401 and its message.
    service.SetToken("access-2");
    EXPECT_FALSE(provider->GetUserAccount(user));
    EXPECT_EQ(Error(), L"The access token has expired");
    EXPECT_TRUE(provider->Authenticate(L"refresh-1"));
    EXPECT_TRUE(provider->GetUserAccount(user));
}

TEST(OneDriveLogoutTest, NeedsNoNetwork) {
    // Points at loopback port 1 in place of the fake service, so Logout cannot succeed by way of a
    // server reply.
    ServiceSettings nowhere = DefaultServiceSettings();
    nowhere.restBase = L"http://127.0.0.1:1/v5.0/";
    nowhere.tokenUrl = L"http://127.0.0.1:1/oauth20_token.srf";
    Handler handler;
    g_pServiceSettingsOverride.store(&nowhere);
    std::unique_ptr<Storage::Provider> provider(
        Create(WexoUtils::Any(static_cast<WexoCloud::IAuthHandler*>(&handler))));
    g_pServiceSettingsOverride.store(nullptr);
    EXPECT_TRUE(provider->Logout());
    // Logout clears the token through the handler, which is what makes the next call open the
    // window.
    EXPECT_TRUE(handler.refreshToken.empty());
    // Without a refresh token the sign-in shows the window, which cancels: no request is made.
    EXPECT_FALSE(provider->GetKnownFolder(Storage::Root));
    EXPECT_EQ(handler.shown, 1);
    // A cancelled window leaves no error text, unlike a cancelled upload.
    EXPECT_TRUE(provider->GetLastErrorMessage().IsEmpty());
}

}  // namespace
