// Single values of the built-in tables, probed through rows, states and nested arrays.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/table_test_walk.h"
#include "themes/tables/scheme_tables.h"
#include "themes/xaml/theme_style_table.h"

namespace Framework::Theme {
namespace {

using S = BuiltInScheme;
using R = ThemeRow;
using P = ThemePart;

// Selects one field of a record, so an expected value can sit in a plain table beside the place it
// belongs to. Field() turns the selector and a record into text, and both value tests compare that
// text. A new enumerator needs a case in Field(), and a word in the map of CheckFields() if the
// cases there are to use it. Failures in Probes print the enumerator as a number counted from 0,
// so face is 0 and borderBottom is 9; inserting one in the middle shifts those numbers.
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

// Writes a colour as "#" and two upper-case hex digits for each channel, alpha first, the same
// form the expected values use. Because alpha is part of the text, #00000000 and #FF000000 count
// as different values.
std::string Text(ARGB c) {
    // The text takes nine characters and a terminator, ten bytes in all, so twelve are enough
    // while each channel fits in two hex digits.
    char out[12];
    std::snprintf(out, sizeof out, "#%02X%02X%02X%02X", c.a, c.r, c.g, c.b);
    return out;
}
// Writes the four sides in the order left, top, right, bottom, so "5,26,5,5" has 26 at the top.
// Negative sides keep their sign, as in "2,-1,2,-1". There must be no blank after the commas:
// CheckFields() splits its input at white space and would otherwise see one value as several
// words.
std::string Text(Quad q) {
    return std::to_string(q.left) + "," + std::to_string(q.top) + "," + std::to_string(q.right) +
           "," + std::to_string(q.bottom);
}

// Reads one field as text, which lets colours, quads and numbers share one expected-value column
// and makes a failed comparison readable. The record must not be null, since every case
// dereferences it; CheckFields() asserts that before it calls here.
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
        // The numeric fields come out as decimal digits, which is why the tables expect "1" or "0"
        // for effects and flag2.
        case F::effects:
            return std::to_string(record->effects);
        case F::flag2:
            return std::to_string(record->flag2);
        case F::borderBottom:
            // Of the fields selected here, this one is read from the derived Tab and TabStrip
            // records instead of the common base. The static_cast checks nothing at run time, so
            // the kind has to be tested first; casting a record of another kind would read memory
            // that is not a borderBottom.
            if (KindOf(record) == RecordKind::Tab)
                return Text(static_cast<const TabProps_&>(*record).borderBottom);
            if (KindOf(record) == RecordKind::TabStrip)
                return Text(static_cast<const TabStripProps_&>(*record).borderBottom);
            // A record of any other kind yields a text that no colour can equal, so asking for
            // this field in the wrong place shows up as a failed comparison with a readable
            // reason.
            return "no borderBottom";
    }
    // Reached only with a value outside the enumerators, as each of them returns above. Leaving
    // out a default label lets compilers that check switches over enums point at a forgotten case.
    return {};
}

// One expected value and the way to it: a scheme's table, a cell given by row and state, then the
// steps into nested arrays. The entries are filled by position, so the order of the members is
// part of the table's format.
struct Probe {
    BuiltInScheme scheme;
    ThemeRow row;
    uint32_t state;
    // Empty for the cell's own record. Otherwise each step names a part array of the record
    // reached so far and the state to pick in it, so the steps apply from the outside in.
    std::vector<ThemePathStep> path;
    F field;
    // Must match the output of Field() to the character, including upper-case hex digits. The
    // other side of the comparison is a std::string, so the contents are compared and not the
    // pointers.
    const char* value;
};

