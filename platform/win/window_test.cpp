/*
 * Checks the headless window registry, focus and the thread's message queue through the public
 * window and message calls. Windows made by the fixture get a recording procedure, which appends
 * one entry per message to a shared log and then passes the message on to the default procedure. A
 * test makes its calls and compares the log, the answers or the last error with what it expects.
 * The log and the callback are globals that outlive a test, so the fixture resets them before each
 * test and destroys leftover windows afterwards.
 */
#include "platform/win/window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/messages.h"

namespace {

// Every message a recording window receives, as "<window text>:<message>[:<wParam window>]".
std::vector<std::string> g_log;
// Runs after the message is logged and before its default handling; an empty function means there
// is no callback.
std::function<void(HWND, UINT, WPARAM)> g_onMessage;

// Narrows each wide character to one char, so it suits the ASCII names used here; the accented
// text in TreeDump is checked through the dump instead.
std::string TextOf(HWND hwnd) {
    wchar_t text[64];
    const int n = GetWindowTextW(hwnd, text, 64);
    return std::string(text, text + n);
}

// Messages without a case share the name "other", so a log entry shows that one arrived but not
// which.
const char* NameOf(UINT message) {
    switch (message) {
        case WM_DESTROY:
            return "destroy";
        case WM_NCDESTROY:
            return "ncdestroy";
        case WM_SETFOCUS:
            return "setfocus";
        case WM_KILLFOCUS:
            return "killfocus";
        case WM_ENABLE:
            return "enable";
        case WM_CHAR:
            return "char";
        case WM_KEYDOWN:
            return "keydown";
        default:
            return "other";
    }
}

// Focus messages carry the other window's handle in wParam, logged as its text, or "null" for
// none; enable and char messages log wParam as a number. Passing the message on keeps default
// behaviour, such as WM_CLOSE destroying the window.
LRESULT Recording(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The text is read before the callback runs, while the handle is still known, even for
    // WM_NCDESTROY.
    std::string entry = TextOf(hwnd) + ":" + NameOf(message);
    // Appended piece by piece: "literal" + temporary trips a false -Wrestrict in g++ 12 -O2.
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS)
        entry.append(":").append(wParam ? TextOf(reinterpret_cast<HWND>(wParam)) : "null");
    else if (message == WM_ENABLE || message == WM_CHAR)
        entry.append(":").append(std::to_string(wParam));
    g_log.push_back(entry);
    if (g_onMessage) g_onMessage(hwnd, message, wParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_onMessage = nullptr;
    }
    void TearDown() override {
        // The callback may hold references to the locals of a test body that has already returned,
        // so it must be gone before the destroy messages below are sent.
        g_onMessage = nullptr;
        // Newest first, so children and owned windows go before the windows they were made under.
        // The IsWindow check skips those the test destroyed itself.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            if (IsWindow(*it)) DestroyWindow(*it);
        // Keeps a hook set by one test from feeding messages to the next.
        Platform::Win32::SetIdleHook(nullptr);
    }

    // Under a parent, a window without WS_POPUP or WS_CAPTION is made a child.
    HWND Make(const wchar_t* text, HWND parent, DWORD style = WS_VISIBLE,
              RECT rect = {0, 0, 10, 10}) {
        // One bit of WS_CAPTION or WS_POPUP is enough to keep the window top-level, in which case
        // the parent argument turns into its owner.
        if (parent && !(style & (WS_POPUP | WS_CAPTION))) style |= WS_CHILD;
        HWND hwnd =
            CreateWindowExW(0, L"", text, style, rect.left, rect.top, rect.right - rect.left,
                            rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
        // An ASSERT macro needs a function returning void, so a failed creation is reported here
        // and the helper carries on.
        EXPECT_NE(hwnd, nullptr);
        // The procedure is set after creation, so the log starts with messages sent from here on.
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Recording));
        made_.push_back(hwnd);
        return hwnd;
    }

    std::vector<HWND> made_;
};

