/*
 * Checks the built-in palettes in two ways: one test walks the schemes and entries by index for
 * properties that hold across the whole data set, the other compares picked entries with literal
 * colours. Both reach the data through BuiltInPalette and label failures with the two name
 * functions, so a shifted row or a reordered enumerator shows up as a wrong colour, alpha or name.
 */
#include "themes/schemes/theme_palette.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Framework::Theme {
namespace {

// Unpacks 0xAARRGGBB from the top byte down, in ARGB's member order: 0x40E8C2E8 becomes alpha
// 0x40, red 0xE8, green 0xC2, blue 0xE8.
constexpr ARGB Rgb(uint32_t argb) {
    return {static_cast<uint8_t>(argb >> 24), static_cast<uint8_t>(argb >> 16),
            static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb)};
}

TEST(ThemePalette, InvariantsOfTheSevenPalettes) {
    const ThemePalette& first = BuiltInPalette(BuiltInScheme::Scheme_01_LightestGrey);
    std::set<std::string> schemeNames;
    for (size_t s = 0; s < kBuiltInSchemeCount; ++s) {
        const auto scheme = BuiltInScheme(s);
        SCOPED_TRACE(SchemeName(scheme));
        schemeNames.insert(SchemeName(scheme));
        const ThemePalette& palette = BuiltInPalette(scheme);
        static_assert(std::tuple_size_v<ThemePalette> == 40);
        for (size_t i = 0; i < kPaletteSize; ++i) {
            SCOPED_TRACE(PaletteEntryName(PaletteEntry(i)));
            // Positions in PaletteEntry: 26 is CommentStatus, 33 to 37 run from HighlightTeaser to
            // AppColorKestFaded. Inserting an enumerator before them shifts these numbers.
            const bool sharedByAll = i == 26 || (i >= 33 && i <= 37);
            if (sharedByAll) {
                EXPECT_EQ(palette[i], first[i]);
            }
            // DockerDropSurface (2) and HighlightTeaser (33) have alpha 0x40, DockerDragSurface
            // (3) has 0xBF; the other entries must be opaque.
            const bool partlyTransparent = i == 2 || i == 3 || i == 33;
            EXPECT_EQ(palette[i].a, i == 3 ? 0xBF : partlyTransparent ? 0x40 : 0xFF);
        }
    }
    // The set drops duplicates, so the sizes match only if the seven names differ.
    EXPECT_EQ(schemeNames.size(), kBuiltInSchemeCount);
}

TEST(ThemePalette, NamesAndWorkedValues) {
    using S = BuiltInScheme;
    using E = PaletteEntry;
    const struct {
        BuiltInScheme scheme;
        PaletteEntry entry;
        ARGB color;
    } cases[] = {
        {S::Scheme_03_DarkGrey, E::PrimarySurface, Rgb(0xFF383838)},
        {S::Scheme_03_DarkGrey, E::Text, Rgb(0xFFCCCCCC)},
        {S::Scheme_01_LightestGrey, E::PrimarySurface, Rgb(0xFFF4F4F4)},
        {S::Scheme_01_LightestGrey, E::Text, Rgb(0xFF000000)},
        {S::Scheme_06_Pink, E::DockerDropSurface, Rgb(0x40E8C2E8)},
        {S::Scheme_06_Pink, E::DockerDragSurface, Rgb(0xBFE8C2E8)},
        {S::Scheme_09_LightestestGrey, E::SliderOutline, Rgb(0xFFF2F2F2)},
        {S::Scheme_04_Black, E::ImageMat, Rgb(0xFF464646)},
        {S::Scheme_05_Green, E::PageMat, Rgb(0xFFFFFFFF)},
        {S::Scheme_02_MediumGrey, E::HighlightTeaser, Rgb(0x40000000)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuiltInPalette(c.scheme)[static_cast<size_t>(c.entry)], c.color)
            << SchemeName(c.scheme) << " " << PaletteEntryName(c.entry);

    EXPECT_STREQ(PaletteEntryName(E::PrimarySurface), "PrimarySurface");
    EXPECT_STREQ(PaletteEntryName(E::ImageMat), "ImageMat");
    EXPECT_STREQ(PaletteEntryName(E::SliderOutline), "SliderOutline");
    // The scheme manager overwrites the palette at these two positions when a mat colour is set.
    EXPECT_EQ(static_cast<size_t>(E::ImageMat), 31u);
    EXPECT_EQ(static_cast<size_t>(E::PageMat), 32u);
    EXPECT_STREQ(SchemeName(S::Scheme_01_LightestGrey), "Scheme_01_LightestGrey");
    // The numbers in the names are not positions.
    EXPECT_EQ(static_cast<size_t>(S::Scheme_09_LightestestGrey), 6u);
    EXPECT_STREQ(SchemeName(S::Scheme_09_LightestestGrey), "Scheme_09_LightestestGrey");
}

}  // namespace
}  // namespace Framework::Theme
