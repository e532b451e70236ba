// The managed face of cloud storage: a caller gets a provider by its GUID with a sign-in handler
// of its own, then signs in and works with folders and files. Each class wraps one native object
// of storage.h; a native failure throws Platform::Clr::IOException with the provider's text for
// the calling thread, or InvalidOperationException when there is none. The native provider and
// the sign-in bridge are shared by the Provider and every object made from it, and go with the
// last of them, so objects stay usable after their Provider was disposed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/managed/uri.h"
#include "cloud/onedrive/storage.h"
#include "platform/clr/date_time.h"
#include "platform/clr/stream.h"

namespace WexoInterop::CloudStorage {

struct CultureInfo {
    int32_t LCID = 0;
};

struct AuthStatus {
    enum Result : int32_t { success = 0, error = 1, cancel = 2, ignore = 3 };

    Result result = success;
    std::optional<Uri> navigateUri;
    std::u16string errorMessage;
};

enum class LoginStatus : int32_t { success = 0, error = 1, cancel = 2, ignore = 3 };

// The providers' own list: KnownFolder::Root and the others.
using KnownFolder = WexoCloud::Storage::EKnownFolder;

struct UserAccountInfo {
    std::u16string userName;
    std::u16string userEmail;
};

struct Quota {
    int64_t spaceAvailable = 0;
    int64_t spaceTotal = 0;
};

// Implemented by the caller. The callback is valid only while ShowAuth runs.
class WEXO_EXPORT IAuthHandler {
public:
    using Callback = std::function<AuthStatus::Result(AuthStatus)>;

    virtual ~IAuthHandler() = default;
    virtual AuthStatus::Result ShowAuth(const Uri& uri, int width, int height,
                                        Callback callback) = 0;
    virtual std::u16string RefreshToken() = 0;
    virtual void SetRefreshToken(std::u16string token) = 0;
};

// The native sign-in handler over the caller's managed one.
class WEXO_EXPORT AuthHandler final : public WexoCloud::IAuthHandler {
public:
    // Hands the native completion to managed code; valid while one ShowAuth call runs.
    class CallbackWrapper {
    public:
        explicit CallbackWrapper(Completion* callback) : m_pCallback(callback) {}
        AuthStatus::Result Callback(AuthStatus status);

    private:
        Completion* m_pCallback;
    };

    explicit AuthHandler(std::shared_ptr<CloudStorage::IAuthHandler> handler)
        : handler_(std::move(handler)) {}
    virtual ~AuthHandler() = default;

    WexoCloud::AuthStatus::Result ShowAuth(const wchar_t* uri, int width, int height,
                                           Completion callback) override;
    WexoPlatform::WexoStringT<wchar_t> GetRefreshToken() override;
    void SetRefreshToken(const wchar_t* token) override;

private:
    std::shared_ptr<CloudStorage::IAuthHandler> handler_;
};

namespace details {
// The native provider with its bridge; the provider goes first.
struct Owner {
    std::unique_ptr<AuthHandler> bridge;
    std::unique_ptr<WexoCloud::Storage::Provider> provider;
    ~Owner() { provider.reset(); }
};
}  // namespace details

class Folder;

class WEXO_EXPORT Object {
public:
    enum class ObjectType : int32_t { Folder = 0, File = 1, Other = 2 };

    Object(WexoCloud::Storage::Object* object, std::shared_ptr<details::Owner> owner);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Lets go of the native object; a second call does nothing. Members throw
    // InvalidOperationException afterwards.
    void Dispose();

    ObjectType Type();
    GUID ProviderID();
    std::u16string ID();
    std::u16string ParentID();
    std::u16string Name();
    std::u16string Description();
    // Null when there is none.
    std::optional<Uri> Thumbnail();
    std::optional<Uri> Preview();
    // Throws UriFormatException when the item has no link.
    Uri Link();
    // Null for a root.
    std::shared_ptr<Folder> Parent();

protected:
    WexoCloud::Storage::Object* Native();
    [[noreturn]] void ThrowException();
    const std::shared_ptr<details::Owner>& Owner() const { return owner_; }

private:
    WexoCloud::Storage::Object* m_pObject;
    std::shared_ptr<details::Owner> owner_;
};

class WEXO_EXPORT FileSystemObject : public Object {
public:
    using Object::Object;
    // UTC; 1601-01-01 for an item without that time or with one past 9999.
    Platform::Clr::DateTime CreationTime();
    Platform::Clr::DateTime ModificationTime();
    void Delete();
    void Rename(const std::u16string& newName);

protected:
    WexoCloud::Storage::FileSystemObject* GetFileSystemObject();
};

class File;

class WEXO_EXPORT Folder : public FileSystemObject {
public:
    using Progress = std::function<bool(int64_t sent, int64_t total)>;

    using FileSystemObject::FileSystemObject;
    void ClearCache();
    std::vector<std::shared_ptr<Object>> Objects();
    std::vector<std::shared_ptr<Folder>> Folders();
    std::vector<std::shared_ptr<File>> Files();
    int32_t ObjectCount();
    bool IsRoot();
    // The callback may be empty.
    std::shared_ptr<File> Upload(const std::u16string& fileName, int64_t fileSize,
                                 Platform::Clr::StreamRef fileData, Progress callback);
    std::shared_ptr<Folder> CreateFolder(const std::u16string& folderName,
                                         const std::u16string& folderDescription);
    std::vector<std::shared_ptr<Object>> GetObjectsByName(const std::u16string& objectName);
    std::vector<std::shared_ptr<File>> GetFilesByName(const std::u16string& fileName);
    std::vector<std::shared_ptr<Folder>> GetFoldersByName(const std::u16string& folderName);

    WexoCloud::Storage::Folder* GetFolder();
};

class WEXO_EXPORT File : public FileSystemObject {
public:
    using FileSystemObject::FileSystemObject;
    int64_t Size();
    // A managed stream over the content.
    Platform::Clr::StreamRef Download();
    // Throw ArgumentNullException for a null destination.
    std::shared_ptr<File> Copy(const std::shared_ptr<Folder>& destination);
    void Move(const std::shared_ptr<Folder>& destination);

protected:
    WexoCloud::Storage::File* GetFile();
};

class WEXO_EXPORT Provider {
public:
    explicit Provider(std::shared_ptr<details::Owner> owner);
    ~Provider();
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    // Lets go of the provider's share; a second call does nothing.
    void Dispose();

    GUID ID();
    std::u16string Name();
    std::vector<KnownFolder> KnownFolders();
    std::shared_ptr<Folder> GetKnownFolder(KnownFolder folder);
    std::shared_ptr<Object> GetObjectByID(const std::u16string& id);
    std::shared_ptr<Folder> GetFolderByID(const std::u16string& id);
    std::shared_ptr<File> GetFileByID(const std::u16string& id);
    UserAccountInfo UserAccount();
    Quota StorageQuota();
    std::u16string LastErrorMessage();
    LoginStatus Login(const Uri& redirectURL);
    LoginStatus Login();
    bool Authenticate(const std::u16string& token);
    bool Logout();
    // Throws ArgumentNullException for null.
    void SetUICulture(const CultureInfo* cultureInfo);

private:
    WexoCloud::Storage::Provider* Native();
    [[noreturn]] void ThrowException();

    std::shared_ptr<details::Owner> owner_;
};

class WEXO_EXPORT ProviderFactory {
public:
    // Null for an id no provider is registered under.
    static std::shared_ptr<Provider> GetProvider(const GUID& providerId,
                                                 std::shared_ptr<IAuthHandler> handler);
};

}  // namespace WexoInterop::CloudStorage
