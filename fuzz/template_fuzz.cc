// Templates: the check that accepts or rejects a template, and the
// formatter, both held against independent answers.
//
// Input: a control byte (bits 0-1: the width, 0 uchar, 1 unsigned,
// 2 ulong), four bytes of code point (little-endian), then the template
// text up to the first NUL.
//   - Acceptance must match a separate reading of the grammar: literal text,
//     "%%", and at most one conversion "%" [-+ #0]* width? (.precision)?
//     (hh|h|ll|l)? one of d i o u x X c, width and precision at most INT_MAX.
//   - An accepted template must write, to an Output and as a string,
//     exactly what the C library's snprintf writes for the same text and
//     the number of the width, passed as the type its length asks for. %c
//     with a length letter is left out: printf takes that as a wide
//     character. Fields over 4096 bytes are left out too.
//   - Its length, computed without making it, must be the length made; for
//     fields over 4096 bytes only the length is computed.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "runemap/template.h"

namespace {

bool count_fits(const char*& p) {
  unsigned long long n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + static_cast<unsigned>(*p - '0');
    if (n > INT_MAX) return false;
  }
  return true;
}

bool grammar_accepts(const char* text) {
  int conversions = 0;
  for (const char* p = text; *p;) {
    if (*p != '%') {
      ++p;
      continue;
    }
    if (p[1] == '%') {
      p += 2;
      continue;
    }
    if (++conversions > 1) return false;
    ++p;
    p += std::strspn(p, "-+ #0");
    if (!count_fits(p)) return false;
    if (*p == '.' && !count_fits(++p)) return false;
    if (std::strncmp(p, "hh", 2) == 0 || std::strncmp(p, "ll", 2) == 0)
      p += 2;
    else if (*p == 'h' || *p == 'l')
      ++p;
    if (*p == '\0' || std::strchr("diouxXc", *p) == nullptr) return false;
    ++p;
  }
  return true;
}

std::string printf_result(const char* text, const Template& t, std::uint32_t number) {
  std::vector<char> buffer(16384);
  int n;
  switch (t.conversion.length) {
    case LengthModifier::L:
      n = std::snprintf(buffer.data(), buffer.size(), text, static_cast<unsigned long>(number));
      break;
    case LengthModifier::LL:
      n = std::snprintf(buffer.data(), buffer.size(), text,
                        static_cast<unsigned long long>(number));
      break;
    default:
      n = std::snprintf(buffer.data(), buffer.size(), text, static_cast<unsigned>(number));
      break;
  }
  if (n < 0 || static_cast<std::size_t>(n) >= buffer.size())
    fuzz_fail("snprintf gave %d for \"%s\"", n, text);
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return -1;
  const FormatWidth width = static_cast<FormatWidth>((data[0] & 3) % 3);
  const CodePoint value = data[1] | data[2] << 8 | data[3] << 16 |
                          static_cast<CodePoint>(data[4]) << 24;
  const std::string text(reinterpret_cast<const char*>(data + 5),
                         strnlen(reinterpret_cast<const char*>(data + 5), size - 5));

  Template t;
  bool accepted = parse_template(text.c_str(), &t);
  if (accepted != grammar_accepts(text.c_str()))
    fuzz_fail("\"%s\" %s", text.c_str(), accepted ? "accepted" : "rejected");
  if (!accepted) return 0;

  const Conversion& c = t.conversion;
  // Such a field is up to gigabytes of output, written in pieces as it
  // asks; its length must still be at least the field.
  if (c.field_width > 4096 || c.precision > 4096) {
    if (format_length(t, width, value) < c.field_width)
      fuzz_fail("\"%s\": length below the field", text.c_str());
    return 0;
  }
  std::uint32_t number = width == WIDTH_UCHAR      ? value & 0xFF
                         : width == WIDTH_UNSIGNED ? value & 0xFFFF
                                                   : value;
  std::string as_string = format_to_string(t, width, value);
  std::string as_output;
  {
    // One Output for all inputs (making its buffers for each would take
    // most of the time); flushed, it holds nothing between inputs.
    static Captured captured;
    captured.text.clear();
    format_to(captured.out, t, width, value);
    captured.out.flush();
    as_output = captured.text;
  }
  if (as_output != as_string)
    fuzz_fail("\"%s\" with %u: output \"%s\", string \"%s\"", text.c_str(), value,
              as_output.c_str(), as_string.c_str());
  if (format_length(t, width, value) != as_string.size())
    fuzz_fail("\"%s\": length %zu, made %zu", text.c_str(), format_length(t, width, value),
              as_string.size());
  if (t.has_conversion && c.letter == 'c' && c.length != LengthModifier::NONE) return 0;
  std::string expected = printf_result(text.c_str(), t, number);
  if (as_string != expected)
    fuzz_fail("\"%s\" with %u: \"%s\", printf \"%s\"", text.c_str(), number,
              as_string.c_str(), expected.c_str());
  return 0;
}
