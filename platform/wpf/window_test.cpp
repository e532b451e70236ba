/*
 * Exercises modal dialogs and the dispatcher on a real message queue. ShowDialog blocks its
 * caller, so each test that needs a running dialog queues its actions with WhileShown first and
 * then calls ShowDialog, whose loop runs them. The fixture records what those actions saw of the
 * owner and the dialog, and the test checks the record once ShowDialog has returned. The
 * dispatcher test pumps the queue by hand instead.
 */
#include "platform/wpf/window.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/clr/exception.h"
#include "tests/wpf_test_elements.h"

namespace {

using namespace Platform;
using namespace Platform::Wpf;

class WpfWindow : public ::testing::Test {
protected:
    void SetUp() override {
        owner = CreateWindowExW(0, L"", L"owner", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
        dialog = Clr::New<Window>();
        dialog->Title = L"dialog";
        WindowInteropHelper(*dialog).SetOwner(owner);
    }
    void TearDown() override { DestroyWindow(owner); }

    // Scripts the user: while the dialog runs, note the owner's state, then act.
    void WhileShown(std::function<void()> act) {
        // The work only runs once a loop pumps this thread, so WhileShown must be called before
        // ShowDialog. `act` is captured by value because the call has returned by then. The handle
        // is read inside the callback since it is null before the dialog is up.
        Dispatcher::CurrentDispatcher()->BeginInvoke([this, act] {
            const HWND hwnd = WindowInteropHelper(*dialog).Handle();
            ownerEnabled = IsWindowEnabled(owner);
            ownedBy = GetWindow(hwnd, GW_OWNER);
            active = GetActiveWindow() == hwnd;
            act();
        });
    }

    HWND owner = nullptr;
    Clr::Ref<Window> dialog;
    BOOL ownerEnabled = TRUE;
    HWND ownedBy = nullptr;
    bool active = false;
};

TEST_F(WpfWindow, ShowDialogAnswersWhatTheUserChose) {
    // Two cases answer through a result, one calls Close, and one posts WM_CLOSE so that the end
    // comes through the window's hook. The last has no action at all and relies on the loop
    // stopping by itself.
    struct Case {
        const char* name;
        std::function<void(Window&)> act;
        std::optional<bool> result;
    } cases[] = {
        {"ok", [](Window& w) { w.SetDialogResult(true); }, true},
        {"cancel", [](Window& w) { w.SetDialogResult(false); }, false},
        {"closed", [](Window& w) { w.Close(); }, std::nullopt},
        {"closed from outside",
         [](Window& w) { PostMessageW(WindowInteropHelper(w).Handle(), WM_CLOSE, 0, 0); },
         std::nullopt},
        {"nothing happens", nullptr, std::nullopt},  // the queue runs dry: never hangs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same dialog serves every case, so the record is reset to values that would fail the
        // checks if the callback never ran.
        ownerEnabled = TRUE;
        ownedBy = nullptr;
        if (c.act) WhileShown([&] { c.act(*dialog); });
        EXPECT_EQ(dialog->ShowDialog(), c.result);
        if (c.act) {
            EXPECT_FALSE(ownerEnabled);
            EXPECT_EQ(ownedBy, owner);
            EXPECT_TRUE(active);
        }
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(GetActiveWindow(), owner);
        EXPECT_EQ(WindowInteropHelper(*dialog).Handle(), nullptr);
        EXPECT_FALSE(dialog->IsShownModally());
    }
}

TEST_F(WpfWindow, KeysInTheDialogReachItsElements) {
    auto box = Clr::New<Testing::TextBox>();
    dialog->SetContent(Clr::Value(box));
    WhileShown([&] {
        box->Focus();
        const HWND hwnd = WindowInteropHelper(*dialog).Handle();
        PostMessageW(hwnd, WM_KEYDOWN, 'Q', 0);
        // The dialog is closed from a second queued call. Setting the result right here would end
        // the loop before it took the posted key from the queue.
        Dispatcher::CurrentDispatcher()->BeginInvoke([&] { dialog->SetDialogResult(true); });
    });
    EXPECT_EQ(dialog->ShowDialog(), true);
    // The key code is 'Q' but no shift is held, so the character that arrives is lower case.
    EXPECT_EQ(box->Text(), u"q");
}

TEST_F(WpfWindow, DialogResultNeedsAModalWindow) {
    EXPECT_THROW(dialog->SetDialogResult(true), Clr::InvalidOperationException);
    EXPECT_EQ(dialog->DialogResult(), std::nullopt);
    dialog->Close();  // nothing to close
    WhileShown([&] {
        // The nested call throws before it changes any state, so the outer dialog keeps running
        // and still needs the Close that follows.
        EXPECT_THROW(dialog->ShowDialog(), Clr::InvalidOperationException);
        dialog->Close();
    });
    EXPECT_EQ(dialog->ShowDialog(), std::nullopt);
}

TEST(WpfDispatcher, WorkFromAnotherThreadRunsInOrderOnTheOwnersLoop) {
    Clr::Ref<Dispatcher> dispatcher = Dispatcher::CurrentDispatcher();
    EXPECT_EQ(Dispatcher::CurrentDispatcher(), dispatcher);
    std::vector<int> ran;
    DWORD ranOn = 0;
    std::thread other([&] {
        EXPECT_FALSE(dispatcher->CheckAccess());
        EXPECT_THROW(dispatcher->VerifyAccess(), Clr::InvalidOperationException);
        dispatcher->BeginInvoke([&] {
            ran.push_back(1);
            ranOn = GetCurrentThreadId();
        });
        dispatcher->BeginInvoke([&] { ran.push_back(2); });
    });
    other.join();
    // Both calls were queued before the join, yet nothing has run: BeginInvoke leaves the work for
    // the owner's thread even when the caller is another one.
    EXPECT_TRUE(ran.empty());
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(ranOn, GetCurrentThreadId());

    // An object made on a thread brings that thread's dispatcher.
    Clr::Ref<Dispatcher> made;
    DWORD madeOn = 0;
    std::thread maker([&] {
        // The dispatcher is held by `made`, so it can still be examined after its thread has
        // ended.
        made = Clr::New<Grid>()->GetDispatcher();
        madeOn = GetCurrentThreadId();
    });
    maker.join();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Thread(), madeOn);
    EXPECT_NE(made, dispatcher);
}

}  // namespace
