#include "prefs/app_pref_manager.h"

#include <algorithm>

#include "prefs/app_pref_object.h"

using WexoPlatform::WexoStringW;

std::atomic<CAppPrefManager*> g_pPrefManagerOverride{nullptr};

namespace {

CPrivatePrfMgr& OwnManager() {
    static CPrivatePrfMgr manager;
    [[maybe_unused]] static const bool constructed = (manager.PostConstruct(), true);
    return manager;
}

// name is prefix + key exactly.
bool IsPrefixedKey(const wchar_t* name, const wchar_t* prefix, const WexoStringW& key) {
    const WexoPlatform::WexoStringViewT<wchar_t> text(name);
    const int32_t length = static_cast<int32_t>(std::char_traits<wchar_t>::length(prefix));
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
    if (m_attached) return;
    m_attached = true;
    m_pRegistry = &registry;
    const std::vector<IAppPrefObject*> prefs = m_prefs;
    for (IAppPrefObject* pref : prefs) pref->Register(registry);
}

void CPrivatePrfMgr::Detach() {
    if (!m_attached) return;
    for (IAppPrefObject* pref : m_prefs) pref->Unregister(*m_pRegistry);
    m_attached = false;
}

void CPrivatePrfMgr::AddPref(IAppPrefObject* pref) {
    m_prefs.push_back(pref);
    if (m_attached) pref->Register(*m_pRegistry);
}

void CPrivatePrfMgr::RemovePref(IAppPrefObject* pref) {
    auto found = std::find(m_prefs.begin(), m_prefs.end(), pref);
    if (found == m_prefs.end()) return;
    if (m_attached) pref->Unregister(*m_pRegistry);
    m_prefs.erase(found);
}

void CPrivatePrfMgr::RemovePrefsOfType(const std::type_info& type) {
    if (!m_attached) return;
    const std::vector<IAppPrefObject*> prefs = m_prefs;
    for (IAppPrefObject* pref : prefs)
        if (typeid(*pref) == type) RemovePref(pref);
}

void CPrivatePrfMgr::NotifyChanged(IAppPrefObject* pref) { Broadcast(pref->GetKey()); }

void CPrivatePrfMgr::ReloadFrom(WexoPref::IValueReader& store) {
    if (!m_pRegistry) return;
    m_pRegistry->Reload(store);
    BroadcastAll();
}

void CPrivatePrfMgr::Reload() {
    if (!m_pRegistry) return;
    m_pRegistry->Reload(m_pRegistry->GetStore());
    BroadcastAll();
}

void CPrivatePrfMgr::ResetToDefaults() {
    if (!m_pRegistry) return;
    for (auto& entry : m_pRegistry->GetEntries()) entry.second.holdsDefault = true;
}

void CPrivatePrfMgr::BroadcastAll() {
    for (IAppPrefObject* pref : m_prefs) Broadcast(pref->GetKey());
}

auto CPrivatePrfMgr::GetDynamicDelegate(const wchar_t* name, const runtime_type_base& signature)
    -> Memento {
    for (IAppPrefObject* pref : m_prefs) {
        const WexoStringW key = pref->GetKey();
        if (IsPrefixedKey(name, L"get_", key) && signature == pref->GetGetterSignature())
            return pref->GetGetter();
        if (IsPrefixedKey(name, L"put_", key) && signature == pref->GetSetterSignature())
            return pref->GetSetter();
    }
    return {};
}

const runtime_type_base& CPrivatePrfMgr::GetDynamicSignature(const wchar_t* name) {
    for (IAppPrefObject* pref : m_prefs) {
        const WexoStringW key = pref->GetKey();
        if (IsPrefixedKey(name, L"get_", key)) return pref->GetGetterSignature();
        if (IsPrefixedKey(name, L"put_", key)) return pref->GetSetterSignature();
        if (key == name) return pref->GetType();
    }
    return runtime_type<void>::signature;
}
