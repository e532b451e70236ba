/*
 * Checks the binding engine against a small control, a shown window and a source that counts
 * reads, writes and event calls. Typical tests fill a collection through AddData or AddEvent, bind
 * it to a box, then change either the box or the source and look at the other side. The later
 * tests register contexts under the window's handle and cover replacement, removal, destruction
 * during a broadcast and broadcasts from a second thread. The engine is one shared instance, so a
 * test that registers a handle also unregisters it.
 */
#include "hosting/binding/binding_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/core/logging.h"
#include "platform/clr/delegate.h"
#include "platform/wpf/control.h"
#include "platform/wpf/grid.h"
#include "tests/member_source.h"
#include "tests/wpf_test_elements.h"

using namespace Framework;
using namespace Platform::Clr;
using Platform::Wpf::BindingOperations;
using Platform::Wpf::DependencyProperty;
using Platform::Wpf::UpdateSourceTrigger;
using WexoPlatform::WexoStringW;
using WexoTest::MemberSource;

namespace {

// A text box whose Text writes back on lost focus by default, with a Boolean and an Int32
// property, a parameterless delegate field and one that takes (sender, args).
class Box final : public Platform::Wpf::Control {
public:
    static const Type& ClassType() {
        static const Type& type = []() -> const Type& {
            TypeBuilder builder(u"Test.Box");
            builder.Base(Control::ClassType());
            // The property getters are passed as functions and not called here: each one asks for
            // ClassType(), whose static is still being initialised at this point.
            Platform::Wpf::PublishProperty(builder, u"TextProperty", &TextProperty);
            Platform::Wpf::PublishProperty(builder, u"CheckedProperty", &CheckedProperty);
            Platform::Wpf::PublishProperty(builder, u"CountProperty", &CountProperty);
            // The name fits the lookup for a bind called "Plain", but the value is an Int32 and no
            // DependencyProperty, so the engine has to skip it.
            builder.StaticField(
                u"PlainProperty", Types::Int32(), [](Object*) { return Value(int32_t{0}); },
                nullptr);
            // Both fields are backed by Value members that start out null. Action accepts the
            // engine's parameterless handler, EventHandler does not.
            builder.Field<Box>(u"Clicked", Types::Action(), &Box::clicked);
            builder.Field<Box>(u"Tick", Types::EventHandler(), &Box::tick);
            return builder.Build();
        }();
        return type;
    }
    static Ref<DependencyProperty> TextProperty() {
        // Registered on first use and then shared by all boxes. LostFocus is this property's own
        // trigger, which applies when a bind leaves the choice open.
        static const auto property =
            DependencyProperty::Register(u"Text", Types::String(), ClassType(),
                                         {Value(u""), UpdateSourceTrigger::LostFocus, {}});
        return property;
    }
    static Ref<DependencyProperty> CheckedProperty() {
        static const auto property =
            DependencyProperty::Register(u"Checked", Types::Boolean(), ClassType());
        return property;
    }
    static Ref<DependencyProperty> CountProperty() {
        static const auto property =
            DependencyProperty::Register(u"Count", Types::Int32(), ClassType());
        return property;
    }

    Box() : Control(ClassType()) {}
    std::u16string Text() const {
        const Value v = GetValue(*TextProperty());
        // A null property value reads as empty text, since Get needs a string to be there.
        return v.IsNull() ? std::u16string() : v.Get<std::u16string>();
    }
    void SetText(const std::u16string& text) { SetValue(*TextProperty(), Value(text)); }
    void RaiseClicked() {
        // Without any handler the cast gives null and raising does nothing; the empty list matches
        // the parameterless Action.
        if (auto handlers = RefCast<Delegate>(clicked.ToObject())) handlers->Invoke({});
    }

