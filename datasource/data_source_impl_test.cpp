/*
 * Tests member lookup, broadcast texts, subscription lifetime, destruction order and thread use of
 * a data source, through a small source defined here. Most tests hold it in Built, which runs
 * PostConstruct at once, since a broadcast before that does nothing, and releases the source at
 * the end. Recorder makes listeners that note their names, so a test can compare the calls with
 * the names it expects. Callbacks are bound with Unretained, so a helper must still exist whenever
 * its callback runs.
 */
#include "datasource/data_source_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using WexoPlatform::WexoStringW;
using WexoUtils::BindRepeating;
using WexoUtils::RepeatingCallback;
using WexoUtils::Subscription;
using WexoUtils::Unretained;

namespace {

// Passes itself as T, because DataSource takes the source's name from T::DataSourceName(). Both
// hooks have to describe "dyn" alike: the delegate hook answers only for int(), the type that the
// signature hook reports.
class TestSource : public DataSource<TestSource> {
public:
    static const wchar_t* DataSourceName() { return L"TestSource"; }

    // One dynamic member, "dyn", a getter of int.
    Memento GetDynamicDelegate(const wchar_t* name, const runtime_type_base& signature) override {
        ++dynamicDelegateQueries;
        if (std::wstring(name) == L"dyn" && signature == runtime_type<int()>::signature)
            return RepeatingCallback<int()>(BindRepeating(&TestSource::Dyn, Unretained(this)));
        return {};
    }
    const runtime_type_base& GetDynamicSignature(const wchar_t* name) override {
        if (std::wstring(name) == L"dyn") return runtime_type<int()>::signature;
        return runtime_type<void>::signature;
    }

    // The getters return different numbers, 7, 1, 2 and 3, so a result tells which one ran and
    // with which argument.
    int Dyn() { return 7; }
    int Get() { return 1; }
    int GetArged(const WexoStringW& argument) { return argument == L"Fill" ? 2 : 3; }

