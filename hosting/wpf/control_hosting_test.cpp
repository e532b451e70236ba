/*
 * Runs control hosting end to end against real window handles and checks geometry, binding
 * lifetime, failures, domain crossing, messages, Tag sizes and scaling. Most tests set up a
 * HostWindow, a Scaler as size callback and a bind collection, create an Ns.Sized child through
 * WWPFInterop, then look at the window or at its RootElement. NextSized feeds that control through
 * static fields, so it must exist before the child is created. The binding engine is one shared
 * instance, which is why tests unregister the windows they create. The last test goes the other
 * way and puts a native window inside a WPF tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosting/binding/binding_engine.h"
#include "hosting/wpf/reflector.h"
#include "hosting/wpf/root_element.h"
#include "hosting/wpf/wpf_hwnd_host.h"
#include "hosting/wpf/wpf_interop.h"
#include "platform/clr/app_domain.h"
#include "platform/wpf/drawing_context.h"
#include "platform/wpf/hwnd_source.h"
#include "platform/wpf/text_options.h"
#include "platform/wpf/transform.h"
#include "tests/member_source.h"
#include "tests/wpf_test_elements.h"
#include "tests/wpf_test_host.h"

using Framework::common_types::CRect;
using Framework::common_types::CSize;
using namespace Platform::Clr;
using Platform::Wpf::HwndSource;
using WexoPlatform::WexoStringW;

namespace {

using WexoTest::FakeApplication;
using WexoTest::HostWindow;

// Assembly and type in the one-string form that ParseName takes apart.
const wchar_t kSized[] = L"Controls.dll,Ns.Sized";
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Dereferences the lookup unchecked, so the type must be resolvable in the test setup.
const Type& SizedType() {
    std::optional<std::u16string> path;
    std::u16string type;
    ParseName(kSized, path, type);
    return *WReflector::Instance().GetObjectType(path, type);
}

// The sizes and Tag the next Ns.Sized takes; back to 200 by 100, no limits, after the test.
struct NextSized {
    // Takes no minimum, so that stays at the zero the destructor restores. The values are shared
    // by all controls of the type, so two live instances would overwrite each other.
    NextSized(double width, double height, double maxWidth = kInfinity,
              double maxHeight = kInfinity, Value tag = {}) {
        Set(u"NextWidth", width);
        Set(u"NextHeight", height);
        Set(u"NextMaxWidth", maxWidth);
        Set(u"NextMaxHeight", maxHeight);
        SizedType().GetField(u"NextTag")->SetValue(nullptr, tag);
    }
    // Resets the minimum fields as well, so a test that changes them through Set leaves nothing
    // behind for the next one.
    ~NextSized() {
        Set(u"NextWidth", 200.0);
        Set(u"NextHeight", 100.0);
        Set(u"NextMinWidth", 0.0);
        Set(u"NextMinHeight", 0.0);
        Set(u"NextMaxWidth", kInfinity);
        Set(u"NextMaxHeight", kInfinity);
        SizedType().GetField(u"NextTag")->SetValue(nullptr, Value());
    }
    // The null target is right because the fields are static.
    static void Set(const char16_t* name, double value) {
        SizedType().GetField(name)->SetValue(nullptr, Value(value));
    }
};

// Records what it is asked and scales by a factor.
struct Scaler {
    // Records the size before scaling, so asked shows exactly what the hosting code passed in.
    // ToInt32 saturates: an unlimited 2147483647 at factor 2 stays at 2147483647 instead of
    // wrapping.
    CSize Scale(CSize size) {
        asked.push_back(size);
        return {ToInt32(size.cx * factor), ToInt32(size.cy * factor)};
    }
    // Binds to this object's address, so the Scaler must outlive every use of the callback.
    ScalingCallback Callback() { return ScalingCallback::FromMethod<&Scaler::Scale>(this); }
    double factor = 1;
    std::vector<CSize> asked;
};

RECT WindowRect(HWND hwnd) {
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    return rect;
}

// Each row creates one 200 by 100 control and compares the window's place and the three reported
// sizes.
TEST(CreateChildTest, GeometryFromPreferredSizeCallbackAndRectangle) {
    struct Row {
        double maxWidth, maxHeight;
        double factor;
        CRect available;
        RECT window;  // screen coordinates: the host sits at (0, 0)
        WPFSizeInfo info;
    };
    // The first row has a height of 101 cut to the 100 available, while the width gets its extra
    // pixel: 10 + 201 = 211. In the fourth, factor 2 makes 400 by 200, and the room of 400 by 180
    // cuts both axes, so the window ends at 405 and 185. The others exercise the cap: 500 stays,
    // 70000 becomes 65535, and 40000 is under the bound until factor 2 makes it 80000.
    const Row rows[] = {
        {kInfinity,
         kInfinity,
         1,
         {10, 20, 310, 120},
         {10, 20, 211, 120},
         {{0, 0}, {200, 100}, {65535, 65535}}},
        {kInfinity, 500, 1, {0, 0, 800, 600}, {0, 0, 201, 101}, {{0, 0}, {200, 100}, {65535, 500}}},
        {kInfinity,
         70000,
         1,
         {0, 0, 800, 600},
         {0, 0, 201, 101},
         {{0, 0}, {200, 100}, {65535, 65535}}},
        {300, 500, 2, {5, 5, 405, 185}, {5, 5, 405, 185}, {{0, 0}, {400, 200}, {600, 1000}}},
        {kInfinity,
         40000,
         2,
         {0, 0, 800, 600},
         {0, 0, 401, 201},
         {{0, 0}, {400, 200}, {65535, 65535}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.maxWidth << " x " << row.maxHeight << " factor " << row.factor);
        // Declared inside the loop so that each row starts again from the default fields.
        NextSized next(200, 100, row.maxWidth, row.maxHeight);
        HostWindow host;
        Scaler scaler;
        scaler.factor = row.factor;
        WBindCollection binds;
        WPFSizeInfo info;
        const HWND child = WWPFInterop::Instance().CreateChild(
            host.hwnd, row.available, kSized, binds, info, scaler.Callback(), nullptr);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetParent(child), host.hwnd);
        // Masked, because the window may carry further style bits that do not matter here.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE)) & 0x50000000u,
                  0x50000000u);
        const RECT rect = WindowRect(child);
        EXPECT_EQ(rect.left, row.window.left);
        EXPECT_EQ(rect.top, row.window.top);
        EXPECT_EQ(rect.right, row.window.right);
        EXPECT_EQ(rect.bottom, row.window.bottom);
        EXPECT_EQ(info.preferred, row.info.preferred);
        EXPECT_EQ(info.minimum, row.info.minimum);
        EXPECT_EQ(info.maximum, row.info.maximum);
        // Preferred, minimum, maximum; an infinite axis reaches the callback saturated.
        ASSERT_EQ(scaler.asked.size(), 3u);
        // Unscaled in every row, even at factor 2, as the callback is what applies the factor.
        EXPECT_EQ(scaler.asked[0], (CSize{200, 100}));
        EXPECT_EQ(scaler.asked[1], (CSize{0, 0}));
        // The only finite maximum width in the table is 300.
        EXPECT_EQ(scaler.asked[2].cx, std::isinf(row.maxWidth) ? 2147483647 : 300);
        WWPFBindingEngine::Instance().UnregisterHwnd(child);
    }
}

// Follows one bind from creation to unregistering, and checks the background the root paints.
TEST(CreateChildTest, BindsTheControlAndRegistersTheWindow) {
    HostWindow host;
    WexoTest::MemberSource source;
    source.Value<double>(L"Width", 120);
    WBindCollection binds;
    auto* bind = new Framework::WDataBind<double>(L"c", source, L"Width", Framework::kBindReadOnly,
                                                  Framework::kUpdateOnChange);
    bind->PostConstruct(nullptr);
    binds.Add(L"Width", bind);
    Scaler scaler;
    WPFSizeInfo info;
    const HWND child = WWPFInterop::Instance().CreateChild(host.hwnd, {0, 0, 500, 500}, kSized,
                                                           binds, info, scaler.Callback(), nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(WWPFBindingEngine::Instance().IsRegistered(child));
    // A subscription on the source shows that the bind is live and not merely a value copied once.
    EXPECT_TRUE(source.HasSubscribers(L"Width"));
    const auto root = RefCast<RootElement>(HwndSource::FromHwnd(child)->RootVisual());
    ASSERT_NE(root, nullptr);
    auto* control = dynamic_cast<Platform::Wpf::FrameworkElement*>(root->Children()[0]);
    // The source's 120 has replaced the control's default of 200.
    EXPECT_EQ(control->Width(), 120);

    Platform::Wpf::DrawingContext drawing;
    // Rendering into a context of the test's own gives access to the recorded shapes without
    // needing a screen.
    root->Render(drawing);
    ASSERT_FALSE(drawing.Records().empty());
    // The root's own background comes first: an opaque light grey rectangle without an outline,
    // 10000 units on each side.
    const auto& record = drawing.Records()[0];
    EXPECT_EQ(record.Element, root.get());
    EXPECT_EQ(record.Pen, nullptr);
    EXPECT_EQ(record.Bounds.Width, 10000);
    EXPECT_EQ(record.Bounds.Height, 10000);
    EXPECT_EQ(RefCast<Platform::Wpf::SolidColorBrush>(record.Fill)->GetColor(), 0xFFF0F0F0u);
    WWPFBindingEngine::Instance().UnregisterHwnd(child);
    // Unregistering the window is what ends the subscription; the collection is still alive at
    // this point.
    EXPECT_FALSE(source.HasSubscribers(L"Width"));
}

// The window keeps the bind it was made with while the host replaces the binds of its
// collection and then drops the collection; only the window's end frees it (ASan sees the rest).
TEST(CreateChildTest, ALiveWindowOutlivesTheBindsItWasMadeWith) {
    HostWindow host;
    WexoTest::MemberSource source;
    auto& width = source.Value<double>(L"Width", 120);
    auto binds = std::make_unique<WBindCollection>();
    // Fills the collection from the source for this control type, instead of adding a bind by hand
    // as the test above does.
    WWPFInterop::Instance().GetBinds(kSized, source, *binds);
    Scaler scaler;
    WPFSizeInfo info;
    const HWND child = WWPFInterop::Instance().CreateChild(
        host.hwnd, {0, 0, 500, 500}, kSized, *binds, info, scaler.Callback(), nullptr);
    ASSERT_NE(child, nullptr);
    const auto root = RefCast<RootElement>(HwndSource::FromHwnd(child)->RootVisual());
    auto* control = dynamic_cast<Platform::Wpf::FrameworkElement*>(root->Children()[0]);
    // Fixes the starting value, so that the later 150 and 180 can only have come from the
    // broadcasts.
    ASSERT_EQ(control->Width(), 120);

    // The second call on the same collection replaces its binds while the window still uses the
    // first ones.
    WWPFInterop::Instance().GetBinds(kSized, source, *binds);
    width.value = 150;
    source.Broadcast(L"Width");
    EXPECT_EQ(control->Width(), 150);

    // With the collection gone, the window's own hold on the bind is all that can carry the next
    // value across.
    binds.reset();
    width.value = 180;
    source.Broadcast(L"Width");
    EXPECT_EQ(control->Width(), 180);
    WWPFBindingEngine::Instance().UnregisterHwnd(child);
    // Nothing may stay subscribed once the window is unregistered, or the source would go on
    // notifying a dead bind.
    EXPECT_FALSE(source.HasSubscribers(L"Width"));
}

// Covers a type that is not an element, a type that does not exist, a constructor that throws, and
// a null parent.
TEST(CreateChildTest, FailuresTouchNothing) {
    HostWindow host;
    Scaler scaler;
    WBindCollection binds;
    // Six different numbers, so that a write to any field, or a swap between them, would show.
    const WPFSizeInfo marked{{1, 2}, {3, 4}, {5, 6}};
    for (const wchar_t* name :
         {L"Controls.dll,Ns.NotElement", L"Controls.dll,Ns.Missing", L"Controls.dll,Ns.Throwing"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        WPFSizeInfo info = marked;
        EXPECT_EQ(WWPFInterop::Instance().CreateChild(host.hwnd, {0, 0, 100, 100}, name, binds,
                                                      info, scaler.Callback(), nullptr),
                  nullptr);
        EXPECT_EQ(info.preferred, marked.preferred);
    }
    WPFSizeInfo info = marked;
    EXPECT_EQ(WWPFInterop::Instance().CreateChild(nullptr, {0, 0, 100, 100}, kSized, binds, info,
                                                  scaler.Callback(), nullptr),
              nullptr);
    EXPECT_EQ(info.maximum, marked.maximum);
    // The callback must not have run in any of the failures, since they all end before measuring.
    EXPECT_TRUE(scaler.asked.empty());
    // No half-made child window may remain under the host.
    EXPECT_EQ(GetWindow(host.hwnd, GW_CHILD), nullptr);
}

// Runs CreateChild from another domain three times: a success, a type that cannot be found, and a
// default domain that cannot be reached.
TEST(CreateChildTest, FromASecondaryDomainTheWorkRunsInTheDefaultOne) {
    HostWindow host;
    FakeApplication application;
    AppDomain& domain = AppDomain::CreateDomain(u"secondary");
    domain.DoCallBack([&] {
        Scaler scaler;
        WBindCollection binds;
        // Nines are neither the expected sizes nor zeros, so both outcomes can be told from an
        // untouched record.
        WPFSizeInfo info{{9, 9}, {9, 9}, {9, 9}};
        const HWND child = WWPFInterop::Instance().CreateChild(
            host.hwnd, {0, 0, 500, 500}, kSized, binds, info, scaler.Callback(), &application);
        // ASSERT_NE leaves only the lambda on failure; the checks after DoCallBack still run.
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(info.preferred, (CSize{200, 100}));
        EXPECT_EQ(info.maximum, (CSize{65535, 65535}));
        WWPFBindingEngine::Instance().UnregisterHwnd(child);

        info = {{9, 9}, {9, 9}, {9, 9}};
        EXPECT_EQ(WWPFInterop::Instance().CreateChild(host.hwnd, {0, 0, 500, 500},
                                                      L"Controls.dll,Ns.Missing", binds, info,
                                                      scaler.Callback(), &application),
                  nullptr);
        EXPECT_EQ(info.preferred, (CSize{0, 0}));  // zeros from the other domain

        // Makes the default domain lookup fail, so the worker is never called. The setting is
        // static and has to be put back before other code asks for the domain.
        RuntimeHost::failure = E_FAIL;
        info = {{9, 9}, {9, 9}, {9, 9}};
        EXPECT_EQ(WWPFInterop::Instance().CreateChild(host.hwnd, {0, 0, 500, 500}, kSized, binds,
                                                      info, scaler.Callback(), &application),
                  nullptr);
        RuntimeHost::failure = S_OK;
        // Zeros again, this time straight from the record's initial values.
        EXPECT_EQ(info.maximum, (CSize{0, 0}));
    });
    // References held by managed wrappers are given up only in finalizers, so both calls are
    // needed before counting.
    GC::Collect();
    GC::WaitForPendingFinalizers();
    EXPECT_EQ(application.refs, 1u);  // the record's extra reference went with it
}

TEST(ChildHookTest, DialogCodeEnableAndKeyboardCues) {
    HostWindow host;
    Scaler scaler;
    WBindCollection binds;
    WPFSizeInfo info;
    const HWND child = WWPFInterop::Instance().CreateChild(host.hwnd, {0, 0, 500, 500}, kSized,
                                                           binds, info, scaler.Callback(), nullptr);
    ASSERT_NE(child, nullptr);
    // Sending the message through the window proves that the hook is installed; the direct call
    // below also exposes the handled flag. 0x83 is arrows (1), tab (2) and characters (0x80).
    EXPECT_EQ(SendMessageW(child, WM_GETDLGCODE, 0, 0), 0x83);
    bool handled = false;
    EXPECT_EQ(ChildHwndSourceHook(child, WM_GETDLGCODE, 0, 0, handled), 0x83);
    EXPECT_TRUE(handled);

    const auto root = RefCast<RootElement>(HwndSource::FromHwnd(child)->RootVisual());
    auto* control = root->Children()[0];
    // Reset because the call above set it, and WM_ENABLE must leave it as it finds it.
    handled = false;
    EXPECT_EQ(ChildHwndSourceHook(child, WM_ENABLE, 0, 0, handled), 0);
    EXPECT_FALSE(handled);
    // The hook changes the root; the control below it reports the inherited state.
    EXPECT_FALSE(control->IsEnabled());
    ChildHwndSourceHook(child, WM_ENABLE, 1, 0, handled);
    EXPECT_TRUE(control->IsEnabled());

    // WM_UPDATEUISTATE goes to the direct children only.
    std::vector<HWND> reached;
    // Static, because a lambda used as a window procedure cannot capture and so cannot reach the
    // local vector directly.
    static std::vector<HWND>* sink = nullptr;
    sink = &reached;
    const auto record = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_UPDATEUISTATE) sink->push_back(hwnd);
        // Everything is still passed on, so the windows otherwise behave normally.
        return DefWindowProcW(hwnd, message, wParam, lParam);
    };
    const HWND first =
        CreateWindowExW(0, L"", L"a", WS_CHILD, 0, 0, 1, 1, child, nullptr, nullptr, nullptr);
    const HWND second =
        CreateWindowExW(0, L"", L"b", WS_CHILD, 0, 0, 1, 1, child, nullptr, nullptr, nullptr);
    const HWND grandchild =
        CreateWindowExW(0, L"", L"c", WS_CHILD, 0, 0, 1, 1, first, nullptr, nullptr, nullptr);
    // The procedures are swapped only after all three windows exist. The unary plus turns the
    // lambda into the plain function pointer that the cast needs.
    for (HWND hwnd : {first, second, grandchild})
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+record));
    ChildHwndSourceHook(child, WM_UPDATEUISTATE, 1, 2, handled);
    // Both children appear once and in sibling order. The grandchild's procedure records too, so
    // its absence shows that the hook did not go deeper.
    EXPECT_EQ(reached, (std::vector<HWND>{first, second}));
    sink = nullptr;
    WWPFBindingEngine::Instance().UnregisterHwnd(child);
}

// Creates a control with each Tag and asks for its sizes; rows that answer false must leave the
// marked values in place.
TEST(QuerySizeInfoTest, SixNumbersFromTheTagText) {
    struct Row {
        Value tag;
        bool answer;
        WPFSizeInfo info;
    };
    const WPFSizeInfo marked{{1, 1}, {1, 1}, {1, 1}};
    // The first row has seven pieces, but the blank one is skipped and spaces are ignored, which
    // leaves six numbers. Three or seven numbers, an integer Tag, a null Tag and plain words are
    // all refused. In the last row 1e300 and -1e300 saturate to the ends of the 32-bit range and
    // nan becomes 0.
    const Row rows[] = {
        {Value(u"10, 20 ,300,200,,1000,800"), true, {{10, 20}, {300, 200}, {1000, 800}}},
        {Value(u"1,2,3"), false, marked},
        {Value(u"1,2,3,4,5,6,7"), false, marked},
        {Value(int32_t{6}), false, marked},
        {Value(), false, marked},
        {Value(u"garbage"), false, marked},
        {Value(u"1e300,-1e300,0,0,nan,5"), true, {{2147483647, -2147483647 - 1}, {0, 0}, {0, 5}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.tag.IsNull() ? std::string("null") : "row"));
        // Must come before CreateChild, because the control takes its Tag when it is constructed.
        NextSized next(200, 100, kInfinity, kInfinity, row.tag);
        HostWindow host;
        Scaler scaler;
        WBindCollection binds;
        WPFSizeInfo created;
        const HWND child = WWPFInterop::Instance().CreateChild(
            host.hwnd, {0, 0, 500, 500}, kSized, binds, created, scaler.Callback(), nullptr);
        ASSERT_NE(child, nullptr);
        // CreateChild has already asked the callback three times; clearing leaves only the calls
        // made by QuerySizeInfo.
        scaler.asked.clear();
        WPFSizeInfo info = marked;
        EXPECT_EQ(WWPFInterop::Instance().QuerySizeInfo(child, info, scaler.Callback()),
                  row.answer);
        EXPECT_EQ(info.minimum, row.info.minimum);
        EXPECT_EQ(info.preferred, row.info.preferred);
        EXPECT_EQ(info.maximum, row.info.maximum);
        if (row.answer) {
            ASSERT_EQ(scaler.asked.size(), 3u);  // minimum, preferred, maximum
            // The factor is 1, so the recorded inputs equal the reported sizes. The order differs
            // from CreateChild, which asks for the preferred size first.
            EXPECT_EQ(scaler.asked[0], row.info.minimum);
            EXPECT_EQ(scaler.asked[2], row.info.maximum);
        }
        WWPFBindingEngine::Instance().UnregisterHwnd(child);
    }
    // A window without WPF content and a null handle both find no root, so both answer false.
    HostWindow plain;
    WPFSizeInfo info = marked;
    Scaler scaler;
    EXPECT_FALSE(WWPFInterop::Instance().QuerySizeInfo(plain.hwnd, info, scaler.Callback()));
    EXPECT_FALSE(WWPFInterop::Instance().QuerySizeInfo(nullptr, info, scaler.Callback()));
    EXPECT_EQ(info.minimum, marked.minimum);
}

// Applies several factors in turn to one window and reads the state back after each.
TEST(ScaleFactorTest, DisplayFormattingOnlyAtOneAndTheTransformReplaced) {
    HostWindow host;
    Scaler scaler;
    WBindCollection binds;
    WPFSizeInfo info;
    const HWND child = WWPFInterop::Instance().CreateChild(host.hwnd, {0, 0, 500, 500}, kSized,
                                                           binds, info, scaler.Callback(), nullptr);
    const auto root = RefCast<RootElement>(HwndSource::FromHwnd(child)->RootVisual());
    using Platform::Wpf::TextFormattingMode;
    using Platform::Wpf::TextOptions;
    // 1.0000001 shows that the comparison has no tolerance. Ending on 1.0 shows that Display comes
    // back and that the scale is 1 again, not the product of the factors before it.
    for (double factor : {1.0, 1.25, 1.0000001, 1.0}) {
        WWPFInterop::Instance().SetTransformScaleFactor(child, factor);
        EXPECT_EQ(TextOptions::GetTextFormattingMode(*root),
                  factor == 1.0 ? TextFormattingMode::Display : TextFormattingMode::Ideal);
        const auto scale = RefCast<Platform::Wpf::ScaleTransform>(root->LayoutTransform());
        ASSERT_NE(scale, nullptr);
        EXPECT_EQ(scale->ScaleX(), factor);
        EXPECT_EQ(scale->ScaleY(), factor);
    }
    HostWindow plain;
    WWPFInterop::Instance().SetTransformScaleFactor(plain.hwnd, 2.0);  // no content: nothing
    WWPFBindingEngine::Instance().UnregisterHwnd(child);
}

// A native window that asks for dialog keys, as the host's creation callback makes it.
struct NativeMaker {
    HWND Make(HWND parent, const WexoStringW& data) {
        // Keeps the text it was given, so the test can check that the host passed its own data
        // through.
        seenData = data.GetString();
        made = CreateWindowExW(0, L"", data.GetString(), WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                               parent, nullptr, nullptr, nullptr);
        // The procedure is replaced after creation, so the messages sent while the window is being
        // made go to its class's own procedure.
        SetWindowLongPtrW(
            made, GWLP_WNDPROC,
            reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                // Answering the dialog code query marks the window as one that takes keyboard
                // input; other messages get default handling.
                return m == WM_GETDLGCODE ? wantsKeys : DefWindowProcW(h, m, w, l);
            }));
        return made;
    }
    // Static so that the captureless window procedure above can read it.
    static inline LRESULT wantsKeys = DLGC_WANTCHARS;
    std::wstring seenData;
    HWND made = nullptr;
};

// Shows a WPFHwndHost in a grid and checks the native window it builds, its parent and how focus
// enters it.
TEST(WpfHwndHostTest, BuildsThroughTheHostsCallbackAndTabsIntoIt) {
    NativeMaker maker;
    const WPFHwndHost::CreateDelegate create =
        WPFHwndHost::CreateDelegate::FromMethod<&NativeMaker::Make>(&maker);
    auto host = New<WPFHwndHost>(u"native", &create);
    auto grid = New<Platform::Wpf::Grid>();
    grid->Children().Add(host);
    // The native window must exist once the tree is shown; the assertion that follows depends on
    // it.
    auto source = Platform::Wpf::Testing::Show(grid);
    ASSERT_NE(maker.made, nullptr);
    EXPECT_EQ(maker.seenData, L"native");
    // The native window sits directly under the source's window, with no window in between.
    EXPECT_EQ(GetParent(maker.made), source->Handle());
    // Moves forward into the tree as the Tab key would; the native window is the only thing there
    // to take focus.
    Platform::Wpf::TraversalRequest request(Platform::Wpf::FocusNavigationDirection::Next);
    EXPECT_TRUE(source->TabInto(request));
    EXPECT_EQ(GetFocus(), maker.made);
    source->Dispose();
}

}  // namespace
