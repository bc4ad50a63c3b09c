// The reference reading of the UTF-7 rules, kept apart from the decoder so that
// the two can be held against each other (by the differential tests and the
// fuzz targets). It works on the whole input at once, with none of the
// decoder's buffering, and favours being obviously right over being fast.
//
// It calls out.byte(b, line) for a byte handed on as itself and
// out.code_point(c, line) for a decoded unit, with the line number as it
// stands at that call, and returns the line number at the end.
#pragma once

#include <cstddef>
#include <cstdint>

// UTF-7: outside a run every byte is itself, except that "+-" is a plus
// sign and any other '+' opens a base64 run. In a run each letter of the
// base64 alphabet adds six bits, and every sixteen bits collected make one
// unit; '-' closes the run and is dropped, any other byte closes it and is
// itself. Bits left over when a run closes are dropped.
template <class Out>
std::uint32_t reference_utf7(const std::uint8_t* in, std::size_t n, Out& out) {
  auto sextet = [](std::uint8_t c) -> int {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int v = 0; v < 64; ++v)
      if (alphabet[v] == c) return v;
    return -1;
  };
  std::uint32_t line = 1;
  bool in_run = false;
  std::uint32_t bits = 0;  // the low `bit_count` bits are pending
  int bit_count = 0;
  auto pass = [&](std::uint8_t c) {
    if (c == 0x0A) ++line;
    out.byte(c, line);
  };
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t c = in[i];
    if (!in_run) {
      if (c != '+') {
        pass(c);
      } else if (i + 1 < n && in[i + 1] == '-') {
        out.byte('+', line);
        ++i;
      } else {
        in_run = true;
        bits = 0;
        bit_count = 0;
      }
      continue;
    }
    int v = sextet(c);
    if (v >= 0) {
      bits = (bits << 6) | static_cast<std::uint32_t>(v);
      bit_count += 6;
      if (bit_count >= 16) {
        bit_count -= 16;
        out.code_point((bits >> bit_count) & 0xFFFF, line);
        bits &= (1u << bit_count) - 1;
      }
    } else {
      in_run = false;
      if (c != '-') pass(c);
    }
  }
  return line;
}
