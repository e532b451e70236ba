// The preference manager: keeps every preference object registered with the attached store's
// registry, and is the data source "AppPrefMgr" whose members are the preferences, so a
// preference can be bound and observed and its key is broadcast when it changes.
#pragma once

#include <atomic>
#include <typeinfo>
#include <vector>

#include "datasource/data_source_impl.h"
#include "platform/export.h"
#include "prefs/pref_registry.h"

class IAppPrefObject;

class WEXO_EXPORT CAppPrefManager {
public:
    // Registers every known object; nothing when attached already.
    virtual void Attach(WexoPref::PrefRegistry& registry) = 0;
    // Unregisters every object, which writes its value back.
    virtual void Detach() = 0;
    virtual IDataSource* GetDataSource() = 0;
    // Registered at once while attached.
    virtual void AddPref(IAppPrefObject* pref) = 0;
    virtual void RemovePref(IAppPrefObject* pref) = 0;
    // Only while attached: removes the objects whose dynamic type is exactly the given one.
    virtual void RemovePrefsOfType(const std::type_info& type) = 0;
    virtual void NotifyChanged(IAppPrefObject* pref) = 0;
    // The last attached registry, kept after Detach; null before the first Attach.
    virtual WexoPref::PrefRegistry* GetRegistry() = 0;
    // Reads the registry again from a store (or its own) and broadcasts every key.
    virtual void ReloadFrom(WexoPref::IValueReader& store) = 0;
    virtual void Reload() = 0;
    // Every entry holds its default again; nothing is written or broadcast.
    virtual void ResetToDefaults() = 0;

    // The override when one is installed, else the library's own manager.
    static CAppPrefManager& Instance();

protected:
    ~CAppPrefManager() = default;
};

// A manager of the host's that replaces the library's own; empty by default.
WEXO_EXPORT extern std::atomic<CAppPrefManager*> g_pPrefManagerOverride;

class WEXO_EXPORT CPrivatePrfMgr final : public CAppPrefManager, public DataSource<CPrivatePrfMgr> {
public:
    static const wchar_t* DataSourceName() { return L"AppPrefMgr"; }

    // Call PostConstruct once built, so that changes are broadcast.
    CPrivatePrfMgr() = default;
    // Leaves the objects still listed registered.
    ~CPrivatePrfMgr() override = default;

    void Attach(WexoPref::PrefRegistry& registry) override;
    void Detach() override;
    IDataSource* GetDataSource() override { return this; }
    void AddPref(IAppPrefObject* pref) override;
    void RemovePref(IAppPrefObject* pref) override;
    void RemovePrefsOfType(const std::type_info& type) override;
    void NotifyChanged(IAppPrefObject* pref) override;
    WexoPref::PrefRegistry* GetRegistry() override { return pRegistry_; }
    void ReloadFrom(WexoPref::IValueReader& store) override;
    void Reload() override;
    void ResetToDefaults() override;

    // Every member is dynamic: for each object with key K, the value K, "get_" + K, "put_" + K.
    Memento GetDynamicDelegate(const wchar_t* name, const runtime_type_base& signature) override;
    const runtime_type_base& GetDynamicSignature(const wchar_t* name) override;

private:
    void BroadcastAll();

    bool attached_ = false;
    std::vector<IAppPrefObject*> prefs_;
    WexoPref::PrefRegistry* pRegistry_ = nullptr;
};
