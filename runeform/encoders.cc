#include "runeform/encoders.h"

#include <string>

#include "common/diag.h"
#include "common/number.h"
#include "common/output.h"

std::size_t number_count;
CodePoint* numbers;

namespace {

// Bits carried over to the next base64 character: 0, 2 or 4 of them
// (b64_phase), kept at the high end of a 6-bit group (b64_carry) so that the
// next octet only has to fill the low bits.
unsigned b64_phase;
unsigned b64_carry;

constexpr char BASE64_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void b64_put_sextet() { output_byte(BASE64_ALPHABET[b64_carry]); }

void b64_put_octet(unsigned octet) {
  switch (b64_phase) {
    case 0:
      b64_carry = octet >> 2;
      b64_put_sextet();
      b64_carry = (octet & 3) << 4;
      b64_phase = 2;
      break;
    case 2:
      b64_carry |= octet >> 4;
      b64_put_sextet();
      b64_carry = (octet & 15) << 2;
      b64_phase = 4;
      break;
    default:
      b64_carry |= octet >> 6;
      b64_put_sextet();
      b64_carry = octet & 63;
      b64_put_sextet();
      b64_phase = 0;
      break;
  }
}

}  // namespace

void write_utf7_line() {
  output_byte('+');
  for (std::size_t i = 0; i < number_count; ++i) {
    CodePoint v = numbers[i];
    // A refused value leaves "+" and the characters completed so far on
    // standard output, but not the carried bits nor the closing "-".
    if (v >= 0x10000)
      fatal("Too large for UTF-7: 0x%lX", static_cast<unsigned long>(v));
    b64_put_octet(v >> 8);
    b64_put_octet(v & 0xFF);
  }
  if (b64_phase != 0) b64_put_sextet();
  output_write("-\n", 2);
}

void write_utf8_line() {
  for (std::size_t i = 0; i < number_count; ++i) {
    CodePoint v = numbers[i];
    if (v < 0x80) {
      output_byte(static_cast<unsigned char>(v));
      continue;
    }
    if (v >= 0x80000000)
      fatal("Too large for UTF-8: 0x%lX", static_cast<unsigned long>(v));
    // Each continuation byte holds 6 bits; the lead byte holds what is left
    // after a marker of (continuations + 1) one-bits and a zero bit.
    int continuations = v < 0x800      ? 1
                        : v < 0x10000  ? 2
                        : v < 0x200000 ? 3
                        : v < 0x4000000 ? 4
                                        : 5;
    unsigned lead_marker = (0xFF00u >> (continuations + 1)) & 0xFF;
    output_byte(static_cast<unsigned char>(lead_marker | (v >> (6 * continuations))));
    for (int shift = 6 * (continuations - 1); shift >= 0; shift -= 6)
      output_byte(static_cast<unsigned char>(0x80 | ((v >> shift) & 0x3F)));
  }
  output_byte('\n');
}

CodePoint read_number(const char* arg) {
  CodePoint value;
  if ((arg[0] == 'U' || arg[0] == 'u') && arg[1] == '+') {
    std::string hex = "0x";
    hex += arg + 2;
    scan_number(hex.c_str(), 0, &value);
  } else {
    scan_number(arg, 0, &value);
  }
  return value;
}
