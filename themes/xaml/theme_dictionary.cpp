/*
 * Writes the XAML resource dictionary of one palette: the start tag, a Shape and a TextBlock style
 * for each entry of the style table, then one brush per palette entry. WriteText runs the same
 * emitter twice, first to count characters and then to fill the text, so the emitter must put
 * identical pieces both times.
 */
#include "themes/xaml/theme_dictionary.h"

#include "themes/xaml/text_writer.h"
#include "themes/xaml/theme_style_table.h"

namespace Framework::Theme {

namespace {

// The two declarations every WPF resource dictionary starts with, and nothing else: the
// window metrics load the text with no further namespace or assembly.
constexpr std::string_view kStartTag =
    "<ResourceDictionary"
    " xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\""
    " xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\">";

void ColorSetter(TextWriter& w, std::string_view property, ARGB color) {
    w.Put("    <Setter Property=\"");
    w.Put(property);
    w.Put("\"><Setter.Value><SolidColorBrush Color=\"");
    w.ColorWithAlpha(color);
    w.Put("\"/></Setter.Value></Setter>");
}

// Called twice for each entry, once per value of shape; each call writes the declarations that
// suit its target type and passes over the others, so setters keep the entry's order.
void Style(TextWriter& w, const ThemeStyleEntry& entry, const ThemePalette& palette, bool shape) {
    w.Put("  <Style x:Key=\"Theme_");
    w.Put(entry.stem);
    w.Put(shape ? ".Shape\" TargetType=\"{x:Type Shape}\">"
                : ".Text\" TargetType=\"{x:Type TextBlock}\">");
    for (const ThemeDeclaration& d : entry.declarations) {
        switch (d.field) {
            case ThemeField::Face:
                if (shape) ColorSetter(w, "Fill", d.Color(palette));
                break;
            case ThemeField::Border:
                if (shape) ColorSetter(w, "Stroke", d.Color(palette));
                break;
            case ThemeField::BorderWidths:
                // The dictionary carries the left width only.
                if (!shape) break;
                w.Put("    <Setter Property=\"StrokeThickness\"><Setter.Value>");
                w.Decimal(d.widths.left);
                w.Put("</Setter.Value></Setter>");
                break;
            case ThemeField::Text:
                if (!shape) ColorSetter(w, "Foreground", d.Color(palette));
                break;
            case ThemeField::BorderBottom:  // the style sheet's alone
                break;
        }
    }
    // A style is closed and kept even when no declaration suited it, so each entry makes exactly
    // two styles.
    w.Put("  </Style>");
}

}  // namespace

WexoPlatform::WexoStringW MakeThemeXaml(const ThemePalette& palette) {
    return WriteText([&palette](TextWriter& w) {
        w.Put(kStartTag);
        for (const ThemeStyleEntry& entry : ThemeStyleTable()) {
            Style(w, entry, palette, true);
            Style(w, entry, palette, false);
        }
        // Each palette colour also gets a brush of its own, in enum order, keyed by its entry name
        // between Theme_ and Brush.
        for (size_t i = 0; i < kPaletteSize; ++i) {
            w.Put("  <SolidColorBrush x:Key=\"Theme_");
            w.Put(PaletteEntryName(static_cast<PaletteEntry>(i)));
            w.Put("Brush\" Color=\"");
            w.ColorWithAlpha(palette[i]);
            w.Put("\"/>");
        }
        w.Put("</ResourceDictionary>");
    });
}

}  // namespace Framework::Theme
