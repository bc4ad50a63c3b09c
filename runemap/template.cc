/*
 * Parses the printf-like templates of range rules and formats code points with them without
 * calling the C library. parse_template reads a template once into head, one Conversion and tail,
 * then decides whether it is small, plain_number or has a prefilled image. format_small tries the
 * image first and then write_small, which writes 16-byte steps into a reserved buffer. Every
 * general path (emit_template, write_small's field and format_length) takes its spaces, sign or
 * prefix, zeros and digits from lay_out_field, so they agree byte for byte.
 */
#include "runemap/template.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>

#include "common/digits.h"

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

// Flags may come in any order and repeat. Then come the width, the precision, the length and the
// letter, and p is left just past the letter. A NUL, '*', '$' or any other letter fails, and so
// does "lll", where 'l' follows "ll".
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

// Gives 0 for m == 0; lay_out_field turns that into one digit unless the precision is an explicit
// 0.
std::size_t count_digits(std::uint64_t m, unsigned base) {
  std::size_t n = 0;
  if (base == 16) {
    for (; m != 0; m >>= 4) ++n;
  } else if (base == 8) {
    for (; m != 0; m >>= 3) ++n;
  } else {
    for (; m != 0; m /= 10) ++n;
  }
  return n;
}

}  // namespace

// Writes digit_count digits backward, ending before end; for %c it writes one raw byte (possibly
// NUL), and octal goes lowest digit first.
void write_field_digits(const Field& f, char* end) {
  std::uint64_t m = f.magnitude;
  if (f.base == 0) {
    end[-1] = static_cast<char>(m);
  } else if (f.base == 16) {
    hex_backward(end, m, f.digit_count, f.upper);
  } else if (f.base == 8) {
    for (std::size_t i = 0; i < f.digit_count; ++i, m >>= 3) *--end = static_cast<char>('0' + (m & 7));
  } else {
    decimal_backward(end, m, f.digit_count);
  }
}

// Gives the field printf would write for the number. Example: "%+6.3d" with 5 gives magnitude 5,
// one digit, two zeros from the precision and prefix '+', so the body is 4 and two spaces go
// before: "  +005".
Field lay_out_field(const Conversion& c, std::uint32_t number) {
  Field f;
  bool negative = false;
  switch (c.letter) {
    case 'c':
      f.base = 0;
      f.magnitude = number & 0xFF;
      f.digit_count = 1;
      break;
    case 'd':
    case 'i': {
      std::int64_t s;
      switch (c.length) {
        // These casts give the value printf would see for the length: with %hhd, 0xFF becomes -1
        // and %hd of 0xFFFF also becomes -1.
        case LengthModifier::HH: s = static_cast<signed char>(number); break;
        case LengthModifier::H: s = static_cast<short>(number); break;
        case LengthModifier::NONE: s = static_cast<std::int32_t>(number); break;
        // With l or ll the 32-bit number is taken unsigned, so %ld of 0xFFFFFFFF is 4294967295,
        // never negative.
        default: s = number; break;
      }
      negative = s < 0;
      f.magnitude = negative ? static_cast<std::uint64_t>(-s) : static_cast<std::uint64_t>(s);
      break;
    }
    default:
      switch (c.length) {
        case LengthModifier::HH: f.magnitude = static_cast<unsigned char>(number); break;
        case LengthModifier::H: f.magnitude = static_cast<unsigned short>(number); break;
        default: f.magnitude = number; break;
      }
      if (c.letter == 'o') f.base = 8;
      if (c.letter == 'x' || c.letter == 'X') f.base = 16;
      f.upper = c.letter == 'X';
      break;
  }
  if (f.base != 0) {
    f.digit_count = count_digits(f.magnitude, f.base);
    // A zero has one digit "0", but with an explicit precision of 0 it has none, so "%.0d" of 0
    // writes nothing but padding.
    if (f.magnitude == 0 && !(c.has_precision && c.precision == 0)) f.digit_count = 1;
    if (c.has_precision && c.precision > f.digit_count) f.zeros = c.precision - f.digit_count;
    // '#' with o: the first digit is a zero.
    if (c.alternate && f.base == 8 && f.zeros == 0 && (f.digit_count == 0 || f.magnitude != 0))
      f.zeros = 1;
    // Like printf, "0x" or "0X" is added only for a non-zero value.
    if (c.alternate && f.base == 16 && f.magnitude != 0) {
      f.prefix[0] = '0';
      f.prefix[1] = c.letter;
      f.prefix_length = 2;
    }
    // Only d and i get a sign; '-' for negatives, then '+' beats ' '.
    if (c.letter == 'd' || c.letter == 'i') {
      char sign = negative ? '-' : c.plus ? '+' : c.space ? ' ' : 0;
      if (sign) f.prefix[0] = sign, f.prefix_length = 1;
    }
  }
  std::size_t body = f.prefix_length + f.zeros + f.digit_count;
  // '-' pads after and wins over '0'. '0' turns padding into zeros only without a precision and
  // never for %c; otherwise spaces go before.
  if (c.field_width > body) {
    std::size_t pad = c.field_width - body;
    if (c.left)
      f.spaces_after = pad;
    else if (c.zero && !c.has_precision && f.base != 0)
      f.zeros += pad;
    else
      f.spaces_before = pad;
  }
  return f;
}


