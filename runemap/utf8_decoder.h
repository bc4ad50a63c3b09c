// UTF-8 input, decoded generously. At each position the longest of these
// rules that matches wins:
//
//   C0..DF + 1 byte   -> a 2-byte value (lead bits 0x1F)
//   E0..EF + 2 bytes  -> a 3-byte value (lead bits 0x0F)
//   F0..F7 + 3 bytes  -> a 4-byte value (lead bits 0x07)
//   F8..FB + 4 bytes  -> a 5-byte value (lead bits 0x03)
//   FC..FD + 5 bytes  -> a 6-byte value (lead bits 0x01)
//   any byte          -> the byte itself
//
// The bytes after a lead byte may be anything but a newline (0x0A), each
// giving its low six bits: there is no check for continuation bytes,
// overlong forms, surrogates or values above 10FFFF. A lead byte whose
// sequence a newline or the end of the input cuts short is a byte by
// itself, and decoding resumes right after it. Nothing is ever an error.
//
// The loop takes everything it can without more input in one pass through
// the sink's cursor (plain runs copied at once), then one token by the rules
// above, refilling as needed. utf8_reference.h is the
// reference statement of the same rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/utf8.h"
#include "runemap/decoder_support.h"
#include "runemap/input_buffer.h"
#include "runemap/plain_run.h"

