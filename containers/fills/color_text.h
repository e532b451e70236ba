// The text of a colour stop's colours in fill.xml: "model(values)" entries joined by ";".
#pragma once

#include <map>

#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

// Colour-model name to that model's values text, in key order.
using ColorMap = std::map<WexoPlatform::WexoStringT<wchar_t>, WexoPlatform::WexoStringT<wchar_t>>;

WEXO_EXPORT WexoPlatform::WexoStringT<wchar_t> FormatColorText(const ColorMap& colors);
// Pieces are trimmed and empty ones dropped; a piece without "(" is a model without values; a
// model named twice keeps the later values.
WEXO_EXPORT ColorMap ParseColorText(WexoPlatform::WexoStringT<wchar_t> text);
