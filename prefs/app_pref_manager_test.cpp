/*
 * Exercises the preference manager together with real preference objects, a registry and an
 * in-memory store. The first test uses the library's own manager; the others install one of their
 * own through the override, which the objects look up when they are built, changed and destroyed.
 * Values are checked through the objects, write-backs through the store's record, and broadcasts
 * through a Recorder subscribed by key. Declaration order matters: manager first, then store, then
 * objects, so that destruction runs the other way round.
 */
#include "prefs/app_pref_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prefs/app_pref_object.h"
#include "tests/memory_pref_store.h"

using WexoPlatform::WexoStringW;
using WexoPref::PrefRegistry;
using WexoTest::MemoryDefaultTexts;
using WexoTest::MemoryPrefStore;
using WexoUtils::BindRepeating;
using WexoUtils::Subscription;
using WexoUtils::Unretained;

namespace {

// Records broadcast keys in order.
struct Recorder {
    void Hit(const WexoStringW& key) { calls.push_back(key.GetString()); }
    // The key is bound into the callback, so a recorded call tells which subscription fired. The
    // recorder is bound unretained and must outlive the subscription, hence it is declared first
    // in the tests.
    Subscription Listen(CAppPrefManager& manager, const wchar_t* key) {
        return manager.GetDataSource()->Subscribe(
            BindRepeating(&Recorder::Hit, Unretained(this), WexoStringW(key)), key);
    }
    std::vector<std::wstring> calls;
};

struct Store {
    MemoryPrefStore store;
    MemoryDefaultTexts defaults;
    // Built from the two members above, so it has to be declared after them.
    PrefRegistry registry{store, defaults};
};

// The library's own manager and its two load-time preferences.
TEST(AppPrefManagerTest, QuizShownBeforeDuringAndAfterAttach) {
    ASSERT_EQ(g_pPrefManagerOverride.load(), nullptr);
    CAppPrefManager& manager = CAppPrefManager::Instance();
    EXPECT_STREQ(manager.GetDataSource()->GetName(), L"AppPrefMgr");
    CAppPrefObject<bool>& shown = QuizShownPref();
    EXPECT_EQ(shown.GetKey(), L"RuvivAdudir/QuizShown");
    EXPECT_EQ(QuizCompletedPref().GetKey(), L"RuvivAdudir/QuizCompleted");
    Recorder recorder;
    Subscription subscription = recorder.Listen(manager, L"RuvivAdudir/QuizShown");

    EXPECT_FALSE(shown.GetValue());
    // Without a registry SetValue returns at once: the default stays and nothing is broadcast.
    shown.SetValue(true);
    EXPECT_FALSE(shown.GetValue());
    EXPECT_TRUE(recorder.calls.empty());

    Store s;
    s.store.values[L"RuvivAdudir/QuizShown"] = L"1";
    manager.Attach(s.registry);
    EXPECT_EQ(manager.GetRegistry(), &s.registry);
    EXPECT_TRUE(shown.GetValue());
    EXPECT_FALSE(QuizCompletedPref().GetValue());
    // The value is already true from the stored "1", and SetValue ignores an equal value.
    shown.SetValue(true);
    EXPECT_TRUE(recorder.calls.empty());
    shown.SetValue(false);
    EXPECT_EQ(recorder.calls, std::vector<std::wstring>{L"RuvivAdudir/QuizShown"});
    manager.Attach(s.registry);  // attached already: nothing is read again
    EXPECT_EQ(s.store.reads[L"RuvivAdudir/QuizShown"], 1);

    // The two preferences are static and outlive the local store, so the test must detach before
    // it ends. The value false equals the built-in default but is still written as "0", because a
    // text was read from the store for this key.
    manager.Detach();
    // QuizCompleted was neither read from the store nor changed.
    EXPECT_EQ(
        s.store.writes,
        (std::vector<std::pair<std::wstring, std::wstring>>{{L"RuvivAdudir/QuizShown", L"0"}}));
    EXPECT_EQ(manager.GetRegistry(), &s.registry);
    // The manager still knows the registry, but the object dropped its own pointer in Unregister,
    // so it reads its default again.
    shown.SetValue(true);
    EXPECT_FALSE(shown.GetValue());
    EXPECT_EQ(recorder.calls.size(), 1u);
    // A second Detach returns early and writes nothing more.
    manager.Detach();
    EXPECT_EQ(s.store.writes.size(), 1u);
}

// A manager of the test's own, installed through the override, with objects of its own.
struct OwnManager {
    OwnManager() {
        // Has to come before the tests subscribe and expect broadcasts.
        manager.PostConstruct();
        g_pPrefManagerOverride.store(&manager);
    }
    ~OwnManager() {
        // The tests' objects are destroyed before this runs and have removed themselves, so the
        // list is empty and the registry, gone by then, is not touched. The override stays
        // installed until after that, since the objects' destructors look the manager up through
        // it.
        manager.Detach();
        g_pPrefManagerOverride.store(nullptr);
    }
    CPrivatePrfMgr manager;
};

TEST(AppPrefManagerTest, MembersAreDynamic) {
    OwnManager own;
    Store s;
    CAppPrefObject<bool> flag(L"Flag", true);
    CAppPrefObject<WexoStringW> text(L"Text", L"def");
    IDataSource& source = *own.manager.GetDataSource();
    // The item range is empty because the members are found by name at run time.
    EXPECT_EQ(source.ItemsBegin(), source.ItemsEnd());

    struct Row {
        const wchar_t* name;
        const runtime_type_base& signature;
    };
    // The last five rows name no member: an unknown key, a trailing space, a prefix in the wrong
    // case, a prefix alone and an empty name. Each must yield the void signature.
    const Row rows[] = {
        {L"get_RuvivAdudir/Flag", runtime_type<bool()>::signature},
        {L"put_RuvivAdudir/Flag", runtime_type<void(const bool&)>::signature},
        {L"RuvivAdudir/Flag", runtime_type<bool>::signature},
        {L"get_WindowScheme/Text", runtime_type<WexoStringW()>::signature},
        {L"put_WindowScheme/Text", runtime_type<void(const WexoStringW&)>::signature},
        {L"WindowScheme/Text", runtime_type<WexoStringW>::signature},
        {L"get_RuvivAdudir/None", runtime_type<void>::signature},
        {L"get_RuvivAdudir/Flag ", runtime_type<void>::signature},
        {L"Get_RuvivAdudir/Flag", runtime_type<void>::signature},
        {L"get_", runtime_type<void>::signature},
        {L"", runtime_type<void>::signature},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::wstring(row.name).size());
        EXPECT_TRUE(source.GetDynamicSignature(row.name) == row.signature);
        auto found = source.FindSignature({row.name});
        // A dynamic member is reported at position 0, an unknown name at -1.
        EXPECT_EQ(found.first, row.signature == runtime_type<void>::signature ? -1 : 0);
    }
    EXPECT_FALSE(source.IsValueMember(L"get_RuvivAdudir/Flag"));
    EXPECT_TRUE(source.IsWritableValueMember(L"RuvivAdudir/Flag"));

