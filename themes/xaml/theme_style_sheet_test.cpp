/*
 * Checks the style sheets as text: first the layout common to all schemes, then exact pieces of
 * single ones, then which rules colour a bottom border. Each sheet is narrowed and either split by
 * Lines or searched for a piece that may span line ends, so the order and spacing of the rules are
 * tested along with the values. The counts follow the style table and the palette and change with
 * them.
 */
#include "themes/xaml/theme_style_sheet.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "themes/xaml/theme_texts.h"

namespace Framework::Theme {
namespace {

// Lossless only for characters that fit one byte; the pieces searched for are plain ASCII.
std::string Narrow(const WexoPlatform::WexoStringW& text) {
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text[i]);
    return out;
}

// Returns the lines without their feeds. For "a\nb\n" start ends at 4, the text's size; a piece
// after the last feed would not be in the result, which the expectation reports.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
        lines.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size()) << "the last line ends in a line feed";
    return lines;
}

size_t Count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

TEST(ThemeStyleSheet, EverySchemeHasOneFormAndItsCounts) {
    const std::regex colour("#[0-9a-f]{6}|transparent");
    std::string firstForm;
    for (size_t s = 0; s < kBuiltInSchemeCount; ++s) {
        const auto scheme = BuiltInScheme(s);
        SCOPED_TRACE(SchemeName(scheme));
        const std::string css = Narrow(BuiltInStyleSheet(scheme));
        EXPECT_EQ(css.find('\r'), std::string::npos);
        const std::vector<std::string> lines = Lines(css);
        ASSERT_FALSE(lines.empty());
        // One brace for *, one for p and one for each of the five paragraph classes.
        EXPECT_EQ(Count(lines[0], "}"), 7u);

        // Control rules: a selector line ending in " {", declaration lines, a closing line.
        size_t i = 1, rules = 0;
        // The inner loop leaves i on the closing line and the outer step moves past it. A palette
        // rule is a single line ending in }, so the first one ends the loop.
        for (; i < lines.size() && lines[i].ends_with(" {"); ++i, ++rules) {
            while (++i < lines.size() && lines[i] != "}") {
                EXPECT_TRUE(lines[i].starts_with("  ") && lines[i].ends_with(";")) << lines[i];
            }
        }
        EXPECT_EQ(rules, 175u);
        // 40 palette colours with a bg, a text and a border class each.
        EXPECT_EQ(lines.size() - i, 120u);
        for (; i < lines.size(); ++i)
            EXPECT_TRUE(std::regex_match(
                lines[i], std::regex(R"(\.(bg|text|border)-\w+ \{ [a-z-]+: [#0-9a-z]+; \})")))
                << lines[i];

        // Needed beside the comparison below, which blanks transparent and hex colours alike and
        // would miss one turning into the other.
        EXPECT_EQ(Count(css, "transparent"), 61u);
        // Only colour values differ between schemes.
        const std::string form = std::regex_replace(css, colour, "");
        // The first scheme's form becomes the reference for the rest.
        if (firstForm.empty()) firstForm = form;
        EXPECT_EQ(form, firstForm);
    }
}

TEST(ThemeStyleSheet, RulesOfTheForm) {
    const std::string css = Narrow(BuiltInStyleSheet(BuiltInScheme::Scheme_03_DarkGrey));
    for (const char* piece :
         {// Widths in their stored order, not the shorthand's.
          ".dialogFrame {\n  background-color: #383838;\n  border-width: 5 26 5 5;\n",
          ".groupBoxTopPortion {\n  color: #cccccc;\n  border-width: 1 1 1 0;\n}\n",
          // Selectors: capitals kept where the second letter is one, states in stem order.
          "\n.IPMainFrame {\n", "\n.IPMainFrame .frameButton {\n",
          "\n.tabStrip:focus .tab:checked:hover .closeButton:hover {\n"
          "  border-color: #2d2d2d;\n}\n",
          "\n.listHeaderItem .collapseButton:hover {\n", "\n.tabCtrlTab:checked:hover {\n",
          // Empty entries, and one with only the line under the strip.
          "\n.listHeaderItem {\n}\n", "\n.tabStrip:focus {\n  border-bottom-color: #3399ff;\n}\n",
          // Partly transparent colours lose their alpha.
          "\n.bg-HighlightTeaser { background-color: #000000; }\n"}) {
        EXPECT_NE(css.find(piece), std::string::npos) << piece;
    }
    // Includes the selectors of parts, such as .IPMainFrame .frameButton, which begin with the
    // frame's own.
    EXPECT_EQ(Count(css, ".IPMainFrame"), 6u);
    EXPECT_EQ(Count(css, ".iPMainFrame"), 0u);
}

