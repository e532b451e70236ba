#!/usr/bin/env python3
"""Tests of resource_guids.py: rows become table entries in file order, and each kind of fault
stops the run with the file and line named and no header written."""

import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "resource_guids.py")


class ResourceGuidsTool(unittest.TestCase):
    def run_tool(self, rows):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "rows.txt")
        with open(path, "w") as f:
            f.write(rows)
        self.out = os.path.join(folder.name, "out", "resource_guids.h")
        return subprocess.run([sys.executable, TOOL, "--rows", path, "--out", self.out],
                              capture_output=True, text=True)

    def test_rows_keep_their_order_and_empty_keys(self):
        result = self.run_tool("# comment\n40 Zeta 0a1b-C\n\n18446744073709551615 Alpha\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.out) as f:
            header = f.read()
        self.assertIn("std::array<ResourceGuidRow, 2>", header)
        self.assertLess(header.index('{40ull, "Zeta", L"0a1b-C"},'),
                        header.index('{18446744073709551615ull, "Alpha", L""},'))

    def test_no_rows(self):
        result = self.run_tool("# nothing\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.out) as f:
            self.assertIn("std::array<ResourceGuidRow, 0>", f.read())

    def test_faults_name_the_line(self):
        for rows in ("1 A k extra\n", "1\n", "x A k\n", "18446744073709551616 A k\n",
                     '1 "A" k\n', "1 A k\\\"\n", "-1 A k\n"):
            with self.subTest(rows=rows):
                result = self.run_tool("# first\n" + rows)
                self.assertEqual(result.returncode, 1)
                self.assertRegex(result.stderr, r"rows\.txt:2: ")
                self.assertFalse(os.path.exists(self.out))


if __name__ == "__main__":
    unittest.main()
