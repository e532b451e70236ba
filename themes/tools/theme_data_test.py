#!/usr/bin/env python3
"""Tests of theme_data.py: a small fixture is turned into a header, and each kind of fault in a
data file stops the run with the file and line named and no header written."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import scheme_tables  # noqa: E402

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "theme_data.py")

ROWS = """# index name kind
0 MainFrame FrameProps_
1 Unnamed1 ControlProps_ unnamed
2 ListItem ControlProps_
3 TabStrip TabStripProps_
"""
SCHEMES = "schemes S1 S2 S3 S4 S5 S6 S7\n"
PALETTES = SCHEMES + """Text #FF000000 #FF000000 #FF000000 #FF000000 #FF000000 #FF000000 #FFCCCCCC
Border #FFB2B2B2 #FFB2B2B2 #FFB2B2B2 #FFB2B2B2 #FFB2B2B2 #FFB2B2B2 #40B2B2B2
"""
STYLES = """# comment
MainFrame: F Text; W 5 26 5 -5
MainFrame_FrameButton.Hover.Checked: B #00000000
TabStrip.Focus_Tab.Checked.Hover_CloseButton.Hover: T Border
TabStrip_Tab: U Border
ListItem:
"""


class ThemeDataTool(unittest.TestCase):
    def run_tool(self, rows=ROWS, palettes=PALETTES, styles=STYLES, tables=()):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.dir = folder.name
        paths = {}
        for name, text in (("rows", rows), ("palettes", palettes), ("styles", styles)):
            paths[name] = os.path.join(self.dir, name + ".txt")
            with open(paths[name], "w") as f:
                f.write(text)
        for i, text in enumerate(tables):
            paths[f"table{i}"] = os.path.join(self.dir, f"table{i}.txt")
            with open(paths[f"table{i}"], "w") as f:
                f.write(text)
        self.out = os.path.join(self.dir, "out", "theme_data.h")
        result = subprocess.run(
            [sys.executable, TOOL, "--rows", paths["rows"], "--palettes", paths["palettes"],
             "--styles", paths["styles"], "--out", self.out,
             "--tables"] + [paths[f"table{i}"] for i in range(len(tables))],
            capture_output=True, text=True)
        return result, paths

    def test_fixture_becomes_constexpr_tables(self):
        result, _ = self.run_tool()
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.out) as f:
            header = f.read()
        for piece in (
                "static_assert(static_cast<int>(ThemeRow::TabStrip) == 3);",
                "static_assert(static_cast<int>(PaletteEntry::Border) == 1);",
                "static_assert(kBuiltInSchemeCount == 7);",
                '"Unnamed1",', "RecordKind::TabStrip,",
                "{0x40, 0xB2, 0xB2, 0xB2},",
                "{ThemeField::BorderWidths, -1, {0x00, 0x00, 0x00, 0x00}, {5, 26, 5, -5}},",
                '{"MainFrame_FrameButton.Hover.Checked", ".mainFrame .frameButton:hover:checked", '
                "ThemeRow::MainFrame, 0, 1, {{ThemePathStep{ThemePart::FrameButton, 3}}}, "
                "{kDeclarations + 2, 1}},",
                '".tabStrip:focus .tab:checked:hover .closeButton:hover", ThemeRow::TabStrip, 8, 2, '
                "{{ThemePathStep{ThemePart::Tab, 3}, ThemePathStep{ThemePart::CloseButton, 2}}}",
                "{ThemeField::Text, 1, ",
                '{"ListItem", ".listItem", ThemeRow::ListItem, 0, 0, {{}}, {kDeclarations + 5, 0}},'):
            self.assertIn(piece, header)

    def test_faults_name_file_and_line(self):
        seven = " #FF000000" * 7
        cases = [
            ("palettes", SCHEMES + "Text" + " #FF000000" * 6 + "\n", 2, "has 6 colours, not 7"),
            ("palettes", SCHEMES + "Text #FF00000" + seven[10:] + "\n", 2, "eight hexadecimal"),
            ("palettes", SCHEMES + "Text #GG000000" + seven[10:] + "\n", 2, "eight hexadecimal"),
            ("palettes", SCHEMES + "Text" + seven + "\nText" + seven + "\n", 3, "not a new name"),
            ("palettes", "Text" + seven + "\n", 1, "'schemes'"),
            ("styles", "ListItem: X Text\n", 1, "unknown letter 'X'"),
            ("styles", "\nListItem: F Txet\n", 2, "unknown palette entry 'Txet'"),
            ("styles", "ListItem: F #FF0000\n", 1, "eight hexadecimal"),
            ("styles", "ListItem: T\n", 1, "takes one palette entry"),
            ("styles", "ListItem: W 1 1 1\n", 1, "W takes four integers"),
            ("styles", "ListItem: F Text; F Border\n", 1, "letter F given twice"),
            ("styles", "ListItem: U Text\n", 1, "has no borderBottom"),
            ("styles", "Listitem: F Text\n", 1, "unknown control 'Listitem'"),
            ("styles", "Unnamed1: F Text\n", 1, "unknown control 'Unnamed1'"),
            ("styles", "ListItem.Pressed: F Text\n", 1, "unknown state word 'Pressed'"),
            ("styles", "ListItem.Hover.Hover: F Text\n", 1, "twice in one segment"),
            ("styles", "TabStrip_Button: F Text\n", 1, "unknown part 'Button'"),
            ("styles", "ListItem_Tab: F Text\n", 1, "does not belong to a ControlProps_"),
            ("styles", "TabStrip_CloseButton: F Text\n", 1, "does not belong to a TabStripProps_"),
            ("styles", "ListItem: F Text\nListItem: B Text\n", 2, "given twice"),
            ("styles", "ListItem F Text\n", 1, "expected 'stem: declarations'"),
            ("rows", "0 MainFrame FrameProps_\n2 ListItem ControlProps_\n", 2, "row index 2"),
            ("rows", "0 MainFrame WindowProps_\n", 1, "unknown record kind"),
        ]
        for which, text, line, message in cases:
            with self.subTest(which=which, text=text):
                result, paths = self.run_tool(**{which: text})
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"{paths[which]}:{line}: ", result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.out))


# Two blocks over the fixture's four rows (Frame, unnamed Control, Control, TabStrip).
BLOCK1 = """scheme S1
record Default ControlProps_
map Defaults
  all: Default
