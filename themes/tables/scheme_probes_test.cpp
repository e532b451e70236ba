// Single values of the built-in tables, probed through rows, states and nested arrays.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "themes/tables/scheme_tables.h"
#include "themes/tables/table_test_walk.h"
#include "themes/xaml/theme_style_table.h"

namespace Framework::Theme {
namespace {

using S = BuiltInScheme;
using R = ThemeRow;
using P = ThemePart;

enum class F {
    face,
    border,
    text,
    borderWidths,
    quad3,
    quad4,
    quad5,
    effects,
    flag2,
    borderBottom
};

std::string Text(ARGB c) {
    char out[12];
    std::snprintf(out, sizeof out, "#%02X%02X%02X%02X", c.a, c.r, c.g, c.b);
    return out;
}
std::string Text(Quad q) {
    return std::to_string(q.left) + "," + std::to_string(q.top) + "," + std::to_string(q.right) +
           "," + std::to_string(q.bottom);
}

std::string Field(const std::shared_ptr<ControlProps_>& record, F field) {
    switch (field) {
        case F::face:
            return Text(record->face);
        case F::border:
            return Text(record->border);
        case F::text:
            return Text(record->text);
        case F::borderWidths:
            return Text(record->borderWidths);
        case F::quad3:
            return Text(record->quad3);
        case F::quad4:
            return Text(record->quad4);
        case F::quad5:
            return Text(record->quad5);
        case F::effects:
            return std::to_string(record->effects);
        case F::flag2:
            return std::to_string(record->flag2);
        case F::borderBottom:
            if (KindOf(record) == RecordKind::Tab)
                return Text(static_cast<const TabProps_&>(*record).borderBottom);
            if (KindOf(record) == RecordKind::TabStrip)
                return Text(static_cast<const TabStripProps_&>(*record).borderBottom);
            return "no borderBottom";
    }
    return {};
}

struct Probe {
    BuiltInScheme scheme;
    ThemeRow row;
    uint32_t state;
    std::vector<ThemePathStep> path;
    F field;
    const char* value;
};

TEST(SchemeTables, Probes) {
    const Probe probes[] = {
        // Lightestest grey
        {S::Scheme_09_LightestestGrey, R::IPMainFrame, 0, {}, F::border, "#FFB2B2B2"},
        {S::Scheme_09_LightestestGrey, R::IPMainFrame, 0, {}, F::text, "#FF505050"},
        {S::Scheme_09_LightestestGrey, R::IPMainFrame, 16, {}, F::text, "#FF969696"},
        {S::Scheme_09_LightestestGrey,
         R::IPMainFrame,
         0,
         {{P::FrameButton, 2}},
         F::face,
         "#FFB2B2B2"},
        {S::Scheme_09_LightestestGrey,
         R::IPMainFrame,
         0,
         {{P::FrameButton, 2}},
         F::text,
         "#FFFFFFFF"},
        {S::Scheme_09_LightestestGrey, R::DialogButton, 9, {}, F::face, "#FFDCDCDC"},
        {S::Scheme_09_LightestestGrey, R::DialogButton, 9, {}, F::border, "#FFCEE3FF"},
        {S::Scheme_09_LightestestGrey, R::DialogButton, 23, {}, F::border, "#FFD0D0D0"},
        {S::Scheme_09_LightestestGrey, R::DialogTabStrip, 13, {}, F::quad4, "16,16,16,16"},
        {S::Scheme_09_LightestestGrey, R::DialogTabStrip, 13, {}, F::borderBottom, "#FFF8F8F8"},
        {S::Scheme_09_LightestestGrey, R::DialogTabStrip, 0, {{P::Tab, 5}}, F::face, "#FFF8F8F8"},
        {S::Scheme_09_LightestestGrey,
         R::DialogTabStrip,
         0,
         {{P::Tab, 5}},
         F::borderWidths,
         "1,1,1,0"},
        {S::Scheme_09_LightestestGrey, R::DialogTabStrip, 0, {{P::Tab, 5}}, F::quad5, "6,0,6,0"},
        {S::Scheme_09_LightestestGrey,
         R::DialogTabStrip,
         0,
         {{P::Tab, 5}},
         F::borderBottom,
         "#FF000000"},
        {S::Scheme_09_LightestestGrey, R::ColorSwatchButton, 2, {}, F::text, "#FF505050"},
        {S::Scheme_09_LightestestGrey, R::FlatButton, 4, {}, F::face, "#FFCEE3FF"},
        {S::Scheme_09_LightestestGrey, R::FlatButton, 4, {}, F::border, "#00000000"},
        {S::Scheme_09_LightestestGrey, R::FlatButton, 0, {}, F::face, "#00000000"},
        {S::Scheme_09_LightestestGrey,
         R::ListHeaderItem,
         0,
         {{P::CollapseButton, 2}},
         F::border,
         "#FFCEE3FF"},
        {S::Scheme_09_LightestestGrey, R::ListHeaderItem, 0, {{P::Item, 16}}, F::text, "#FFF2F2F2"},
        {S::Scheme_09_LightestestGrey, R::TabStrip, 9, {}, F::borderBottom, "#FFCEE3FF"},
        {S::Scheme_09_LightestestGrey, R::TabStrip, 9, {{P::Tab, 3}}, F::face, "#FF2D9AFF"},
        {S::Scheme_09_LightestestGrey, R::TabStrip, 9, {{P::Tab, 3}}, F::quad5, "2,0,2,0"},
        {S::Scheme_09_LightestestGrey,
         R::TabStrip,
         9,
         {{P::Tab, 3}, {P::CloseButton, 2}},
         F::border,
         "#FFFFFFFF"},
        {S::Scheme_09_LightestestGrey, R::TabStrip, 0, {}, F::borderBottom, "#FFF2F2F2"},
        {S::Scheme_09_LightestestGrey, R::TabStrip, 0, {{P::Tab, 3}}, F::face, "#FFCEE3FF"},
        {S::Scheme_09_LightestestGrey, R::SegmentMiddleButton, 4, {}, F::face, "#FFDCDCDC"},
        {S::Scheme_09_LightestestGrey, R::SegmentMiddleButton, 2, {}, F::border, "#FFDCDCDC"},
        {S::Scheme_09_LightestestGrey, R::SegmentMiddleButton, 31, {}, F::quad3, "3,3,3,3"},
        {S::Scheme_09_LightestestGrey, R::SegmentMiddleButton, 17, {}, F::quad4, "2,-1,2,-1"},
        {S::Scheme_09_LightestestGrey, R::TabCtrlTab, 3, {}, F::face, "#FFF8F8F8"},
        {S::Scheme_09_LightestestGrey, R::TabCtrlTab, 16, {}, F::text, "#FFD0D0D0"},
        {S::Scheme_09_LightestestGrey, R::StaticContentWithEffects, 1, {}, F::flag2, "1"},
        {S::Scheme_09_LightestestGrey, R::StaticContentWithEffects, 16, {}, F::flag2, "0"},
        {S::Scheme_09_LightestestGrey, R::StaticContentWithEffects, 0, {}, F::effects, "1"},
        {S::Scheme_09_LightestestGrey, R::StaticContentWithEffects, 0, {}, F::quad5, "0,0,0,0"},
        {S::Scheme_09_LightestestGrey, R::PaletteGrid, 2, {}, F::quad4, "1,1,1,1"},
        {S::Scheme_09_LightestestGrey, R::PaletteGrid, 0, {}, F::border, "#FF5A5A5A"},
        {S::Scheme_09_LightestestGrey, R::MainFrame, 0, {}, F::borderWidths, "5,26,5,5"},
        // Pink
        {S::Scheme_06_Pink, R::DialogButton, 9, {}, F::border, "#FF00ADFE"},
        {S::Scheme_06_Pink, R::DialogButton, 8, {}, F::face, "#FFF0DCF0"},
        {S::Scheme_06_Pink, R::IPMainFrame, 16, {}, F::face, "#FFFFCDFF"},
        {S::Scheme_06_Pink, R::IPMainFrame, 0, {{P::FrameButton, 18}}, F::face, "#FFF56EF5"},
        {S::Scheme_06_Pink, R::DocumentPageTabStripMacOS, 11, {{P::Tab, 5}}, F::face, "#BFE8C2E8"},
        {S::Scheme_06_Pink,
         R::DocumentPageTabStripMacOS,
         11,
         {{P::Tab, 5}},
         F::borderBottom,
         "#40E8C2E8"},
        {S::Scheme_06_Pink,
         R::DocumentPageTabStripMacOS,
         11,
         {{P::Tab, 5}, {P::CloseButton, 2}},
         F::border,
         "#FF505050"},
        {S::Scheme_06_Pink, R::ListHeaderItem, 7, {{P::CollapseButton, 2}}, F::face, "#FFE0F0FF"},
        {S::Scheme_06_Pink, R::ListHeaderItem, 7, {{P::Item, 16}}, F::text, "#FFF0DCF0"},
        {S::Scheme_06_Pink, R::GroupBoxBottomPortion, 21, {}, F::borderWidths, "1,0,1,1"},
        {S::Scheme_06_Pink, R::TabStrip, 8, {}, F::borderBottom, "#FF00ADFE"},
        {S::Scheme_06_Pink,
         R::TabStrip,
         8,
         {{P::Tab, 3}, {P::CloseButton, 2}},
         F::text,
         "#FFFFFFFF"},
        {S::Scheme_06_Pink, R::TabStrip, 0, {{P::Tab, 3}}, F::face, "#FFE0F0FF"},
        {S::Scheme_06_Pink, R::SegmentMiddleButton, 4, {}, F::face, "#FFEBC6EB"},
        {S::Scheme_06_Pink, R::SegmentMiddleButton, 2, {}, F::face, "#FFFFF2FF"},
        {S::Scheme_06_Pink, R::PaletteGrid, 2, {}, F::border, "#FFFFFFFF"},
        {S::Scheme_06_Pink, R::StaticContent, 24, {}, F::border, "#FF00ADFE"},
        {S::Scheme_06_Pink, R::StaticContent, 24, {}, F::text, "#FFD0D0D0"},
        // Dark grey
        {S::Scheme_03_DarkGrey, R::IPMainFrame, 0, {{P::FrameButton, 18}}, F::text, "#FF969696"},
        {S::Scheme_03_DarkGrey, R::DialogButton, 3, {}, F::face, "#FF003C78"},
        {S::Scheme_03_DarkGrey, R::DialogButton, 9, {}, F::face, "#FF2D2D2D"},
        {S::Scheme_03_DarkGrey, R::FlatButton, 5, {}, F::border, "#FF000000"},
        {S::Scheme_03_DarkGrey, R::FlatButton, 29, {}, F::text, "#FF505050"},
        {S::Scheme_03_DarkGrey, R::DialogTabStrip, 30, {}, F::borderBottom, "#FF2D2D2D"},
        {S::Scheme_03_DarkGrey, R::DialogTabStripMacOS, 0, {}, F::quad4, "34,14,34,14"},
        {S::Scheme_03_DarkGrey, R::DocumentPageTabStrip, 0, {{P::Tab, 4}}, F::face, "#BF232323"},
        {S::Scheme_03_DarkGrey,
         R::DocumentPageTabStrip,
         0,
         {{P::Tab, 4}},
         F::borderBottom,
         "#40232323"},
        {S::Scheme_03_DarkGrey,
         R::DocumentPageTabStrip,
         0,
         {{P::Tab, 9}, {P::CloseButton, 6}},
         F::border,
         "#FFAFAFAF"},
        {S::Scheme_03_DarkGrey, R::ListHeaderItem, 0, {{P::Item, 2}}, F::text, "#FF3399FF"},
        {S::Scheme_03_DarkGrey,
         R::ListHeaderItem,
         0,
         {{P::CollapseButton, 2}},
         F::face,
         "#FF003C78"},
        {S::Scheme_03_DarkGrey,
         R::ListHeaderItem,
         0,
         {{P::CollapseButton, 20}},
         F::text,
         "#FF2D2D2D"},
        {S::Scheme_03_DarkGrey, R::ListItem, 5, {}, F::border, "#FF0064CA"},
        {S::Scheme_03_DarkGrey, R::ListItem, 21, {}, F::text, "#FF2D2D2D"},
        {S::Scheme_03_DarkGrey, R::TabCtrlTab, 3, {}, F::face, "#FF2D2D2D"},
        {S::Scheme_03_DarkGrey, R::TabCtrlTab, 2, {}, F::border, "#FF3399FF"},
        {S::Scheme_03_DarkGrey, R::TabCtrlTab, 26, {}, F::face, "#FF383838"},
        {S::Scheme_03_DarkGrey, R::TabStrip, 9, {}, F::borderBottom, "#FF3399FF"},
        {S::Scheme_03_DarkGrey, R::TabStrip, 9, {{P::Tab, 3}}, F::text, "#FF2D2D2D"},
        {S::Scheme_03_DarkGrey,
         R::TabStrip,
         9,
         {{P::Tab, 3}, {P::CloseButton, 2}},
         F::border,
         "#FF2D2D2D"},
        {S::Scheme_03_DarkGrey, R::TabStrip, 1, {}, F::borderBottom, "#FF000000"},
        {S::Scheme_03_DarkGrey, R::TabStrip, 1, {{P::Tab, 3}}, F::face, "#FF003C78"},
        {S::Scheme_03_DarkGrey,
         R::TabStrip,
         1,
         {{P::Tab, 3}, {P::CloseButton, 2}},
         F::border,
         "#FFAFAFAF"},
        {S::Scheme_03_DarkGrey, R::TabStrip, 8, {{P::Tab, 19}}, F::face, "#FF2D9AFF"},
        {S::Scheme_03_DarkGrey,
         R::TabStrip,
         8,
         {{P::Tab, 19}, {P::CloseButton, 0}},
         F::text,
         "#FF505050"},
        {S::Scheme_03_DarkGrey,
         R::TabStrip,
         8,
         {{P::Tab, 19}, {P::CloseButton, 10}},
         F::border,
         "#FF2D2D2D"},
        {S::Scheme_03_DarkGrey, R::MainFrame, 16, {}, F::text, "#FF969696"},
        {S::Scheme_03_DarkGrey, R::StaticContentWithEffects, 9, {}, F::flag2, "1"},
        {S::Scheme_03_DarkGrey, R::StaticContentWithEffects, 8, {}, F::flag2, "0"},
        {S::Scheme_03_DarkGrey, R::StaticContentWithEffects, 1, {}, F::text, "#FF2D2D2D"},
        {S::Scheme_03_DarkGrey, R::SegmentMiddleButton, 12, {}, F::quad4, "2,-1,2,-1"},
        {S::Scheme_03_DarkGrey, R::TooltipFrame, 0, {}, F::face, "#FF2D2D2D"},
        {S::Scheme_03_DarkGrey, R::TooltipFrame, 0, {}, F::borderWidths, "1,1,1,1"},
    };
    for (const Probe& p : probes) {
        std::shared_ptr<ControlProps_> record = (*BuiltInSchemeTable(p.scheme))(p.row, p.state);
        for (const ThemePathStep& step : p.path) record = Step(record, step);
        EXPECT_EQ(Field(record, p.field), p.value)
            << SchemeName(p.scheme) << " " << RowName(p.row) << "." << p.state << " path "
            << p.path.size() << " field " << int(p.field);
    }
}

// Arrays the tables share, beyond the row groups every scheme has.
TEST(SchemeTables, SharedNestedArrays) {
    for (size_t i = 0; i < kBuiltInSchemeCount; ++i) {
        const BuiltInScheme scheme = BuiltInScheme(i);
        SCOPED_TRACE(SchemeName(scheme));
        const ThemeProps& t = *BuiltInSchemeTable(scheme);
        const auto& defaultRecord = t(R::Unnamed2, 0);
        const auto frame = [&](R row, uint32_t s) {
            return static_cast<const FrameProps_&>(*t(row, s)).frameButton;
        };
        for (uint32_t s = 0; s < kStateCount; ++s) {
            EXPECT_EQ(frame(R::PopupFrame, s), frame(R::PopupFrameWithClose, s));
            EXPECT_EQ(frame(R::PopupFrame, s), frame(R::ToolbarFrame, s));
            EXPECT_EQ(frame(R::PopupFrame, s), frame(R::ToolbarNoCaptionFrame, s));
            for (uint32_t b = 0; b < kStateCount; ++b) {
                EXPECT_EQ(frame(R::ResizablePopupFrame, s)[b], defaultRecord);
                EXPECT_EQ(frame(R::TooltipFrame, s)[b], defaultRecord);
                EXPECT_EQ(frame(R::Unnamed16, s)[b], defaultRecord);
            }
        }
        const auto strip = [&](uint32_t s) {
            return static_cast<const TabStripProps_&>(*t(R::TabStrip, s));
        };
        EXPECT_EQ(strip(0).captionBar, strip(8).captionBar);
    }
}

}  // namespace
}  // namespace Framework::Theme
