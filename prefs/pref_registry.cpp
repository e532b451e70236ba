/*
 * Holds the entries by key, fills them from a pending text or the store, and writes changed values
 * back when the last registration ends. ReadEntry and ApplyText keep value and holdsDefault in
 * step, and Unregister relies on that flag.
 */
#include "prefs/pref_registry.h"

using WexoPlatform::WexoStringW;
using WexoUtils::Any;

namespace WexoPref {

void PrefRegistry::RegisterEntry(const WexoStringW& key, Entry&& entry) {
    // An existing entry is kept and only counted again, but its value is still read anew below.
    Entry& registered = entries_.try_emplace(key, std::move(entry)).first->second;
    ++registered.registrations;
    auto pending = pending_.find(key);
    if (pending != pending_.end()) {
        // A pending text takes the place of the store's and is used once.
        ApplyText(registered, pending->second, GetDefault(key, registered));
        pending_.erase(pending);
    } else {
        ReadEntry(key, registered, *pStore_);
    }
}

void PrefRegistry::Unregister(const WexoStringW& key, bool write) {
    auto found = entries_.find(key);
    if (found == entries_.end()) return;
    Entry& entry = found->second;
    if (--entry.registrations > 0) return;
    // With skipUnchanged set, a value equal to the default is not written. ReadEntry clears it
    // once the store has a text, so a stored "1" changed to a default of false is overwritten with
    // "0".
    if (write && !entry.holdsDefault &&
        !(entry.skipUnchanged && entry.value == entry.defaultValue)) {
        pStore_->Write(key, entry.policy->ToText(entry.value));
        entry.skipUnchanged = false;
    }
    entries_.erase(found);
}

Any PrefRegistry::GetDefault(const WexoStringW& key, const Entry& entry) const {
    WexoStringW text;
    if (pDefaults_->Get(key, text)) {
        try {
            return entry.policy->FromText(text);
        } catch (const Detail::BadConversion&) {
        }
    }
    // Also reached when the default text does not convert.
    return entry.defaultValue;
}

void PrefRegistry::Reload(IValueReader& store) {
    for (auto& [key, entry] : entries_) ReadEntry(key, entry, store);
}

PrefRegistry::Entry& PrefRegistry::GetEntry(const WexoStringW& key) {
    auto found = entries_.find(key);
    if (found == entries_.end()) throw PrefNotFound();
    return found->second;
}

const PrefRegistry::Entry& PrefRegistry::GetEntry(const WexoStringW& key) const {
    return const_cast<PrefRegistry*>(this)->GetEntry(key);
}

void PrefRegistry::SetPendingText(const WexoStringW& key, const WexoStringW& text) {
    pending_.insert_or_assign(key, text);
}

void PrefRegistry::ReadEntry(const WexoStringW& key, Entry& entry, IValueReader& store) const {
    Any fallback = GetDefault(key, entry);
    // Set before ApplyText, so a value the validator rejects leaves the entry on its default.
    entry.holdsDefault = true;
    WexoStringW text;
    if (store.Read(key, text)) {
        ApplyText(entry, text, fallback);
        entry.skipUnchanged = false;
    } else {
        entry.value = std::move(fallback);
    }
}

void PrefRegistry::ApplyText(Entry& entry, const WexoStringW& text, const Any& fallback) {
    try {
        Any converted = entry.policy->FromText(text);
        const bool accepted = entry.validator->Validate(converted, fallback);
        entry.value = std::move(converted);
        if (accepted) entry.holdsDefault = false;
    } catch (const Detail::BadConversion&) {
        entry.value = fallback;
        // An unreadable text counts as replaced by the default, which Unregister may then write
        // back.
        entry.holdsDefault = false;
    }
}

}  // namespace WexoPref
