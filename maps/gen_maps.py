#!/usr/bin/env python3
"""Writes the generated map files of this directory from Python's own data.

    python3 maps/gen_maps.py                  # rewrite the files in maps/
    python3 maps/gen_maps.py --output-dir D   # write them into D instead
    python3 maps/gen_maps.py --codepage cp1255
        # cp1255.map and cp1255-translit.map, in the current directory, for
        # any single-byte codec of Python whose 0x00..0x7F are ASCII

The code-page maps come from the codecs of the standard library, ascii.map
from unicodedata (canonical and compatibility decompositions, character
names, decimal digit values) plus the hand-made tables below (SPELLED,
NEGATED, the Cyrillic and Greek romanizations), the -translit maps' own
letters from unicodedata's decompositions, the language overlays
ascii-<lang>.map from OVERLAYS, html.map from html.entities; xml.map is
fixed.
The output depends on nothing but the Python installation, so the files in
the repository can be checked by regenerating them (maps/maps_test.cc does).

Map file reminders that shape what is written here:
  - a symbol line is a code point and the rest of the line as literal bytes;
    leading and trailing white space is dropped, so a text can neither be nor
    begin or end with a space (#SPACE# writes one space) and NUL ends a line;
  - for code points 0..255 the latest definition wins, whatever its kind;
    above 255 a symbol line beats every range line;
  - a range line sets the -w note for the code points it covers, a symbol
    line clears it.
"""

import argparse
import codecs
import html.entities
import os
import sys
import textwrap
import unicodedata

SCRIPT = "maps/gen_maps.py"

# Bytes that cannot stand alone as the text of a symbol line.
WHITE = {9, 10, 11, 12, 13, 32}


def code(cp):
    return "U+%04X" % cp


# --------------------------------------------------------------------------
# Single-byte code pages

CODE_PAGES = [
    # file name stem, codec, what the page is (the header's first line)
    ("cp437", "cp437", "code page 437, IBM PC and DOS"),
    ("cp850", "cp850", "code page 850, DOS Western European"),
    ("cp852", "cp852", "code page 852, DOS Central European"),
    ("cp866", "cp866", "code page 866, DOS Cyrillic"),
    ("cp1250", "cp1250", "Windows-1250, Central European"),
    ("cp1251", "cp1251", "Windows-1251, Cyrillic"),
    ("cp1252", "cp1252", "Windows-1252, Western European"),
    ("cp1253", "cp1253", "Windows-1253, Greek"),
    ("cp1254", "cp1254", "Windows-1254, Turkish"),
    ("cp1257", "cp1257", "Windows-1257, Baltic"),
    ("iso8859-1", "latin_1", "ISO 8859-1 (Latin-1), Western European"),
    ("iso8859-2", "iso8859_2", "ISO 8859-2 (Latin-2), Central European"),
    ("iso8859-5", "iso8859_5", "ISO 8859-5, Cyrillic"),
    ("iso8859-7", "iso8859_7", "ISO 8859-7, Greek"),
    ("iso8859-9", "iso8859_9", "ISO 8859-9 (Latin-5), Turkish"),
    ("iso8859-13", "iso8859_13", "ISO 8859-13 (Latin-7), Baltic"),
    ("iso8859-15", "iso8859_15", "ISO 8859-15 (Latin-9), Latin-1 with the euro"),
    ("iso8859-16", "iso8859_16", "ISO 8859-16 (Latin-10), South-East European"),
    ("koi8-r", "koi8_r", "KOI8-R, Russian Cyrillic"),
    ("koi8-u", "koi8_u", "KOI8-U, Ukrainian and Russian Cyrillic"),
    ("mac-roman", "mac_roman", "Mac OS Roman, the classic Macintosh set"),
]


def code_page_repertoire(codec):
    """(byte, code point) for every byte that the codec decodes."""
    pairs = []
    for b in range(256):
        try:
            c = bytes([b]).decode(codec)
        except UnicodeDecodeError:
            continue
        pairs.append((b, ord(c)))
    return pairs


def code_page_line(b, cp):
    """The map line that writes code point cp as byte b, as bytes."""
    if cp == b:
        return ("%s #ECHO#" % code(cp)).encode("ascii")
    if b == 32:
        return ("%s #SPACE#" % code(cp)).encode("ascii")
    if b not in WHITE and b != 0:
        return ("%s " % code(cp)).encode("ascii") + bytes([b])
    if cp > 255 and cp & 0xFF == b and b != 0:
        # The template writes the low byte of the code point, which is b.
        return ("D %s %s uchar %%c" % (code(cp), code(cp))).encode("ascii")
    raise ValueError("byte 0x%02X for %s cannot be written in a map file" % (b, code(cp)))


def single_byte_pairs(codec, thorough=False):
    """The repertoire of a single-byte codec; a SystemExit for any other
    (`thorough`: also no character of the BMP encoded as more bytes)."""
    try:
        codecs.lookup(codec)
    except LookupError:
        raise SystemExit("%s: Python has no codec %r" % (SCRIPT, codec))
    pairs = code_page_repertoire(codec)
    for b, cp in pairs:
        if chr(cp).encode(codec) != bytes([b]):
            raise SystemExit("%s: %r is not a single-byte codec" % (SCRIPT, codec))
    # The maps keep the built-in output for ASCII, and the ASCII spellings
    # of the -translit map need ASCII to be ASCII in the page.
    if any((b, b) not in pairs for b in range(0x80)):
        raise SystemExit("%s: %r is not a single-byte codec with ASCII in 0x00..0x7F"
                         % (SCRIPT, codec))
    for cp in range(0x80, 0x10000 if thorough else 0):
        try:
            if len(chr(cp).encode(codec)) != 1:
                raise SystemExit("%s: %r is not a single-byte codec" % (SCRIPT, codec))
        except UnicodeEncodeError:
            pass
    return pairs


def code_page_lines(pairs):
    """The symbol lines that write each character of the page as its byte."""
    out = []
    block = None
    for b, cp in pairs:
        if cp == b and (0x20 <= cp <= 0x7E or cp in (9, 10, 12, 13)):
            continue  # the built-in output already writes its byte
        if b >> 4 != block:
            block = b >> 4
            out.append(b"\n# bytes 0x%X0..0x%XF\n" % (block, block))
        out.append(code_page_line(b, cp) + b"\n")
    return out


def code_page_facts(codec, pairs):
    """Header lines: the characters 0x80..0xFF the page lacks, the bytes it
    leaves undefined."""
    held = {cp for _, cp in pairs}
    lacking = [cp for cp in range(0x80, 0x100) if cp not in held]
    undefined = [b for b in range(256) if b not in {b for b, _ in pairs}]
    text = "# Characters 0x80..0xFF that the page lacks:%s\n" % \
        wrap_list(code_ranges(lacking), "#   ") if lacking else \
        "# The page holds every character 0x80..0xFF.\n"
    if undefined:
        text += "# Bytes that the page leaves undefined (never written): " + \
            ", ".join("0x%02X" % b for b in undefined) + "\n"
    return text


