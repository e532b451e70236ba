// The OneDrive cloud-storage provider: the storage interfaces over the service's REST interface
// (JSON replies, read by reply_mapping.h), signed in by the OAuth2 client it derives from. Every
// call blocks on the caller's thread. The text of the last failure is kept per thread and per
// provider; successes never clear it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "cloud/oauth/oauth2.h"
#include "cloud/onedrive/reply_mapping.h"
#include "cloud/onedrive/storage.h"
#include "foundation/core/thread_lock.h"

namespace SkyDriveStorageProvider {

inline constexpr GUID kProviderID = {
    0x15baa3d5, 0xb06b, 0x462a, {0x8b, 0x8b, 0x35, 0x68, 0xa5, 0x06, 0x9b, 0xa7}};
inline constexpr wchar_t kProviderName[] = L"OneDrive";

// Where the service lives and who the client is. The REST base ends in "/v5.0/".
struct ServiceSettings {
    String restBase;
    String authorizeUrl;
    String tokenUrl;
    String redirectUri;
    String clientId;
    // Empty by default: a deployment supplies its own.
    String clientSecret;
};

WEXO_EXPORT ServiceSettings DefaultServiceSettings();
// Read by Create: the settings of new providers while set; empty by default. The record must
// outlive the providers made while it is set.
WEXO_EXPORT extern std::atomic<const ServiceSettings*> g_pServiceSettingsOverride;

// The locale name of a Windows language identifier ("" for 0x400, 0x800 and unknown languages).
WEXO_EXPORT String GetLocaleName(uint16_t language);

// Null unless the argument holds a non-null IAuthHandler*; the caller owns the provider.
WEXO_EXPORT WexoCloud::Storage::Provider* Create(const WexoUtils::Any& argument);

class Folder;

class WEXO_EXPORT Provider final : public WexoCloud::Storage::Provider,
                                   public WexoCloud::OAuth2::Service {
public:
    using ObjectPtr = WexoUtils::comlike_ptr<WexoCloud::Storage::Object>;
    using Parameters = WexoCloud::OAuth2::ParameterList;

    Provider(WexoCloud::IAuthHandler* handler, const ServiceSettings& settings);
    ~Provider() override;

    String GetLastErrorMessage() override;
    void SetLanguage(uint16_t languageId) override;
    WexoCloud::AuthStatus::Result LoginWithRedirectUrl(const wchar_t* redirectUrl) override;
    WexoCloud::AuthStatus::Result Login() override;
    bool Authenticate(const wchar_t* refreshToken) override;
    bool Logout() override;
    GUID GetID() override { return kProviderID; }
    String GetName() override { return kProviderName; }
    std::vector<WexoCloud::Storage::EKnownFolder> GetKnownFolders() override;
    WexoUtils::comlike_ptr<WexoCloud::Storage::Folder> GetKnownFolder(
        WexoCloud::Storage::EKnownFolder folder) override;
    ObjectPtr GetObjectByID(const wchar_t* id) override;
    WexoUtils::comlike_ptr<WexoCloud::Storage::Folder> GetFolderByID(const wchar_t* id) override;
    WexoUtils::comlike_ptr<WexoCloud::Storage::File> GetFileByID(const wchar_t* id) override;
    bool GetUserAccount(WexoCloud::Storage::UserAccountInfo& out) override;
    bool GetStorageQuota(WexoCloud::Storage::Quota& out) override;

    void AddAuthorizeParameters(Parameters& parameters) override;

    // The REST base, path, "/" and subpath when there is one, then the parameters and the locale
    // as a query (always at least "?").
    String MakeUrl(const wchar_t* path, const wchar_t* subpath, Parameters parameters) const;
    String GetLocaleName() const { return SkyDriveStorageProvider::GetLocaleName(language_); }
    void AddLocaleParameter(Parameters& parameters) const;
    // The error reply's "message", else empty.
    static String ReadErrorMessage(const WexoUtils::Any& reply);

    // The JSON request road: null on failure, with the thread's error text set.
    std::shared_ptr<Json::Variant> SendJson(const wchar_t* verb, const String& url,
                                            const WexoUtils::Any* body);
    ObjectPtr FetchObject(const wchar_t* id);
    WexoUtils::comlike_ptr<Folder> FetchFolder(const wchar_t* id);
    ObjectPtr CreateObject(const ObjectInfo& record);
    // The calling thread's error text for this provider.
    String& ErrorText();

private:
    const uint64_t serial_;
    String restBase_;
    uint16_t language_ = 0x0400;
};

// Slots 0 to 17 over a record, for the three kinds of storage objects.
template <class T>
class FileSystemObject : public T {
public:
    FileSystemObject(const ObjectInfo& record, Provider* provider)
        : record_(record), provider_(provider) {}

