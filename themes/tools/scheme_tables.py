"""Reads the scheme table files and turns them into one pool of shared records and maps.

A file holds one scheme block:

    scheme <name>
    record <label> <kind> [<field> <value>]...
    map <label>
      <clause>: <record>
    row <index>
      <clause>: <record>
    row <index> = <map>

Fields left out keep the record defaults. Colours are #AARRGGBB, quads four integers joined
by commas (left,top,right,bottom), effects and flag2 0 or 1, nested maps a map reference.
A map reference is a map label, "row.N" for the map of row N, either one prefixed by
"<scheme>:" for another block's. A rule maps each of the 32 states to the record of its first
matching clause: a state list ("0, 1, 8, 9", "2-7, 10-15", "all"), a bit condition
("Disabled & Hover", "Active or !Focus"; "&" binds tighter than "or") or "else". A rule of
state lists alone must cover every state exactly once.

Records are interned by value (every field, nested maps by identity) and maps by their 32
records, across all blocks; ids follow the order in which a depth-first walk of each table,
block by block, first meets them.
"""

import re

STATE_BITS = {"Checked": 1, "Hover": 2, "Active": 4, "Focus": 8, "Disabled": 16}
ALL = frozenset(range(32))
KIND_NESTED = {
    "ControlProps_": (),
    "FrameProps_": (("frameButton", "ControlProps_"),),
    "TabProps_": (("closeButton", "ControlProps_"),),
    "TabStripProps_": (("captionBar", "ControlProps_"), ("tabs", "TabProps_")),
    "ListHeaderItemProps_": (("collapseButton", "ControlProps_"), ("item", "ControlProps_")),
}
COLOUR_FIELDS = ("face", "border", "text", "borderBottom")
QUAD_FIELDS = ("borderWidths", "quad2", "quad3", "quad4", "quad5")
FLAG_FIELDS = ("effects", "flag2")
DEFAULTS = {
    "face": (255, 255, 255, 255), "border": (255, 0, 0, 0), "text": (255, 0, 0, 0),
    "borderBottom": (255, 0, 0, 0), "borderWidths": (0, 0, 0, 0), "quad2": (0, 0, 0, 0),
    "quad3": (0, 0, 0, 0), "quad4": (0, 0, 0, 0), "quad5": (4, 4, 4, 4), "effects": 0,
    "flag2": 0,
}
FIELD_ORDER = ("face", "border", "borderWidths", "quad2", "quad3", "quad4", "effects", "text",
               "quad5", "flag2", "borderBottom")
LABEL = re.compile(r"[A-Za-z_][A-Za-z0-9_.]*$")
QUAD = re.compile(r"-?[0-9]+(,-?[0-9]+){3}$")
ROW_LABEL = re.compile(r"row\.([0-9]+)$")
STATE_LIST = re.compile(r"[0-9]+(-[0-9]+)?(\s*,\s*[0-9]+(-[0-9]+)?)*$")


class TableError(Exception):
    def __init__(self, path, line, message):
        super().__init__(f"{path}:{line}: {message}")
        self.path, self.line, self.message = path, line, message


def parse_clause(text, fail):
    """Answers (states, is_list) for one clause; None states for "else"."""
    text = text.strip()
    if text == "else":
        return None, False
    if text == "all":
        return ALL, True
    if STATE_LIST.match(text):
        states = set()
        for part in text.split(","):
            first, _, last = part.strip().partition("-")
            first, last = int(first), int(last or first)
            if first > last or last > 31:
                fail(f"state range {part.strip()} is outside 0-31 or reversed")
            new = set(range(first, last + 1))
            if states & new:
                fail(f"state {min(states & new)} listed twice in one clause")
            states |= new
        return frozenset(states), True
    states = set()
    for term in text.split(" or "):
        mask, clear = 0, 0
        for factor in term.split("&"):
            factor = factor.strip()
            negate = factor.startswith("!")
            name = factor[1:].strip() if negate else factor
            if name not in STATE_BITS:
                fail(f"unknown clause {text!r}: {factor!r} is no state bit")
            if negate:
                clear |= STATE_BITS[name]
            else:
                mask |= STATE_BITS[name]
        states |= {s for s in ALL if s & mask == mask and not s & clear}
    return frozenset(states), False


