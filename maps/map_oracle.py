#!/usr/bin/env python3
"""Test data and checks for the generated maps, from Python's own tables.

maps_test.cc runs runemap on the files this script writes and hands the
results back to it; nothing here reads the map files themselves.

    map_oracle.py codepage DIR CODEC...
                                      writes DIR/in.txt (the whole BMP and a
                                      few characters above it, UTF-8) and
                                      DIR/CODEC.expected.out and .err: what
                                      "runemap -8 -w" must write with the
                                      code page's map: the codec's bytes, the
                                      byte order mark as nothing, and
                                      [U+XXXX] with a note for the rest
    map_oracle.py ascii-input DIR     writes DIR/in.txt: every assigned BMP
                                      character but newline, one a line
    map_oracle.py ascii-check DIR     checks DIR/out and DIR/err, runemap's
                                      output and notes for that input
    map_oracle.py html-input DIR      like ascii-input
    map_oracle.py html-check DIR      checks DIR/out and DIR/err for html.map
    map_oracle.py xml-input DIR       like ascii-input
    map_oracle.py xml-check DIR       checks DIR/out and DIR/err for xml.map
    map_oracle.py markup-roundtrip DIR
                                      parses DIR/html.out, DIR/xml.out and
                                      DIR/xml-nl.out back as element text
                                      and attribute values, against the
                                      UTF-8 DIR/in.txt they were made of
    map_oracle.py translit-input DIR  like ascii-input
    map_oracle.py translit-check DIR CODEC...
                                      checks DIR/CODEC.out and .err, written
                                      with the page's -translit map, against
                                      the codec, against unicodedata (letters
                                      the page can write with its own) and
                                      against DIR/ascii.out and .err, written
                                      with ascii.map

A check prints at most 20 findings and exits 1 if it made any.
"""

import bisect
import codecs as codecs_module
import html
import html.entities
import html.parser
import os
import sys
import unicodedata
import xml.etree.ElementTree

ABOVE_BMP = [0x10000, 0x1F600, 0x10FFFF]


def note(name, line, cp):
    if cp < 0x10000:
        return "%s:%d: U+%04X %5u\n" % (name, line, cp, cp)
    return "%s:%d: U+%08X %10u\n" % (name, line, cp, cp)


def fallback(cp):
    return ("[U+%04X]" % cp) if cp < 0x10000 else ("[U+%08X]" % cp)


def codepage(directory, codecs):
    """DIR/in.txt, and for each codec DIR/<codec>.expected.out and .err."""
    cps = [cp for cp in range(0x10000) if not 0xD800 <= cp <= 0xDFFF]
    items = []
    for i, cp in enumerate(cps):
        items.append(cp)
        if i % 64 == 63:
            items.append(0x0A)
    items.append(0x0A)
    items += ABOVE_BMP + [0x0A]
    text = "".join(map(chr, items))
    write(directory, "in.txt", text.encode("utf-8"))
    # The byte order mark is written as nothing; what the codec cannot
    # encode, as [U+XXXX] with a note naming its line.
    text = text.replace("\uFEFF", "")
    newlines = [i for i, ch in enumerate(text) if ch == "\n"]
    for codec in codecs:
        err = []

        def unencodable(e):
            for i in range(e.start, e.end):
                err.append(note("in.txt", bisect.bisect_left(newlines, i) + 1, ord(e.object[i])))
            return "".join(fallback(ord(ch)) for ch in e.object[e.start:e.end]), e.end

        codecs_module.register_error("map_oracle", unencodable)
        write(directory, codec + ".expected.out", text.encode(codec, "map_oracle"))
        write(directory, codec + ".expected.err", "".join(err).encode("ascii"))


def one_a_line():
    """Every assigned BMP character but newline and surrogates."""
    return [cp for cp in range(0x10000)
            if cp != 0x0A and unicodedata.category(chr(cp)) not in ("Cn", "Cs")]


def write_input(directory):
    write(directory, "in.txt",
          "".join(chr(cp) + "\n" for cp in one_a_line()).encode("utf-8"))