def code_page_map(stem, codec, title, pairs):
    name = stem + ".map"
    head = f"""# {name}: {title}; the rest as [U+XXXX]
#
#   runemap -8 -w -f {name} in.txt > out.txt
#
# Every character of the code page is written as its byte, control
# characters included; the byte order mark (U+FEFF) as nothing. Everything
# else keeps the built-in output, so that -w lists exactly what the code
# page cannot hold: other characters are written as [U+XXXX] and noted.
# The range line below comes first so that the characters 0x80..0xFF that
# the page lacks are not written as Latin-1 bytes but as [U+XXXX] with a
# note, like the rest. {stem}-translit.map spells them in ASCII instead.
#
# Generated by {SCRIPT} from the "{codec}" codec of Python; do not edit.
# The file is not UTF-8: the text of each symbol line is the raw byte that
# the code page has for the character. ASCII characters 0x20..0x7E, tab,
# newline, form feed and return keep their built-in output, which is their
# own byte in this code page too.
#
{code_page_facts(codec, pairs)}"""
    out = [head.encode("ascii"), b"\nD 0x80 0xFF unsigned [U+%04X]\nU+FEFF #SKIP#\n"]
    return b"".join(out + code_page_lines(pairs))


def letters_with_decompositions():
    """Every letter whose canonical or compatibility decomposition differs
    from it, but superscript and subscript forms (their ^ and _ belong to
    their spelling), in the ranges that ascii.map covers."""
    found = []
    for first, end in ASCII_MAP_RANGES:
        for cp in range(max(first, 0x80), end):
            ch = chr(cp)
            if not unicodedata.category(ch).startswith("L"):
                continue
            if unicodedata.normalize("NFKD", ch) == ch:
                continue
            if unicodedata.decomposition(ch).split(" ")[0] in ("<super>", "<sub>"):
                continue
            found.append(cp)
    return found


LETTERS_WITH_DECOMPOSITIONS = None


def written_with(decomposed, held):
    """Each letter of a decomposition as the page's letter that keeps the
    most of the marks after it, or None if the page lacks one."""
    clusters = []
    for d in decomposed:
        if clusters and unicodedata.category(d).startswith("M"):
            clusters[-1].append(d)
        else:
            clusters.append([d])
    text = []
    for base, *marks in clusters:
        for keep in range(len(marks), -1, -1):
            letter = unicodedata.normalize("NFC", base + "".join(marks[:keep]))
            if len(letter) == 1 and ord(letter) in held:
                text.append(letter)
                break
        else:
            return None
    return text


def page_letters(pairs):
    """The letters that the page does not hold but can write with its own
    letters: each letter of the decomposition as the page's letter that
    keeps the most of its marks (u with diaeresis and macron as u with
    diaeresis), where that letter is not ASCII for at least one of them.
    (code point, bytes) in order."""
    global LETTERS_WITH_DECOMPOSITIONS
    if LETTERS_WITH_DECOMPOSITIONS is None:
        LETTERS_WITH_DECOMPOSITIONS = letters_with_decompositions()
    held = {cp: b for b, cp in pairs}
    out = []
    for cp in LETTERS_WITH_DECOMPOSITIONS:
        if cp in held:
            continue
        ch = chr(cp)
        text = None
        # the canonical decomposition first, then the compatibility one
        for form in ("NFD", "NFKD"):
            text = written_with(unicodedata.normalize(form, ch), held)
            if text is not None:
                break
        if text is None or all(c.isascii() for c in text):
            continue  # ascii.map spells it as well
        data = bytes(held[ord(c)] for c in text)
        if data[0] in WHITE or data[-1] in WHITE or 0 in data:
            continue
        out.append((cp, data))
    return out


def translit_map(stem, codec, title, pairs):
    name = stem + "-translit.map"
    head = f"""# {name}: {title}; the rest spelt in ASCII
#
#   runemap -8 -w -f {name} in.txt > out.txt
#
# Every character of the code page is written as its byte, as {stem}.map
# writes it. A letter that the page lacks but whose canonical or
# compatibility decomposition it can write with its own letters is written
# with them, keeping what marks the page has: polytonic Greek as monotonic
# or plain Greek letters, Macedonian gje and kje as ghe and ka, a ligature
# or a mathematical letter as the page's letters; so a word of another
# script than Latin gets no Latin letter where the page has one of its own.
# Every other character is written as ascii.map writes it: spelt in ASCII
# (letters without the accents the page lacks, Greek and Cyrillic romanized,
# symbols spelt), or, where ascii.map has no spelling, as [U+XXXX] with a -w
# note. ASCII is the same in the page, so nothing but the page's own bytes
# is written.
#
# ascii.map is included from the map directory first; the page's lines come
# after it, and win: for 0x00..0xFF the latest definition counts, and from
# U+0100 up the latest symbol line.
#
# Generated by {SCRIPT} from the "{codec}" codec of Python; do not edit.
# The file is not UTF-8: the text of each symbol line is the raw byte that
# the code page has for the character.
#
{code_page_facts(codec, pairs)}"""
    out = [head.encode("ascii"), b"\nI c:\\runes\\ascii.map\n"]
    out += code_page_lines(pairs)
    derived = page_letters(pairs)
    if derived:
        out.append(b"\n# letters written with the page's letters\n")
        out += [("%s " % code(cp)).encode("ascii") + data + b"\n" for cp, data in derived]
    return b"".join(out)


def code_ranges(cps):
    """Code points as a list of U+XXXX and U+XXXX..U+YYYY items."""
    items, start = [], None
    for i, cp in enumerate(cps):
        if start is None:
            start = cp
        if i + 1 == len(cps) or cps[i + 1] != cp + 1:
            items.append(code(start) if start == cp else
                         "%s..%s" % (code(start), code(cp)))
            start = None
    return items


def wrap_list(items, prefix, width=76):
    """Items joined by commas, wrapped into comment lines."""
    lines, line = [], ""
    for item in items:
        piece = item + ", "
        if line and len(prefix) + len(line) + len(piece) > width:
            lines.append(line.rstrip())
            line = ""
        line += piece
    lines.append(line.rstrip().rstrip(","))
    return ("\n" + prefix).join([""] + lines)


# --------------------------------------------------------------------------
# ascii.map

