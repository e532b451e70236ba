/*
 * Checks the XAML dictionaries of all seven built-in schemes as text. Each comes from
 * BuiltInThemeXaml and is either parsed by ReadDictionary into styles and brushes or narrowed to a
 * std::string for searching. The tests go from the form shared by the schemes (length, counts,
 * keys) through hand-written styles of single schemes to an outside XML parser, and end with the
 * identity of the stored strings. The expected totals follow the style table and the palette, so a
 * new entry, declaration or colour means changing them.
 */
#include "themes/xaml/theme_dictionary.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "tests/dictionary_test_reader.h"
#include "tests/temp_dir.h"
#include "themes/xaml/theme_texts.h"

namespace Framework::Theme {
namespace {

using ThemeTest::ReadDictionary;
using ThemeTest::Setter;

// The numbers in the names skip from 06 to 09, so they do not give the enumerator's value. A new
// scheme must be added here by hand.
constexpr BuiltInScheme kSchemes[] = {
    BuiltInScheme::Scheme_01_LightestGrey,    BuiltInScheme::Scheme_02_MediumGrey,
    BuiltInScheme::Scheme_03_DarkGrey,        BuiltInScheme::Scheme_04_Black,
    BuiltInScheme::Scheme_05_Green,           BuiltInScheme::Scheme_06_Pink,
    BuiltInScheme::Scheme_09_LightestestGrey,
};

std::string Narrow(const WexoPlatform::WexoStringW& text) {
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text[i]);
    return out;
}

// XAML puts alpha first: a=0x40, r=0xe8, g=0xc2, b=0xe8 gives "#40e8c2e8". The buffer holds
// exactly that, one # and eight digits, plus the terminating null.
std::string Hex8(ARGB c) {
    char out[10];
    std::snprintf(out, sizeof out, "#%02x%02x%02x%02x", c.a, c.r, c.g, c.b);
    return out;
}

TEST(ThemeDictionary, EverySchemeHasOneFormAndItsCounts) {
    for (BuiltInScheme scheme : kSchemes) {
        SCOPED_TRACE(SchemeName(scheme));
        const WexoPlatform::WexoStringW& text = BuiltInThemeXaml(scheme);
        const std::string narrow = Narrow(text);
        // One length fits every scheme, since a colour takes nine characters whatever its value,
        // even when fully transparent (#00000000).
        EXPECT_EQ(text.GetLength(), 72758);
        for (int32_t i = 0; i < text.GetLength(); ++i)
            ASSERT_TRUE(text[i] >= 0x20 && text[i] < 0x7f) << "character " << i;
        EXPECT_EQ(narrow.rfind(ThemeTest::kStartTag, 0), 0u);
        EXPECT_TRUE(narrow.ends_with("</ResourceDictionary>"));

        const ThemeTest::Dictionary d =
            ReadDictionary({text.GetString(), static_cast<size_t>(text.GetLength())});
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(d.styles.size(), 350u);
        EXPECT_EQ(d.brushes.size(), 40u);

        std::set<std::string> keys;
        std::map<std::string, int> setters, empty;
        for (const ThemeTest::Style& s : d.styles) {
            keys.insert(s.key);
            const bool shape = s.key.ends_with(".Shape");
            ASSERT_TRUE(shape || s.key.ends_with(".Text")) << s.key;
            EXPECT_EQ(s.type, shape ? "Shape" : "TextBlock") << s.key;
            if (s.setters.empty()) ++empty[s.type];
            for (const Setter& setter : s.setters) {
                ++setters[setter.property];
                // Works in both directions: a shape style must not set Foreground, and a text
                // style must set nothing else.
                EXPECT_EQ(shape, setter.property != "Foreground") << s.key;
            }
        }
        for (const ThemeTest::Brush& b : d.brushes) keys.insert(b.key);
        // 350 styles and 40 brushes; a key used twice would make the set smaller.
        EXPECT_EQ(keys.size(), 390u);
        EXPECT_EQ(
            setters,
            (std::map<std::string, int>{
                {"Fill", 121}, {"Stroke", 91}, {"StrokeThickness", 36}, {"Foreground", 115}}));
        // 32 of the 175 shape styles are empty. With 60 of the text styles empty, the other 115
        // share 115 Foreground setters, which is exactly one each.
        EXPECT_EQ(empty, (std::map<std::string, int>{{"Shape", 32}, {"TextBlock", 60}}));

        const ThemePalette& palette = BuiltInPalette(scheme);
        // Brushes come in palette order, so position i in the dictionary is also the palette
        // index.
        for (size_t i = 0; i < kPaletteSize; ++i) {
            EXPECT_EQ(d.brushes[i].key,
                      std::string("Theme_") + PaletteEntryName(PaletteEntry(i)) + "Brush");
            EXPECT_EQ(d.brushes[i].color, Hex8(palette[i]));
        }
    }
}

TEST(ThemeDictionary, SchemesDifferOnlyInColours) {
    // Blanking each #aarrggbb leaves the bare form of a text, which has to be the same for every
    // scheme; a key, an order or a stroke width that varied would show up.
    const std::regex colour("#[0-9a-f]{8}");
    const std::string first = std::regex_replace(Narrow(BuiltInThemeXaml(kSchemes[0])), colour, "");
    // Shows that the pattern does take colours out: after blanking, a brush is left with an empty
    // Color.
    EXPECT_NE(first.find("Color=\"\""), std::string::npos);
    for (BuiltInScheme scheme : kSchemes) {
        SCOPED_TRACE(SchemeName(scheme));
        EXPECT_EQ(std::regex_replace(Narrow(BuiltInThemeXaml(scheme)), colour, ""), first);
    }
}

// Setters are compared as ordered lists, and their order is that of the entry's declarations.
// ToolbarButton declares border colour, text colour, border widths and face, so its shape style
// has Stroke, StrokeThickness, Fill, and the text colour goes to the text style.
TEST(ThemeDictionary, WorkedStyles) {
    using S = BuiltInScheme;
    const Setter transparentStroke{"Stroke", "#00000000"}, transparentFill{"Fill", "#00000000"};
    const struct {
        BuiltInScheme scheme;
        const char* key;
        std::vector<Setter> setters;
    } cases[] = {
        {S::Scheme_06_Pink,
         "Theme_ToolbarButton.Shape",
         {transparentStroke, {"StrokeThickness", "1"}, transparentFill}},
        {S::Scheme_09_LightestestGrey,
         "Theme_ToolbarButton.Shape",
         {transparentStroke, {"StrokeThickness", "1"}, transparentFill}},
        {S::Scheme_06_Pink, "Theme_ToolbarButton.Text", {{"Foreground", "#ff000000"}}},
        {S::Scheme_09_LightestestGrey, "Theme_ToolbarButton.Text", {{"Foreground", "#ff505050"}}},
        {S::Scheme_06_Pink,
         "Theme_ToolbarButton.Checked.Shape",
         {{"Fill", "#ffffffff"}, {"Stroke", "#fff56ef5"}}},
        {S::Scheme_09_LightestestGrey,
         "Theme_ToolbarButton.Checked.Shape",
         {{"Fill", "#ffdcdcdc"}, {"Stroke", "#fff2f2f2"}}},
        {S::Scheme_06_Pink,
         "Theme_ToolbarButton.Hover.Shape",
         {{"Fill", "#ffe0f0ff"}, {"Stroke", "#ff00adfe"}}},
        {S::Scheme_09_LightestestGrey,
         "Theme_ToolbarButton.Hover.Shape",
         {{"Fill", "#ffcee3ff"}, {"Stroke", "#ffcee3ff"}}},
        {S::Scheme_06_Pink, "Theme_ToolbarButton.Active.Shape", {{"Fill", "#ffcee3ff"}}},
        {S::Scheme_06_Pink, "Theme_ToolbarButton.Focus.Shape", {{"Stroke", "#ff00adfe"}}},
        {S::Scheme_09_LightestestGrey,
         "Theme_ToolbarButton.Focus.Shape",
         {{"Stroke", "#ffcee3ff"}}},
        {S::Scheme_06_Pink,
         "Theme_ToolbarButton.Disabled.Shape",
         {transparentFill, transparentStroke}},
        {S::Scheme_09_LightestestGrey,
         "Theme_ToolbarButton.Disabled.Text",
         {{"Foreground", "#ffd0d0d0"}}},
        {S::Scheme_06_Pink, "Theme_ToolbarButton.Checked.Text", {}},
        {S::Scheme_06_Pink, "Theme_ToolbarButton.Hover.Text", {}},
        {S::Scheme_03_DarkGrey,
         "Theme_ListItem.Checked.Shape",
         {{"Fill", "#ff003c78"}, {"Stroke", "#ff0064ca"}}},
        // The thickness is the left width alone.
        {S::Scheme_01_LightestGrey,
         "Theme_DialogFrame.Shape",
         {{"Fill", "#ffffffff"}, {"StrokeThickness", "5"}, {"Stroke", "#ffb2b2b2"}}},
        {S::Scheme_01_LightestGrey,
         "Theme_ToolbarNoCaptionFrame.Shape",
         {{"Fill", "#fff4f4f4"}, {"StrokeThickness", "20"}, {"Stroke", "#ffb2b2b2"}}},
        {S::Scheme_03_DarkGrey,
         "Theme_IPMainFrame.Shape",
         {{"Fill", "#ff383838"}, {"StrokeThickness", "0"}, {"Stroke", "#ff5a5a5a"}}},
        {S::Scheme_01_LightestGrey,
         "Theme_PaletteGrid.Shape",
         {{"Fill", "#ff505050"}, {"Stroke", "#ff5a5a5a"}}},
        {S::Scheme_01_LightestGrey,
         "Theme_PaletteGrid.Hover.Shape",
         {{"Fill", "#ff505050"}, {"Stroke", "#ffffffff"}, {"StrokeThickness", "1"}}},
        // Entries without declarations, and one with only a style-sheet colour.
        {S::Scheme_05_Green, "Theme_ListHeaderItem.Shape", {}},
        {S::Scheme_05_Green, "Theme_ListHeaderItem.Text", {}},
        {S::Scheme_05_Green, "Theme_TabStrip.Focus.Shape", {}},
        {S::Scheme_05_Green, "Theme_TabStrip.Focus.Text", {}},
        {S::Scheme_05_Green,
         "Theme_TabStrip_Tab.Checked_CloseButton.Text",
         {{"Foreground", "#ff000000"}}},
        {S::Scheme_04_Black,
         "Theme_TabStrip.Focus_Tab.Checked.Hover.Shape",
         {{"Fill", "#ff2d9aff"}}},
        {S::Scheme_04_Black,
         "Theme_TabCtrlTab.Checked.Hover.Shape",
         {{"Fill", "#ff0f0f0f"}, {"Stroke", "#ff5a5a5a"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(SchemeName(c.scheme)) + " " + c.key);
        const WexoPlatform::WexoStringW& text = BuiltInThemeXaml(c.scheme);
        const ThemeTest::Dictionary d =
            ReadDictionary({text.GetString(), static_cast<size_t>(text.GetLength())});
        auto style = std::find_if(d.styles.begin(), d.styles.end(),
                                  [&](const ThemeTest::Style& s) { return s.key == c.key; });
        // Tells a missing style from an empty one: the cases with {} need the key to be there with
        // no setters. The iterator is also dereferenced next.
        ASSERT_NE(style, d.styles.end());
        EXPECT_EQ(style->setters, c.setters);
    }
}

// The dictionary keeps alpha where the style sheet drops it: this drop surface is #40e8c2e8 here,
// about a quarter opaque, and #e8c2e8 in the CSS.
TEST(ThemeDictionary, PartlyTransparentBrushesKeepTheirAlpha) {
    const std::string pink = Narrow(BuiltInThemeXaml(BuiltInScheme::Scheme_06_Pink));
    EXPECT_NE(
        pink.find("<SolidColorBrush x:Key=\"Theme_DockerDropSurfaceBrush\" Color=\"#40e8c2e8\"/>"),
        std::string::npos);
    EXPECT_NE(
        pink.find("<SolidColorBrush x:Key=\"Theme_DockerDragSurfaceBrush\" Color=\"#bfe8c2e8\"/>"),
        std::string::npos);
}

// Returns xmllint's exit code, 0 for well-formed input, or -1 when the process did not exit
// normally. Without xmllint on the machine the shell reports 127, so the test below fails and is
// not skipped. Messages go to /dev/null; only the code counts.
int XmllintStatus(const std::filesystem::path& file) {
    const std::string command = "xmllint --noout '" + file.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ThemeDictionary, EveryTextIsWellFormedXml) {
    WexoTest::TempDir dir;
    for (BuiltInScheme scheme : kSchemes) {
        SCOPED_TRACE(SchemeName(scheme));
        EXPECT_EQ(XmllintStatus(dir.Write("scheme.xaml", Narrow(BuiltInThemeXaml(scheme)))), 0);
    }
    // The check can fail: the same text without its last character is refused.
    std::string broken = Narrow(BuiltInThemeXaml(kSchemes[0]));
    broken.pop_back();
    EXPECT_NE(XmllintStatus(dir.Write("broken.xaml", broken)), 0);
}

// A second call must give the same object and the same buffer, so callers can hold on to the
// reference. Comparing with a fresh MakeThemeXaml shows that the stored text is the one this
// palette produces.
TEST(ThemeDictionary, MadeOnceAndShared) {
    for (BuiltInScheme scheme : kSchemes) {
        SCOPED_TRACE(SchemeName(scheme));
        const WexoPlatform::WexoStringW& text = BuiltInThemeXaml(scheme);
        EXPECT_EQ(&BuiltInThemeXaml(scheme), &text);
        EXPECT_EQ(BuiltInThemeXaml(scheme).GetString(), text.GetString());
        EXPECT_TRUE(text == MakeThemeXaml(BuiltInPalette(scheme)));
        // Copying the string shares its characters: both objects point at one buffer, so a
        // 72758-character text is not duplicated when passed by value.
        const WexoPlatform::WexoStringW copy = text;
        EXPECT_EQ(copy.GetString(), text.GetString());
    }
    // The named accessors must lead to the very same objects, including the one whose number, 09,
    // is not its array index.
    EXPECT_EQ(&kstrThemeXaml_Scheme_01_LightestGrey(),
              &BuiltInThemeXaml(BuiltInScheme::Scheme_01_LightestGrey));
    EXPECT_EQ(&kstrThemeXaml_Scheme_06_Pink(), &BuiltInThemeXaml(BuiltInScheme::Scheme_06_Pink));
    EXPECT_EQ(&kstrThemeXaml_Scheme_09_LightestestGrey(),
              &BuiltInThemeXaml(BuiltInScheme::Scheme_09_LightestestGrey));
}

}  // namespace
}  // namespace Framework::Theme
