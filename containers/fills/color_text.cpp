/*
 * Converts between a map of colour models and its one-line text form. "A(1,2);B" parses to A with
 * "1,2" and B with no values, and formatting that map gives "A(1,2);B()", which parses to the same
 * map.
 */
#include "containers/fills/color_text.h"

#include "foundation/strings/string_utils.h"

using WString = WexoPlatform::WexoStringT<wchar_t>;

WString FormatColorText(const ColorMap& colors) {
    WString text;
    for (const auto& [model, values] : colors) {
        if (!text.IsEmpty()) text += L';';
        text += model;
        text += L'(';
        text += values;
        text += L')';
    }
    return text;
}

ColorMap ParseColorText(WString text) {
    ColorMap colors;
    for (const WString& piece : WexoUtils::String::Split(text.GetString(), L';', true, true)) {
        if (piece.IsEmpty()) continue;
        const int32_t open = piece.Find(L'(');
        if (open < 0) {
            colors[piece] = WString();
            continue;
        }
        WString values = piece.Mid(open + 1);
        // Strips one closing bracket at most; a missing one is tolerated.
        if (values.EndsWith(L")")) values = values.Left(values.GetLength() - 1);
        colors[piece.Left(open)] = std::move(values);
    }
    return colors;
}
