// An in-memory preference store and default-text source that count reads and log writes.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "prefs/pref_store.h"

namespace WexoTest {

// Keeps preferences in a map that a test can fill, inspect or change directly. Reads and writes
// work on that map, while separate records keep what was asked for and what was stored.
class MemoryPrefStore final : public WexoPref::IValueStore {
public:
    using Texts = std::map<std::wstring, std::wstring>;

    MemoryPrefStore() = default;
    explicit MemoryPrefStore(Texts initial) : values(std::move(initial)) {}

    bool Read(const WexoPlatform::WexoStringW& key, WexoPlatform::WexoStringW& text) override {
        // Counted before the lookup, so a read of an absent key counts too.
        ++reads[key.GetString()];
        auto found = values.find(key.GetString());
        // On a miss the caller's text is left untouched.
        if (found == values.end()) return false;
        text = found->second.c_str();
        return true;
    }
    void Write(const WexoPlatform::WexoStringW& key,
               const WexoPlatform::WexoStringW& text) override {
        // The log keeps repeats in order: writing 1 and then 2 to one key logs two entries, while
        // values holds 2.
        writes.emplace_back(key.GetString(), text.GetString());
        values[key.GetString()] = text.GetString();
    }

    Texts values;
    std::map<std::wstring, int> reads;
    std::vector<std::pair<std::wstring, std::wstring>> writes;
};

// Looks default texts up in a map the test fills, without counting.
class MemoryDefaultTexts final : public WexoPref::IDefaultTextSource {
public:
    bool Get(const WexoPlatform::WexoStringW& key, WexoPlatform::WexoStringW& text) override {
        auto found = texts.find(key.GetString());
        if (found == texts.end()) return false;
        text = found->second.c_str();
        return true;
    }

    std::map<std::wstring, std::wstring> texts;
};

}  // namespace WexoTest
