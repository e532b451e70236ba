/*
 * Turns control names into assemblies, types and objects, and inspects types for dependency
 * properties and delegate fields. ParseName splits a name into file and type; CreateObject and
 * GetObjectType pass these to LoadAssembly and then work on the assembly it returns. Loading and
 * creating turn exceptions into null, so callers test the result instead of catching.
 * StartPluginWorker takes the same path for an add-in, with the load warning switched on.
 */
#include "hosting/wpf/reflector.h"

#include "foundation/Engines/WexoComponent/message_mgr.h"
#include "foundation/core/singleton.h"
#include "foundation/io/path.h"
#include "foundation/strings/managed_text.h"
#include "foundation/strings/string_utils.h"
#include "hosting/wpf/assembly_resolver.h"
#include "hosting/wpf/string_converter.h"
#include "platform/clr/exception.h"
#include "platform/clr/marshal.h"
#include "platform/wpf/dependency_property.h"
#include "themes/resources/resources.h"

using Platform::Clr::Arguments;
using Platform::Clr::Assembly;
using Platform::Clr::BindingFlags;
using Platform::Clr::FieldInfo;
using Platform::Clr::Object;
using Platform::Clr::Ref;
using Platform::Clr::Type;
using WexoPlatform::WexoStringW;

namespace {

// Looks at the direct base only, which is where a declared delegate type has
// System.MulticastDelegate; that class itself does not count. Types without a base, such as
// interfaces, give false.
bool IsDelegateType(const Type& type) {
    return type.BaseType() && type.BaseType()->FullName() == u"System.MulticastDelegate";
}

// Shown when the host has no text for the warning, so the user still learns which add-in failed.
constexpr wchar_t kLoadWarningFallback[] = L"The add-in in the folder '%1' could not be loaded.";

// The add-in warning: the user-interface string's one insert is the add-in's folder name.
void ShowLoadWarning(const std::optional<std::u16string>& assemblyPath) {
    // Stays empty when there is no path, and the warning then names no folder. For
    // C:\Addons\Foo\Foo.dll the steps give C:\Addons\Foo\, then C:\Addons\Foo, then Foo; with the
    // separator left on, the file name part would be empty.
    WexoStringW folder;
    if (assemblyPath) {
        const WexoStringW file = WStringConverter::ConvertBack(*assemblyPath);
        // The folder comes with a trailing separator.
        folder = SystemIO::Path::GetFileName(
            SystemIO::Path::WithoutTrailingSeparator(SystemIO::Path::GetFolderName(file)));
    }
    WexoStringW format = Framework::Resources::GetString(L"b1fa33d1-a8a3-4b13-8367-cfb25cdf9cb7");
    if (format.IsEmpty()) format = kLoadWarningFallback;
    WexoStringW text;
    text.FormatMessage(format.GetString(), folder.GetString());
    WexoComponent::MessageMgr::ShowWarning(text, nullptr, nullptr, L"UnableToLoadAddonWarning");
}

}  // namespace

void ParseName(const WexoStringW& controlName, std::optional<std::u16string>& assemblyPath,
               std::u16string& typeName) {
    // "Controls.dll,Ns.Dialog" gives the file Controls.dll and the type Ns.Dialog. Only the first
    // comma splits, so later ones stay in the type name.
    auto [file, type] = WexoUtils::String::SplitAtFirst(controlName, L',', false);
    if (type.IsEmpty()) {
        assemblyPath.reset();
        typeName = ToManaged(controlName);
        return;
    }
    // "Controls$Suffix$.dll" becomes Controls64.dll.
    file.Replace(L"$Suffix$", L"64");
    const WexoStringW folder =
        SystemIO::Path::GetFolderName(SystemIO::Path::GetProcessFileName(nullptr));
    // Resolved against the executable's folder, so the result does not depend on the current
    // directory.
    assemblyPath = ToManaged(SystemIO::Path::GetAbsolutePath(folder, file));
    typeName = ToManaged(type);
}

WReflector& WReflector::Instance() { return *WexoUtils::Singleton<WReflector>::GetInstance(); }

Assembly* WReflector::LoadAssembly(const std::optional<std::u16string>& assemblyPath,
                                   const std::u16string& typeName, bool showWarning) {
    AssemblyResolver resolver(assemblyPath, Platform::Clr::AppDomain::CurrentDomain());
    try {
        if (assemblyPath) return &Assembly::LoadFrom(*assemblyPath);
        // Without a file the assembly name is guessed from the type name: "Ns.Dialog" loads Ns,
        // and "A.B.C" loads A. A name without a dot names no assembly and gives null.
        const size_t dot = typeName.find(u'.');
        if (dot == std::u16string::npos) return nullptr;
        return &Assembly::Load(typeName.substr(0, dot));
    } catch (const Platform::Clr::Exception& e) {
        if (showWarning && e.HResult() == Platform::Clr::COR_E_NOTSUPPORTED) {
            // The catch-all below belongs to the outer try and does not cover this handler, so a
            // failure while showing the warning needs its own try to stay inside.
            try {
                ShowLoadWarning(assemblyPath);
            } catch (...) {
            }
        }
    } catch (...) {
    }
    return nullptr;
}

