// Typed preferences (bool or wide string) with a fixed key and a built-in default. Each object
// announces itself to the preference manager and reads and writes like a variable: while no
// store is attached it reads its default and writes go nowhere.
#pragma once

#include <functional>
#include <memory>

#include "datasource/runtime_type.h"
#include "foundation/core/callback.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "prefs/app_pref_manager.h"
#include "prefs/pref_registry.h"

class WEXO_EXPORT IAppPrefObject {
public:
    virtual ~IAppPrefObject();
    virtual void Register(WexoPref::PrefRegistry& registry) = 0;
    virtual void Unregister(WexoPref::PrefRegistry& registry) = 0;
    virtual WexoPlatform::WexoStringW GetKey() const = 0;
    virtual const runtime_type_base& GetType() const = 0;
    virtual const runtime_type_base& GetGetterSignature() const = 0;
    virtual const runtime_type_base& GetSetterSignature() const = 0;
    // Callbacks of T(), T(const T& fallback) and void(const T&), bound to this object.
    virtual WexoUtils::RepeatingCallbackMemento GetGetter() = 0;
    virtual WexoUtils::RepeatingCallbackMemento GetDefaultedGetter() = 0;
    virtual WexoUtils::RepeatingCallbackMemento GetSetter() = 0;
};

// The key group of each value type.
template <class T>
struct PrefGroup;
template <>
struct PrefGroup<bool> {
    static constexpr const wchar_t* kName = L"RuvivAdudir";
};
template <>
struct PrefGroup<WexoPlatform::WexoStringW> {
    static constexpr const wchar_t* kName = L"WindowScheme";
};

template <class T, class Manager>
class CPrefObject : public IAppPrefObject {
public:
    // Key: the type's group, "/" and the name. Registers at once when a store is attached.
    CPrefObject(const WexoPlatform::WexoStringW& name, const T& defaultValue)
        : key_(PrefGroup<T>::kName), default_(defaultValue) {
        key_ += L"/";
        key_ += name;
        Manager::Instance().AddPref(this);
    }
    CPrefObject(const CPrefObject&) = delete;
    CPrefObject& operator=(const CPrefObject&) = delete;
    // Unregisters (writing back) while a store is attached.
    ~CPrefObject() override { Manager::Instance().RemovePref(this); }

    void Register(WexoPref::PrefRegistry& registry) override {
        if (pRegistry_) return;
        registry.Register<T>(key_, default_, false, validator_);
        pRegistry_ = &registry;
    }
    void Unregister(WexoPref::PrefRegistry& registry) override {
        if (!pRegistry_) return;
        registry.Unregister(key_, true);
        pRegistry_ = nullptr;
    }
    WexoPlatform::WexoStringW GetKey() const override { return key_; }
    const runtime_type_base& GetType() const override { return runtime_type<T>::signature; }
    const runtime_type_base& GetGetterSignature() const override {
        return runtime_type<T()>::signature;
    }
    const runtime_type_base& GetSetterSignature() const override {
        return runtime_type<void(const T&)>::signature;
    }
    WexoUtils::RepeatingCallbackMemento GetGetter() override {
        return WexoUtils::BindRepeating(
            static_cast<T (CPrefObject::*)() const>(&CPrefObject::GetValue),
            WexoUtils::Unretained(this));
    }
    WexoUtils::RepeatingCallbackMemento GetDefaultedGetter() override {
        return WexoUtils::BindRepeating(
            static_cast<T (CPrefObject::*)(const T&) const>(&CPrefObject::GetValue),
            WexoUtils::Unretained(this));
    }
    WexoUtils::RepeatingCallbackMemento GetSetter() override {
        return WexoUtils::BindRepeating(&CPrefObject::SetValue, WexoUtils::Unretained(this));
    }

    // Registered: the registry's value (its getter's or this default while it holds its
    // default). PrefNotFound when the key has vanished, std::bad_cast for another type.
    T GetValue() const {
        if (pRegistry_) return pRegistry_->GetValue<T>(key_, getter_, default_);
        return getter_ ? getter_() : default_;
    }
    T GetValue(const T& fallback) const {
        if (pRegistry_) return pRegistry_->GetValue<T>(key_, getter_, fallback);
        return fallback;
    }

    // Only while registered, and only a value other than the current one: stores it and has
    // the manager broadcast the key.
    void SetValue(const T& value) {
        if (!pRegistry_ || value == GetValue()) return;
        WexoPref::PrefRegistry::Entry& entry = pRegistry_->GetEntry(key_);
        entry.value = value;
        if (entry.validator->Validate(entry.value, pRegistry_->GetDefault(key_, entry)))
            entry.holdsDefault = false;
        Manager::Instance().NotifyChanged(this);
    }

    bool IsRegistered() const noexcept { return pRegistry_ != nullptr; }

private:
    WexoPlatform::WexoStringW key_;
    WexoPref::PrefRegistry* pRegistry_ = nullptr;
    std::shared_ptr<WexoPref::Validator> validator_;
    std::function<T()> getter_;
    T default_;
};

template <class T>
class CAppPrefObject final : public CPrefObject<T, CAppPrefManager> {
public:
    using CPrefObject<T, CAppPrefManager>::CPrefObject;
};

// The two "RuvivAdudir" preferences, built when the library loads.
WEXO_EXPORT CAppPrefObject<bool>& QuizCompletedPref();
WEXO_EXPORT CAppPrefObject<bool>& QuizShownPref();