    int dynamicDelegateQueries = 0;
};

// Records the names of the listeners it runs, in call order.
struct Recorder {
    void Hit(const WexoStringW& name) { calls.push_back(std::wstring(name.GetString())); }
    IBroadcaster::Listener For(const wchar_t* name) {
        return BindRepeating(&Recorder::Hit, Unretained(this), WexoStringW(name));
    }
    std::vector<std::wstring> calls;
};

// Owns the source, which must come from new because Release deletes it. Release runs in the
// destructor's body, so recorder still exists while the source is being destroyed.
struct Built {
    Built() { source->PostConstruct(); }
    ~Built() {
        subscriptions.clear();
        if (source) source->Release();
    }
    void Listen(std::initializer_list<const wchar_t*> names) {
        for (const wchar_t* name : names)
            subscriptions.push_back(source->Subscribe(recorder.For(name), name));
    }
    TestSource* source = new TestSource;
    Recorder recorder;
    std::vector<Subscription> subscriptions;
};

TEST(DataSourceTest, QueryInterfaceAnswersOnlyItsIdIntoAGivenPointer) {
    Built built;
    IDataSource* source = built.source;
    // Starts with an address that is not null, so that a refused query can be seen to leave it
    // alone.
    void* out = &built;
    EXPECT_FALSE(source->QueryInterface(IID_IDataSource, nullptr));
    const GUID other = {
        0xe7971a8a, 0x7e61, 0x442a, {0x8f, 0xfc, 0x4e, 0xc8, 0x0a, 0x8e, 0x75, 0x6f}};
    EXPECT_FALSE(source->QueryInterface(other, &out));
    EXPECT_EQ(out, &built);
    ASSERT_TRUE(source->QueryInterface(IID_IDataSource, &out));
    // Compared as IDataSource*: the class has several bases, so the address of this one may differ
    // from that of the whole object.
    EXPECT_EQ(out, source);
    EXPECT_STREQ(source->GetName(), L"TestSource");
    EXPECT_EQ(source->GetSourceObject(), static_cast<IDataSourceBase*>(built.source));
    EXPECT_EQ(source->QueryForwarded(IID_IDataSource), nullptr);
}

TEST(DataSourceTest, FindDelegateStopsAtTheFirstNameFound) {
    Built built;
    TestSource& source = *built.source;
    const auto& intGetter = runtime_type<int()>::signature;
    source.AddSignature(L"a", runtime_type<double>::signature);
    source.AddDelegate(
        L"get_x", RepeatingCallback<int()>(BindRepeating(&TestSource::Get, Unretained(&source))),
        intGetter);
    source.AddSignature(L"typed", intGetter);

    struct Row {
        std::vector<std::pair<const wchar_t*, const runtime_type_base*>> tags;
        std::int64_t index;
        bool callback;
    };
    // In the second row "a" is stored as double and asked for as int, so the search ends at 0 and
    // "get_x" is not tried. In the third, "none" is unknown to table and hook, so "get_x" answers
    // at 1. "dyn" asked for as double() gives -1 and not 0, because a hook's refusal counts as not
    // found.
    const Row rows[] = {
        {{}, -1, false},
        {{{L"a", &runtime_type<int>::signature}, {L"get_x", &intGetter}}, 0, false},
        {{{L"none", &intGetter}, {L"get_x", &intGetter}}, 1, true},
        {{{L"get_x", &runtime_type<double()>::signature}}, 0, false},
        {{{L"typed", &intGetter}}, 0, false},  // declared by type only: no callback
        {{{L"none", &intGetter}, {L"dyn", &intGetter}}, 1, true},
        {{{L"dyn", &runtime_type<double()>::signature}}, -1, false},
        {{{L"none", &intGetter}, {L"other", &intGetter}}, -1, false},
    };
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE(r);
        // An initializer_list cannot take its length from a vector at run time, so lists of none,
        // one and two tags are written out.
        const auto& t = rows[r].tags;
        details::Reflectable::DelegateLookup found;
        if (t.empty())
            found = source.FindDelegate({});
        else if (t.size() == 1)
            found = source.FindDelegate({{t[0].first, t[0].second}});
        else
            found = source.FindDelegate({{t[0].first, t[0].second}, {t[1].first, t[1].second}});
        EXPECT_EQ(found.first, rows[r].index);
        EXPECT_EQ(static_cast<bool>(found.second), rows[r].callback);
    }
    // The first name is found with the wrong type: the second tag is not looked at.
    source.dynamicDelegateQueries = 0;
    // The rows above have already raised the counter, hence the reset; asking the hook for "dyn"
    // here would make it 1.
    source.FindDelegate({{L"a", &intGetter}, {L"dyn", &intGetter}});
    EXPECT_EQ(source.dynamicDelegateQueries, 0);
}

TEST(DataSourceTest, FindSignatureAndValueMembers) {
    Built built;
    TestSource& source = *built.source;
    source.AddSignature(L"value", runtime_type<double>::signature);
    source.AddSignature(L"readOnly", runtime_type<const double>::signature);
    source.AddSignature(L"event", runtime_type<void()>::signature);
    const runtime_type_base& none = runtime_type<void>::signature;

    auto empty = source.FindSignature({});
    EXPECT_EQ(empty.first, -1);
    EXPECT_TRUE(*empty.second == none);
    auto second = source.FindSignature({L"unknown", L"event", L"value"});
    EXPECT_EQ(second.first, 1);
    EXPECT_TRUE(*second.second == runtime_type<void()>::signature);
    auto dynamic = source.FindSignature({L"unknown", L"dyn"});
    EXPECT_EQ(dynamic.first, 1);
    EXPECT_TRUE(*dynamic.second == runtime_type<int()>::signature);

    struct Row {
        const wchar_t* name;
        bool value, writable;
    };
    // "dyn" comes from the hook as int(), a function, so it is no value. "unknown" ends as void,
    // which is neither function nor const, so both answers are true.
    for (const Row& row :
         {Row{L"value", true, true}, Row{L"readOnly", true, false}, Row{L"event", false, false},
          Row{L"dyn", false, false}, Row{L"unknown", true, true}}) {
        SCOPED_TRACE(std::wstring(row.name).size());
        EXPECT_EQ(source.IsValueMember(row.name), row.value);
        EXPECT_EQ(source.IsWritableValueMember(row.name), row.writable);
    }
}