# Spellings chosen by hand where decompositions give nothing in ASCII. Each
# text is printable ASCII without leading or trailing spaces.
SPELLED = {
    # Latin-1 punctuation and symbols
    0x00A1: "!", 0x00A2: "c", 0x00A3: "GBP", 0x00A4: "CUR", 0x00A5: "JPY",
    0x00A6: "|", 0x00A7: "Sect.", 0x00A8: '"', 0x00A9: "(C)", 0x00AB: "<<",
    0x00AC: "~", 0x00AE: "(R)", 0x00AF: "-", 0x00B0: "deg", 0x00B1: "+/-",
    0x00B4: "'", 0x00B5: "u", 0x00B6: "Para.", 0x00B7: ".", 0x00B8: ",",
    0x00BB: ">>", 0x00BF: "?", 0x00D7: "*", 0x00F7: "/",
    # Latin letters without a decomposition or a "WITH" in their name
    0x00C6: "AE", 0x00E6: "ae", 0x00D0: "D", 0x00F0: "d", 0x00DE: "Th",
    0x00FE: "th", 0x00DF: "ss", 0x1E9E: "SS", 0x0152: "OE", 0x0153: "oe",
    0x0131: "i", 0x0237: "j", 0x014A: "NG", 0x014B: "ng", 0x0138: "q",
    0x0189: "D", 0x0256: "d", 0xA78B: "'", 0xA78C: "'",
    # spacing accents
    0x02B9: "'", 0x02BA: '"', 0x02BB: "'", 0x02BC: "'", 0x02BD: "'",
    0x02C6: "^", 0x02C8: "'", 0x02CB: "`", 0x02CD: "_", 0x02D0: ":",
    0x02DC: "~", 0x02DD: '"',
    # quotation marks
    0x2018: "'", 0x2019: "'", 0x201A: "'", 0x201B: "'",
    0x201C: '"', 0x201D: '"', 0x201E: '"', 0x201F: '"',
    0x2039: "<", 0x203A: ">", 0x2032: "'", 0x2035: "`", 0x275B: "'",
    0x275C: "'", 0x275D: '"', 0x275E: '"', 0x300C: '"', 0x300D: '"',
    # dashes and hyphens
    0x2010: "-", 0x2012: "-", 0x2013: "-", 0x2014: "--", 0x2015: "--",
    0x2043: "-", 0x2212: "-", 0x2E3A: "--", 0x2E3B: "---", 0x301C: "~",
    # other punctuation
    0x2016: "||", 0x2020: "+", 0x2021: "++", 0x2022: "*", 0x2023: ">",
    0x2027: "-", 0x2030: "o/oo", 0x2031: "o/ooo", 0x2038: "^",
    0x2041: "^", 0x2044: "/", 0x204A: "&", 0x2052: "./.", 0x2053: "~",
    0x2026: "...", 0x22EF: "...", 0x2E2E: "?", 0x3001: ",", 0x3002: ".",
    # currency
    0x20A1: "CRC", 0x20A3: "FRF", 0x20A4: "L", 0x20A6: "NGN", 0x20A9: "KRW",
    0x20AA: "ILS", 0x20AB: "VND", 0x20AC: "EUR", 0x20AD: "LAK", 0x20AE: "MNT",
    0x20B1: "PHP", 0x20B2: "PYG", 0x20B4: "UAH", 0x20B5: "GHS", 0x20B8: "KZT",
    0x20B9: "INR", 0x20BA: "TRY", 0x20BD: "RUB", 0x20BF: "BTC",
    0x20A0: "ECU", 0x20A7: "Pts", 0x20AF: "GRD", 0x20B0: "Pf", 0x20B3: "ARA",
    0x20BC: "AZN", 0x20BE: "GEL", 0x20C0: "KGS", 0x0E3F: "THB",
    # letterlike symbols and arrows
    0x2117: "(P)", 0x2118: "(weierstrass p)", 0x211E: "Rx", 0x2122: "(TM)", 0x2125: "oz",
    0x2127: "mho", 0x212E: "e", 0x2120: "(SM)", 0x1F16A: "(MC)", 0x1F16B: "(MD)",
    0x1F16C: "(MR)", 0x2116: "No.", 0x2114: "lb", 0x211F: "R/", 0x2123: "V/",
    0x2132: "F", 0x214E: "f", 0x214B: "&", 0x214D: "A/S",
    0x2190: "<-", 0x2192: "->", 0x2191: "(up)", 0x2193: "(down)",
    0x2194: "<->", 0x21D0: "<==", 0x21D2: "=>", 0x21D4: "<=>", 0x27F5: "<--",
    0x27F6: "-->", 0x27F7: "<-->", 0x27F8: "<==", 0x27F9: "==>",
    0x27FA: "<==>",
    # mathematical operators: a word in brackets, so that it runs into
    # neither the letters nor the digits beside it ((for all)x, not "for allx")
    0x2200: "(for all)", 0x2203: "(there is)", 0x2205: "{}", 0x2208: "(in)",
    0x2211: "(sum)", 0x2213: "-/+", 0x2215: "/", 0x2216: "\\", 0x2217: "*",
    0x2218: "(ring)", 0x2219: "*", 0x221A: "(sqrt)", 0x221E: "(infinity)", 0x2223: "|",
    0x2225: "||", 0x2227: "(and)", 0x2228: "(or)", 0x2229: "(intersection)",
    0x222A: "(union)",
    0x223C: "~", 0x2243: "~=", 0x2245: "~=", 0x2248: "~=", 0x2260: "!=",
    0x2261: "==", 0x2264: "<=", 0x2265: ">=", 0x226A: "<<", 0x226B: ">>",
    0x2282: "(subset of)", 0x2283: "(superset of)", 0x22C5: ".", 0x2303: "^",
    0x220B: "(contains)", 0x2272: "<~", 0x2273: ">~", 0x2276: "<>", 0x2277: "><",
    0x2126: "ohm", 0x2202: "(partial)", 0x2207: "(nabla)", 0x220F: "(product)",
    0x2210: "(coproduct)", 0x221B: "(cube root)", 0x221C: "(fourth root)",
    0x222B: "(integral)", 0x222C: "(double integral)", 0x222D: "(triple integral)",
    0x222E: "(contour integral)", 0x221D: "(proportional to)", 0x2220: "(angle)",
    0x22A5: "(perpendicular)", 0x27C2: "(perpendicular)", 0x2234: "(therefore)",
    0x2235: "(because)", 0x2236: ":", 0x2237: "::", 0x2254: ":=", 0x2255: "=:",
    0x225F: "?=", 0x2266: "<=", 0x2267: ">=", 0x2286: "(subset of or equal to)",
    0x2287: "(superset of or equal to)", 0x228A: "(proper subset of)",
    0x228B: "(proper superset of)", 0x2295: "(+)", 0x2296: "(-)", 0x2297: "(x)",
    0x2298: "(/)", 0x2299: "(.)", 0x22C0: "(and)", 0x22C1: "(or)",
    0x22C2: "(intersection)", 0x22C3: "(union)", 0x2206: "(increment)",
    0x27E8: "<", 0x27E9: ">", 0x2329: "<", 0x232A: ">", 0x3008: "<", 0x3009: ">",
    0x27E6: "[[", 0x27E7: "]]", 0x27EA: "<<", 0x27EB: ">>", 0x2308: "(left ceiling)",
    0x2309: "(right ceiling)", 0x230A: "(left floor)", 0x230B: "(right floor)",
    0x2300: "(diameter)", 0x2423: "_",
    # shapes and marks often used as bullets or ticks
    0x25A0: "#", 0x25A1: "[]", 0x25AA: "#", 0x25AB: "[]", 0x25B2: "^",
    0x25B6: ">", 0x25BA: ">", 0x25BC: "v", 0x25C0: "<", 0x25C4: "<",
    0x25C6: "*", 0x25CB: "o", 0x25CF: "*", 0x25E6: "o", 0x2605: "*",
    0x2606: "*", 0x2610: "[ ]", 0x2611: "[x]", 0x2612: "[x]", 0x2713: "v",
    0x2714: "v", 0x2717: "x", 0x2718: "x",
    0x263A: ":-)", 0x2639: ":-(",
}

