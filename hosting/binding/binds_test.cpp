/*
 * Checks data binds and event binds against a source whose members each test registers by name,
 * then the pointer dictionary and its iterator. Slots and events record their reads, writes, calls
 * and arguments, so a test can tell which accessor ran and not only what value came out. Many
 * tests are tables of rows, with a fresh source for each row where a source is needed, so nothing
 * carries over between them. The last test replaces that source with a preference manager and
 * follows a value in both directions.
 */
#include "hosting/binding/binds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "hosting/binding/dictionary.h"
#include "prefs/app_pref_object.h"
#include "tests/member_source.h"
#include "tests/memory_pref_store.h"

using namespace Framework;
using WexoTest::MemberSource;

namespace {

using IntSlot = MemberSource::Slot<int>;

struct Counter {
    int hits = 0;
    void Hit() { ++hits; }
    WexoUtils::RepeatingCallback<void()> Listener() {
        // The callback holds a bare pointer, so a Counter must outlive the subscriptions made with
        // it; the tests declare it before them.
        return WexoUtils::BindRepeating(&Counter::Hit, WexoUtils::Unretained(this));
    }
};

std::unique_ptr<WDataBind<int>> MakeIntBind(MemberSource& source, const wchar_t* property,
                                            BindTypeEnum type = kBindReadWrite) {
    auto bind = std::make_unique<WDataBind<int>>(L"Ctl", source, property, type, kUpdateOnChange);
    // Without this step the bind has no accessors and its reads and writes do nothing.
    bind->PostConstruct(nullptr);
    return bind;
}

TEST(BindTest, QualifiedNameLeavesOutEmptyPartsAndNullMarkers) {
    MemberSource source;
    struct Row {
        const wchar_t* context;
        const wchar_t* property;
        const wchar_t* name;
    };
    // The source's own name is "Doc" throughout. The last row differs from the null marker only in
    // case and is therefore kept as a real context.
    const Row rows[] = {
        {L"A", L"p", L"A::Doc::p"}, {L"WexoFrmWk::NullData", L"p", L"::Doc::p"},
        {L"", L"p", L"::Doc::p"},   {L"A", L"WexoFrmWk::NullPath", L"A::Doc"},
        {L"A", L"", L"A::Doc"},     {L"wexofrmwk::nulldata", L"p", L"wexofrmwk::nulldata::Doc::p"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.context)));
        // PostConstruct is not needed here, because QualifiedName uses only the names given to the
        // constructor.
        WDataBind<int> bind(row.context, source, row.property, kBindReadOnly, kUpdateOnChange);
        EXPECT_EQ(std::wstring(bind.QualifiedName().GetString()), row.name);
    }
    WEventBind<void()> empty;
    EXPECT_TRUE(empty.QualifiedName().IsEmpty());
    EXPECT_EQ(empty.UpdateType(), kUpdateEvent);
    EXPECT_EQ(empty.BindType(), kBindReadWrite);
    EXPECT_FALSE(empty.IsInvokable());
}

TEST(BindTest, SplitPathAndArgAtTheFirstColon) {
    struct Row {
        const wchar_t* name;
        const wchar_t* path;
        const wchar_t* arg;
    };
    // In ":x" the colon is at index 0, which still splits and leaves an empty path; only a
    // negative index means no colon. "Color" and "Color:" come out the same.
    for (const Row& row :
         {Row{L"Color", L"Color", L""}, Row{L"Color:Fill", L"Color", L"Fill"},
          Row{L"Color:", L"Color", L""}, Row{L"a:b:c", L"a", L"b:c"}, Row{L":x", L"", L"x"}}) {
        const auto split = BindingHelpers::SplitPathAndArg::FromPath(row.name);
        EXPECT_EQ(split.path, row.path);
        EXPECT_EQ(split.arg, row.arg);
    }
}

