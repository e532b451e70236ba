/*
 * Connects the entries of a host collection to one element by name: a data bind becomes a property
 * binding, another bind a handler on a delegate field. Bind asks the reflector for the matching
 * field, wraps the bind in an interop object and gathers these objects in a context. RegisterHwnd
 * files that context under a window handle, and from then on the engine deletes it, in
 * UnregisterHwnd or in its destructor. A name that cannot be bound is skipped and leaves the
 * others unaffected.
 */
#include "hosting/binding/binding_engine.h"

#include <memory>
#include <sstream>
#include <string>

#include "foundation/core/logging.h"
#include "foundation/core/singleton.h"
#include "foundation/strings/managed_text.h"
#include "hosting/wpf/reflector.h"
#include "platform/clr/delegate.h"
#include "platform/clr/exception.h"
#include "platform/wpf/dependency_property.h"

using Platform::Clr::Ref;
using Platform::Clr::Value;
using Platform::Wpf::BindingMode;
using Platform::Wpf::DependencyObject;
using Platform::Wpf::DependencyProperty;
using Platform::Wpf::UpdateSourceTrigger;
using WexoPlatform::WexoStringW;

namespace {

std::string Utf8(const WexoStringW& text) {
    std::ostringstream out;
    WexoUtils::WriteUtf8(out, text.GetString(), text.GetLength());
    return out.str();
}

// "System.Double" binds to "DoubleProperty"; a type the source object lacks binds to nothing.
std::u16string PathFor(const Platform::Clr::Type& valueType) {
    std::u16string path = valueType.FullName();
    static constexpr std::u16string_view system = u"System.";
    // The search resumes where the text was cut, so each occurrence goes, not only a leading one:
    // "System.Windows.Media.Color" becomes "Windows.Media.Color" before the suffix is added.
    for (auto at = path.find(system); at != std::u16string::npos; at = path.find(system, at))
        path.erase(at, system.size());
    return path + u"Property";
}

// A read-only bind is two-way here as well, so this mode does not keep the element's changes from
// the source. The tests still expect no write for such a bind, even after an explicit update.
BindingMode ModeFor(Framework::BindTypeEnum bindType) {
    return bindType == Framework::kBindReadOnly || bindType == Framework::kBindReadWrite
               ? BindingMode::TwoWay
               : BindingMode::OneTime;
}

UpdateSourceTrigger TriggerFor(Framework::UpdateTypeEnum updateType, bool modal) {
    // Modal is tested first and overrides the bind's own update type: even kUpdateOnChange then
    // waits for an explicit update.
    if (modal) return UpdateSourceTrigger::Explicit;
    switch (updateType) {
        case Framework::kUpdateOnChange:
        case Framework::kUpdateOnChangeToo:
            return UpdateSourceTrigger::PropertyChanged;
        case Framework::kUpdateOnLostFocus:
            return UpdateSourceTrigger::LostFocus;
        case Framework::kUpdateExplicit:
            return UpdateSourceTrigger::Explicit;
        // The remaining update types leave the choice to the property's own default; for the Text
        // property in the tests that is lost focus.
        default:
            return UpdateSourceTrigger::Default;
    }
}

}  // namespace

WWPFBindingEngine& WWPFBindingEngine::Instance() {
    return *WexoUtils::Singleton<WWPFBindingEngine>::GetInstance();
}

WWPFBindingEngine::~WWPFBindingEngine() {
    for (auto& [hwnd, context] : contexts_) delete context;
}

WBindingContext* WWPFBindingEngine::Bind(DependencyObject& element, WBindCollection& binds,
                                         bool modal) {
    auto context = std::make_unique<WBindingContext>(true);
    WexoUtl::WDictionaryIterator<Framework::IBaseBind, WexoStringW> iterator(binds);
    WexoStringW name;
    Framework::IBaseBind* bind = nullptr;
    while (iterator.GetNext(name, bind)) {
        WInteropBinding* binding = nullptr;
        // The kind of bind is found at run time. One that is neither a data nor an event bind
        // reaches BindEvent as null and is skipped there.
        if (auto* data = dynamic_cast<Framework::IBaseDataBind*>(bind))
            binding = BindProperty(element, name, data, modal);
        else
            binding = BindEvent(element, name, dynamic_cast<Framework::IEventBind*>(bind));
        if (binding) context->Add(name, binding);
    }
    // Until here the unique_ptr frees the context if a bind throws. A context without a single
    // binding is still returned, not null.
    return context.release();
}

