// Modal dialogs: ShowModalDialog, the write-back of a dialog's bindings, and g_pModalDialog.
#include "hosting/wpf/modal_dialog.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosting/binding/binding_engine.h"
#include "hosting/wpf/reflector.h"
#include "hosting/wpf/wpf_interop.h"
#include "platform/clr/runtime.h"
#include "platform/wpf/binding.h"

using Platform::Clr::GCHandle;
using Platform::Clr::Ref;
using Platform::Wpf::Window;

GCHandle g_pModalDialog;

namespace {

// Keeps one handle for the whole process and only changes its target, so a further dialog does not
// allocate a second handle. A null dialog empties the slot but leaves the handle allocated.
void SetModalDialog(const Ref<Window>& dialog) {
    if (!g_pModalDialog.IsAllocated())
        g_pModalDialog = GCHandle::Alloc(dialog);
    else
        g_pModalDialog.SetTarget(dialog);
}

// Asks every bound dependency property of the dialog to write its value to its source.
void WriteBack(Window& dialog) {
    WReflector& reflector = WReflector::Instance();
    std::vector<std::u16string> names;
    std::vector<std::u16string> typeNames;
    reflector.GetDependencyProperties(dialog.GetType(), names, typeNames);
    for (const std::u16string& name : names) {
        // The list holds registered names, while this lookup wants a field called name plus
        // "Property": "Caption" needs CaptionProperty. A property whose field is named differently
        // is passed over.
        const Platform::Clr::FieldInfo* field =
            reflector.GetDependencyPropertyInfo(dialog.GetType(), name);
        if (!field) continue;
        const auto property = Platform::Clr::RefCast<Platform::Wpf::DependencyProperty>(
            field->GetValue(nullptr).ToObject());
        if (!property) continue;
        // A property without a binding has no expression and is skipped.
        if (auto expression =
                Platform::Wpf::BindingOperations::GetBindingExpression(dialog, *property))
            expression->UpdateSource();
    }
}

}  // namespace

void EnsureHostingStarted() {
    // The static's initializer runs once however often this is called, and it comes before
    // EnsureStarted so that the initializer is registered when the runtime starts.
    static const bool registered = [] {
        Platform::Clr::Runtime::AddInitializer([] {
            if (!g_pModalDialog.IsAllocated()) g_pModalDialog = GCHandle::Alloc(nullptr);
        });
        Platform::Clr::Runtime::AddExitAction([] {
            if (g_pModalDialog.IsAllocated()) g_pModalDialog.Free();
        });
        return true;
    }();
    (void)registered;
    Platform::Clr::Runtime::EnsureStarted();
}

bool WWPFInterop::ShowModalDialog(HWND owner, const WexoPlatform::WexoStringW& dialogName,
                                  WBindCollection& binds) {
    if (!owner) return false;
    try {
        std::optional<std::u16string> assemblyPath;
        std::u16string typeName;
        ParseName(dialogName, assemblyPath, typeName);
        const Ref<Platform::Clr::Object> object =
            WReflector::Instance().CreateObject(assemblyPath, typeName, nullptr, false);
        const auto dialog = Platform::Clr::RefCast<Window>(object);
        // An object that is not a window leaves the slot as it was. When nothing could be created,
        // the code goes on, empties the slot and then answers false.
        if (object && !dialog) return false;
        SetModalDialog(dialog);
        if (!dialog) return false;
        // Deleted on every way out, an exception included.
        std::unique_ptr<WBindingContext> context(
            WWPFBindingEngine::Instance().Bind(*dialog, binds, true));
        // The owner has to be set before ShowDialog, which returns only when the dialog has ended.
        Platform::Wpf::WindowInteropHelper(*dialog).SetOwner(owner);
        SetActiveWindow(owner);
        // The result has three states: true writes back, while false and no result (closed without
        // an answer) both give false and write nothing. The write-back runs while the binding
        // context still exists.
        const bool ok = dialog->ShowDialog() == std::optional<bool>(true);
        // This call's own dialog: an inner dialog may have replaced g_pModalDialog meanwhile.
        if (ok) WriteBack(*dialog);
        return ok;
    } catch (...) {
        // An exception from a source during the write-back also ends here, so the answer can be
        // false after an OK; properties handled before it have already been asked to write.
        return false;
    }
}

void WWPFInterop::UpdateModalDialogDataSource() {
    if (!g_pModalDialog.IsAllocated()) return;
    if (const auto dialog = Platform::Clr::RefCast<Window>(g_pModalDialog.Target()))
        WriteBack(*dialog);
}