record Hot ControlProps_ face #FFCEE3FF borderWidths 1,1,1,0
record Frame FrameProps_ border #FFB2B2B2 frameButton Buttons
map Buttons
  Hover or Active: Hot
  else: Default
record Tab TabProps_ quad5 2,0,2,0 borderBottom #FF000000 closeButton Defaults
map Tabs
  all: Tab
record Strip TabStripProps_ quad4 16,16,16,16 captionBar Defaults tabs Tabs
row 0
  all: Frame
row 1 = Defaults
row 2
  0-15: Hot
  16-31: Default
row 3
  all: Strip
"""
BLOCK2 = """scheme S2
record Same ControlProps_ face #FFCEE3FF borderWidths 1,1,1,0
record Plain ControlProps_
record Effects ControlProps_ effects 1 flag2 1 quad4 2,-1,2,-1
row 0 = S1:row.0
row 1 = S1:Defaults
row 2
  Disabled & Checked: Effects
  Disabled: Plain
  else: Same
row 3 = S1:row.3
"""


class SchemeTableFormat(unittest.TestCase):
    def test_clause_forms(self):
        def states(text):
            return sorted(scheme_tables.parse_clause(text, self.fail)[0])
        cases = [
            ("all", list(range(32))),
            ("0, 1, 8, 9", [0, 1, 8, 9]),
            ("2-7, 10-15", [2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15]),
            ("31", [31]),
            ("Disabled & Hover", [18, 19, 22, 23, 26, 27, 30, 31]),
            ("Active or Hover", sorted({s for s in range(32) if s & 6})),
            ("Checked & Focus or Disabled", sorted({s for s in range(32) if s & 9 == 9 or s & 16})),
            ("Hover & !Disabled", [2, 3, 6, 7, 10, 11, 14, 15]),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(states(text), expected)
        self.assertEqual(scheme_tables.parse_clause("else", self.fail), (None, False))

    def test_blocks_intern_by_value_across_blocks(self):
        tool = ThemeDataTool()
        tool.addCleanup = self.addCleanup
        result, _ = tool.run_tool(tables=(BLOCK1, BLOCK2))
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(tool.out) as f:
            header = f.read()
        # Depth first: a map's records before the map, a record's maps before the record, the
        # table last; the second block adds only what the first lacks.
        steps = ["Record, 0", "Record, 1", "Map, 0", "Record, 2", "Map, 1", "Map, 2", "Map, 3",
                 "Record, 3", "Map, 4", "Record, 4", "Map, 5", "Table, 0", "Record, 5", "Map, 6",
                 "Table, 1"]
        self.assertIn("std::array<PoolStep, 15> kPoolSteps{{\n" +
                      "".join(f"    {{PoolStep::{step}}},\n" for step in steps), header)
        self.assertIn("{BuiltInScheme::S1, {1, 2, 3, 5}},\n    {BuiltInScheme::S2, {1, 2, 6, 5}},",
                      header)
        self.assertIn("{BuiltInScheme::S1, 5, 6},\n    {BuiltInScheme::S2, 6, 7},", header)
        self.assertIn("{{0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1,", header)
        self.assertIn("{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 5, 0, 5,", header)
        self.assertIn("{2, -1, 2, -1}, 1, {0xFF, 0x00, 0x00, 0x00}, {4, 4, 4, 4}, 1}", header)
        self.assertIn("{RecordKind::TabStrip, ", header)

    def test_faults_name_file_and_line(self):
        def block(rows):
            return "scheme S1\nrecord D ControlProps_\nrecord F FrameProps_ frameButton M\n" \
                   "map M\n  all: D\nrow 0\n  all: F\nrow 1 = M\n" + rows
        good_rows = "row 2 = row.1\nrow 3\n  all: T\n" \
                    "record T TabStripProps_ captionBar M tabs Tabs\n" \
                    "record Tab TabProps_ closeButton M\nmap Tabs\n  all: Tab\n"
        cases = [
            (block("row 2\n  0-15: D\n  15-31: D\n" + good_rows[14:]), 11, "state 15 is already"),
            (block("row 2\n  0-14: D\n  16-31: D\n" + good_rows[14:]), 11, "states [15]"),
            (block("row 2\n  Hover: D\n" + good_rows[14:]), 10, "without a record; add them or 'else'"),
            (block("row 2\n  all: D\n  Hover: D\n" + good_rows[14:]), 11, "can never match"),
            (block("row 2\n  else: D\n  Hover: D\n" + good_rows[14:]), 10, "'else' must be the last"),
            (block("row 2\n  Hover & !Hover: D\n  else: D\n" + good_rows[14:]), 10, "can never match"),
            (block("row 2\n  Pressed: D\n" + good_rows[14:]), 10, "no state bit"),
            (block("row 2\n  0-32: D\n" + good_rows[14:]), 10, "outside 0-31"),
            (block("row 2\n  all: Nobody\n" + good_rows[14:]), 10, "unknown record 'Nobody'"),
            (block("row 2 = row.9\n" + good_rows[14:]), 9, "unknown row row.9"),
            (block("row 2 = Missing\n" + good_rows[14:]), 9, "unknown map 'Missing'"),
            (block("row 2 = S2:row.1\n" + good_rows[14:]), 9, "not a scheme of an earlier block"),
            (block("row 2 = row.0\n" + good_rows[14:]), 9, "row 2 holds ControlProps_ records, not FrameProps_"),
            (block(good_rows.replace("tabs Tabs", "tabs M")), 12, "tabs holds TabProps_ records"),
            (block(good_rows + "record E ControlProps_ face #FFF\n"), 16, "not '#' and eight"),
            (block(good_rows + "record E ControlProps_ quad4 1,2,3\n"), 16, "not four integers"),
            (block(good_rows + "record E ControlProps_ effects 2\n"), 16, "a flag is 0 or 1"),
            (block(good_rows + "record E ControlProps_ borderBottom #FF000000\n"), 16, "no borderBottom"),
            (block(good_rows + "record E ControlProps_ colour #FF000000\n"), 16, "no field 'colour'"),
            (block(good_rows + "record E FrameProps_\n"), 16, "needs its frameButton map"),
            (block("row 2\n  all: E\n" + good_rows[14:] + "record E ControlProps_\n"), 17,
             "record E equals record D"),
            (block("row 2 = N\n" + good_rows[14:] + "map N\n  all: D\n"), 16, "map N equals map M"),
            (block(good_rows + "record U ControlProps_ face #FF000000\n"), 16, "not reached by the table"),
            (block(good_rows + "row 1 = M\n"), 16, "row 1 is given twice"),
            (block(good_rows.replace("row 2 = row.1\n", "")), 0, "rows [2] are not given"),
            ("record D ControlProps_\n", 1, "must start with 'scheme"),
            ("scheme S9\n", 1, "unknown scheme 'S9'"),
        ]
        tool = ThemeDataTool()
        tool.addCleanup = self.addCleanup
        for text, line, message in cases:
            with self.subTest(text=text, message=message):
                result, paths = tool.run_tool(tables=(text,))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"{paths['table0']}:{line}: ", result.stderr)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(tool.out))


if __name__ == "__main__":
    unittest.main()