// A piece that begins with a line feed pins its selector to the start of a line, so .toolbarButton
// cannot match at the end of a longer selector. The first piece runs on into the second line and
// thereby fixes the first table entry; the three-line DockerDropSurface piece fixes the order bg,
// text, border.
TEST(ThemeStyleSheet, WorkedValues) {
    const struct {
        BuiltInScheme scheme;
        const char* piece;
    } cases[] = {
        {BuiltInScheme::Scheme_06_Pink,
         "* { background-color: #ffffff; color: #000000; } "
         "p { color: #000000; } p.LearnMore{ color: #000000; } "
         "p.BodyHint{ color: #000000; } "
         "p.ToolNameHint{ color: #000000; } "
         "p.HelpTopicCategory{ color: #000000; } "
         "p.OnlineContent{ color: #000000; }\n.groupBoxBottomPortion {\n"},
        {BuiltInScheme::Scheme_09_LightestestGrey,
         "* { background-color: #ffffff; color: #505050; } p { color: #505050; }"},
        {BuiltInScheme::Scheme_06_Pink,
         "\n.toolbarButton {\n  border-color: transparent;\n  color: #000000;\n"
         "  border-width: 1 1 1 1;\n  background-color: transparent;\n}\n"},
        {BuiltInScheme::Scheme_09_LightestestGrey,
         "\n.toolbarButton {\n  border-color: transparent;\n  color: #505050;\n"
         "  border-width: 1 1 1 1;\n  background-color: transparent;\n}\n"},
        {BuiltInScheme::Scheme_06_Pink,
         "\n.toolbarButton:hover {\n  background-color: #e0f0ff;\n  border-color: #00adfe;\n}\n"},
        {BuiltInScheme::Scheme_09_LightestestGrey,
         "\n.toolbarButton:hover {\n  background-color: #cee3ff;\n  border-color: #cee3ff;\n}\n"},
        {BuiltInScheme::Scheme_06_Pink,
         "\n.dialogTabStrip {\n  background-color: #fff2ff;\n  border-bottom-color: #ffffff;\n}\n"},
        {BuiltInScheme::Scheme_09_LightestestGrey,
         "\n.dialogTabStrip {\n  background-color: #ffffff;\n  border-bottom-color: #f8f8f8;\n}\n"},
        {BuiltInScheme::Scheme_06_Pink,
         "\n.documentPageTabStrip .tab {\n  background-color: #fff2ff;\n"
         "  border-bottom-color: #e8c2e8;\n  color: #000000;\n}\n"},
        {BuiltInScheme::Scheme_09_LightestestGrey,
         "\n.documentPageTabStrip .tab {\n  background-color: #ffffff;\n"
         "  border-bottom-color: #fcfbfc;\n  color: #505050;\n}\n"},
        {BuiltInScheme::Scheme_06_Pink,
         "\n.bg-DockerDropSurface { background-color: #e8c2e8; }\n"
         ".text-DockerDropSurface { color: #e8c2e8; }\n"
         ".border-DockerDropSurface { border-color: #e8c2e8; }\n"},
        {BuiltInScheme::Scheme_09_LightestestGrey,
         "\n.bg-DockerDropSurface { background-color: #fcfbfc; }\n"},
        {BuiltInScheme::Scheme_09_LightestestGrey,
         "\n.border-SliderOutline { border-color: #f2f2f2; }\n"},
    };
    for (const auto& c : cases) {
        const std::string css = Narrow(BuiltInStyleSheet(c.scheme));
        EXPECT_NE(css.find(c.piece), std::string::npos) << SchemeName(c.scheme) << ": " << c.piece;
    }
    // The page line opens the sheet, and the border class of the last palette colour closes it.
    EXPECT_TRUE(Narrow(BuiltInStyleSheet(BuiltInScheme::Scheme_06_Pink)).starts_with("* {"));
    EXPECT_TRUE(Narrow(BuiltInStyleSheet(BuiltInScheme::Scheme_09_LightestestGrey))
                    .ends_with(".border-SliderOutline { border-color: #f2f2f2; }\n"));
}

// A bottom border colour has no counterpart in the dictionary. TabStrip.Focus shows it: its one
// declaration appears here as border-bottom-color, while its shape and text styles in the
// dictionary have no setters.
TEST(ThemeStyleSheet, BorderBottomColoursOnlyInTheStyleSheet) {
    const std::string css = Narrow(BuiltInStyleSheet(BuiltInScheme::Scheme_01_LightestGrey));
    std::vector<std::string> owners;
    std::string selector;
    for (const std::string& line : Lines(css)) {
        // Only a control rule's first line ends in " {", so the selector stays current until the
        // next rule; the two characters cut are that ending.
        if (line.ends_with(" {")) selector = line.substr(0, line.size() - 2);
        if (line.starts_with("  border-bottom-color: ")) owners.push_back(selector);
    }
    EXPECT_EQ(owners, (std::vector<std::string>{
                          ".dialogTabStrip", ".dockerSystemTabStripMacOS",
                          ".documentPageTabStripMacOS", ".documentPageTabStripMacOS .tab",
                          ".documentPageTabStrip", ".documentPageTabStrip .tab",
                          ".dialogTabStripMacOS", ".tabStrip", ".tabStrip:focus"}));
    // The stored sheet must equal one made afresh from the same palette.
    EXPECT_TRUE(BuiltInStyleSheet(BuiltInScheme::Scheme_01_LightestGrey) ==
                MakeThemeStyleSheet(BuiltInPalette(BuiltInScheme::Scheme_01_LightestGrey)));
}

}  // namespace
}  // namespace Framework::Theme