namespace {

struct StringSink {
  std::string text;
  void put(const char* bytes, std::size_t n) { text.append(bytes, n); }
  void fill(char c, std::size_t n) { text.append(n, c); }
};

// The small form writes in steps of 16 bytes, running past the end of each
// piece into space the next piece (or the reserve's slack) covers; no piece
// of a small template exceeds SMALL_PIECE.
static_assert(sizeof(Template::image) <= SMALL_RESERVE);

// Copies whole 16-byte blocks, so up to 15 bytes past n are read from the padded small copy and
// written to p. It returns p + n, so the next piece overwrites that overrun.
char* put16(char* p, const char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 16) std::memcpy(p + i, bytes + i, 16);
  return p + n;
}

// For n up to 16 it always sets 16 bytes, n == 0 included; the caller advances only n.
char* fill16(char* p, char c, std::size_t n) {
  if (n <= 16)
    std::memset(p, c, 16);
  else
    std::memset(p, c, n);
  return p + n;
}

// The hex digit count comes from the leading zeros: 0x1F641 has clz 15, so (35 - 15) / 4 = 5
// digits; 0xAB gives (35 - 24) / 4 = 2. A zero keeps one digit.
char* put_plain_number(const Conversion& c, std::uint32_t n, char* p) {
  if (c.length == LengthModifier::HH) n &= 0xFF;
  if (c.length == LengthModifier::H) n &= 0xFFFF;
  std::size_t digits = 1;
  if (c.letter == 'u') {
    for (std::uint32_t rest = n; rest >= 10; rest /= 10) ++digits;
  } else if (n != 0) {
    digits = static_cast<std::size_t>(35 - __builtin_clz(n)) / 4;
  }
  if (c.field_width > digits) p = fill16(p, c.zero ? '0' : ' ', c.field_width - digits);
  char* end = p + digits;
  if (c.letter == 'u')
    decimal_backward(end, n, digits);
  else
    hex_backward(end, n, digits, c.letter == 'X');
  return end;
}

// Writes head, field and tail in order, each piece overwriting the slack the one before ran into.
// Both prefix bytes are copied but only prefix_length is kept; the zeros are skipped over and the
// digits written backward to end at p.
char* write_small(const Template& t, FormatWidth width, CodePoint value, char* start) {
  char* p = put16(start, t.small_head, t.head.size());
  if (t.plain_number) {
    p = put_plain_number(t.conversion, template_number(width, value), p);
  } else if (t.has_conversion) {
    Field f = lay_out_field(t.conversion, template_number(width, value));
    p = fill16(p, ' ', f.spaces_before);
    std::memcpy(p, f.prefix, 2);
    p = fill16(p + f.prefix_length, '0', f.zeros) + f.digit_count;
    write_field_digits(f, p);
    p = fill16(p, ' ', f.spaces_after);
  }
  return put16(p, t.small_tail, t.tail.size());
}

}  // namespace