# Negated relations and arrows: their decompositions end in an overlay mark
# (U+0338), which must not be dropped. Each is its base's spelling negated;
# those not listed (and whose base has no spelling) stay [U+XXXX].
NEGATED = {
    0x219A: "!<-", 0x219B: "!->", 0x21AE: "!<->", 0x21CD: "!<==",
    0x21CE: "!<=>", 0x21CF: "!=>", 0x2204: "(there is no)", 0x2209: "(not in)",
    0x220C: "(does not contain)", 0x2224: "!|", 0x2226: "!||", 0x2241: "!~",
    0x2244: "!~=", 0x2247: "!~=", 0x2249: "!~=", 0x2260: "!=", 0x2262: "!==",
    0x226E: "!<", 0x226F: "!>", 0x2270: "!<=", 0x2271: "!>=", 0x2274: "!<~",
    0x2275: "!>~", 0x2278: "!<>", 0x2279: "!><", 0x2284: "(not subset of)",
    0x2285: "(not superset of)", 0x2288: "(neither subset of nor equal to)",
    0x2289: "(neither superset of nor equal to)",
}

# Latin letters without a decomposition that the name rules below miss.
LATIN_EXTRA = {
    0x01C0: "|", 0x01C1: "||", 0x01C2: "=", 0x01C3: "!", 0x0294: "'",
    0x0241: "'", 0x0242: "'", 0x0295: "'", 0x0296: "'", 0x02A1: "'",
    0x02A2: "'", 0x01A6: "R", 0xA78F: ".",
}

# Cyrillic: the BGN/PCGN romanization of Russian in ASCII (diacritics
# dropped: e for yo, the hard and soft signs as " and '), with the letters
# that Ukrainian, Belarusian, Serbian, Macedonian and Kazakh add in the
# BGN/PCGN romanizations of those languages. Keyed by the letter's name;
# capitals begin with a capital (Zh, Shch).
CYRILLIC = {
    "A": "a", "BE": "b", "VE": "v", "GHE": "g", "DE": "d", "IE": "e",
    "IO": "e", "ZHE": "zh", "ZE": "z", "I": "i", "SHORT I": "y", "KA": "k",
    "EL": "l", "EM": "m", "EN": "n", "O": "o", "PE": "p", "ER": "r",
    "ES": "s", "TE": "t", "U": "u", "EF": "f", "HA": "kh", "TSE": "ts",
    "CHE": "ch", "SHA": "sh", "SHCHA": "shch", "HARD SIGN": '"',
    "YERU": "y", "SOFT SIGN": "'", "E": "e", "YU": "yu", "YA": "ya",
    # Ukrainian and Belarusian
    "GHE WITH UPTURN": "g", "UKRAINIAN IE": "ye",
    "BYELORUSSIAN-UKRAINIAN I": "i", "YI": "yi", "SHORT U": "w",
    # Serbian and Macedonian
    "DJE": "dj", "JE": "j", "LJE": "lj", "NJE": "nj", "TSHE": "c",
    "DZHE": "dzh", "GJE": "gj", "KJE": "kj", "DZE": "dz",
    # Kazakh
    "SCHWA": "a", "GHE WITH STROKE": "gh", "KA WITH DESCENDER": "q",
    "EN WITH DESCENDER": "ng", "BARRED O": "o", "STRAIGHT U": "u",
    "STRAIGHT U WITH STROKE": "u", "SHHA": "h",
}

# Greek: ELOT 743 (ISO 843) transcription, one letter at a time.
GREEK = {
    "ALPHA": "a", "BETA": "v", "GAMMA": "g", "DELTA": "d", "EPSILON": "e",
    "ZETA": "z", "ETA": "i", "THETA": "th", "IOTA": "i", "KAPPA": "k",
    "LAMDA": "l", "MU": "m", "NU": "n", "XI": "x", "OMICRON": "o", "PI": "p",
    "RHO": "r", "SIGMA": "s", "FINAL SIGMA": "s", "TAU": "t", "UPSILON": "y",
    "PHI": "f", "CHI": "ch", "PSI": "ps", "OMEGA": "o",
    # archaic letters, by their sound
    "DIGAMMA": "w", "PAMPHYLIAN DIGAMMA": "w", "KOPPA": "q", "ARCHAIC KOPPA": "q",
    "STIGMA": "st", "SAMPI": "ss", "ARCHAIC SAMPI": "ss", "HETA": "h", "SHO": "sh",
    "SAN": "s", "YOT": "j",
    # variant forms named as symbols
    "KAI SYMBOL": "kai", "CAPITAL KAI SYMBOL": "Kai", "RHO WITH STROKE SYMBOL": "r",
    "SMALL REVERSED LUNATE SIGMA SYMBOL": "s", "SMALL DOTTED LUNATE SIGMA SYMBOL": "s",
    "SMALL REVERSED DOTTED LUNATE SIGMA SYMBOL": "s",
    "CAPITAL REVERSED LUNATE SIGMA SYMBOL": "S", "CAPITAL DOTTED LUNATE SIGMA SYMBOL": "S",
    "CAPITAL REVERSED DOTTED LUNATE SIGMA SYMBOL": "S",
}

# The control pictures (U+2400..U+2421, U+2424..U+2426) by the abbreviations
# of the controls they show.
CONTROL_NAMES = ("NUL SOH STX ETX EOT ENQ ACK BEL BS HT LF VT FF CR SO SI DLE DC1 DC2 DC3 "
                 "DC4 NAK SYN ETB CAN EM SUB ESC FS GS RS US SP DEL").split()
CONTROL_PICTURES = dict(zip(range(0x2400, 0x2422), CONTROL_NAMES))
CONTROL_PICTURES.update({0x2424: "NL", 0x2425: "DEL", 0x2426: "SUB"})

