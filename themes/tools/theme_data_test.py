#!/usr/bin/env python3
"""Tests of theme_data.py: a small fixture is turned into a header, and each kind of fault in a
data file stops the run with the file and line named and no header written."""

import os
import subprocess
import sys
import tempfile
import unittest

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
    def run_tool(self, rows=ROWS, palettes=PALETTES, styles=STYLES):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.dir = folder.name
        paths = {}
        for name, text in (("rows", rows), ("palettes", palettes), ("styles", styles)):
            paths[name] = os.path.join(self.dir, name + ".txt")
            with open(paths[name], "w") as f:
                f.write(text)
        self.out = os.path.join(self.dir, "out", "theme_data.h")
        result = subprocess.run(
            [sys.executable, TOOL, "--rows", paths["rows"], "--palettes", paths["palettes"],
             "--styles", paths["styles"], "--out", self.out],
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


if __name__ == "__main__":
    unittest.main()
