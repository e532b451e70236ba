// Resources under string keys, kept in the order their keys were first added. Setting a key
// that is present replaces its value in place, so a dictionary can be refilled without
// changing its order or its identity.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/clr/object.h"
#include "platform/clr/type.h"
#include "platform/clr/value.h"
#include "platform/export.h"

namespace Platform::Wpf {

class WEXO_EXPORT ResourceDictionary : public Clr::Object {
public:
    // "System.Windows.ResourceDictionary".
    static const Clr::Type& ClassType();
    ResourceDictionary() : Object(ClassType()) {}

    size_t Count() const noexcept { return entries_.size(); }
    bool Contains(std::u16string_view key) const;
    // The indexer: null for a key that is not present.
    Clr::Value Item(std::u16string_view key) const;
    void SetItem(std::u16string_view key, Clr::Value value);
    // ArgumentException when the key is present.
    void Add(std::u16string_view key, Clr::Value value);
    // In order.
    std::vector<std::u16string> Keys() const;

    // A batch of changes; InvalidOperationException for a nested BeginInit or an EndInit
    // without one.
    void BeginInit();
    void EndInit();
    bool IsInitializePending() const noexcept { return initializing_; }

private:
    std::vector<std::pair<std::u16string, Clr::Value>> entries_;
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view key) const noexcept {
            return std::hash<std::u16string_view>{}(key);
        }
    };
    std::unordered_map<std::u16string, size_t, KeyHash, std::equal_to<>> index_;
    bool initializing_ = false;
};

}  // namespace Platform::Wpf
