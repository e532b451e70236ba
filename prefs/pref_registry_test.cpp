/*
 * Runs the registry against an in-memory store and in-memory default texts, then checks the
 * conversion policies by themselves. Each registry test builds its own fixture, registers keys
 * under texts set up beforehand, looks at the entry, and in several cases unregisters the key to
 * see what is written. The store's read counts and list of writes show what the registry did,
 * while the entry shows which value it settled on. Texts must be in place before a key is
 * registered, because registration is when they are read.
 */
#include "prefs/pref_registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <typeinfo>

#include "tests/memory_pref_store.h"

using WexoPlatform::WexoStringW;
using WexoPref::PrefRegistry;
using WexoTest::MemoryDefaultTexts;
using WexoTest::MemoryPrefStore;

namespace {

const WexoStringW kKey = L"G/k";

// The registry keeps plain pointers to the store and the default texts, so both are declared
// before it: they are built first and destroyed last.
struct Fixture {
    MemoryPrefStore store;
    MemoryDefaultTexts defaults;
    PrefRegistry registry{store, defaults};
};

// A stored (or pending) text of none/"1"/"0"/"yes"/"" against each type and default: the
// value read, whether it still holds its default, and what the last unregistration writes.
struct Row {
    // Picks the type argument given to Register. For strings the default is "def" in every row and
    // boolDefault is ignored.
    int type;  // 0: bool, 1: wide string
    bool boolDefault;
    const wchar_t* stored;  // null: none
    bool pending;           // the text is pending instead of stored
    bool skipUnchanged;
    std::wstring read;  // as text: "1"/"0" for booleans
    bool holdsDefault;
    // An empty optional means no write at all, which differs from L"", where an empty text must be
    // written.
    std::optional<std::wstring> written;
};

// For example, {0, true, L"yes", ...} stores a text that is no boolean: the value falls back to
// true and reads "1", it no longer counts as a default, and so "1" is written at the end.
const Row kRows[] = {
    {0, false, nullptr, false, false, L"0", true, std::nullopt},
    {0, false, L"1", false, false, L"1", false, L"1"},
    {0, false, L"0", false, false, L"0", false, L"0"},
    {0, false, L"yes", false, false, L"0", false, L"0"},
    {0, false, L"", false, false, L"0", false, L"0"},
    {0, true, nullptr, false, false, L"1", true, std::nullopt},
    {0, true, L"0", false, false, L"0", false, L"0"},
    {0, true, L"yes", false, false, L"1", false, L"1"},
    {1, false, nullptr, false, false, L"def", true, std::nullopt},
    {1, false, L"1", false, false, L"1", false, L"1"},
    {1, false, L"yes", false, false, L"yes", false, L"yes"},
    {1, false, L"", false, false, L"", false, L""},
    // Skip-unchanged: a stored text clears the flag, so even the default is written back; a
    // pending text leaves it, so a value equal to the default is not.
    {0, false, L"0", false, true, L"0", false, L"0"},
    {0, false, L"0", true, true, L"0", false, std::nullopt},
    {0, false, L"1", true, true, L"1", false, L"1"},
    {1, false, L"def", true, true, L"def", false, std::nullopt},
    {1, false, L"def", true, false, L"def", false, L"def"},
    {0, false, L"yes", true, true, L"0", false, std::nullopt},
};

TEST(PrefRegistryTest, StoredTextsAgainstTypesAndDefaults) {
    for (std::size_t r = 0; r < std::size(kRows); ++r) {
        const Row& row = kRows[r];
        SCOPED_TRACE(r);
        Fixture f;
        // Must come before Register, which uses the pending text up; the check after it shows that
        // nothing stays pending.
        if (row.stored && row.pending) f.registry.SetPendingText(kKey, row.stored);
        if (row.stored && !row.pending) f.store.values[kKey.GetString()] = row.stored;
        if (row.type == 0)
            f.registry.Register<bool>(kKey, row.boolDefault, row.skipUnchanged, nullptr);
        else
            f.registry.Register<WexoStringW>(kKey, L"def", row.skipUnchanged, nullptr);
        EXPECT_FALSE(f.registry.HasPendingText(kKey));
        // A pending text replaces the read of the store altogether, so the count stays 0 instead
        // of 1.
        EXPECT_EQ(f.store.reads[kKey.GetString()], row.pending ? 0 : 1);
        const PrefRegistry::Entry& entry = f.registry.GetEntry(kKey);
        // Going through the entry's own policy lets one text column serve both types.
        EXPECT_EQ(std::wstring(entry.policy->ToText(entry.value).GetString()), row.read);
        EXPECT_EQ(entry.holdsDefault, row.holdsDefault);

        // Emptied first, so that a text written below can only come from the entry.
        f.store.values.clear();
        f.registry.Unregister(kKey, true);
        EXPECT_FALSE(f.registry.HasEntry(kKey));
        if (row.written) {
            // An assertion rather than an expectation, because the next lines index the first
            // write.
            ASSERT_EQ(f.store.writes.size(), 1u);
            EXPECT_EQ(f.store.writes[0].first, kKey.GetString());
            EXPECT_EQ(f.store.writes[0].second, *row.written);
        } else {
            EXPECT_TRUE(f.store.writes.empty());
        }
    }
}

// The stored "1" gives true, which is not a default and so is due for writing. The first
// Unregister only lowers the count from 2 to 1 and writes nothing although asked to; the second
// ends the last registration and writes.
TEST(PrefRegistryTest, TwoRegistrationsReadTwiceAndWriteOnce) {
    Fixture f;
    f.store.values[L"G/k"] = L"1";
    f.registry.Register<bool>(kKey, false, false, nullptr);
    f.registry.Register<bool>(kKey, true, false, nullptr);  // keeps the first default
    EXPECT_EQ(f.store.reads[L"G/k"], 2);
    EXPECT_EQ(f.registry.GetEntry(kKey).registrations, 2u);
    EXPECT_TRUE(f.registry.GetEntry(kKey).defaultValue == WexoUtils::Any(false));
    f.registry.Unregister(kKey, true);
    EXPECT_TRUE(f.store.writes.empty());
    f.registry.Unregister(kKey, true);
    EXPECT_EQ(f.store.writes.size(), 1u);
    f.registry.Unregister(kKey, true);  // gone: nothing
    EXPECT_EQ(f.store.writes.size(), 1u);
}

// The value read from the store would be written back, so only the false argument holds the write
// off. The entry is dropped all the same.
TEST(PrefRegistryTest, UnregisterWithoutWriteWritesNothing) {
    Fixture f;
    f.store.values[L"G/k"] = L"1";
    f.registry.Register<bool>(kKey, false, false, nullptr);
    f.registry.Unregister(kKey, false);
    EXPECT_TRUE(f.store.writes.empty());
    EXPECT_FALSE(f.registry.HasEntry(kKey));
}

// G/a has no stored text, so the default text "1" beats the built-in false and still counts as a
// default. For G/bad the text "x" does not convert and the built-in false stands.
TEST(PrefRegistryTest, DefaultTextsOverrideTheBuiltInDefaultWhenTheyConvert) {
    Fixture f;
    f.defaults.texts[L"G/a"] = L"1";
    f.defaults.texts[L"G/bad"] = L"x";
    f.store.values[L"G/c"] = L"nope";
    f.defaults.texts[L"G/c"] = L"1";
    f.registry.Register<bool>(L"G/a", false, false, nullptr);
    f.registry.Register<bool>(L"G/bad", false, false, nullptr);
    f.registry.Register<bool>(L"G/c", false, false, nullptr);
    EXPECT_TRUE(f.registry.GetEntry(L"G/a").value.Get<bool>());
    EXPECT_TRUE(f.registry.GetEntry(L"G/a").holdsDefault);
    EXPECT_FALSE(f.registry.GetEntry(L"G/bad").value.Get<bool>());
    // A bad stored text falls back to the overriding default, which is then written back.
    EXPECT_TRUE(f.registry.GetEntry(L"G/c").value.Get<bool>());
    f.registry.Unregister(L"G/c", true);
    ASSERT_EQ(f.store.writes.size(), 1u);
    EXPECT_EQ(f.store.writes[0].second, L"1");
}

TEST(PrefRegistryTest, GetValueOfAnEntryHoldingItsDefault) {
    Fixture f;
    f.registry.Register<WexoStringW>(kKey, L"def", false, nullptr);
    // Changes the value but leaves holdsDefault set, which shows that GetValue ignores the value
    // until the flag is cleared: the getter comes first, then the fallback.
    f.registry.GetEntry(kKey).value = WexoStringW(L"other");
    std::function<WexoStringW()> getter = [] { return WexoStringW(L"custom"); };
    EXPECT_EQ(f.registry.GetValue<WexoStringW>(kKey, getter, L"fallback"), L"custom");
    EXPECT_EQ(f.registry.GetValue<WexoStringW>(kKey, nullptr, L"fallback"), L"fallback");
    f.registry.GetEntry(kKey).holdsDefault = false;
    EXPECT_EQ(f.registry.GetValue<WexoStringW>(kKey, getter, L"fallback"), L"other");
}

TEST(PrefRegistryTest, BadKeysAndTypes) {
    Fixture f;
    // The stored text clears holdsDefault. Without it GetValue would return the fallback before
    // looking at the value's type, and the std::bad_cast below would not be thrown.
    f.store.values[L"G/k"] = L"1";
    f.registry.Register<bool>(kKey, false, false, nullptr);
    EXPECT_THROW(f.registry.GetValue<bool>(L"G/missing", nullptr, false), WexoPref::PrefNotFound);
    EXPECT_THROW(f.registry.GetEntry(L"G/missing"), WexoPref::PrefNotFound);
    // The failed lookups must not have added entries, as a map's operator[] would.
    EXPECT_EQ(f.registry.GetEntries().size(), 1u);
    EXPECT_THROW(f.registry.GetValue<WexoStringW>(kKey, nullptr, L""), std::bad_cast);
    EXPECT_TRUE(f.registry.GetValue<bool>(kKey, nullptr, false));
}

TEST(PrefRegistryTest, ReloadReadsEveryEntryFromTheGivenStore) {
    Fixture f;
    f.registry.SetPendingText(L"G/p", L"1");
    f.registry.Register<bool>(L"G/a", false, false, nullptr);
    f.registry.Register<WexoStringW>(L"G/s", L"def", false, nullptr);
    MemoryPrefStore other(MemoryPrefStore::Texts{{L"G/a", L"1"}, {L"G/s", L"text"}});
    f.registry.Reload(other);
    EXPECT_TRUE(f.registry.GetValue<bool>(L"G/a", nullptr, false));
    EXPECT_EQ(f.registry.GetValue<WexoStringW>(L"G/s", nullptr, L""), L"text");
    // Reloading from a store without the keys takes the entries back to their defaults instead of
    // keeping the values of the previous reload.
    MemoryPrefStore empty;
    f.registry.Reload(empty);
    EXPECT_TRUE(f.registry.GetEntry(L"G/a").holdsDefault);
    EXPECT_FALSE(f.registry.GetEntry(L"G/a").value.Get<bool>());
    EXPECT_TRUE(f.registry.HasPendingText(L"G/p"));  // pending texts wait for their key
}

TEST(ConversionPolicyTest, TextsAndIntegers) {
    WexoPref::Detail::ConversionPolicy<bool> flag;
    WexoPref::Detail::ConversionPolicy<WexoStringW> text;
    EXPECT_EQ(flag.ToText(true), L"1");
    EXPECT_EQ(flag.ToText(false), L"0");
    // The match is exact: no trimming, no words and no leading zeros.
    for (const wchar_t* bad : {L"", L"yes", L"true", L" 1", L"01"})
        EXPECT_THROW(flag.FromText(bad), WexoPref::Detail::BadConversion);
    // A policy demands its own type and does not convert between types, even where the string
    // would read as a valid boolean.
    EXPECT_THROW(flag.ToText(WexoStringW(L"1")), std::bad_cast);
    EXPECT_THROW(text.ToText(true), std::bad_cast);

    // Neither boolean converts to 9, so a call that reported success without setting the number
    // would show.
    std::uint32_t number = 9;
    EXPECT_TRUE(flag.ToInteger(true, number));
    EXPECT_EQ(number, 1u);
    WexoUtils::Any value;
    // Integers other than 1 can count as true: -5 does, 0 does not.
    EXPECT_TRUE(flag.FromInteger(-5, value));
    EXPECT_TRUE(value.Get<bool>());
    EXPECT_TRUE(flag.FromInteger(0, value));
    EXPECT_FALSE(value.Get<bool>());

    // Strings have no integer form. Both calls must report false and leave their output as it was,
    // so 9 and "12" survive.
    number = 9;
    WexoUtils::Any held(WexoStringW(L"12"));
    EXPECT_FALSE(text.ToInteger(held, number));
    EXPECT_EQ(number, 9u);
    EXPECT_FALSE(text.FromInteger(12, held));
    EXPECT_EQ(held.Get<WexoStringW>(), L"12");
    EXPECT_EQ(text.FromText(L"").Get<WexoStringW>(), L"");
    // Clone returns a base pointer; the cast shows that the copy kept its concrete type.
    EXPECT_TRUE(dynamic_cast<WexoPref::Detail::ConversionPolicy<bool>*>(flag.Clone().get()));
}

}  // namespace
