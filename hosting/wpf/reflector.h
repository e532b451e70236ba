// The reflection loader: control names to assembly files and type names, loading assemblies,
// creating and finding types, and the type inspection of the binding engine. Nothing leaves it
// as an exception: failures give null.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/strings/wexo_string.h"
#include "platform/clr/assembly.h"
#include "platform/clr/object.h"
#include "platform/clr/type.h"
#include "platform/export.h"
#include "platform/win/dispatch.h"

// "file,Type" gives the file ("$Suffix$" replaced by "64", relative to the executable's folder)
// and the type; a name without a second part gives no file and the whole name as type name.
void ParseName(const WexoPlatform::WexoStringW& controlName,
               std::optional<std::u16string>& assemblyPath, std::u16string& typeName);

class WReflector {
public:
    static WReflector& Instance();

    // From the file, else by the type name's part before its first '.'. With showWarning, a
    // load the runtime refuses as not supported shows the add-in warning naming the folder.
    Platform::Clr::Assembly* LoadAssembly(const std::optional<std::u16string>& assemblyPath,
                                          const std::u16string& typeName, bool showWarning);
    // Through a public constructor taking the arguments; the parameterless one when given
    // arguments fit none.
    Platform::Clr::Ref<Platform::Clr::Object> CreateObject(
        const std::optional<std::u16string>& assemblyPath, const std::u16string& typeName,
        const Platform::Clr::Arguments* arguments, bool showWarning);
    const Platform::Clr::Type* GetObjectType(const std::optional<std::u16string>& assemblyPath,
                                             const std::u16string& typeName);

    // The public static field name + "Property" declared as a dependency property.
    const Platform::Clr::FieldInfo* GetDependencyPropertyInfo(const Platform::Clr::Type& type,
                                                              const std::u16string& name);
    // The public instance field of that name whose type derives from System.MulticastDelegate.
    const Platform::Clr::FieldInfo* GetEventDelegateInfo(const Platform::Clr::Type& type,
                                                         const std::u16string& name);
    // For every public static field (inherited ones too) whose value is exactly a dependency
    // property: its registered name and the full name of its value type, appended in field
    // order. A field whose value cannot be read is skipped.
    void GetDependencyProperties(const Platform::Clr::Type& type,
                                 std::vector<std::u16string>& names,
                                 std::vector<std::u16string>& typeNames);
    // The names of the public instance fields holding delegates, appended in field order.
    void GetEventDelegateNames(const Platform::Clr::Type& type, std::vector<std::u16string>& names);
};

// The worker of StartPlugin: creates "Dulm.Addon" of the file, with the application object as
// argument when it has a managed object; whether that gave an object.
bool StartPluginWorker(const WexoPlatform::WexoStringW& assemblyPath, IDispatch* applicationObject);
