// The reference reading of the UTF-8 rules, kept apart from the decoder so that
// the two can be held against each other (by the differential tests and the
// fuzz targets). It works on the whole input at once, with none of the
// decoder's buffering, and favours being obviously right over being fast.
//
// It calls out.byte(b, line) for a byte handed on as itself and
// out.code_point(c, line) for a decoded value, with the line number as it
// stands at that call, and returns the line number at the end.
#pragma once

#include <cstddef>
#include <cstdint>

// UTF-8: at each position the longest of these rules that matches wins;
// a single byte always matches (and counts a line when it is 0x0A).
//
//   lead byte   bytes in all   lead bits kept
//   C0..DF      2              0x1F
//   E0..EF      3              0x0F
//   F0..F7      4              0x07
//   F8..FB      5              0x03
//   FC..FD      6              0x01
//
// The bytes after the lead byte may be anything but 0x0A; each gives its low
// six bits, most significant first.
template <class Out>
std::uint32_t reference_utf8(const std::uint8_t* in, std::size_t n, Out& out) {
  struct Rule {
    std::uint8_t first_lead, last_lead;
    std::size_t length;
    std::uint32_t lead_bits;
  };
  static constexpr Rule rules[] = {{0xC0, 0xDF, 2, 0x1F},
                                   {0xE0, 0xEF, 3, 0x0F},
                                   {0xF0, 0xF7, 4, 0x07},
                                   {0xF8, 0xFB, 5, 0x03},
                                   {0xFC, 0xFD, 6, 0x01}};
  std::uint32_t line = 1;
  std::size_t i = 0;
  while (i < n) {
    const Rule* match = nullptr;
    for (const Rule& r : rules) {
      if (in[i] < r.first_lead || in[i] > r.last_lead || i + r.length > n) continue;
      bool fits = true;
      for (std::size_t k = 1; k < r.length; ++k)
        if (in[i + k] == 0x0A) fits = false;
      if (fits && (match == nullptr || r.length > match->length)) match = &r;
    }
    if (match == nullptr) {
      if (in[i] == 0x0A) ++line;
      out.byte(in[i], line);
      ++i;
      continue;
    }
    std::size_t last = match->length - 1;
    std::uint32_t value = (in[i] & match->lead_bits) << (6 * last);
    for (std::size_t k = 1; k <= last; ++k)
      value |= static_cast<std::uint32_t>(in[i + k] & 0x3F) << (6 * (last - k));
    out.code_point(value, line);
    i += match->length;
  }
  return line;
}