def results(directory, prefix=""):
    """Per input character: its output line and whether it was noted, from
    DIR/out and DIR/err (or DIR/<prefix>out and DIR/<prefix>err)."""
    cps = one_a_line()
    with open(os.path.join(directory, prefix + "out"), "rb") as f:
        lines = f.read().split(b"\n")
    if lines[-1] != b"" or len(lines) - 1 != len(cps):
        raise SystemExit("expected %d output lines, got %d" % (len(cps), len(lines) - 1))
    noted = set()
    with open(os.path.join(directory, prefix + "err"), encoding="ascii") as f:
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


# Blocks of mathematical and technical symbols, and the blocks in which no
# character is left as a marker.
MATH_BLOCKS = [(0x2200, 0x22FF), (0x2300, 0x23FF), (0x2400, 0x243F), (0x27C0, 0x27EF),
               (0x2980, 0x29FF), (0x2A00, 0x2AFF)]
SPELT_BLOCKS = MATH_BLOCKS + [(0x20A0, 0x20CF), (0x2100, 0x214F), (0x2150, 0x218F)]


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
        # Nothing runs into its neighbours to make another number or word:
        # a superscript keeps a ^, a subscript a _ (10^2 not 102, x_i not
        # xi), a fraction stays whole in brackets (1(1/2), not 11/2 or
        # 1+1/2), a mathematical symbol spelt as a word carries brackets
        # ((for all)x, not "for allx").
        tag = unicodedata.decomposition(ch).split(" ")[0]
        if noted:
            if any(first <= cp <= last for first, last in SPELT_BLOCKS):
                problems.append("U+%04X %s: left as a marker" % (cp, unicodedata.name(ch)))
            continue
        text = out.decode("ascii", "replace")
        if tag == "<super>" and cp not in (0xAA, 0xBA) and not text.startswith("^") and \
                not (text.startswith("(") and text.endswith(")")):  # (TM)
            problems.append("U+%04X: superscript written as %r" % (cp, text))
        if tag == "<sub>" and not text.startswith("_"):
            problems.append("U+%04X: subscript written as %r" % (cp, text))
        if tag == "<fraction>" and not (text.startswith("(") and text.endswith(")")):
            problems.append("U+%04X: fraction written as %r" % (cp, text))
        if (category == "Sm" or (category.startswith("S") and
                                 any(first <= cp <= last for first, last in MATH_BLOCKS))) and \
                text and (text[0].isalnum() or text[-1].isalnum()):
            problems.append("U+%04X: symbol written as %r runs into its neighbours" % (cp, text))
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


def html_parsed(lines):
    """Each line put into an element's text and an attribute value, all in
    one document read by Python's HTML parser: per line, (text, value), or
    None for a line the parser did not give back as one element."""
    class Reader(html.parser.HTMLParser):
        def __init__(self):
            super().__init__(convert_charrefs=True)
            self.found, self.text, self.value = {}, None, None

        def handle_starttag(self, tag, attrs):
            self.text, self.value = "", dict(attrs).get("a")

        def handle_data(self, data):
            if self.text is not None:
                self.text += data

        def handle_endtag(self, tag):
            self.found[int(tag[1:])] = (self.text, self.value)
            self.text = None

    reader = Reader()
    reader.feed("".join('<p%d a="%s">%s</p%d>' % (i, line, line, i) for i, line in enumerate(lines)))
    reader.close()
    return [reader.found.get(i) for i in range(len(lines))]


def is_noncharacter(cp):
    return 0xFDD0 <= cp <= 0xFDEF or cp & 0xFFFE == 0xFFFE


