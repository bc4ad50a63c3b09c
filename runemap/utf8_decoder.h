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
// The loop takes, in turn: a run of plain bytes, copied at once; characters
// whose bytes are all in the buffer, through the sink's cursor; then one
// token by the rules above, refilling as needed. utf8_reference.h is the
// plain statement of the same rules.
#pragma once

#include <cstddef>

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

// Characters of up to four bytes that are whole in [p, end), and single
// bytes other than a newline. Stops before anything else, and before two
// plain bytes in a row (a plain run). Returns where it stopped.
template <class Sink>
const unsigned char* whole_characters(const unsigned char* p, const unsigned char* end,
                                      const bool* plain, Sink& sink) {
  auto cursor = sink.cursor();
  while (p != end) {
    const unsigned b = p[0];
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (b < 0xC0) {
      if (b == '\n' || (plain[b] && left >= 2 && plain[p[1]])) break;
      emit_byte(sink, cursor, static_cast<unsigned char>(b));
      p += 1;
    } else if (b < 0xE0) {
      if (left < 2 || p[1] == '\n') break;
      emit_code_point(sink, cursor, ((b & 0x1Fu) << 6) | (p[1] & 0x3Fu));
      p += 2;
    } else if (b < 0xF0) {
      if (left < 3 || p[1] == '\n' || p[2] == '\n') break;
      emit_code_point(sink, cursor,
                      ((b & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
      p += 3;
    } else if (b < 0xF8) {
      if (left < 4 || p[1] == '\n' || p[2] == '\n' || p[3] == '\n') break;
      emit_code_point(sink, cursor,
                      ((b & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
                          (p[3] & 0x3Fu));
      p += 4;
    } else {
      break;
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
  const bool* plain = sink.plain(false);
  const bool printable_plain = sink.printable_plain();
  while (in.have(0, sink)) {
    unsigned char* buffer = in.data();
    std::size_t newlines;
    std::size_t run = plain_run_length(buffer + in.pos, in.end - in.pos, plain, printable_plain,
                                       false, &newlines);
    if (run != 0) {
      sink.plain_run(buffer + in.pos, run, newlines);
      in.pos += run;
      continue;
    }
    in.pos = static_cast<std::size_t>(
        utf8::whole_characters(buffer + in.pos, buffer + in.end, plain, sink) - buffer);
    if (in.pos != in.end) utf8::one_token(in, sink);
  }
}
