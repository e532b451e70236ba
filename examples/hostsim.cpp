// A host's road through the thirteen exports: a host window and a data source of its own, the
// binds GetBinds finds for a control, CreateChild with the window tree and sizes, typing and
// tabbing routed through PreTranslateMessage, broadcasts reaching the control, its event
// reaching the source, a scripted modal dialog, then DestroyInterop, ShutdownInterop and
// GarbageCollect.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "datasource/data_source_impl.h"
#include "hosting/exports/exports.h"
#include "platform/clr/delegate.h"
#include "platform/clr/managed_string.h"
#include "platform/wpf/dispatcher.h"
#include "platform/wpf/hwnd_source.h"
#include "platform/wpf/panel.h"
#include "platform/wpf/window.h"

using Framework::common_types::CSize;
using WexoPlatform::WexoStringW;
using WexoUtils::BindRepeating;
using WexoUtils::RepeatingCallback;
using WexoUtils::Unretained;
namespace Clr = Platform::Clr;

namespace {

// The text before the comma names the assembly file and the text after it a type in it. The type
// half has to match a name that controls.cpp passes to AddType.
const wchar_t kForm[] = L"HostsimControls.dll,Sim.Form";
const wchar_t kAsk[] = L"HostsimControls.dll,Sim.Ask";

// Each wide unit is cut down to one char, so plain ASCII text comes through unchanged and other
// characters do not.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// The host's document: a name, a count, a flag kept as an int, and a close event.
class Doc : public DataSource<Doc> {
public:
    static const wchar_t* DataSourceName() { return L"Doc"; }

    // The callbacks registered here hold a bare pointer to this Doc, because Unretained takes no
    // reference. The Doc therefore has to outlive any call made through them, which is why main
    // releases it last.
    Doc() {
        Member<WexoStringW>(L"Name", &Doc::GetName_, &Doc::PutName);
        Member<int>(L"Count", &Doc::GetCount, &Doc::PutCount);
        Member<int>(L"Active", &Doc::GetActive, &Doc::PutActive);
        AddDelegate(L"Close",
                    RepeatingCallback<void()>(BindRepeating(&Doc::Close, Unretained(this))),
                    runtime_type<void()>::signature);
        PostConstruct();
    }