# Blocks of symbols in which no character is left as [U+XXXX]: what has no
# spelling of its own is spelt by its name, in brackets ((circled plus)).
NAMED_SYMBOL_BLOCKS = [
    (0x20A0, 0x20CF),  # Currency Symbols
    (0x2100, 0x214F),  # Letterlike Symbols
    (0x2150, 0x218F),  # Number Forms
    (0x2200, 0x22FF),  # Mathematical Operators
    (0x2300, 0x23FF),  # Miscellaneous Technical
    (0x2400, 0x243F),  # Control Pictures
    (0x27C0, 0x27EF),  # Miscellaneous Mathematical Symbols-A
    (0x2980, 0x29FF),  # Miscellaneous Mathematical Symbols-B
    (0x2A00, 0x2AFF),  # Supplemental Mathematical Operators
]


def in_named_symbol_block(cp):
    return any(first <= cp <= last for first, last in NAMED_SYMBOL_BLOCKS)


def spell_symbol_by_name(ch):
    """(its name in small letters), without a last word SIGN or SYMBOL."""
    words = unicodedata.name(ch).lower().split()
    if len(words) > 1 and words[-1] in ("sign", "symbol"):
        words.pop()
    return "(" + " ".join(words) + ")"

# Latin letters named by a word rather than a letter, and the words of
# names that only say how a letter is drawn (turned, reversed, ...).
LATIN_NAMED = {
    "SCHWA": "e", "EZH": "z", "ESH": "sh", "ETH": "d", "THORN": "th",
    "WYNN": "w", "YOGH": "gh", "GAMMA": "g", "ALPHA": "a", "IOTA": "i",
    "UPSILON": "u", "OMEGA": "o", "PHI": "f", "CHI": "x", "BETA": "b",
    "DELTA": "d", "LAMBDA": "l", "ENG": "ng", "HENG": "h", "HV": "hv",
    "HWAIR": "hw", "OI": "oi", "OU": "ou", "DEZH": "dz", "TESH": "tsh",
    "LEZH": "lz", "FENG": "fn", "AIN": "'", "RAMS HORN": "g", "VEND": "v",
}
LATIN_SHAPES = {
    "TURNED", "REVERSED", "INVERTED", "SCRIPT", "OPEN", "CLOSED", "BARRED",
    "INSULAR", "BROKEN", "SIDEWAYS", "DOTLESS", "TAILLESS", "HALF",
    "BLACKLETTER", "STRETCHED", "SQUAT", "LONG", "MIDDLE-WELSH", "VISIGOTHIC",
    "ANGLICANA", "SIGMOID", "LENIS", "BASELINE", "VOLAPUK", "DIGRAPH",
    "ROTUNDA", "GLOTTAL", "EGYPTOLOGICAL", "SMALL", "CAPITAL", "DOUBLE",
    "BAR", "DIAERESIZED", "STIRRUP",
}

# Characters written as nothing: soft hyphen, zero-width characters, joiners,
# direction marks, embeddings and isolates, invisible operators, the byte
# order mark, emoji skin-tone modifiers and tag characters. Their absence
# does not change what the text says.
INVISIBLE = ([0x00AD, 0x034F, 0x061C, 0x180E, 0xFEFF]
             + list(range(0x200B, 0x2010)) + list(range(0x202A, 0x202F))
             + list(range(0x2060, 0x2065)) + list(range(0x2066, 0x2070))
             + list(range(0x1F3FB, 0x1F400)) + list(range(0xE0000, 0xE0080)))

# The code points ascii.map looks at: the BMP, the supplementary planes that
# hold compatibility characters and digits, and the tags and variation
# selectors of plane 14.
ASCII_MAP_RANGES = [(0x80, 0x10000), (0x10000, 0x20000), (0xE0000, 0xE01F0)]


def printable_ascii(text):
    return all(0x20 <= ord(ch) <= 0x7E for ch in text)


def is_overlay(ch):
    """A combining mark drawn through its base (U+0338 and kin): dropping
    it can turn a statement into its opposite."""
    return unicodedata.combining(ch) == 1


def ascii_table():
    """The ASCII text of every covered code point from 0x80 up, by kind."""
    table = {}
    kind = {}

    def spell(cp, seen=()):
        """The ASCII spelling of one character, or None."""
        if cp < 0x80:
            return chr(cp)
        if cp in table:
            return table[cp]
        for hand in (SPELLED, NEGATED, LATIN_EXTRA):
            if cp in hand:
                return hand[cp]
        ch = chr(cp)
        if is_overlay(ch):
            return None
        category = unicodedata.category(ch)
        if cp in INVISIBLE or category in ("Mn", "Me"):
            return ""
        if category == "Zs":
            return " "
        if category == "Nd":
            return str(unicodedata.decimal(ch))
        if 0x1F1E6 <= cp <= 0x1F1FF:
            return chr(ord("A") + cp - 0x1F1E6)  # a flag as its region code
        if cp in CONTROL_PICTURES:
            return "(" + CONTROL_PICTURES[cp] + ")"
        text = spell_drawing(ch)
        if text is None:
            # before the decomposition: Cyrillic short i is y, not i
            text = spell_script_letter(ch, exact=True)
        if text is not None:
            return text
        decomposed = unicodedata.normalize("NFKD", ch)
        if decomposed != ch and cp not in seen:
            parts = [spell(ord(d), seen + (cp,)) for d in decomposed]
            if all(p is not None for p in parts):
                text = "".join(parts).strip()
                if text:
                    return enclose(ch, text)
        text = spell_by_name(ch)
        if text is None and in_named_symbol_block(cp):
            text = spell_symbol_by_name(ch)
        return text

    for first, end in ASCII_MAP_RANGES:
        for cp in range(first, end):
            ch = chr(cp)
            if unicodedata.category(ch) in ("Cn", "Cs", "Co", "Cc"):
                continue
            text = spell(cp)
            if text is None:
                continue
            assert printable_ascii(text), (code(cp), text)
            table[cp] = text
            if text == "":
                kind[cp] = "skip"
            elif text == " ":
                kind[cp] = "space"
            else:
                kind[cp] = "text"
    return table, kind


def enclose(ch, text):
    """The spelling of a decomposition, marked so that it cannot run into
    its neighbours: a superscript after ^ (10^2, not 102) and a subscript
    after _ (x_i), one mark for each character; a fraction in brackets
    (1(1/2), never 11/2 or 1+1/2); a circled or squared letter or number
    beside another."""
    tag = unicodedata.decomposition(ch).split(" ")[0]
    if tag == "<super>" and ord(ch) not in ORDINAL_INDICATORS:
        return "^" + text
    if tag == "<sub>":
        return "_" + text
    if tag == "<fraction>":
        return "(" + text + ")"
    if tag == "<circle>" and text.isalnum():
        return "(" + text + ")"
    if tag == "<square>" and ord(ch) > 0xFFFF and text.isalnum():
        return "[" + text + "]"
    return text


# The Spanish and Portuguese ordinal indicators are letters of the word
# they end (1.a, 2.o), not exponents.
ORDINAL_INDICATORS = (0x00AA, 0x00BA)