    void AddRef() override { count_.fetch_add(1, std::memory_order_relaxed); }
    void Release() override {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    GUID GetProviderID() override { return provider_->GetID(); }
    WexoCloud::Storage::Provider* GetProvider() override { return provider_; }
    String GetID() override { return record_.id; }
    String GetParentID() override { return record_.parentId; }
    String GetName() override { return record_.name; }
    String GetDescription() override { return record_.description; }
    String GetThumbnail() override { return Image(L"album"); }
    String GetPreview() override { return Image(L"normal"); }
    String GetLink() override { return record_.link; }
    WexoUtils::Time GetCreationTime() override { return record_.created; }
    WexoUtils::Time GetModificationTime() override { return record_.updated; }
    bool Delete() override;
    bool Rename(const wchar_t* newName) override;

    const ObjectInfo& GetRecord() const { return record_; }

protected:
    String Image(const wchar_t* type) const {
        const auto where = record_.images.find(type);
        return where == record_.images.end() ? String() : where->second.source;
    }

    std::atomic<uint32_t> count_{1};
    ObjectInfo record_;
    Provider* provider_;
};

class WEXO_EXPORT Object final : public FileSystemObject<WexoCloud::Storage::FileSystemObject> {
public:
    using FileSystemObject::FileSystemObject;
    Type GetType() override { return TypeOther; }
};

class WEXO_EXPORT File final : public FileSystemObject<WexoCloud::Storage::File> {
public:
    using FileSystemObject::FileSystemObject;
    Type GetType() override { return TypeFile; }
    uint64_t GetSize() override { return record_.size; }
    // The body of a successful reply; an error reply gives an empty stream and its status text.
    WexoUtils::Stream Download() override;
    bool IsLocal() override { return false; }
    WexoUtils::comlike_ptr<WexoCloud::Storage::File> Copy(
        WexoUtils::comlike_ptr<WexoCloud::Storage::Folder> destination) override;
    // Keeps this record as it was.
    bool Move(WexoUtils::comlike_ptr<WexoCloud::Storage::Folder> destination) override;

private:
    Provider::ObjectPtr CopyOrMove(const wchar_t* verb,
                                   WexoUtils::comlike_ptr<WexoCloud::Storage::Folder> destination);
};

class WEXO_EXPORT Folder final : public FileSystemObject<WexoCloud::Storage::Folder>,
                                 public Lockable {
public:
    using FileSystemObject::FileSystemObject;
    ~Folder() override = default;

    Type GetType() override { return TypeFolder; }
    void ClearCache() override { cacheValid_.store(false); }
    bool GetObjects(std::vector<Provider::ObjectPtr>& out) override;
    bool GetFiles(std::vector<WexoUtils::comlike_ptr<WexoCloud::Storage::File>>& out) override;
    bool GetFolders(std::vector<WexoUtils::comlike_ptr<WexoCloud::Storage::Folder>>& out) override;
    int32_t GetObjectCount() override { return record_.count; }
    bool IsRoot() override { return record_.parentId.IsEmpty(); }
    WexoUtils::comlike_ptr<WexoCloud::Storage::File> Upload(
        const wchar_t* name, uint64_t size, WexoUtils::Stream data,
        WexoCloud::Storage::ProgressCallback progress) override;
    WexoUtils::comlike_ptr<WexoCloud::Storage::Folder> CreateFolder(
        const wchar_t* name, const wchar_t* description) override;
    bool GetObjectsByName(const wchar_t* name, std::vector<Provider::ObjectPtr>& out) override;
    bool GetFilesByName(
        const wchar_t* name,
        std::vector<WexoUtils::comlike_ptr<WexoCloud::Storage::File>>& out) override;
    bool GetFoldersByName(
        const wchar_t* name,
        std::vector<WexoUtils::comlike_ptr<WexoCloud::Storage::Folder>>& out) override;

private:
    std::vector<Provider::ObjectPtr> cache_;
    // Written without the lock by ClearCache.
    std::atomic<bool> cacheValid_{false};
};

}  // namespace SkyDriveStorageProvider
