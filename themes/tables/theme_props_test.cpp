/*
 * Checks the defaults and byte layout of the records, the row lookups, and how tables share
 * records until a write parts them. The sharing tests put one record in many cells, copy the
 * table, write through MakeWritable, then compare pointers and use counts. Those counts are exact,
 * so one more local pointer to a record would change them.
 */
#include "themes/tables/theme_props.h"

#include <gtest/gtest.h>

#include <string>

namespace Framework::Theme {
namespace {

constexpr ARGB kRed{255, 255, 0, 0};
constexpr ARGB kBlue{255, 0, 0, 255};

TEST(ThemeProps, DefaultRecord) {
    const ControlProps_ d{};
    EXPECT_EQ(d.face, (ARGB{255, 255, 255, 255}));
    EXPECT_EQ(d.border, (ARGB{255, 0, 0, 0}));
    EXPECT_EQ(d.text, (ARGB{255, 0, 0, 0}));
    EXPECT_EQ(d.quad5, (Quad{4, 4, 4, 4}));
    EXPECT_EQ(d.borderWidths, (Quad{}));
    EXPECT_EQ(d.quad4, (Quad{}));
    EXPECT_EQ(d.effects, 0);
    EXPECT_EQ(d.flag2, 0);
    // The text colour is the byte right after effects.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&d);
    // Face and border take 8 bytes and the four quads 64, so effects is byte 72 and the alpha of
    // text, 255 by default, is byte 73.
    EXPECT_EQ(bytes[72], 0);
    EXPECT_EQ(bytes[73], 255);
}

// The sample covers unnamed rows of both kinds: Unnamed2 holds plain records and Unnamed16 frames,
// so a kind cannot be read off a row's name.
TEST(ThemeProps, RowsAndKinds) {
    const struct {
        ThemeRow row;
        const char* name;
        RecordKind kind;
    } cases[] = {
        {ThemeRow::IPMainFrame, "IPMainFrame", RecordKind::Frame},
        {ThemeRow::Unnamed2, "Unnamed2", RecordKind::Control},
        {ThemeRow::DialogTabStrip, "DialogTabStrip", RecordKind::TabStrip},
        {ThemeRow::Unnamed16, "Unnamed16", RecordKind::Frame},
        {ThemeRow::ListHeaderItem, "ListHeaderItem", RecordKind::ListHeaderItem},
        {ThemeRow::MainFrame, "MainFrame", RecordKind::Frame},
        {ThemeRow::TabStrip, "TabStrip", RecordKind::TabStrip},
        {ThemeRow::ViewFrame, "ViewFrame", RecordKind::Frame},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(RowName(c.row), c.name);
        EXPECT_EQ(RowKind(c.row), c.kind) << c.name;
    }
    EXPECT_EQ(static_cast<size_t>(ThemeRow::ViewFrame) + 1, kRowCount);
    EXPECT_EQ(static_cast<size_t>(ThemeRow::MainFrame), 26u);
}

TEST(ThemeProps, RecordsCarryTheirKind) {
    EXPECT_EQ(KindOf(MakeRecord<ControlProps_>()), RecordKind::Control);
    EXPECT_EQ(KindOf(MakeRecord<FrameProps_>()), RecordKind::Frame);
    EXPECT_EQ(KindOf(MakeRecord<TabStripProps_>()), RecordKind::TabStrip);
    EXPECT_EQ(KindOf(MakeRecord<ListHeaderItemProps_>()), RecordKind::ListHeaderItem);
    EXPECT_EQ((KindOf(MakeRecord<TabProps_, TabProps_>())), RecordKind::Tab);
    EXPECT_EQ(KindOf(std::shared_ptr<ControlProps_>()), RecordKind::Unknown);
    // make_shared stores no RecordDeleter, so KindOf finds none of the five and answers Unknown
    // even though the object is a frame.
    EXPECT_EQ(KindOf(std::shared_ptr<ControlProps_>(std::make_shared<FrameProps_>())),
              RecordKind::Unknown);
}

// A table whose every cell holds a record of its row's kind, shared along each row.
ThemeProps RowTable() {
    ThemeProps t;
    for (size_t r = 0; r < kRowCount; ++r) {
        std::shared_ptr<ControlProps_> record;
        switch (RowKind(ThemeRow(r))) {
            case RecordKind::Frame:
                record = MakeRecord<FrameProps_>();
                break;
            case RecordKind::TabStrip:
                record = MakeRecord<TabStripProps_>();
                break;
            case RecordKind::ListHeaderItem:
                record = MakeRecord<ListHeaderItemProps_>();
                break;
            default:
                record = MakeRecord<ControlProps_>();
                break;
        }
        // The local pointer dies at the end of each pass, so a row's record is left with exactly
        // 32 owners, one per state.
        for (auto& cell : t.cells[r]) cell = record;
    }
    return t;
}

TEST(ThemeProps, ACopySharesEveryRecordAndGivesItBack) {
    const ThemeProps source = RowTable();
    {
        const ThemeProps copy = source;
        for (size_t r = 0; r < kRowCount; ++r)
            for (size_t s = 0; s < kStateCount; ++s) {
                ASSERT_EQ(copy.cells[r][s].get(), source.cells[r][s].get());
                // 32 cells of the source and 32 of the copy hold the row's record; copying the
                // table made no new one.
                ASSERT_EQ(source.cells[r][s].use_count(), 64);
            }
        // A third table adds 32 more owners, 96 in all; leaving the block drops both copies and
        // brings the count back to 32.
        ThemeProps assigned;
        assigned = copy;
        EXPECT_EQ(source(ThemeRow::MainFrame, 16).use_count(), 96);
    }
    EXPECT_EQ(source(ThemeRow::MainFrame, 16).use_count(), 32);
}

TEST(ThemeProps, WritingASharedCellChangesItAlone) {
    ThemeProps builtIn;
    const auto record = MakeRecord<ControlProps_>(ControlProps_{.face = kBlue});
    builtIn(ThemeRow::ListItem, 1) = record;
    builtIn(ThemeRow::ListItem, 3) = record;
    ThemeProps table = builtIn;

    // The record has five owners here, the local and two cells in each table, so MakeWritable puts
    // a copy in this cell alone.
    ControlProps_* written = MakeWritable<ControlProps_>(table(ThemeRow::ListItem, 1));
    ASSERT_NE(written, nullptr);
    EXPECT_NE(written, record.get());
    EXPECT_EQ(written->face, kBlue);  // the copy starts with the old values
    written->face = kRed;
    EXPECT_EQ(table(ThemeRow::ListItem, 3)->face, kBlue);
    EXPECT_EQ(builtIn(ThemeRow::ListItem, 1)->face, kBlue);
    EXPECT_EQ(KindOf(table(ThemeRow::ListItem, 1)), RecordKind::Control);

    // A second write finds the record private and changes it in place.
    EXPECT_EQ(table(ThemeRow::ListItem, 1).use_count(), 1);
    EXPECT_EQ(MakeWritable<ControlProps_>(table(ThemeRow::ListItem, 1)), written);

    // An empty cell is left empty.
    EXPECT_EQ(MakeWritable<ControlProps_>(table(ThemeRow::ListItem, 2)), nullptr);
    EXPECT_EQ(table(ThemeRow::ListItem, 2), nullptr);
}

TEST(ThemeProps, APrivateFrameSharesItsButtonsUntilOneIsWritten) {
    const auto button = MakeRecord<ControlProps_>();
    ThemeProps builtIn;
    {
        // The local frame itself holds 32 references to the button, so it has to be gone before
        // the counts below are taken.
        FrameProps_ frame;
        frame.face = kBlue;
        for (auto& b : frame.frameButton) b = button;
        builtIn(ThemeRow::MainFrame, 0) = MakeRecord<FrameProps_>(frame);
    }
    ThemeProps table = builtIn;

    auto* mine = MakeWritable<FrameProps_>(table(ThemeRow::MainFrame, 0));
    const auto* theirs = static_cast<const FrameProps_*>(builtIn(ThemeRow::MainFrame, 0).get());
    ASSERT_NE(mine, theirs);
    EXPECT_EQ(KindOf(table(ThemeRow::MainFrame, 0)), RecordKind::Frame);
    EXPECT_EQ(mine->face, kBlue);
    for (size_t s = 0; s < kStateCount; ++s) EXPECT_EQ(mine->frameButton[s], button);
    EXPECT_EQ(button.use_count(), 1 + 64);

    // The copy for element 2 takes one owner from the shared button, 65 down to 64, and the other
    // frame keeps the old face.
    MakeWritable<ControlProps_>(mine->frameButton[2])->face = kRed;
    EXPECT_EQ(mine->frameButton[2]->face, kRed);
    EXPECT_EQ(theirs->frameButton[2]->face, (ARGB{255, 255, 255, 255}));
    EXPECT_EQ(mine->frameButton[3], button);
    EXPECT_EQ(button.use_count(), 1 + 63);
}

TEST(ThemeProps, TabsOfAPrivateStripAreWrittenTheSameWay) {
    TabStripProps_ strip;
    strip.borderBottom = kBlue;
    // The inner braces fill the ControlProps_ base, the empty pair closeButton, and kRed
    // borderBottom.
    const auto tab =
        MakeRecord<TabProps_, TabProps_>(TabProps_{{.quad4 = {2, -1, 2, -1}}, {}, kRed});
    for (auto& t : strip.tabs) t = tab;
    ThemeProps builtIn;
    builtIn(ThemeRow::TabStrip, 8) = MakeRecord<TabStripProps_>(strip);
    ThemeProps table = builtIn;

    auto* mine = MakeWritable<TabStripProps_>(table(ThemeRow::TabStrip, 8));
    EXPECT_EQ(mine->borderBottom, kBlue);
    // State 3 is Checked and Hover, 1 + 2; all the tabs share one record, so this write has to
    // copy it.
    TabProps_* checkedHover = MakeWritable<TabProps_>(mine->tabs[3]);
    ASSERT_NE(checkedHover, tab.get());
    EXPECT_EQ(KindOf(mine->tabs[3]), RecordKind::Tab);
    // Copies keep every member, negative values included.
    EXPECT_EQ(checkedHover->quad4, (Quad{2, -1, 2, -1}));
    EXPECT_EQ(checkedHover->borderBottom, kRed);
    checkedHover->borderBottom = kBlue;
    EXPECT_EQ(tab->borderBottom, kRed);
}

TEST(ThemeProps, WritingAsAnotherKindIsRefused) {
    ThemeProps table;
    table(ThemeRow::MainFrame, 0) = MakeRecord<FrameProps_>();
    ThemeProps shared = table;
    // FrameProps_ derives from ControlProps_, yet writing as the base is refused: a copy made as
    // the base would lose frameButton.
    EXPECT_THROW(MakeWritable<ControlProps_>(table(ThemeRow::MainFrame, 0)), std::invalid_argument);
    EXPECT_THROW(MakeWritable<TabStripProps_>(table(ThemeRow::MainFrame, 0)),
                 std::invalid_argument);
    // The kind is checked before the cell is replaced, so a refused write leaves both tables on
    // the same record.
    EXPECT_EQ(table(ThemeRow::MainFrame, 0), shared(ThemeRow::MainFrame, 0));
}

}  // namespace
}  // namespace Framework::Theme
