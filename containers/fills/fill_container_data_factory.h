// The subtype of fill packages: MIME type, main part "fill.xml", the licence merged into the
// metadata and the factory that reads a fill description.
#pragma once

#include "containers/subtypes/subtype_class.h"
#include "platform/export.h"

// The MIME type of a fill package and the media type of its fill.xml.
inline constexpr const wchar_t* kFillMimeType = L"application/x-vnd.basko.tpk.fill+zip";
inline constexpr const wchar_t* kFillContentType = L"application/x-vnd.basko.tpk.fill";

class WEXO_EXPORT FillContainerDataFactory {
public:
    SubtypeClass operator()() const;
};