// The grandchild a1 is there to show that walking the children of top stays on one level.
TEST_F(Windows, GetWindowWalksChildrenInCreationOrderAndSetWindowPosReorders) {
    HWND top = Make(L"top", nullptr);
    HWND a = Make(L"a", top);
    HWND b = Make(L"b", top);
    HWND c = Make(L"c", top);
    HWND a1 = Make(L"a1", a);

    auto walk = [&] {
        std::string order;
        for (HWND w = GetWindow(top, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
            order += TextOf(w);
        return order;
    };
    EXPECT_EQ(walk(), "abc");
    EXPECT_EQ(GetWindow(a, GW_CHILD), a1);
    EXPECT_EQ(GetWindow(a1, GW_CHILD), nullptr);
    EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
    EXPECT_EQ(GetWindow(a, GW_HWNDPREV), nullptr);
    EXPECT_EQ(GetParent(a1), a);
    EXPECT_EQ(GetParent(top), nullptr);

    // HWND_TOP moves c to the front, so abc becomes cab. The zero position and size are ignored
    // because of the two flags.
    EXPECT_TRUE(SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(walk(), "cab");
    // A sibling as insertAfter puts c directly behind it: cab becomes acb.
    EXPECT_TRUE(SetWindowPos(c, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(walk(), "acb");
    EXPECT_TRUE(SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(walk(), "cba");
}

// Both windows are created under a child, yet their owner is that child's top-level window.
TEST_F(Windows, OwnerIsTheTopLevelWindowAndAPopupAnswersItAsParent) {
    HWND top = Make(L"top", nullptr);
    HWND child = Make(L"child", top);
    HWND popup = Make(L"popup", child, WS_POPUP);
    HWND overlapped = Make(L"overlapped", child, WS_OVERLAPPED | WS_CAPTION);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
    EXPECT_EQ(GetParent(popup), top);
    EXPECT_EQ(GetWindow(overlapped, GW_OWNER), top);
    // GetParent names the owner of a WS_POPUP window only, so this owned window answers null
    // although GW_OWNER finds top.
    EXPECT_EQ(GetParent(overlapped), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(overlapped, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(top));

    // Owners may change, but never into a loop.
    HWND other = Make(L"other", nullptr);
    // The 0 here is the previous owner, meaning none, and not a failure.
    EXPECT_EQ(SetWindowLongPtrW(other, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(popup)), 0);
    EXPECT_EQ(GetWindow(other, GW_OWNER), popup);  // a popup is a top-level window itself
    // Since 0 is also a valid previous value, the last error is what tells a refusal apart.
    SetLastError(0);
    // The chain is already other, popup, top; making other the owner of top would close it into a
    // loop.
    EXPECT_EQ(SetWindowLongPtrW(top, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(other)), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // child resolves to its top-level window, which is top itself, so this is a loop of one.
    EXPECT_EQ(SetWindowLongPtrW(top, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(child)), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetWindow(top, GW_OWNER), nullptr);
}

TEST_F(Windows, DestroyWindowSendsMessagesInOrderAndLeavesStaleHandles) {
    HWND owner = Make(L"owner", nullptr);
    HWND a = Make(L"a", owner);
    HWND a1 = Make(L"a1", a);
    HWND b = Make(L"b", owner);
    HWND owned = Make(L"owned", owner, WS_POPUP);
    HWND ownedChild = Make(L"ownedChild", owned);

    // The owned popup goes first with its whole subtree. Then destroy runs from owner downwards
    // (a, a1, b) and ncdestroy runs back up (a1, a, b, owner).
    EXPECT_TRUE(DestroyWindow(owner));
    const std::vector<std::string> expected = {
        "owned:destroy", "ownedChild:destroy", "ownedChild:ncdestroy", "owned:ncdestroy",
        "owner:destroy", "a:destroy",          "a1:destroy",           "b:destroy",
        "a1:ncdestroy",  "a:ncdestroy",        "b:ncdestroy",          "owner:ncdestroy",
    };
    EXPECT_EQ(g_log, expected);
    for (HWND w : {owner, a, a1, b, owned, ownedChild}) EXPECT_FALSE(IsWindow(w));
    // A new window never takes a stale handle's value.
    HWND fresh = Make(L"fresh", nullptr);
    for (HWND w : {owner, a, a1, b, owned, ownedChild}) EXPECT_NE(fresh, w);
}

TEST_F(Windows, HandlesStayValidDuringTheirOwnDestroyMessages) {
    HWND top = Make(L"top", nullptr);
    HWND child = Make(L"child", top);
    std::vector<std::string> seen;
    // Looks at both handles at the moment top gets its last message: the child has had its own
    // WM_NCDESTROY by then and is stale, while top is still valid.
    g_onMessage = [&](HWND hwnd, UINT message, WPARAM) {
        if (message == WM_NCDESTROY && hwnd == top)
            seen.push_back(std::string("top alive ") + (IsWindow(top) ? "yes" : "no") +
                           ", child alive " + (IsWindow(child) ? "yes" : "no"));
    };
    DestroyWindow(top);
    EXPECT_EQ(seen, std::vector<std::string>{"top alive yes, child alive no"});
}

// The log is compared whole, so an additional message to one of these windows would fail the test
// too.
TEST_F(Windows, FocusMessagesNameEachOther) {
    HWND top = Make(L"top", nullptr);
    HWND a = Make(L"a", top);
    HWND b = Make(L"b", top);
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(SetFocus(b), b);  // no messages for the window that has it
    EXPECT_EQ(SetFocus(nullptr), b);
    const std::vector<std::string> expected = {"a:setfocus:null", "a:killfocus:b", "b:setfocus:a",
                                               "b:killfocus:null"};
    EXPECT_EQ(g_log, expected);
    EXPECT_EQ(GetFocus(), nullptr);
    // Clearing the focus leaves the active window as SetFocus(a) had set it.
    EXPECT_EQ(GetActiveWindow(), top);
}

TEST_F(Windows, DestroyingTheFocusedWindowClearsFocus) {
    HWND top = Make(L"top", nullptr);
    HWND a = Make(L"a", top);
    SetFocus(a);
    // Drops the setfocus entry, so that the front of the log is the first message of the
    // destruction.
    g_log.clear();
    DestroyWindow(top);
    // The focus is taken away before the first destroy message goes out.
    EXPECT_EQ(g_log.front(), "a:killfocus:null");
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Windows, EnableWindowReachesOnlyThatWindow) {
    HWND top = Make(L"top", nullptr);
    HWND child = Make(L"child", top);
    // The answer is whether the window was disabled before, so the first call gives FALSE although
    // it succeeds.
    EXPECT_FALSE(EnableWindow(top, FALSE));  // was enabled
    EXPECT_TRUE(EnableWindow(top, FALSE));   // already disabled: no message
    EXPECT_TRUE(EnableWindow(top, TRUE));
    // Three calls give two entries because the second one changed nothing.
    EXPECT_EQ(g_log, (std::vector<std::string>{"top:enable:0", "top:enable:1"}));
    EXPECT_TRUE(IsWindowEnabled(child));
    EXPECT_NE(GetWindowLongPtrW(top, GWL_STYLE) & WS_DISABLED, WS_DISABLED);
}

TEST_F(Windows, RectanglesAreRelativeToTheParentAndNegativeSizesAreZero) {
    HWND top = Make(L"top", nullptr, WS_VISIBLE, {100, 50, 400, 250});
    HWND child = Make(L"child", top, WS_VISIBLE, {10, 20, 60, 40});
    RECT r;
    ASSERT_TRUE(GetWindowRect(child, &r));
    // The child's 10,20 is offset by the parent's 100,50 to give 110,70; adding its size of 50x20
    // gives 160,90.
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{110, 70, 160, 90}));
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{0, 0, 50, 20}));
    // SWP_NOZORDER makes the null insertAfter meaningless here; without that flag it would mean
    // HWND_TOP.
    EXPECT_TRUE(SetWindowPos(child, nullptr, 5, 6, -3, 7, SWP_NOZORDER));
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 7);
    ShowWindow(top, SW_HIDE);
    // The child keeps its own visible flag, but a hidden ancestor is enough to hide it.
    EXPECT_FALSE(IsWindowVisible(child));
}

TEST_F(Windows, ANestedLoopRunsPostedMessagesAndEndsThroughTheIdleHook) {
    HWND top = Make(L"top", nullptr);
    // Static, so that the hook can count without capturing; it is set to 0 in the body because a
    // static keeps its value when the test is repeated in one process.
    static int idleCalls;
    idleCalls = 0;
    // The hook supplies one more message the first time the queue runs dry, then gives up.
    Platform::Win32::SetIdleHook([] {
        // The first call posts a message and answers true, so the loop looks at the queue again.
        // The second answers false, which ends the loop with WM_QUIT.
        if (idleCalls++ > 0) return false;
        PostMessageW(GetActiveWindow(), WM_USER + 2, 0, 0);
        return true;
    });
    // The hook posts to the active window, because it cannot capture top; without this call its
    // message would have no such target.
    SetActiveWindow(top);
    PostMessageW(top, WM_USER, 0, 0);
    PostMessageW(top, WM_USER + 1, 0, 0);
    std::vector<UINT> seen;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        seen.push_back(msg.message);
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2}));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(idleCalls, 2);
    // Without a hook the default ends a loop on an empty queue at once.
    Platform::Win32::SetIdleHook(nullptr);
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
}