    auto getter = source.GetDelegate<bool()>(L"get_RuvivAdudir/Flag");
    ASSERT_TRUE(getter);
    // No store is attached yet, so the getter returns the default, true.
    EXPECT_TRUE(getter.Run());
    // The name matches but the signature does not, which gives an empty delegate; the next line
    // pairs a getter's signature with the setter's name.
    EXPECT_FALSE(source.GetDelegate<int()>(L"get_RuvivAdudir/Flag"));
    EXPECT_FALSE(source.GetDelegate<bool()>(L"put_RuvivAdudir/Flag"));
    auto [plain, arged] = source.GetPropSetDelegates<WexoStringW>(L"WindowScheme/Text");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(arged);

    // The setter works while a store is attached and broadcasts the key; "*" names nothing.
    Recorder recorder;
    Subscription a = recorder.Listen(own.manager, L"RuvivAdudir/Flag");
    Subscription b = recorder.Listen(own.manager, L"WindowScheme/Text");
    // Attaching reads the values without broadcasting, so the later expectation holds just the key
    // that was set.
    own.manager.Attach(s.registry);
    plain.Run(L"new");
    EXPECT_EQ(text.GetValue(), L"new");
    source.Broadcast(L"*");
    EXPECT_EQ(recorder.calls, std::vector<std::wstring>{L"WindowScheme/Text"});
    // The form that takes a fallback exists on the object as GetDefaultedGetter, but the manager
    // does not offer it by name.
    EXPECT_FALSE(source.GetDelegate<WexoStringW(const WexoStringW&)>(L"get_WindowScheme/Text"));
}