namespace {

// The most hexadecimal digits the number handed to a conversion can have.
std::size_t max_hex_digits(const Conversion& c, FormatWidth width) {
  if (width == WIDTH_UCHAR || c.length == LengthModifier::HH) return 2;
  if (width == WIDTH_UNSIGNED || c.length == LengthModifier::H) return 4;
  return 8;
}

}  // namespace

// Resetting *out lets a Template be reused. Literal text goes to head until the one conversion,
// then to tail; a second conversion fails.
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
  // A field is at most its width, or a sign or prefix, the precision's
  // zeros and 22 digits (octal of 64 bits); keep well inside the buffer.
  const Conversion& c = out->conversion;
  // Example: "%.150u" gives max(0, 2 + 150 + 22) = 174, over SMALL_PIECE, so it takes the general
  // path.
  std::size_t field = std::max(c.field_width, 2 + c.precision + 22);
  out->small = field <= SMALL_PIECE && out->head.size() <= SMALL_PIECE &&
               out->tail.size() <= SMALL_PIECE;
  out->plain_number = out->small && out->has_conversion &&
                      (c.letter == 'x' || c.letter == 'X' || c.letter == 'u') && !c.left &&
                      !c.alternate && !c.has_precision && c.field_width <= 16;
  std::size_t image_length = out->head.size() + c.field_width + out->tail.size();
  // Only a zero-padded %x or %X 2 to 8 wide gets an image. Example "[U+%04X]": image "[U+0000]",
  // field end 7, length 8. The digits per width are UCHAR 2 and UNSIGNED 4, both at most 4; ULONG
  // would need 8, so it gets 0.
  if (out->plain_number && c.letter != 'u' && c.zero && c.field_width >= 2 && c.field_width <= 8 &&
      image_length <= Template::IMAGE_MAX) {
    out->head.copy(out->image, out->head.size());
    std::memset(out->image + out->head.size(), '0', c.field_width);
    out->tail.copy(out->image + out->head.size() + c.field_width, out->tail.size());
    out->image_length = static_cast<unsigned>(image_length);
    out->image_field_end = static_cast<std::uint8_t>(out->head.size() + c.field_width);
    for (FormatWidth width : {WIDTH_UCHAR, WIDTH_UNSIGNED, WIDTH_ULONG}) {
      const std::size_t digits = max_hex_digits(c, width);
      out->image_digits[width] = static_cast<std::uint8_t>(digits <= c.field_width ? digits : 0);
    }
  }
  if (out->small) {
    out->head.copy(out->small_head, out->head.size());
    out->tail.copy(out->small_tail, out->tail.size());
  }
  return true;
}

// format_image returns 0 when the template has no image at this width, which then falls through to
// write_small.
std::size_t format_small(const Template& t, FormatWidth width, CodePoint value, char* out) {
  if (std::size_t length = format_image(t, width, value, out)) return length;
  return static_cast<std::size_t>(write_small(t, width, value, out) - out);
}

std::string format_to_string(const Template& t, FormatWidth width, CodePoint value) {
  StringSink sink;
  emit_template(t, width, value, sink);
  return std::move(sink.text);
}

// Adds the same piece sizes emit_template writes without making them, so a field up to INT_MAX
// wide can be measured first.
std::size_t format_length(const Template& t, FormatWidth width, CodePoint value) {
  std::size_t length = t.head.size() + t.tail.size();
  if (t.has_conversion) {
    Field f = lay_out_field(t.conversion, template_number(width, value));
    length += f.spaces_before + f.prefix_length + f.zeros + f.digit_count + f.spaces_after;
  }
  return length;
}
