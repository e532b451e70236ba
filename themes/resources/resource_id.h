// What the resource collections answer and how they order their keys: the location of one
// binary resource, the interface of a collection, and the key order of the stored lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/win/types.h"

namespace Framework::Resources {

struct WEXO_EXPORT ResourceID {
    HMODULE module = nullptr;
    std::uint32_t id = 0;
    WexoPlatform::WexoStringW source;
    WexoPlatform::WexoStringW extra1;
    WexoPlatform::WexoStringW extra2;
    std::map<std::uint32_t, std::tuple<std::uint32_t, std::uint32_t>> extraMap;
};

}  // namespace Framework::Resources

namespace Framework::Internal {

// The kind of string part asked for.
enum StringPart : std::uint32_t { Whole = 0, Caption = 1, TooltipHeader = 2, TooltipBody = 3 };

// A collection of resources of one type, looked up by key; the forms below are the two in use.
template <class T>
class IResourceCollection;

template <>
class WEXO_EXPORT IResourceCollection<WexoPlatform::WexoStringW> {
public:
    virtual ~IResourceCollection();
    virtual std::optional<WexoPlatform::WexoStringW> Get(const WexoPlatform::WexoStringW& key,
                                                         std::uint32_t kind) = 0;
};

template <>
class WEXO_EXPORT IResourceCollection<Resources::ResourceID> {
public:
    virtual ~IResourceCollection();
    virtual std::optional<Resources::ResourceID> Get(const WexoPlatform::WexoStringW& name) = 0;
};

// Orders keys as their UTF-16 code units compare, a prefix first: the same as code points
// inside the Basic Multilingual Plane, but a character beyond it sorts below U+E000..U+FFFF.
WEXO_EXPORT int CompareResourceKeys(const WexoPlatform::WexoStringW& a,
                                    const WexoPlatform::WexoStringW& b) noexcept;

struct ResourceKeyLess {
    bool operator()(const WexoPlatform::WexoStringW& a,
                    const WexoPlatform::WexoStringW& b) const noexcept {
        return CompareResourceKeys(a, b) < 0;
    }
};

// The first element of a list stored in key order whose key (projected by `key`) equals
// `wanted`, or null.
template <class List, class Key>
auto FindFirstByKey(const List& list, const WexoPlatform::WexoStringW& wanted, Key key)
    -> decltype(&*list.begin()) {
    auto it = std::partition_point(list.begin(), list.end(), [&](const auto& element) {
        return CompareResourceKeys(key(element), wanted) < 0;
    });
    if (it == list.end() || CompareResourceKeys(key(*it), wanted) != 0) return nullptr;
    return &*it;
}

}  // namespace Framework::Internal