TEST_F(Windows, QuitComesAfterThePostedMessagesAndPeekCanLeaveThemQueued) {
    HWND top = Make(L"top", nullptr);
    // Quit is requested before the message is posted, yet it is delivered after it.
    PostQuitMessage(3);
    PostMessageW(top, WM_USER, 0, 0);
    MSG msg;
    // PM_NOREMOVE leaves the message in place, so the next peek finds the same one.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    // The GetMessageW call above used up the quit, so nothing is left.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Windows, KeyStateFollowsDequeuedKeysAndTranslateTypesCharacters) {
    HWND top = Make(L"top", nullptr);
    PostMessageW(top, WM_KEYDOWN, VK_SHIFT, 0);
    PostMessageW(top, WM_KEYDOWN, 'Q', 0);
    // A pressed key makes GetKeyState negative. Posting alone does not change the state; taking
    // the message off the queue does.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // still queued
    MSG msg;
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    // The character is queued as a message of its own, which is why another GetMessageW is needed
    // to see it.
    EXPECT_TRUE(TranslateMessage(&msg));
    DispatchMessageW(&msg);
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_CHAR);
    // Shift is still down at this point, which gives the capital letter.
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('Q'));
    PostMessageW(top, WM_KEYUP, VK_SHIFT, 0);
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    Platform::Win32::SetKeyState(VK_TAB, true);
    EXPECT_LT(GetKeyState(VK_TAB), 0);
    // Releases the key so that later tests do not find it held down.
    Platform::Win32::SetKeyState(VK_TAB, false);
}

