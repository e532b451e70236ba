/*
 * Runs the managed classes over the real native OneDrive provider, with FakeCloudService answering
 * its requests and ManagedHandler in the caller's place at sign-in. The fixture points the
 * provider's service settings at the fake and builds a new service, handler and provider for each
 * test. The tests then check how failures become exceptions, how kinds and times are converted,
 * how changes and streams pass through, how sign-in travels over the bridge and back, and who
 * keeps the native provider alive. Several of them depend on the order of their steps, because
 * error text, tokens and items carry over from one step to the next.
 */
#include "cloud/managed/cloud_storage.h"

#include <gtest/gtest.h>

#include "cloud/onedrive/onedrive_provider.h"
#include "foundation/streams/mem_stream.h"
#include "foundation/streams/stream_bridge.h"
#include "platform/clr/managed_string.h"
#include "tests/fake_cloud_service.h"

namespace {

using namespace WexoInterop::CloudStorage;
using WexoTest::FakeCloudService;
namespace Clr = Platform::Clr;

std::u16string U(const std::string& text) { return std::u16string(text.begin(), text.end()); }
WexoPlatform::WexoStringT<wchar_t> Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end()).c_str();
}

// Answers its window with the scripted result, or plays the redirect through the callback.
class ManagedHandler final : public IAuthHandler {
public:
    // Each request is recorded first. With redirect set, that address goes to the callback in a
    // status left at success, and the native side's verdict is returned; otherwise answer goes
    // back as it is, even if it is no valid result.
    AuthStatus::Result ShowAuth(const Uri& uri, int width, int height, Callback callback) override {
        shown.push_back(uri.ToString());
        size = {width, height};
        if (!redirect.empty()) {
            AuthStatus status;
            status.navigateUri = Uri(redirect);
            return callback(status);
        }
        return answer;
    }
    std::u16string RefreshToken() override { return token; }
    void SetRefreshToken(std::u16string value) override { token = std::move(value); }

    std::u16string token = u"refresh-0";
    AuthStatus::Result answer = AuthStatus::cancel;
    std::u16string redirect;
    std::vector<std::u16string> shown;
    std::pair<int, int> size;
};

class ManagedCloudTest : public testing::Test {
protected:
    ManagedCloudTest() {
        settings = SkyDriveStorageProvider::DefaultServiceSettings();
        settings.restBase = Wide(service.RestBase());
        settings.tokenUrl = Wide(service.TokenUrl());
        settings.authorizeUrl = Wide(service.AuthorizeUrl());
        settings.redirectUri = L"https://login.example.net/done";
        provider = Make();
    }

    std::shared_ptr<Provider> Make() {
        // The override points into this fixture, so it is set only while the provider is created.
        // Left in place, it would dangle once the fixture is gone.
        SkyDriveStorageProvider::g_pServiceSettingsOverride.store(&settings);
        auto made = ProviderFactory::GetProvider(SkyDriveStorageProvider::kProviderID, handler);
        SkyDriveStorageProvider::g_pServiceSettingsOverride.store(nullptr);
        return made;
    }

    // Members are destroyed in reverse order, so the provider goes before the handler, the
    // settings and the fake service it talks to.
    FakeCloudService service;
    SkyDriveStorageProvider::ServiceSettings settings;
    std::shared_ptr<ManagedHandler> handler = std::make_shared<ManagedHandler>();
    std::shared_ptr<Provider> provider;
};

TEST_F(ManagedCloudTest, FailuresThrowByTheThreadsText) {
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->Name(), u"OneDrive");
    // A folder asked for as a file writes no text: nothing to say yet.
    EXPECT_THROW(provider->GetFileByID(u"root"), Clr::InvalidOperationException);
    // The text left by this failure is what turns the same GetFileByID call from
    // InvalidOperationException above into IOException below, so the order of the checks matters.
    try {
        provider->GetObjectByID(u"missing");
        FAIL();
    } catch (const Clr::IOException& e) {
        EXPECT_EQ(e.Message(), u"No such item: missing");
    }
    EXPECT_EQ(provider->LastErrorMessage(), u"No such item: missing");
    // Later silent failures report the earlier text.
    EXPECT_THROW(provider->GetFileByID(u"root"), Clr::IOException);
    // Trash is missing from the list below. It is within the range GetKnownFolder accepts, so it
    // is not replaced by Root and the lookup fails.
    EXPECT_THROW(provider->GetKnownFolder(KnownFolder::Trash), Clr::IOException);
    EXPECT_THROW(provider->SetUICulture(nullptr), Clr::ArgumentNullException);
    EXPECT_EQ(provider->KnownFolders(),
              (std::vector<KnownFolder>{KnownFolder::Root, KnownFolder::Share,
                                        KnownFolder::MyDocuments, KnownFolder::MyPhotos,
                                        KnownFolder::PublicDocuments, KnownFolder::CameraRoll}));
}

