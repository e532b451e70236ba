// The JSON values the web client carries in an Any: null, wide text, double, bool, and the
// object and array containers that own their values. Readers test a value's kind with
// IsTypeCompatible and read members with a default; nothing here converts between kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "cloud/json/node_arena.h"
#include "foundation/core/any.h"
#include "foundation/core/variant.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace Json {

using String = WexoPlatform::WexoStringT<wchar_t>;

enum NullType : std::int32_t { Null = 0 };

// Members in insertion order, with a lookup by key in UTF-16 code-unit order. The first value of
// a key wins. Values are owned; a member's value pointer may be null.
class WEXO_EXPORT Object {
public:
    using Member = std::pair<String, WexoUtils::Any*>;

    Object() = default;
    Object(const Object& other);
    Object(Object&& other) noexcept;
    Object& operator=(const Object& other);
    Object& operator=(Object&& other) noexcept;
    ~Object();

    // Takes the value over. A key already present leaves the object unchanged, deletes the value
    // and answers false.
    bool Insert(const String& key, std::unique_ptr<WexoUtils::Any> value);
    // Exact, case-sensitive lookup; null when absent.
    WexoUtils::Any* Find(const String& key) const;
    void Reserve(std::size_t count) {
        order_.reserve(count);
        arena_.Expect(count > order_.size() ? count - order_.size() : 0);
    }
    void Clear() noexcept;

    std::size_t Size() const noexcept { return order_.size(); }
    bool IsEmpty() const noexcept { return order_.empty(); }
    const std::vector<Member>& Members() const noexcept { return order_; }
    std::vector<Member>::const_iterator begin() const noexcept { return order_.begin(); }
    std::vector<Member>::const_iterator end() const noexcept { return order_.end(); }

    // Same members pair by pair in insertion order: keys by code units, values by Any equality.
    friend WEXO_EXPORT bool operator==(const Object& a, const Object& b);

private:
    struct KeyLess {
        bool operator()(const String& a, const String& b) const noexcept;
    };

    using Lookup = std::map<String, WexoUtils::Any*, KeyLess,
                            NodeAllocator<std::pair<const String, WexoUtils::Any*>>>;

    // Holds the lookup's nodes: declared first, so it outlives them.
    NodeArena arena_;
    Lookup members_{KeyLess{}, Lookup::allocator_type(&arena_)};
    std::vector<Member> order_;
};

// Elements in order, owned; an element pointer may be null.
class WEXO_EXPORT Array {
public:
    Array() = default;
    Array(const Array& other);
    Array(Array&& other) noexcept;
    Array& operator=(const Array& other);
    Array& operator=(Array&& other) noexcept;
    ~Array();

    void Append(std::unique_ptr<WexoUtils::Any> value);
    void Reserve(std::size_t count) { items_.reserve(count); }
    void Clear() noexcept;

    std::size_t Size() const noexcept { return items_.size(); }
    bool IsEmpty() const noexcept { return items_.empty(); }
    // Null past the end.
    WexoUtils::Any* At(std::size_t index) const noexcept {
        return index < items_.size() ? items_[index] : nullptr;
    }
    const std::vector<WexoUtils::Any*>& Items() const noexcept { return items_; }
    std::vector<WexoUtils::Any*>::const_iterator begin() const noexcept { return items_.begin(); }
    std::vector<WexoUtils::Any*>::const_iterator end() const noexcept { return items_.end(); }

    friend WEXO_EXPORT bool operator==(const Array& a, const Array& b);

private:
    std::vector<WexoUtils::Any*> items_;
};

// The member's value when present and of exactly the asked kind; else the default.
WEXO_EXPORT String GetString(const Object& object, const String& key, const String& defaultValue);
WEXO_EXPORT double GetDouble(const Object& object, const String& key, const double& defaultValue);
WEXO_EXPORT bool GetBool(const Object& object, const String& key, const bool& defaultValue);

// A JSON value as the web client hands it out.
using Variant = WexoUtils::Variant<NullType, String, Object, double, bool, Array,
                                   WexoPlatform::WexoStringT<char>>;

}  // namespace Json

template <>
struct WexoUtils::AnyTraits<Json::NullType> : WexoUtils::AnyEnumComparison<Json::NullType> {};
template <>
struct WexoUtils::AnyTraits<Json::Object> : WexoUtils::AnyEqualityOnly<Json::Object> {};
template <>
struct WexoUtils::AnyTraits<Json::Array> : WexoUtils::AnyEqualityOnly<Json::Array> {};
