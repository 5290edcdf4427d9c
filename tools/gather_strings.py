#!/usr/bin/env python3
"""Gather the program's string table (ids 1..1023) from the product's reference text.

Every user-interface text is looked up by a numeric id, and the reference text names
those ids in many shapes: tables with an id column next to a caption or label column,
variable tables with an IDS_ name, and prose such as `status 21 ("...")`,
`"Play" (183)` or `608 "Change Text"`. This tool collects every (id, text, symbol)
it can find, reports disagreements, and writes src/platform/string_table_data.inc.

    tools/gather_strings.py REFERENCE.md [--out FILE] [--report]

When one id is given two texts, the text from the most exact source wins:
variable tables first, then other id tables, then prose. Each disagreement is listed
by --report so that a person can check the choice.
"""

import argparse
import re
from collections import defaultdict
from pathlib import Path

ID_MIN, ID_MAX = 1, 1023

# Source ranks: lower wins a disagreement.
RANK_VARIABLE_TABLE = 0
RANK_ID_TABLE = 1
RANK_PROSE = 2
RANK_DERIVED = 3

# Facts the prose states in a shape no pattern can read safely. Each carries the
# reason it is here so the choice can be checked.
MANUAL = [
    # "show status 323 (the product name)"; the product is called "Vellum".
    (323, "", "Vellum", "status 323 shows the product name"),
    # "Copy, Cut and Paste of clips (string ids 9-11 and 221-223)": 221 is "Copy" and
    # 222 "Paste" in the rectangle menu, which leaves "Cut" for 223. The order of 9-11
    # is not stated, so those stay empty.
    (223, "", "Cut", "221-223 hold Copy, Cut and Paste; 221 and 222 are known"),
    # The start page uses the texts of strings 481 and 493 as link words; their
    # wording is not given.
    (481, "", "", "start page text, wording not given"),
    (493, "", "", "start page text, wording not given"),
    # The parameters panel's sub-items are found by id or by skin name, with or
    # without the IDS_ prefix: those names are the ids' symbols.
    (191, "IDS_CLICKGROUPS", None, "panel sub-item named CLICKGROUPS"),
    (494, "IDS_PARAMETERS", None, "panel sub-item named PARAMETERS"),
    (614, "IDS_NEXTKEYFRAME", None, "panel sub-item named NEXTKEYFRAME"),
    (615, "IDS_PREVKEYFRAME", None, "panel sub-item named PREVKEYFRAME"),
]


class Candidate:
    def __init__(self, ident, symbol, text, rank, line, how):
        self.id = ident
        self.symbol = symbol
        self.text = text
        self.rank = rank
        self.line = line
        self.how = how


def split_row(line):
    cells = line.strip().strip("|").split("|")
    return [c.strip() for c in cells]


def quoted(cell):
    return re.findall(r'"([^"]*)"', cell)


def ids_in(cell):
    cell = cell.strip().strip("`")
    if not re.fullmatch(r"\d+(\s*,\s*\d+)*", cell):
        return []
    return [int(x) for x in re.findall(r"\d+", cell)]


def caption_of(cell):
    """The caption written in a table cell: quoted texts, or the plain cell."""
    q = quoted(cell)
    if q:
        return q
    # "Stop (second id 629)": the parenthesis is about the control, not its caption.
    cell = re.sub(r"\s*\(second id \d+\)", "", cell).strip()
    return [cell] if cell else []


TEXT_HEADERS = {"caption", "label", "label (string)", "display name", "display text", "command"}
ID_HEADERS = {"id", "type id", "type"}


