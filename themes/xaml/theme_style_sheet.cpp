/*
 * Writes a scheme's style sheet into a TextWriter in three passes: the page line, a rule for each
 * entry of the shared style table, and three one-line rules for each palette colour. The table is
 * the same for every scheme, so a palette changes only the colour values. Every colour goes
 * through CssColor, and the order of the writes is the order of the output.
 */
#include "themes/xaml/theme_style_sheet.h"

#include "themes/xaml/text_writer.h"
#include "themes/xaml/theme_style_table.h"

namespace Framework::Theme {

namespace {

// CSS has no alpha in this form: a fully transparent colour is named, any other loses its alpha.
void CssColor(TextWriter& w, ARGB c) {
    // Alpha 0x40 with e8c2e8 gives #e8c2e8; alpha 0 gives transparent, whatever the other three
    // channels hold.
    if (c.a == 0) return w.Put("transparent");
    w.Put('#');
    w.Hex(c.r), w.Hex(c.g), w.Hex(c.b);
}

std::string_view CssProperty(ThemeField field) {
    switch (field) {
        case ThemeField::Face:
            return "background-color";
        case ThemeField::Border:
            return "border-color";
        case ThemeField::BorderWidths:
            return "border-width";
        case ThemeField::Text:
            return "color";
        case ThemeField::BorderBottom:
            return "border-bottom-color";
    }
    // Reached only by a value outside the five fields; a new field needs its case above, or its
    // declarations get an empty property name.
    return {};
}

void FirstLine(TextWriter& w, const ThemePalette& palette) {
    const ARGB text = palette[static_cast<size_t>(PaletteEntry::Text)];
    w.Put("* { background-color: ");
    CssColor(w, palette[static_cast<size_t>(PaletteEntry::ListBackground)]);
    w.Put("; color: ");
    CssColor(w, text);
    w.Put("; }");
    w.Put(" p { color: ");
    CssColor(w, text);
    w.Put("; }");
    for (std::string_view cls :
         {"LearnMore", "BodyHint", "ToolNameHint", "HelpTopicCategory", "OnlineContent"}) {
        w.Put(" p.");
        w.Put(cls);
        w.Put("{ color: ");
        CssColor(w, text);
        w.Put("; }");
    }
    w.Put('\n');
}

// An entry without declarations still gets its rule, a selector line and a closing brace, as with
// .listHeaderItem.
void ControlRule(TextWriter& w, const ThemeStyleEntry& entry, const ThemePalette& palette) {
    w.Put(entry.selector);
    w.Put(" {\n");
    for (const ThemeDeclaration& d : entry.declarations) {
        w.Put("  ");
        w.Put(CssProperty(d.field));
        w.Put(": ");
        if (d.field == ThemeField::BorderWidths) {
            // Stored order (left, top, right, bottom), not the shorthand's.
            w.Decimal(d.widths.left), w.Put(' '), w.Decimal(d.widths.top), w.Put(' ');
            w.Decimal(d.widths.right), w.Put(' '), w.Decimal(d.widths.bottom);
        } else {
            // Widths never get here, so Color has a real colour to give, from the palette or fixed
            // in the table.
            CssColor(w, d.Color(palette));
        }
        w.Put(";\n");
    }
    w.Put("}\n");
}

void PaletteRule(TextWriter& w, std::string_view prefix, std::string_view name,
                 std::string_view property, ARGB color) {
    w.Put(prefix);
    w.Put(name);
    w.Put(" { ");
    w.Put(property);
    w.Put(": ");
    CssColor(w, color);
    w.Put("; }\n");
}

}  // namespace

WexoPlatform::WexoStringW MakeThemeStyleSheet(const ThemePalette& palette) {
    return WriteText([&palette](TextWriter& w) {
        FirstLine(w, palette);
        for (const ThemeStyleEntry& entry : ThemeStyleTable()) ControlRule(w, entry, palette);
        // 40 colours with three classes each make 120 lines, grouped by colour.
        for (size_t i = 0; i < kPaletteSize; ++i) {
            const char* name = PaletteEntryName(static_cast<PaletteEntry>(i));
            PaletteRule(w, ".bg-", name, "background-color", palette[i]);
            PaletteRule(w, ".text-", name, "color", palette[i]);
            PaletteRule(w, ".border-", name, "border-color", palette[i]);
        }
    });
}

}  // namespace Framework::Theme
