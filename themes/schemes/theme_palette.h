// The 40 named colours of a scheme and the palettes of the seven built-in schemes, constant
// data from the build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/export.h"
#include "themes/tables/theme_props.h"

namespace Framework::Theme {

inline constexpr size_t kPaletteSize = 40;
using ThemePalette = std::array<ARGB, kPaletteSize>;

enum class PaletteEntry : uint8_t {
    PrimarySurface,
    DockerSurface,
    DockerDropSurface,
    DockerDragSurface,
    ToolbarSurface,
    ButtonFace,
    PropertyPage,
    AdvancedShadow,
    MenuBar,
    TabWell,
    TabBody,
    Separator,
    Border,
    HighlightLow,
    HighlightMed,
    HighlightHigh,
    GlyphNormal,
    GlyphHot,
    GlyphDisabled,
    AppFrame,
    AppFrameInactive,
    AppFrameBorder,
    SoftBlack,
    SofterBlack,
    NeutralHighlight,
    Text,
    CommentStatus,
    ListBackground,
    Scrollbar,
    RulerText,
    RulerSurface,
    ImageMat,
    PageMat,
    HighlightTeaser,
    AppColorSkiv,
    AppColorKest,
    AppColorSkivFaded,
    AppColorKestFaded,
    SliderBody,
    SliderOutline,
};

// The built-in schemes in registry order; the numbers in the names are not positions.
enum class BuiltInScheme : uint8_t {
    Scheme_01_LightestGrey,
    Scheme_02_MediumGrey,
    Scheme_03_DarkGrey,
    Scheme_04_Black,
    Scheme_05_Green,
    Scheme_06_Pink,
    Scheme_09_LightestestGrey,
};
inline constexpr size_t kBuiltInSchemeCount = 7;

// "Scheme_01_LightestGrey" and so on.
WEXO_EXPORT const char* SchemeName(BuiltInScheme scheme) noexcept;
// "PrimarySurface" and so on.
WEXO_EXPORT const char* PaletteEntryName(PaletteEntry entry) noexcept;
WEXO_EXPORT const ThemePalette& BuiltInPalette(BuiltInScheme scheme) noexcept;

}  // namespace Framework::Theme
