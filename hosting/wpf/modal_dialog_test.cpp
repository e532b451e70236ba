/*
 * Runs real modal dialogs against a member source and checks what is written back, when, and what
 * the slot holds afterwards. ShowModalDialog blocks, so a test first queues a script with
 * WhenShown; the dialog's own loop then runs it, and the script edits values and ends the dialog.
 * Fixture supplies the owner window, the source and one read-write and one read-only bind, and a
 * static field of the dialog's type, Echoed, shows whether the dialog's own binding was written.
 */
#include "hosting/wpf/modal_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "hosting/binding/binds.h"
#include "hosting/wpf/reflector.h"
#include "hosting/wpf/wpf_interop.h"
#include "platform/wpf/dispatcher.h"
#include "tests/member_source.h"
#include "tests/wpf_test_host.h"

using namespace Platform::Clr;
using Platform::Wpf::DependencyProperty;
using Platform::Wpf::Window;
using WexoPlatform::WexoStringW;
using WexoTest::MemberSource;

namespace {

const wchar_t kDialog[] = L"Controls.dll,Ns.Dialog";

// Goes through ParseName and the reflector just as ShowModalDialog does, so the type here is
// looked up under the same file and type name as the dialog's.
const Type& DialogType() {
    std::optional<std::u16string> path;
    std::u16string type;
    ParseName(kDialog, path, type);
    return *WReflector::Instance().GetObjectType(path, type);
}

Ref<DependencyProperty> Property(const char16_t* name) {
    return RefCast<DependencyProperty>(
        DialogType().GetField(std::u16string(name) + u"Property")->GetValue(nullptr).ToObject());
}

Ref<Window> CurrentDialog() { return RefCast<Window>(g_pModalDialog.Target()); }

// Runs `script` on the dialog once its modal loop runs.
void WhenShown(std::function<void(Window&)> script) {
    // The dialog does not exist yet when this is queued, so CurrentDialog is called inside the
    // lambda, once the loop runs it.
    Platform::Wpf::Dispatcher::CurrentDispatcher()->BeginInvoke(
        [script = std::move(script)] { script(*CurrentDialog()); });
}

template <class T>
void AddBind(WBindCollection& binds, MemberSource& source, const wchar_t* name,
             Framework::BindTypeEnum type) {
    auto* bind =
        new Framework::WDataBind<T>(L"dialog", source, name, type, Framework::kUpdateOnChange);
    bind->PostConstruct(nullptr);
    binds.Add(name, bind);
}

// The constructor body runs after all members are built, so it can use source and binds. As binds
// is declared last, it is destroyed first, while the source its entries were made with still
// exists.
struct Fixture {
    Fixture() {
        EnsureHostingStarted();
        // Echoed is static and would carry "echo" from one row of a test into the next.
        DialogType().GetField(u"Echoed")->SetValue(nullptr, Value(u""));
        AddBind<WexoStringW>(binds, source, L"Caption", Framework::kBindReadWrite);
        AddBind<int>(binds, source, L"Count", Framework::kBindReadOnly);
    }
    WexoTest::HostWindow owner{L"owner", 400, 300};
    MemberSource source;
    MemberSource::Slot<WexoStringW>& caption = source.Value<WexoStringW>(L"Caption", L"start");
    MemberSource::Slot<int>& count = source.Value<int>(L"Count", 3);
    WBindCollection binds;
};

// Edits the dialog's values and closes it with the given result.
void EditAndClose(Window& dialog, std::optional<bool> result) {
    dialog.SetValue(*Property(u"Caption"), Value(u"edited"));
    dialog.SetValue(*Property(u"Count"), Value(int32_t{9}));
    dialog.SetValue(*Property(u"Echo"), Value(u"echo"));
    // Setting a result closes the dialog by itself; without one it must be closed explicitly, and
    // ShowDialog then yields no value.
    if (result)
        dialog.SetDialogResult(result);
    else
        dialog.Close();
}

TEST(ModalDialogTest, OkWritesOnceCancelNothing) {
    struct Row {
        std::optional<bool> result;
        bool answer;
    };
    for (const Row& row : {Row{true, true}, Row{false, false}, Row{std::nullopt, false}}) {
        SCOPED_TRACE(row.result ? (*row.result ? "ok" : "cancel") : "closed");
        Fixture f;
        // Starts false and is set only by the script, so the check after the call also proves that
        // the script ran.
        bool shownWithOwnerDisabled = false;
        WhenShown([&](Window& dialog) {
            EXPECT_EQ(dialog.GetValue(*Property(u"Caption")), Value(u"start"));
            EXPECT_EQ(dialog.GetValue(*Property(u"Count")), Value(int32_t{3}));
            shownWithOwnerDisabled = !IsWindowEnabled(f.owner.hwnd);
            EditAndClose(dialog, row.result);
            // Even a bind made with kUpdateOnChange holds its edit back while the dialog is open.
            EXPECT_EQ(f.caption.writes, 0);  // nothing before the dialog ends
        });
        EXPECT_EQ(WWPFInterop::Instance().ShowModalDialog(f.owner.hwnd, kDialog, f.binds),
                  row.answer);
        EXPECT_TRUE(shownWithOwnerDisabled);
        EXPECT_TRUE(IsWindowEnabled(f.owner.hwnd));
        // An OK gives one write of "edited"; cancel and close leave "start" with no write at all.
        EXPECT_EQ(f.caption.writes, row.answer ? 1 : 0);
        EXPECT_EQ(f.caption.value, row.answer ? L"edited" : L"start");
        EXPECT_EQ(f.count.writes, 0);  // a read-only bind writes nothing
        // The dialog's own binding is asked to write back too.
        EXPECT_EQ(DialogType().GetField(u"Echoed")->GetValue(nullptr),
                  Value(row.answer ? u"echo" : u""));
        // No subscription is left, which shows that the binding context was deleted when the call
        // returned.
        EXPECT_TRUE(f.source.GetSubscribedNames().empty());
        ASSERT_NE(CurrentDialog(), nullptr);  // kept after it closed
    }
}

TEST(ModalDialogTest, FailuresAnswerFalse) {
    Fixture f;
    EXPECT_FALSE(WWPFInterop::Instance().ShowModalDialog(nullptr, kDialog, f.binds));
    // No input comes: the idle rule ends the loop without a result.
    EXPECT_FALSE(WWPFInterop::Instance().ShowModalDialog(f.owner.hwnd, kDialog, f.binds));
    // The dialog that ended without a result is still in the slot, and the next call must not
    // displace it.
    const Ref<Window> last = CurrentDialog();
    EXPECT_FALSE(
        WWPFInterop::Instance().ShowModalDialog(f.owner.hwnd, L"Controls.dll,Ns.Panel", f.binds));
    EXPECT_EQ(CurrentDialog(), last);  // not a window: the slot keeps its dialog
    // Here the type is missing, so no object is made and the slot is emptied, unlike the panel
    // case above.
    EXPECT_FALSE(
        WWPFInterop::Instance().ShowModalDialog(f.owner.hwnd, L"Controls.dll,Ns.Missing", f.binds));
    EXPECT_EQ(CurrentDialog(), nullptr);

    // The dialog's own source throws during the write-back.
    WhenShown([](Window& dialog) {
        dialog.SetValue(*Property(u"Echo"), Value(u"throw"));
        dialog.SetDialogResult(true);
    });
    // The exception is swallowed and turned into false, and the empty subscription list shows that
    // the bindings were released on that way out too.
    EXPECT_FALSE(WWPFInterop::Instance().ShowModalDialog(f.owner.hwnd, kDialog, f.binds));
    EXPECT_TRUE(f.source.GetSubscribedNames().empty());
}

TEST(ModalDialogTest, NestedDialogsWriteBackTheirOwnValues) {
    Fixture f;
    MemberSource inner;
    auto& innerCaption = inner.Value<WexoStringW>(L"Caption", L"inner");
    WBindCollection innerBinds;
    AddBind<WexoStringW>(innerBinds, inner, L"Caption", Framework::kBindReadWrite);
    bool innerAnswer = false;
    WhenShown([&](Window& outer) {
        // The nested call points the slot at its own dialog, so the outer one can no longer be
        // reached through CurrentDialog and is held here.
        Ref<Window> keep(&outer);
        // Queued before the nested call, so it runs in the inner loop, when the slot already holds
        // the inner dialog.
        WhenShown([](Window& dialog) {
            dialog.SetValue(*Property(u"Caption"), Value(u"inner edited"));
            dialog.SetDialogResult(true);
        });
        innerAnswer = WWPFInterop::Instance().ShowModalDialog(f.owner.hwnd, kDialog, innerBinds);
        keep->SetValue(*Property(u"Caption"), Value(u"outer edited"));
        keep->SetDialogResult(true);
    });
    EXPECT_TRUE(WWPFInterop::Instance().ShowModalDialog(f.owner.hwnd, kDialog, f.binds));
    EXPECT_TRUE(innerAnswer);
    EXPECT_EQ(innerCaption.value, L"inner edited");
    // The slot still holds the inner dialog when the outer one ends. The outer value arrives
    // because ShowModalDialog writes back its own local dialog, and the single write shows that
    // the inner edit did not reach this source.
    EXPECT_EQ(f.caption.value, L"outer edited");
    EXPECT_EQ(f.caption.writes, 1);
}

}  // namespace