    Value clicked;
    Value tick;
};

// Two boxes in a shown window: focus can leave the first.
struct Window {
    // The second box exists only to take the focus, which makes the first one lose it. Showing the
    // grid also supplies the window handle that the registration tests use as key.
    Window() {
        grid->Children().Add(box);
        grid->Children().Add(other);
        source = Platform::Wpf::Testing::Show(grid);
    }
    ~Window() { source->Dispose(); }
    HWND Handle() const { return source->Handle(); }

    Ref<Platform::Wpf::Grid> grid = New<Platform::Wpf::Grid>();
    Ref<Box> box = New<Box>();
    Ref<Box> other = New<Box>();
    Ref<Platform::Wpf::HwndSource> source;
};

// Uses one name both for the source's member and as the key in the collection, so that name picks
// the source value as well as the element's property. The returned pointer allows a test to bind
// the same object directly.
template <class T>
WDataBind<T>* AddData(WBindCollection& binds, MemberSource& source, const wchar_t* name,
                      BindTypeEnum type, UpdateTypeEnum update) {
    auto* bind = new WDataBind<T>(L"Test.Box", source, name, type, update);
    bind->PostConstruct(nullptr);
    binds.Add(name, bind);
    return bind;
}

// The event counterpart of AddData: the name selects the source's event and, as the key, the
// delegate field of the element.
WEventBind<void()>* AddEvent(WBindCollection& binds, MemberSource& source, const wchar_t* name) {
    auto* bind = new WEventBind<void()>;
    bind->SetEventParameters(L"Test.Box", source, name, kUpdateEvent);
    bind->PostConstruct();
    binds.Add(name, bind);
    return bind;
}

WWPFBindingEngine& Engine() { return WWPFBindingEngine::Instance(); }

TEST(BindingEngineTest, BindTypeUpdateTypeAndModalDecideWhenWritesReachTheSource) {
    // Names the earliest step at which a typed text reaches the source. Each row goes through all
    // the steps, so kOnFocusLost also means that nothing was written while typing.
    enum Reached { kNever, kOnChange, kOnFocusLost, kOnlyExplicit };
    struct Row {
        BindTypeEnum type;
        UpdateTypeEnum update;
        bool modal;
        Reached reached;
    };
    const Row rows[] = {
        {kBindReadWrite, kUpdateOnChange, false, kOnChange},
        {kBindReadWrite, kUpdateOnChangeToo, false, kOnChange},
        {kBindReadWrite, kUpdateOnLostFocus, false, kOnFocusLost},
        {kBindReadWrite, kUpdateExplicit, false, kOnlyExplicit},
        {kBindReadWrite, kUpdateDefault, false, kOnFocusLost},  // the Text property's default
        {kBindReadWrite, kUpdateEvent, false, kOnFocusLost},
        {kBindReadWrite, kUpdateOnChange, true, kOnlyExplicit},
        {kBindReadOnly, kUpdateOnChange, false, kNever},
        {kBindOneTime, kUpdateOnChange, false, kNever},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " update " << row.update
                                        << (row.modal ? " modal" : ""));
        // Each row gets its own window and source, so the write count starts at zero and no
        // binding of an earlier row is left.
        Window window;
        MemberSource source;
        auto& slot = source.Value<WexoStringW>(L"Text", L"src");
        WBindCollection binds;
        AddData<WexoStringW>(binds, source, L"Text", row.type, row.update);
        // Declared after the window, source and collection, so the context is destroyed before the
        // objects its bindings were made from.
        std::unique_ptr<WBindingContext> context(Engine().Bind(*window.box, binds, row.modal));
        EXPECT_EQ(context->Count(), 1u);
        EXPECT_EQ(window.box->Text(), u"src");

        ASSERT_TRUE(window.box->Focus());
        // Three steps follow in order: typing, moving the focus to the other box, and an explicit
        // update. A row with kOnlyExplicit must show no write until the third.
        window.box->SetText(u"typed");
        EXPECT_EQ(slot.writes > 0, row.reached == kOnChange);
        ASSERT_TRUE(window.other->Focus());
        EXPECT_EQ(slot.writes > 0, row.reached == kOnChange || row.reached == kOnFocusLost);
        // The explicit update still runs for read-only and one-time binds, whose source must keep
        // "src" with no write counted.
        BindingOperations::GetBindingExpression(*window.box, *Box::TextProperty())->UpdateSource();
        EXPECT_EQ(slot.writes > 0, row.reached != kNever);
        EXPECT_EQ(slot.value, row.reached == kNever ? L"src" : L"typed");

        // The next notification shows the source's value, unless the bind is one-time.
        slot.value = L"changed";
        source.Broadcast(L"Text");
        EXPECT_EQ(window.box->Text(), row.type == kBindOneTime ? u"typed" : u"changed");
    }
}

