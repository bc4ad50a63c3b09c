#include "runeform/encoders.h"

#include <string>

#include "common/diag.h"
#include "common/number.h"
#include "common/output.h"
#include "common/utf8.h"

namespace {

constexpr char BASE64_ALPHABET[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Octets as base64 letters. Bits carried over to the next letter: 0, 2 or
// 4 of them (phase), kept at the high end of a 6-bit group (carry) so that
// the next octet only has to fill the low bits.
struct Base64Writer {
  unsigned phase = 0;
  unsigned carry = 0;

  Output& out;
  void put_carry() { out.byte(BASE64_ALPHABET[carry]); }

  void put_octet(unsigned octet) {
    switch (phase) {
      case 0:
        carry = octet >> 2;
        put_carry();
        carry = (octet & 3) << 4;
        phase = 2;
        break;
      case 2:
        carry |= octet >> 4;
        put_carry();
        carry = (octet & 15) << 2;
        phase = 4;
        break;
      default:
        carry |= octet >> 6;
        put_carry();
        carry = octet & 63;
        put_carry();
        phase = 0;
        break;
    }
  }
};

}  // namespace

void write_utf7_line(Output& out, const CodePoint* values, std::size_t count) {
  Base64Writer base64{0, 0, out};
  out.byte('+');
  for (std::size_t i = 0; i < count; ++i) {
    CodePoint v = values[i];
    // A refused value leaves "+" and the characters completed so far on
    // standard output, but not the carried bits nor the closing "-".
    if (v >= 0x10000)
      fatal("Too large for UTF-7: 0x%lX", static_cast<unsigned long>(v));
    base64.put_octet(v >> 8);
    base64.put_octet(v & 0xFF);
  }
  if (base64.phase != 0) base64.put_carry();
  out.put("-\n", 2);
}

void write_utf8_line(Output& out, const CodePoint* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    CodePoint v = values[i];
    if (v >= 0x80000000)
      fatal("Too large for UTF-8: 0x%lX", static_cast<unsigned long>(v));
    char form[UTF8_MAX];
    out.put(form, encode_utf8(v, form));
  }
  out.byte('\n');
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