namespace utf8 {

// The length of the sequence that `b` leads, or 1.
inline std::size_t sequence_length(unsigned char b) {
  if (b < 0xC0) return 1;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  if (b < 0xF8) return 4;
  if (b < 0xFC) return 5;
  if (b < 0xFE) return 6;
  return 1;
}

constexpr unsigned char LEAD_BITS[7] = {0, 0, 0x1F, 0x0F, 0x07, 0x03, 0x01};

// Four bytes from p, the first in the low 8 bits.
inline std::uint32_t load_le32(const unsigned char* p) {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap32(w);
#endif
  return w;
}

// Well-formed sequences of one length: the lead byte's marker and
// continuation bytes 80..BF (so no newline among them), as a mask and
// pattern over four bytes loaded at once, and the value they carry.
template <unsigned Length>
struct Shape;
template <>
struct Shape<2> {
  static constexpr std::uint32_t mask = 0xC0E0, pattern = 0x80C0;
  static CodePoint value(std::uint32_t w) { return utf8_form_value<2>(w); }
};
template <>
struct Shape<3> {
  static constexpr std::uint32_t mask = 0xC0C0F0, pattern = 0x8080E0;
  static CodePoint value(std::uint32_t w) { return utf8_form_value<3>(w); }
};
template <>
struct Shape<4> {
  static constexpr std::uint32_t mask = 0xC0C0C0F8, pattern = 0x808080F0;
  static CodePoint value(std::uint32_t w) { return utf8_form_value<4>(w); }
};

template <unsigned Length>
RUNEMAP_INLINE bool has_shape(std::uint32_t w) {
  return (w & Shape<Length>::mask) == Shape<Length>::pattern;
}

// The shape loops take their characters from stretches (see STRETCH); the
// last character of one may take 4 bytes past it.
constexpr std::size_t STRETCH_ROOM = stretch_room(4);

// The run of well-formed sequences of one length at p, while four bytes
// are left to load and p is before `last_load` (the end of the stretch). Up
// to three plain bytes between two of them (the space between words of one
// script, ", ", a newline) stay in the run.
template <unsigned Length, class Sink, class Cursor, class PlainSet>
RUNEMAP_INLINE const unsigned char* shape_run(const unsigned char* p,
                                              const unsigned char* const last_load,
                                              const PlainSet& plain, Sink& sink, Cursor& cursor) {
  while (p <= last_load) {
    const std::uint32_t w = load_le32(p);
    if (has_shape<Length>(w)) [[likely]] {
      emit_form<Length>(sink, cursor, w);
      p += Length;
      continue;
    }
    if (!plain.bytes[w & 0xFF]) break;
    std::size_t gap = 1;  // p[1..3] are there: four bytes are left
    if (plain.bytes[(w >> 8) & 0xFF]) gap = plain.bytes[(w >> 16) & 0xFF] ? 3 : 2;
    if (p + gap > last_load || !has_shape<Length>(load_le32(p + gap))) break;
    cursor.put_plain_bytes(p, gap);
    p += gap;
  }
  return p;
}

// Everything in [p, end) that needs no more input: plain runs, single
// bytes, whole characters, and lead bytes that a newline cuts short. Stops
// at the end, or before a lead byte whose sequence the end of the buffer
// cuts. Returns where it stopped.
//
// Where four bytes are left, runs of well-formed 2-, 3- and 4-byte
// sequences go in loops of their own; the rest take the rules' own checks.
template <class Sink>
const unsigned char* in_buffer(const unsigned char* p, const unsigned char* end,
                               const PlainSet& plain, Sink& sink) {
  auto cursor = sink.cursor();
  // The shape loops' last load; past it a new stretch begins. Every byte
  // the loop takes in a stretch (up to 4 past its end, the last character)
  // writes at most 15 bytes, whichever way it goes.
  const unsigned char* stretch_end = nullptr;
  while (p != end) {
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (left >= 4 && p[0] >= 0xC0) {
      if (stretch_end == nullptr || p > stretch_end) {
        stretch_end = left - 4 > STRETCH ? p + STRETCH : end - 4;
        make_room_for_stretch(sink, cursor, STRETCH_ROOM);
      }
      const std::uint32_t w = load_le32(p);
      if (has_shape<3>(w)) {
        p = shape_run<3>(p, stretch_end, plain, sink, cursor);
        continue;
      }
      if (has_shape<2>(w)) {
        p = shape_run<2>(p, stretch_end, plain, sink, cursor);
        continue;
      }
      if (has_shape<4>(w)) {
        p = shape_run<4>(p, stretch_end, plain, sink, cursor);
        continue;
      }
    }
    const unsigned b = p[0];
    if (b < 0xC0) {
      // A plain run when at least two plain bytes start here.
      if (plain.bytes[b] && left >= 2 && plain.bytes[p[1]]) {
        p += emit_plain_run(sink, cursor, p, left, plain);
      } else {
        emit_byte(sink, cursor, static_cast<unsigned char>(b));
        p += 1;
      }
    } else {
      // A lead byte: its value when the sequence is whole, the byte by
      // itself when a newline cuts it short or it leads nothing (FE, FF);
      // only a sequence that the end of the buffer cuts waits for more.
      const std::size_t n = sequence_length(static_cast<unsigned char>(b));
      if (n > left) break;
      std::size_t k = 1;
      while (k < n && p[k] != '\n') ++k;
      if (k < n || n == 1) {
        emit_byte(sink, cursor, static_cast<unsigned char>(b));
        p += 1;
        continue;
      }
      CodePoint value = b & LEAD_BITS[n];
      for (k = 1; k < n; ++k) value = (value << 6) | (p[k] & 0x3Fu);
      emit_code_point(sink, cursor, value);
      p += n;
    }
  }
  sink.commit(cursor);
  return p;
}

// One token by the rules, at in.pos, refilling as needed.
template <class Sink>
void one_token(InputBuffer& in, Sink& sink) {
  const unsigned char b = in.data()[in.pos];
  const std::size_t n = sequence_length(b);
  bool whole = n > 1;
  for (std::size_t k = 1; whole && k < n; ++k)
    whole = in.have(k, sink) && in.data()[in.pos + k] != '\n';
  if (!whole) {
    ++in.pos;
    sink.byte(b);
    return;
  }
  const unsigned char* p = in.data() + in.pos;
  CodePoint value = b & LEAD_BITS[n];
  for (std::size_t k = 1; k < n; ++k) value = (value << 6) | (p[k] & 0x3Fu);
  in.pos += n;
  sink.code_point(value);
}

}  // namespace utf8

template <class Sink>
void decode_utf8(InputBuffer& in, Sink& sink) {
  const PlainSet plain = sink.plain(false);
  run_decoder(
      in, sink, [&] { return &plain; },
      [&](const unsigned char* p, const unsigned char* end) {
        return utf8::in_buffer(p, end, plain, sink);
      },
      [&] { utf8::one_token(in, sink); });
}
