// Output templates of range rules, such as "[U+%04X]" or "&#x%lX;".
//
// A template is literal text, "%%" for a percent sign, and at most one
// conversion: "%", flags from "-+ #0", an optional decimal field width, an
// optional "." precision, an optional length "hh", "h", "l" or "ll", and one
// of d i o u x X c. It is parsed once, when its range is defined, and then
// formatted here without the C library, so a template from a map file can
// never make printf read or write memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/codepoint.h"
#include "common/digits.h"

enum FormatWidth : int { WIDTH_UCHAR = 0, WIDTH_UNSIGNED = 1, WIDTH_ULONG = 2 };

constexpr std::size_t SMALL_PIECE = 128;
// What a small template (Template::small) may write: head, field and tail,
// with 16 bytes of slack after each.
constexpr std::size_t SMALL_RESERVE = 3 * (SMALL_PIECE + 16);

enum class LengthModifier { NONE, HH, H, L, LL };

struct Conversion {
  bool left = false;   // '-'
  bool plus = false;   // '+'
  bool space = false;  // ' '
  bool alternate = false;  // '#'
  bool zero = false;   // '0'
  std::size_t field_width = 0;
  bool has_precision = false;
  std::size_t precision = 0;
  LengthModifier length = LengthModifier::NONE;
  char letter = 0;  // d i o u x X c
};

struct Template {
  std::string head;  // literal text before the conversion, "%%" undone
  bool has_conversion = false;
  Conversion conversion;
  std::string tail;  // literal text after it
  // Head, tail and the field each at most SMALL_PIECE bytes whatever the
  // value: then the result is written straight into the output buffer from
  // the padded copies below.
  bool small = false;
  // A small template whose conversion is a bare %x, %X or %u with at most
  // a '0' flag and a width up to 16: formatted without the general layout.
  bool plain_number = false;
  // A template such as "[U+%04X]": head, a zero-padded hexadecimal field of
  // 2 to 8 digits and tail in at most IMAGE_MAX bytes. When the number
  // cannot have more digits than the field is wide, the result is this
  // image with the digits dropped in (see format_image).
  static constexpr std::size_t IMAGE_MAX = 32;
  char image[IMAGE_MAX] = {};
  unsigned image_length = 0;
  std::uint8_t image_field_end = 0;
  // For each FormatWidth, the most digits the number can have where the
  // field holds them all; 0: the image is not used at that width.
  std::uint8_t image_digits[3] = {};
  char small_head[SMALL_PIECE + 16] = {};
  char small_tail[SMALL_PIECE + 16] = {};
};

// The number that `width` takes from the code point: its low 8 bits, its low
// 16 bits or all 32 bits.
inline std::uint32_t template_number(FormatWidth width, CodePoint value) {
  switch (width) {
    case WIDTH_UCHAR: return value & 0xFF;
    case WIDTH_UNSIGNED: return value & 0xFFFF;
    case WIDTH_ULONG: break;
  }
  return value;
}

// False when the text is not a template of the form above.
bool parse_template(const char* text, Template* out);

// Applies the template to the number that `width` takes from the code
// point: the low 8 bits, the low 16 bits or all 32 bits, handed to the
// conversion as the type its length asks for. Every byte produced is
// written, a NUL from %c included. `Out` is an Output or any value with
// put(bytes, n), fill(byte, n), reserve(n) and commit(n).
template <class Out>
void format_to(Out& out, const Template& t, FormatWidth width, CodePoint value);
// The same for a small template, into `out` (SMALL_RESERVE bytes, of which
// the result takes the first); returns the result's length.
std::size_t format_small(const Template& t, FormatWidth width, CodePoint value, char* out);
// The same for a template with an image at this width, into `out`
// (Template::IMAGE_MAX bytes); returns the result's length, 0 when the
// template has no image at this width (its result is never empty).
inline std::size_t format_image(const Template& t, FormatWidth width, CodePoint value, char* out) {
  const std::size_t digits = t.image_digits[width];
  if (digits == 0) return 0;
  std::memcpy(out, t.image, Template::IMAGE_MAX);
  hex_backward(out + t.image_field_end, template_number(width, value), digits,
               t.conversion.letter == 'X');
  return t.image_length;
}
// The last two digits of an image's field for `value`, put over the result
// that format_image made for a value differing from it only in its low 8
// bits (the digits before them are the same).
inline void image_low_digits(const Template& t, CodePoint value, char* out) {
  const char(*pairs)[2] = t.conversion.letter == 'X' ? digit_pairs.upper_hex : digit_pairs.lower_hex;
  std::memcpy(out + t.image_field_end - 2, pairs[value & 0xFF], 2);
}
// The same as a string (a field may be up to INT_MAX wide: see
// format_length first).
std::string format_to_string(const Template& t, FormatWidth width, CodePoint value);
// How many bytes format_to writes, without making them.
std::size_t format_length(const Template& t, FormatWidth width, CodePoint value);
// Writes the output up to its first NUL byte (a %c of a value whose low
// byte is 0), without it: the text a byte value's slot holds.
template <class Out>
void format_text_to(Out& out, const Template& t, FormatWidth width, CodePoint value);

// ---- the general layout, for any template size ----

// A conversion's field for one number: spaces, a sign or prefix, zeros,
// digits, spaces.
struct Field {
  std::size_t spaces_before = 0;
  char prefix[2] = {};  // a sign, or "0x" / "0X"
  std::size_t prefix_length = 0;
  std::size_t zeros = 0;
  std::uint64_t magnitude = 0;  // for %c: the byte
  unsigned base = 10;           // 0 for %c
  bool upper = false;
  std::size_t digit_count = 0;
  std::size_t spaces_after = 0;
};
Field lay_out_field(const Conversion& c, std::uint32_t number);
// The field's digits, ending before `end`.
void write_field_digits(const Field& f, char* end);

// Sink: put(bytes, length) and fill(byte, count).
template <class Sink>
void emit_template(const Template& t, FormatWidth width, CodePoint value, Sink& sink) {
  sink.put(t.head.data(), t.head.size());
  if (t.has_conversion) {
    Field f = lay_out_field(t.conversion, template_number(width, value));
    char digits[24];
    write_field_digits(f, digits + sizeof digits);
    sink.fill(' ', f.spaces_before);
    sink.put(f.prefix, f.prefix_length);
    sink.fill('0', f.zeros);
    sink.put(digits + sizeof digits - f.digit_count, f.digit_count);
    sink.fill(' ', f.spaces_after);
  }
  sink.put(t.tail.data(), t.tail.size());
}

template <class Out>
void format_to(Out& out, const Template& t, FormatWidth width, CodePoint value) {
  if (t.small)
    out.commit(format_small(t, width, value, out.reserve(SMALL_RESERVE)));
  else
    emit_template(t, width, value, out);
}

template <class Out>
void format_text_to(Out& out, const Template& t, FormatWidth width, CodePoint value) {
  // Passes bytes on up to the first NUL.
  struct UpToNul {
    Out& out;
    bool ended = false;
    void put(const char* bytes, std::size_t n) {
      if (ended) return;
      if (const void* nul = std::memchr(bytes, '\0', n)) {
        n = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes);
        ended = true;
      }
      out.put(bytes, n);
    }
    void fill(char c, std::size_t n) {
      if (!ended) out.fill(c, n);
    }
  } sink{out};
  emit_template(t, width, value, sink);
}
