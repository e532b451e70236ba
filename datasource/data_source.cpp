/*
 * Holds the data source interfaces' out-of-line destructors and the string helpers behind property
 * delegate lookups.
 */
#include "datasource/data_source.h"

using WexoPlatform::WexoStringW;

IDataSourceBase::~IDataSourceBase() = default;
IBroadcaster::~IBroadcaster() = default;
IReflectable::~IReflectable() = default;

WexoStringW IReflectable::PathOf(const WexoStringW& bindName) {
    const int32_t colon = bindName.Find(L':');
    // "item:3" gives "item"; a leading colon gives an empty path.
    return colon < 0 ? bindName : bindName.Left(colon);
}

WexoStringW IReflectable::Prefixed(const wchar_t* prefix, const WexoStringW& name) {
    WexoStringW text(prefix);
    text += name;
    return text;
}
