/*
 * Exercises a window source through real window calls and translated key messages, on a tree of
 * three text boxes named a, b and c. The fixture shows the tree in SetUp and disposes the source
 * in TearDown; its Tab helper drives one navigation step and answers where the focus landed. Site
 * and Host stand in for the two outside parties of tabbing, the container that is asked at the
 * ends and the native child window, and both record calls so that tests can compare order as well
 * as outcome. Lifetime is tested apart from the fixture, whose own reference would keep the source
 * alive.
 */
#include "platform/wpf/hwnd_source.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clr/exception.h"
#include "platform/wpf/binding.h"
#include "platform/wpf/hwnd_host.h"
#include "tests/wpf_test_elements.h"

namespace {

using namespace Platform;
using namespace Platform::Wpf;
using Testing::TextBox;
using Testing::ThreeStops;

// A keyboard input site that answers as told and notes what it was asked.
class Site : public Clr::Object, public IKeyboardInputSite {
public:
    explicit Site(bool answer) : Object(Clr::Types::Object()), answer(answer) {}
    bool OnNoMoreTabStops(TraversalRequest& request) override {
        // Recorded before answering, so a test sees the question whichever answer was set.
        asked.push_back(request.Direction);
        return answer;
    }
    void Unregister() override {}
    IKeyboardInputSink* Sink() override { return nullptr; }
    bool answer;
    std::vector<FocusNavigationDirection> asked;
};

MSG Key(HWND hwnd, UINT message, WPARAM key) { return MSG{hwnd, message, key, 0, 0, {0, 0}}; }

class WpfSource : public ::testing::Test {
protected:
    void SetUp() override {
        stops = Clr::New<ThreeStops>();
        source = Testing::Show(stops);
    }
    void TearDown() override {
        // The key state lives outside the fixture, so a Shift left down would turn Tab around in a
        // later test.
        Win32::SetKeyState(VK_SHIFT, false);
        if (source) source->Dispose();
    }
    // Presses Tab (with Shift when asked) and answers the name of the focused box.
    std::u16string Tab(bool shift = false, bool* handled = nullptr) {
        // Shift is set in the key state, because TranslateAccelerator reads GetKeyState and
        // ignores its modifiers argument.
        Win32::SetKeyState(VK_SHIFT, shift);
        MSG msg = Key(source->Handle(), WM_KEYDOWN, VK_TAB);
        const bool result = source->TranslateAccelerator(msg, ModifierKeys::None);
        if (handled) *handled = result;
        Win32::SetKeyState(VK_SHIFT, false);
        auto* focused = dynamic_cast<TextBox*>(source->FocusedElement());
        // Also "none" when the focus is on something other than a TextBox.
        return focused ? focused->Name : u"none";
    }

