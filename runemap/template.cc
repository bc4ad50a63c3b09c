#include "runemap/template.h"

#include <climits>
#include <cstdint>

#include "common/output.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of at most INT_MAX, as printf takes widths.
bool parse_count(const char*& p, std::size_t* count) {
  std::size_t n = 0;
  for (; is_digit(*p); ++p) {
    n = n * 10 + static_cast<std::size_t>(*p - '0');
    if (n > INT_MAX) return false;
  }
  *count = n;
  return true;
}

bool parse_conversion(const char*& p, Conversion* c) {
  for (;; ++p) {
    if (*p == '-') c->left = true;
    else if (*p == '+') c->plus = true;
    else if (*p == ' ') c->space = true;
    else if (*p == '#') c->alternate = true;
    else if (*p == '0') c->zero = true;
    else break;
  }
  if (!parse_count(p, &c->field_width)) return false;
  if (*p == '.') {
    ++p;
    c->has_precision = true;
    if (!parse_count(p, &c->precision)) return false;
  }
  if (p[0] == 'h' && p[1] == 'h') c->length = LengthModifier::HH, p += 2;
  else if (p[0] == 'h') c->length = LengthModifier::H, p += 1;
  else if (p[0] == 'l' && p[1] == 'l') c->length = LengthModifier::LL, p += 2;
  else if (p[0] == 'l') c->length = LengthModifier::L, p += 1;
  switch (*p) {
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'c':
      c->letter = *p++;
      return true;
    default:
      return false;
  }
}

// One formatted conversion, as the runs of bytes that make it up.
struct Layout {
  std::size_t spaces_before = 0;
  char prefix[2] = {};  // a sign, or "0x" / "0X"
  std::size_t prefix_length = 0;
  std::size_t zeros = 0;
  char digits[24];  // the last digits_length bytes are used
  std::size_t digits_length = 0;
  std::size_t spaces_after = 0;

  const char* digit_text() const { return digits + sizeof digits - digits_length; }
};

Layout lay_out(const Conversion& c, std::uint32_t number) {
  Layout out;
  std::uint64_t magnitude;
  bool negative = false;
  unsigned base = 10;
  const char* digit_set = "0123456789abcdef";
  switch (c.letter) {
    case 'c':
      out.digits[sizeof out.digits - 1] = static_cast<char>(number & 0xFF);
      out.digits_length = 1;
      break;
    case 'd':
    case 'i': {
      std::int64_t s;
      switch (c.length) {
        case LengthModifier::HH: s = static_cast<signed char>(number); break;
        case LengthModifier::H: s = static_cast<short>(number); break;
        case LengthModifier::NONE: s = static_cast<std::int32_t>(number); break;
        default: s = number; break;
      }
      negative = s < 0;
      magnitude = negative ? static_cast<std::uint64_t>(-s) : static_cast<std::uint64_t>(s);
      break;
    }
    default:
      switch (c.length) {
        case LengthModifier::HH: magnitude = static_cast<unsigned char>(number); break;
        case LengthModifier::H: magnitude = static_cast<unsigned short>(number); break;
        default: magnitude = number; break;
      }
      if (c.letter == 'o') base = 8;
      if (c.letter == 'x') base = 16;
      if (c.letter == 'X') base = 16, digit_set = "0123456789ABCDEF";
      break;
  }
  if (c.letter != 'c') {
    char* end = out.digits + sizeof out.digits;
    for (std::uint64_t m = magnitude; m != 0; m /= base)
      *--end = digit_set[m % base], ++out.digits_length;
    if (magnitude == 0 && !(c.has_precision && c.precision == 0))
      *--end = '0', ++out.digits_length;
    if (c.has_precision && c.precision > out.digits_length)
      out.zeros = c.precision - out.digits_length;
    if (c.alternate && c.letter == 'o' && out.zeros == 0 &&
        (out.digits_length == 0 || *end != '0'))
      out.zeros = 1;
    if (c.alternate && base == 16 && magnitude != 0) {
      out.prefix[0] = '0';
      out.prefix[1] = c.letter;
      out.prefix_length = 2;
    }
    if (c.letter == 'd' || c.letter == 'i') {
      char sign = negative ? '-' : c.plus ? '+' : c.space ? ' ' : 0;
      if (sign) out.prefix[0] = sign, out.prefix_length = 1;
    }
  }
  std::size_t body = out.prefix_length + out.zeros + out.digits_length;
  if (c.field_width > body) {
    std::size_t pad = c.field_width - body;
    if (c.left)
      out.spaces_after = pad;
    else if (c.zero && !c.has_precision && c.letter != 'c')
      out.zeros += pad;
    else
      out.spaces_before = pad;
  }
  return out;
}

std::uint32_t take_number(FormatWidth width, CodePoint value) {
  switch (width) {
    case WIDTH_UCHAR: return value & 0xFF;
    case WIDTH_UNSIGNED: return value & 0xFFFF;
    case WIDTH_ULONG: break;
  }
  return value;
}

// Sink: put(bytes, length) and fill(byte, count).
template <class Sink>
void emit(const Template& t, FormatWidth width, CodePoint value, Sink& sink) {
  sink.put(t.head.data(), t.head.size());
  if (t.has_conversion) {
    Layout l = lay_out(t.conversion, take_number(width, value));
    sink.fill(' ', l.spaces_before);
    sink.put(l.prefix, l.prefix_length);
    sink.fill('0', l.zeros);
    sink.put(l.digit_text(), l.digits_length);
    sink.fill(' ', l.spaces_after);
  }
  sink.put(t.tail.data(), t.tail.size());
}

struct OutputSink {
  void put(const char* bytes, std::size_t n) { output_write(bytes, n); }
  void fill(char c, std::size_t n) { output_fill(c, n); }
};

struct StringSink {
  std::string text;
  void put(const char* bytes, std::size_t n) { text.append(bytes, n); }
  void fill(char c, std::size_t n) { text.append(n, c); }
};

}  // namespace

bool parse_template(const char* text, Template* out) {
  *out = Template();
  std::string* literal = &out->head;
  for (const char* p = text; *p;) {
    if (*p != '%') {
      literal->push_back(*p++);
    } else if (p[1] == '%') {
      literal->push_back('%');
      p += 2;
    } else {
      if (out->has_conversion) return false;
      ++p;
      if (!parse_conversion(p, &out->conversion)) return false;
      out->has_conversion = true;
      literal = &out->tail;
    }
  }
  return true;
}

void format_to_output(const Template& t, FormatWidth width, CodePoint value) {
  OutputSink sink;
  emit(t, width, value, sink);
}

std::string format_to_string(const Template& t, FormatWidth width,
                             CodePoint value) {
  StringSink sink;
  emit(t, width, value, sink);
  return std::move(sink.text);
}