TEST(BindingEngineTest, BooleanPropertyThroughAnIntBind) {
    Window window;
    MemberSource source;
    // 5 shows that a nonzero number reads as true. Writing back does not restore it: false is
    // stored as 0 and true as 1.
    auto& slot = source.Value<int>(L"Checked", 5);
    // The same int bind type on an Int32 property keeps its number, so the reduction to true or
    // false depends on the property's type.
    source.Value<int>(L"Count", 3);
    WBindCollection binds;
    AddData<int>(binds, source, L"Checked", kBindReadWrite, kUpdateOnChange);
    AddData<int>(binds, source, L"Count", kBindReadWrite, kUpdateOnChange);
    std::unique_ptr<WBindingContext> context(Engine().Bind(*window.box, binds, false));
    EXPECT_EQ(window.box->GetValue(*Box::CheckedProperty()), Value(true));
    EXPECT_EQ(window.box->GetValue(*Box::CountProperty()), Value(int32_t{3}));
    window.box->SetValue(*Box::CheckedProperty(), Value(false));
    EXPECT_EQ(slot.value, 0);
    window.box->SetValue(*Box::CheckedProperty(), Value(true));
    EXPECT_EQ(slot.value, 1);
    slot.value = 0;
    source.Broadcast(L"Checked");
    EXPECT_EQ(window.box->GetValue(*Box::CheckedProperty()), Value(false));
}

// A host bind of another value type than the property's reads zero and writes nothing.
TEST(BindingEngineTest, MismatchedHostBindReadsZero) {
    Window window;
    MemberSource source;
    // The value would fit as 2, but no conversion from double to Int32 takes place: the property
    // shows 0, and setting it to 4 leaves the source alone.
    auto& slot = source.Value<double>(L"Count", 2.0);
    WBindCollection binds;
    AddData<double>(binds, source, L"Count", kBindReadWrite, kUpdateOnChange);
    std::unique_ptr<WBindingContext> context(Engine().Bind(*window.box, binds, false));
    EXPECT_EQ(window.box->GetValue(*Box::CountProperty()), Value(int32_t{0}));
    window.box->SetValue(*Box::CountProperty(), Value(int32_t{4}));
    EXPECT_EQ(slot.writes, 0);
}

TEST(BindingEngineTest, NamesWithoutPropertyOrFieldAreSkipped) {
    Window window;
    MemberSource source;
    // Four ways to miss a property: no such field, a name with a colon, a field that holds no
    // dependency property, and "text", which differs from "Text" in case.
    for (const wchar_t* name : {L"Missing", L"Color:Fill", L"Plain", L"text"})
        source.Value<int>(name, 1);
    source.PlainEvent(L"Gone");
    source.PlainEvent(L"Tick");
    WBindCollection binds;
    for (const wchar_t* name : {L"Missing", L"Color:Fill", L"Plain", L"text"})
        AddData<int>(binds, source, name, kBindReadWrite, kUpdateOnChange);
    AddEvent(binds, source, L"Gone");
    AddEvent(binds, source, L"Tick");  // EventHandler takes no parameterless handler
    // Data and event binds are looked up separately, so a name that exists as a property does not
    // help an event bind.
    AddEvent(binds, source, L"Text");  // a property, not a delegate field
    std::unique_ptr<WBindingContext> context(Engine().Bind(*window.box, binds, false));
    // The context exists but is empty, and neither the Tick field nor the source's subscriptions
    // show a trace of the skipped binds.
    EXPECT_EQ(context->Count(), 0u);
    EXPECT_TRUE(window.box->tick.IsNull());
    EXPECT_TRUE(source.GetSubscribedNames().empty());
}

