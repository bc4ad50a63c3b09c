// Numbers written backwards from their last digit, two digits a step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Digits two at a time: 0..255 in hexadecimal, 0..99 in decimal.
constexpr struct DigitPairs {
  char upper_hex[256][2];
  char lower_hex[256][2];
  char decimal[100][2];
  constexpr DigitPairs() : upper_hex(), lower_hex(), decimal() {
    for (int i = 0; i < 256; ++i) {
      upper_hex[i][0] = "0123456789ABCDEF"[i >> 4];
      upper_hex[i][1] = "0123456789ABCDEF"[i & 15];
      lower_hex[i][0] = "0123456789abcdef"[i >> 4];
      lower_hex[i][1] = "0123456789abcdef"[i & 15];
    }
    for (int i = 0; i < 100; ++i) {
      decimal[i][0] = static_cast<char>('0' + i / 10);
      decimal[i][1] = static_cast<char>('0' + i % 10);
    }
  }
} digit_pairs;

// The last `count` hexadecimal digits of m, the last one ending before `end`.
inline void hex_backward(char* end, std::uint64_t m, std::size_t count, bool upper) {
  const char(*pairs)[2] = upper ? digit_pairs.upper_hex : digit_pairs.lower_hex;
  for (; count >= 2; count -= 2, m >>= 8) std::memcpy(end -= 2, pairs[m & 0xFF], 2);
  if (count != 0) end[-1] = pairs[m & 15][1];
}

// The last `count` decimal digits of m, the last one ending before `end`.
inline void decimal_backward(char* end, std::uint64_t m, std::size_t count) {
  for (; count >= 2; count -= 2, m /= 100) std::memcpy(end -= 2, digit_pairs.decimal[m % 100], 2);
  if (count != 0) end[-1] = static_cast<char>('0' + m % 10);
}

inline std::size_t decimal_digits(std::uint64_t m) {
  std::size_t n = 1;
  for (; m >= 10; m /= 10) ++n;
  return n;
}
