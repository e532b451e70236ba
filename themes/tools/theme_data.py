#!/usr/bin/env python3
"""Turns the theme data files into a header of constexpr tables.

    theme_data.py --rows ROWS --palettes PALETTES --styles STYLES [--tables BLOCK...] --out HEADER

The scheme table blocks are given in load order (see scheme_tables.py for their format).

Every fault in a data file stops the run with "file:line: message" on standard error; the
header is then left as it was. Lines are blank, comments ("#" first), or records.
"""

import argparse
import os
import re
import sys
import tempfile

sys.dont_write_bytecode = True  # runs from the source tree, which the build must not write
import scheme_tables  # noqa: E402

KINDS = {
    "ControlProps_": "Control",
    "FrameProps_": "Frame",
    "TabProps_": "Tab",
    "TabStripProps_": "TabStrip",
    "ListHeaderItemProps_": "ListHeaderItem",
}
STATES = {"Checked": 1, "Hover": 2, "Active": 4, "Focus": 8, "Disabled": 16}
# Part segment -> (kind of the record that holds the array, kind of the array's records).
PARTS = {
    "FrameButton": ("FrameProps_", "ControlProps_"),
    "CaptionBar": ("TabStripProps_", "ControlProps_"),
    "Tab": ("TabStripProps_", "TabProps_"),
    "CloseButton": ("TabProps_", "ControlProps_"),
    "CollapseButton": ("ListHeaderItemProps_", "ControlProps_"),
    "Item": ("ListHeaderItemProps_", "ControlProps_"),
}
MAX_PARTS = 2
FIELDS = {"F": "Face", "B": "Border", "W": "BorderWidths", "T": "Text", "U": "BorderBottom"}
BORDER_BOTTOM_KINDS = ("TabProps_", "TabStripProps_")
NAME = re.compile(r"[A-Za-z][A-Za-z0-9_]*$")
COLOUR = re.compile(r"#[0-9A-Fa-f]{8}$")
INT32 = re.compile(r"-?[0-9]+$")


class DataError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: {message}")


