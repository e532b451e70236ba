/*
 * Sends key messages through PreTranslateMessage to a shown tree of three text boxes and checks
 * the answer, the focus and the site's flag together. Hosted builds the tree with a native child
 * window, and Press addresses that child, so each press also exercises the climb to the source.
 * The cases cover a source with the site, one without it, and messages or windows that must be
 * left alone; the last test drives the site directly.
 */
#include "hosting/wpf/keyboard_input_site.h"

#include <gtest/gtest.h>

#include "hosting/wpf/wpf_interop.h"
#include "tests/wpf_test_elements.h"

using namespace Platform::Clr;
using Platform::Wpf::Testing::ThreeStops;

namespace {

MSG Key(HWND hwnd, UINT message, WPARAM key) { return MSG{hwnd, message, key, 0, 0, {0, 0}}; }

struct Hosted {
    // The site object exists in both cases but is attached only on request, so a test without it
    // sees the source's own wrapping. The members have default initializers, which run before this
    // body uses stops and site.
    explicit Hosted(bool withSite) {
        source = Platform::Wpf::Testing::Show(stops);
        if (withSite) source->SetKeyboardInputSite(site);
        native = CreateWindowExW(0, L"", L"native", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5,
                                 source->Handle(), nullptr, nullptr, nullptr);
    }
    ~Hosted() {
        // The key state outlives the fixture, so shift is released here as well as in Press.
        Platform::Win32::SetKeyState(VK_SHIFT, false);
        source->Dispose();
    }
    int Press(UINT message, WPARAM key, bool shift = false) {
        // PreTranslateMessage passes no modifiers, so a backward Tab has to be signalled through
        // the key state, set before the message is sent.
        Platform::Win32::SetKeyState(VK_SHIFT, shift);
        MSG msg = Key(native, message, key);
        const int answer = WWPFInterop::Instance().PreTranslateMessage(&msg);
        Platform::Win32::SetKeyState(VK_SHIFT, false);
        return answer;
    }
    std::u16string Focused() const {
        auto* box = dynamic_cast<Platform::Wpf::Testing::TextBox*>(source->FocusedElement());
        // An empty name stands for no focus or for a focused element that is not a text box.
        return box ? box->Name : u"";
    }

    Ref<ThreeStops> stops = New<ThreeStops>();
    Ref<WKeyboardInputSite> site = New<WKeyboardInputSite>();
    Ref<Platform::Wpf::HwndSource> source;
    HWND native = nullptr;
};

TEST(PreTranslateMessageTest, TabOffTheLastStopIsLeftToTheHost) {
    Hosted hosted(true);
    ASSERT_TRUE(hosted.stops->boxes[1]->Focus());
    // A key-down in a native child goes to the nearest source above it.
    EXPECT_EQ(hosted.Press(WM_KEYDOWN, VK_TAB), 1);
    EXPECT_EQ(hosted.Focused(), u"c");
    EXPECT_FALSE(hosted.site->LastTabStopReached());
    // Focus is on the last box, c: the site sets its flag, the answer turns to 0 and the focus
    // stays for the host to move.
    EXPECT_EQ(hosted.Press(WM_KEYDOWN, VK_TAB), 0);
    EXPECT_TRUE(hosted.site->LastTabStopReached());
    EXPECT_EQ(hosted.Focused(), u"c");

    // Backwards off the first stop: the site declines and WPF wraps.
    ASSERT_TRUE(hosted.stops->boxes[0]->Focus());
    // The flag is still true from the Tab before, so finding it false afterwards also shows that a
    // new Tab clears it.
    EXPECT_EQ(hosted.Press(WM_KEYDOWN, VK_TAB, true), 1);
    EXPECT_FALSE(hosted.site->LastTabStopReached());
    EXPECT_EQ(hosted.Focused(), u"c");

    EXPECT_EQ(hosted.Press(WM_CHAR, L'x'), 1);
    EXPECT_EQ(hosted.stops->boxes[2]->Text(), u"x");
}

TEST(PreTranslateMessageTest, WithoutOurSiteTheAnswerIsTheUiModels) {
    Hosted hosted(false);
    ASSERT_TRUE(hosted.stops->boxes[2]->Focus());
    EXPECT_EQ(hosted.Press(WM_KEYDOWN, VK_TAB), 1);  // wraps to the first stop
    EXPECT_EQ(hosted.Focused(), u"a");
}

TEST(PreTranslateMessageTest, OtherMessagesAndWindowsAreNotTouched) {
    Hosted hosted(true);
    ASSERT_TRUE(hosted.stops->boxes[0]->Focus());
    // Key-up and system key messages are turned away by the message filter, before a source is
    // looked up.
    EXPECT_EQ(hosted.Press(WM_KEYUP, VK_TAB), 0);
    EXPECT_EQ(hosted.Press(WM_SYSKEYDOWN, VK_TAB), 0);
    EXPECT_EQ(hosted.Focused(), u"a");
    const HWND stale = hosted.native;
    // With the window gone, the key-up below still stops at the filter, while the key-down passes
    // it and then finds no source from the dead handle.
    DestroyWindow(stale);
    MSG up = Key(stale, WM_KEYUP, 'A');
    EXPECT_EQ(WWPFInterop::Instance().PreTranslateMessage(&up), 0);
    MSG down = Key(stale, WM_KEYDOWN, 'A');
    EXPECT_EQ(WWPFInterop::Instance().PreTranslateMessage(&down), 0);
    // A top-level window without parent or source: the climb ends after one step.
    const HWND plain = CreateWindowExW(0, L"", L"plain", WS_VISIBLE, 0, 0, 5, 5, nullptr, nullptr,
                                       nullptr, nullptr);
    MSG outside = Key(plain, WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(WWPFInterop::Instance().PreTranslateMessage(&outside), 0);
    DestroyWindow(plain);
    EXPECT_EQ(WWPFInterop::Instance().PreTranslateMessage(nullptr), 0);
}

TEST(KeyboardInputSiteTest, OnlyForwardNavigationReachesTheEnd) {
    auto site = New<WKeyboardInputSite>();
    EXPECT_EQ(site->Sink(), nullptr);
    Platform::Wpf::TraversalRequest back(Platform::Wpf::FocusNavigationDirection::Previous);
    EXPECT_FALSE(site->OnNoMoreTabStops(back));
    EXPECT_FALSE(site->LastTabStopReached());
    Platform::Wpf::TraversalRequest next(Platform::Wpf::FocusNavigationDirection::Next);
    EXPECT_TRUE(site->OnNoMoreTabStops(next));
    // The reflected property reads and writes the same field as the C++ accessors, in both
    // directions.
    const PropertyInfo* property = site->GetType().GetProperty(u"LastTabStopReached");
    EXPECT_EQ(property->GetValue(site.get()), Value(true));
    property->SetValue(site.get(), Value(false));
    EXPECT_FALSE(site->LastTabStopReached());
}

}  // namespace
