/*
 * Keeps the values in a vector, in the order their keys first came, and a hash index from each key
 * to its position there. Reads go through the index; a write either replaces the value at the
 * indexed position or appends to both containers. Nothing here removes or reorders entries, so a
 * stored position stays right. BeginInit and EndInit flip a flag that holds back no writes.
 */
#include "platform/wpf/resource_dictionary.h"

#include "platform/clr/exception.h"

namespace Platform::Wpf {

const Clr::Type& ResourceDictionary::ClassType() {
    static const Clr::Type& type = Clr::TypeBuilder(u"System.Windows.ResourceDictionary").Build();
    return type;
}

bool ResourceDictionary::Contains(std::u16string_view key) const {
    return index_.find(key) != index_.end();
}

Clr::Value ResourceDictionary::Item(std::u16string_view key) const {
    const auto found = index_.find(key);
    return found == index_.end() ? Clr::Value() : entries_[found->second].second;
}

void ResourceDictionary::SetItem(std::u16string_view key, Clr::Value value) {
    if (const auto found = index_.find(key); found != index_.end()) {
        entries_[found->second].second = std::move(value);
        return;
    }
    entries_.emplace_back(key, std::move(value));
    // When the index cannot take the key, the entry just appended comes off again, so both
    // containers still agree.
    try {
        // The new entry is the last one: a third key gets position 2.
        index_.emplace(key, entries_.size() - 1);
    } catch (...) {
        entries_.pop_back();
        throw;
    }
}

void ResourceDictionary::Add(std::u16string_view key, Clr::Value value) {
    if (Contains(key))
        throw Clr::ArgumentException(u"Item has already been added. Key in dictionary: '" +
                                     std::u16string(key) + u"'.");
    SetItem(key, std::move(value));
}

std::vector<std::u16string> ResourceDictionary::Keys() const {
    std::vector<std::u16string> keys;
    keys.reserve(entries_.size());
    for (const auto& entry : entries_) keys.push_back(entry.first);
    return keys;
}

void ResourceDictionary::BeginInit() {
    if (initializing_)
        throw Clr::InvalidOperationException(
            u"Cannot have nested BeginInit calls on the same instance.");
    initializing_ = true;
}

void ResourceDictionary::EndInit() {
    if (!initializing_)
        throw Clr::InvalidOperationException(u"EndInit was called without a matching BeginInit.");
    initializing_ = false;
}

}  // namespace Platform::Wpf
