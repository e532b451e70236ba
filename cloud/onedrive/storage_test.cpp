#include "cloud/onedrive/storage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "tests/fake_storage_folder.h"

namespace {

using namespace WexoCloud::Storage;
using WexoUtils::Any;
using WexoUtils::comlike_ptr;

// Only the first field and the last byte vary, so two ids can be made to differ in a single byte.
GUID MakeGuid(uint32_t data1, uint8_t last = 0) {
    return GUID{data1, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, last}};
}

// Hands out a root folder for the id "root" and nothing else.
class FakeProvider final : public Provider {
public:
    explicit FakeProvider(WexoCloud::IAuthHandler* handler = nullptr) : handler(handler) {}
    String GetLastErrorMessage() override { return {}; }
    void SetLanguage(uint16_t) override {}
    WexoCloud::AuthStatus::Result LoginWithRedirectUrl(const wchar_t*) override {
        return WexoCloud::AuthStatus::Error;
    }
    WexoCloud::AuthStatus::Result Login() override { return WexoCloud::AuthStatus::Error; }
    bool Authenticate(const wchar_t*) override { return false; }
    bool Logout() override { return false; }
    GUID GetID() override { return MakeGuid(7); }
    String GetName() override { return L"fake"; }
    std::vector<EKnownFolder> GetKnownFolders() override { return {Root}; }
    comlike_ptr<Folder> GetKnownFolder(EKnownFolder) override { return nullptr; }
    comlike_ptr<Object> GetObjectByID(const wchar_t*) override { return nullptr; }
    comlike_ptr<Folder> GetFolderByID(const wchar_t* id) override {
        // Recorded before the answer is chosen, so lookups that fail show up too.
        asked.emplace_back(id);
        if (std::wstring(id) != L"root") return nullptr;
        return WexoUtils::comlike_take<Folder>(
            new WexoTest::FakeStorageFolder(this, L"folder", L""));
    }
    comlike_ptr<File> GetFileByID(const wchar_t*) override { return nullptr; }
    bool GetUserAccount(UserAccountInfo&) override { return false; }
    bool GetStorageQuota(Quota&) override { return false; }

    WexoCloud::IAuthHandler* handler;
    std::vector<std::wstring> asked;
};

int g_created = 0;

// The factory contract of a provider: exactly a non-null sign-in handler pointer.
Provider* HandlerFactory(const Any& argument) {
    // Counts calls, refused arguments included, so an unchanged count proves that the registry
    // never reached the factory.
    ++g_created;
    auto* handler = argument.TryGet<WexoCloud::IAuthHandler*>(nullptr);
    return handler ? new FakeProvider(handler) : nullptr;
}
// Leaves the provider's handler null, so a test can tell its product from that of HandlerFactory.
Provider* SecondFactory(const Any&) { return new FakeProvider(); }

class NullHandler final : public WexoCloud::IAuthHandler {
public:
    WexoCloud::AuthStatus::Result ShowAuth(const wchar_t*, int, int, Completion) override {
        return WexoCloud::AuthStatus::Cancel;
    }
    String GetRefreshToken() override { return {}; }
    void SetRefreshToken(const wchar_t*) override {}
};

TEST(ProviderRegistryTest, FirstRegistrationWinsAndIdsMatchExactly) {
    ProviderRegistryImpl registry;
    NullHandler handler;
    const GUID id = MakeGuid(0x42, 9);
    registry.RegisterProvider(id, HandlerFactory);
    registry.RegisterProvider(id, SecondFactory);
    registry.RegisterProvider(MakeGuid(0x43), nullptr);
    // One id remains: the repeated registration and the null factory were both dropped.
    EXPECT_EQ(registry.GetProviderIDs().size(), 1u);

    g_created = 0;
    // The caller owns the new provider, hence the unique_ptr.
    std::unique_ptr<Provider> provider(
        registry.CreateProvider(id, Any(static_cast<WexoCloud::IAuthHandler*>(&handler))));
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(static_cast<FakeProvider*>(provider.get())->handler, &handler);
    EXPECT_EQ(g_created, 1);

    // The id differs from the registered one only in its last byte, 8 instead of 9, and the count
    // below must stay at 1.
    EXPECT_EQ(registry.CreateProvider(MakeGuid(0x42, 8),
                                      Any(static_cast<WexoCloud::IAuthHandler*>(&handler))),
              nullptr);
    EXPECT_EQ(g_created, 1);

    // What the argument must hold: exactly a sign-in handler pointer that is not null.
    int other = 0;
    // The last entry holds the right address as a void*: the type stored in the Any decides, not
    // the pointer's value.
    const Any refused[] = {Any(), Any(&other), Any(static_cast<WexoCloud::IAuthHandler*>(nullptr)),
                           Any(static_cast<void*>(&handler))};
    for (const Any& argument : refused) EXPECT_EQ(registry.CreateProvider(id, argument), nullptr);
}

TEST(ProviderRegistryTest, IdsInTheOrderOfTheirBytes) {
    ProviderRegistryImpl registry;
    // Text order 00000001 < 00000100; in memory (little-endian) 00 01 00 00 < 01 00 00 00.
    const GUID one = MakeGuid(0x00000001), high = MakeGuid(0x00000100), mid = MakeGuid(0x00000080);
    // Registered in neither the expected order nor its reverse. In memory 0x80 is 80 00 00 00,
    // which comes last because the bytes compare as unsigned.
    for (const GUID& id : {one, high, mid}) registry.RegisterProvider(id, SecondFactory);
    const std::vector<GUID> ids = registry.GetProviderIDs();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0].Data1, 0x100u);
    EXPECT_EQ(ids[1].Data1, 0x1u);
    EXPECT_EQ(ids[2].Data1, 0x80u);
}

TEST(ProviderRegistryTest, TheProcessWideRegistryIsOne) {
    ProviderRegistry* registry = ProviderRegistry::GetInst();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(ProviderRegistry::GetInst(), registry);
}

TEST(StorageObjectTest, ParentOfARootIsNoneButFine) {
    FakeProvider provider;
    struct Case {
        const wchar_t* parent;
        bool folder;
        bool ok;
    };
    // An empty parent id means a root: no folder, yet no failure. "root" is found, and "gone" is
    // an id the provider does not know.
    for (const Case& c :
         {Case{L"", false, true}, Case{L"root", true, true}, Case{L"gone", false, false}}) {
        comlike_ptr<Folder> child = WexoUtils::comlike_take<Folder>(
            new WexoTest::FakeStorageFolder(&provider, L"folder", c.parent));
        // Starts as the opposite of the expected value, so the check passes only if GetParent
        // writes it.
        bool ok = !c.ok;
        comlike_ptr<Folder> parent = child->GetParent(&ok);
        EXPECT_EQ(static_cast<bool>(parent), c.folder) << c.parent;
        EXPECT_EQ(ok, c.ok) << c.parent;
        if (parent) {
            EXPECT_TRUE(parent->IsRoot());
        }
        // The result pointer is optional. This second call repeats the lookup, which is why each
        // id appears twice below; the empty id is never asked for.
        child->GetParent(nullptr);
    }
    EXPECT_EQ(provider.asked, (std::vector<std::wstring>{L"root", L"root", L"gone", L"gone"}));
}

}  // namespace