TEST_F(ManagedCloudTest, ObjectsOfEveryKindAndTheirValues) {
    // The type "Folder" with a capital is not taken for a folder, so the item comes back as Other:
    // a FileSystemObject but no Folder.
    FakeCloudService::Item odd{"odd", "Odd", "Folder", "root"};
    odd.created = "";
    // Past the last managed date once in UTC.
    odd.updated = "9999-12-31T23:00:00-0500";
    service.Add(odd);
    FakeCloudService::Item doc{"doc", "a.txt", "file", "root"};
    doc.updated = "2021-06-07T08:09:10.250+0200";
    service.Add(doc);
    const auto object = provider->GetObjectByID(u"odd");
    ASSERT_TRUE(std::dynamic_pointer_cast<FileSystemObject>(object));
    EXPECT_FALSE(std::dynamic_pointer_cast<Folder>(object));
    EXPECT_EQ(object->Type(), Object::ObjectType::Other);
    const Clr::DateTime timeZero(1601, 1, 1, 0, 0, 0, Clr::DateTimeKind::Utc);
    EXPECT_EQ(std::dynamic_pointer_cast<FileSystemObject>(object)->CreationTime(), timeZero);
    EXPECT_EQ(std::dynamic_pointer_cast<FileSystemObject>(object)->ModificationTime(), timeZero);
    const auto file = std::dynamic_pointer_cast<FileSystemObject>(provider->GetObjectByID(u"doc"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->CreationTime(), Clr::DateTime(2020, 1, 2, 3, 4, 5, Clr::DateTimeKind::Utc));
    const Clr::DateTime modified = file->ModificationTime();
    EXPECT_EQ(modified.Kind(), Clr::DateTimeKind::Utc);
    // 08:09:10 at +0200 is 06:09:10 in UTC, and 6 * 10000 + 9 * 100 + 10 = 60910.
    EXPECT_EQ(modified.Hour() * 10000 + modified.Minute() * 100 + modified.Second(), 60910);
    EXPECT_EQ(modified.Millisecond(), 250);
    EXPECT_FALSE(object->Thumbnail());
    EXPECT_THROW(object->Link(), UriFormatException);
    EXPECT_TRUE(std::dynamic_pointer_cast<File>(provider->GetObjectByID(u"doc")));

    const auto root = provider->GetKnownFolder(KnownFolder::Root);
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_TRUE(root->IsRoot());
    const auto objects = root->Objects();
    ASSERT_EQ(objects.size(), 2u);
    // The index checks rely on items coming back in the order they were added: odd, then doc.
    EXPECT_TRUE(std::dynamic_pointer_cast<FileSystemObject>(objects[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<File>(objects[1]));
    EXPECT_EQ(root->Files().size(), 1u);
    EXPECT_EQ(objects[1]->Parent()->ID(), u"root");
    EXPECT_EQ(objects[1]->ProviderID(), SkyDriveStorageProvider::kProviderID);
}

TEST_F(ManagedCloudTest, ChangesThroughTheManagedClasses) {
    const auto root = provider->GetFolderByID(u"root");
    const auto docs = root->CreateFolder(u"Docs", u"");
    ASSERT_TRUE(docs);
    EXPECT_EQ(docs->Name(), u"Docs");

    const std::string bytes(5000, 'q');
    auto data = std::make_shared<WexoInterop::StreamWrapper>(
        static_cast<IStream*>(WexoUtils::MemStream::CreateFromCopy(bytes.data(), bytes.size())));
    int64_t lastTotal = 0;
    const auto file = root->Upload(u"q.bin", 5000, data, [&](int64_t, int64_t total) {
        lastTotal = total;
        return true;
    });
    ASSERT_TRUE(file);
    EXPECT_EQ(lastTotal, 5000);
    EXPECT_EQ(file->Size(), 5000);

    {
        const auto stream = file->Download();
        std::vector<uint8_t> buffer(8000);
        int32_t total = 0;
        // Reads may come in pieces. The buffer is larger than the 5000 bytes, so the loop ends on
        // a read of 0 and surplus data would show up in the comparison.
        for (int32_t got; (got = stream->Read(buffer, total, 8000 - total)) > 0;) total += got;
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + total), bytes);
    }

    const auto copy = file->Copy(docs);
    EXPECT_EQ(copy->ParentID(), u"folder.1");
    file->Move(docs);
    EXPECT_THROW(file->Copy(nullptr), Clr::ArgumentNullException);
    EXPECT_THROW(file->Move(nullptr), Clr::ArgumentNullException);
    copy->Rename(u"r.bin");
    EXPECT_EQ(copy->Name(), u"r.bin");
    copy->Delete();
    // Deleting does not dispose the managed object, so the second call still reaches the native
    // side and fails there, with a text.
    EXPECT_THROW(copy->Delete(), Clr::IOException);

    // Declined progress: the upload is cancelled, and says so.
    data->Seek(0, Clr::SeekOrigin::Begin);
    try {
        // Progress is asked even for a size of 0, so a single refusal is enough to cancel.
        root->Upload(u"x", 0, data, [](int64_t, int64_t) { return false; });
        FAIL();
    } catch (const Clr::IOException& e) {
        EXPECT_EQ(e.Message(), u"The operation was cancelled");
    }
    // A download that fails throws with the status text.
    service.SetNext({.status = 404});
    EXPECT_THROW(file->Download(), Clr::IOException);
}

TEST_F(ManagedCloudTest, SignInThroughTheBridge) {
    // No refresh token: the window shows; an answer outside 0..3 counts as ignore.
    handler->token.clear();
    handler->answer = static_cast<AuthStatus::Result>(7);
    // The 7 passes through MapResult in the bridge, becomes ignore, 3, and comes out of Login as
    // LoginStatus::ignore.
    EXPECT_EQ(provider->Login(), LoginStatus::ignore);
    ASSERT_EQ(handler->shown.size(), 1u);
    EXPECT_TRUE(handler->shown[0].starts_with(U(service.AuthorizeUrl())));
    EXPECT_EQ(handler->size, (std::pair<int, int>{520, 770}));

    // The window reaches the redirect address: the code is exchanged, the refresh token kept.
    handler->redirect = u"https://login.example.net/done?code=c1";
    // The handler calls back with the redirect address, and the new refresh token returns through
    // SetRefreshToken, which is how it ends up in the handler.
    EXPECT_EQ(provider->Login(), LoginStatus::success);
    EXPECT_EQ(handler->token, u"refresh-1");
    EXPECT_TRUE(provider->GetFolderByID(u"root"));
    EXPECT_TRUE(provider->Logout());
    EXPECT_TRUE(handler->token.empty());

    // Here the redirect address is handed in directly. One with a code signs in; one with an error
    // yields a status and no exception.
    EXPECT_EQ(provider->Login(Uri(u"https://login.example.net/done?code=c2")),
              LoginStatus::success);
    EXPECT_EQ(provider->Login(Uri(u"https://login.example.net/done?error=denied")),
              LoginStatus::error);
    EXPECT_THROW(Uri(u"no address"), UriFormatException);
    EXPECT_THROW(Uri(u""), UriFormatException);
}

TEST_F(ManagedCloudTest, UnknownProvidersAndLifetimes) {
    // Two holders at this point: the fixture and the bridge inside the Owner. The failed
    // GetProvider makes a second bridge and drops it again; disposing both provider and root
    // destroys the first, which leaves 1.
    const long before = handler.use_count();
    EXPECT_EQ(ProviderFactory::GetProvider(GUID{1, 2, 3, {4}}, handler), nullptr);
    EXPECT_EQ(handler.use_count(), before);

    // Objects outlive their provider's disposal, which can come twice.
    const auto root = provider->GetFolderByID(u"root");
    service.Add({"doc", "a.txt", "file", "root"});
    provider->Dispose();
    provider->Dispose();
    EXPECT_THROW(provider->Name(), Clr::InvalidOperationException);
    // Root's share of the Owner keeps the native provider working. The files listed here are
    // temporaries that give their shares back when the statement ends, as the final count
    // requires.
    EXPECT_EQ(root->Files().size(), 1u);
    EXPECT_EQ(root->Files()[0]->Name(), u"a.txt");
    root->Dispose();
    root->Dispose();
    EXPECT_THROW(root->Name(), Clr::InvalidOperationException);
    // The last holder let go: the bridge went with the native provider.
    EXPECT_EQ(handler.use_count(), before - 1);
}

}  // namespace