def records(path):
    """Yields (line number, text) for every line that is not blank or a comment."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except (OSError, UnicodeDecodeError) as e:
        raise DataError(path, 0, f"cannot read: {e}")
    for number, text in enumerate(lines, 1):
        text = text.strip()
        if text and not text.startswith("#"):
            yield number, text


def parse_colour(text, fail):
    if not COLOUR.match(text):
        fail(f"colour {text!r} is not '#' and eight hexadecimal digits")
    value = int(text[1:], 16)
    return tuple((value >> shift) & 0xFF for shift in (24, 16, 8, 0))


def read_rows(path):
    rows = []
    for line, text in records(path):
        def fail(message):
            raise DataError(path, line, message)
        words = text.split()
        if len(words) not in (3, 4) or (len(words) == 4 and words[3] != "unnamed"):
            fail("expected 'index name kind' and optionally 'unnamed'")
        index, name, kind = words[:3]
        if index != str(len(rows)):
            fail(f"row index {index} where {len(rows)} is next")
        if not NAME.match(name) or any(r["name"] == name for r in rows):
            fail(f"row name {name!r} is not a new name")
        if kind not in KINDS:
            fail(f"unknown record kind {kind!r}")
        rows.append({"name": name, "kind": kind, "named": len(words) == 3})
    if not rows:
        raise DataError(path, 0, "no rows")
    return rows


def read_palettes(path):
    schemes, names, colours = None, [], []
    for line, text in records(path):
        def fail(message):
            raise DataError(path, line, message)
        words = text.split()
        if schemes is None:
            if words[0] != "schemes" or len(words) < 2:
                fail("the first record must be 'schemes' and the scheme names")
            schemes = words[1:]
            if len(set(schemes)) != len(schemes) or not all(NAME.match(s) for s in schemes):
                fail("scheme names must be distinct names")
            continue
        name, values = words[0], words[1:]
        if not NAME.match(name) or name in names:
            fail(f"palette entry name {name!r} is not a new name")
        if len(values) != len(schemes):
            fail(f"palette entry {name} has {len(values)} colours, not {len(schemes)}")
        names.append(name)
        colours.append([parse_colour(v, fail) for v in values])
    if schemes is None or not names:
        raise DataError(path, 0, "no schemes or no palette entries")
    if len(names) > 127:
        raise DataError(path, 0, "more than 127 palette entries")
    return schemes, names, colours


def selector_segment(name, states):
    keep = len(name) > 1 and name[1].isupper()
    return "." + (name if keep else name[0].lower() + name[1:]) + "".join(
        ":" + s.lower() for s in states)


def parse_stem(stem, rows, fail):
    segments = stem.split("_")
    path, selector = [], []
    kind = None
    for position, segment in enumerate(segments):
        name, *states = segment.split(".")
        mask = 0
        for state in states:
            if state not in STATES:
                fail(f"unknown state word {state!r} in stem {stem}")
            if mask & STATES[state]:
                fail(f"state word {state} twice in one segment of stem {stem}")
            mask |= STATES[state]
        if position == 0:
            row = next((i for i, r in enumerate(rows) if r["name"] == name and r["named"]), None)
            if row is None:
                fail(f"unknown control {name!r} in stem {stem}")
            kind = rows[row]["kind"]
            path.append((row, mask))
        else:
            if name not in PARTS:
                fail(f"unknown part {name!r} in stem {stem}")
            holder, element = PARTS[name]
            if holder != kind:
                fail(f"part {name} does not belong to a {kind} record in stem {stem}")
            kind = element
            path.append((name, mask))
        selector.append(selector_segment(name, states))
    if len(path) - 1 > MAX_PARTS:
        fail(f"stem {stem} has more than {MAX_PARTS} parts")
    return path, kind, " ".join(selector)


def read_styles(path, rows, palette_names):
    entries = []
    for line, text in records(path):
        def fail(message):
            raise DataError(path, line, message)
        stem, colon, rest = text.partition(":")
        stem = stem.strip()
        if not colon or not stem:
            fail("expected 'stem: declarations'")
        if any(e["stem"] == stem for e in entries):
            fail(f"stem {stem} given twice")
        steps, kind, selector = parse_stem(stem, rows, fail)
        declarations = []
        for part in filter(None, (p.strip() for p in rest.split(";"))):
            letter, *source = part.split()
            if letter not in FIELDS:
                fail(f"unknown letter {letter!r}")
            if any(d[0] == letter for d in declarations):
                fail(f"letter {letter} given twice")
            if letter == "U" and kind not in BORDER_BOTTOM_KINDS:
                fail(f"U on a {kind} record, which has no borderBottom")
            if letter == "W":
                if len(source) != 4 or not all(INT32.match(s) for s in source):
                    fail("W takes four integers: left top right bottom")
                widths = tuple(int(s) for s in source)
                if not all(-2**31 <= w < 2**31 for w in widths):
                    fail("a width does not fit 32 bits")
                declarations.append((letter, -1, (0, 0, 0, 0), widths))
                continue
            if len(source) != 1:
                fail(f"{letter} takes one palette entry name or one colour")
            source = source[0]
            if source.startswith("#"):
                declarations.append((letter, -1, parse_colour(source, fail), (0, 0, 0, 0)))
            elif source in palette_names:
                declarations.append(
                    (letter, palette_names.index(source), (0, 0, 0, 0), (0, 0, 0, 0)))
            else:
                fail(f"unknown palette entry {source!r}")
        entries.append({"stem": stem, "steps": steps, "selector": selector,
                        "declarations": declarations})
    if not entries:
        raise DataError(path, 0, "no style entries")
    return entries


def argb(c):
    return "{0x%02X, 0x%02X, 0x%02X, 0x%02X}" % c


POOL_KINDS = {"ControlProps_": "Control", "FrameProps_": "Frame", "TabProps_": "Tab",
              "TabStripProps_": "TabStrip", "ListHeaderItemProps_": "ListHeaderItem"}


def render_pool(pool, schemes):
    def quad(q):
        return "{%d, %d, %d, %d}" % q
    out = [f"inline constexpr std::array<PoolRecord, {len(pool.records)}> kPoolRecords{{{{"]
    for kind, v, nested in pool.records:
        face, border, widths, q2, q3, q4, effects, text, q5, flag2, bottom = v
        maps = list(nested) + [0] * (2 - len(nested))
        out.append(f"    {{RecordKind::{POOL_KINDS[kind]}, {{{argb(face)}, {argb(border)}, "
                   f"{quad(widths)}, {quad(q2)}, {quad(q3)}, {quad(q4)}, {effects}, "
                   f"{argb(text)}, {quad(q5)}, {flag2}}}, {argb(bottom)}, "
                   f"{{{maps[0]}, {maps[1]}}}}},")
    out.append("}};")
    out.append(f"inline constexpr std::array<PoolMap, {len(pool.maps)}> kPoolMaps{{{{")
    out += [f"    {{{{{', '.join(map(str, ids))}}}}}," for _, ids in pool.maps]
    out.append("}};")
    out.append(f"inline constexpr std::array<PoolTable, {len(pool.tables)}> kPoolTables{{{{")
    out += [f"    {{BuiltInScheme::{scheme}, {{{', '.join(map(str, ids))}}}}},"
            for scheme, ids in pool.tables]
    out.append("}};")
    out.append(f"inline constexpr std::array<PoolBlock, {len(pool.tables)}> kPoolBlocks{{{{")
    out += [f"    {{BuiltInScheme::{scheme}, {records}, {maps}}},"
            for scheme, records, maps in pool.block_ends]
    out.append("}};")
    step_kinds = {"record": "Record", "map": "Map", "table": "Table"}
    out.append(f"inline constexpr std::array<PoolStep, {len(pool.steps)}> kPoolSteps{{{{")
    out += [f"    {{PoolStep::{step_kinds[k]}, {i}}}," for k, i in pool.steps]
    out.append("}};")
    return out


def render(rows, schemes, names, colours, entries, pool):
    out = ["// Generated by themes/tools/theme_data.py from themes/data; edit those files instead.",
           "#pragma once", "",
           '#include "themes/schemes/theme_palette.h"',
           '#include "themes/tables/scheme_pool.h"',
           '#include "themes/tables/theme_props.h"',
           '#include "themes/xaml/theme_style_table.h"', "",
           "namespace Framework::Theme::Generated {", ""]
    out.append(f"static_assert(kRowCount == {len(rows)});")
    for i, r in enumerate(rows):
        out.append(f"static_assert(static_cast<int>(ThemeRow::{r['name']}) == {i});")
    out.append(f"static_assert(kPaletteSize == {len(names)});")
    for i, n in enumerate(names):
        out.append(f"static_assert(static_cast<int>(PaletteEntry::{n}) == {i});")
    out.append(f"static_assert(kBuiltInSchemeCount == {len(schemes)});")
    for i, s in enumerate(schemes):
        out.append(f"static_assert(static_cast<int>(BuiltInScheme::{s}) == {i});")
    out.append("")
    out.append(f"inline constexpr const char* kRowNames[{len(rows)}] = {{")
    out += [f'    "{r["name"]}",' for r in rows] + ["};"]
    out.append(f"inline constexpr RecordKind kRowKinds[{len(rows)}] = {{")
    out += [f"    RecordKind::{KINDS[r['kind']]}," for r in rows] + ["};"]
    out.append(f"inline constexpr const char* kSchemeNames[{len(schemes)}] = {{")
    out += [f'    "{s}",' for s in schemes] + ["};"]
    out.append(f"inline constexpr const char* kPaletteEntryNames[{len(names)}] = {{")
    out += [f'    "{n}",' for n in names] + ["};"]
    out.append(f"inline constexpr ThemePalette kPalettes[{len(schemes)}] = {{")
    for s in range(len(schemes)):
        out.append("    ThemePalette{{")
        out += [f"        {argb(colours[e][s])}," for e in range(len(names))]
        out.append("    }},")
    out.append("};")
    out.append("")
    flat = [d for e in entries for d in e["declarations"]]
    out.append(f"inline constexpr ThemeDeclaration kDeclarations[{max(len(flat), 1)}] = {{")
    for letter, entry, colour, widths in flat:
        out.append(f"    {{ThemeField::{FIELDS[letter]}, {entry}, {argb(colour)}, "
                   f"{{{widths[0]}, {widths[1]}, {widths[2]}, {widths[3]}}}}},")
    if not flat:
        out.append("    {},")
    out.append("};")
    out.append(f"inline constexpr ThemeStyleEntry kStyleEntries[{len(entries)}] = {{")
    first = 0
    for e in entries:
        (row, state), parts = e["steps"][0], e["steps"][1:]
        steps = ", ".join(f"ThemePathStep{{ThemePart::{p}, {m}}}" for p, m in parts)
        count = len(e["declarations"])
        out.append(f'    {{"{e["stem"]}", "{e["selector"]}", ThemeRow::{rows[row]["name"]}, '
                   f"{state}, {len(parts)}, {{{{{steps}}}}}, "
                   f"{{kDeclarations + {first}, {count}}}}},")
        first += count
    out.append("};")
    out.append("")
    out += render_pool(pool, schemes)
    out += ["", "}  // namespace Framework::Theme::Generated", ""]
    return "\n".join(out)


def write_atomically(path, text):
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    fd, temp = tempfile.mkstemp(dir=folder, prefix=".theme_data.")
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(temp, path)
    except BaseException:
        os.unlink(temp)
        raise


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    for name in ("rows", "palettes", "styles", "out"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--tables", nargs="*", default=[])
    args = parser.parse_args(argv)
    try:
        rows = read_rows(args.rows)
        schemes, names, colours = read_palettes(args.palettes)
        entries = read_styles(args.styles, rows, names)
        pool = scheme_tables.read_pool(args.tables, [r["kind"] for r in rows], schemes)
    except (DataError, scheme_tables.TableError) as e:
        print(f"theme_data: {e}", file=sys.stderr)
        return 1
    write_atomically(args.out, render(rows, schemes, names, colours, entries, pool))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