def spell_drawing(ch):
    """Box drawing as - = | + / \\ X, block elements as #."""
    name = unicodedata.name(ch, "")
    if 0x2580 <= ord(ch) <= 0x259F:
        return "#"
    if not 0x2500 <= ord(ch) <= 0x257F:
        return None
    if "DIAGONAL" in name:
        return {"UPPER RIGHT TO LOWER LEFT": "/", "UPPER LEFT TO LOWER RIGHT": "\\",
                "CROSS": "X"}[name.split("DIAGONAL ")[1]]
    if name.endswith("HORIZONTAL"):
        return "=" if name.endswith(" DOUBLE HORIZONTAL") else "-"
    if name.endswith("VERTICAL"):
        return "|"
    ways = {w for w in name.split() if w in ("LEFT", "RIGHT", "UP", "DOWN")}
    if ways <= {"LEFT", "RIGHT"}:
        return "-"
    if ways <= {"UP", "DOWN"}:
        return "|"
    return "+"


def capital(text):
    return text[:1].upper() + text[1:]


def spell_script_letter(ch, exact):
    """A Cyrillic or Greek letter by the tables above: by its whole name, or
    unless `exact` by its name without " WITH ..." (a descender, a hook)."""
    name = unicodedata.name(ch, "")
    for script, table in (("CYRILLIC", CYRILLIC), ("GREEK", GREEK)):
        # archaic Greek capitals are named "GREEK LETTER DIGAMMA", variant
        # forms "GREEK KAI SYMBOL"
        for case, convert in (("CAPITAL LETTER ", capital), ("SMALL LETTER ", str),
                              ("LETTER ", capital), ("", str)):
            prefix = "%s %s" % (script, case)
            if name.startswith(prefix):
                rest = name[len(prefix):]
                for key in (rest,) if exact else (rest, rest.split(" WITH ")[0]):
                    if key in table:
                        return convert(table[key])
    return None


def spell_by_name(ch):
    """A letter spelt from its name: Cyrillic and Greek by the tables above;
    a Latin letter "X WITH ..." (a stroke, a hook, ...) as its letter X, and
    turned, reversed, small capital and other drawn forms as their letter."""
    name = unicodedata.name(ch, "")
    if not name.startswith("LATIN "):
        return spell_script_letter(ch, exact=False)
        return None
    words = name.split(" WITH ")[0].split()
    capital_form = "CAPITAL" in words
    words = [w for w in words[1:] if w != "LETTER" and w not in LATIN_SHAPES]
    key = " ".join(words)
    if len(key) == 1 and key.isalpha():
        return key.upper() if capital_form else key.lower()
    if key in LATIN_NAMED:
        text = LATIN_NAMED[key]
        return capital(text) if capital_form else text
    if key.isalpha() and len(key) <= 3 and key.isupper():
        # a ligature or digraph named by its letters: AA, OO, VY, TZ, UE
        return key if capital_form else key.lower()
    return None


def text_line(cp, text):
    if text == "":
        return "%s #SKIP#" % code(cp)
    if text == " ":
        return "%s #SPACE#" % code(cp)
    if text != text.strip():
        raise ValueError("text of %s has outer spaces" % code(cp))
    return "%s %s" % (code(cp), text)


def ascii_map():
    table, kind = ascii_table()
    sections = [
        ("spaces of every width: one space", "space"),
        ("combining marks and invisible characters: nothing", "skip"),
        ("letters, ligatures, compatibility forms, punctuation and symbols",
         "text"),
    ]
    out = [f"""# ascii.map: plain ASCII, spelling out letters, scripts and symbols
#
#   runemap -8 -w -f ascii.map in.txt > out.txt
#
# Each character is spelt on its own, in printable ASCII:
#   - letters with diacritics as their base letters (from their canonical
#     decompositions, or from names like "LATIN SMALL LETTER O WITH STROKE"),
#     other Latin letters from their names (schwa e, open o o, ezh z, small
#     capital A A, aa ligature aa); ligatures and compatibility forms spelt
#     out (fi, ij, km), mathematical letters and digits as plain ones;
#   - Cyrillic in the BGN/PCGN romanization of Russian, in ASCII: diacritics
#     dropped (yo is e, e with a dot e), the hard and soft signs as " and ';
#     Ukrainian, Belarusian, Serbian, Macedonian and Kazakh letters by the
#     BGN/PCGN romanizations of those languages (Ukrainian ye yi, Belarusian
#     short u w, Serbian dj c lj nj dzh, Macedonian gj kj dz, Kazakh gh q ng).
#     Letters shared with Russian keep their Russian values (Ukrainian and
#     Bulgarian letters too: g, not h), and a capital gives a capital only
#     to the first letter (Shch, also inside words written in capitals);
#   - Greek in the ELOT 743 (ISO 843) transcription, letter by letter:
#     accents dropped; the rules for pairs (au, eu, ou as av, ev, ou; gg, gk
#     as ng; mp, nt at the start of a word as b, d) are not applied, so ou is
#     written oy; eta and iota are both i;
#   - nothing runs into its neighbours to make another number or word:
#     superscripts after ^ and subscripts after _ (10^2, 2^n, x_i, H_2O),
#     one mark for each character, so that a run of them reads 10^-^3 or
#     10^1^2 (ten to the twelfth): no character knows its neighbours, and a
#     mark on each is the only way to keep 10^12 from reading 1012;
#   - fractions in brackets: 1(1/2), (3/4), -(1/2). A text can neither
#     begin nor end with a space, so "1 1/2" cannot be written; without a
#     mark 1 1/2 reads 11/2, and a plus sign (1+1/2) turns -1 1/2 into
#     -1+1/2, which is -1/2. Brackets keep the fraction whole and the sign
#     outside it, whatever stands before it;
#   - digits of every script as 0..9; circled numbers and letters in
#     brackets, (1) (A), squared letters above U+FFFF as [A];
#   - typographic quotes, dashes and spaces in their plain forms, common
#     symbols spelt (EUR, (C), (TM), deg, ->), box drawing as - = | +,
#     block elements as #, a flag as its two-letter region code (DE);
#   - mathematical symbols spelt as words in brackets, so that they run
#     into neither letters nor digits: (for all)x, (in)A, (sqrt)2,
#     (integral), (partial); the multiplication sign as * (an x would run
#     into letters). In the blocks of currency, letterlike, number form, mathematical,
#     technical symbols and control pictures no character is left as
#     [U+XXXX]: what has no spelling of its own is written as its Unicode
#     name in brackets ((n-ary circled plus operator)), control pictures as
#     the control's abbreviation ((NUL), (ESC));
#   - negated relations spelt as such (!=, !<, (not in), (there is no)); the
#     overlay marks themselves (U+0338 and kin) keep [U+XXXX]: they are
#     never dropped;
#   - combining marks, the soft hyphen, zero-width characters and joiners,
#     variation selectors, emoji skin-tone modifiers, tag characters and
#     the byte order mark as nothing;
#   - ASCII controls (escape, bell, backspace, delete) as themselves.
#
# Everything else keeps the built-in output, [U+XXXX] or [U+XXXXXXXX],
# which is ASCII too, and is noted under -w: the notes list what still
# needs a mapping. The range line below comes first so that characters
# 0x80..0xFF not spelt here are written as [U+XXXX] rather than as Latin-1
# bytes. To change a spelling, load a map of your own after this one.
#
# Generated by {SCRIPT} from the Unicode {unicodedata.unidata_version} data of Python's
# unicodedata and the tables of spellings in the script; do not edit.

D 0x80 0xFF unsigned [U+%04X]
""".encode("ascii")]
    out.append(b"\n# ASCII controls: themselves\n")
    for cp in list(range(0x20)) + [0x7F]:
        out.append(("%s #ECHO#\n" % code(cp)).encode("ascii"))
    for title, wanted in sections:
        out.append(f"\n# {title}\n".encode("ascii"))
        for cp in sorted(table):
            if kind[cp] == wanted:
                out.append((text_line(cp, table[cp]) + "\n").encode("ascii"))
    return b"".join(out)