// Records the invocation of its "Hit" method, as the element's own subscriber.
class OwnHandler final : public Object {
public:
    static const Type& ClassType() {
        static const Type& type = TypeBuilder(u"Test.OwnHandler")
                                      .Method(u"Hit", Types::Void(), {},
                                              [](Object* target, const Arguments&) {
                                                  static_cast<OwnHandler*>(target)->Hit();
                                                  return Value();
                                              })
                                      .Build();
        return type;
    }
    // Keeps a reference to the event, which therefore has to outlive the handler; the test takes
    // it from a source declared before it.
    explicit OwnHandler(const MemberSource::Event& event) : Object(ClassType()), event(event) {}
    void Hit() { seen.push_back(event.calls); }
    const MemberSource::Event& event;
    std::vector<int> seen;  // the bound event's calls when this handler ran
};

TEST(BindingEngineTest, EventHandlerRunsAfterTheElementsOwnAndStopsWhenUnregistered) {
    Window window;
    MemberSource source;
    MemberSource::Event& clicked = source.PlainEvent(L"Clicked");
    auto& text = source.Value<WexoStringW>(L"Text", L"a");
    auto own = New<OwnHandler>(clicked);
    // Set before Bind, so the engine finds a handler in the field and has to combine its own with
    // it instead of replacing it.
    window.box->clicked = Value(Delegate::CreateDelegate(Types::Action(), own, u"Hit"));
    WBindCollection binds;
    AddEvent(binds, source, L"Clicked");
    AddData<WexoStringW>(binds, source, L"Text", kBindReadOnly, kUpdateOnChange);

    Engine().UnregisterHwnd(window.Handle());  // unknown: nothing
    Engine().RegisterHwnd(window.Handle(), Engine().Bind(*window.box, binds, false));
    EXPECT_TRUE(Engine().IsRegistered(window.Handle()));
    window.box->RaiseClicked();
    // The recorded 0 proves the order: the element's own handler ran while the bound event had not
    // been called yet, and the count was 1 afterwards.
    EXPECT_EQ(own->seen, std::vector<int>{0});
    EXPECT_EQ(clicked.calls, 1);

    // A second context for the same window is destroyed; the first stays.
    Engine().RegisterHwnd(window.Handle(), Engine().Bind(*window.other, binds, false));
    window.box->RaiseClicked();
    EXPECT_EQ(clicked.calls, 2);
    text.value = L"b";
    source.Broadcast(L"Text");
    EXPECT_EQ(window.box->Text(), u"b");
    EXPECT_EQ(window.other->Text(), u"a");

    Engine().UnregisterHwnd(window.Handle());
    EXPECT_FALSE(Engine().IsRegistered(window.Handle()));
    // The third raise still reaches the element's own handler, giving three records, but the bound
    // event stays at 2 calls. The bound handler thus no longer forwards the call after its context
    // is gone.
    window.box->RaiseClicked();
    EXPECT_EQ(clicked.calls, 2);
    EXPECT_EQ(own->seen.size(), 3u);
    EXPECT_TRUE(source.GetSubscribedNames().empty());
    // With its subscription ended, the box keeps the last value it received, "b", rather than
    // being cleared or updated to "c".
    text.value = L"c";
    source.Broadcast(L"Text");
    EXPECT_EQ(window.box->Text(), u"b");
}

