// The one UTF-8 encoder (runeform's UTF-8 line, the #UTF8# action of map
// files and the -s summary write code points with it), and the values of
// the well-formed forms that the decoder and the output tables' raw-byte
// look-up share.
#pragma once

#include <cstddef>

#include "common/codepoint.h"

#include <cstdint>

// The value of a well-formed 2-, 3- or 4-byte form loaded little-endian
// into `w` (the lead byte in the low 8 bits): the lead byte's bits, then
// six from each continuation byte.
template <unsigned Length>
CodePoint utf8_form_value(std::uint32_t w);
template <>
inline CodePoint utf8_form_value<2>(std::uint32_t w) {
  return ((w & 0x1Fu) << 6) | ((w >> 8) & 0x3Fu);
}
template <>
inline CodePoint utf8_form_value<3>(std::uint32_t w) {
  return ((w & 0x0Fu) << 12) | ((w >> 2) & 0xFC0u) | ((w >> 16) & 0x3Fu);
}
template <>
inline CodePoint utf8_form_value<4>(std::uint32_t w) {
  return ((w & 0x07u) << 18) | ((w << 4) & 0x3F000u) | ((w >> 10) & 0xFC0u) | ((w >> 24) & 0x3Fu);
}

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
