// The Windows-1252 code page, as -m reads a byte that is not part of
// well-formed UTF-8: bytes 00..7F and A0..FF are their Latin-1 value, and
// 80..9F the characters below; the five bytes the code page leaves
// undefined (81, 8D, 8F, 90, 9D) are their Latin-1 value too.
#pragma once

#include "common/codepoint.h"

constexpr CodePoint WINDOWS_1252_80_9F[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

inline CodePoint windows_1252(unsigned char b) {
  return b >= 0x80 && b < 0xA0 ? WINDOWS_1252_80_9F[b - 0x80] : b;
}
