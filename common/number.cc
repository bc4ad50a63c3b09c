/*
 * Parses an optional sign and base prefix, then sums digits in 64 bits so that a value past 32
 * bits can be seen.
 */
#include "common/number.h"

namespace {

int digit_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // 99 is above every base, so any other character ends the digits.
  return 99;
}

bool hex_prefix(const char* p) {
  return p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
         digit_value(static_cast<unsigned char>(p[2])) < 16;
}

}  // namespace

std::size_t scan_number(const char* text, int base, std::uint32_t* value) {
  *value = 0;
  const char* p = text;
  while (is_white_space(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // "0x" counts as a prefix only when a hex digit follows. With base 0, "0x" alone reads as the
  // single octal digit 0 and stops at the x.
  if ((base == 0 || base == 16) && hex_prefix(p)) {
    base = 16;
    p += 2;
  } else if (base == 0) {
    base = *p == '0' ? 8 : 10;
  }
  const char* digits = p;
  std::uint64_t n = 0;
  bool overflow = false;
  for (int d; (d = digit_value(static_cast<unsigned char>(*p))) < base; ++p) {
    n = n * base + d;
    if (n > 0xFFFFFFFFu) {
      overflow = true;
      n = 0;  // keep reading digits; the result is fixed below
    }
  }
  // Without digits the result is 0 even when white space or a sign was passed. Otherwise the
  // length counts them too: " -12" gives 4 and 0xFFFFFFF4.
  if (p == digits) return 0;
  if (overflow)
    *value = 0xFFFFFFFFu;
  else
    *value = static_cast<std::uint32_t>(negative ? 0 - n : n);
  return static_cast<std::size_t>(p - text);
}
