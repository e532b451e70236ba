/*
 * Keeps the list of preference objects and passes attaching, detaching, adding and removing on to
 * the registry that holds their values. A changed object comes back through NotifyChanged, which
 * broadcasts its key to the data source's subscribers. The dynamic lookups answer from the same
 * list by comparing names with keys. The registry pointer survives Detach, so attached_, not the
 * pointer, decides whether objects are registered or unregistered.
 */
#include "prefs/app_pref_manager.h"

#include <algorithm>

#include "prefs/app_pref_object.h"

using WexoPlatform::WexoStringW;

std::atomic<CAppPrefManager*> g_pPrefManagerOverride{nullptr};

namespace {

CPrivatePrfMgr& OwnManager() {
    static CPrivatePrfMgr manager;
    // Changes are broadcast only after PostConstruct, and the second static makes it run once, on
    // the first call.
    [[maybe_unused]] static const bool constructed = (manager.PostConstruct(), true);
    return manager;
}

// name is prefix + key exactly.
bool IsPrefixedKey(const wchar_t* name, const wchar_t* prefix, const WexoStringW& key) {
    const WexoPlatform::WexoStringViewT<wchar_t> text(name);
    const int32_t length = static_cast<int32_t>(std::char_traits<wchar_t>::length(prefix));
    // The length test rejects longer names: "get_RuvivAdudir/Flag" has 4 + 16 = 20 characters, and
    // a trailing space makes 21.
    return text.GetLength() == length + key.GetLength() && text.Left(length).Compare(prefix) == 0 &&
           text.Mid(length).Compare(key) == 0;
}

}  // namespace

CAppPrefManager& CAppPrefManager::Instance() {
    if (CAppPrefManager* override = g_pPrefManagerOverride.load(std::memory_order_acquire))
        return *override;
    return OwnManager();
}

void CPrivatePrfMgr::Attach(WexoPref::PrefRegistry& registry) {
    if (attached_) return;
    // Both fields are set first and the loop runs over a copy, so an object added during a
    // Register call is registered by AddPref without disturbing the iteration.
    attached_ = true;
    pRegistry_ = &registry;
    const std::vector<IAppPrefObject*> prefs = prefs_;
    for (IAppPrefObject* pref : prefs) pref->Register(registry);
}

void CPrivatePrfMgr::Detach() {
    if (!attached_) return;
    // The list itself is kept, so the next Attach registers the same objects again.
    for (IAppPrefObject* pref : prefs_) pref->Unregister(*pRegistry_);
    attached_ = false;
}

void CPrivatePrfMgr::AddPref(IAppPrefObject* pref) {
    prefs_.push_back(pref);
    if (attached_) pref->Register(*pRegistry_);
}

void CPrivatePrfMgr::RemovePref(IAppPrefObject* pref) {
    auto found = std::find(prefs_.begin(), prefs_.end(), pref);
    // An object removed earlier arrives here again from its destructor.
    if (found == prefs_.end()) return;
    if (attached_) pref->Unregister(*pRegistry_);
    prefs_.erase(found);
}

void CPrivatePrfMgr::RemovePrefsOfType(const std::type_info& type) {
    if (!attached_) return;
    // RemovePref erases from prefs_, so the loop needs a copy.
    const std::vector<IAppPrefObject*> prefs = prefs_;
    for (IAppPrefObject* pref : prefs)
        if (typeid(*pref) == type) RemovePref(pref);
}

void CPrivatePrfMgr::NotifyChanged(IAppPrefObject* pref) { Broadcast(pref->GetKey()); }

void CPrivatePrfMgr::ReloadFrom(WexoPref::IValueReader& store) {
    if (!pRegistry_) return;
    pRegistry_->Reload(store);
    BroadcastAll();
}

void CPrivatePrfMgr::Reload() {
    if (!pRegistry_) return;
    pRegistry_->Reload(pRegistry_->GetStore());
    BroadcastAll();
}

void CPrivatePrfMgr::ResetToDefaults() {
    if (!pRegistry_) return;
    // The flag also keeps a later Unregister from writing, so the stored text survives a reset.
    for (auto& entry : pRegistry_->GetEntries()) entry.second.holdsDefault = true;
}

void CPrivatePrfMgr::BroadcastAll() {
    for (IAppPrefObject* pref : prefs_) Broadcast(pref->GetKey());
}

auto CPrivatePrfMgr::GetDynamicDelegate(const wchar_t* name, const runtime_type_base& signature)
    -> Memento {
    for (IAppPrefObject* pref : prefs_) {
        const WexoStringW key = pref->GetKey();
        if (IsPrefixedKey(name, L"get_", key) && signature == pref->GetGetterSignature())
            return pref->GetGetter();
        if (IsPrefixedKey(name, L"put_", key) && signature == pref->GetSetterSignature())
            return pref->GetSetter();
    }
    // Also the answer for a bare key, which has a signature but no delegate here.
    return {};
}

const runtime_type_base& CPrivatePrfMgr::GetDynamicSignature(const wchar_t* name) {
    for (IAppPrefObject* pref : prefs_) {
        const WexoStringW key = pref->GetKey();
        if (IsPrefixedKey(name, L"get_", key)) return pref->GetGetterSignature();
        if (IsPrefixedKey(name, L"put_", key)) return pref->GetSetterSignature();
        if (key == name) return pref->GetType();
    }
    return runtime_type<void>::signature;
}