def expand_rule(clauses, fail_at):
    """clauses: (line, clause text, record reference). Answers 32 (line, reference)."""
    parsed = []
    for line, text, ref in clauses:
        states, is_list = parse_clause(text, lambda m, line=line: fail_at(line, m))
        parsed.append((line, states, is_list, ref))
    if not parsed:
        fail_at(None, "a rule without clauses")
    slots = [None] * 32
    lists_only = all(is_list for _, _, is_list, _ in parsed)
    for index, (line, states, is_list, ref) in enumerate(parsed):
        if states is None:
            if index != len(parsed) - 1:
                fail_at(line, "'else' must be the last clause")
            states = ALL
        if lists_only:
            for s in sorted(states):
                if slots[s] is not None:
                    fail_at(line, f"state {s} is already given on line {slots[s][0]}")
        fresh = [s for s in sorted(states) if slots[s] is None]
        if not fresh:
            fail_at(line, "this clause can never match: earlier clauses take all its states")
        for s in fresh:
            slots[s] = (line, ref)
    missing = [s for s in range(32) if slots[s] is None]
    if missing:
        fail_at(parsed[-1][0], f"states {missing} are left without a record; add them or 'else'")
    return slots


class Block:
    def __init__(self, path):
        self.path = path
        self.scheme = None
        self.records = {}   # label -> (line, kind, fields, nested refs)
        self.maps = {}      # label -> (line, clauses)
        self.rows = {}      # index -> (line, reference or None, clauses)

    def fail(self, line, message):
        raise TableError(self.path, line, message)


def parse_value(field, text, fail):
    if field in COLOUR_FIELDS:
        if not re.match(r"#[0-9A-Fa-f]{8}$", text):
            fail(f"{field} colour {text!r} is not '#' and eight hexadecimal digits")
        v = int(text[1:], 16)
        return tuple((v >> shift) & 0xFF for shift in (24, 16, 8, 0))
    if field in QUAD_FIELDS:
        if not QUAD.match(text):
            fail(f"{field} {text!r} is not four integers joined by commas")
        quad = tuple(int(x) for x in text.split(","))
        if not all(-2**31 <= q < 2**31 for q in quad):
            fail(f"{field} {text!r} does not fit 32 bits")
        return quad
    if field in FLAG_FIELDS:
        if text not in ("0", "1"):
            fail(f"{field} is {text!r}; a flag is 0 or 1")
        return int(text)
    raise AssertionError(field)