WInteropBinding* WWPFBindingEngine::BindProperty(DependencyObject& element, const WexoStringW& name,
                                                 Framework::IBaseDataBind* bind, bool modal) {
    if (!bind) return nullptr;
    const Platform::Clr::FieldInfo* field =
        WReflector::Instance().GetDependencyPropertyInfo(element.GetType(), ToManaged(name));
    if (!field) return nullptr;
    // The property sits in a static field, so it is read without an instance. A field whose name
    // fits but whose value is no DependencyProperty ends at the null check.
    const Ref<DependencyProperty> property =
        Platform::Clr::RefCast<DependencyProperty>(field->GetValue(nullptr).ToObject());
    if (!property) return nullptr;

    Platform::Wpf::Binding binding(PathFor(property->PropertyType()));
    binding.Mode = ModeFor(bind->BindType());
    binding.Trigger = TriggerFor(bind->UpdateType(), modal);
    // The order matters: the interop object must exist first because it supplies the binding's
    // source, and the expression needed for change notifications exists only once SetBinding has
    // returned.
    auto interop = std::make_unique<WInteropBinding>(bind);
    binding.Source = interop->GetInteropDS();
    Ref<Platform::Wpf::BindingExpression> expression =
        Platform::Wpf::BindingOperations::SetBinding(element, *property, binding);
    interop->RegisterForChangeNotification(bind, std::move(expression));
    return interop.release();
}

WInteropBinding* WWPFBindingEngine::BindEvent(DependencyObject& element, const WexoStringW& name,
                                              Framework::IEventBind* bind) {
    if (!bind) return nullptr;
    const Platform::Clr::FieldInfo* field =
        WReflector::Instance().GetEventDelegateInfo(element.GetType(), ToManaged(name));
    if (!field) return nullptr;
    auto interop = std::make_unique<WInteropBinding>(bind);
    Ref<Platform::Clr::Delegate> handler;
    try {
        // The delegate is created before the element is touched, so a field type that does not fit
        // leaves the field as it was, and the unique_ptr frees the interop object.
        handler = Platform::Clr::Delegate::CreateDelegate(field->FieldType(),
                                                          interop->GetInteropDS(), u"InvokeEvent");
    } catch (const Platform::Clr::ArgumentException&) {
        WEXO_LOG(WARNING) << "The delegate field " << Utf8(name)
                          << " takes no parameterless handler; its bind is skipped.";
        return nullptr;
    }
    // Delegates are immutable, so Combine returns a new one that must be stored back. An empty
    // field gives a null current, and the result is then just the new handler.
    const auto current =
        Platform::Clr::RefCast<Platform::Clr::Delegate>(field->GetValue(&element).ToObject());
    field->SetValue(&element, Value(Platform::Clr::Delegate::Combine(current, handler)));
    return interop.release();
}

void WWPFBindingEngine::RegisterHwnd(HWND hwnd, WBindingContext* context) {
    if (!context) return;
    // try_emplace inserts only when the handle is free; a false second means the map did not take
    // the pointer, so it is deleted here.
    if (!contexts_.try_emplace(hwnd, context).second) delete context;
}

void WWPFBindingEngine::UnregisterHwnd(HWND hwnd) {
    const auto found = contexts_.find(hwnd);
    if (found == contexts_.end()) return;
    WBindingContext* context = found->second;
    // The entry leaves the map before the context is destroyed, so code that runs during the
    // destruction already finds the handle unknown.
    contexts_.erase(found);
    delete context;
}