def html_check(directory):
    names = html_names()
    problems = []
    rows = results(directory)
    parsed = html_parsed([out.decode("latin-1") for _, out, _ in rows])
    for (cp, out, noted), back in zip(rows, parsed):
        try:
            text = out.decode("ascii")
        except UnicodeDecodeError:
            problems.append("U+%04X gives non-ASCII %r" % (cp, out))
            continue
        if cp == 0xFEFF:
            if text != "" or noted:
                problems.append("U+FEFF written as %r, noted %s" % (text, noted))
            continue
        # No reference gives these back: controls, C1 controls (HTML reads
        # &#x80;..&#x9F; as Windows-1252) and noncharacters stay markers.
        if (cp < 0x20 and cp not in (0x09, 0x0C, 0x0D)) or 0x7F <= cp <= 0x9F or is_noncharacter(cp):
            if text != fallback(cp) or not noted:
                problems.append("U+%04X: want %s with a note, got %r, noted %s" %
                                (cp, fallback(cp), text, noted))
            continue
        if cp == 0x27:
            if text != "&#39;" or noted:
                problems.append("U+0027 written as %r, noted %s" % (text, noted))
        elif cp == 0x0D:
            if text != "&#xD;" or noted:
                problems.append("U+000D written as %r, noted %s" % (text, noted))
        elif cp in (0x22, 0x26, 0x3C, 0x3E) or (cp >= 0x80 and cp in names):
            if text not in names.get(cp, ()) or noted:
                problems.append("U+%04X: want its name, got %r, noted %s" % (cp, text, noted))
        elif cp < 0x80:
            if text != chr(cp) or noted:
                problems.append("ASCII U+%04X written as %r, noted %s" % (cp, text, noted))
        elif text != "&#x%X;" % cp or not noted:
            problems.append("U+%04X: want &#x%X; with a note, got %r, noted %s" % (cp, cp, text, noted))
        # Everything not a marker reads back as the character, in the text
        # and in the attribute value.
        if back != (chr(cp), chr(cp)):
            problems.append("U+%04X: %r reads back as %r" % (cp, text, back))
    return problems


def held_by(codec, cps):
    """The code points of cps that the codec encodes, with their bytes."""
    failed = set()

    def unencodable(e):
        failed.update(range(e.start, e.end))
        return "", e.end

    codecs_module.register_error("map_oracle_held", unencodable)
    "".join(map(chr, cps)).encode(codec, "map_oracle_held")
    return {cp: chr(cp).encode(codec) for i, cp in enumerate(cps) if i not in failed}


def translit_check(directory, codecs):
    cps = one_a_line()
    spelt = results(directory, "ascii.")  # checks the layout of the notes once
    with open(os.path.join(directory, "ascii.err"), "rb") as f:
        spelt_notes = f.read().splitlines(keepends=True)
    problems = []
    for codec in codecs:
        problems += ["%s: %s" % (codec, p)
                     for p in translit_check_one(codec, directory, cps, spelt, spelt_notes)]
    return problems


def marks_and_letters(text):
    """The letters of the compatibility decomposition, and its marks."""
    decomposed = unicodedata.normalize("NFKD", text)
    marks = sorted(d for d in decomposed if unicodedata.category(d).startswith("M"))
    return without_marks(decomposed), marks


def page_letters_held(ch, held):
    """The letters of ch's decomposition when ch is a letter the page lacks
    but whose decomposition's letters it holds, else None (superscript and
    subscript forms aside: they keep their ^ and _)."""
    if not unicodedata.category(ch).startswith("L") or \
            unicodedata.decomposition(ch).split(" ")[0] in ("<super>", "<sub>"):
        return None
    letters, _ = marks_and_letters(ch)
    return letters if letters != ch and all(ord(c) in held for c in letters) else None


def translit_check_one(codec, directory, cps, spelt, spelt_notes):
    """What the codec holds as its bytes; a letter whose decomposition's
    letters the page holds as the page's letters, with no marks that the
    letter lacks; the rest as ascii.map writes it. The notes are ascii.map's
    but for the characters written with the page's own."""
    problems = []
    held = held_by(codec, cps)
    with open(os.path.join(directory, codec + ".out"), "rb") as f:
        lines = f.read().split(b"\n")
    with open(os.path.join(directory, codec + ".err"), "rb") as f:
        notes = f.read().splitlines(keepends=True)
    if len(lines) != len(cps) + 1:
        return ["expected %d output lines, got %d" % (len(cps), len(lines) - 1)]
    page_written = set()
    for (cp, ascii_out, _), out in zip(spelt, lines):
        ch = chr(cp)
        if cp in held:
            if out != held[cp]:
                problems.append("U+%04X: want the page's %r, got %r" % (cp, held[cp], out))
        elif page_letters_held(ch, held) and (out != ascii_out or not page_letters_held(ch, held).isascii()):
            # The page's letters, with no mark the letter lacks; ASCII ones
            # may be ascii.map's spelling instead.
            page_written.add(cp)
            text = out.decode(codec, "replace")
            letters, marks = marks_and_letters(ch)
            got_letters, got_marks = marks_and_letters(text)
            if got_letters != letters or text.isascii() or \
                    any(got_marks.count(m) > marks.count(m) for m in got_marks):
                problems.append("U+%04X %s: want the page's %r, got %r" %
                                (cp, unicodedata.name(ch), letters, text))
        elif out != ascii_out:
            problems.append("U+%04X: want ascii.map's %r, got %r" % (cp, ascii_out, out))
        elif not out.isascii():
            problems.append("U+%04X: not in the page, written as non-ASCII %r" % (cp, out))
    want_notes = [n for n in spelt_notes
                  if cps[int(n.split(b":")[1]) - 1] not in held.keys() | page_written]
    if notes != want_notes:
        extra = sorted(set(notes) ^ set(want_notes))
        problems.append("notes differ from ascii.map's, e.g. %r" % extra[:3])
    return problems