def read_tables(lines, out, notes):
    i = 0
    while i < len(lines):
        line = lines[i]
        if not (line.startswith("|") and i + 1 < len(lines) and re.match(r"^\|[-| :]+\|$", lines[i + 1])):
            i += 1
            continue
        header = [h.lower() for h in split_row(line)]
        rows = []
        j = i + 2
        while j < len(lines) and lines[j].startswith("|"):
            rows.append((j + 1, split_row(lines[j])))
            j += 1
        i = j

        if "display text" in header and "name" in header:
            # Variable table: symbol, display text, id.
            s, t, d = header.index("name"), header.index("display text"), header.index("id")
            for lineno, cells in rows:
                ids = ids_in(cells[d])
                sym = cells[s].strip("`")
                texts = quoted(cells[t])
                if len(ids) == 1 and len(texts) == 1 and sym.startswith("IDS_"):
                    out.append(Candidate(ids[0], sym, texts[0], RANK_VARIABLE_TABLE, lineno, "variable table"))
            continue

        pairs = []  # (id column, text column)
        for a, h in enumerate(header):
            if h in ID_HEADERS:
                # The caption is the nearest text column after the id, or before it
                # ("| Command | Id |").
                after = [b for b in range(a + 1, len(header)) if header[b] in TEXT_HEADERS]
                before = [b for b in range(a - 1, -1, -1) if header[b] in TEXT_HEADERS]
                if after and (not before or after[0] - a <= a - before[0]):
                    pairs.append((a, after[0]))
                elif before:
                    pairs.append((a, before[0]))
        # "| Type | Name |" tables of the key effects name the effect in "name".
        if not pairs and "type" in header and "name" in header:
            pairs.append((header.index("type"), header.index("name")))
        for lineno, cells in rows:
            for a, b in pairs:
                if a >= len(cells) or b >= len(cells):
                    continue
                ids = ids_in(cells[a])
                texts = caption_of(cells[b])
                if not ids:
                    continue
                if len(ids) != len(texts):
                    notes.append(f"line {lineno}: {len(ids)} ids but {len(texts)} texts, row skipped: {cells}")
                    continue
                for ident, text in zip(ids, texts):
                    out.append(Candidate(ident, "", text, RANK_ID_TABLE, lineno, "id table"))


PROSE_PATTERNS = [
    # status 21 ("Initializing AVI System"), id 82 ("320 / 240", ...), string 591 ("Help Home", ...)
    # but not 694 to 703 ("Variable Set 1" to "Variable Set 10"), which is a range.
    (re.compile(r'(?<![-\d.%])(\d+) \("([^"]*)"(?! to ")'), 1, 2, "N (\"text\")"),
    # "Play" (183), "Opacity" (103; ...), "Font Size" (280, ...), "Question" (id 302),
    # "Info Browser Help Mode" (Output entry 503)
    (re.compile(r'"([^"]+)" \((?:id |string |Output entry |Layout entry )?(\d+)[,;)]'), 2, 1, "\"text\" (N)"),
    # 608 "Change Text", display 425 "Clip Variables"
    (re.compile(r'(?<![-\d.%"])(\d+) "([^"]+)"'), 1, 2, "N \"text\""),
    # string 584, "Vellum Information"; (337, "Units Per Bar")
    (re.compile(r'(?:\bstring |\bid |\btopic |\()(\d+), "([^"]+)"'), 1, 2, "N, \"text\""),
    # "336" "Beats Per Minute", "375" (string id "Rectangle Options")
    (re.compile(r'"(\d+)" (?:\(string id )?"([^"]+)"'), 1, 2, "\"N\" \"text\""),
]

# Numbers that stand next to quoted text without being string ids: list item data
# of the export plug-in's dialog, its dialog resource, the info page word kinds and
# a count of characters in the macro log. Checked against the text just before a match.
NOT_STRING_ID_BEFORE = re.compile(r'int32 \||[Dd]ialog $|kind \(0 plain|a line of $')

RANGE_LIST = re.compile(r'(\d+)-(\d+) and (\d+)-(\d+) \(((?:"[^"]*"(?:, )?)+)\)')
RANGE_NUMBERED = re.compile(r'(\d+) to (\d+) \("(.+?) (\d+)" to "(.+?) (\d+)"\)')