TEST(AppPrefManagerTest, RemovePrefsOfTypeOnlyWhileAttached) {
    OwnManager own;
    Store s;
    auto first = std::make_unique<CAppPrefObject<bool>>(L"A", false);
    auto second = std::make_unique<CAppPrefObject<bool>>(L"B", false);
    CAppPrefObject<WexoStringW> text(L"S", L"def");
    IDataSource& source = *own.manager.GetDataSource();

    // Not attached yet, so the call leaves the list alone and the member is still found.
    own.manager.RemovePrefsOfType(typeid(CAppPrefObject<bool>));
    EXPECT_TRUE(source.GetDynamicSignature(L"RuvivAdudir/A") == runtime_type<bool>::signature);

    own.manager.Attach(s.registry);
    first->SetValue(true);
    // The base class of the objects does not match, as typeid gives their most derived type.
    own.manager.RemovePrefsOfType(typeid(CPrefObject<bool, CAppPrefManager>));  // not exact
    EXPECT_TRUE(first->IsRegistered());
    // Removes two neighbours in one call, which depends on the manager looping over a copy of its
    // list.
    own.manager.RemovePrefsOfType(typeid(CAppPrefObject<bool>));
    EXPECT_FALSE(first->IsRegistered());
    EXPECT_FALSE(second->IsRegistered());
    EXPECT_TRUE(text.IsRegistered());
    EXPECT_TRUE(source.GetDynamicSignature(L"RuvivAdudir/A") == runtime_type<void>::signature);
    EXPECT_TRUE(source.GetDynamicSignature(L"WindowScheme/S") ==
                runtime_type<WexoStringW>::signature);
    // Removal unregistered them, writing back the one that changed.
    EXPECT_EQ(s.store.writes,
              (std::vector<std::pair<std::wstring, std::wstring>>{{L"RuvivAdudir/A", L"1"}}));
    first.reset();  // no longer listed: nothing happens
    EXPECT_EQ(s.store.writes.size(), 1u);
}

TEST(AppPrefManagerTest, ObjectsMadeOrDestroyedWhileAttached) {
    OwnManager own;
    Store s;
    s.store.values[L"WindowScheme/Late"] = L"stored";
    own.manager.Attach(s.registry);
    {
        // The constructor adds the object to the manager, which registers it at once and so reads
        // the stored text.
        CAppPrefObject<WexoStringW> late(L"Late", L"def");
        EXPECT_TRUE(late.IsRegistered());
        EXPECT_EQ(late.GetValue(), L"stored");
        // Leaving the scope destroys the object, which writes this value back and erases its
        // entry.
        late.SetValue(L"changed");
    }
    EXPECT_EQ(s.store.values[L"WindowScheme/Late"], L"changed");
    EXPECT_FALSE(s.registry.HasEntry(L"WindowScheme/Late"));
}

TEST(AppPrefManagerTest, ResetReloadAndReloadFrom) {
    OwnManager own;
    Store s;
    s.store.values = {{L"RuvivAdudir/A", L"1"}, {L"WindowScheme/S", L"stored"}};
    // Text is built before flag, which fixes the order of the broadcasts expected after Reload.
    CAppPrefObject<WexoStringW> text(L"S", L"def");
    CAppPrefObject<bool> flag(L"A", false);
    Recorder recorder;
    Subscription a = recorder.Listen(own.manager, L"RuvivAdudir/A");
    Subscription b = recorder.Listen(own.manager, L"WindowScheme/S");

    own.manager.Reload();  // before any Attach: nothing
    EXPECT_TRUE(recorder.calls.empty());
    own.manager.Attach(s.registry);
    EXPECT_TRUE(flag.GetValue());
    // Only marks the entries as holding their defaults, so the store keeps "1" and the Reload
    // below brings it back.
    own.manager.ResetToDefaults();
    EXPECT_FALSE(flag.GetValue());
    EXPECT_EQ(text.GetValue(), L"def");
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(s.store.values[L"RuvivAdudir/A"], L"1");

    own.manager.Reload();
    EXPECT_TRUE(flag.GetValue());
    EXPECT_EQ(recorder.calls, (std::vector<std::wstring>{L"WindowScheme/S", L"RuvivAdudir/A"}));
    MemoryPrefStore other(MemoryPrefStore::Texts{{L"WindowScheme/S", L"other"}});
    // The other store has no text for the flag, so it falls back to its default, false. Both keys
    // are broadcast again, making 2 + 2 = 4 calls.
    own.manager.ReloadFrom(other);
    EXPECT_FALSE(flag.GetValue());
    EXPECT_EQ(text.GetValue(), L"other");
    EXPECT_EQ(recorder.calls.size(), 4u);

    // The entry's key has vanished behind the object's back.
    s.registry.GetEntries().erase(L"RuvivAdudir/A");
    EXPECT_THROW(flag.GetValue(), WexoPref::PrefNotFound);
    // SetValue throws as well, since it reads the current value for its comparison first.
    // Destroying the flag afterwards is harmless to the test, because Unregister ignores an
    // unknown key.
    EXPECT_THROW(flag.SetValue(true), WexoPref::PrefNotFound);
}

}  // namespace
