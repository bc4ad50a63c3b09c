#!/usr/bin/env python3
"""Deterministic corpus generator for the runemap benchmark.

Every corpus is a seeded mix of words, so the same size and seed give the
same bytes on every machine (Python's random module is stable for a given
integer seed). Nothing here is read from outside; the word lists below are
made up for the purpose.

Corpora (file names inside the output directory):

  ascii.txt     English-like ASCII prose, wrapped at about 72 columns
  mixed.txt     European prose: accents, typographic quotes and dashes, euro
                prices, a few emoji and a few CJK words
  cjk.txt       CJK ideographs (U+4E00..U+9FFF) with CJK punctuation
  emoji.txt     emoji-heavy lines: single emoji, skin tones, ZWJ sequences,
                flags, variation selectors, short ASCII words between
  mixed.utf7    mixed.txt encoded with Python's UTF-7 codec
  cjk20k.map    20,000 single mappings 0x4E00..0x9C1F -> short ASCII words
  big.map       N single mappings (default 1,000,000), decimal code points
                in shuffled order, for the map-loading row
  oneline.txt   a one-line input for the map-loading row

Usage: gencorpus.py OUTDIR [--size BYTES] [--map-lines N] [--seed S]
"""

import argparse
import json
import os
import random
import sys

GENERATOR_VERSION = 1
DEFAULT_SEED = 20240601

# ---------------------------------------------------------------------------
# Vocabularies

ENGLISH = """
the of and to in is was that for it with as on be at by this had not are but
from or have an they which one you were her all she there would their we him
been has when who will more no if out so said what up its about into than
them can only other new some could time these two may then do first any my
now such like our over man me even most made after also did many before must
through back years where much your way well down should because each just
those people how too little state good very make world still own see men work
long get here between both life being under never day same another know while
last might us great old year off come since against go came right used take
three small number system water house later program report market table line
character output input text mapping printer terminal decode encode value file
byte letter signal paper window message archive station village harbour river
mountain garden kitchen morning evening question answer reason problem result
""".split()

LANGUAGES = {
    "fr": """
le la les de des du un une et est à été être avoir pour que qui dans sur
avec pas plus par très où déjà même après français élève école café thé
forêt fenêtre hôpital château garçon leçon reçu façade naïf Noël œuvre cœur
sœur bœuf déçu problème système société réalité qualité liberté égalité
fraternité première dernière très près côte côté rôle hôtel âge mère père
frère fête crème brûlée été hiver août décembre février voilà ça là où
""".split(),
    "de": """
der die das und ist nicht ein eine zu mit auf für von dem den im sich auch
über für schön Mädchen Straße groß weiß heißen Fuß Größe Übung Ärger Öl
müssen können möchten würde hätte Bäcker Brücke Käse Köln München Zürich
Grüße Frühstück Gemütlichkeit Schlüssel Tür Bücher Wörter Mühle Häuser
""".split(),
    "es": """
el la los las de del y en que por con para una un es está más año años
mañana niño niña señor señora España español canción corazón además también
aquí allí así después según información educación música público último
pequeño cumpleaños árbol lápiz difícil fácil rápido teléfono ¿qué ¡hola
""".split(),
    "pt": """
o a os as de do da em um uma que não com para por mais são está então
coração ação informação educação português irmã irmão mãe pão avó avô
também você até já só língua água próximo último pública número
""".split(),
    "it": """
il lo la gli le di del della e è che per con non una un più perché città
università caffè già così però virtù tè là giù lunedì venerdì novità
""".split(),
    "nord": """
och att det som en på är av för med til ikke og jeg är även också möte
smörgås fjäll göra kött höst vår sjö ø æble blåbær Århus København Malmö
Göteborg räksmörgås Ålesund fjørd hyttegløgg
""".split(),
    "pl": """
i w nie na się z że do jest to jak co ale już tak być było dla przez
źdźbło żółw łódź gęś zażółć gęślą jaźń Kraków Łódź Gdańsk mówić wieś
""".split(),
    "cs": """
a v se na že je to s z do jako ale pro by jsem být který když
příliš žluťoučký kůň úpěl ďábelské ódy Praha Brno řeka čas šťastný
""".split(),
}
LANGUAGE_WEIGHTS = {"fr": 22, "de": 18, "es": 18, "pt": 8, "it": 10,
                     "nord": 8, "pl": 8, "cs": 8}

QUOTES = [("\u201c", "\u201d"), ("\u2018", "\u2019"), ("\u00ab", "\u00bb"),
          ("\u201e", "\u201c"), ("\u00ab\u00a0", "\u00a0\u00bb")]
