#!/usr/bin/env python3
"""Test data and checks for the generated maps, from Python's own tables.

maps_test.cc runs runemap on the files this script writes and hands the
results back to it; nothing here reads the map files themselves.

    map_oracle.py codepage CODEC DIR  writes DIR/in.txt (the whole BMP and a
                                      few characters above it, UTF-8) and
                                      DIR/expected.out and DIR/expected.err:
                                      what "runemap -8 -w" must write with
                                      the code page's map: the codec's bytes,
                                      and [U+XXXX] with a note for the rest
    map_oracle.py ascii-input DIR     writes DIR/in.txt: every assigned BMP
                                      character but newline, one a line
    map_oracle.py ascii-check DIR     checks DIR/out and DIR/err, runemap's
                                      output and notes for that input
    map_oracle.py html-input DIR      like ascii-input
    map_oracle.py html-check DIR      checks DIR/out and DIR/err for html.map

A check prints at most 20 findings and exits 1 if it made any.
"""

import html
import html.entities
import os
import sys
import unicodedata

ABOVE_BMP = [0x10000, 0x1F600, 0x10FFFF]


def note(name, line, cp):
    if cp < 0x10000:
        return "%s:%d: U+%04X %5u\n" % (name, line, cp, cp)
    return "%s:%d: U+%08X %10u\n" % (name, line, cp, cp)


def fallback(cp):
    return ("[U+%04X]" % cp) if cp < 0x10000 else ("[U+%08X]" % cp)


def codepage(codec, directory):
    text, out, err = [], [], []
    line = 1
    cps = [cp for cp in range(0x10000) if not 0xD800 <= cp <= 0xDFFF]
    items = []
    for i, cp in enumerate(cps):
        items.append(cp)
        if i % 64 == 63:
            items.append(0x0A)
    items.append(0x0A)
    items += ABOVE_BMP + [0x0A]
    for cp in items:
        ch = chr(cp)
        text.append(ch)
        try:
            out.append(ch.encode(codec))
        except UnicodeEncodeError:
            out.append(fallback(cp).encode("ascii"))
            err.append(note("in.txt", line, cp))
        if cp == 0x0A:
            line += 1
    write(directory, "in.txt", "".join(text).encode("utf-8"))
    write(directory, "expected.out", b"".join(out))
    write(directory, "expected.err", "".join(err).encode("ascii"))


def one_a_line():
    """Every assigned BMP character but newline and surrogates."""
    return [cp for cp in range(0x10000)
            if cp != 0x0A and unicodedata.category(chr(cp)) not in ("Cn", "Cs")]


def write_input(directory):
    write(directory, "in.txt",
          "".join(chr(cp) + "\n" for cp in one_a_line()).encode("utf-8"))


def results(directory):
    """Per input character: its output line and whether it was noted."""
    cps = one_a_line()
    with open(os.path.join(directory, "out"), "rb") as f:
        lines = f.read().split(b"\n")
    if lines[-1] != b"" or len(lines) - 1 != len(cps):
        raise SystemExit("expected %d output lines, got %d" % (len(cps), len(lines) - 1))
    noted = set()
    with open(os.path.join(directory, "err"), encoding="ascii") as f:
        for entry in f:
            name, number, rest = entry.split(":", 2)
            cp = cps[int(number) - 1]
            if name != "in.txt" or entry != note("in.txt", int(number), cp):
                raise SystemExit("unexpected note line: %r" % entry)
            noted.add(cp)
    return [(cp, lines[i], cp in noted) for i, cp in enumerate(cps)]


def without_marks(text):
    return "".join(ch for ch in text if not unicodedata.category(ch).startswith("M"))


def is_overlay(ch):
    return unicodedata.combining(ch) == 1


def without_overlays(ch):
    """The character a negated one is made from (U+2260 gives "="), or None
    when ch has no overlay mark in its decomposition."""
    decomposed = unicodedata.normalize("NFD", ch)
    if decomposed == ch or not any(is_overlay(d) for d in decomposed):
        return None
    return unicodedata.normalize("NFC", "".join(d for d in decomposed if not is_overlay(d)))


