// How deeply a markup text nests its elements, found without parsing it: TinyXML recurses once
// per element level, so text nested too deeply must be refused before TinyXML sees it.
#pragma once

#include "platform/export.h"

namespace Platform {

// Whether the NUL-terminated markup nests elements deeper than `limit`, counted as TinyXML would
// read it: never less deep than TinyXML's own recursion goes.
WEXO_EXPORT bool MarkupNestsDeeperThan(const char* text, int limit);

}  // namespace Platform