def read_block(path, lines, schemes, row_count):
    block = Block(path)
    current = None  # the clause list being filled
    for number, raw in enumerate(lines, 1):
        text = raw.rstrip()
        if not text.strip() or text.lstrip().startswith("#"):
            continue

        def fail(message, number=number):
            block.fail(number, message)
        if text[0].isspace():
            if current is None:
                fail("a clause outside a map or row")
            clause, colon, ref = text.strip().rpartition(":")
            if not colon or not clause or not ref.strip():
                fail("expected '<clause>: <record>'")
            current.append((number, clause, ref.strip()))
            continue
        words = text.split()
        current = None
        if words[0] == "scheme":
            if block.scheme is not None or len(words) != 2:
                fail("one 'scheme <name>' line per file")
            if words[1] not in schemes:
                fail(f"unknown scheme {words[1]!r}")
            block.scheme = words[1]
            continue
        if block.scheme is None:
            fail("the file must start with 'scheme <name>'")
        if words[0] == "record":
            if len(words) < 3 or not LABEL.match(words[1]) or ROW_LABEL.match(words[1]):
                fail("expected 'record <label> <kind> [<field> <value>]...'")
            label, kind = words[1], words[2]
            if label in block.records:
                fail(f"record {label} is defined twice")
            if kind not in KIND_NESTED:
                fail(f"unknown record kind {kind!r}")
            nested_names = dict(KIND_NESTED[kind])
            fields, nested = {}, {}
            pairs = words[3:]
            if len(pairs) % 2:
                fail("fields come in '<field> <value>' pairs")
            for field, value in zip(pairs[0::2], pairs[1::2]):
                if field in fields or field in nested:
                    fail(f"field {field} given twice")
                if field in nested_names:
                    nested[field] = value
                elif field == "borderBottom" and kind not in ("TabProps_", "TabStripProps_"):
                    fail(f"a {kind} has no borderBottom")
                elif field in DEFAULTS:
                    fields[field] = parse_value(field, value, fail)
                else:
                    fail(f"a {kind} has no field {field!r}")
            for name in nested_names:
                if name not in nested:
                    fail(f"a {kind} needs its {name} map")
            block.records[label] = (number, kind, fields, nested)
        elif words[0] == "map":
            if len(words) != 2 or not LABEL.match(words[1]) or ROW_LABEL.match(words[1]):
                fail("expected 'map <label>'")
            if words[1] in block.maps:
                fail(f"map {words[1]} is defined twice")
            current = []
            block.maps[words[1]] = (number, current)
        elif words[0] == "row":
            if len(words) < 2 or not words[1].isdigit() or not int(words[1]) < row_count:
                fail(f"expected 'row <0-{row_count - 1}>' or 'row <0-{row_count - 1}> = <map>'")
            index = int(words[1])
            if index in block.rows:
                fail(f"row {index} is given twice")
            if len(words) == 2:
                current = []
                block.rows[index] = (number, None, current)
            elif len(words) == 4 and words[2] == "=":
                block.rows[index] = (number, words[3], None)
            else:
                fail(f"expected 'row <0-{row_count - 1}> = <map>'")
        else:
            fail(f"unknown line {words[0]!r}")
    if block.scheme is None:
        block.fail(0, "no 'scheme' line")
    missing = [r for r in range(row_count) if r not in block.rows]
    if missing:
        block.fail(0, f"rows {missing} are not given")
    return block