// Which accessor a data bind of property "Color:Fill" (or "Color") finds among the members.
TEST(BindTest, AccessorLookupPrefersTheFullNameAndFallsBackToTheArgumentForm) {
    enum Found { kNone, kPlain, kArged };
    struct Row {
        const wchar_t* property;
        std::vector<std::wstring> plainGetters;  // members T()
        std::vector<std::wstring> argedGetters;  // members T(const wide string&)
        Found found;
        const wchar_t* arg;
    };
    // In the third row the full name is unknown, so the bind asks for an accessor of "Color" that
    // takes an argument. The source finds get_Color first, its signature does not fit, and
    // get_arged_Color is not tried.
    const Row rows[] = {
        {L"Color:Fill", {L"get_Color:Fill"}, {}, kPlain, L""},
        {L"Color:Fill", {}, {L"get_arged_Color"}, kArged, L"Fill"},
        {L"Color:Fill", {L"get_Color"}, {L"get_arged_Color"}, kNone, L""},
        {L"Color:Fill", {L"get_Color:Fill"}, {L"get_arged_Color"}, kPlain, L""},
        {L"Color", {L"get_Color"}, {}, kPlain, L""},
        {L"Color", {}, {L"get_arged_Color"}, kArged, L""},
        // The first name the source knows decides, even with the wrong signature.
        {L"Color", {}, {L"get_Color"}, kNone, L""},
        {L"Color", {}, {}, kNone, L""},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE(r);
        const Row& row = rows[r];
        MemberSource source;
        IntSlot& slot = source.NewSlot<int>();
        slot.value = 7;
        // Both kinds of getter share one slot, so reads counts a call through either, and lastArg
        // shows whether an argument came with it.
        for (const auto& member : row.plainGetters) source.Getter(member, slot);
        for (const auto& member : row.argedGetters) source.ArgedGetter(member, slot);
        auto bind = MakeIntBind(source, row.property);
        // A value the slot never holds, so an untouched variable can be told from a read that gave
        // 7.
        int value = -1;
        bind->ReadDataSource(value);
        EXPECT_EQ(value, row.found == kNone ? -1 : 7);
        EXPECT_EQ(slot.reads, row.found == kNone ? 0 : 1);
        EXPECT_EQ(slot.lastArg, row.arg);
    }
}

TEST(BindTest, SettersOnlyForReadWriteBinds) {
    for (BindTypeEnum type : {kBindOneTime, kBindReadOnly, kBindReadWrite}) {
        SCOPED_TRACE(type);
        MemberSource source;
        IntSlot& slot = source.Value<int>(L"Count", 1);
        auto bind = MakeIntBind(source, L"Count", type);
        bind->WriteDataSource(5);
        EXPECT_EQ(slot.value, type == kBindReadWrite ? 5 : 1);
    }
    MemberSource source;
    IntSlot& slot = source.NewSlot<int>();
    // Registered under the path alone: the lookup for "Color:Fill" fails on the full name, and the
    // write then passes "Fill" beside the value.
    source.ArgedSetter(L"put_arged_Color", slot);
    MakeIntBind(source, L"Color:Fill")->WriteDataSource(3);
    EXPECT_EQ(slot.value, 3);
    EXPECT_EQ(slot.lastArg, L"Fill");
}

TEST(BindTest, AccessorExceptionsAreSwallowed) {
    MemberSource source;
    IntSlot& slot = source.Value<int>(L"Count", 1);
    auto bind = MakeIntBind(source, L"Count");
    // Set after the bind has looked its accessors up, so the throw comes from the read and the
    // write themselves.
    slot.throws = true;
    int value = 9;
    EXPECT_NO_THROW(bind->ReadDataSource(value));
    EXPECT_EQ(value, 9);
    EXPECT_NO_THROW(bind->WriteDataSource(4));
    // One write with the value still 1 shows that the setter was reached and threw before storing,
    // not that the write was skipped.
    EXPECT_EQ(slot.writes, 1);
    EXPECT_EQ(slot.value, 1);
}

TEST(BindTest, ChangeSubscriptionCoversTheNameAndItsPath) {
    struct Row {
        const wchar_t* property;
        std::vector<const wchar_t*> subscribed;
    };
    // The expected names are in sorted order because the source's list is sorted before the
    // comparison.
    for (const Row& row : {Row{L"Color:Fill", {L"Color", L"Color:Fill"}},
                           Row{L"Color:", {L"Color:"}}, Row{L"Count", {L"Count"}}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.property)));
        MemberSource source;
        auto bind = MakeIntBind(source, row.property);
        Counter counter;
        WexoUtils::Subscription subscription =
            bind->RegisterForChangeNotification(counter.Listener());
        std::vector<std::wstring> names;
        for (const auto& name : source.GetSubscribedNames()) names.emplace_back(name.GetString());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, std::vector<std::wstring>(row.subscribed.begin(), row.subscribed.end()));
        // Each subscribed name is broadcast once, so "Color:Fill" gives two hits, one for "Color"
        // and one for the full name.
        for (const wchar_t* name : row.subscribed) source.Broadcast(name);
        EXPECT_EQ(counter.hits, static_cast<int>(row.subscribed.size()));
        subscription.Cancel();
        EXPECT_TRUE(source.GetSubscribedNames().empty());
    }
}

