/*
 * Manages the owned values of the two JSON containers and reads object members with a default. An
 * object reaches each value through two raw pointers, one in the ordered list and one in the key
 * lookup; values are deleted through the list alone. Copies are rebuilt value by value through
 * Insert or Append, while moves hand over the list, the lookup and the arena together, because the
 * lookup's nodes live in the arena's blocks.
 */
#include "cloud/json/json_value.h"

namespace Json {

using WexoUtils::Any;

namespace {

// A deep copy; a null value stays null and an empty one empty.
std::unique_ptr<Any> CloneValue(const Any* value) {
    return value ? std::make_unique<Any>(*value) : nullptr;
}

bool ValuesEqual(const Any* a, const Any* b) {
    // A null pointer equals only another null pointer, so it differs from a value that is present
    // but empty.
    if (!a || !b) return a == b;
    return *a == *b;
}

bool KeysEqual(const String& a, const String& b) {
    // Comparing counted lengths first keeps text after an embedded NUL significant: L"a" has
    // length 1 and L"a\0x" length 3, so they differ at once.
    const std::int32_t n = a.GetLength();
    return n == b.GetLength() &&
           std::char_traits<wchar_t>::compare(a.GetString(), b.GetString(), n) == 0;
}

}  // namespace

bool Object::KeyLess::operator()(const String& a, const String& b) const noexcept {
    return WexoUtils::details::WideTextLess(a.GetString(), a.GetLength(), b.GetString(),
                                            b.GetLength());
}

// Delegating completes the object first, so if the copying throws, the destructor still deletes
// the values cloned so far.
Object::Object(const Object& other) : Object() { *this = other; }

// The lookups swap their nodes and keep their allocators, each bound to its own object's arena;
// the arenas swap the blocks those nodes live in.
Object::Object(Object&& other) noexcept : order_(std::move(other.order_)) {
    members_.swap(other.members_);
    arena_.Swap(other.arena_);
    other.order_.clear();
}

Object& Object::operator=(const Object& other) {
    // Without this test, Clear would delete the very members about to be copied.
    if (this == &other) return *this;
    Clear();
    Reserve(other.order_.size());
    for (const Member& member : other.order_) Insert(member.first, CloneValue(member.second));
    return *this;
}

Object& Object::operator=(Object&& other) noexcept {
    if (this != &other) {
        Clear();
        members_.swap(other.members_);
        arena_.Swap(other.arena_);
        order_.swap(other.order_);
    }
    return *this;
}

Object::~Object() { Clear(); }

bool Object::Insert(const String& key, std::unique_ptr<Any> value) {
    // One search both detects a duplicate and reserves the place. On a duplicate, `value` still
    // owns its Any and deletes it on return.
    const auto [where, inserted] = members_.try_emplace(key, nullptr);
    if (!inserted) return false;
    try {
        // Ownership is released only after the list has grown; if that throws, the placeholder is
        // erased and `value` frees the Any.
        order_.emplace_back(key, value.get());
    } catch (...) {
        members_.erase(where);
        throw;
    }
    where->second = value.release();
    return true;
}

Any* Object::Find(const String& key) const {
    const auto where = members_.find(key);
    return where == members_.end() ? nullptr : where->second;
}

void Object::Clear() noexcept {
    for (Member& member : order_) delete member.second;
    order_.clear();
    // The nodes' keys must be destroyed before the arena frees the memory they live in.
    members_.clear();
    arena_.Release();
}

bool operator==(const Object& a, const Object& b) {
    if (a.order_.size() != b.order_.size()) return false;
    for (std::size_t i = 0; i < a.order_.size(); ++i) {
        const Object::Member& x = a.order_[i];
        const Object::Member& y = b.order_[i];
        if (!KeysEqual(x.first, y.first) || !ValuesEqual(x.second, y.second)) return false;
    }
    return true;
}

Array::Array(const Array& other) : Array() { *this = other; }

Array::Array(Array&& other) noexcept : items_(std::move(other.items_)) { other.items_.clear(); }

Array& Array::operator=(const Array& other) {
    if (this == &other) return *this;
    Clear();
    items_.reserve(other.items_.size());
    for (const Any* item : other.items_) Append(CloneValue(item));
    return *this;
}

Array& Array::operator=(Array&& other) noexcept {
    if (this != &other) {
        Clear();
        items_.swap(other.items_);
    }
    return *this;
}

Array::~Array() { Clear(); }

void Array::Append(std::unique_ptr<Any> value) {
    // If growing the list throws, `value` still owns the element.
    items_.push_back(value.get());
    value.release();
}

void Array::Clear() noexcept {
    for (Any* item : items_) delete item;
    items_.clear();
}

bool operator==(const Array& a, const Array& b) {
    if (a.items_.size() != b.items_.size()) return false;
    for (std::size_t i = 0; i < a.items_.size(); ++i)
        if (!ValuesEqual(a.items_[i], b.items_[i])) return false;
    return true;
}

namespace {

template <class T>
T GetMember(const Object& object, const String& key, const T& defaultValue) {
    // A missing key and a null value both give a null pointer here, and so the default.
    const Any* value = object.Find(key);
    return value ? value->TryGet<T>(defaultValue) : defaultValue;
}

}  // namespace

String GetString(const Object& object, const String& key, const String& defaultValue) {
    return GetMember(object, key, defaultValue);
}

double GetDouble(const Object& object, const String& key, const double& defaultValue) {
    return GetMember(object, key, defaultValue);
}

bool GetBool(const Object& object, const String& key, const bool& defaultValue) {
    return GetMember(object, key, defaultValue);
}

}  // namespace Json