class Pool:
    """Interns records and maps across blocks in first-met order."""

    def __init__(self, row_kinds):
        self.row_kinds = row_kinds
        self.blocks = {}        # scheme -> Block
        self.records = []       # (kind, fields tuple, nested map ids)
        self.maps = []          # (kind, 32 record ids)
        self.record_ids = {}
        self.map_ids = {}
        self.steps = []         # ("record"|"map"|"table", index)
        self.tables = []        # (scheme, one map id per row)
        self.block_ends = []    # (scheme, records, maps) after each block
        self._label_maps = {}   # (scheme, label) -> map id
        self._label_records = {}
        self._busy = set()

    def add(self, block):
        if block.scheme in self.blocks:
            block.fail(0, f"scheme {block.scheme} has a block already")
        self.blocks[block.scheme] = block
        seen_records, seen_maps = {}, {}
        table = []
        for row in range(len(self.row_kinds)):
            line = block.rows[row][0]
            map_id = self.row_map(block, row)
            kind = self.maps[map_id][0]
            if kind != self.row_kinds[row]:
                block.fail(line, f"row {row} holds {self.row_kinds[row]} records, not {kind}")
            table.append(map_id)
        # Labels of one scheme name distinct values.
        for label, (line, *_rest) in sorted(block.records.items(), key=lambda i: i[1][0]):
            if (block.scheme, label) not in self._label_records:
                block.fail(line, f"record {label} is not reached by the table")
            rid = self._label_records[(block.scheme, label)]
            if rid in seen_records:
                block.fail(line, f"record {label} equals record {seen_records[rid]}")
            seen_records[rid] = label
        for label, (line, _) in sorted(block.maps.items(), key=lambda i: i[1][0]):
            if (block.scheme, label) not in self._label_maps:
                block.fail(line, f"map {label} is not reached by the table")
            mid = self._label_maps[(block.scheme, label)]
            if mid in seen_maps:
                block.fail(line, f"map {label} equals map {seen_maps[mid]}")
            seen_maps[mid] = label
        self.tables.append((block.scheme, table))
        self.block_ends.append((block.scheme, len(self.records), len(self.maps)))
        self.steps.append(("table", len(self.tables) - 1))

    def resolve(self, block, ref, line):
        scheme, colon, label = ref.rpartition(":")
        if colon:
            if scheme not in self.blocks or scheme == block.scheme:
                block.fail(line, f"{scheme!r} is not a scheme of an earlier block")
            return self.blocks[scheme], label
        return block, label

    def row_map(self, block, row):
        line, ref, clauses = block.rows[row]
        key = (block.scheme, f"row.{row}")
        if key in self._label_maps:
            return self._label_maps[key]
        if key in self._busy:
            block.fail(line, f"row {row} refers to itself")
        self._busy.add(key)
        if ref is not None:
            target, label = self.resolve(block, ref, line)
            map_id = self.map_of(target, label, line, block)
        else:
            map_id = self.intern_rule(block, clauses, line)
        self._busy.discard(key)
        self._label_maps[key] = map_id
        return map_id

    def map_of(self, block, label, line, asking=None):
        asking = asking or block
        m = ROW_LABEL.match(label)
        if m:
            if int(m.group(1)) >= len(self.row_kinds):
                asking.fail(line, f"unknown row {label}")
            return self.row_map(block, int(m.group(1)))
        key = (block.scheme, label)
        if key in self._label_maps:
            return self._label_maps[key]
        if label not in block.maps:
            asking.fail(line, f"unknown map {label!r}")
        if key in self._busy:
            asking.fail(line, f"map {label} contains itself")
        self._busy.add(key)
        map_line, clauses = block.maps[label]
        map_id = self.intern_rule(block, clauses, map_line)
        self._busy.discard(key)
        self._label_maps[key] = map_id
        return map_id

    def intern_rule(self, block, clauses, line):
        slots = expand_rule(clauses, lambda at, m: block.fail(at or line, m))
        ids = []
        for clause_line, ref in slots:
            target, label = self.resolve(block, ref, clause_line)
            ids.append(self.record_of(target, label, clause_line, block))
        kinds = {self.records[i][0] for i in ids}
        if len(kinds) != 1:
            block.fail(line, f"a map mixes record kinds {sorted(kinds)}")
        key = tuple(ids)
        if key not in self.map_ids:
            self.map_ids[key] = len(self.maps)
            self.maps.append((kinds.pop(), key))
            self.steps.append(("map", self.map_ids[key]))
        return self.map_ids[key]

    def record_of(self, block, label, line, asking=None):
        asking = asking or block
        key = (block.scheme, label)
        if key in self._label_records:
            return self._label_records[key]
        if label not in block.records:
            asking.fail(line, f"unknown record {label!r}")
        if key in self._busy:
            asking.fail(line, f"record {label} contains itself")
        self._busy.add(key)
        record_line, kind, fields, nested = block.records[label]
        nested_ids = []
        for name, element_kind in KIND_NESTED[kind]:
            target, map_label = self.resolve(block, nested[name], record_line)
            map_id = self.map_of(target, map_label, record_line, block)
            if self.maps[map_id][0] != element_kind:
                block.fail(record_line, f"{name} holds {element_kind} records, "
                                        f"not {self.maps[map_id][0]}")
            nested_ids.append(map_id)
        values = tuple(fields.get(f, DEFAULTS[f]) for f in FIELD_ORDER)
        value = (kind, values, tuple(nested_ids))
        if value not in self.record_ids:
            self.record_ids[value] = len(self.records)
            self.records.append(value)
            self.steps.append(("record", self.record_ids[value]))
        self._busy.discard(key)
        self._label_records[key] = self.record_ids[value]
        return self.record_ids[value]


def read_pool(paths, row_kinds, schemes):
    pool = Pool(row_kinds)
    for path in paths:
        try:
            with open(path, encoding="utf-8") as f:
                lines = f.read().split("\n")
        except (OSError, UnicodeDecodeError) as e:
            raise TableError(path, 0, f"cannot read: {e}")
        pool.add(read_block(path, lines, schemes, len(row_kinds)))
    return pool