    Clr::Ref<ThreeStops> stops;
    Clr::Ref<HwndSource> source;
};

TEST_F(WpfSource, TabGoesInDocumentOrderOverEnabledFocusableStopsAndWraps) {
    // A disabled box, a box that is no tab stop and a plain element are passed over.
    auto disabled = Clr::New<TextBox>(u"disabled");
    // Each added element fails one condition of the stop search: this one is disabled, the next is
    // no tab stop, and the last is left at the defaults of FrameworkElement. All come after c, so
    // the step from c must skip them to wrap.
    disabled->SetIsEnabled(false);
    auto noStop = Clr::New<TextBox>(u"no stop");
    noStop->SetIsTabStop(false);
    stops->Children().Add(disabled);
    stops->Children().Add(noStop);
    stops->Children().Add(Clr::New<FrameworkElement>());

    EXPECT_EQ(Tab(), u"a");  // from nowhere to the first
    EXPECT_EQ(Tab(), u"b");
    EXPECT_EQ(Tab(), u"c");
    bool handled = false;
    // Past c the search runs off the end, finds no site to ask and wraps to a; the key still
    // counts as handled.
    EXPECT_EQ(Tab(false, &handled), u"a");
    EXPECT_TRUE(handled);
    // Backwards from a wraps to c, the last real stop, again over the three added elements.
    EXPECT_EQ(Tab(true), u"c");
    EXPECT_EQ(Tab(true), u"b");
    EXPECT_EQ(GetFocus(), source->Handle());  // WPF focus brings the Win32 focus
}

TEST_F(WpfSource, PastTheLastStopTheSiteIsAsked) {
    for (bool answer : {true, false}) {
        auto site = Clr::New<Site>(answer);
        source->SetKeyboardInputSite(site);
        ASSERT_TRUE(stops->boxes[2]->Focus());
        bool handled = false;
        // A site that answers true ends the search with the focus left on c; one that answers
        // false lets it wrap to a. The key is handled in both cases.
        EXPECT_EQ(Tab(false, &handled), answer ? u"c" : u"a");
        EXPECT_TRUE(handled);
        ASSERT_TRUE(stops->boxes[0]->Focus());
        EXPECT_EQ(Tab(true), answer ? u"a" : u"c");
        // One question for each Tab: after wrapping, the first stop tried takes the focus, so the
        // end is not reached a second time.
        EXPECT_EQ(site->asked,
                  (std::vector<FocusNavigationDirection>{FocusNavigationDirection::Next,
                                                         FocusNavigationDirection::Previous}));
    }
    // A plain object fails the interface cast, and the throw comes before the stored site is
    // replaced.
    EXPECT_THROW(source->SetKeyboardInputSite(Clr::New<Clr::Object>()), Clr::ArgumentException);
    source->SetKeyboardInputSite(nullptr);
}

TEST_F(WpfSource, KeysAndCharactersGoToTheFocusedElementAndBubble) {
    std::vector<std::u16string> seen;
    stops->AddHandler(UIElement::KeyDownEvent(), [&](UIElement&, RoutedEventArgs& args) {
        // Source still names the box where the event was raised, though the handler sits on the
        // panel.
        seen.push_back(u"panel saw " + static_cast<TextBox*>(args.Source)->Name);
    });
    stops->boxes[1]->AddHandler(UIElement::KeyDownEvent(), [&](UIElement&, RoutedEventArgs& args) {
        // Marking H as handled keeps the event from the panel and makes TranslateAccelerator
        // answer true.
        if (static_cast<KeyEventArgs&>(args).Key == 'H') args.Handled = true;
        seen.push_back(u"b");
    });
    ASSERT_TRUE(stops->boxes[1]->Focus());
    MSG plain = Key(source->Handle(), WM_KEYDOWN, 'X');
    EXPECT_FALSE(source->TranslateAccelerator(plain, ModifierKeys::None));
    MSG stopped = Key(source->Handle(), WM_KEYDOWN, 'H');
    EXPECT_TRUE(source->TranslateAccelerator(stopped, ModifierKeys::None));
    // X gives "b" and then "panel saw b" as it bubbles; H gives only the second "b".
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"b", u"panel saw b", u"b"}));

    MSG typed = Key(source->Handle(), WM_CHAR, L'x');
    // The box handles TextInput itself, which is why the answer is true and the characters end up
    // in its text.
    EXPECT_TRUE(source->TranslateChar(typed, ModifierKeys::None));
    MSG more = Key(source->Handle(), WM_CHAR, L'\u00e9');
    EXPECT_TRUE(source->TranslateChar(more, ModifierKeys::None));
    EXPECT_EQ(stops->boxes[1]->Text(), u"x\u00e9");
    // A key release is neither a key-down nor a character message, so both translators turn it
    // down before raising anything.
    MSG up = Key(source->Handle(), WM_KEYUP, 'X');
    EXPECT_FALSE(source->TranslateAccelerator(up, ModifierKeys::None));
    EXPECT_FALSE(source->TranslateChar(up, ModifierKeys::None));
}