# --------------------------------------------------------------------------
# html.map

def entity_names():
    """The character reference name of each code point that has one: the
    HTML 4 name where there is one, else the shortest HTML name (then the
    first in ASCII order)."""
    names = {}
    for name, value in html.entities.html5.items():
        if name.endswith(";") and len(value) == 1:
            names.setdefault(ord(value), []).append(name[:-1])
    chosen = {}
    for cp, candidates in names.items():
        classic = html.entities.codepoint2name.get(cp)
        chosen[cp] = classic if classic in candidates else \
            min(candidates, key=lambda n: (len(n), n))
    return chosen


def html_map():
    names = entity_names()
    out = [f"""# html.map: HTML text in ASCII, safe in elements and attribute values
#
#   runemap -8 -f html.map in.txt > out.html
#
# &, <, >, " and ' are escaped (&amp; &lt; &gt; &quot; &#39;), and every
# character outside ASCII becomes a character reference: named where HTML
# has a name for it (&eacute;, &rarr;), numeric otherwise (&#x263A;). The
# byte order mark (U+FEFF) is written as nothing. Return is written as
# &#xD;, since an HTML parser reads a raw return, or return and newline,
# as one newline; tab, newline and form feed stay as they are, and all of
# them read back unchanged in element text and in attribute values alike.
#
# Kept as [U+XXXX] with a -w note, because no HTML reference gives them
# back: the other ASCII controls; U+0080..U+009F (HTML reads &#x80;..&#x9F;
# as the Windows-1252 characters of those bytes, &#x80; as the euro sign);
# surrogates, the noncharacters U+FDD0..U+FDEF and U+xFFFE, U+xFFFF of
# every plane (parsers drop or replace them); code points above U+10FFFF.
#
# The numeric references come from a range line, so -w notes the
# characters written as numbers too: the list of characters without a name.
#
# Generated by {SCRIPT} from Python's html.entities; do not edit.

D 0x80 0x10FFFF ulong &#x%lX;
{html_markers()}U+FEFF #SKIP#
U+000D &#xD;
""".encode("ascii")]
    out.append(b"\n# markup characters\n")
    for ch in "&<>\"":
        out.append(("%s &%s;\n" % (code(ord(ch)), names[ord(ch)])).encode("ascii"))
    out.append(b"U+0027 &#39;\n")
    out.append(b"\n# named references\n")
    for cp in sorted(names):
        if cp >= 0x80 and cp != 0xFEFF:
            out.append(("%s &%s;\n" % (code(cp), names[cp])).encode("ascii"))
    return b"".join(out)


def html_markers():
    """Range lines that keep [U+XXXX] (the built-in output, with a note)
    for what no HTML reference gives back."""
    ranges = [(0x80, 0x9F), (0xD800, 0xDFFF), (0xFDD0, 0xFDEF)] + \
        [(plane + 0xFFFE, plane + 0xFFFF) for plane in range(0, 0x110000, 0x10000)]
    return "".join("D %s %s %s\n" % (code(a), code(b), "unsigned [U+%04X]" if b < 0x10000
                                     else "ulong [U+%08lX]") for a, b in ranges)


def xml_map():
    return f"""# xml.map: XML text in ASCII, the five entities and numeric references
#
#   runemap -8 -f xml.map in.txt > out.xml
#
# &, <, >, " and ' are written as the five entities that every XML parser
# knows (&amp; &lt; &gt; &quot; &apos;), safe in elements and attribute
# values, and every other character outside ASCII as a numeric character
# reference (&#xE9;), valid in XML and XHTML without a DTD. The byte order
# mark (U+FEFF) is written as nothing.
#
# Tab and return are written as &#x9; and &#xD;: a parser reads a raw tab
# in an attribute value as a space, and a raw return, or return and
# newline, anywhere as a newline. A newline stays a newline, so the output
# keeps its lines: in element text it reads back as a newline, but in an
# attribute value a parser reads it as a space. For text bound for
# attribute values, load a map of your own after this one with the line
#   U+000A &#xA;
# and every character reads back unchanged in text and attributes alike.
#
# What XML 1.0 cannot hold even as a reference keeps the built-in output,
# [U+XXXX], with a -w note: the controls other than tab, newline and return
# (form feed included), surrogates, U+FFFE, U+FFFF and code points above
# U+10FFFF. The references come from range lines, so -w notes every
# character written as a number too.
#
# Generated by {SCRIPT}; do not edit.

D 0x80 0xD7FF ulong &#x%lX;
D 0xE000 0xFFFD ulong &#x%lX;
D 0x10000 0x10FFFF ulong &#x%lX;
D 0x0C 0x0C unsigned [U+%04X]
U+FEFF #SKIP#
U+0009 &#x9;
U+000D &#xD;

# markup characters
U+0022 &quot;
U+0026 &amp;
U+0027 &apos;
U+003C &lt;
U+003E &gt;
""".encode("ascii")


# --------------------------------------------------------------------------
# Language overlays: ascii-<lang>.map

