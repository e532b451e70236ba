// Cloud storage through the managed classes against a fake service started in this process:
// signs in with a scripted handler, then lists, makes a folder, uploads, downloads and deletes.
// Run by tools/demo; its output is checked against golden/cloud-demo.txt.
#include <cstdio>
#include <string>
#include <vector>

#include "cloud/managed/cloud_storage.h"
#include "cloud/onedrive/onedrive_provider.h"
#include "foundation/streams/mem_stream.h"
#include "foundation/streams/stream_bridge.h"
#include "tests/fake_cloud_service.h"

namespace {

using namespace WexoInterop::CloudStorage;

// Keeps ASCII and writes one question mark for each other UTF-16 unit, so a character made of a
// surrogate pair gives two.
std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Plays the sign-in window: it "reaches" the redirect address with a code at once.
class ScriptedHandler final : public IAuthHandler {
public:
    // Ignores the address and the window size, and runs the callback before returning. The
    // callback's result is handed back as the result of the sign-in.
    AuthStatus::Result ShowAuth(const Uri&, int, int, Callback callback) override {
        std::printf("sign-in window shown\n");
        AuthStatus status;
        status.navigateUri = Uri(u"http://localhost/oauth20_redirect?code=demo");
        return callback(status);
    }
    std::u16string RefreshToken() override { return token_; }
    void SetRefreshToken(std::u16string token) override { token_ = std::move(token); }

private:
    // Held in memory only, so it is empty at the start of each run and lost with the handler.
    std::u16string token_;
};

void List(Folder& folder) {
    std::printf("ls %s\n", Utf8(folder.Name()).c_str());
    for (const auto& child : folder.Objects()) {
        const bool isFolder = child->Type() == Object::ObjectType::Folder;
        std::printf("  %-6s %s\n", isFolder ? "folder" : "file", Utf8(child->Name()).c_str());
    }
}

}  // namespace

int main() {
    WexoTest::FakeCloudService service;
    service.Add({"folder.notes", "Notes", "folder", "root"});
    service.Add({"file.todo", "todo.txt", "file", "root", 12});

    SkyDriveStorageProvider::ServiceSettings settings =
        SkyDriveStorageProvider::DefaultServiceSettings();
    // Widens byte by byte, which gives the right text for ASCII only.
    const auto wide = [](const std::string& text) {
        return SkyDriveStorageProvider::String(std::wstring(text.begin(), text.end()).c_str());
    };
    settings.restBase = wide(service.RestBase());
    settings.authorizeUrl = wide(service.AuthorizeUrl());
    settings.tokenUrl = wide(service.TokenUrl());
    // The override is a pointer to a local variable, so settings must outlive its use by the
    // provider. The normal end of main and the catch block both store null again.
    SkyDriveStorageProvider::g_pServiceSettingsOverride.store(&settings);

    try {
        const auto provider = ProviderFactory::GetProvider(SkyDriveStorageProvider::kProviderID,
                                                           std::make_shared<ScriptedHandler>());
        if (!provider) return 1;
        // Login runs while the arguments are evaluated, so the line printed by ShowAuth comes out
        // before this one.
        std::printf("provider %s: %s\n", Utf8(provider->Name()).c_str(),
                    provider->Login() == LoginStatus::success ? "signed in" : "not signed in");

        const auto root = provider->GetKnownFolder(KnownFolder::Root);
        List(*root);

        const auto made = root->CreateFolder(u"Drafts", u"");
        std::printf("mkdir %s\n", Utf8(made->Name()).c_str());

        // 27 bytes with the newline; this is the size passed to Upload.
        const std::string text = "Hello from the cloud demo.\n";
        auto data = std::make_shared<WexoInterop::StreamWrapper>(
            static_cast<IStream*>(WexoUtils::MemStream::CreateFromCopy(text.data(), text.size())));
        const auto file = made->Upload(u"hello.txt", static_cast<int64_t>(text.size()), data, {});
        std::printf("put %s (%lld bytes)\n", Utf8(file->Name()).c_str(),
                    static_cast<long long>(file->Size()));

        std::string back;
        {
            const auto stream = file->Download();
            std::vector<uint8_t> buffer(4096);
            // Each read fills the buffer from its start again, so just the first got bytes are
            // new. A result of zero or less ends the loop. The stream goes out of scope before the
            // file is deleted.
            for (int32_t got; (got = stream->Read(buffer, 0, 4096)) > 0;) {
                back.append(buffer.begin(), buffer.begin() + got);
            }
        }
        // The format has no newline of its own because the downloaded text ends with one.
        std::printf("get %s: %s", Utf8(file->Name()).c_str(), back.c_str());

        file->Delete();
        std::printf("rm %s\n", Utf8(file->Name()).c_str());
        // The root was listed before Drafts was made, and Drafts has since gained and lost a file.
        // Clearing the cached contents first lets both listings show the present state.
        made->ClearCache();
        List(*made);
        root->ClearCache();
        List(*root);
    } catch (const Platform::Clr::Exception& e) {
        std::printf("failed: %s\n", e.what());
        SkyDriveStorageProvider::g_pServiceSettingsOverride.store(nullptr);
        return 1;
    }
    SkyDriveStorageProvider::g_pServiceSettingsOverride.store(nullptr);
    return 0;
}