TEST(BindTest, SourceDestructionDetachesEveryBind) {
    // Held by pointer so that it can be destroyed while the binds live on. The reference run below
    // points into it and must not be used after the reset.
    auto source = std::make_unique<MemberSource>();
    source->Value<int>(L"Count", 1);
    MemberSource::Event& run = source->PlainEvent(L"Run");
    auto data = MakeIntBind(*source, L"Count");
    WEventBind<void()> event;
    event.SetEventParameters(L"Ctl", *source, L"Run", kUpdateEvent);
    event.PostConstruct();
    Counter counter;
    WexoUtils::Subscription live = data->RegisterForChangeNotification(counter.Listener());
    // Shows that the event bind works before the source goes, so the false answers further down
    // come from the destruction.
    event.Invoke();
    EXPECT_EQ(run.calls, 1);
    ASSERT_TRUE(event.IsInvokable());

    // A bind deleted before its source must not be reached by the source's destruction.
    auto early = MakeIntBind(*source, L"Count");
    early.reset();
    source.reset();

    int value = 42;
    data->ReadDataSource(value);
    EXPECT_EQ(value, 42);
    data->WriteDataSource(3);  // the setter's slot went with the source: ASan would see a call
    EXPECT_FALSE(data->RegisterForChangeNotification(counter.Listener()));
    // This subscription has outlived its source, and cancelling it then must still be harmless.
    live.Cancel();
    EXPECT_FALSE(event.IsInvokable());
    EXPECT_FALSE(
        static_cast<const BindingHelpers::IInvokable<void()>*>(event.GetInvokable())->Invoke());
    EXPECT_EQ(data->QualifiedName(), L"Ctl::Doc::Count");
}

TEST(BindTest, EventBindCallsThePlainMemberOrTheStringMemberWithItsArgument) {
    struct Row {
        const wchar_t* property;
        bool plainRun;  // the source's "Run" takes nothing (else a string)
        bool invoked;
        const wchar_t* arg;
    };
    // "Run" with a string member is not invoked because the name carries no argument to pass, and
    // "Walk" is unknown to the source.
    const Row rows[] = {
        {L"Run:Now", false, true, L"Now"}, {L"Run", false, false, L""}, {L"Run", true, true, L""},
        {L"Run:Now", true, false, L""},  // the path takes nothing: no argument to pass
        {L"Walk", true, false, L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.property)) +
                     (row.plainRun ? " plain" : ""));
        MemberSource source;
        MemberSource::Event& run =
            row.plainRun ? source.PlainEvent(L"Run") : source.StringEvent(L"Run");
        WEventBind<void()> bind;
        bind.SetEventParameters(L"Ctl", source, row.property, kUpdateOnChange);
        bind.PostConstruct();
        EXPECT_EQ(bind.UpdateType(), kUpdateOnChange);
        // True in every row, even where nothing can be called: it reports only that a source is
        // set.
        EXPECT_TRUE(bind.IsInvokable());
        // Called directly on the invokable because the bind's own Invoke discards the answer being
        // checked.
        const auto* invokable =
            static_cast<const BindingHelpers::IInvokable<void()>*>(bind.GetInvokable());
        EXPECT_EQ(invokable->Invoke(), row.invoked);
        EXPECT_EQ(run.calls, row.invoked ? 1 : 0);
        if (*row.arg) {
            EXPECT_EQ(run.args, std::vector<std::wstring>{row.arg});
        }
    }
}

// Counts its destructions.
struct Entry {
    explicit Entry(int* deaths) : deaths(deaths) {}
    ~Entry() { ++*deaths; }
    int* deaths;
};

TEST(DictionaryTest, OwnedEntriesAreDeletedOnReplacementAndWithTheDictionary) {
    int deaths = 0;
    {
        WexoUtl::WDictionary<Entry, WexoPlatform::WexoStringW> owned;
        // Any non-null address will do; it is never dereferenced and only shows that a failed
        // lookup sets the pointer to null.
        Entry* lookup = reinterpret_cast<Entry*>(&deaths);
        EXPECT_FALSE(owned.Lookup(L"a", lookup));  // no map yet
        EXPECT_EQ(lookup, nullptr);
        auto* a = new Entry(&deaths);
        owned.Add(L"a", a);
        owned.Add(L"a", a);  // the same pointer twice deletes nothing
        EXPECT_EQ(deaths, 0);
        owned.Add(L"a", new Entry(&deaths));  // replaces and deletes the old one
        EXPECT_EQ(deaths, 1);
        owned.Add(L"b", new Entry(&deaths));
        ASSERT_TRUE(owned.Lookup(L"b", lookup));
        EXPECT_NE(lookup, nullptr);
        EXPECT_FALSE(owned.Lookup(L"B", lookup));
    }
    // One death came from the replacement above, and two more from the second "a" and "b" when the
    // dictionary went out of scope.
    EXPECT_EQ(deaths, 3);

    Entry kept(&deaths);
    {
        // With false the dictionary does not own its entries. kept is on the stack, so a delete on
        // replacement or at the end of the scope would be an error.
        WexoUtl::WDictionary<Entry, WexoPlatform::WexoStringW> borrowed(false);
        borrowed.Add(L"a", &kept);
        borrowed.Add(L"a", nullptr);
        Entry* lookup = &kept;
        // A key stored with a null entry answers just as a missing key does.
        EXPECT_FALSE(borrowed.Lookup(L"a", lookup));
        EXPECT_EQ(lookup, nullptr);
        borrowed.Add(L"a", &kept);
    }
    // Still 3, so neither replacing kept with null nor destroying the dictionary deleted it.
    EXPECT_EQ(deaths, 3);
}

