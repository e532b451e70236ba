// Relations between the built-in scheme tables: rows that are the very maps of another scheme,
// one scheme's records standing wherever another's do, and a whole scheme as a recolouring of
// another. Walking two tables side by side covers every combined state, nested ones included.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/table_test_walk.h"
#include "themes/tables/scheme_tables.h"

namespace Framework::Theme {
namespace {

using S = BuiltInScheme;
using R = ThemeRow;
using P = ThemePart;

// Where a pair of records stands: its row, and the part array it was reached through (none for
// the row's own record).
struct Place {
    ThemeRow row;
    bool inPart;
    ThemePart part;
};

using Visit = std::function<void(const std::shared_ptr<ControlProps_>& from,
                                 const std::shared_ptr<ControlProps_>& to, Place)>;

void WalkPair(const std::shared_ptr<ControlProps_>& from, const std::shared_ptr<ControlProps_>& to,
              Place place, const Visit& visit,
              std::set<std::tuple<const void*, const void*, int>>& seen) {
    const int at = place.inPart ? static_cast<int>(place.part) : -1;
    if (!seen.emplace(from.get(), to.get(), at).second) return;
    visit(from, to, place);
    ASSERT_EQ(KindOf(from), KindOf(to)) << RowName(place.row);
    for (ThemePart part : PartsOf(KindOf(from)))
        for (uint8_t s = 0; s < kStateCount; ++s)
            WalkPair(Step(from, {part, s}), Step(to, {part, s}), {place.row, true, part}, visit,
                     seen);
}

// Visits each distinct pair of records that stand in one place of both tables, at every depth.
void WalkTogether(const ThemeProps& from, const ThemeProps& to, const Visit& visit) {
    std::set<std::tuple<const void*, const void*, int>> seen;
    for (size_t row = 0; row < kRowCount; ++row)
        for (size_t s = 0; s < kStateCount; ++s)
            WalkPair(from(ThemeRow(row), s), to(ThemeRow(row), s), {ThemeRow(row), false, {}},
                     visit, seen);
}

const ThemeProps& Table(BuiltInScheme scheme) { return *BuiltInSchemeTable(scheme); }

std::string Text(ARGB c) {
    char out[12];
    std::snprintf(out, sizeof out, "#%02X%02X%02X%02X", c.a, c.r, c.g, c.b);
    return out;
}

ARGB Color(uint32_t argb) {
    return {static_cast<uint8_t>(argb >> 24), static_cast<uint8_t>(argb >> 16),
            static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb)};
}

TEST(SchemeRelations, RowsThatHoldTheMapsOfLightestGrey) {
    const struct {
        BuiltInScheme scheme;
        std::set<int> rows;
    } cases[] = {
        {S::Scheme_02_MediumGrey, {0,  1,  2,  3,  4,  6,  14, 16, 17, 18, 19, 20, 22,
                                   24, 26, 27, 31, 32, 34, 35, 36, 37, 38, 44, 45}},
        {S::Scheme_05_Green, {2, 4, 16, 17, 18, 19, 20, 22, 27, 32, 34, 35, 36, 37, 38, 44}},
        {S::Scheme_04_Black, {2, 4, 16, 20, 22, 32, 34}},
    };
    const ThemeProps& light = Table(S::Scheme_01_LightestGrey);
    for (const auto& c : cases) {
        const ThemeProps& other = Table(c.scheme);
        std::set<int> same;
        for (size_t row = 0; row < kRowCount; ++row) {
            bool all = true;
            for (size_t s = 0; s < kStateCount; ++s)
                all = all && other(ThemeRow(row), s) == light(ThemeRow(row), s);
            if (all) same.insert(static_cast<int>(row));
        }
        EXPECT_EQ(same, c.rows) << SchemeName(c.scheme);
    }
}

// Wherever a Lightest-grey record stands, the other scheme has one record of its own: the
// rules have one shape, label for label. Green gives two pairs of labels one record each.
TEST(SchemeRelations, SchemesShareTheShapeOfLightestGrey) {
    const struct {
        BuiltInScheme scheme;
        size_t images;
    } cases[] = {
        {S::Scheme_02_MediumGrey, 132},
        {S::Scheme_04_Black, 132},
        {S::Scheme_05_Green, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SchemeName(c.scheme));
        std::map<const ControlProps_*, const ControlProps_*> image;
        WalkTogether(Table(S::Scheme_01_LightestGrey), Table(c.scheme),
                     [&](const auto& from, const auto& to, Place place) {
                         const auto [at, fresh] = image.emplace(from.get(), to.get());
                         EXPECT_EQ(at->second, to.get()) << RowName(place.row);
                         EXPECT_EQ(from->borderWidths, to->borderWidths);
                         EXPECT_EQ(from->quad3, to->quad3);
                         EXPECT_EQ(from->quad4, to->quad4);
                         EXPECT_EQ(from->quad5, to->quad5);
                         EXPECT_EQ(from->effects, to->effects);
                         EXPECT_EQ(from->flag2, to->flag2);
                     });
        EXPECT_EQ(image.size(), 132u);
        std::set<const ControlProps_*> distinct;
        for (const auto& [from, to] : image) distinct.insert(to);
        EXPECT_EQ(distinct.size(), c.images);
    }
}

ARGB BorderBottom(const std::shared_ptr<ControlProps_>& r) {
    switch (KindOf(r)) {
        case RecordKind::Tab:
            return static_cast<const TabProps_&>(*r).borderBottom;
        case RecordKind::TabStrip:
            return static_cast<const TabStripProps_&>(*r).borderBottom;
        default:
            return {};
    }
}

// Black is Lightest-grey with one palette colour for another, except where the colour stays.
TEST(SchemeRelations, BlackRecoloursLightestGrey) {
    static const std::map<uint32_t, uint32_t> colours = {
        {0xFFF4F4F4, 0xFF232323}, {0xFFFAFAFA, 0xFF1E1E1E}, {0xFFFFFFFF, 0xFF0F0F0F},
        {0xFFEAEAEA, 0xFF323232}, {0xFFD8D8D8, 0xFF464646}, {0xFFB2B2B2, 0xFF5A5A5A},
        {0xFFD0D0D0, 0xFF505050}, {0xFF505050, 0xFFAFAFAF}, {0xFF787878, 0xFFA0A0A0},
        {0xFF000000, 0xFFCCCCCC}, {0xFFE0F0FF, 0xFF003C78}, {0xFFCEE3FF, 0xFF00468C},
        {0xFF00ADFE, 0xFF3399FF}, {0xBFD5D4D5, 0xBF1E1E1E}, {0x40D5D4D5, 0x401E1E1E},
    };
    enum Field { kFace, kBorder, kText, kBottom };
    const auto kept = [](Field field, ARGB colour, Place place, RecordKind kind) {
        switch (place.row) {
            case R::GroupBox:
            case R::GroupBoxBottomPortion:
            case R::GroupBoxTopPortion:
                return field == kFace || field == kBorder;
            case R::PaletteGrid:
                return field == kText;
            case R::ListHeaderItem:
                return !place.inPart;
            case R::DialogTabStrip:
            case R::DialogTabStripMacOS:
            case R::DockerSystemTabStripMacOS:
            case R::DocumentPageTabStrip:
            case R::DocumentPageTabStripMacOS:
            case R::TabStrip: {
                // Black borders, texts of strips and caption bars, extra colours of tabs.
                const bool strip =
                    kind == RecordKind::TabStrip || (place.inPart && place.part == P::CaptionBar);
                return colour == Color(0xFF000000) &&
                       (field == kBorder || (field == kText && strip) ||
                        (field == kBottom && kind == RecordKind::Tab));
            }
            default:
                return false;
        }
    };
    std::set<const ControlProps_*> same;
    WalkTogether(Table(S::Scheme_01_LightestGrey), Table(S::Scheme_04_Black),
                 [&](const auto& from, const auto& to, Place place) {
                     if (from == to) {
                         same.insert(from.get());
                         return;
                     }
                     const RecordKind kind = KindOf(from);
                     const auto check = [&](Field field, ARGB light, ARGB black) {
                         const uint32_t argb = static_cast<uint32_t>(light.a) << 24 |
                                               light.r << 16 | light.g << 8 | light.b;
                         const auto it = colours.find(argb);
                         const ARGB expected =
                             it == colours.end() || kept(field, light, place, kind)
                                 ? light
                                 : Color(it->second);
                         EXPECT_EQ(Text(black), Text(expected))
                             << RowName(place.row) << (place.inPart ? " part " : " ")
                             << static_cast<int>(place.part) << " field " << field << " from "
                             << Text(light);
                     };
                     check(kFace, from->face, to->face);
                     check(kBorder, from->border, to->border);
                     check(kText, from->text, to->text);
                     check(kBottom, BorderBottom(from), BorderBottom(to));
                 });
    // The records the two schemes share where they stand: the default record, the default
    // frame record, the disabled frame button, the blank close button and the plain tab of
    // DialogTabStripMacOS.
    const ThemeProps& light = Table(S::Scheme_01_LightestGrey);
    EXPECT_EQ(
        same,
        (std::set<const ControlProps_*>{
            light(R::Unnamed2, 0).get(),
            light(R::Unnamed16, 0).get(),
            Navigate(light, R::MainFrame, 0, std::vector<ThemePathStep>{{P::FrameButton, 16}})
                .get(),
            Navigate(light, R::DockerSystemTabStripMacOS, 0,
                     std::vector<ThemePathStep>{{P::Tab, 0}, {P::CloseButton, 0}})
                .get(),
            Navigate(light, R::DialogTabStripMacOS, 0, std::vector<ThemePathStep>{{P::Tab, 0}})
                .get(),
        }));
}

}  // namespace
}  // namespace Framework::Theme
