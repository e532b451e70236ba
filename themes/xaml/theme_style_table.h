// The scheme-independent style table from which every scheme's dictionary and style sheet are
// written: for each entry a stem naming one cell (or sub-record) of a scheme table and the
// fields it sets, each from a palette entry or a fixed value. Built as constant data.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/export.h"
#include "themes/schemes/theme_palette.h"
#include "themes/tables/theme_props.h"

namespace Framework::Theme {

// The record field a declaration sets.
enum class ThemeField : uint8_t { Face, Border, BorderWidths, Text, BorderBottom };

struct ThemeDeclaration {
    ThemeField field;
    int8_t paletteEntry;  // -1 for a fixed colour or for the widths
    ARGB color;           // the fixed colour
    Quad widths;          // BorderWidths only

    constexpr ARGB Color(const ThemePalette& palette) const {
        return paletteEntry < 0 ? color : palette[static_cast<uint8_t>(paletteEntry)];
    }
};

// The sub-record arrays a stem segment after the first one can name.
enum class ThemePart : uint8_t { FrameButton, CaptionBar, Tab, CloseButton, CollapseButton, Item };

struct ThemePathStep {
    ThemePart part;
    uint8_t state;
};

struct ThemeStyleEntry {
    const char* stem;      // "TabStrip.Focus_Tab.Checked.Hover"
    const char* selector;  // ".tabStrip:focus .tab:checked:hover"
    ThemeRow row;
    uint8_t state;
    uint8_t partCount;
    std::array<ThemePathStep, 2> parts;
    std::span<const ThemeDeclaration> declarations;
};

// The 175 entries in output order.
WEXO_EXPORT std::span<const ThemeStyleEntry> ThemeStyleTable() noexcept;

}  // namespace Framework::Theme