Ref<Object> WReflector::CreateObject(const std::optional<std::u16string>& assemblyPath,
                                     const std::u16string& typeName, const Arguments* arguments,
                                     bool showWarning) {
    try {
        Assembly* assembly = LoadAssembly(assemblyPath, typeName, showWarning);
        if (!assembly) return nullptr;
        // The resolver in LoadAssembly ended with that call; this one is in place while the
        // constructor runs.
        AssemblyResolver resolver(assemblyPath, Platform::Clr::AppDomain::CurrentDomain());
        try {
            return assembly->CreateInstance(typeName, arguments ? *arguments : Arguments{});
        } catch (const Platform::Clr::MissingMethodException&) {
            // A retry makes sense only when arguments were given; otherwise it would repeat the
            // call that just failed. If the retry throws as well, the outer catch gives null.
            if (!arguments) return nullptr;
            return assembly->CreateInstance(typeName);
        }
    } catch (...) {
        return nullptr;
    }
}

const Type* WReflector::GetObjectType(const std::optional<std::u16string>& assemblyPath,
                                      const std::u16string& typeName) {
    try {
        Assembly* assembly = LoadAssembly(assemblyPath, typeName, false);
        return assembly ? assembly->GetType(typeName) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

const FieldInfo* WReflector::GetDependencyPropertyInfo(const Type& type,
                                                       const std::u16string& name) {
    // FlattenHierarchy is needed because inherited static fields are not found without it. For the
    // name "Caption" the field looked up is CaptionProperty.
    const FieldInfo* field =
        type.GetField(name + u"Property",
                      BindingFlags::Public | BindingFlags::Static | BindingFlags::FlattenHierarchy);
    if (!field || field->FieldType().FullName() != u"System.Windows.DependencyProperty")
        return nullptr;
    return field;
}

const FieldInfo* WReflector::GetEventDelegateInfo(const Type& type, const std::u16string& name) {
    // These are instance fields, for which inherited public ones are found without
    // FlattenHierarchy.
    const FieldInfo* field = type.GetField(name, BindingFlags::Public | BindingFlags::Instance);
    return field && IsDelegateType(field->FieldType()) ? field : nullptr;
}

void WReflector::GetDependencyProperties(const Type& type, std::vector<std::u16string>& names,
                                         std::vector<std::u16string>& typeNames) {
    using Platform::Wpf::DependencyProperty;
    for (const FieldInfo* field : type.GetFields(BindingFlags::Public | BindingFlags::Static |
                                                 BindingFlags::FlattenHierarchy)) {
        Ref<Object> value;
        try {
            value = field->GetValue(nullptr).ToObject();
        } catch (...) {
            // Reading a static field can run its type's initializer, which may throw; one such
            // field must not end the whole listing.
            continue;
        }
        // The exact type comparison is what makes the static_cast below valid. It also drops null
        // values and static fields of other kinds.
        if (!value || &value->GetType() != &DependencyProperty::ClassType()) continue;
        const auto& property = static_cast<const DependencyProperty&>(*value);
        // Both lists grow together, so the same index in each describes one property. The name is
        // the one the property was registered with, which may differ from the field's name.
        names.push_back(property.Name());
        typeNames.push_back(property.PropertyType().FullName());
    }
}

void WReflector::GetEventDelegateNames(const Type& type, std::vector<std::u16string>& names) {
    // Adds the field's own name, the form in which GetEventDelegateInfo looks it up.
    for (const FieldInfo* field : type.GetFields(BindingFlags::Public | BindingFlags::Instance))
        if (IsDelegateType(field->FieldType())) names.push_back(field->Name());
}

bool StartPluginWorker(const WexoStringW& assemblyPath, IDispatch* applicationObject) {
    try {
        // Stays empty when there is no application object or it has no managed counterpart.
        // CreateObject then gets null and goes straight to the parameterless constructor; with an
        // argument it falls back to that constructor if none fits.
        Arguments arguments;
        if (applicationObject)
            if (Ref<Object> managed =
                    Platform::Clr::Marshal::GetObjectForIUnknown(applicationObject))
                arguments.emplace_back(managed);
        return static_cast<bool>(
            WReflector::Instance().CreateObject(ToManaged(assemblyPath), u"Dulm.Addon",
                                                arguments.empty() ? nullptr : &arguments, true));
    } catch (...) {
        return false;
    }
}