# Each: the file's language code, what it is, the standard followed, the
# rules of the standard that one character at a time cannot follow, and the
# spellings of the small letters (capitals begin with a capital). Only the
# letters that ascii.map writes differently become lines.
OVERLAYS = [
    ("de", "German", "the German rule for writing without umlauts (DIN 5007-2, "
     "ICAO Doc 9303): ae oe ue, ss", "a capital makes only the first letter "
     "capital (AERGER is written AeRGER)",
     {"ä": "ae", "ö": "oe", "ü": "ue", "ß": "ss", "ẞ": "SS"}),
    ("da", "Danish", "Danish spelling without its own letters (ICAO Doc 9303): "
     "ae oe aa", "a capital makes only the first letter capital (AERO is written AeRO)",
     {"æ": "ae", "ø": "oe", "å": "aa"}),
    ("no", "Norwegian", "Norwegian spelling without its own letters (ICAO Doc 9303): "
     "ae oe aa", "a capital makes only the first letter capital",
     {"æ": "ae", "ø": "oe", "å": "aa"}),
    ("sv", "Swedish", "Swedish spelling without its own letters (ICAO Doc 9303): "
     "aa ae oe", "a capital makes only the first letter capital",
     {"å": "aa", "ä": "ae", "ö": "oe"}),
    ("fi", "Finnish", "Finnish spelling without its own letters (ICAO Doc 9303): "
     "ae oe aa", "a capital makes only the first letter capital",
     {"å": "aa", "ä": "ae", "ö": "oe"}),
    ("uk", "Ukrainian", "the national romanization of Ukrainian (Cabinet of "
     "Ministers of Ukraine, resolution 55 of 27 January 2010)",
     "the forms inside a word are written everywhere: at the start of a word "
     "the system writes ye, yi, y, yu, ya for ie, i, i, iu, ia (Yurii, not "
     "Iurii); ze and he together are written zh, like zhe, where the system "
     "writes zgh; the apostrophe is kept as "
     "ascii.map writes it, where the system drops it; a capital makes only "
     "the first letter capital",
     {"г": "h", "ґ": "g", "є": "ie", "и": "y", "і": "i", "ї": "i", "й": "i",
      "х": "kh", "ь": "", "ю": "iu", "я": "ia", "щ": "shch"}),
    ("be", "Belarusian", "the BGN/PCGN romanization of Belarusian (1979), in ASCII",
     "e and yo are written e and yo everywhere: the system writes ye and yo "
     "at the start of a word and after vowels, e and e with diaeresis after "
     "consonants, which ASCII has not; a capital makes only the first letter capital",
     {"г": "h", "ё": "yo", "ў": "w", "і": "i"}),
    ("bg", "Bulgarian", "the official streamlined system of Bulgaria "
     "(Transliteration Act, 2009)",
     "i and ya at the end of a word are written iya, where the system writes ia; "
     "a capital makes only the first letter capital",
     {"х": "h", "щ": "sht", "ъ": "a", "ь": "y", "ю": "yu", "я": "ya", "й": "y",
      "ц": "ts", "ж": "zh", "ч": "ch", "ш": "sh", "ѝ": "i"}),
    ("sr", "Serbian", "the Serbian Latin alphabet, written in ASCII as ascii.map "
     "writes its letters (c for c with acute and with caron, s, z), but dj for "
     "d with stroke, as it is commonly written",
     "a capital makes only the first letter capital (DJ is written Dj)",
     {"ђ": "dj", "ж": "z", "ј": "j", "љ": "lj", "њ": "nj", "ћ": "c", "х": "h",
      "ц": "c", "ч": "c", "џ": "dz", "ш": "s", "đ": "dj"}),
    ("mk", "Macedonian", "the official romanization of Macedonian (the Macedonian "
     "Latin alphabet in ASCII: gj kj zh ch sh dzh)",
     "a capital makes only the first letter capital",
     {"ѓ": "gj", "ж": "zh", "ѕ": "dz", "ј": "j", "љ": "lj", "њ": "nj", "ќ": "kj",
      "х": "h", "ц": "c", "ч": "ch", "џ": "dzh", "ш": "sh"}),
    ("ru", "Russian", "GOST 7.79-2000, system B (ASCII only), in place of the "
     "default BGN/PCGN",
     "c for ts before i, e, y and j is not written: ts is always cz; "
     "a capital makes only the first letter capital (SHHUKA is written ShhUKA)",
     {"ё": "yo", "й": "j", "х": "x", "ц": "cz", "щ": "shh", "ъ": "``", "ы": "y'",
      "ь": "`", "э": "e`", "ю": "yu", "я": "ya"}),
]


def overlay_map(lang, language, standard, not_applied, small, ascii_spelling):
    name = "ascii-%s.map" % lang
    lines = []
    for letter, text in sorted(small.items()):
        for ch, spelt in ((letter, text), (letter.upper(), capital(text) if text != "SS" else text)):
            if len(ch) != 1 or ascii_spelling.get(ord(ch)) == spelt:
                continue
            lines.append(text_line(ord(ch), spelt) + "\n")
    lines = sorted(set(lines), key=lambda line: int(line[2:].split()[0], 16))
    def comment(text):
        return textwrap.fill(text, width=76, initial_indent="# ", subsequent_indent="# ")
    head = f"""# {name}: {language} in ASCII, on top of ascii.map
#
#   runemap -8 -w -f {name} in.txt > out.txt
#
{comment("Loads ascii.map from the map directory and then writes the letters "
         "below as " + standard + " writes them. Everything else is ascii.map's.")}
#
{comment("A map writes one character at a time and has no rules for a "
         "letter's neighbours, so: " + not_applied + ".")}
#
# Generated by {SCRIPT}; do not edit.

I c:\\runes\\ascii.map

"""
    return (head + "".join(lines)).encode("ascii")


def page_maps(stem, codec, title, thorough=False):
    pairs = single_byte_pairs(codec, thorough)
    return {stem + ".map": code_page_map(stem, codec, title, pairs),
            stem + "-translit.map": translit_map(stem, codec, title, pairs)}


def all_maps():
    maps = {}
    for stem, codec, title in CODE_PAGES:
        maps.update(page_maps(stem, codec, title))
    maps["ascii.map"] = ascii_map()
    ascii_spelling = ascii_table()[0]
    for lang, language, standard, not_applied, small in OVERLAYS:
        maps["ascii-%s.map" % lang] = overlay_map(lang, language, standard, not_applied, small,
                                                  ascii_spelling)
    maps["html.map"] = html_map()
    maps["xml.map"] = xml_map()
    return maps


def main():
    parser = argparse.ArgumentParser(
        description=__doc__.splitlines()[0],
        epilog="With --codepage, only that page's two maps are written, into the "
               "current directory unless --output-dir says otherwise.")
    parser.add_argument("--output-dir",
                        help="directory to write the map files into (default: the script's)")
    parser.add_argument("--codepage", metavar="CODEC",
                        help="write CODEC.map and CODEC-translit.map for any single-byte "
                             "codec of Python (cp1255, iso8859_8, mac_greek, ...)")
    args = parser.parse_args()
    if args.codepage:
        maps = page_maps(args.codepage, args.codepage,
                         'the code page of Python\'s "%s" codec' % args.codepage, thorough=True)
        directory = args.output_dir or "."
    else:
        maps = all_maps()
        directory = args.output_dir or os.path.dirname(os.path.abspath(__file__))
    for name, data in maps.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
