// The reference reading of the -m rules (mixed_decoder.h), kept apart from the
// decoder so that the two can be held against each other. It works on the
// whole input at once and favours being obviously right over being fast.
//
// It calls out.byte(b, line) for an ASCII byte, out.code_point(c, line)
// for a well-formed sequence of two to four bytes, and
// out.stray_byte(b, c, line) for a byte read as Windows-1252, with the line
// number as it stands at that call; it returns the line number at the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runemap/windows_1252.h"

// Well-formed UTF-8, row by row: the lead bytes, the length, and the range
// of the second byte; every later byte is 80..BF.
//
//   lead       length   second byte
//   C2..DF     2        80..BF
//   E0         3        A0..BF
//   E1..EC     3        80..BF
//   ED         3        80..9F
//   EE..EF     3        80..BF
//   F0         4        90..BF
//   F1..F3     4        80..BF
//   F4         4        80..8F
//
// A byte below 80 is itself; any other byte, and each byte of a sequence
// that does not complete a row, is a stray byte.
template <class Out>
std::uint32_t reference_mixed(const std::uint8_t* in, std::size_t n, Out& out) {
  struct Row {
    std::uint8_t first_lead, last_lead;
    std::size_t length;
    std::uint8_t second_low, second_high;
  };
  static constexpr Row rows[] = {
      {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
      {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
      {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F}};
  std::uint32_t line = 1;
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b = in[i];
    if (b < 0x80) {
      if (b == 0x0A) ++line;
      out.byte(b, line);
      ++i;
      continue;
    }
    std::size_t length = 0;
    for (const Row& r : rows) {
      if (b < r.first_lead || b > r.last_lead || i + r.length > n) continue;
      bool fits = in[i + 1] >= r.second_low && in[i + 1] <= r.second_high;
      for (std::size_t k = 2; k < r.length; ++k) fits = fits && in[i + k] >= 0x80 && in[i + k] <= 0xBF;
      if (fits) length = r.length;
    }
    if (length == 0) {
      out.stray_byte(b, windows_1252(b), line);
      ++i;
      continue;
    }
    std::uint32_t value = b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (in[i + k] & 0x3F);
    out.code_point(value, line);
    i += length;
  }
  return line;
}
