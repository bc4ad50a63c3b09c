// Mixed input (-m): well-formed UTF-8, with every other byte read as
// Windows-1252, for text in which UTF-8 and Latin-1 or Windows-1252 meet.
//
//   00..7F                          -> the byte itself
//   a well-formed UTF-8 sequence    -> its value
//     C2..DF 80..BF
//     E0 A0..BF 80..BF      E1..EC 80..BF 80..BF
//     ED 80..9F 80..BF      EE..EF 80..BF 80..BF
//     F0 90..BF 80..BF 80..BF       F1..F3 80..BF 80..BF 80..BF
//     F4 80..8F 80..BF 80..BF
//   any other byte                  -> a stray byte: the Windows-1252
//                                      character it stands for
//                                      (windows_1252.h)
//
// So there are no overlong forms, no surrogates and nothing above 10FFFF.
// A sequence that breaks off gives each of its bytes as a stray byte, and
// decoding goes on at the byte that broke it: that is where the Unicode
// standard's maximal subparts end, and it never swallows an ASCII byte or
// a lead byte (no continuation byte 80..BF can begin a sequence). A
// sequence is never continued across a newline or into another input.
// Nothing is ever an error.
//
// The loop takes everything it can without more input in one pass through
// the sink's cursor (plain runs copied at once); a sequence that the end of
// the buffer cuts short is read again after a refill. mixed_reference.h is
// the reference statement of the same rules.
#pragma once

#include <cstddef>

#include "runemap/decoder_support.h"
#include "runemap/input_buffer.h"
#include "runemap/plain_run.h"
#include "runemap/windows_1252.h"

namespace mixed {

// The length of the well-formed sequence that `lead` (80..FF) begins, and
// the range of its second byte; length 0 for a byte that begins none.
struct Lead {
  unsigned char length, second_low, second_high;
};

inline Lead lead_of(unsigned char b) {
  if (b < 0xC2) return {0, 0, 0};
  if (b < 0xE0) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b < 0xF0) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b < 0xF4) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Whether byte k (1 or more) of the sequence led by `lead` may be `b`.
RUNEMAP_INLINE bool fits(const Lead& lead, std::size_t k, unsigned char b) {
  return k == 1 ? b >= lead.second_low && b <= lead.second_high : (b & 0xC0) == 0x80;
}

inline CodePoint value_of(const unsigned char* p, std::size_t length) {
  CodePoint value = p[0] & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (p[k] & 0x3Fu);
  return value;
}

template <class Sink, class Cursor>
RUNEMAP_INLINE void emit_stray(Sink& sink, Cursor& cursor, unsigned char b) {
  if (cursor.put_stray(b, windows_1252(b))) return;
  sink.commit(cursor);
  sink.stray_byte(b, windows_1252(b));
  cursor = sink.cursor();
}

// Everything in [p, end) that needs no more input. Stops at the end, or
// before a sequence that goes on fitting up to the end of the buffer.
// Returns where it stopped.
template <class Sink>
const unsigned char* in_buffer(const unsigned char* p, const unsigned char* end,
                               const PlainSet& plain, Sink& sink) {
  auto cursor = sink.cursor();
  while (p != end) {
    const std::size_t left = static_cast<std::size_t>(end - p);
    const unsigned char b = p[0];
    if (b < 0x80) {
      // A plain run when at least two plain bytes start here.
      if (plain.bytes[b] && left >= 2 && plain.bytes[p[1]]) {
        p += emit_plain_run(sink, cursor, p, left, plain);
      } else {
        emit_byte(sink, cursor, b);
        p += 1;
      }
      continue;
    }
    if (b == 0xC2 || b == 0xC3) {  // Latin-1 as a plain run where it can
      if (left >= 2 && plain.latin1[0x80 | ((b & 1) << 6) | (p[1] & 0x3F)] &&
          (p[1] & 0xC0) == 0x80) {
        p += emit_plain_run(sink, cursor, p, left, plain);
        continue;
      }
    }
    const Lead lead = lead_of(b);
    std::size_t k = 1;
    while (k < lead.length && k < left && fits(lead, k, p[k])) ++k;
    if (lead.length != 0 && k == lead.length) {
      emit_code_point(sink, cursor, value_of(p, lead.length));
      p += lead.length;
    } else if (lead.length != 0 && k == left) {
      break;  // cut short by the end of the buffer: decided after a refill
    } else {
      emit_stray(sink, cursor, b);
      p += 1;
    }
  }
  sink.commit(cursor);
  return p;
}

// The sequence at in.pos that the end of the buffer cut short, refilling
// as needed: its value, or its lead byte as a stray byte.
template <class Sink>
void one_sequence(InputBuffer& in, Sink& sink) {
  const unsigned char b = in.data()[in.pos];
  const Lead lead = lead_of(b);
  std::size_t k = 1;
  while (k < lead.length && in.have(k, sink) && fits(lead, k, in.data()[in.pos + k])) ++k;
  if (k < lead.length) {
    ++in.pos;
    sink.stray_byte(b, windows_1252(b));
    return;
  }
  const CodePoint value = value_of(in.data() + in.pos, lead.length);
  in.pos += lead.length;
  sink.code_point(value);
}

}  // namespace mixed

template <class Sink>
void decode_mixed(InputBuffer& in, Sink& sink) {
  const PlainSet plain = sink.plain(false);
  run_decoder(
      in, sink, [&] { return &plain; },
      [&](const unsigned char* p, const unsigned char* end) {
        return mixed::in_buffer(p, end, plain, sink);
      },
      [&] { mixed::one_sequence(in, sink); });
}