DASHES = [" \u2013 ", " \u2014 ", "\u2026 "]
FEW_EMOJI = ["\U0001F600", "\U0001F44D", "\U0001F389", "\u2764\ufe0f",
             "\u2705", "\U0001F60A", "\U0001F680", "\u2615"]
FEW_CJK = ["東京", "北京", "日本語", "中文", "漢字", "上海", "京都", "大阪"]

SYLLABLE_ONSETS = ["", "b", "ch", "d", "f", "g", "h", "j", "k", "l", "m",
                   "n", "p", "q", "r", "s", "sh", "t", "w", "x", "y", "z",
                   "zh"]
SYLLABLE_VOWELS = ["a", "ai", "an", "ang", "ao", "e", "ei", "en", "i", "ia",
                   "ian", "in", "ing", "o", "ong", "ou", "u", "ua", "uan",
                   "ui", "un", "uo"]


def zipf_cum_weights(n, offset=2.7):
    """Cumulative Zipf-Mandelbrot weights: rank r has 1 / (r + offset)."""
    total = 0.0
    cum = []
    for rank in range(n):
        total += 1.0 / (rank + offset)
        cum.append(total)
    return cum


# ---------------------------------------------------------------------------
# Text writers: each yields str chunks until about `target` bytes of UTF-8.

class Wrapper:
    """Collects words into lines of about `width` columns."""

    def __init__(self, width=72):
        self.width = width
        self.parts = []
        self.column = 0
        self.bytes = 0

    def word(self, w):
        n = len(w)
        if self.column and self.column + 1 + n > self.width:
            self.parts.append("\n")
            self.column = 0
        elif self.column:
            self.parts.append(" ")
            self.column += 1
        self.parts.append(w)
        self.column += n

    def paragraph(self):
        self.parts.append("\n\n" if self.column else "\n")
        self.column = 0

    def take(self):
        text = "".join(self.parts)
        self.parts = []
        return text


def write_prose(out, rng, target, pick_sentence):
    """Writes sentences from pick_sentence(rng) until `target` bytes."""
    wrap = Wrapper()
    written = 0
    sentences = 0
    while written < target:
        for w in pick_sentence(rng):
            wrap.word(w)
        sentences += 1
        if sentences % 7 == 0:
            wrap.paragraph()
        if sentences % 200 == 0:
            data = wrap.take().encode("utf-8")
            out.write(data)
            written += len(data)
    wrap.paragraph()
    out.write(wrap.take().encode("utf-8"))


def english_sentence_factory():
    cum = zipf_cum_weights(len(ENGLISH))
    ends = [".", ".", ".", ".", "?", "!"]

    def sentence(rng):
        words = rng.choices(ENGLISH, cum_weights=cum, k=rng.randint(5, 17))
        words[0] = words[0].capitalize()
        for i in range(1, len(words) - 1):
            if rng.random() < 0.06:
                words[i] += ","
        words[-1] += rng.choice(ends)
        return words

    return sentence


