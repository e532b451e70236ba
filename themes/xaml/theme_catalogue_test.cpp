// Checks the style table against a catalogue of the expected styles written apart from it, in a
// grouped form of its own: a slip in either one fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dictionary_test_reader.h"
#include "themes/xaml/theme_texts.h"

namespace Framework::Theme {
namespace {

using ThemeTest::Setter;
using ThemeTest::Style;

// Cuts the text at each separator and keeps empty pieces, so an empty text gives one empty string
// and a text without the separator comes back whole.
std::vector<std::string> Split(const std::string& text, const std::string& by) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = text.find(by, start)) != std::string::npos; start = at + by.size())
        out.push_back(text.substr(start, at - start));
    out.push_back(text.substr(start));
    return out;
}

// What one catalogue line gives to each control it names; an entry has its Shape setters before
// the bar and its Text setters after it.
struct Group {
    std::vector<std::string> entries;              // "base F AppFrame, T | G Text"
    std::map<std::string, std::string> thickness;  // control -> value for a bare T
};

// The order list holds each control with the number of entries expected of it, in the sequence the
// dictionary must follow; the map is only searched by name.
struct Catalogue {
    std::vector<std::pair<std::string, int>> order;
    std::map<std::string, Group> groups;  // by control
};

// Reads order lines, such as "order A 3, B 1", and group lines, such as "A, B (T: A 2): entries".
// Blank lines and lines starting with # are skipped. A control named in two group lines keeps the
// later group.
Catalogue ReadCatalogue() {
    Catalogue c;
    std::ifstream in(WEXO_THEMES_TESTDATA "/catalogue.txt");
    EXPECT_TRUE(in) << "catalogue.txt";
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("order ", 0) == 0) {
            for (const std::string& item : Split(line.substr(6), ", ")) {
                const size_t space = item.rfind(' ');
                c.order.emplace_back(item.substr(0, space), std::stoi(item.substr(space + 1)));
            }
            continue;
        }
        if (line.back() == '.') line.pop_back();
        // The colon inside "(T: " must not end the head, so the search starts at the closing
        // parenthesis when there is one.
        const size_t colon =
            line.find(": ", line.find(')') == std::string::npos ? 0 : line.find(')'));
        std::string head = line.substr(0, colon);
        Group group;
        group.entries = Split(line.substr(colon + 2), "; ");
        if (const size_t paren = head.find(" (T: "); paren != std::string::npos) {
            // For the head "A (T: A 2)" of 10 characters, paren is 1; skipping 5 and leaving off
            // the closing parenthesis takes 3 characters from position 6, "A 2".
            for (const std::string& item :
                 Split(head.substr(paren + 5, head.size() - paren - 6), ", ")) {
                const size_t space = item.rfind(' ');
                group.thickness[item.substr(0, space)] = item.substr(space + 1);
            }
            head.resize(paren);
        }
        for (const std::string& control : Split(head, ", ")) c.groups[control] = group;
    }
    return c;
}

std::string ColorOf(const std::string& source, const ThemePalette& palette) {
    char out[10];
    // A quoted literal such as "#ff000000" is 11 characters with its quotes; the 9 between them
    // are used as they are.
    if (source.size() == 11 && source.front() == '"') return source.substr(1, 9);
    for (size_t i = 0; i < kPaletteSize; ++i) {
        if (source != PaletteEntryName(PaletteEntry(i))) continue;
        const ARGB c = palette[i];
        // Lower-case digits, as TextWriter writes them, because colours are compared as strings.
        std::snprintf(out, sizeof out, "#%02x%02x%02x%02x", c.a, c.r, c.g, c.b);
        return out;
    }
    ADD_FAILURE() << "unknown colour source " << source;
    return {};
}

std::vector<Setter> Setters(const std::string& list, const std::string& thickness,
                            const ThemePalette& palette) {
    // For "F AppFrame, T" the letter picks the property and the text from the third character on
    // is its source. A bare T takes the control's thickness, while "T 2" carries its own.
    std::vector<Setter> out;
    if (list == "none") return out;
    for (const std::string& item : Split(list, ", ")) {
        const std::string letter = item.substr(0, 1),
                          source = item.size() > 2 ? item.substr(2) : "";
        if (letter == "F")
            out.push_back({"Fill", ColorOf(source, palette)});
        else if (letter == "S")
            out.push_back({"Stroke", ColorOf(source, palette)});
        else if (letter == "G")
            out.push_back({"Foreground", ColorOf(source, palette)});
        else if (letter == "T")
            out.push_back({"StrokeThickness", source.empty() ? thickness : source});
        else
            ADD_FAILURE() << "unknown setter " << item;
    }
    return out;
}

std::vector<Style> Expand(const Catalogue& c, const ThemePalette& palette) {
    std::vector<Style> styles;
    for (const auto& [control, count] : c.order) {
        const auto group = c.groups.find(control);
        if (group == c.groups.end()) {
            ADD_FAILURE() << "no group holds " << control;
            continue;
        }
        EXPECT_EQ(group->second.entries.size(), static_cast<size_t>(count)) << control;
        const auto thickness = group->second.thickness.find(control);
        for (const std::string& entry : group->second.entries) {
            // In "base F AppFrame, T | G Text" space is 4 and bar 18, so the shape list is the 13
            // characters from position 5 and the text list starts at 21.
            const size_t space = entry.find(' '), bar = entry.find(" | ");
            const std::string path = entry.substr(0, space);
            const std::string stem = "Theme_" + control + (path == "base" ? "" : path);
            const std::string t =
                thickness == group->second.thickness.end() ? "" : thickness->second;
            // The pair is pushed in the order MakeThemeXaml writes it, because the test compares
            // styles by position.
            styles.push_back({stem + ".Shape", "Shape",
                              Setters(entry.substr(space + 1, bar - space - 1), t, palette)});
            styles.push_back(
                {stem + ".Text", "TextBlock", Setters(entry.substr(bar + 3), t, palette)});
        }
    }
    return styles;
}

TEST(ThemeCatalogue, EveryDictionaryHoldsTheCatalogueSetterForSetter) {
    const Catalogue catalogue = ReadCatalogue();
    ASSERT_EQ(catalogue.order.size(), 39u);
    for (size_t s = 0; s < kBuiltInSchemeCount; ++s) {
        const auto scheme = BuiltInScheme(s);
        SCOPED_TRACE(SchemeName(scheme));
        const std::vector<Style> expected = Expand(catalogue, BuiltInPalette(scheme));
        const WexoPlatform::WexoStringW& text = BuiltInThemeXaml(scheme);
        const ThemeTest::Dictionary d =
            ThemeTest::ReadDictionary({text.GetString(), static_cast<size_t>(text.GetLength())});
        ASSERT_EQ(d.error, "");
        // A differing count stops the test here, since the loop below indexes both lists by the
        // same i.
        ASSERT_EQ(d.styles.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(d.styles[i].key, expected[i].key) << "style " << i;
            EXPECT_EQ(d.styles[i].type, expected[i].type) << expected[i].key;
            EXPECT_EQ(d.styles[i].setters, expected[i].setters) << expected[i].key;
        }
    }
}

}  // namespace
}  // namespace Framework::Theme