TEST_F(WpfSource, HooksRunBeforeDefaultHandling) {
    // The hooks outlive the test body (TearDown destroys the window through them), so they
    // share the record instead of pointing into this frame.
    auto seen = std::make_shared<std::vector<UINT>>();
    source->AddHook([seen](HWND, UINT message, WPARAM, LPARAM, bool& handled) -> LRESULT {
        seen->push_back(message);
        // Returning without setting handled passes the message on to the next hook, and the
        // returned 0 is dropped.
        if (message != WM_GETDLGCODE) return 0;
        handled = true;
        return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    });
    source->AddHook([seen](HWND, UINT message, WPARAM, LPARAM, bool&) -> LRESULT {
        seen->push_back(message + 1000);
        return 0;
    });
    // 0x83 is 0x01 for arrows, 0x02 for Tab and 0x80 for characters: the first hook's own result.
    EXPECT_EQ(SendMessageW(source->Handle(), WM_GETDLGCODE, 0, 0), 0x83);
    EXPECT_EQ(SendMessageW(source->Handle(), WM_USER, 0, 0), 0);
    // WM_GETDLGCODE appears once because the first hook handled it, so the second never ran.
    // WM_USER passed both, in the order they were added.
    EXPECT_EQ(*seen, (std::vector<UINT>{WM_GETDLGCODE, WM_USER, WM_USER + 1000}));
}

TEST_F(WpfSource, KillFocusClearsFocusAndRunsLostFocusBindings) {
    // Its Text reads as empty whatever was written; writes land in written, so the test sees
    // exactly when the binding pushes a value.
    class Sink : public Clr::Object {
    public:
        static const Clr::Type& ClassType() {
            static const Clr::Type& type =
                Clr::TypeBuilder(u"Fixture.TextSink")
                    .Property(
                        u"Text", Clr::Types::String(), [](Clr::Object*) { return Clr::Value(u""); },
                        [](Clr::Object* o, const Clr::Value& v) {
                            static_cast<Sink*>(o)->written = v.Get<std::u16string>();
                        })
                    .Build();
            return type;
        }
        Sink() : Object(ClassType()) {}
        std::u16string written;
    };
    auto sink = Clr::New<Sink>();
    Binding binding(u"Text");
    binding.Mode = BindingMode::TwoWay;
    binding.Source = sink;
    TextBox& box = *stops->boxes[0];
    BindingOperations::SetBinding(box, *TextBox::TextProperty(), binding);
    std::vector<std::u16string> events;
    box.AddHandler(UIElement::GotFocusEvent(),
                   [&](UIElement&, RoutedEventArgs&) { events.push_back(u"got"); });
    box.AddHandler(UIElement::LostFocusEvent(),
                   [&](UIElement&, RoutedEventArgs&) { events.push_back(u"lost"); });
    ASSERT_TRUE(box.Focus());
    box.SetText(u"typed");
    // Typing alone does not reach the source: this binding writes when the box loses the focus.
    EXPECT_EQ(sink->written, u"");
    HWND elsewhere = CreateWindowExW(0, L"", L"elsewhere", WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr,
                                     nullptr, nullptr);
    // Moving the Win32 focus to another window sends WM_KILLFOCUS to the source, which clears its
    // own focus and so writes the binding.
    SetFocus(elsewhere);
    EXPECT_EQ(sink->written, u"typed");
    EXPECT_EQ(source->FocusedElement(), nullptr);
    EXPECT_FALSE(box.IsKeyboardFocused());
    // One event of each kind: the clearing raises LostFocus on the box and has no new element to
    // give GotFocus.
    EXPECT_EQ(events, (std::vector<std::u16string>{u"got", u"lost"}));
    DestroyWindow(elsewhere);
}