// Checks single fields one by one, walking each path with Step() itself. The state of the row and
// the state of a part are independent: TabStrip in state 9 with {Tab, 3}, {CloseButton, 2} takes
// the cell for 9, then entry 3 of its tabs, then entry 2 of that tab's close buttons, and expects
// a border of #FFFFFFFF in the Lightestest grey table.
TEST(SchemeTables, Probes) {
    // Several entries come in pairs that differ in one state only, to show which state decides. In
    // Lightestest grey {Tab, 3} has the face #FF2D9AFF under TabStrip 9 but #FFCEE3FF under
    // TabStrip 0, so a nested array depends on the cell around it. For StaticContentWithEffects
    // flag2 is 1 in states 1 and 9 (8 + 1), and 0 in 8 and 16, so it follows the 1 in the sum.
    // Keep both halves of such a pair when changing values.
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
        // A copy of the shared pointer, so the walk below reassigns a local variable and leaves
        // the table's cell as it is.
        std::shared_ptr<ControlProps_> record = (*BuiltInSchemeTable(p.scheme))(p.row, p.state);
        // Each step starts from the record the last one returned, so the order of the path
        // matters. With an empty path the loop does nothing and the cell's own record is tested.
        for (const ThemePathStep& step : p.path) record = Step(record, step);
        // EXPECT rather than ASSERT, so one wrong value does not hide those after it. The message
        // gives only the length of the path and the number of the field; together with the
        // expected value that gtest prints, they lead back to the entry.
        EXPECT_EQ(Field(record, p.field), p.value)
            << SchemeName(p.scheme) << " " << RowName(p.row) << "." << p.state << " path "
            << p.path.size() << " field " << static_cast<int>(p.field);
    }
}

// Arrays the tables share, beyond the row groups every scheme has.
TEST(SchemeTables, SharedNestedArrays) {
    // Runs over every built-in scheme, so an array shared in some schemes only would fail here.
    // The cast from the index relies on the enumerators being numbered from 0 without gaps.
    for (size_t i = 0; i < kBuiltInSchemeCount; ++i) {
        const BuiltInScheme scheme = BuiltInScheme(i);
        // Adds the scheme's name to each failure inside this turn of the loop; the comparisons
        // below carry no message of their own.
        SCOPED_TRACE(SchemeName(scheme));
        const ThemeProps& t = *BuiltInSchemeTable(scheme);
        // The single record that the button arrays of three frame rows are compared with further
        // down. It is taken from the same scheme's table as they are.
        const auto& defaultRecord = t(R::Unnamed2, 0);
        // Fetches the button array of one frame cell. The cast is unchecked, so pass only rows
        // whose records are FrameProps_.
        const auto frame = [&](R row, uint32_t s) {
            return static_cast<const FrameProps_&>(*t(row, s)).frameButton;
        };
        for (uint32_t s = 0; s < kStateCount; ++s) {
            // PopupFrame is the common side of these three comparisons, so together they show that
            // all four rows have equal button arrays in the same state s. Nothing is claimed here
            // about arrays in different states.
            EXPECT_EQ(frame(R::PopupFrame, s), frame(R::PopupFrameWithClose, s));
            EXPECT_EQ(frame(R::PopupFrame, s), frame(R::ToolbarFrame, s));
            EXPECT_EQ(frame(R::PopupFrame, s), frame(R::ToolbarNoCaptionFrame, s));
            for (uint32_t b = 0; b < kStateCount; ++b) {
                // These three rows have no button look of their own: every entry, in every state
                // of the frame, must be the default record itself. The comparison is between
                // shared pointers, so a separate record with the same colours would fail.
                EXPECT_EQ(frame(R::ResizablePopupFrame, s)[b], defaultRecord);
                EXPECT_EQ(frame(R::TooltipFrame, s)[b], defaultRecord);
                EXPECT_EQ(frame(R::Unnamed16, s)[b], defaultRecord);
            }
        }
        // Returns a copy of the strip record, which lives to the end of the comparison that uses
        // it. As with frame, the cast is valid only because the row is known to hold strip
        // records.
        const auto strip = [&](uint32_t s) {
            return static_cast<const TabStripProps_&>(*t(R::TabStrip, s));
        };
        // The strips in states 0 and 8 are different records, for example with the bottom colours
        // #FFC4B9FF and #FF00ADFE in Green, yet their caption bars must be equal. A change that
        // gives state 8 its own caption bars breaks this.
        EXPECT_EQ(strip(0).captionBar, strip(8).captionBar);
    }
}

// A cell or a record inside one, and the fields it must hold ("face #FFCEE3FF quad4 1,1,1,1").
struct Expect {
    BuiltInScheme scheme;
    ThemeRow row;
    uint32_t state;
    std::vector<ThemePathStep> path;
    // Pairs of a field word and its value, separated by blanks and in any order. Only the fields
    // named are checked, so a case can leave out what it makes no claim about. The words are the
    // keys of the map in CheckFields(), where borderWidths is "widths" and borderBottom is
    // "bottom".
    const char* fields;
};