    // These fields are public so that main can change them directly. Such a write goes past the
    // put_ methods and prints nothing; the control hears of it through Broadcast.
    WexoStringW name = L"Ann";
    int count = 0;
    int active = 0;

private:
    // Registers one bindable member under three names. For L"Count" it records the signature of
    // int as "Count", then a getter delegate "get_Count" and a setter delegate "put_Count", each
    // with the signature of its own function type.
    template <class T>
    void Member(const wchar_t* member, T (Doc::*get)(), void (Doc::*put)(const T&)) {
        AddSignature(member, runtime_type<T>::signature);
        // The temporary wstring lives until the end of the statement, so its c_str() stays valid
        // for the whole AddDelegate call.
        AddDelegate(std::wstring(L"get_").append(member).c_str(),
                    RepeatingCallback<T()>(BindRepeating(get, Unretained(this))),
                    runtime_type<T()>::signature);
        AddDelegate(std::wstring(L"put_").append(member).c_str(),
                    RepeatingCallback<void(const T&)>(BindRepeating(put, Unretained(this))),
                    runtime_type<void(const T&)>::signature);
    }
    WexoStringW GetName_() { return name; }
    // The printed line makes it visible when a value arrives from the control's side, since main's
    // own writes to the field do not pass through here.
    void PutName(const WexoStringW& v) {
        name = v;
        std::printf("  source Name = %s\n", Narrow(std::wstring(v.GetString())).c_str());
    }
    int GetCount() { return count; }
    void PutCount(const int& v) {
        count = v;
        std::printf("  source Count = %d\n", v);
    }
    // An int on this side, while Form registers its Active property as Boolean, so the value has
    // to change type on its way between the two.
    int GetActive() { return active; }
    void PutActive(const int& v) {
        active = v;
        std::printf("  source Active = %d\n", v);
    }
    void Close() { std::printf("  source Close called\n"); }
};

// Returns the size as it came and ignores the pointer, so the sizes printed by main have no
// scaling in them.
CSize Same(void*, CSize size) { return size; }

void PrintSizes(const char* what, const WPFSizeInfo& info) {
    std::printf("%s: minimum %dx%d, preferred %dx%d, maximum %dx%d\n", what, info.minimum.cx,
                info.minimum.cy, info.preferred.cx, info.preferred.cy, info.maximum.cx,
                info.maximum.cy);
}

// Hands PreTranslateMessage a message with zero lParam, time and point, and returns its result.
// Nothing is dispatched to a window procedure from here.
int Press(HWND hwnd, UINT message, WPARAM key) {
    MSG msg{hwnd, message, key, 0, 0, {0, 0}};
    return PreTranslateMessage(&msg);
}

// The hosted control and one of its dependency properties.
Clr::Ref<Platform::Wpf::DependencyObject> Control(HWND child) {
    // Relies on the child window's root visual being a Panel that has the hosted control as its
    // first child.
    auto root = Clr::RefCast<Platform::Wpf::Panel>(
        Platform::Wpf::HwndSource::FromHwnd(child)->RootVisual());
    return Clr::Ref<Platform::Wpf::DependencyObject>(root->Children()[0]);
}
// Finds the property by reflection: u"Name" becomes the field "NameProperty", the name under which
// controls.cpp publishes it. The field is read with a null target because it belongs to the type
// and not to one control.
std::string Show(const Platform::Wpf::DependencyObject& control, const char16_t* name) {
    const auto property = Clr::RefCast<Platform::Wpf::DependencyProperty>(
        control.GetType()
            .GetField(std::u16string(name) + u"Property")
            ->GetValue(nullptr)
            .ToObject());
    // Strings are quoted so that an empty one still shows up as "". A value that is neither a
    // string, a bool nor an int32 is shown as null.
    const Clr::Value value = control.GetValue(*property);
    if (value.Is<std::u16string>()) return "\"" + Narrow(value.Get<std::u16string>()) + "\"";
    if (value.Is<bool>()) return value.Get<bool>() ? "true" : "false";
    if (value.Is<int32_t>()) return std::to_string(value.Get<int32_t>());
    return "null";
}

}  // namespace

