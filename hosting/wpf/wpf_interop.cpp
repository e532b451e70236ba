/*
 * Finds what a control type offers and makes native binds for the members of a data source that
 * match. A control name is parsed and resolved to a type, and reflection then lists its dependency
 * properties and delegate fields. GetBinds gathers both lists, walks the source's members, and
 * picks an event bind or a data bind by each member's signature. The finished binds go into the
 * caller's collection.
 */
#include "hosting/wpf/wpf_interop.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/core/singleton.h"
#include "hosting/binding/binds.h"
#include "hosting/wpf/reflector.h"
#include "platform/clr/managed_string.h"

using Framework::IBaseBind;
using WexoPlatform::WexoStringW;

namespace {

WexoStringW Wide(const std::u16string& text) {
    return WexoStringW(Platform::Clr::FromManaged(text).c_str());
}

// Returns null when no type is found, which the lookups turn into false.
const Platform::Clr::Type* FindType(const WexoStringW& controlName) {
    std::optional<std::u16string> assemblyPath;
    std::u16string typeName;
    ParseName(controlName, assemblyPath, typeName);
    return WReflector::Instance().GetObjectType(assemblyPath, typeName);
}

template <class T>
IBaseBind* MakeDataBind(const WexoStringW& context, IDataSource& source, const WexoStringW& name,
                        Framework::BindTypeEnum bindType) {
    return new Framework::WDataBind<T>(context, source, name, bindType, Framework::kUpdateOnChange);
}

// Which bind a property's value type takes, and the member type it needs.
struct ValueTypeRow {
    // The full type name as reflection reports it, compared as text.
    const wchar_t* valueType;
    const runtime_type_base& memberType;
    IBaseBind* (*make)(const WexoStringW&, IDataSource&, const WexoStringW&,
                       Framework::BindTypeEnum);
};

// A property type without a row, such as System.Object, gets no bind. Two rows differ from their
// managed type: System.IntPtr needs a 64-bit integer member and System.Boolean an int.
const ValueTypeRow kValueTypes[] = {
    {L"System.String", runtime_type<WexoStringW>::signature, &MakeDataBind<WexoStringW>},
    {L"System.Int32", runtime_type<int>::signature, &MakeDataBind<int>},
    {L"System.Int64", runtime_type<std::int64_t>::signature, &MakeDataBind<std::int64_t>},
    {L"System.IntPtr", runtime_type<std::int64_t>::signature, &MakeDataBind<std::int64_t>},
    {L"System.UInt32", runtime_type<unsigned>::signature, &MakeDataBind<unsigned>},
    {L"System.Double", runtime_type<double>::signature, &MakeDataBind<double>},
    {L"System.Boolean", runtime_type<int>::signature, &MakeDataBind<int>},
};

// The bind for a value member, or null when no property fits it.
IBaseBind* MakeBindFor(const WWPFInterop::PropertyMap& properties, const WexoStringW& context,
                       IDataSource& source, const WexoStringW& name,
                       const runtime_type_base& signature) {
    const auto property = properties.find(name);
    if (property == properties.end()) return nullptr;
    const auto row =
        std::find_if(std::begin(kValueTypes), std::end(kValueTypes),
                     [&](const ValueTypeRow& r) { return property->second == r.valueType; });
    // Constness is removed before comparing, so a const int member still fits System.Int32 and
    // becomes read-only below. There is no conversion between types: an int member does not fit a
    // System.Double property.
    if (row == std::end(kValueTypes) || signature.remove_const() != row->memberType) return nullptr;
    return row->make(context, source, name,
                     signature.is_const() ? Framework::kBindReadOnly : Framework::kBindReadWrite);
}

}  // namespace

WWPFInterop& WWPFInterop::Instance() { return *WexoUtils::Singleton<WWPFInterop>::GetInstance(); }

bool WWPFInterop::LookupProperties(const WexoStringW& controlName, PropertyMap& properties) {
    const Platform::Clr::Type* type = FindType(controlName);
    if (!type) return false;
    // Properties added before an exception stay in the map even though the result is false.
    try {
        std::vector<std::u16string> names;
        std::vector<std::u16string> typeNames;
        WReflector::Instance().GetDependencyProperties(*type, names, typeNames);
        // The two lists are parallel. Names come nearest class first and try_emplace keeps the
        // first, so a derived control's property wins over a base's of the same name.
        for (std::size_t i = 0; i < names.size(); ++i)
            properties.try_emplace(Wide(names[i]), Wide(typeNames[i]));
        return true;
    } catch (...) {
        return false;
    }
}

bool WWPFInterop::LookupEvents(const WexoStringW& controlName, EventList& events) {
    const Platform::Clr::Type* type = FindType(controlName);
    if (!type) return false;
    std::vector<std::u16string> names;
    WReflector::Instance().GetEventDelegateNames(*type, names);
    for (const std::u16string& name : names) events.push_back(Wide(name));
    return true;
}

void WWPFInterop::GetBinds(const WexoStringW& controlName, IDataSource& source,
                           WBindCollection& binds) {
    const WexoStringW context = controlName;
    PropertyMap properties;
    EventList events;
    LookupProperties(controlName, properties);
    LookupEvents(controlName, events);
    // The lookups' results are not needed: a type that was not found leaves both containers empty.
    if (properties.empty() && events.empty()) return;

    const runtime_type_base& plainEvent = runtime_type<void()>::signature;
    const runtime_type_base& stringEvent = runtime_type<void(const WexoStringW&)>::signature;
    for (auto item = source.ItemsBegin(); item != source.ItemsEnd(); ++item) {
        const WexoStringW& name = item->first;
        const runtime_type_base* signature = item->second.signature;
        if (!signature) continue;
        std::unique_ptr<IBaseBind> bind;
        // The try sits inside the loop so that one failing member costs only its own bind.
        try {
            // A function member that names no listed delegate, or has another signature, enters
            // neither branch and is skipped.
            if ((*signature == plainEvent || *signature == stringEvent) &&
                std::find(events.begin(), events.end(), name) != events.end()) {
                auto event = std::make_unique<Framework::WEventBind<void()>>();
                event->SetEventParameters(context, source, name, Framework::kUpdateEvent);
                event->PostConstruct();
                bind = std::move(event);
            } else if (!signature->is_function()) {
                bind.reset(MakeBindFor(properties, context, source, name, *signature));
                // The cast holds because every row of the table makes a WDataBind.
                if (bind) static_cast<Framework::IBaseDataBind&>(*bind).PostConstruct(nullptr);
            }
            if (!bind) continue;
            // The pointer is released only after Add has returned, so a bind is still freed if Add
            // throws.
            binds.Add(name, bind.get());
            bind.release();
        } catch (...) {
        }
    }
}
