#include "cloud/json/json_value.h"

namespace Json {

using WexoUtils::Any;

namespace {

// A deep copy; a null value stays null and an empty one empty.
std::unique_ptr<Any> CloneValue(const Any* value) {
    return value ? std::make_unique<Any>(*value) : nullptr;
}

bool ValuesEqual(const Any* a, const Any* b) {
    if (!a || !b) return a == b;
    return *a == *b;
}

bool KeysEqual(const String& a, const String& b) {
    const std::int32_t n = a.GetLength();
    return n == b.GetLength() &&
           std::char_traits<wchar_t>::compare(a.GetString(), b.GetString(), n) == 0;
}

}  // namespace

bool Object::KeyLess::operator()(const String& a, const String& b) const noexcept {
    return WexoUtils::details::WideTextLess(a.GetString(), a.GetLength(), b.GetString(),
                                            b.GetLength());
}

Object::Object(const Object& other) : Object() { *this = other; }

Object::Object(Object&& other) noexcept
    : m_members(std::move(other.m_members)), m_order(std::move(other.m_order)) {
    other.m_members.clear();
    other.m_order.clear();
}

Object& Object::operator=(const Object& other) {
    if (this == &other) return *this;
    Clear();
    m_order.reserve(other.m_order.size());
    for (const Member& member : other.m_order) Insert(member.first, CloneValue(member.second));
    return *this;
}

Object& Object::operator=(Object&& other) noexcept {
    if (this != &other) {
        Clear();
        m_members.swap(other.m_members);
        m_order.swap(other.m_order);
    }
    return *this;
}

Object::~Object() { Clear(); }

bool Object::Insert(const String& key, std::unique_ptr<Any> value) {
    const auto [where, inserted] = m_members.try_emplace(key, nullptr);
    if (!inserted) return false;
    try {
        m_order.emplace_back(key, value.get());
    } catch (...) {
        m_members.erase(where);
        throw;
    }
    where->second = value.release();
    return true;
}

Any* Object::Find(const String& key) const {
    const auto where = m_members.find(key);
    return where == m_members.end() ? nullptr : where->second;
}

void Object::Clear() noexcept {
    for (Member& member : m_order) delete member.second;
    m_order.clear();
    m_members.clear();
}

bool operator==(const Object& a, const Object& b) {
    if (a.m_order.size() != b.m_order.size()) return false;
    for (std::size_t i = 0; i < a.m_order.size(); ++i) {
        const Object::Member& x = a.m_order[i];
        const Object::Member& y = b.m_order[i];
        if (!KeysEqual(x.first, y.first) || !ValuesEqual(x.second, y.second)) return false;
    }
    return true;
}

Array::Array(const Array& other) : Array() { *this = other; }

Array::Array(Array&& other) noexcept : m_items(std::move(other.m_items)) { other.m_items.clear(); }

Array& Array::operator=(const Array& other) {
    if (this == &other) return *this;
    Clear();
    m_items.reserve(other.m_items.size());
    for (const Any* item : other.m_items) Append(CloneValue(item));
    return *this;
}

Array& Array::operator=(Array&& other) noexcept {
    if (this != &other) {
        Clear();
        m_items.swap(other.m_items);
    }
    return *this;
}

Array::~Array() { Clear(); }

void Array::Append(std::unique_ptr<Any> value) {
    m_items.push_back(value.get());
    value.release();
}

void Array::Clear() noexcept {
    for (Any* item : m_items) delete item;
    m_items.clear();
}

bool operator==(const Array& a, const Array& b) {
    if (a.m_items.size() != b.m_items.size()) return false;
    for (std::size_t i = 0; i < a.m_items.size(); ++i)
        if (!ValuesEqual(a.m_items[i], b.m_items[i])) return false;
    return true;
}

namespace {

template <class T>
T GetMember(const Object& object, const String& key, const T& defaultValue) {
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
