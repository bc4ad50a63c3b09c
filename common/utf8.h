// The one UTF-8 encoder: runeform's UTF-8 line, the #UTF8# action of map
// files and the -s summary all write code points with it.
#pragma once

#include <cstddef>

#include "common/codepoint.h"

// The longest UTF-8 form: six bytes, for values up to 0x7FFFFFFF.
constexpr std::size_t UTF8_MAX = 6;

// Writes the shortest form of `v` (at most 0x7FFFFFFF; surrogates and
// values above 10FFFF in the same pattern as any other) to `out`; returns
// its length.
inline std::size_t encode_utf8(CodePoint v, char* out) {
  if (v < 0x80) {
    out[0] = static_cast<char>(v);
    return 1;
  }
  // Each continuation byte holds 6 bits; the lead byte holds what is left
  // after a marker of (continuations + 1) one-bits and a zero bit.
  const unsigned continuations = v < 0x800 ? 1 : v < 0x10000 ? 2 : v < 0x200000 ? 3 : v < 0x4000000 ? 4 : 5;
  const unsigned lead_marker = (0xFF00u >> (continuations + 1)) & 0xFF;
  out[0] = static_cast<char>(lead_marker | (v >> (6 * continuations)));
  for (unsigned k = 1; k <= continuations; ++k)
    out[k] = static_cast<char>(0x80 | ((v >> (6 * (continuations - k))) & 0x3F));
  return continuations + 1;
}
