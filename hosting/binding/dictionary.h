// A dictionary of pointers by key whose map is made on first use; when it owns its entries it
// deletes one on replacement and all of them with itself. WBindCollection, the host's binds by
// name, is one.
#pragma once

#include <functional>
#include <unordered_map>

#include "foundation/core/string_hash.h"
#include "hosting/binding/binds.h"
#include "foundation/strings/wexo_string.h"

namespace WexoUtl {

template <class T, class K>
class WDictionaryIterator;

template <class T, class K>
class WDictionary {
public:
    // Wide-string keys hash with the library's wide-string hash.
    using Map = std::unordered_map<K, T*, std::hash<K>>;

    explicit WDictionary(bool owns = true) : m_owns(owns) {}
    WDictionary(const WDictionary&) = delete;
    WDictionary& operator=(const WDictionary&) = delete;
    virtual ~WDictionary() {
        if (m_pMap && m_owns)
            for (auto& [key, entry] : *m_pMap) delete entry;
        delete m_pMap;
    }

    // A new pointer under a known key replaces the old one, which is deleted when owned; the
    // same pointer again changes nothing.
    void Add(const K& key, T* entry) {
        if (!m_pMap) m_pMap = new Map;
        auto [position, added] = m_pMap->try_emplace(key, entry);
        if (added || position->second == entry) return;
        T* old = position->second;
        position->second = entry;
        if (m_owns) delete old;
    }

    // True when a non-null entry is found; entry is set to it or to null.
    bool Lookup(const K& key, T*& entry) const {
        entry = nullptr;
        if (!m_pMap) return false;
        if (auto found = m_pMap->find(key); found != m_pMap->end()) entry = found->second;
        return entry != nullptr;
    }

    bool Owns() const noexcept { return m_owns; }
    std::size_t Count() const noexcept { return m_pMap ? m_pMap->size() : 0; }

private:
    friend class WDictionaryIterator<T, K>;
    Map* m_pMap = nullptr;
    bool m_owns;
};

// Walks a dictionary in its map's order; stops at the end or at a null entry. The dictionary
// must not change meanwhile.
template <class T, class K>
class WDictionaryIterator {
public:
    explicit WDictionaryIterator(const WDictionary<T, K>& dictionary)
        : m_pDictionary(&dictionary) {
        if (dictionary.m_pMap) position_ = dictionary.m_pMap->begin();
    }

    bool GetNext(K& key, T*& entry) {
        const auto* map = m_pDictionary->m_pMap;
        if (!map || position_ == map->end() || !position_->second) return false;
        key = position_->first;
        entry = position_->second;
        ++position_;
        return true;
    }

private:
    const WDictionary<T, K>* m_pDictionary;
    typename WDictionary<T, K>::Map::const_iterator position_{};
};

}  // namespace WexoUtl

using WBindCollection = WexoUtl::WDictionary<Framework::IBaseBind, WexoPlatform::WexoStringW>;