def ascii_check(directory):
    problems = []
    written = {}
    for cp, out, noted in results(directory):
        ch = chr(cp)
        written[cp] = out
        if any(b >= 0x80 for b in out):
            problems.append("U+%04X gives non-ASCII %r" % (cp, out))
        if noted != (out == fallback(cp).encode("ascii")):
            problems.append("U+%04X: noted %s but written as %r" % (cp, noted, out))
        if cp < 0x80:
            if out != bytes([cp]) or noted:
                problems.append("ASCII U+%04X written as %r, noted %s" % (cp, out, noted))
            continue
        if is_overlay(ch):
            if not noted:
                problems.append("overlay mark U+%04X written as %r, not noted" % (cp, out))
            continue
        category = unicodedata.category(ch)
        plain = without_marks(unicodedata.normalize("NFKD", ch)).strip()
        if plain and all(0x20 < ord(c) < 0x7F for c in plain) and noted:
            problems.append("U+%04X decomposes to %r but is not mapped" % (cp, plain))
        if category in ("Mn", "Me") and out != b"":
            problems.append("combining mark U+%04X written as %r" % (cp, out))
        if category == "Zs" and out != b" ":
            problems.append("space U+%04X written as %r" % (cp, out))
        base = unicodedata.normalize("NFD", ch)[0]
        if category.startswith("L") and base != ch and base.isascii() and \
                not out.startswith(base.encode("ascii")):
            problems.append("U+%04X should begin with %r, is %r" % (cp, base, out))
    # A negated character never reads as what it negates.
    for cp, out in written.items():
        base = without_overlays(chr(cp))
        if base is not None and len(base) == 1 and written.get(ord(base)) == out:
            problems.append("U+%04X is written as its base U+%04X: %r" % (cp, ord(base), out))
    return problems


def html_names():
    names = {}
    for name, value in html.entities.html5.items():
        if name.endswith(";") and len(value) == 1:
            names.setdefault(ord(value), set()).add("&" + name)
    return names


def html_check(directory):
    names = html_names()
    problems = []
    for cp, out, noted in results(directory):
        try:
            text = out.decode("ascii")
        except UnicodeDecodeError:
            problems.append("U+%04X gives non-ASCII %r" % (cp, out))
            continue
        if cp in (0x26, 0x3C, 0x3E):
            want_named, want = True, None
        elif cp < 0x80:
            printable = 0x20 <= cp < 0x7F or cp in (0x09, 0x0C, 0x0D)
            want_named, want = False, chr(cp) if printable else fallback(cp)
            if text != want or noted != (not printable):
                problems.append("ASCII U+%04X written as %r, noted %s" % (cp, text, noted))
            continue
        else:
            want_named = cp in names
            want = None if want_named else "&#x%X;" % cp
        if want_named:
            if text not in names.get(cp, ()) or noted:
                problems.append("U+%04X: want its name, got %r, noted %s" % (cp, text, noted))
        elif text != want or not noted:
            problems.append("U+%04X: want %r with a note, got %r, noted %s" % (cp, want, text, noted))
        # Numeric references to C1 controls and noncharacters read back as
        # something else in HTML; all others must read back as the character.
        if not (0x80 <= cp <= 0x9F) and html.unescape(text) != chr(cp) and \
                not (0xFDD0 <= cp <= 0xFDEF or cp & 0xFFFE == 0xFFFE):
            problems.append("U+%04X: %r reads back as %r" % (cp, text, html.unescape(text)))
    return problems


def write(directory, name, data):
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def main(argv):
    command = argv[1]
    if command == "codepage":
        codepage(argv[2], argv[3])
        return 0
    if command in ("ascii-input", "html-input"):
        write_input(argv[2])
        return 0
    problems = {"ascii-check": ascii_check, "html-check": html_check}[command](argv[2])
    for p in problems[:20]:
        print(p)
    if len(problems) > 20:
        print("... and %d more" % (len(problems) - 20))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