TEST_F(Windows, AnotherThreadCanPostButNotSend) {
    HWND top = Make(L"top", nullptr);
    // The starting values are the opposite of what is expected, so a call that did not run would
    // show up.
    LRESULT sent = 1;
    DWORD error = 0;
    BOOL posted = FALSE;
    BOOL destroyed = TRUE;
    std::thread other([&] {
        sent = SendMessageW(top, WM_USER, 0, 0);
        // Read inside the thread and right after the send, since the last error belongs to the
        // thread and the next call may change it.
        error = GetLastError();
        posted = PostMessageW(top, WM_USER + 7, 0, 0);
        destroyed = DestroyWindow(top);
    });
    other.join();
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(posted);
    // The refused send never reached the procedure, and the posted message is still waiting to be
    // dispatched.
    EXPECT_TRUE(g_log.empty());
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 7u);
}

TEST_F(Windows, TreeDump) {
    HWND main = Make(L"Main", nullptr, WS_VISIBLE, {0, 0, 640, 480});
    HWND panel = Make(L"Panel", main, WS_VISIBLE, {10, 20, 310, 220});
    Make(L"Button \u00e9", panel, WS_VISIBLE | WS_DISABLED, {5, 5, 85, 30});
    Make(L"Hidden", main, 0, {0, 0, 1, 1});
    // Made under Panel but top-level, so it is owned by Main and missing from Main's dump; dumped
    // as a root, it names its owner.
    Make(L"Dialog", panel, WS_POPUP | WS_VISIBLE, {100, 100, 300, 200});
    EXPECT_EQ(Platform::Win32::DumpWindowTree(main),
              "\"Main\" 0,0 640x480 visible enabled\n"
              "  \"Panel\" 10,20 300x200 visible enabled\n"
              "    \"Button \xC3\xA9\" 5,5 80x25 visible disabled\n"
              "  \"Hidden\" 0,0 1x1 hidden enabled\n");
    EXPECT_EQ(Platform::Win32::DumpWindowTree(made_.back()),
              "\"Dialog\" 100,100 200x100 visible enabled owner \"Main\"\n");
}

