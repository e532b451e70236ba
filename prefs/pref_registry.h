// The registry of preferences while a store is attached: the current value and default of each
// registered key, read from the store at registration and written back when the last
// registration of the key ends. Used on one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "foundation/core/any.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "prefs/conversion_policy.h"
#include "prefs/pref_store.h"
#include "prefs/validator.h"

namespace WexoPref {

// A registered key is missing; carries nothing.
class PrefNotFound {};

class WEXO_EXPORT PrefRegistry {
public:
    struct Entry {
        WexoUtils::Any value;
        WexoUtils::Any defaultValue;
        // While set, a value equal to the default is not written back.
        bool skipUnchanged = false;
        std::uint32_t registrations = 0;
        // The value came from a default: objects read their own default, nothing is written.
        bool holdsDefault = true;
        std::unique_ptr<Detail::IConversionPolicy> policy;
        std::shared_ptr<Validator> validator;
    };
    using Entries = std::map<WexoPlatform::WexoStringW, Entry>;

    PrefRegistry(IValueStore& store, IDefaultTextSource& defaults) noexcept
        : pStore_(&store), pDefaults_(&defaults) {}
    PrefRegistry(const PrefRegistry&) = delete;
    PrefRegistry& operator=(const PrefRegistry&) = delete;

    // Counts one more registration of the key and reads its text: the pending one when there
    // is one, else the store's, on every registration. Without a validator a NullValidator<T>
    // is used. A later registration keeps the first one's default.
    template <class T>
    void Register(const WexoPlatform::WexoStringW& key, const T& defaultValue, bool skipUnchanged,
                  std::shared_ptr<Validator> validator) {
        Entry entry;
        entry.value = defaultValue;
        entry.defaultValue = defaultValue;
        entry.skipUnchanged = skipUnchanged;
        entry.policy = std::make_unique<Detail::ConversionPolicy<T>>();
        entry.validator = validator ? std::move(validator) : std::make_shared<NullValidator<T>>();
        RegisterEntry(key, std::move(entry));
    }

    // At the last registration's end, writes the value's text when asked to and the value did
    // not come from a default, then drops the entry.
    void Unregister(const WexoPlatform::WexoStringW& key, bool write);

    // Holding its default, the entry answers the getter's value when given, else the fallback.
    // PrefNotFound for an unknown key; std::bad_cast when the value is not a T.
    template <class T>
    T GetValue(const WexoPlatform::WexoStringW& key, const std::function<T()>& getter,
               const T& fallback) const {
        const Entry& entry = GetEntry(key);
        if (entry.holdsDefault) return getter ? getter() : fallback;
        return entry.value.Get<T>();
    }

    // The default text source's value for the key when it converts, else the built-in default.
    WexoUtils::Any GetDefault(const WexoPlatform::WexoStringW& key, const Entry& entry) const;

    // Reads every entry again, in key order, from the given store.
    void Reload(IValueReader& store);

    // PrefNotFound for an unknown key.
    Entry& GetEntry(const WexoPlatform::WexoStringW& key);
    const Entry& GetEntry(const WexoPlatform::WexoStringW& key) const;
    bool HasEntry(const WexoPlatform::WexoStringW& key) const { return entries_.count(key) != 0; }
    Entries& GetEntries() noexcept { return entries_; }

    // A text that takes the store's place when the key is next registered, then is forgotten.
    void SetPendingText(const WexoPlatform::WexoStringW& key,
                        const WexoPlatform::WexoStringW& text);
    bool HasPendingText(const WexoPlatform::WexoStringW& key) const {
        return pending_.count(key) != 0;
    }

    IValueStore& GetStore() const noexcept { return *pStore_; }

private:
    void RegisterEntry(const WexoPlatform::WexoStringW& key, Entry&& entry);
    void ReadEntry(const WexoPlatform::WexoStringW& key, Entry& entry, IValueReader& store) const;
    // A text that does not convert gives the fallback, which then no longer counts as a default
    // and so is written back over the bad text.
    static void ApplyText(Entry& entry, const WexoPlatform::WexoStringW& text,
                          const WexoUtils::Any& fallback);

    Entries entries_;
    std::map<WexoPlatform::WexoStringW, WexoPlatform::WexoStringW> pending_;
    IValueStore* pStore_;
    IDefaultTextSource* pDefaults_;
};

}  // namespace WexoPref