TEST(DictionaryTest, IteratorAnswersFalseAtANullEntryAndStepsOverIt) {
    using Iterator = WexoUtl::WDictionaryIterator<Entry, WexoPlatform::WexoStringW>;
    // Declared ahead of the marker and the dictionary, since the entries' destructors write to it
    // when those go.
    int deaths = 0;
    Entry marker(&deaths);
    WexoUtl::WDictionary<Entry, WexoPlatform::WexoStringW> dictionary;
    WexoPlatform::WexoStringW key;
    Entry* entry = &marker;
    EXPECT_FALSE(Iterator(dictionary).GetNext(key, entry));  // no map yet
    EXPECT_EQ(entry, nullptr);

    for (const wchar_t* name : {L"a", L"b", L"c"}) dictionary.Add(name, new Entry(&deaths));
    // Replacing with null deletes the old entry, hence the one death, but the key stays in the
    // map.
    dictionary.Add(L"b", nullptr);
    EXPECT_EQ(deaths, 1);
    // One call per entry, in the map's order: the null one answers false with its key, and the
    // walk goes on past it.
    Iterator iterator(dictionary);
    std::vector<std::wstring> found;
    std::vector<std::wstring> null;
    // Counted rather than run until GetNext answers false, because false also stands for a null
    // entry and would stop the walk at "b".
    for (int i = 0; i < 3; ++i) {
        entry = &marker;
        const bool answer = iterator.GetNext(key, entry);
        EXPECT_EQ(answer, entry != nullptr);
        (answer ? found : null).emplace_back(key.GetString());
    }
    // Sorted because the map's order is not part of what is tested.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::wstring>{L"a", L"c"}));
    EXPECT_EQ(null, std::vector<std::wstring>{L"b"});
    // At the end, and on every call after it.
    for (int i = 0; i < 2; ++i) {
        entry = &marker;
        EXPECT_FALSE(iterator.GetNext(key, entry));
        EXPECT_EQ(entry, nullptr);
    }
}

// A manager of the test's own with one wide-string preference, as the scheme manager keeps them.
TEST(BindTest, WideStringBindFollowsAWindowSchemePreference) {
    CPrivatePrfMgr manager;
    manager.PostConstruct();
    // The global now points at a local manager, so it must be set back to null before the test
    // returns.
    g_pPrefManagerOverride.store(&manager);
    {
        WexoTest::MemoryPrefStore store;
        WexoTest::MemoryDefaultTexts defaults;
        WexoPref::PrefRegistry registry{store, defaults};
        CAppPrefObject<WexoPlatform::WexoStringW> colors(L"Colors", L"Scheme_01_LightestGrey");
        manager.Attach(registry);

        WDataBind<WexoPlatform::WexoStringW> bind(L"Ctl", *manager.GetDataSource(),
                                                  L"WindowScheme/Colors", kBindReadWrite,
                                                  kUpdateOnChange);
        bind.PostConstruct(nullptr);
        // The property has a slash but no colon, so it is not split, and the bind subscribes to
        // one name only. That is why each change below adds a single hit.
        EXPECT_EQ(bind.QualifiedName(), L"Ctl::AppPrefMgr::WindowScheme/Colors");
        Counter counter;
        WexoUtils::Subscription subscription =
            bind.RegisterForChangeNotification(counter.Listener());
        WexoPlatform::WexoStringW value;
        bind.ReadDataSource(value);
        EXPECT_EQ(value, L"Scheme_01_LightestGrey");

        colors.SetValue(L"Scheme_02");
        EXPECT_EQ(counter.hits, 1);
        bind.ReadDataSource(value);
        EXPECT_EQ(value, L"Scheme_02");

        bind.WriteDataSource(L"Scheme_03");
        EXPECT_EQ(colors.GetValue(), L"Scheme_03");
        // A write through the bind is broadcast like any other change, so the bind's own listener
        // hears it too.
        EXPECT_EQ(counter.hits, 2);
        // Done while the registry, the store and the preference still exist, as they end with this
        // scope and the manager does not.
        manager.Detach();
    }
    g_pPrefManagerOverride.store(nullptr);
}

}  // namespace