TEST_F(Windows, NullAndStaleHandlesAnswerInvalidHandle) {
    HWND stale = Make(L"gone", nullptr);
    DestroyWindow(stale);
    RECT r;
    MSG msg{};
    // Each entry answers true when its call gives the failing answer. The names serve as failure
    // text and for the exceptions picked out in the loop.
    const std::vector<std::pair<const char*, std::function<bool(HWND)>>> calls = {
        {"GetParent", [](HWND h) { return GetParent(h) == nullptr; }},
        {"GetWindow", [](HWND h) { return GetWindow(h, GW_CHILD) == nullptr; }},
        {"GetWindowRect", [&](HWND h) { return !GetWindowRect(h, &r); }},
        {"GetClientRect", [&](HWND h) { return !GetClientRect(h, &r); }},
        {"SetWindowPos", [](HWND h) { return !SetWindowPos(h, nullptr, 0, 0, 1, 1, 0); }},
        {"ShowWindow", [](HWND h) { return !ShowWindow(h, SW_SHOW); }},
        {"EnableWindow", [](HWND h) { return !EnableWindow(h, TRUE); }},
        {"IsWindowEnabled", [](HWND h) { return !IsWindowEnabled(h); }},
        {"GetWindowLongPtrW", [](HWND h) { return GetWindowLongPtrW(h, GWLP_USERDATA) == 0; }},
        {"SetWindowLongPtrW", [](HWND h) { return SetWindowLongPtrW(h, GWLP_USERDATA, 5) == 0; }},
        {"DestroyWindow", [](HWND h) { return !DestroyWindow(h); }},
        {"SendMessageW", [](HWND h) { return SendMessageW(h, WM_USER, 0, 0) == 0; }},
        {"SetFocus", [](HWND h) { return SetFocus(h) == nullptr; }},
        {"SetActiveWindow", [](HWND h) { return SetActiveWindow(h) == nullptr; }},
        {"GetWindowThreadProcessId",
         [](HWND h) { return GetWindowThreadProcessId(h, nullptr) == 0; }},
        {"child of it",
         [](HWND h) {
             return CreateWindowExW(0, L"", L"", WS_CHILD, 0, 0, 1, 1, h, nullptr, nullptr,
                                    nullptr) == nullptr;
         }},
        {"owned by it",
         [](HWND h) {
             return CreateWindowExW(0, L"", L"", WS_POPUP, 0, 0, 1, 1, h, nullptr, nullptr,
                                    nullptr) == nullptr;
         }},
    };
    // Covers a destroyed window, null and a value that was never handed out.
    for (HWND bad : {stale, static_cast<HWND>(nullptr), reinterpret_cast<HWND>(0x1234)}) {
        for (const auto& [name, call] : calls) {
            // Null is a valid argument for the calls skipped here, or fails with a different
            // error, so it cannot be expected to give the invalid-handle error.
            if (!bad && std::string(name) == "SetFocus") continue;  // null clears the focus
            if (!bad && std::string(name) == "SetActiveWindow") continue;
            if (!bad && std::string(name).starts_with("child")) continue;  // checked below
            if (!bad && std::string(name).starts_with("owned")) continue;  // null: no owner
            // Makes sure the error checked below comes from this very call.
            SetLastError(0);
            EXPECT_TRUE(call(bad)) << name;
            EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE) << name;
        }
        EXPECT_FALSE(IsWindow(bad));
        // Null is replaced by the stale handle, since Win32 takes a null window in PostMessageW as
        // a post to the calling thread.
        EXPECT_FALSE(PostMessageW(bad ? bad : stale, WM_USER, 0, 0));
    }
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    SetLastError(0);
    EXPECT_EQ(
        CreateWindowExW(0, L"", L"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
}

}  // namespace