TEST(BindingEngineTest, NotificationFromAnotherThreadIsIgnored) {
    Window window;
    MemberSource source;
    auto& text = source.Value<WexoStringW>(L"Text", L"a");
    WBindCollection binds;
    AddData<WexoStringW>(binds, source, L"Text", kBindReadOnly, kUpdateOnChange);
    std::unique_ptr<WBindingContext> context(Engine().Bind(*window.box, binds, false));
    text.value = L"b";
    // The count is taken after binding has done its initial read. An unchanged count shows that
    // the notification is dropped before the source is read, not merely that the box was left
    // alone.
    const int reads = text.reads;
    // The join makes sure the broadcast has finished before the checks, so an unchanged text is
    // not just a matter of timing.
    std::thread([&] { source.Broadcast(L"Text"); }).join();
    EXPECT_EQ(window.box->Text(), u"a");
    EXPECT_EQ(text.reads, reads);
}

// Destroys the window's bindings from inside a broadcast that has already copied their
// listeners: the later ones must find their binding ended, not freed.
struct Killer {
    void Kill() {
        // The handle is cleared as it is passed on, so a second call does nothing.
        if (hwnd) Engine().UnregisterHwnd(std::exchange(hwnd, nullptr));
    }
    HWND hwnd = nullptr;
};

TEST(BindingEngineTest, BindingsDestroyedDuringABroadcastAreNotCalled) {
    Window window;
    MemberSource source;
    source.Value<WexoStringW>(L"Text", L"a");
    WBindCollection first;
    AddData<WexoStringW>(first, source, L"Text", kBindReadOnly, kUpdateOnChange);
    WBindCollection second;
    auto* again = AddData<WexoStringW>(second, source, L"Text", kBindReadOnly, kUpdateOnChange);
    Killer killer{window.Handle()};
    // The first binding, the Kill subscription and the second binding are made in this order,
    // which places Kill between the two listeners. The second binding is then the one destroyed
    // before its turn.
    auto* context = Engine().Bind(*window.box, first, false);
    WexoUtils::Subscription kill = source.Subscribe(
        WexoUtils::BindRepeating(&Killer::Kill, WexoUtils::Unretained(&killer)), L"Text");
    // BindProperty is called directly to get a second binding for the same bind name. It is stored
    // as "Again" because "Text" is already a key in this context, which then owns both.
    context->Add(L"Again", Engine().BindProperty(*window.other, L"Text", again, false));
    // Kill reaches the bindings only through the handle, so the context has to be registered
    // before the broadcast.
    Engine().RegisterHwnd(window.Handle(), context);
    source.Broadcast(L"Text");
    // Confirms that Kill ran during the broadcast. A call into a destroyed binding would show as a
    // crash or a memory checker report rather than as a failed expectation.
    EXPECT_FALSE(Engine().IsRegistered(window.Handle()));
}

TEST(BindingEngineTest, BroadcastsOnAnotherThreadWhileBindingsComeAndGo) {
    Window window;
    MemberSource source;
    source.Value<WexoStringW>(L"Text", L"a");
    WBindCollection binds;
    AddData<WexoStringW>(binds, source, L"Text", kBindReadOnly, kUpdateOnChange);
    // The flag is read by the broadcasting thread and set by this one, so it is atomic.
    std::atomic<bool> done{false};
    std::thread broadcaster([&] {
        while (!done.load()) source.Broadcast(L"Text");
    });
    // Only this thread touches the engine's map; the other one merely broadcasts. The 300 rounds
    // give subscribing and destroying many chances to overlap with a notification.
    for (int i = 0; i < 300; ++i) {
        Engine().RegisterHwnd(window.Handle(), Engine().Bind(*window.box, binds, false));
        Engine().UnregisterHwnd(window.Handle());
    }
    // Must come before the join, since the other thread loops until it sees the flag.
    done = true;
    broadcaster.join();
    // The source's value is not changed in this test, so the box must still show what binding read
    // at first.
    EXPECT_EQ(window.box->Text(), u"a");
}

}  // namespace
