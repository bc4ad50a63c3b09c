#!/usr/bin/env python3
"""Valid UTF-8 and what Python's decoder reads from it, for
tests/utf8_differential_test.cc.

One case per line: the UTF-8 bytes in hex, a tab, then the code points that
bytes.decode('utf-8') gives, in hex, separated by spaces. The cases:
every Unicode scalar value (U+0000..U+10FFFF without the surrogates) in
ascending order, 4096 to a line; then random strings (seeded by the first
argument) that mix ASCII with newlines, two-, three- and four-byte
characters, each class with its edge values.
"""
import random
import sys

EDGES = [0x00, 0x0A, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD,
         0xFFFF, 0x10000, 0x10FFFF]
CLASSES = [(0x00, 0x7F), (0x80, 0x7FF), (0x800, 0xD7FF), (0xE000, 0xFFFF),
           (0x10000, 0x10FFFF)]


def emit(text):
    data = text.encode('utf-8')
    decoded = data.decode('utf-8')
    print(data.hex() + '\t' + ' '.join('%x' % ord(c) for c in decoded))


def main():
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    scalars = [c for c in range(0x110000) if not 0xD800 <= c <= 0xDFFF]
    for start in range(0, len(scalars), 4096):
        emit(''.join(map(chr, scalars[start:start + 4096])))
    rng = random.Random(seed)
    for _ in range(3000):
        chars = []
        for _ in range(rng.randrange(0, 48)):
            pick = rng.random()
            if pick < 0.1:
                chars.append(rng.choice(EDGES))
            elif pick < 0.2:
                chars.append(0x0A)
            else:
                low, high = rng.choice(CLASSES)
                chars.append(rng.randint(low, high))
        emit(''.join(map(chr, chars)))


if __name__ == '__main__':
    main()