def read_prose(lines, out):
    for lineno, line in enumerate(lines, 1):
        for rx, gi, gt, how in PROSE_PATTERNS:
            for m in rx.finditer(line):
                if NOT_STRING_ID_BEFORE.search(line[max(0, m.start() - 60) : m.start()]):
                    continue
                out.append(Candidate(int(m.group(gi)), "", m.group(gt), RANK_PROSE, lineno, how))
        for m in RANGE_LIST.finditer(line):
            ids = list(range(int(m.group(1)), int(m.group(2)) + 1))
            ids += list(range(int(m.group(3)), int(m.group(4)) + 1))
            texts = quoted(m.group(5))
            if len(ids) == len(texts):
                for ident, text in zip(ids, texts):
                    out.append(Candidate(ident, "", text, RANK_PROSE, lineno, "id ranges with list"))
        for m in RANGE_NUMBERED.finditer(line):
            first, last = int(m.group(1)), int(m.group(2))
            stem, n0, n1 = m.group(3), int(m.group(4)), int(m.group(6))
            if m.group(5) == stem and n1 - n0 == last - first:
                for k in range(last - first + 1):
                    out.append(Candidate(first + k, "", f"{stem} {n0 + k}", RANK_PROSE, lineno, "numbered range"))


def resolve(cands, report):
    by_id = defaultdict(list)
    for c in cands:
        if ID_MIN <= c.id <= ID_MAX:
            by_id[c.id].append(c)
    table = {}
    conflicts = []
    for ident in sorted(by_id):
        group = by_id[ident]
        texts = sorted({c.text for c in group if c.text is not None and c.text != ""})
        symbols = sorted({c.symbol for c in group if c.symbol})
        best = min((c for c in group if c.text), key=lambda c: (c.rank, c.line), default=None)
        text = best.text if best else ""
        if len(texts) > 1:
            conflicts.append((ident, text, group))
        if len(symbols) > 1:
            conflicts.append((ident, "symbol " + symbols[0], group))
        table[ident] = (symbols[0] if symbols else "", text)
    if report:
        for ident, chosen, group in conflicts:
            print(f"conflict {ident}: chose {chosen!r}")
            for c in sorted(group, key=lambda c: (c.rank, c.line)):
                print(f"    line {c.line:5d} [{c.how}] {c.symbol} {c.text!r}")
    return table, conflicts


def c_string(text):
    # The reference text writes line breaks as the C escape "\n"; it passes through.
    # Any other backslash is doubled so the literal holds exactly what was written.
    text = re.sub(r"\\(?!n)", r"\\\\", text)
    return '"' + text.replace('"', '\\"') + '"'


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("reference")
    ap.add_argument("--out", default=str(Path(__file__).resolve().parent.parent / "src/platform/string_table_data.inc"))
    ap.add_argument("--report", action="store_true", help="list every disagreement and every id found")
    args = ap.parse_args()

    lines = Path(args.reference).read_text(encoding="utf-8").splitlines()
    cands = []
    notes = []
    read_tables(lines, cands, notes)
    read_prose(lines, cands)
    for ident, symbol, text, why in MANUAL:
        cands.append(Candidate(ident, symbol, text, RANK_DERIVED, 0, why))

    table, conflicts = resolve(cands, args.report)
    if args.report:
        for note in notes:
            print(note)

    out = [
        "// Generated by tools/gather_strings.py: id, symbolic name, text, sorted by id.",
        "// Ids that no part of the program names are absent and look up as the empty text.",
    ]
    for ident, (symbol, text) in sorted(table.items()):
        out.append(f'{{{ident}, "{symbol}", {c_string(text)}}},')
    Path(args.out).write_text("\n".join(out) + "\n", encoding="utf-8")
    filled = sum(1 for s, t in table.values() if t)
    print(f"{len(table)} ids written ({filled} with text, {len(conflicts)} disagreements) to {args.out}")


if __name__ == "__main__":
    main()
