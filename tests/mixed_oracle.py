#!/usr/bin/env python3
"""Input for runemap -m and what Python reads from it, for
tests/mixed_input_e2e_test.cc.

Writes two files into the directory given as the first argument:
  in.bin        the input bytes;
  expected.txt  every character that Python decodes from them, as <%X>,
                which is what runemap writes with the map
                "D 0 0x7FFFFFFF ulong <%lX>".
Python decodes the whole input as UTF-8 with an error handler that reads
each byte of every ill-formed part as Windows-1252 (the five bytes that
code page leaves undefined as their Latin-1 value).

The input: every input of one and two bytes; every lead byte C0..FF
followed by two or three bytes from the edges of the continuation ranges
and a few others; then random mixes (seeded by the second argument) of
ASCII, well-formed characters of every length with their edge values, and
arbitrary bytes, so that the input crosses runemap's refills.
"""
import codecs
import itertools
import os
import random
import sys

EDGES = [0x41, 0x0A, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xE0,
         0xED, 0xF0, 0xF4, 0xF5, 0xFF]
SCALARS = [0x00, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF,
           0x10000, 0x10FFFF]


def windows_1252(byte):
    try:
        return bytes([byte]).decode('cp1252')
    except UnicodeDecodeError:
        return chr(byte)


def read_as_windows_1252(error):
    bad = error.object[error.start:error.end]
    return ''.join(windows_1252(b) for b in bad), error.end


def main():
    directory = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    codecs.register_error('windows_1252_bytes', read_as_windows_1252)
    parts = [bytes([b]) + b'\n' for b in range(256)]
    parts += [bytes([a, b]) + b'\n' for a in range(256) for b in range(256)]
    for lead in range(0xC0, 0x100):
        for tail in itertools.product(EDGES, repeat=2):
            parts.append(bytes([lead, *tail]))
        for tail in itertools.product(EDGES, repeat=3):
            parts.append(bytes([lead, *tail]) + b'|')
    rng = random.Random(seed)
    for _ in range(4000):
        piece = bytearray()
        for _ in range(rng.randrange(0, 40)):
            pick = rng.random()
            if pick < 0.3:
                piece += bytes([rng.randrange(256)])
            elif pick < 0.5:
                piece += chr(rng.choice(SCALARS)).encode('utf-8', 'surrogatepass')
            elif pick < 0.7:
                piece += chr(rng.randint(0x80, 0x10FFFF)).encode('utf-8', 'surrogatepass')
            else:
                piece += bytes([rng.randint(0x20, 0x7E)])
        parts.append(bytes(piece))
    data = b''.join(parts)
    decoded = data.decode('utf-8', 'windows_1252_bytes')
    with open(os.path.join(directory, 'in.bin'), 'wb') as f:
        f.write(data)
    with open(os.path.join(directory, 'expected.txt'), 'w', encoding='ascii') as f:
        f.write(''.join('<%X>' % ord(c) for c in decoded))


if __name__ == '__main__':
    main()
