// A dictionary of pointers by key whose map is made on first use; when it owns its entries it
// lets go of one on replacement and of all of them with itself. WBindCollection, the host's binds
// by name, is one: a bind it lets go of lives on while a hosted window still uses it.
#pragma once

#include <functional>
#include <type_traits>
#include <unordered_map>

#include "foundation/core/string_hash.h"
#include "foundation/strings/wexo_string.h"
#include "hosting/binding/binds.h"

namespace WexoUtl {

template <class T, class K>
class WDictionaryIterator;

template <class T, class K>
class WDictionary {
public:
    // Wide-string keys hash with the library's wide-string hash.
    using Map = std::unordered_map<K, T*, std::hash<K>>;

    explicit WDictionary(bool owns = true) : owns_(owns) {}
    WDictionary(const WDictionary&) = delete;
    WDictionary& operator=(const WDictionary&) = delete;
    virtual ~WDictionary() {
        if (pMap_ && owns_)
            for (auto& [key, entry] : *pMap_) Release(entry);
        delete pMap_;
    }

    // A new pointer under a known key replaces the old one, which is let go of when owned; the
    // same pointer again changes nothing.
    void Add(const K& key, T* entry) {
        if (!pMap_) pMap_ = new Map;
        auto [position, added] = pMap_->try_emplace(key, entry);
        if (added || position->second == entry) return;
        T* old = position->second;
        position->second = entry;
        if (owns_) Release(old);
    }

    // True when a non-null entry is found; entry is set to it or to null.
    bool Lookup(const K& key, T*& entry) const {
        entry = nullptr;
        if (!pMap_) return false;
        if (auto found = pMap_->find(key); found != pMap_->end()) entry = found->second;
        return entry != nullptr;
    }

    bool Owns() const noexcept { return owns_; }
    std::size_t Count() const noexcept { return pMap_ ? pMap_->size() : 0; }

private:
    friend class WDictionaryIterator<T, K>;

    static void Release(T* entry) {
        if constexpr (std::is_base_of_v<Framework::IBaseBind, T>)
            Framework::ReleaseBind(entry);
        else
            delete entry;
    }

    Map* pMap_ = nullptr;
    bool owns_;
};

// Walks a dictionary in its map's order. A null entry answers false, as the end does, and the
// next call goes on past it. The dictionary must not change meanwhile.
template <class T, class K>
class WDictionaryIterator {
public:
    explicit WDictionaryIterator(const WDictionary<T, K>& dictionary) : pDictionary_(&dictionary) {
        if (dictionary.pMap_) position_ = dictionary.pMap_->begin();
    }

    // True with the next key and entry; false with entry null at the end or at a null entry.
    bool GetNext(K& key, T*& entry) {
        const auto* map = pDictionary_->pMap_;
        if (!map || position_ == map->end()) {
            entry = nullptr;
            return false;
        }
        key = position_->first;
        entry = position_->second;
        ++position_;
        return entry != nullptr;
    }

private:
    const WDictionary<T, K>* pDictionary_;
    typename WDictionary<T, K>::Map::const_iterator position_{};
};

}  // namespace WexoUtl

using WBindCollection = WexoUtl::WDictionary<Framework::IBaseBind, WexoPlatform::WexoStringW>;