// Finds the record of one case and compares each field listed for it. It returns void because the
// ASSERT macros leave the function with a plain return; that ends this case only, and the caller
// goes on to the next.
void CheckFields(const Expect& e) {
    // Static, so the map is built once for all the cases. It is the only link between the words in
    // the case tables and the enumerators.
    static const std::map<std::string, F> names = {
        {"face", F::face},           {"border", F::border},   {"text", F::text},
        {"widths", F::borderWidths}, {"quad3", F::quad3},     {"quad4", F::quad4},
        {"quad5", F::quad5},         {"effects", F::effects}, {"flag2", F::flag2},
        {"bottom", F::borderBottom}};
    // Does in one call what Probes does with its loop over Step(): take the cell for row and
    // state, then follow the path.
    const std::shared_ptr<ControlProps_> record =
        Navigate(*BuiltInSchemeTable(e.scheme), e.row, e.state, e.path);
    // Built before the first check so that every failure about the record can name its place. For
    // TabStrip in state 8 with {Tab, 3} it reads as the scheme, the row, ".8", then " part " with
    // the number of the part and ".3".
    std::string where =
        std::string(SchemeName(e.scheme)) + " " + RowName(e.row) + "." + std::to_string(e.state);
    for (const ThemePathStep& step : e.path)
        where += " part " + std::to_string(static_cast<int>(step.part)) + "." +
                 std::to_string(step.state);
    // Has to come before the loop, because Field() dereferences the record without a test.
    ASSERT_NE(record, nullptr) << where;
    std::istringstream in(e.fields);
    std::string name, value;
    // Takes two words per turn and stops when either read fails, so each name must be followed by
    // its value. "bottom #FFB2B2B2" gives a single turn that looks up F::borderBottom and compares
    // its text with "#FFB2B2B2". An empty list checks nothing beyond the record being there.
    while (in >> name >> value) {
        // Stops at a misspelt word and prints it; without this, at() below would throw
        // std::out_of_range and end the whole test.
        ASSERT_TRUE(names.count(name)) << name;
        // Goes on after a mismatch, so one run reports all the wrong fields of the record.
        EXPECT_EQ(Field(record, names.at(name)), value) << where << " " << name;
    }
}

