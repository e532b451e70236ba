// The machine-readable description of the Creative Commons Attribution 3.0 licence (RDF/XML),
// whose cc:License element every writable fill package carries in its metadata.
#pragma once

#include <string_view>

#include "platform/export.h"

// Constant data for the life of the process.
WEXO_EXPORT std::string_view CcAttributionLicenseText();
