// Reading an unsigned 32-bit number from text, the way both programs take
// numbers: white space, an optional sign, then digits of the base.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads a number at `text` in `base` (8, 10 or 16), or with the base chosen
// by the text when `base` is 0 ("0x"/"0X" and a hex digit: 16, a leading 0:
// 8, else 10). Leading white space (tab, LF, VT, FF, CR, space) and one sign
// may stand before the digits; in base 16 a "0x"/"0X" that a hex digit
// follows is passed over too. Digits whose value does not fit in 32 bits
// give 0xFFFFFFFF whatever the sign; otherwise "-" negates modulo 2^32.
//
// Returns the number of characters that make up the number, or 0 when there
// are no digits (then *value is 0).
std::size_t scan_number(const char* text, int base, std::uint32_t* value);

inline bool is_white_space(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
