/*
 * Turns managed calls into calls on the native storage interfaces and brings the results back as
 * managed values and objects. A typical method fetches its native pointer through Native, which
 * throws once the object was disposed, makes the call, and on failure ends in ThrowFor, which
 * picks the exception by the provider's last error text. Returned objects are wrapped by Convert,
 * ConvertObject or ConvertList, which pass on the shared Owner so the native provider is not
 * destroyed before them. Sign-in runs the other way: the native provider calls AuthHandler, which
 * forwards to the caller's handler.
 */
#include "cloud/managed/cloud_storage.h"

#include "foundation/streams/stream_bridge.h"
#include "platform/clr/managed_string.h"

namespace WexoInterop::CloudStorage {

namespace Storage = WexoCloud::Storage;
using NativeString = WexoPlatform::WexoStringT<wchar_t>;
using Platform::Clr::DateTime;

namespace {

std::u16string ConvertString(const NativeString& text) {
    return Platform::Clr::ToManaged(std::wstring_view(text.GetString(), text.GetLength()));
}

NativeString ConvertString(const std::u16string& text) {
    const std::wstring wide = Platform::Clr::FromManaged(text);
    return NativeString(wide.c_str(), static_cast<int32_t>(wide.size()));
}

// Keeps results from either side within the four known values: 0, 1 and 2 pass as they are and
// everything else becomes ignore. So 2 stays cancel, while 7 or -1 turns into ignore.
template <class T>
AuthStatus::Result MapResult(T value) {
    const auto result = static_cast<int32_t>(value);
    return result >= 0 && result <= 2 ? static_cast<AuthStatus::Result>(result)
                                      : AuthStatus::ignore;
}

// The text is read without being cleared, so a failure that writes none of its own is reported
// with whatever an earlier one left. Without a provider there is nothing to ask, and the choice
// falls to InvalidOperationException.
[[noreturn]] void ThrowFor(Storage::Provider* provider) {
    const NativeString text = provider ? provider->GetLastErrorMessage() : NativeString();
    if (!text.IsEmpty()) throw Platform::Clr::IOException(ConvertString(text));
    throw Platform::Clr::InvalidOperationException(u"");
}

[[noreturn]] void ThrowDisposed() {
    throw Platform::Clr::InvalidOperationException(u"The object was disposed.");
}

// The managed object of the handle's kind; it takes a reference of its own.
std::shared_ptr<Object> ConvertObject(const WexoUtils::comlike_ptr<Storage::Object>& object,
                                      const std::shared_ptr<details::Owner>& owner) {
    if (!object) return nullptr;
    // The class chosen here decides which native interface the methods later cast to without a
    // check, so a kind may map only to a class whose casts hold for it. An unknown kind gets the
    // plain Object.
    switch (object->GetType()) {
        case Storage::Object::TypeFolder:
            return std::make_shared<Folder>(object.get(), owner);
        case Storage::Object::TypeFile:
            return std::make_shared<File>(object.get(), owner);
        case Storage::Object::TypeOther:
            return std::make_shared<FileSystemObject>(object.get(), owner);
        default:
            return std::make_shared<Object>(object.get(), owner);
    }
}

template <class Managed, class Native>
std::shared_ptr<Managed> Convert(const WexoUtils::comlike_ptr<Native>& object,
                                 const std::shared_ptr<details::Owner>& owner) {
    return object ? std::make_shared<Managed>(object.get(), owner) : nullptr;
}

template <class Managed, class Native>
std::vector<std::shared_ptr<Managed>> ConvertList(
    const std::vector<WexoUtils::comlike_ptr<Native>>& list,
    const std::shared_ptr<details::Owner>& owner) {
    std::vector<std::shared_ptr<Managed>> out;
    out.reserve(list.size());
    // Order and length are kept, and a null item becomes a null entry. Only a list of plain
    // Objects can mix kinds and needs a choice per item.
    for (const auto& item : list) {
        if constexpr (std::is_same_v<Managed, Object>) {
            out.push_back(ConvertObject(item, owner));
        } else {
            out.push_back(Convert<Managed>(item, owner));
        }
    }
    return out;
}

// File times count 100-nanosecond steps from 1601 and managed ticks count from year 1, so the
// highest file time that fits is kMaxTicks less the distance between the two. For example,
// 9999-12-31T23:00 at -0500 is 04:00 of the next day in UTC, past that limit, so it becomes file
// time 0, 1601-01-01.
DateTime ToDateTime(WexoUtils::Time time) {
    const auto fileTime = static_cast<int64_t>(time.ToFileTime(WexoUtils::TimeZone::UTC));
    // A reply's time past the last managed date (9999-12-31 with a zone west of UTC) reads as no
    // time, as a missing one does, instead of failing the call.
    const bool held = fileTime >= 0 && fileTime <= DateTime::kMaxTicks - DateTime::kFileTimeEpoch;
    return DateTime::FromFileTimeUtc(held ? fileTime : 0);
}

// The managed progress function behind the native send callback; empty answers true.
struct ProgressCallbackWrapper {
    bool Call(uint64_t sent, uint64_t total) {
        return !callback || callback(static_cast<int64_t>(sent), static_cast<int64_t>(total));
    }
    Folder::Progress callback;
};

}  // namespace

// Sign-in bridge.

AuthStatus::Result AuthHandler::CallbackWrapper::Callback(AuthStatus status) {
    // Results pass through MapResult on the way in and on the way out, so neither side sees a
    // number outside 0 to 3. The enum cast goes by number and needs both enums to keep the same
    // values.
    WexoCloud::AuthStatus native;
    native.result = static_cast<WexoCloud::AuthStatus::Result>(MapResult(status.result));
    if (status.navigateUri) native.navigateUri = ConvertString(status.navigateUri->ToString());
    native.errorMessage = ConvertString(status.errorMessage);
    return MapResult((*m_pCallback)(native));
}

WexoCloud::AuthStatus::Result AuthHandler::ShowAuth(const wchar_t* uri, int width, int height,
                                                    Completion callback) {
    // The wrapper points at this call's own callback parameter and the lambda refers to the
    // wrapper, all on this stack frame. A handler that kept the lambda after returning would call
    // into dead memory, so it has to finish with it first.
    CallbackWrapper wrapper(&callback);
    const Uri address(ConvertString(NativeString(uri ? uri : L"")));
    const AuthStatus::Result result = handler_->ShowAuth(
        address, width, height, [&wrapper](AuthStatus status) { return wrapper.Callback(status); });
    return static_cast<WexoCloud::AuthStatus::Result>(MapResult(result));
}

NativeString AuthHandler::GetRefreshToken() { return ConvertString(handler_->RefreshToken()); }

void AuthHandler::SetRefreshToken(const wchar_t* token) {
    handler_->SetRefreshToken(ConvertString(NativeString(token ? token : L"")));
}

// Object.

Object::Object(Storage::Object* object, std::shared_ptr<details::Owner> owner)
    : m_pObject(object), owner_(std::move(owner)) {
    if (m_pObject) m_pObject->AddRef();
}

Object::~Object() { Dispose(); }

void Object::Dispose() {
    // The pointer is cleared along with the Release, so a repeated call, such as the destructor's
    // after an explicit Dispose, finds null and skips it. The owner goes last, so the native
    // provider is still alive during Release.
    if (Storage::Object* object = std::exchange(m_pObject, nullptr)) object->Release();
    owner_.reset();
}

Storage::Object* Object::Native() {
    if (!m_pObject) ThrowDisposed();
    return m_pObject;
}

// Asks the object's own native provider, and must run on the thread that made the failing call,
// since the text is kept per thread.
void Object::ThrowException() { ThrowFor(Native()->GetProvider()); }

Object::ObjectType Object::Type() { return static_cast<ObjectType>(Native()->GetType()); }
GUID Object::ProviderID() { return Native()->GetProviderID(); }
std::u16string Object::ID() { return ConvertString(Native()->GetID()); }
std::u16string Object::ParentID() { return ConvertString(Native()->GetParentID()); }
std::u16string Object::Name() { return ConvertString(Native()->GetName()); }
std::u16string Object::Description() { return ConvertString(Native()->GetDescription()); }

std::optional<Uri> Object::Thumbnail() {
    const NativeString text = Native()->GetThumbnail();
    return text.IsEmpty() ? std::nullopt : std::optional<Uri>(Uri(ConvertString(text)));
}

std::optional<Uri> Object::Preview() {
    const NativeString text = Native()->GetPreview();
    return text.IsEmpty() ? std::nullopt : std::optional<Uri>(Uri(ConvertString(text)));
}

Uri Object::Link() { return Uri(ConvertString(Native()->GetLink())); }

std::shared_ptr<Folder> Object::Parent() {
    bool ok = true;
    // A null parent alone is ambiguous, since a root has none; the flag tells a failed lookup from
    // a real absence.
    const auto parent = Native()->GetParent(&ok);
    if (!ok) ThrowException();
    return Convert<Folder>(parent, owner_);
}

// FileSystemObject.

Storage::FileSystemObject* FileSystemObject::GetFileSystemObject() {
    // An unchecked downcast: the inherited constructor accepts any Storage::Object, so whoever
    // builds a FileSystemObject, Folder or File must pass a native object of that kind.
    return static_cast<Storage::FileSystemObject*>(Native());
}

DateTime FileSystemObject::CreationTime() {
    return ToDateTime(GetFileSystemObject()->GetCreationTime());
}

DateTime FileSystemObject::ModificationTime() {
    return ToDateTime(GetFileSystemObject()->GetModificationTime());
}

void FileSystemObject::Delete() {
    if (!GetFileSystemObject()->Delete()) ThrowException();
}

void FileSystemObject::Rename(const std::u16string& newName) {
    if (!GetFileSystemObject()->Rename(ConvertString(newName))) ThrowException();
}

// Folder.

Storage::Folder* Folder::GetFolder() { return static_cast<Storage::Folder*>(Native()); }

void Folder::ClearCache() { GetFolder()->ClearCache(); }
std::vector<std::shared_ptr<Object>> Folder::Objects() { return GetObjectsByName(u""); }
std::vector<std::shared_ptr<Folder>> Folder::Folders() { return GetFoldersByName(u""); }
std::vector<std::shared_ptr<File>> Folder::Files() { return GetFilesByName(u""); }
int32_t Folder::ObjectCount() { return GetFolder()->GetObjectCount(); }
bool Folder::IsRoot() { return GetFolder()->IsRoot(); }

std::shared_ptr<File> Folder::Upload(const std::u16string& fileName, int64_t fileSize,
                                     Platform::Clr::StreamRef fileData, Progress callback) {
    // Lives on this frame and is bound below with Unretained, which keeps nothing alive, so the
    // native side may call it only until Upload returns.
    ProgressCallbackWrapper wrapper{std::move(callback)};
    const auto file = GetFolder()->Upload(
        ConvertString(fileName), static_cast<uint64_t>(fileSize),
        ManagedStreamWrapper::Create(std::move(fileData)),
        WexoUtils::BindRepeating(&ProgressCallbackWrapper::Call, WexoUtils::Unretained(&wrapper)));
    if (!file) ThrowException();
    return Convert<File>(file, Owner());
}

std::shared_ptr<Folder> Folder::CreateFolder(const std::u16string& folderName,
                                             const std::u16string& folderDescription) {
    const auto folder =
        GetFolder()->CreateFolder(ConvertString(folderName), ConvertString(folderDescription));
    if (!folder) ThrowException();
    return Convert<Folder>(folder, Owner());
}

std::vector<std::shared_ptr<Object>> Folder::GetObjectsByName(const std::u16string& objectName) {
    std::vector<WexoUtils::comlike_ptr<Storage::Object>> list;
    // The return value signals failure, not the list: an empty list with true comes back as an
    // empty vector.
    if (!GetFolder()->GetObjectsByName(ConvertString(objectName), list)) ThrowException();
    return ConvertList<Object>(list, Owner());
}

std::vector<std::shared_ptr<File>> Folder::GetFilesByName(const std::u16string& fileName) {
    std::vector<WexoUtils::comlike_ptr<Storage::File>> list;
    if (!GetFolder()->GetFilesByName(ConvertString(fileName), list)) ThrowException();
    return ConvertList<File>(list, Owner());
}

std::vector<std::shared_ptr<Folder>> Folder::GetFoldersByName(const std::u16string& folderName) {
    std::vector<WexoUtils::comlike_ptr<Storage::Folder>> list;
    if (!GetFolder()->GetFoldersByName(ConvertString(folderName), list)) ThrowException();
    return ConvertList<Folder>(list, Owner());
}

// File.

Storage::File* File::GetFile() { return static_cast<Storage::File*>(Native()); }

int64_t File::Size() { return static_cast<int64_t>(GetFile()->GetSize()); }

Platform::Clr::StreamRef File::Download() {
    const WexoUtils::Stream stream = GetFile()->Download();
    if (!stream) ThrowException();
    return std::make_shared<StreamWrapper>(static_cast<IStream*>(stream));
}

std::shared_ptr<File> File::Copy(const std::shared_ptr<Folder>& destination) {
    if (!destination) throw Platform::Clr::ArgumentNullException(u"destination");
    const auto copy = GetFile()->Copy(WexoUtils::comlike_wrap(destination->GetFolder()));
    if (!copy) ThrowException();
    return Convert<File>(copy, Owner());
}

void File::Move(const std::shared_ptr<Folder>& destination) {
    if (!destination) throw Platform::Clr::ArgumentNullException(u"destination");
    if (!GetFile()->Move(WexoUtils::comlike_wrap(destination->GetFolder()))) ThrowException();
}

// Provider.

Provider::Provider(std::shared_ptr<details::Owner> owner) : owner_(std::move(owner)) {}

Provider::~Provider() { Dispose(); }

void Provider::Dispose() { owner_.reset(); }

Storage::Provider* Provider::Native() {
    if (!owner_) ThrowDisposed();
    return owner_->provider.get();
}

void Provider::ThrowException() { ThrowFor(Native()); }

GUID Provider::ID() { return Native()->GetID(); }
std::u16string Provider::Name() { return ConvertString(Native()->GetName()); }

std::vector<KnownFolder> Provider::KnownFolders() {
    std::vector<KnownFolder> out;
    for (KnownFolder folder : Native()->GetKnownFolders()) {
        out.push_back(folder >= 0 && folder <= 6 ? folder : KnownFolder::Root);
    }
    return out;
}

// Follows the range rule of KnownFolders: a number such as 9 opens the root instead of failing. A
// number within 0 to 6 for which the provider returns null still throws.
std::shared_ptr<Folder> Provider::GetKnownFolder(KnownFolder folder) {
    const auto native =
        Native()->GetKnownFolder(folder >= 0 && folder <= 6 ? folder : KnownFolder::Root);
    if (!native) ThrowException();
    return Convert<Folder>(native, owner_);
}

std::shared_ptr<Object> Provider::GetObjectByID(const std::u16string& id) {
    const auto object = Native()->GetObjectByID(ConvertString(id));
    if (!object) ThrowException();
    return ConvertObject(object, owner_);
}

std::shared_ptr<Folder> Provider::GetFolderByID(const std::u16string& id) {
    const auto folder = Native()->GetFolderByID(ConvertString(id));
    if (!folder) ThrowException();
    return Convert<Folder>(folder, owner_);
}

std::shared_ptr<File> Provider::GetFileByID(const std::u16string& id) {
    const auto file = Native()->GetFileByID(ConvertString(id));
    if (!file) ThrowException();
    return Convert<File>(file, owner_);
}

UserAccountInfo Provider::UserAccount() {
    Storage::UserAccountInfo info;
    if (!Native()->GetUserAccount(info)) ThrowException();
    return {ConvertString(info.userName), ConvertString(info.emailAddress)};
}

Quota Provider::StorageQuota() {
    Storage::Quota quota;
    if (!Native()->GetStorageQuota(quota)) ThrowException();
    // Filled by position: available first, then total. Both fields are int64_t, so a swap would
    // compile unnoticed.
    return {static_cast<int64_t>(quota.available), static_cast<int64_t>(quota.total)};
}

std::u16string Provider::LastErrorMessage() {
    return ConvertString(Native()->GetLastErrorMessage());
}

LoginStatus Provider::Login(const Uri& redirectURL) {
    // A refused sign-in comes back as a status, not as an exception. The cast goes by number, so
    // LoginStatus must keep the native values.
    return static_cast<LoginStatus>(
        Native()->LoginWithRedirectUrl(ConvertString(redirectURL.ToString())));
}

LoginStatus Provider::Login() { return static_cast<LoginStatus>(Native()->Login()); }

bool Provider::Authenticate(const std::u16string& token) {
    return Native()->Authenticate(ConvertString(token));
}

bool Provider::Logout() { return Native()->Logout(); }

void Provider::SetUICulture(const CultureInfo* cultureInfo) {
    if (!cultureInfo) throw Platform::Clr::ArgumentNullException(u"cultureInfo");
    // The low 16 bits of an LCID are the language identifier and the bits above them choose the
    // sort order, so 0x10407, German with phone book sorting, is passed on as 0x0407.
    Native()->SetLanguage(static_cast<uint16_t>(cultureInfo->LCID & 0xffff));
}

std::shared_ptr<Provider> ProviderFactory::GetProvider(const GUID& providerId,
                                                       std::shared_ptr<IAuthHandler> handler) {
    // The bridge comes first because the provider is given a bare pointer to it. The unique_ptr
    // holds it until the Owner takes over, so if no provider is created, the bridge and its share
    // of the handler are dropped on return.
    auto bridge = std::make_unique<AuthHandler>(std::move(handler));
    Storage::Provider* native = Storage::ProviderRegistry::GetInst()->CreateProvider(
        providerId, WexoUtils::Any(static_cast<WexoCloud::IAuthHandler*>(bridge.get())));
    if (!native) return nullptr;
    auto owner = std::make_shared<details::Owner>();
    // From here both end together, and Owner's destructor destroys the provider first, while the
    // bridge it points to still exists.
    owner->bridge = std::move(bridge);
    owner->provider.reset(native);
    return std::make_shared<Provider>(std::move(owner));
}

}  // namespace WexoInterop::CloudStorage