def xml_check(directory):
    """Each line, put in an element and an attribute, must parse and give the
    character back, or be [U+XXXX] with a note where XML cannot hold it."""
    problems = []
    for cp, out, noted in results(directory):
        text = out.decode("latin-1")
        # XML holds DEL, but the built-in output writes it as [U+007F] too.
        allowed = cp in (0x09, 0x0D) or 0x20 <= cp <= 0x7E or 0x80 <= cp <= 0xD7FF or \
            0xE000 <= cp <= 0xFFFD
        if cp == 0xFEFF:
            if out != b"" or noted:
                problems.append("U+FEFF written as %r" % out)
            continue
        if not allowed:
            if out != fallback(cp).encode("ascii") or not noted:
                problems.append("U+%04X: want [U+XXXX] with a note, got %r" % (cp, out))
            continue
        want_noted = cp >= 0x80
        if noted != want_noted or any(b >= 0x80 for b in out):
            problems.append("U+%04X: written as %r, noted %s" % (cp, out, noted))
            continue
        try:
            root = xml.etree.ElementTree.fromstring('<r a="%s">%s</r>' % (text, text))
        except xml.etree.ElementTree.ParseError as e:
            problems.append("U+%04X: %r does not parse: %s" % (cp, out, e))
            continue
        if root.text != chr(cp) or root.get("a") != chr(cp):
            problems.append("U+%04X: %r reads back as %r / %r" % (cp, out, root.text, root.get("a")))
    return problems


def markup_roundtrip(directory):
    """DIR/in.txt (UTF-8, several lines) against DIR/html.out, DIR/xml.out
    and DIR/xml-nl.out (xml.map with newline as &#xA;), each put into an
    element's text and an attribute value and parsed back: the input, but
    that XML reads a raw newline in an attribute value as a space."""
    with open(os.path.join(directory, "in.txt"), encoding="utf-8", newline="") as f:
        text = f.read()
    problems = []
    for name in ("html", "xml", "xml-nl"):
        with open(os.path.join(directory, name + ".out"), encoding="ascii", newline="") as f:
            out = f.read()
        if name == "html":
            got = html_parsed([out])[0]
            want = (text, text)
        else:
            try:
                root = xml.etree.ElementTree.fromstring('<r a="%s">%s</r>' % (out, out))
            except xml.etree.ElementTree.ParseError as e:
                problems.append("%s: does not parse: %s" % (name, e))
                continue
            got = (root.text, root.get("a"))
            want = (text, text if name == "xml-nl" else text.replace("\n", " "))
        if got != want:
            problems.append("%s: %r reads back as %r, not %r" % (name, out, got, want))
    return problems


def write(directory, name, data):
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def main(argv):
    command = argv[1]
    if command == "codepage":
        codepage(argv[2], argv[3:])
        return 0
    if command in ("ascii-input", "html-input", "xml-input", "translit-input"):
        write_input(argv[2])
        return 0
    if command == "markup-roundtrip":
        problems = markup_roundtrip(argv[2])
    elif command == "translit-check":
        problems = translit_check(argv[2], argv[3:])
    else:
        problems = {"ascii-check": ascii_check, "html-check": html_check,
                    "xml-check": xml_check}[command](argv[2])
    for p in problems[:20]:
        print(p)
    if len(problems) > 20:
        print("... and %d more" % (len(problems) - 20))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