def mixed_sentence_factory():
    langs = list(LANGUAGE_WEIGHTS)
    lang_weights = [LANGUAGE_WEIGHTS[k] for k in langs]
    cums = {k: zipf_cum_weights(len(v)) for k, v in LANGUAGES.items()}
    eng_cum = zipf_cum_weights(len(ENGLISH))

    def sentence(rng):
        lang = rng.choices(langs, weights=lang_weights)[0]
        vocab = LANGUAGES[lang]
        n = rng.randint(5, 16)
        words = rng.choices(vocab, cum_weights=cums[lang], k=n)
        # Some English mixed in, as real European text has.
        for i in range(n):
            if rng.random() < 0.15:
                words[i] = rng.choices(ENGLISH, cum_weights=eng_cum)[0]
        words[0] = words[0][:1].upper() + words[0][1:]
        if rng.random() < 0.18:  # a quoted span
            a = rng.randrange(n)
            b = min(n - 1, a + rng.randint(0, 3))
            left, right = rng.choice(QUOTES)
            words[a] = left + words[a]
            words[b] = words[b] + right
        if lang in ("fr", "it") and rng.random() < 0.25:  # an apostrophe
            i = rng.randrange(n)
            words[i] = rng.choice(["l\u2019", "d\u2019", "qu\u2019", "j\u2019"]) + words[i]
        if rng.random() < 0.08:  # a dash or an ellipsis
            i = rng.randrange(n)
            words[i] = words[i] + rng.choice(DASHES).rstrip()
        if rng.random() < 0.06:  # a price
            cents = rng.randrange(100, 100000)
            price = "%d,%02d" % (cents // 100, cents % 100)
            words.insert(rng.randrange(n),
                         rng.choice([price + "\u00a0\u20ac", "\u20ac" + price,
                                     price + " EUR"]))
        if rng.random() < 0.02:  # an emoji
            words.insert(rng.randrange(len(words) + 1), rng.choice(FEW_EMOJI))
        if rng.random() < 0.01:  # a CJK word
            words.insert(rng.randrange(len(words) + 1), rng.choice(FEW_CJK))
        words[-1] += rng.choice([".", ".", ".", "!", "?", "\u2026"])
        return words

    return sentence


def write_cjk(out, rng, target):
    # A pool of 3,500 common ideographs carries most of the text, the rest
    # of the block the remainder.
    block = [chr(c) for c in range(0x4E00, 0xA000)]
    pool = rng.sample(block, 3500)
    pool_cum = zipf_cum_weights(len(pool), 20)
    inner = ["\uff0c", "\u3001", "\uff0c", "\u300c", "\u300d"]
    ends = ["\u3002", "\u3002", "\u3002", "\uff01", "\uff1f"]
    written = 0
    parts = []
    line = 0
    while written < target:
        for _ in range(500):
            n = rng.randint(6, 30)
            chars = rng.choices(pool, cum_weights=pool_cum, k=n)
            for i in range(n):
                if rng.random() < 0.08:
                    chars[i] = rng.choice(block)
            if n > 10 and rng.random() < 0.5:
                chars.insert(rng.randint(3, n - 3), rng.choice(inner))
            chars.append(rng.choice(ends))
            parts.extend(chars)
            line += len(chars)
            if line > 36:
                parts.append("\n")
                line = 0
        data = "".join(parts).encode("utf-8")
        parts = []
        out.write(data)
        written += len(data)
    out.write(b"\n")


def write_emoji(out, rng, target):
    faces = [chr(c) for c in range(0x1F600, 0x1F650)]
    things = [chr(c) for c in range(0x1F300, 0x1F5FF)] + \
             [chr(c) for c in range(0x1F680, 0x1F6C6)] + \
             [chr(c) for c in range(0x1F90C, 0x1F9FF)]
    bmp = ["\u2764\ufe0f", "\u2600\ufe0f", "\u2b50", "\u2705", "\u270c\ufe0f",
           "\u2615", "\u26a1", "\u2744\ufe0f", "\u263a\ufe0f"]
    tones = [chr(c) for c in range(0x1F3FB, 0x1F400)]
    people = ["\U0001F44D", "\U0001F44B", "\U0001F64F", "\U0001F44F",
              "\U0001F9D1", "\U0001F468", "\U0001F469", "\U0001F476"]
    zwj = ["\U0001F468\u200d\U0001F469\u200d\U0001F467",
           "\U0001F469\u200d\U0001F4BB", "\U0001F3F3\ufe0f\u200d\U0001F308",
           "\U0001F9D1\u200d\U0001F373", "\U0001F415\u200d\U0001F9BA",
           "\u2764\ufe0f\u200d\U0001F525"]
    regions = [chr(c) for c in range(0x1F1E6, 0x1F200)]
    flags = ["FR", "DE", "ES", "IT", "PT", "SE", "PL", "CZ", "JP", "CN",
             "US", "GB", "BR", "IN", "KE"]
    words = ["lol", "ok", "yes", "no", "omg", "wow", "see", "you", "soon",
             "love", "it", "party", "tonight", "haha", "nice", "thanks"]

    def token(rng):
        r = rng.random()
        if r < 0.30:
            return rng.choice(faces)
        if r < 0.50:
            return rng.choice(things)
        if r < 0.60:
            return rng.choice(bmp)
        if r < 0.70:
            return rng.choice(people) + rng.choice(tones)
        if r < 0.76:
            return rng.choice(zwj)
        if r < 0.82:
            return "".join(regions[ord(c) - ord("A")] for c in rng.choice(flags))
        return rng.choice(words)

    written = 0
    while written < target:
        lines = []
        for _ in range(500):
            n = rng.randint(3, 14)
            toks = [token(rng) for _ in range(n)]
            # Emoji often come in runs without spaces.
            sep = [" " if rng.random() < 0.6 else "" for _ in range(n)]
            lines.append("".join(t + s for t, s in zip(toks, sep)).rstrip() + "\n")
        data = "".join(lines).encode("utf-8")
        out.write(data)
        written += len(data)


def syllable_word(rng, low=1, high=3):
    return "".join(rng.choice(SYLLABLE_ONSETS) + rng.choice(SYLLABLE_VOWELS)
                   for _ in range(rng.randint(low, high)))


def write_cjk_map(out, rng, count=20000, first=0x4E00):
    out.write(b"# %d single mappings over CJK ideographs, generated\n" % count)
    lines = ["0x%04X %s%d\n" % (first + i, syllable_word(rng, 1, 2), rng.randint(1, 4))
             for i in range(count)]
    out.write("".join(lines).encode("ascii"))


def write_big_map(out, rng, count):
    out.write(b"# %d single mappings, decimal code points in shuffled order, generated\n"
              % count)
    values = rng.sample(range(0x100, 0x110000), count)
    chunk = 50000
    for start in range(0, count, chunk):
        lines = ["%d %s\n" % (v, syllable_word(rng)) for v in values[start:start + chunk]]
        out.write("".join(lines).encode("ascii"))


ONE_LINE = "Caf\u00e9 \u201cprix\u201d 12,50\u00a0\u20ac \u2013 \u6771\u4eac \U0001F600 done\n"

# ---------------------------------------------------------------------------


def corpus_names():
    return ["ascii.txt", "mixed.txt", "cjk.txt", "emoji.txt", "mixed.utf7",
            "cjk20k.map", "big.map", "oneline.txt"]


def generate(outdir, size, map_lines, seed=DEFAULT_SEED, log=None):
    """Writes all corpora into outdir unless a manifest says they are there.

    Returns the manifest (a dict with the parameters and file sizes).
    """
    os.makedirs(outdir, exist_ok=True)
    params = {"version": GENERATOR_VERSION, "size": size,
              "map_lines": map_lines, "seed": seed}
    manifest_path = os.path.join(outdir, "manifest.json")
    try:
        with open(manifest_path) as f:
            manifest = json.load(f)
        if manifest.get("params") == params and all(
                os.path.getsize(os.path.join(outdir, n)) == manifest["sizes"][n]
                for n in corpus_names()):
            return manifest
    except (OSError, ValueError, KeyError):
        pass
    if os.path.exists(manifest_path):
        os.remove(manifest_path)

    def path(name):
        return os.path.join(outdir, name)

    def rng_for(name):  # each corpus has its own stream
        return random.Random("%d/%s" % (seed, name))

    steps = [
        ("ascii.txt", lambda f: write_prose(f, rng_for("ascii"), size,
                                            english_sentence_factory())),
        ("mixed.txt", lambda f: write_prose(f, rng_for("mixed"), size,
                                            mixed_sentence_factory())),
        ("cjk.txt", lambda f: write_cjk(f, rng_for("cjk"), size)),
        ("emoji.txt", lambda f: write_emoji(f, rng_for("emoji"), size)),
        ("cjk20k.map", lambda f: write_cjk_map(f, rng_for("cjk20k"))),
        ("big.map", lambda f: write_big_map(f, rng_for("big"), map_lines)),
        ("oneline.txt", lambda f: f.write(ONE_LINE.encode("utf-8"))),
    ]
    for name, write in steps:
        if log:
            log("generating %s" % name)
        with open(path(name), "wb") as f:
            write(f)
    if log:
        log("generating mixed.utf7")
    with open(path("mixed.txt"), "rb") as f:
        text = f.read().decode("utf-8")
    with open(path("mixed.utf7"), "wb") as f:
        f.write(text.encode("utf-7"))
    del text

    manifest = {"params": params,
                "sizes": {n: os.path.getsize(path(n)) for n in corpus_names()}}
    with open(manifest_path, "w") as f:
        json.dump(manifest, f, indent=1)
    return manifest


def parse_size(text):
    text = text.strip().upper()
    scale = 1
    for suffix, factor in (("K", 1 << 10), ("M", 1 << 20), ("G", 1 << 30)):
        if text.endswith(suffix):
            text, scale = text[:-1], factor
            break
    return int(float(text) * scale)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("outdir")
    ap.add_argument("--size", default="64M", help="bytes per text corpus (e.g. 1M, 64M)")
    ap.add_argument("--map-lines", type=int, default=1000000)
    ap.add_argument("--seed", type=int, default=DEFAULT_SEED)
    args = ap.parse_args(argv)
    manifest = generate(args.outdir, parse_size(args.size), args.map_lines, args.seed,
                        log=lambda m: print(m, file=sys.stderr))
    for name, size in manifest["sizes"].items():
        print("%-12s %12d bytes" % (name, size))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
