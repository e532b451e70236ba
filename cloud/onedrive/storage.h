// The provider-neutral face of cloud storage: the process-wide registry from a provider's GUID to
// its factory, and the interfaces every provider and its storage objects implement. Objects are
// counted and handed out in comlike_ptr; each keeps an uncounted pointer to its provider, which
// must outlive it.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "cloud/oauth/auth_handler.h"
#include "foundation/core/any.h"
#include "foundation/core/callback.h"
#include "foundation/core/ref_counted.h"
#include "foundation/core/singleton.h"
#include "foundation/core/time.h"
#include "foundation/streams/stream.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/win/guid.h"

namespace WexoCloud::Storage {

using String = WexoPlatform::WexoStringT<wchar_t>;

enum EKnownFolder : int32_t {
    Root = 0,
    Share = 1,
    Trash = 2,
    MyDocuments = 3,
    MyPhotos = 4,
    PublicDocuments = 5,
    CameraRoll = 6,
};

struct UserAccountInfo {
    String userName;
    String emailAddress;
};

struct Quota {
    uint64_t available = 0;
    uint64_t total = 0;
};

class Folder;
class File;
class Object;

class WEXO_EXPORT Provider {
public:
    virtual ~Provider() = default;
    // The text of the last failed call on the calling thread.
    virtual String GetLastErrorMessage() = 0;
    virtual void SetLanguage(uint16_t languageId) = 0;
    virtual AuthStatus::Result LoginWithRedirectUrl(const wchar_t* redirectUrl) = 0;
    virtual AuthStatus::Result Login() = 0;
    // True when the refresh token gave access.
    virtual bool Authenticate(const wchar_t* refreshToken) = 0;
    virtual bool Logout() = 0;
    virtual GUID GetID() = 0;
    virtual String GetName() = 0;
    virtual std::vector<EKnownFolder> GetKnownFolders() = 0;
    virtual WexoUtils::comlike_ptr<Folder> GetKnownFolder(EKnownFolder folder) = 0;
    virtual WexoUtils::comlike_ptr<Object> GetObjectByID(const wchar_t* id) = 0;
    // Null when the object is no folder.
    virtual WexoUtils::comlike_ptr<Folder> GetFolderByID(const wchar_t* id) = 0;
    // Null when the object is no file.
    virtual WexoUtils::comlike_ptr<File> GetFileByID(const wchar_t* id) = 0;
    virtual bool GetUserAccount(UserAccountInfo& out) = 0;
    virtual bool GetStorageQuota(Quota& out) = 0;
};

// Counted with atomic AddRef and Release; the last Release destroys the object.
class WEXO_EXPORT Object {
public:
    enum Type : int32_t { TypeFolder = 0, TypeFile = 1, TypeOther = 2 };

    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual ~Object() = default;
    virtual Type GetType() = 0;
    virtual GUID GetProviderID() = 0;
    // Not counted.
    virtual Provider* GetProvider() = 0;
    virtual String GetID() = 0;
    // Empty for a root.
    virtual String GetParentID() = 0;
    virtual String GetName() = 0;
    virtual String GetDescription() = 0;
    // Addresses of pictures; empty when there is none.
    virtual String GetThumbnail() = 0;
    virtual String GetPreview() = 0;
    virtual String GetLink() = 0;
    // A root has no parent: null with *ok true. Otherwise the provider fetches the parent, and
    // *ok tells whether that gave a folder.
    virtual WexoUtils::comlike_ptr<Folder> GetParent(bool* ok);
};

class WEXO_EXPORT FileSystemObject : public Object {
public:
    // 0 when unknown.
    virtual WexoUtils::Time GetCreationTime() = 0;
    virtual WexoUtils::Time GetModificationTime() = 0;
    virtual bool Delete() = 0;
    virtual bool Rename(const wchar_t* newName) = 0;
};

using ProgressCallback = WexoUtils::RepeatingCallback<bool(uint64_t sent, uint64_t total)>;

class WEXO_EXPORT Folder : public FileSystemObject {
public:
    // The next listing asks the service again.
    virtual void ClearCache() = 0;
    virtual bool GetObjects(std::vector<WexoUtils::comlike_ptr<Object>>& out) = 0;
    virtual bool GetFiles(std::vector<WexoUtils::comlike_ptr<File>>& out) = 0;
    virtual bool GetFolders(std::vector<WexoUtils::comlike_ptr<Folder>>& out) = 0;
    // The number of children the service reported.
    virtual int32_t GetObjectCount() = 0;
    virtual bool IsRoot() = 0;
    virtual WexoUtils::comlike_ptr<File> Upload(const wchar_t* name, uint64_t size,
                                                WexoUtils::Stream data,
                                                ProgressCallback progress) = 0;
    // Either text may be null.
    virtual WexoUtils::comlike_ptr<Folder> CreateFolder(const wchar_t* name,
                                                        const wchar_t* description) = 0;
    // A null or empty name lists all.
    virtual bool GetObjectsByName(const wchar_t* name,
                                  std::vector<WexoUtils::comlike_ptr<Object>>& out) = 0;
    virtual bool GetFilesByName(const wchar_t* name,
                                std::vector<WexoUtils::comlike_ptr<File>>& out) = 0;
    virtual bool GetFoldersByName(const wchar_t* name,
                                  std::vector<WexoUtils::comlike_ptr<Folder>>& out) = 0;
};

class WEXO_EXPORT File : public FileSystemObject {
public:
    virtual uint64_t GetSize() = 0;
    // Empty on failure.
    virtual WexoUtils::Stream Download() = 0;
    // Whether the content sits on this machine already; no caller asks it.
    virtual bool IsLocal() = 0;
    virtual WexoUtils::comlike_ptr<File> Copy(WexoUtils::comlike_ptr<Folder> destination) = 0;
    virtual bool Move(WexoUtils::comlike_ptr<Folder> destination) = 0;
};

// Answers a new provider owned by the caller, or null when it refuses the argument.
using ProviderFactory = Provider* (*)(const WexoUtils::Any& argument);

class WEXO_EXPORT ProviderRegistry {
public:
    // In registry order: by the 16 bytes of the GUID as it lies in memory.
    virtual std::vector<GUID> GetProviderIDs() = 0;
    // Null for an id not registered, or the factory's null.
    virtual Provider* CreateProvider(const GUID& id, const WexoUtils::Any& argument) = 0;
    // A second registration of an id is dropped, and so is a null factory.
    virtual void RegisterProvider(const GUID& id, ProviderFactory factory) = 0;

    // The process-wide registry, made on first use with the built-in providers registered.
    static ProviderRegistry* GetInst();

protected:
    ~ProviderRegistry() = default;
};

class WEXO_EXPORT ProviderRegistryImpl final
    : public ProviderRegistry,
      public WexoUtils::Singleton<ProviderRegistryImpl, 0> {
public:
    ProviderRegistryImpl() = default;

    std::vector<GUID> GetProviderIDs() override;
    Provider* CreateProvider(const GUID& id, const WexoUtils::Any& argument) override;
    void RegisterProvider(const GUID& id, ProviderFactory factory) override;

private:
    struct GuidBytesLess {
        bool operator()(const GUID& a, const GUID& b) const noexcept;
    };

    std::map<GUID, ProviderFactory, GuidBytesLess> factories_;
};

}  // namespace WexoCloud::Storage
