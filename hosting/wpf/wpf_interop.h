// The stateless hosting object. Bind discovery: the dependency properties and delegate fields a
// control type offers, and ready-made native binds for the members of a data source that match
// them. Each call reflects afresh and only adds to the containers it is given.
#pragma once

#include <list>
#include <unordered_map>

#include "datasource/data_source.h"
#include "foundation/core/string_hash.h"
#include "foundation/strings/wexo_string.h"
#include "hosting/binding/dictionary.h"
#include "platform/export.h"

class WEXO_EXPORT WWPFInterop {
public:
    // Dependency-property name to the full name of its value type. Host and library agree on
    // the hash: the library's wide-string hash.
    using PropertyMap = std::unordered_map<WexoPlatform::WexoStringW, WexoPlatform::WexoStringW,
                                           std::hash<WexoPlatform::WexoStringW>>;
    using EventList = std::list<WexoPlatform::WexoStringW>;

    static WWPFInterop& Instance();

    // False when the type cannot be found or listing fails; a name present keeps its value.
    bool LookupProperties(const WexoPlatform::WexoStringW& controlName, PropertyMap& properties);
    // False when the type cannot be found.
    bool LookupEvents(const WexoPlatform::WexoStringW& controlName, EventList& events);
    // An event bind for every member taking nothing or a string that names a delegate field, a
    // data bind for every value member whose type fits a property's; a bind that fails to be
    // made is dropped.
    void GetBinds(const WexoPlatform::WexoStringW& controlName, IDataSource& source,
                  WBindCollection& binds);
};
