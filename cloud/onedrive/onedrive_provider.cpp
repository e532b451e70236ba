/*
 * Turns a OneDrive account into provider, folder and file objects by sending REST requests and
 * mapping the JSON replies. Most calls run the same way: MakeUrl builds the address, SendJson
 * sends it, ObjectFromReply reads the record and CreateObject picks the class that wraps it.
 * Delete, Download and Upload build their own authorized request instead, as they judge the
 * response or carry raw bytes themselves. Objects call back through a bare pointer to their
 * provider, so the provider must outlive them. Failures leave their text in a per-thread store,
 * and each Folder caches its children until ClearCache is called.
 */
#include "cloud/onedrive/onedrive_provider.h"

#include <unordered_map>

#include "cloud/json/json_value.h"
#include "foundation/io/url.h"

namespace SkyDriveStorageProvider {

using WexoCloud::AuthStatus;
using WexoCloud::Storage::EKnownFolder;
namespace Storage = WexoCloud::Storage;

std::atomic<const ServiceSettings*> g_pServiceSettingsOverride{nullptr};

namespace {

// In a Windows language identifier the low ten bits are the primary language and the bits above
// them the variant: 0x0409 and 0x0809 share primary language 0x09.
struct LocaleRow {
    uint16_t language;
    const wchar_t* name;
};

// Searched in order: the first row of a primary language stands for its other variants.
constexpr LocaleRow kLocales[] = {
    {0x0436, L"af"},         {0x045e, L"am-et"},      {0x0401, L"ar"},
    {0x044d, L"as-in"},      {0x042c, L"az-latn-az"}, {0x0423, L"be"},
    {0x0402, L"bg"},         {0x0845, L"bn-bd"},      {0x0445, L"bn-in"},
    {0x141a, L"bs-latn-ba"}, {0x0403, L"ca"},         {0x0405, L"cs"},
    {0x0452, L"cy-gb"},      {0x0406, L"da"},         {0x0407, L"de"},
    {0x0408, L"el"},         {0x0409, L"en"},         {0x0809, L"en-GB"},
    {0x040a, L"es"},         {0x0425, L"et"},         {0x042d, L"eu"},
    {0x0429, L"fa"},         {0x040b, L"fi"},         {0x0464, L"fil-ph"},
    {0x040c, L"fr"},         {0x083c, L"ga-ie"},      {0x043c, L"gd-latn"},
    {0x0456, L"gl"},         {0x0447, L"gu"},         {0x0468, L"ha-latn-ng"},
    {0x040d, L"he"},         {0x0439, L"hi"},         {0x041a, L"hr"},
    {0x040e, L"hu"},         {0x042b, L"hy"},         {0x0421, L"id"},
    {0x0470, L"ig-ng"},      {0x040f, L"is"},         {0x0410, L"it"},
    {0x045d, L"iu-latn-ca"}, {0x0411, L"ja"},         {0x0437, L"ka"},
    {0x043f, L"kk"},         {0x0453, L"km-kh"},      {0x044b, L"kn"},
    {0x0412, L"ko"},         {0x0457, L"kok"},        {0x0440, L"ky"},
    {0x046e, L"lb-lu"},      {0x0427, L"lt"},         {0x0426, L"lv"},
    {0x0481, L"mi-nz"},      {0x042f, L"mk"},         {0x044c, L"ml-in"},
    {0x0450, L"mn"},         {0x044e, L"mr"},         {0x043e, L"ms"},
    {0x043a, L"mt-mt"},      {0x0414, L"nb-no"},      {0x0461, L"ne-np"},
    {0x0413, L"nl"},         {0x0814, L"nn-no"},      {0x0448, L"or-in"},
    {0x0446, L"pa"},         {0x0846, L"pa-arab"},    {0x0415, L"pl"},
    {0x048c, L"prs-af"},     {0x0416, L"pt-br"},      {0x0816, L"pt-pt"},
    {0x0486, L"qut-latn"},   {0x0c6b, L"quz-pe"},     {0x0418, L"ro"},
    {0x0419, L"ru"},         {0x0487, L"rw"},         {0x0859, L"sd-arab"},
    {0x045b, L"si-lk"},      {0x041b, L"sk"},         {0x0424, L"sl"},
    {0x041c, L"sq"},         {0x0c1a, L"sr-cyrl-ba"}, {0x081a, L"sr-latn-cs"},
    {0x041d, L"sv"},         {0x0441, L"sw"},         {0x0449, L"ta"},
    {0x044a, L"te"},         {0x0428, L"tg-cyrl"},    {0x041e, L"th"},
    {0x0473, L"ti"},         {0x0442, L"tk-tm"},      {0x041f, L"tr"},
    {0x0444, L"tt"},         {0x0480, L"ug-arab"},    {0x0422, L"uk"},
    {0x0420, L"ur"},         {0x0443, L"uz-latn-uz"}, {0x042a, L"vi"},
    {0x0488, L"wo"},         {0x0434, L"xh-za"},      {0x046a, L"yo-ng"},
    {0x0804, L"zh-hans"},    {0x0404, L"zh-hant"},    {0x0435, L"zu-za"},
};
// Breaks the build when a row is dropped or added by accident; change the count together with the
// table.
static_assert(std::size(kLocales) == 102);

// One string, split at the semicolons by MakeOAuthSettings.
constexpr wchar_t kScopes[] =
    L"wl.basic;wl.offline_access;wl.emails;wl.skydrive_update;wl.contacts_skydrive";

WexoCloud::OAuth2::Settings MakeOAuthSettings(const ServiceSettings& service) {
    WexoCloud::OAuth2::Settings settings;
    settings.authorizeUrl = service.authorizeUrl;
    settings.tokenUrl = service.tokenUrl;
    settings.redirectUri = service.redirectUri;
    settings.clientId = service.clientId;
    settings.clientSecret = service.clientSecret;
    const std::wstring_view scopes(kScopes);
    // Cuts the scopes at each semicolon. For "wl.basic;wl.offline_access" the first pass finds end
    // 8, adds eight characters and goes on from 9. The last piece has no semicolon, so end becomes
    // the size and start then passes it, which ends the loop. Empty pieces are skipped.
    for (std::size_t start = 0; start <= scopes.size();) {
        std::size_t end = scopes.find(L';', start);
        if (end == std::wstring_view::npos) end = scopes.size();
        if (end > start) {
            settings.scopes.emplace_back(scopes.data() + start, static_cast<int32_t>(end - start));
        }
        start = end + 1;
    }
    settings.width = 520;
    settings.height = 770;
    return settings;
}

// Serials are never reused, so a thread never sees the text of a provider that went before.
std::atomic<uint64_t> g_nextSerial{1};
// Keyed by provider serial, so one thread can use several providers without mixing their texts,
// and no lock is needed.
thread_local std::unordered_map<uint64_t, String> t_errorTexts;

const wchar_t* OrEmpty(const wchar_t* text) { return text ? text : L""; }

// The lambda captures nothing and gets no context (nullptr), which works because ReadErrorMessage
// is static.
WexoWeb::Http::ErrorReader ErrorReader() {
    return WexoWeb::Http::ErrorReader(nullptr, [](void*, const WexoUtils::Any& reply) {
        return Provider::ReadErrorMessage(reply);
    });
}

// Boxes a string as a JSON value for Json::Object::Insert; null is sent as an empty string.
std::unique_ptr<WexoUtils::Any> Text(const wchar_t* text) {
    return std::make_unique<WexoUtils::Any>(String(OrEmpty(text)));
}

// T must be the interface that belongs to the given type, because the static_cast relies on the
// GetType test alone. An object of another kind is dropped and null returned, without any change
// to the error text.
template <class T>
WexoUtils::comlike_ptr<T> KeepKind(Provider::ObjectPtr object, Storage::Object::Type type) {
    if (!object || object->GetType() != type) return nullptr;
    return WexoUtils::comlike_take(static_cast<T*>(object.take()));
}

// The reply read as an object record and made an object; null when it is none.
Provider::ObjectPtr ObjectFromReply(Provider& provider,
                                    const std::shared_ptr<Json::Variant>& reply) {
    if (!reply) return nullptr;
    ObjectInfo record;
    const WexoUtils::Any& value = *reply;
    if (!ReadObjectInfo(record, &value, &provider.ErrorText())) return nullptr;
    return provider.CreateObject(record);
}

}  // namespace

ServiceSettings DefaultServiceSettings() {
    ServiceSettings settings;
    // MakeUrl appends the path directly to this base, so the closing slash is required.
    settings.restBase = L"https://rest.onedrive.example/v5.0/";
    settings.authorizeUrl = L"https://login.onedrive.example/oauth20_authorize.srf";
    settings.tokenUrl = L"https://login.onedrive.example/oauth20_token.srf";
    settings.redirectUri = L"http://localhost/oauth20_redirect";
    settings.clientId = L"0000000000000000";
    return settings;
}

// Looks for the exact identifier first and only then for the primary language. 0x0809 gives
// "en-GB" by its own row, while 0x0c0a has no row, is cut to 0x00a and gets "es" from 0x040a. The
// order of the table therefore matters: a row put ahead of others with the same primary language
// becomes their fallback.
String GetLocaleName(uint16_t language) {
    if (language == 0x0400 || language == 0x0800) return {};
    for (const LocaleRow& row : kLocales) {
        if (row.language == language && row.name[0] != 0) return row.name;
    }
    for (const LocaleRow& row : kLocales) {
        if ((row.language & 0x3ff) == (language & 0x3ff)) return row.name;
    }
    return {};
}

Storage::Provider* Create(const WexoUtils::Any& argument) {
    // The type is tested before Get, so an argument holding something else gives null.
    if (!argument.IsTypeCompatible<WexoCloud::IAuthHandler*>()) return nullptr;
    WexoCloud::IAuthHandler* handler = argument.Get<WexoCloud::IAuthHandler*>();
    if (!handler) return nullptr;
    // Loaded once, so the null test and the copy below see the same pointer even if another thread
    // changes the override in between.
    const ServiceSettings* override = g_pServiceSettingsOverride.load();
    return new Provider(handler, override ? *override : DefaultServiceSettings());
}

// fetch_add gives each provider its own serial even when several threads construct at once. Until
// SetLanguage is called, language_ is 0x0400, which has no locale name.
Provider::Provider(WexoCloud::IAuthHandler* handler, const ServiceSettings& settings)
    : Service(handler, MakeOAuthSettings(settings)),
      serial_(g_nextSerial.fetch_add(1)),
      restBase_(settings.restBase) {}

// Other threads' texts stay in their stores until those threads end; nobody can reach them.
Provider::~Provider() { t_errorTexts.erase(serial_); }

// The first use on a thread creates an empty entry. The reference stays good while other entries
// are added, since an unordered_map does not move its elements, so it can be handed to a request
// that runs for a while.
String& Provider::ErrorText() { return t_errorTexts[serial_]; }

// Must be called on the thread that saw the failure; another thread gets its own text, which may
// be empty.
String Provider::GetLastErrorMessage() { return ErrorText(); }

// The identifier is kept here for the locale of REST addresses and also passed on to the OAuth2
// base. Addresses already built keep their old locale.
void Provider::SetLanguage(uint16_t languageId) {
    language_ = languageId;
    Service::SetLanguage(languageId);
}

// Feeds the base class a status already marked as successful that carries the caller's address,
// and leaves the rest of the sign-in to OnAuthCompleted.
AuthStatus::Result Provider::LoginWithRedirectUrl(const wchar_t* redirectUrl) {
    AuthStatus status;
    status.result = AuthStatus::Success;
    status.navigateUri = OrEmpty(redirectUrl);
    OnAuthCompleted(status);
    return status.result;
}

AuthStatus::Result Provider::Login() { return Service::Login(); }

// Refresh reports success as 0, hence the comparison.
bool Provider::Authenticate(const wchar_t* refreshToken) { return Refresh(refreshToken) == 0; }

bool Provider::Logout() { return SignOut(); }

// Keep this list in step with the switch in GetKnownFolder: a folder named here without a case
// there would come back as null.
std::vector<EKnownFolder> Provider::GetKnownFolders() {
    return {EKnownFolder::Root,     EKnownFolder::Share,           EKnownFolder::MyDocuments,
            EKnownFolder::MyPhotos, EKnownFolder::PublicDocuments, EKnownFolder::CameraRoll};
}

// Maps each known folder to a fixed path that is fetched just like an object id. A value without a
// case returns null before any request is sent.
WexoUtils::comlike_ptr<Storage::Folder> Provider::GetKnownFolder(EKnownFolder folder) {
    const wchar_t* path = nullptr;
    switch (folder) {
        case EKnownFolder::Root:
            path = L"me/skydrive";
            break;
        case EKnownFolder::Share:
            path = L"me/skydrive/shared";
            break;
        case EKnownFolder::MyDocuments:
            path = L"me/skydrive/my_documents";
            break;
        case EKnownFolder::MyPhotos:
            path = L"me/skydrive/my_photos";
            break;
        case EKnownFolder::PublicDocuments:
            path = L"me/skydrive/public_documents";
            break;
        case EKnownFolder::CameraRoll:
            path = L"me/skydrive/camera_roll";
            break;
        default:
            return nullptr;
    }
    return FetchFolder(path);
}

Provider::ObjectPtr Provider::GetObjectByID(const wchar_t* id) { return FetchObject(OrEmpty(id)); }

// The object is fetched whole before its kind is checked, so the id of a file costs a request and
// still gives null. No new error text is written in that case, and GetLastErrorMessage may return
// an older one.
WexoUtils::comlike_ptr<Storage::Folder> Provider::GetFolderByID(const wchar_t* id) {
    return KeepKind<Storage::Folder>(GetObjectByID(id), Storage::Object::TypeFolder);
}

WexoUtils::comlike_ptr<Storage::File> Provider::GetFileByID(const wchar_t* id) {
    return KeepKind<Storage::File>(GetObjectByID(id), Storage::Object::TypeFile);
}

// The reply is read into a local record first, so out is untouched when the request or the reading
// fails.
bool Provider::GetUserAccount(Storage::UserAccountInfo& out) {
    const auto reply = SendJson(L"GET", MakeUrl(L"me", nullptr, {}), nullptr);
    if (!reply) return false;
    UserInfo user;
    const WexoUtils::Any& value = *reply;
    if (!ReadUserInfo(user, &value, &ErrorText())) return false;
    out.userName = user.name;
    out.emailAddress = user.emails.account;
    return true;
}

bool Provider::GetStorageQuota(Storage::Quota& out) {
    const auto reply = SendJson(L"GET", MakeUrl(L"me/skydrive/quota", nullptr, {}), nullptr);
    if (!reply) return false;
    QuotaInfo quota;
    const WexoUtils::Any& value = *reply;
    if (!ReadQuotaInfo(quota, &value)) return false;
    out.available = quota.available;
    out.total = quota.total;
    return true;
}

// Gives the authorize request the same locale as the REST calls.
void Provider::AddAuthorizeParameters(Parameters& parameters) { AddLocaleParameter(parameters); }

// The parameters come by value, so adding the locale does not change the caller's list. With path
// "folder.1", subpath "files/a.txt", overwrite=true and language 0x0409, the result is the base,
// "folder.1/files/a.txt" and a query with overwrite=true and locale=en. Path and subpath are
// appended as they are, so a caller must encode free text such as a file name beforehand.
String Provider::MakeUrl(const wchar_t* path, const wchar_t* subpath, Parameters parameters) const {
    String url = restBase_;
    url += OrEmpty(path);
    if (subpath && subpath[0] != 0) {
        if (subpath[0] != L'/') url += L'/';
        url += subpath;
    }
    AddLocaleParameter(parameters);
    WexoUtils::Url::AppendQuery(url, parameters);
    return url;
}

void Provider::AddLocaleParameter(Parameters& parameters) const {
    String name = GetLocaleName();
    // Without a name the parameter is left out altogether rather than sent empty.
    if (!name.IsEmpty()) parameters.emplace_back(L"locale", std::move(name));
}

String Provider::ReadErrorMessage(const WexoUtils::Any& reply) {
    ErrorInfo error;
    return ReadErrorReply(error, &reply) ? error.message : String();
}

// SendJsonRequest gets the calling thread's error slot to write to, and ErrorReader to pull the
// service's own message out of an error reply. A null body suits requests that carry none, such as
// GET.
std::shared_ptr<Json::Variant> Provider::SendJson(const wchar_t* verb, const String& url,
                                                  const WexoUtils::Any* body) {
    return SendJsonRequest(verb, url, body, &ErrorText(), ErrorReader());
}

// The id is used as the path right after the REST base, which is why fixed paths like
// "me/skydrive" work here as well as ids from records.
Provider::ObjectPtr Provider::FetchObject(const wchar_t* id) {
    return ObjectFromReply(*this, SendJson(L"GET", MakeUrl(id, nullptr, {}), nullptr));
}

WexoUtils::comlike_ptr<Folder> Provider::FetchFolder(const wchar_t* id) {
    return KeepKind<Folder>(FetchObject(id), Storage::Object::TypeFolder);
}

// Albums count as folders, and photos, audio, videos and notebooks as files. A type not listed
// becomes a plain Object with TypeOther instead of null, so a folder listing keeps an entry for
// it. The new object stores this provider's address without holding a reference.
Provider::ObjectPtr Provider::CreateObject(const ObjectInfo& record) {
    const String& type = record.type;
    auto is = [&type](const wchar_t* text) { return type.Compare(text) == 0; };
    if (is(L"folder") || is(L"album")) return WexoUtils::comlike_take(new Folder(record, this));
    if (is(L"file") || is(L"photo") || is(L"audio") || is(L"video") || is(L"notebook")) {
        return WexoUtils::comlike_take(new File(record, this));
    }
    return WexoUtils::comlike_take(new Object(record, this));
}

// Success is judged by the response status alone; no JSON is read from the body. This object keeps
// its record, and a parent Folder that has cached it goes on listing it until ClearCache.
template <class T>
bool FileSystemObject<T>::Delete() {
    const auto request =
        provider_->CreateAuthorizedRequest(L"DELETE", provider_->MakeUrl(record_.id, nullptr, {}));
    if (!request) return false;
    const WexoWeb::Http::Response response = request->Send();
    if (response.IsSuccess()) return true;
    provider_->ErrorText() = response.GetErrorText();
    return false;
}

template <class T>
bool FileSystemObject<T>::Rename(const wchar_t* newName) {
    Json::Object body;
    body.Insert(L"name", Text(newName));
    const WexoUtils::Any json(std::move(body));
    const auto reply =
        provider_->SendJson(L"PUT", provider_->MakeUrl(record_.id, nullptr, {}), &json);
    if (!reply) return false;
    ObjectInfo record;
    const WexoUtils::Any& value = *reply;
    // Read into a separate record so that a failed reading cannot leave record_ half filled. The
    // service has accepted the change by then, so the call still returns true and the object
    // merely keeps its old record.
    if (ReadObjectInfo(record, &value, &provider_->ErrorText())) record_ = std::move(record);
    return true;
}

// The member bodies of the template are in this source file, so the three versions in use have to
// be instantiated here for other files to link against. A new base interface needs its own line.
template class FileSystemObject<Storage::FileSystemObject>;
template class FileSystemObject<Storage::File>;
template class FileSystemObject<Storage::Folder>;

// Goes around SendJson because the reply is the file's raw content, not JSON.
WexoUtils::Stream File::Download() {
    const auto request =
        provider_->CreateAuthorizedRequest(L"GET", provider_->MakeUrl(record_.id, L"content", {}));
    if (!request) return {};
    const WexoWeb::Http::Response response = request->Send();
    // An error reply's body is no content of the file.
    if (!response.IsSuccess()) {
        provider_->ErrorText() = response.GetErrorText();
        return {};
    }
    return response.GetBodyStream();
}

// The request is addressed to this file, and the body names the destination folder by id. Only the
// verb tells a copy from a move.
Provider::ObjectPtr File::CopyOrMove(const wchar_t* verb,
                                     WexoUtils::comlike_ptr<Storage::Folder> destination) {
    // The destination's id means something to this service only, so a folder from another one is
    // refused before any request. The compared id is the constant kProviderID, which is the same
    // for every Provider instance.
    if (!destination || destination->GetProviderID() != provider_->GetID()) return nullptr;
    Json::Object body;
    body.Insert(L"destination", std::make_unique<WexoUtils::Any>(destination->GetID()));
    const WexoUtils::Any json(std::move(body));
    return ObjectFromReply(
        *provider_, provider_->SendJson(verb, provider_->MakeUrl(record_.id, nullptr, {}), &json));
}

WexoUtils::comlike_ptr<Storage::File> File::Copy(
    WexoUtils::comlike_ptr<Storage::Folder> destination) {
    return KeepKind<Storage::File>(CopyOrMove(L"COPY", std::move(destination)),
                                   Storage::Object::TypeFile);
}

// True only when the reply describes a file; the object made from it is then dropped.
bool File::Move(WexoUtils::comlike_ptr<Storage::Folder> destination) {
    return static_cast<bool>(KeepKind<Storage::File>(CopyOrMove(L"MOVE", std::move(destination)),
                                                     Storage::Object::TypeFile));
}

// Fills the cache on first use and then hands out copies of the pointers, so callers share the
// child objects but not the vector. On failure out is left alone, and cacheValid_ stays false, so
// the next call asks the service again.
bool Folder::GetObjects(std::vector<Provider::ObjectPtr>& out) {
    if (!cacheValid_.load()) {
        WriteLock lock(GetLock());
        // Checked again under the write lock: a thread that waited here while another one filled
        // the cache must not fetch the list a second time.
        if (!cacheValid_.load()) {
            // After ClearCache the old children are still in the vector; without this they would
            // be listed beside the new ones.
            cache_.clear();
            const auto reply =
                provider_->SendJson(L"GET", provider_->MakeUrl(record_.id, L"files", {}), nullptr);
            if (!reply) return false;
            std::vector<ObjectInfo> records;
            const WexoUtils::Any& value = *reply;
            if (!ReadObjectList(records, &value, &provider_->ErrorText())) return false;
            cache_.reserve(records.size());
            for (const ObjectInfo& record : records)
                cache_.push_back(provider_->CreateObject(record));
        }
        // Set only after the vector is complete and while the write lock is held, because other
        // threads skip the filling as soon as they see true.
        cacheValid_.store(true);
    }
    // The write lock ended with the block above, so this thread never holds both locks at once.
    ReadLock lock(GetLock());
    if (&out != &cache_) out = cache_;
    return true;
}

// A null or empty name means no filter. The comparison ignores case, so "Notes" also finds "notes"
// and several children can match.
bool Folder::GetObjectsByName(const wchar_t* name, std::vector<Provider::ObjectPtr>& out) {
    std::vector<Provider::ObjectPtr> all;
    if (!GetObjects(all)) return false;
    if (!name || name[0] == 0) {
        out = std::move(all);
        return true;
    }
    out.clear();
    // The vector all is this call's own copy, so moving pointers out of it leaves the folder's
    // cache intact.
    for (Provider::ObjectPtr& child : all) {
        if (child->GetName().CompareNoCase(name) == 0) out.push_back(std::move(child));
    }
    return true;
}

namespace {

// Narrows the name search to one kind; T must match type, as in KeepKind. When the search fails,
// found is still empty, so out ends up empty and false is returned, whereas GetObjectsByName
// leaves its out as it was.
template <class T>
bool FilterByKind(Folder& folder, const wchar_t* name, Storage::Object::Type type,
                  std::vector<WexoUtils::comlike_ptr<T>>& out) {
    std::vector<Provider::ObjectPtr> found;
    const bool ok = folder.GetObjectsByName(name, found);
    out.clear();
    for (Provider::ObjectPtr& child : found) {
        if (child->GetType() == type) {
            out.push_back(WexoUtils::comlike_take(static_cast<T*>(child.take())));
        }
    }
    return ok;
}

}  // namespace

bool Folder::GetFilesByName(const wchar_t* name,
                            std::vector<WexoUtils::comlike_ptr<Storage::File>>& out) {
    return FilterByKind(*this, name, TypeFile, out);
}

bool Folder::GetFoldersByName(const wchar_t* name,
                              std::vector<WexoUtils::comlike_ptr<Storage::Folder>>& out) {
    return FilterByKind(*this, name, TypeFolder, out);
}

// A null name switches the name filter off, leaving only the filter by kind.
bool Folder::GetFiles(std::vector<WexoUtils::comlike_ptr<Storage::File>>& out) {
    return GetFilesByName(nullptr, out);
}

bool Folder::GetFolders(std::vector<WexoUtils::comlike_ptr<Storage::Folder>>& out) {
    return GetFoldersByName(nullptr, out);
}

// Works in two steps: a PUT sends the data and yields the new file's id, then a normal fetch by
// that id gets the full record. Null can therefore also mean that the data arrived but the second
// step failed.
WexoUtils::comlike_ptr<Storage::File> Folder::Upload(const wchar_t* name, uint64_t,
                                                     WexoUtils::Stream data,
                                                     Storage::ProgressCallback progress) {
    Provider::Parameters parameters;
    parameters.emplace_back(L"overwrite", L"true");
    String subpath = L"files/";
    // The name becomes part of the address, where a raw "?" or "#" would cut the path short, so it
    // is encoded first. MakeUrl supplies the slash before "files/".
    subpath += String(WexoUtils::Url::Encode(OrEmpty(name), false));
    String id;
    {
        // The upload's connection closes before the new file is fetched.
        const auto request = provider_->CreateAuthorizedRequest(
            L"PUT", provider_->MakeUrl(record_.id, subpath, std::move(parameters)));
        if (!request) return nullptr;
        // Has to be in place before Send, which does the whole transfer before it returns.
        request->GetConnection()->SetSendCallback(progress);
        request->SetBody(std::move(data));
        const WexoWeb::Http::Response response = request->Send();
        const std::shared_ptr<WexoWeb::Http::Connection>& connection = response.GetConnection();
        // Only state 1 lets the reply be read; a missing connection or another state ends the
        // upload with null.
        if (!connection || connection->GetState() != 1) {
            // A failed transfer (a cancel among them) says why.
            if (connection && connection->GetState() == 2) {
                provider_->ErrorText() = connection->GetErrorText();
            }
            return nullptr;
        }
        WexoUtils::Any json;
        if (!WexoWeb::Http::ReadJsonResponse(response, json, &provider_->ErrorText(),
                                             ErrorReader())) {
            return nullptr;
        }
        // The reply may be valid JSON without being an object, and Get needs the matching type.
        if (!json.IsTypeCompatible<Json::Object>()) return nullptr;
        id = Json::GetString(json.Get<Json::Object>(), L"id", String());
    }
    // An empty id would make FetchObject ask for the REST base itself.
    if (id.IsEmpty()) return nullptr;
    return KeepKind<Storage::File>(provider_->FetchObject(id), TypeFile);
}

// The POST goes to this folder's own address, which makes it the parent. A null description is
// sent as an empty string. Neither this method nor Upload touches the cache, so a list already
// cached lacks the new entry until ClearCache is called.
WexoUtils::comlike_ptr<Storage::Folder> Folder::CreateFolder(const wchar_t* name,
                                                             const wchar_t* description) {
    Json::Object body;
    body.Insert(L"name", Text(name));
    body.Insert(L"description", Text(description));
    const WexoUtils::Any json(std::move(body));
    return KeepKind<Storage::Folder>(
        ObjectFromReply(
            *provider_,
            provider_->SendJson(L"POST", provider_->MakeUrl(record_.id, nullptr, {}), &json)),
        TypeFolder);
}

}  // namespace SkyDriveStorageProvider