TEST(DataSourceTest, PropertyGettersByBindNameWithArgument) {
    Built built;
    TestSource& source = *built.source;
    source.AddDelegate(L"get_arged_Color",
                       RepeatingCallback<int(const WexoStringW&)>(
                           BindRepeating(&TestSource::GetArged, Unretained(&source))),
                       runtime_type<int(const WexoStringW&)>::signature);
    // No "get_Color:Fill" is registered, so only the getter with an argument is found, under the
    // part before the colon. The part after it is what the caller passes to Run.
    auto [plain, arged] = source.GetPropGetDelegates<int>(L"Color:Fill");
    EXPECT_FALSE(plain);
    ASSERT_TRUE(arged);
    EXPECT_EQ(arged.Run(L"Fill"), 2);

    // A plain getter wins over the argument getter; one of the wrong type hides both.
    source.AddDelegate(
        L"get_Color:Fill",
        RepeatingCallback<int()>(BindRepeating(&TestSource::Get, Unretained(&source))),
        runtime_type<int()>::signature);
    EXPECT_EQ(source.GetPropGetDelegate<int>(L"Color:Fill").Run(), 1);
    EXPECT_FALSE(source.GetPropGetArgedDelegate<int>(L"Color:Fill"));
    // Replaces the getter by a bare double() signature. The name is still found, so the search
    // ends there with no callback instead of going on to "get_arged_Color".
    source.AddSignature(L"get_Color:Fill", runtime_type<double()>::signature);
    auto hidden = source.GetPropGetDelegates<int>(L"Color:Fill");
    EXPECT_FALSE(hidden.first);
    EXPECT_FALSE(hidden.second);
    EXPECT_FALSE(source.GetPropSetDelegate<int>(L"Color"));
    EXPECT_EQ(IReflectable::PathOf(L"a:b:c"), L"a");
}

TEST(DataSourceTest, BroadcastNotifiesTheNamesOfItsText) {
    struct Row {
        const wchar_t* text;
        std::vector<std::wstring> notified;
    };
    // " a" keeps its blank and reaches only the listener of that very name. "*,xa,-b" excludes a
    // and b, which leaves Title; "*,-" excludes the empty name, which no member here has.
    const Row rows[] = {
        {L"Title", {L"Title"}},
        {L"a,,b", {L"a", L"b"}},
        {L" a", {L" a"}},
        {L"a,a", {L"a", L"a"}},
        {L"*", {L"Title", L"a", L"b"}},  // item order: by name
        {L"*,-Title", {L"a", L"b"}},
        {L"*,xa,-b", {L"Title"}},
        {L"*,-", {L"Title", L"a", L"b"}},
        {L"a,*", {L"a", L"*"}},  // "*" only counts first
        {L"", {}},
        {L",,,", {}},
        {L"\x1f\xfffe", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::wstring(row.text).size());
        Built built;
        TestSource& source = *built.source;
        source.AddSignature(L"a", runtime_type<int>::signature);
        source.AddSignature(L"b", runtime_type<const double>::signature);
        source.AddSignature(L"Title", runtime_type<WexoStringW>::signature);
        source.AddSignature(L"Close", runtime_type<void()>::signature);
        source.AddSignature(L"get_a", runtime_type<int()>::signature);
        // A listener needs no member of its name: " a" and "*" are not declared. "Close" and
        // "get_a" are functions, and listening to them shows that "*" leaves them out.
        built.Listen({L"a", L"b", L"Title", L"Close", L"get_a", L" a", L"*"});
        source.Broadcast(row.text);
        EXPECT_EQ(built.recorder.calls, row.notified);
    }
}

TEST(DataSourceTest, NoBroadcastBeforePostConstruct) {
    TestSource source;
    Recorder recorder;
    Subscription subscription = source.Subscribe(recorder.For(L"a"), L"a");
    source.Broadcast(L"a");
    EXPECT_TRUE(recorder.calls.empty());
    source.PostConstruct();
    source.Broadcast(L"a");
    // One entry, not two: the early broadcast was not stored and replayed.
    EXPECT_EQ(recorder.calls, std::vector<std::wstring>{L"a"});
}

// Cancels another subscription while it runs.
struct Canceller {
    void Run() {
        ++runs;
        // Cancel takes the table's write lock, so this also shows that listeners are called with
        // no lock held.
        victim->Cancel();
    }
    Subscription* victim = nullptr;
    int runs = 0;
};