TEST_F(WpfSource, FromHwndAnswersOnlyLiveSources) {
    const HWND hwnd = source->Handle();
    EXPECT_EQ(HwndSource::FromHwnd(hwnd), source);
    HWND plain = CreateWindowExW(0, L"", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // Copies what a real source keeps in its slot; FromHwnd must still answer null, since it looks
    // only in the map.
    SetWindowLongPtrW(plain, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(source.get()));
    EXPECT_EQ(HwndSource::FromHwnd(plain), nullptr);  // a user slot proves nothing
    DestroyWindow(plain);
    EXPECT_EQ(HwndSource::FromHwnd(plain), nullptr);
    EXPECT_EQ(HwndSource::FromHwnd(nullptr), nullptr);
    // Destroys the window directly instead of through Dispose, so the cleanup must come from the
    // messages alone. The fixture's reference keeps the source readable afterwards.
    DestroyWindow(hwnd);
    EXPECT_EQ(HwndSource::FromHwnd(hwnd), nullptr);
    EXPECT_TRUE(source->IsDisposed());
    EXPECT_EQ(stops->Source(), nullptr);
    HwndSourceParameters under;
    under.ParentWindow = hwnd;  // stale
    under.WindowStyle = WS_CHILD;
    // A child window needs a live parent, so creation fails and the constructor throws.
    EXPECT_THROW(Clr::New<HwndSource>(under), Clr::ArgumentException);
}

// At namespace scope because the local class Root cannot use the test's local variables in its
// destructor.
std::atomic<int> g_rootsDestroyed{0};

TEST(WpfSourceLifetime, ASourceOutlivesItsReferencesUntilNcDestroy) {
    class Root : public Grid {
    public:
        ~Root() override { ++g_rootsDestroyed; }
    };
    g_rootsDestroyed = 0;
    HWND hwnd;
    {
        // The test's reference ends with this block; from then on only the window's own keeps the
        // source and its root alive.
        auto source = Testing::Show(Clr::New<Root>());
        hwnd = source->Handle();
    }
    Clr::Ref<HwndSource> found = HwndSource::FromHwnd(hwnd);
    ASSERT_NE(found, nullptr);
    EXPECT_NE(found->RootVisual(), nullptr);
    // Must go before DestroyWindow: while held, it would keep the root alive past WM_NCDESTROY and
    // the count would stay 0.
    found.reset();
    EXPECT_EQ(g_rootsDestroyed, 0);
    DestroyWindow(hwnd);
    EXPECT_EQ(g_rootsDestroyed, 1);
    EXPECT_EQ(HwndSource::FromHwnd(hwnd), nullptr);
}

// Hosts a child window of its own making; notes what happens to it.
class Host : public HwndHost {
public:
    static const Clr::Type& ClassType() {
        static const Clr::Type& type =
            Clr::TypeBuilder(u"Fixture.Host").Base(HwndHost::ClassType()).Build();
        return type;
    }
    Host() : HwndHost(ClassType()) {}
    std::vector<std::string> log;
    HWND builtUnder = nullptr;

protected:
    HWND BuildWindowCore(HWND parent) override {
        builtUnder = parent;
        log.push_back("build");
        return CreateWindowExW(0, L"", L"hosted", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                               nullptr, nullptr, nullptr);
    }
    void DestroyWindowCore(HWND hwnd) override {
        // Tells whether the window still existed when the host was asked to destroy it, which
        // depends on the source detaching its tree in WM_DESTROY, before child windows go.
        log.push_back(IsWindow(hwnd) ? "destroy live" : "destroy gone");
        DestroyWindow(hwnd);
    }
    bool TabIntoCore(TraversalRequest&) override {
        log.push_back("tab into");
        // Takes the Win32 focus from the source's window; the source had already cleared its own
        // focus before calling here.
        SetFocus(Handle());
        return true;
    }
};

TEST_F(WpfSource, HostedWindowsAreBuiltDestroyedAndTabbedInto) {
    auto host = Clr::New<Host>();
    stops->Children().Add(host);  // after "c"
    // The tree is already shown, so adding the host builds its window at once.
    EXPECT_EQ(host->builtUnder, source->Handle());
    ASSERT_NE(host->Handle(), nullptr);
    EXPECT_TRUE(IsChild(source->Handle(), host->Handle()));

    ASSERT_TRUE(stops->boxes[2]->Focus());
    bool handled = false;
    // "none" because the native window has the focus and no element does.
    EXPECT_EQ(Tab(false, &handled), u"none");
    EXPECT_TRUE(handled);
    EXPECT_EQ(GetFocus(), host->Handle());
    // The host is the anchor and the last of four stops, so Tab steps from index 3 to 4 and wraps
    // to a.
    EXPECT_EQ(Tab(), u"a");  // on from the host

    const HWND hosted = host->Handle();
    stops->Children().Remove(*host);
    EXPECT_FALSE(IsWindow(hosted));
    EXPECT_EQ(host->Handle(), nullptr);
    stops->Children().Add(host);
    source->Dispose();  // the source going takes the hosted window with it
    // Two builds, each paired with a destroy of a live window: the first by removal from the
    // panel, the second by disposal of the source.
    EXPECT_EQ(host->log, (std::vector<std::string>{"build", "tab into", "destroy live", "build",
                                                   "destroy live"}));
}

}  // namespace