int main() {
    const HWND host = CreateWindowExW(0, L"", L"host", WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                      nullptr, nullptr);
    // Ends with the Release call at the bottom of main instead of a delete.
    Doc* doc = new Doc;
    WBindCollection binds;
    GetBinds(kForm, *doc, binds);
    std::vector<std::string> names;
    WexoUtl::WDictionaryIterator<Framework::IBaseBind, WexoStringW> iterator(binds);
    WexoStringW key;
    Framework::IBaseBind* bind = nullptr;
    while (iterator.GetNext(key, bind))
        names.push_back(Narrow(std::wstring(bind->QualifiedName().GetString())));
    // Sorting keeps the printed list independent of the order in which the dictionary walks its
    // entries.
    std::sort(names.begin(), names.end());
    std::printf("GetBinds: %zu binds\n", names.size());
    for (const std::string& name : names) std::printf("  %s\n", name.c_str());

    WPFSizeInfo info;
    const HWND child = CreateChild(host, {10, 10, 630, 470}, kForm, binds, info,
                                   ScalingCallback(nullptr, &Same), nullptr);
    std::printf("CreateChild: %s\n", child ? "a child window" : "null");
    PrintSizes("size info", info);
    std::printf("%s", Platform::Win32::DumpWindowTree(host).c_str());
    // A second structure, so that what QuerySizeInfo reports cannot be confused with what
    // CreateChild left in info.
    WPFSizeInfo tagged;
    std::printf("QuerySizeInfo: %s\n",
                QuerySizeInfo(child, tagged, ScalingCallback(nullptr, &Same)) ? "true" : "false");
    PrintSizes("Tag sizes", tagged);
    // This reference is used again after DestroyInterop, so the control has to outlive its
    // hosting.
    const auto control = Control(child);
    std::printf("control shows Name %s, Count %s, Active %s\n", Show(*control, u"Name").c_str(),
                Show(*control, u"Count").c_str(), Show(*control, u"Active").c_str());

    // A Tab comes before each text: the first leads to the Name box and the second moves on to the
    // Count box.
    std::printf("Tab: %d\n", Press(child, WM_KEYDOWN, VK_TAB));
    std::printf("typing \"Bo\"\n");
    // Each character is a message of its own, so the box reports "B" first and then "Bo".
    for (wchar_t c : {L'B', L'o'}) Press(child, WM_CHAR, c);
    std::printf("Tab: %d\n", Press(child, WM_KEYDOWN, VK_TAB));
    std::printf("typing \"42\"\n");
    for (wchar_t c : {L'4', L'2'}) Press(child, WM_CHAR, c);
    std::printf("key-up: %d\n", Press(child, WM_KEYUP, VK_TAB));

    // Both fields are written before the one Broadcast, which takes the changed names as a
    // comma-separated list. The 5 is a nonzero value other than 1 for the Boolean property.
    doc->name = L"Cy";
    doc->active = 5;
    doc->Broadcast(L"Name,Active");
    std::printf("after broadcasts the control shows Name %s, Active %s\n",
                Show(*control, u"Name").c_str(), Show(*control, u"Active").c_str());
    std::printf("the control raises Close\n");
    // Close is an instance field, so GetValue gets the control itself, unlike the null target used
    // for the property fields. Form's own code does not assign it, so the cast relies on the bind
    // having stored a delegate there.
    const Clr::FieldInfo* close = control->GetType().GetField(u"Close");
    Clr::RefCast<Clr::Delegate>(close->GetValue(control.get()).ToObject())->Invoke({});

    WBindCollection askBinds;
    GetBinds(kAsk, *doc, askBinds);
    // Queued before ShowModalDialog because that call does not return until the dialog has ended.
    // The lambda runs while the dialog is open and plays the user's part.
    Platform::Wpf::Dispatcher::CurrentDispatcher()->BeginInvoke([] {
        // Counts on the dialog being the active window by the time the lambda runs.
        auto source = Platform::Wpf::HwndSource::FromHwnd(GetActiveWindow());
        auto dialog = Clr::RefCast<Platform::Wpf::Window>(source->RootVisual());
        const auto property = Clr::RefCast<Platform::Wpf::DependencyProperty>(
            dialog->GetType().GetField(u"NameProperty")->GetValue(nullptr).ToObject());
        std::printf("  the dialog shows \"%s\"; the user types \"Di\" and presses OK\n",
                    Narrow(dialog->GetValue(*property).Get<std::u16string>()).c_str());
        // The value has to be set before the dialog result, since setting the result closes the
        // dialog.
        dialog->SetValue(*property, Clr::Value(u"Di"));
        dialog->SetDialogResult(true);
    });
    std::printf("ShowModalDialog\n");
    // The call is evaluated before printf writes, so the lines from the lambda appear above this
    // result.
    std::printf("ShowModalDialog: %s\n", ShowModalDialog(host, kAsk, askBinds) ? "true" : "false");

    DestroyInterop(child);
    // Changed and broadcast after DestroyInterop to show that the control keeps its earlier name.
    doc->name = L"Ed";
    doc->Broadcast(L"Name");
    std::printf("after DestroyInterop the control still shows Name %s; the window %s\n",
                Show(*control, u"Name").c_str(), IsWindow(child) ? "stays" : "is gone");
    ShutdownInterop();
    DestroyWindow(host);
    GarbageCollect();
    doc->Release();
    std::printf("done\n");
    return 0;
}