// First-match order, "&" over "or", and parts reached through their own states.
TEST(SchemeTables, EdgeCasesOfTheLaterSchemes) {
    constexpr auto L = S::Scheme_01_LightestGrey;
    constexpr auto M = S::Scheme_02_MediumGrey;
    constexpr auto B = S::Scheme_04_Black;
    constexpr auto G = S::Scheme_05_Green;
    // Steps that recur in the cases below. The digit is the state of the tab itself and says
    // nothing about the state of the strip around it.
    const ThemePathStep tab0{P::Tab, 0}, tab1{P::Tab, 1}, tab3{P::Tab, 3};
    // States are sums of 1, 2, 4, 8 and 16, and the sums are chosen where two rules could apply.
    // Lightest-grey FlatButton has the face #FFE0F0FF in 3 (2 + 1) but #FFCEE3FF in 6 (4 + 2), so
    // 4 wins over 2 there, while the border #FF00ADFE is the same in both. DialogButton in 20 (16
    // + 4) has the face #FFF4F4F4 and not the #FFCEE3FF of 12 (8 + 4), so 16 wins over 4.
    // Reordering rules in a table shows up in such cases first.
    const Expect cases[] = {
        // Lightest grey: control rows.
        {L,
         R::DialogButton,
         0,
         {},
         "face #FFEAEAEA border #FFB2B2B2 text #FF000000 widths 1,1,1,1"},
        {L, R::DialogButton, 12, {}, "face #FFCEE3FF border #FF00ADFE"},
        {L, R::DialogButton, 9, {}, "face #FFFFFFFF border #FF00ADFE"},
        {L, R::DialogButton, 20, {}, "face #FFF4F4F4 border #FFD0D0D0 text #FFD0D0D0"},
        {L, R::FlatButton, 5, {}, "face #FFCEE3FF border #FFB2B2B2"},
        {L, R::FlatButton, 6, {}, "face #FFCEE3FF border #FF00ADFE"},
        {L, R::FlatButton, 12, {}, "face #FFCEE3FF border #FF00ADFE"},
        {L, R::FlatButton, 3, {}, "face #FFE0F0FF border #FF00ADFE"},
        {L, R::FlatButton, 8, {}, "face #00000000 border #FF00ADFE"},
        {L, R::TabCtrlTab, 3, {}, "face #FFFFFFFF border #FFB2B2B2 widths 1,1,1,0"},
        {L, R::TabCtrlTab, 7, {}, "face #FFCEE3FF"},
        {L,
         R::StaticContentWithEffects,
         25,
         {},
         "face #00000000 border #FF00ADFE text #FFD0D0D0 effects 1 flag2 1"},
        {L, R::PaletteGrid, 2, {}, "face #FF505050 border #FFFFFFFF quad4 1,1,1,1"},
        {L, R::PaletteGrid, 0, {}, "border #FF5A5A5A widths 0,0,0,0"},
        {L,
         R::SegmentMiddleButton,
         17,
         {},
         "face #FFD8D8D8 border #FFD0D0D0 text #FFD0D0D0 quad3 3,3,3,3 quad4 2,-1,2,-1"},
        {L, R::ListItem, 18, {}, "face #FFE0F0FF border #FF00ADFE text #FFEAEAEA"},
        // Lightest grey: frames and their buttons.
        {L, R::MainFrame, 0, {}, "face #FFFFFFFF border #FFB2B2B2 text #FF000000 widths 5,26,5,5"},
        {L, R::MainFrame, 16, {}, "face #FFFFFFFF text #FF969696"},
        {L, R::ViewFrame, 31, {}, "text #FF969696 widths 5,26,5,5"},
        {L, R::IPMainFrame, 16, {}, "text #FF969696 widths 0,0,0,0"},
        {L, R::MainFrame, 0, {{P::FrameButton, 0}}, "face #00000000 text #FF000000"},
        {L, R::MainFrame, 0, {{P::FrameButton, 2}}, "face #FFB2B2B2 text #FFFFFFFF"},
        {L, R::MainFrame, 16, {{P::FrameButton, 16}}, "face #00000000 text #FF969696"},
        {L, R::MainFrame, 16, {{P::FrameButton, 18}}, "face #FFB2B2B2 text #FF969696"},
        {L, R::DockerFrame, 0, {{P::FrameButton, 4}}, "face #FFB2B2B2 text #FFEAEAEA"},
        {L, R::DockerFrame, 0, {{P::FrameButton, 16}}, "face #00000000 text #FF000000"},
        {L,
         R::TooltipFrame,
         31,
         {},
         "face #FFFFFFFF border #FF505050 text #FF505050 widths 1,1,1,1"},
        {L, R::PopupFrameWithClose, 0, {}, "widths 1,16,1,1"},
        {L, R::ToolbarNoCaptionFrame, 0, {}, "widths 20,5,5,5"},
        // Lightest grey: strips and the list header.
        {L, R::TabStrip, 0, {}, "bottom #FFB2B2B2"},
        {L, R::TabStrip, 24, {}, "bottom #FF00ADFE"},
        {L, R::TabStrip, 23, {}, "bottom #FFB2B2B2"},
        {L, R::TabStrip, 0, {tab0}, "face #FFD8D8D8 text #FF000000 quad5 2,0,2,0"},
        {L, R::TabStrip, 0, {tab0, {P::CloseButton, 0}}, "border #00000000 text #FF505050"},
        {L, R::TabStrip, 0, {tab0, {P::CloseButton, 2}}, "border #FF505050 text #FF505050"},
        {L, R::TabStrip, 0, {tab3}, "face #FFE0F0FF"},
        {L, R::TabStrip, 0, {{P::Tab, 2}, {P::CloseButton, 2}}, "border #FF505050 text #FF000000"},
        {L, R::TabStrip, 0, {{P::Tab, 17}}, "face #FFB2B2B2 text #FFD0D0D0"},
        {L, R::TabStrip, 8, {tab1}, "face #FFCEE3FF"},
        {L, R::TabStrip, 8, {tab3}, "face #FF2D9AFF text #FFFFFFFF"},
        {L, R::TabStrip, 8, {tab3, {P::CloseButton, 0}}, "border #00000000 text #FFFFFFFF"},
        {L, R::TabStrip, 8, {tab3, {P::CloseButton, 2}}, "border #FFFFFFFF text #FFFFFFFF"},
        {L, R::TabStrip, 8, {{P::Tab, 19}}, "face #FF2D9AFF text #FFFFFFFF"},
        {L, R::TabStrip, 8, {{P::Tab, 19}, {P::CloseButton, 0}}, "text #FFD0D0D0"},
        {L, R::TabStrip, 8, {{P::Tab, 19}, {P::CloseButton, 2}}, "border #FFFFFFFF text #FFD0D0D0"},
        {L,
         R::DocumentPageTabStrip,
         0,
         {{P::Tab, 5}},
         "face #BFD5D4D5 text #FF000000 bottom #40D5D4D5"},
        {L, R::DocumentPageTabStrip, 0, {{P::Tab, 21}}, "face #BFD5D4D5 text #FFD8D8D8"},
        {L, R::DocumentPageTabStripMacOS, 0, {{P::Tab, 4}}, "face #BFD5D4D5 text #FF787878"},
        {L, R::DocumentPageTabStripMacOS, 0, {tab1}, "face #FFD8D8D8 text #FF000000"},
        {L, R::DocumentPageTabStripMacOS, 0, {tab0}, "text #FF787878"},
        {L, R::DialogTabStrip, 9, {tab3}, "face #FFE0F0FF widths 1,1,1,0 quad5 6,0,6,0"},
        {L, R::DialogTabStrip, 9, {tab1}, "face #FFFFFFFF widths 1,1,1,0"},
        {L, R::DialogTabStrip, 9, {{P::Tab, 16}}, "face #FFF4F4F4 widths 1,1,1,1"},
        {L, R::DialogTabStrip, 30, {}, "quad4 16,16,16,16 bottom #FFFFFFFF"},
        {L,
         R::DialogTabStripMacOS,
         5,
         {{P::Tab, 12}},
         "face #FFFFFFFF border #FF000000 text #FF000000 quad5 4,4,4,4 bottom #FF000000"},
        {L,
         R::DockerSystemTabStripMacOS,
         0,
         {{P::Tab, 2}},
         "face #FFF4F4F4 text #FF787878 bottom #FF000000"},
        {L, R::DockerSystemTabStripMacOS, 0, {{P::Tab, 17}}, "face #FFD8D8D8 text #FFD8D8D8"},
        {L, R::DockerSystemTabStripMacOS, 0, {tab0, {P::CloseButton, 0}}, "border #00000000"},
        {L, R::DockerSystemTabStripMacOS, 0, {tab0, {P::CloseButton, 2}}, "border #FF505050"},
        {L,
         R::DockerSystemTabStripMacOS,
         0,
         {{P::CaptionBar, 9}},
         "face #FFF4F4F4 border #FFD8D8D8"},
        {L, R::ListHeaderItem, 0, {{P::CollapseButton, 0}}, "face #00000000 text #FFCEE3FF"},
        {L,
         R::ListHeaderItem,
         0,
         {{P::CollapseButton, 2}},
         "face #FFE0F0FF border #FF00ADFE text #FF00ADFE"},
        {L, R::ListHeaderItem, 0, {{P::CollapseButton, 16}}, "text #FFEAEAEA"},
        {L, R::ListHeaderItem, 0, {{P::CollapseButton, 18}}, "face #FFE0F0FF text #FFEAEAEA"},
        {L, R::ListHeaderItem, 0, {{P::Item, 2}}, "face #00000000 text #FF00ADFE"},
        {L, R::ListHeaderItem, 0, {{P::Item, 16}}, "text #FFEAEAEA"},
        // Medium grey.
        {M, R::DialogButton, 0, {}, "face #FFE2E2E2 border #FFAFAFAF"},
        {M, R::DialogButton, 10, {}, "face #FFE0F0FF border #FF00ADFE"},
        {M, R::DialogButton, 13, {}, "face #FFCEE3FF border #FF00ADFE"},
        {M, R::DialogButton, 18, {}, "face #FFF2F2F2 border #FFD0D0D0 text #FFD0D0D0"},
        {M, R::ListItem, 3, {}, "face #FFE0F0FF border #FF00ADFE"},
        {M, R::ListItem, 16, {}, "face #00000000 text #FFE2E2E2"},
        {M, R::ListPrimeItem, 16, {}, "face #FFF2F2F2 border #FFF2F2F2 text #FFE2E2E2"},
        {M, R::ListPrimeItem, 17, {}, "face #FFB2B2B2 border #FFB2B2B2 text #FFE2E2E2"},
        {M, R::TabCtrlTab, 0, {}, "face #FFE2E2E2 border #FFAFAFAF widths 1,1,1,0"},
        {M, R::SegmentMiddleButton, 0, {}, "face #FFFFFFFF border #FFC3C3C3"},
        {M, R::SegmentMiddleButton, 5, {}, "face #FFC3C3C3 border #FFAFAFAF"},
        {M, R::SegmentMiddleButton, 20, {}, "face #FFC3C3C3 border #FFD0D0D0 text #FFD0D0D0"},
        {M, R::DocumentPageStripButton, 4, {}, "text #FF787878"},
        {M, R::DocumentPageStripButton, 18, {}, "text #FFD0D0D0"},
        {M, R::DockerFrame, 16, {}, "face #FFE2E2E2"},
        {M, R::DockerFrame, 16, {{P::FrameButton, 20}}, "face #FFB2B2B2 text #FFE2E2E2"},
        {M, R::PopupFrame, 0, {}, "face #FFF2F2F2"},
        {M, R::TabStrip, 0, {}, "bottom #FFAFAFAF"},
        {M, R::TabStrip, 0, {tab0}, "face #FFC3C3C3"},
        {M, R::DocumentPageTabStrip, 0, {{P::Tab, 5}}, "face #BFD4D3D4 bottom #40D4D3D4"},
        {M, R::DocumentPageTabStrip, 0, {{P::Tab, 21}}, "text #FFC3C3C3"},
        {M, R::ListHeaderItem, 0, {{P::CollapseButton, 16}}, "text #FFE2E2E2"},
        // Black.
        {B, R::DialogButton, 0, {}, "face #FF323232 border #FF5A5A5A text #FFCCCCCC"},
        {B, R::DialogButton, 13, {}, "face #FF00468C border #FF3399FF"},
        {B, R::DialogButton, 22, {}, "face #FF232323 border #FF505050 text #FF505050"},
        {B, R::FlatButton, 7, {}, "face #FF00468C border #FF3399FF"},
        {B, R::FlatButton, 4, {}, "face #FF00468C border #00000000"},
        {B, R::FlatButton, 17, {}, "text #FF505050"},
        {B, R::PaletteGrid, 18, {}, "face #FFAFAFAF text #FF000000 quad4 1,1,1,1"},
        {B, R::StaticContentWithEffects, 1, {}, "text #FF0F0F0F effects 1 flag2 1"},
        {B, R::MainFrame, 0, {}, "face #FF0F0F0F border #FF5A5A5A text #FFCCCCCC"},
        {B, R::MainFrame, 16, {{P::FrameButton, 2}}, "face #FF5A5A5A text #FF0F0F0F"},
        {B, R::DockerFrame, 0, {{P::FrameButton, 18}}, "face #FF5A5A5A text #FF323232"},
        {B, R::TooltipFrame, 0, {}, "face #FF0F0F0F border #FFAFAFAF text #FFAFAFAF"},
        {B, R::TabStrip, 8, {tab3}, "face #FF2D9AFF text #FF0F0F0F"},
        {B, R::TabStrip, 0, {{P::Tab, 18}}, "face #FF003C78 text #FF505050"},
        {B, R::DocumentPageTabStrip, 0, {{P::Tab, 5}}, "face #BF1E1E1E bottom #401E1E1E"},
        {B, R::DialogTabStripMacOS, 0, {tab0}, "face #FFFFFFFF text #FF000000"},
        {B, R::ListHeaderItem, 0, {{P::CollapseButton, 0}}, "text #FF00468C"},
        // Green.
        {G, R::DialogButton, 0, {}, "face #FFDAEBDA border #FFC4B9FF"},
        {G, R::DialogButton, 13, {}, "face #FFC4B9FF border #FF00ADFE"},
        {G, R::ListPrimeItem, 17, {}, "face #FFC4B9FF border #FFC4B9FF text #FFDAEBDA"},
        {G, R::TabCtrlTab, 3, {}, "face #FFFFFFFF border #FFC4B9FF"},
        {G, R::SegmentMiddleButton, 0, {}, "face #FFF0FFF0 border #FFBEE1BE"},
        {G, R::SegmentMiddleButton, 20, {}, "face #FFBEE1BE border #FFD0D0D0"},
        {G, R::MainFrame, 0, {}, "face #FFFFFFFF border #FFC4B9FF text #FF000000 widths 5,26,5,5"},
        {G, R::MainFrame, 16, {}, "face #FFBEE1BE text #FF969696"},
        {G, R::IPMainFrame, 31, {}, "face #FFBEE1BE text #FF969696 widths 0,0,0,0"},
        {G, R::MainFrame, 0, {{P::FrameButton, 2}}, "face #FFC4B9FF text #FFFFFFFF"},
        {G, R::MainFrame, 0, {{P::FrameButton, 20}}, "face #FFC4B9FF text #FF969696"},
        {G, R::DockerFrame, 0, {{P::FrameButton, 18}}, "face #FFC4B9FF text #FFDAEBDA"},
        {G, R::PopupFrame, 0, {{P::FrameButton, 18}}, "face #FFC4B9FF text #FF000000"},
        {G, R::TabStrip, 0, {}, "bottom #FFC4B9FF"},
        {G, R::TabStrip, 8, {}, "bottom #FF00ADFE"},
        {G, R::TabStrip, 8, {tab1}, "face #FFC4B9FF"},
        {G, R::TabStrip, 8, {tab3}, "face #FF2D9AFF text #FFFFFFFF"},
        {G, R::TabStrip, 8, {{P::Tab, 19}, {P::CloseButton, 2}}, "border #FFFFFFFF text #FFD0D0D0"},
        {G, R::TabStrip, 0, {{P::Tab, 17}}, "face #FFC4B9FF text #FFD0D0D0"},
        {G, R::DocumentPageTabStrip, 0, {{P::Tab, 4}}, "face #BFBBDDBB bottom #40BBDDBB"},
        {G, R::ListHeaderItem, 0, {{P::CollapseButton, 2}}, "face #FFDCD5FF border #FF00ADFE"},
    };
    // A failed assertion leaves only CheckFields(), so the remaining cases still run.
    for (const Expect& e : cases) CheckFields(e);
}

