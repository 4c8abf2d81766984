#!/usr/bin/env python3
"""Generates periphsvc/code_table_map_data.inc: the Unicode -> (ESC t table, byte) map that
the receipt text encoder looks characters up in.

Each code page comes from real code page data: Python's codecs where it has the page,
otherwise glibc's iconv. Pages neither has (PC853, PC1098, TCVN-3, Thai 42) are left out;
their characters fall back to another table or to a look-alike.

Rule: a character of PC437 maps to table 0; otherwise to the first table in preference
order that holds it; otherwise to a look-alike in table 0 (the base letter of an accented
Latin letter), or "?". A few characters are pinned by hand (see PINNED).

Run from the repository root:  python3 periphsvc/tools/gen_code_tables.py [OUTPUT]
(OUTPUT defaults to periphsvc/code_table_map_data.inc; the build's check writes elsewhere
and compares.)
"""
import os
import subprocess
import sys
import unicodedata

# ESC t table number -> (source, name). Order of this list is the preference order for
# characters that PC437 lacks.
TABLES = [
    (2, "py", "cp850"),
    (16, "py", "cp1252"),
    (18, "py", "cp852"),
    (33, "py", "cp775"),
    (17, "py", "cp866"),
    (34, "py", "cp855"),
    (44, "py", "cp1125"),
    (53, "py", "kz1048"),
    (11, "iconv", "CP851"),
    (14, "py", "cp737"),
    (15, "py", "iso8859_7"),
    (49, "py", "cp1255"),
    (36, "py", "cp862"),
    (32, "py", "cp720"),
    (50, "py", "cp1256"),
    (37, "py", "cp864"),
    (52, "py", "cp1258"),
    (1, "katakana", "shift_jis"),
]

# Greek letters print from the Greek tables, not from the few that PC437 carries.
GREEK_FIRST = [11, 14, 15]
GREEK_BLOCK = range(0x0370, 0x0400)

QUESTION = 0x3F
# Characters pinned by hand: (table, byte).
PINNED = {
    0x00A0: (0, 0x20),  # no-break space prints as a space
    0xFEFF: (0, 0x20),  # byte order mark prints as a space
    0x20AC: (52, 0x80),  # euro sign from WPC1258
    0x0132: (0, 0x00),  # IJ ligature: no single look-alike
    0x0133: (0, 0x00),  # ij ligature
    0x0149: (0, 0x00),  # n preceded by apostrophe
}
# Characters outside the tables printed as "?" (rather than not at all).
QUESTION_RANGES = [range(0x1E00, 0x1F00), range(0x2000, 0x2070)]
FIRST, LAST = 0x00A0, 0xFEFF


def decode_page(source, name):
    """Returns {code point: byte} for the upper half of a code page."""
    page = {}
    for byte in range(0x80, 0x100):
        raw = bytes([byte])
        try:
            if source == "iconv":
                out = subprocess.run(["iconv", "-f", name, "-t", "UTF-16LE"], input=raw,
                                     capture_output=True, check=True).stdout
                text = out.decode("utf-16-le")
            elif source == "katakana":
                if not 0xA1 <= byte <= 0xDF:
                    continue
                text = raw.decode(name)
            else:
                text = raw.decode(name)
        except (UnicodeDecodeError, subprocess.CalledProcessError):
            continue
        if len(text) != 1:
            continue
        cp = ord(text)
        if FIRST <= cp <= LAST and cp not in page:
            page[cp] = byte
    return page


def look_alike(cp, pc437):
    """Table-0 byte of a look-alike, or None."""
    ch = chr(cp)
    # A capital whose small letter PC437 has prints as the small letter (O grave -> o grave).
    lower = ch.lower()
    if lower != ch and len(lower) == 1 and ord(lower) in pc437:
        return pc437[ord(lower)]
    if 0x0100 <= cp <= 0x024F:
        base = unicodedata.normalize("NFD", ch)[0]
        if ord(base) < 0x80:
            return ord(base)
        if ord(base) in pc437:
            return pc437[ord(base)]
    return None


def build():
    pc437 = decode_page("py", "cp437")
    pages = [(number, decode_page(source, name)) for number, source, name in TABLES]
    by_number = dict(pages)
    candidates = set(pc437) | set(PINNED)
    for _, page in pages:
        candidates |= set(page)
    for r in QUESTION_RANGES:
        candidates |= set(r)
    candidates |= set(range(0x0100, 0x0250))
    rows = {}
    for cp in sorted(candidates):
        if cp in PINNED:
            rows[cp] = PINNED[cp]
            continue
        if cp in GREEK_BLOCK:
            hit = next((n for n in GREEK_FIRST if cp in by_number[n]), None)
            if hit is not None:
                rows[cp] = (hit, by_number[hit][cp])
                continue
        if cp in pc437:
            rows[cp] = (0, pc437[cp])
            continue
        # Capitals of PC437's small letters keep to table 0 as look-alikes.
        alike = look_alike(cp, pc437) if chr(cp).lower() != chr(cp) else None
        if alike is not None and 0x00C0 <= cp <= 0x00DE:
            rows[cp] = (0, alike)
            continue
        hit = next(((n, p[cp]) for n, p in pages if cp in p), None)
        if hit is not None:
            rows[cp] = hit
            continue
        alike = look_alike(cp, pc437)
        if alike is not None:
            rows[cp] = (0, alike)
            continue
        if unicodedata.category(chr(cp)) != "Cn":
            rows[cp] = (0, QUESTION)
    return rows


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    rows = build()
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "code_table_map_data.inc")
    with open(out, "w", encoding="ascii") as f:
        f.write("// Generated by periphsvc/tools/gen_code_tables.py; do not edit.\n")
        f.write("// {code point, ESC t table, byte}, ascending, then the end row.\n")
        for cp, (table, byte) in sorted(rows.items()):
            f.write("{0x%04X, %d, 0x%02X},\n" % (cp, table, byte))
        f.write("{0xFFFF, 0, 0x00},\n")
    counts = {}
    for table, _ in rows.values():
        counts[table] = counts.get(table, 0) + 1
    print("%d rows; per table: %s" % (len(rows), sorted(counts.items())), file=sys.stderr)


if __name__ == "__main__":
    main()
