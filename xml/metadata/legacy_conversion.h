// Translation of a whole metadata document between the legacy shape and the current schema,
// property by property through the descriptors. Neither changes its source; neither fails.
#pragma once

#include "platform/export.h"
#include "xml/metadata/container.h"

// A new container in the current schema holding the legacy document's properties.
WEXO_EXPORT Metadata::Container ConvertFromLegacyMetadata(const Metadata::Container& source);
// A new container in the legacy shape, the legacy namespace the description's default.
WEXO_EXPORT Metadata::Container ConvertToLegacyMetadata(const Metadata::Container& source);