TEST(DataSourceTest, ListenersRunFromACopyTakenBeforeTheFirstCall) {
    Built built;
    TestSource& source = *built.source;
    Canceller first, second;
    Subscription a = source.Subscribe(BindRepeating(&Canceller::Run, Unretained(&first)), L"n");
    Subscription b = source.Subscribe(BindRepeating(&Canceller::Run, Unretained(&second)), L"n");
    first.victim = &b;
    second.victim = &a;
    source.Broadcast(L"n");
    // Both are in the copy, so the one cancelled first still runs. The call order is unspecified,
    // hence the sum of the two counters.
    EXPECT_EQ(first.runs + second.runs, 2);  // whichever ran first cancelled the other
    // By now each has cancelled the other, so this broadcast finds no listener and the sum stays
    // 2.
    source.Broadcast(L"n");
    EXPECT_EQ(first.runs + second.runs, 2);
    EXPECT_FALSE(source.HasSubscribers(L"n"));
    EXPECT_TRUE(source.GetSubscribedNames().empty());
}

struct Thrower {
    void Run() {
        ++runs;
        throw std::runtime_error("listener");
    }
    int runs = 0;
};

TEST(DataSourceTest, AThrowingListenerDoesNotStopTheOthers) {
    Built built;
    Thrower thrower;
    Subscription t1 =
        built.source->Subscribe(BindRepeating(&Thrower::Run, Unretained(&thrower)), L"n");
    built.Listen({L"n"});
    Subscription t2 =
        built.source->Subscribe(BindRepeating(&Thrower::Run, Unretained(&thrower)), L"n");
    EXPECT_NO_THROW(built.source->Broadcast(L"n,n"));
    // "n,n" notifies the name twice, so the two throwers run 2 times 2 = 4 times and the
    // recorder's listener twice.
    EXPECT_EQ(thrower.runs, 4);
    EXPECT_EQ(built.recorder.calls, (std::vector<std::wstring>{L"n", L"n"}));
}

TEST(DataSourceTest, SubscribedNamesFollowTheLastListener) {
    Built built;
    TestSource& source = *built.source;
    EXPECT_FALSE(source.HasSubscribers(L"a"));
    EXPECT_TRUE(source.GetSubscribedNames().empty());
    IBroadcaster::Listener listener = built.recorder.For(L"a");
    Subscription one = source.Subscribe(listener, L"a");
    Subscription two = source.Subscribe(listener, L"a");  // the same callback twice
    Subscription other = source.Subscribe(built.recorder.For(L"b"), L"b");
    source.Broadcast(L"a");
    EXPECT_EQ(built.recorder.calls.size(), 2u);
    auto names = source.GetSubscribedNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<WexoStringW>{L"a", L"b"}));
    one.Cancel();
    EXPECT_TRUE(source.HasSubscribers(L"a"));
    two.Cancel();
    two.Cancel();  // a second cancel does nothing
    EXPECT_FALSE(source.HasSubscribers(L"a"));
    EXPECT_EQ(source.GetSubscribedNames(), std::vector<WexoStringW>{L"b"});
}

// Owns a second subscription to the same source, which it ends when its bound state dies.
struct HeldSubscription {
    ~HeldSubscription() { subscription.Cancel(); }
    Subscription subscription;
};
void Nothing(const std::shared_ptr<HeldSubscription>&) {}
struct Free {
    void Call(const std::shared_ptr<HeldSubscription>& held) { Nothing(held); }
};

TEST(DataSourceTest, ARemovedListenerIsReleasedOutsideTheTableLock) {
    Built built;
    TestSource& source = *built.source;
    auto held = std::make_shared<HeldSubscription>();
    held->subscription = source.Subscribe(built.recorder.For(L"inner"), L"inner");
    Free free;
    // Moving held into the callback leaves the test with no owner of its own, so the state dies as
    // soon as the table gives up the listener.
    Subscription outer =
        source.Subscribe(BindRepeating(&Free::Call, Unretained(&free), std::move(held)), L"outer");
    // If the table released it under its lock, the inner cancel would ask for the same lock on the
    // same thread and could hang.
    outer.Cancel();  // the listener's state dies and cancels "inner" on the same table
    EXPECT_FALSE(source.HasSubscribers(L"outer"));
    EXPECT_FALSE(source.HasSubscribers(L"inner"));
}

struct Order {
    void Run(int tag) {
        calls.push_back(tag);
        if (tag == 1 && victim) victim->Cancel();
    }
    std::vector<int> calls;
    Subscription* victim = nullptr;
};