// A way to a record, as in Expect but with no expected fields: the test below compares the records
// found with each other. The unnamed namespace keeps this type local to its own source file, so
// another test can have a different Place.
struct Place {
    BuiltInScheme scheme;
    ThemeRow row;
    uint32_t state;
    std::vector<ThemePathStep> path;
};

// Places the data name by one label, across rows, parts and schemes.
TEST(SchemeTables, OneRecordInSeveralPlaces) {
    constexpr auto L = S::Scheme_01_LightestGrey;
    constexpr auto B = S::Scheme_04_Black;
    constexpr auto G = S::Scheme_05_Green;
    // Each inner list names places that must hold one and the same object; nothing is said about
    // different lists. Equal colours are not enough: DialogButton in 12 and FlatButton in 6 and 12
    // are already checked for the same face and border above, and here they must also be one
    // record. Some lists cross schemes, such as BareGlyphButton in state 2 of Lightest grey and
    // state 16 of Black.
    const std::vector<std::vector<Place>> groups = {
        {{L, R::DialogButton, 12, {}}, {L, R::FlatButton, 6, {}}, {L, R::FlatButton, 12, {}}},
        {{L, R::ListItem, 18, {}}, {L, R::ListHeaderItem, 0, {{P::CollapseButton, 18}}}},
        {{L, R::ListItem, 16, {}}, {L, R::ListHeaderItem, 5, {{P::Item, 16}}}},
        {{L, R::BareGlyphButton, 2, {}}, {B, R::BareGlyphButton, 16, {}}},
        {{L, R::Unnamed16, 31, {}}, {B, R::Unnamed16, 0, {}}},
        {{G, R::FlatButton, 5, {}}, {G, R::ListPrimeItem, 1, {}}},
        {{G, R::BareGlyphButton, 0, {}}, {G, R::ListHeaderItem, 0, {{P::CollapseButton, 0}}}},
        {{G, R::TabStrip, 0, {{P::Tab, 1}}}, {G, R::TabStrip, 8, {{P::Tab, 1}}}},
    };
    for (const auto& group : groups) {
        // Looks the place up afresh on each call, so both sides of the comparison below come from
        // the tables in the same way.
        const auto at = [](const Place& p) {
            return Navigate(*BuiltInSchemeTable(p.scheme), p.row, p.state, p.path);
        };
        // Needed because two null pointers compare equal, and a list of places that all lead
        // nowhere would otherwise pass. It reads the first place without a size check, so no list
        // may be empty.
        ASSERT_NE(at(group[0]), nullptr);
        // Compares the addresses the shared pointers hold. Each place is measured against the
        // first one, which is enough to show that all are the same; the first turn compares that
        // place with itself.
        for (const Place& p : group)
            EXPECT_EQ(at(p), at(group[0]))
                << SchemeName(p.scheme) << " " << RowName(p.row) << "." << p.state;
    }
}

}  // namespace
}  // namespace Framework::Theme
