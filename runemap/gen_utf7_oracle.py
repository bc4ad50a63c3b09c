#!/usr/bin/env python3
"""Writes testdata/utf7_oracle.txt: strings encoded by Python's UTF-7 codec,
each with the UTF-16 code units it must decode to (surrogates not combined).

Line format: hex of the UTF-7 bytes, a tab, the code units in hex.
Run from anywhere: python3 runemap/gen_utf7_oracle.py
"""
import os
import random

rng = random.Random(7)

pools = [
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
    " .,:;!?'\"()[]{}<>=_*&^%$#@~`|\\",
    "+-/",
    "\n\t\r",
    "àéîõüçñßÀÉÎÕÜÇÑ€£¥©®°±µ¶",
    "αβγδεζηθλμπσφψωАБВГДЕЖЗИЙКЛМНОПабвгде",
    "日本語中文漢字한국어カタカナひらがな",
    "😀😃🎉🚀𝄞𐍈🀄🧡",
    "\u0000\u0001\u007f\u0080\u00ff\u0100\ud7ff\ue000\ufeff\uffff",
]


def random_text():
    chosen = rng.sample(pools, rng.randint(1, 4))
    return "".join(rng.choice(rng.choice(chosen)) for _ in range(rng.randint(1, 24)))


def units(text):
    data = text.encode("utf-16-be", "surrogatepass")
    return [int.from_bytes(data[i:i + 2], "big") for i in range(0, len(data), 2)]


fixed = ["", "+", "-", "+-", "a+b", "x-", "é-", "é+", "é-x", "é\n", "€€€", "😀", "😀-",
         "1 + 1 = 2", "Hi Mom -☺-!", "日本語", "A≢Α.", "~\\"]
texts = fixed + [random_text() for _ in range(400)]

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "testdata", "utf7_oracle.txt")
with open(out, "w", encoding="ascii", newline="\n") as f:
    for text in texts:
        encoded = text.encode("utf-7")
        f.write(encoded.hex() + "\t" + " ".join("%X" % u for u in units(text)) + "\n")