TEST(DataSourceTest, DestructionRunsTheListsInOrderAndEndsHeldSubscriptions) {
    Order order;
    Recorder recorder;
    // Declared outside the block so that they outlive the source and can be cancelled after it is
    // gone.
    Subscription listener, early2, late1, late2;
    {
        TestSource* source = new TestSource;
        source->PostConstruct();
        listener = source->Subscribe(recorder.For(L"a"), L"a");
        // Registered before the early ones, so that the result cannot come from the order of
        // registration alone.
        late1 = source->RegisterForDestroyNotification(
            BindRepeating(&Order::Run, Unretained(&order), 3));
        Subscription early1 = source->RegisterForEarlyDestroyNotification(
            BindRepeating(&Order::Run, Unretained(&order), 1));
        early2 = source->RegisterForEarlyDestroyNotification(
            BindRepeating(&Order::Run, Unretained(&order), 2));
        late2 = source->RegisterForDestroyNotification(
            BindRepeating(&Order::Run, Unretained(&order), 4));
        order.victim = &early2;  // the first early callback removes the second
        early1.Reset();          // dropped, not cancelled: it stays registered
        source->Release();
    }
    // 1 cancels 2 before its turn, then the later list gives 3 and 4 in the order they were
    // subscribed.
    EXPECT_EQ(order.calls, (std::vector<int>{1, 3, 4}));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(listener.IsCancelled());
    listener.Cancel();  // the source is gone: nothing happens
    late1.Cancel();
    late2.Cancel();
}

// Four threads broadcast, subscribe and cancel on one source whose table exists already.
TEST(DataSourceTest, ConcurrentBroadcastSubscribeAndCancel) {
    TestSource source;
    source.PostConstruct();
    std::atomic<int> calls{0};
    struct Counter {
        // Relaxed is enough: only the total counts, and join orders the additions before the final
        // load.
        void Run() { counter->fetch_add(1, std::memory_order_relaxed); }
        std::atomic<int>* counter;
    } counter{&calls};
    // Creates the table before the threads start and stays subscribed while they run, so each of
    // the 4 times 2000 broadcasts reaches at least this listener.
    Subscription standing =
        source.Subscribe(BindRepeating(&Counter::Run, Unretained(&counter)), L"n0");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<Subscription> mine;
            for (int i = 0; i < 2000; ++i) {
                const WexoStringW name = i % 2 ? L"n0" : L"n1";
                if (i % 3 == t % 3)
                    mine.push_back(
                        source.Subscribe(BindRepeating(&Counter::Run, Unretained(&counter)), name));
                source.Broadcast(L"n0,n1");
                // The ninth subscription pushes out the oldest, so cancels keep running against
                // the broadcasts of other threads.
                if (mine.size() > 8) {
                    mine.front().Cancel();
                    mine.erase(mine.begin());
                }
                source.HasSubscribers(name);
                source.GetSubscribedNames();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_GE(calls.load(), 4 * 2000);
    EXPECT_EQ(source.GetSubscribedNames(), std::vector<WexoStringW>{L"n0"});
}

// Threads that subscribe first on a fresh source agree on one listener table: no subscription is
// lost into a second table.
TEST(DataSourceTest, FirstSubscriptionsFromManyThreadsShareOneTable) {
    // The race exists only at a source's first subscription, so each round needs a new source.
    for (int round = 0; round < 50; ++round) {
        TestSource source;
        source.PostConstruct();
        std::atomic<int> calls{0};
        struct Counter {
            void Run() { counter->fetch_add(1, std::memory_order_relaxed); }
            std::atomic<int>* counter;
        } counter{&calls};
        constexpr int kThreads = 8;
        std::atomic<int> ready{0};
        std::vector<Subscription> subscriptions(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // Each thread waits until all 8 have arrived, so that their first Subscribe calls
                // fall close together.
                ready.fetch_add(1);
                while (ready.load() < kThreads) std::this_thread::yield();
                subscriptions[t] =
                    source.Subscribe(BindRepeating(&Counter::Run, Unretained(&counter)), L"n");
            });
        }
        for (auto& thread : threads) thread.join();
        source.Broadcast(L"n");
        // A listener put into a table that lost the race would be missing here, giving fewer than
        // 8.
        ASSERT_EQ(calls.load(), kThreads) << "round " << round;
    }
}

}  // namespace
