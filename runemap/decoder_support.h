// What the decoders share: their outer loop, and in their inner loops the
// handing of a character to the sink's cursor, or to the sink itself when
// the cursor refuses it, and the copying of plain runs through the cursor.
#pragma once

#include <cstddef>

#include <cstdint>

#include "common/codepoint.h"
#include "common/utf8.h"
#include "runemap/input_buffer.h"
#include "runemap/plain_run.h"

// Inner-loop helpers stay inline whatever the optimisation level.
#define RUNEMAP_INLINE inline __attribute__((always_inline))

template <class Sink, class Cursor>
RUNEMAP_INLINE void emit_code_point(Sink& sink, Cursor& cursor, CodePoint c) {
  if (cursor.put(c)) return;
  sink.commit(cursor);
  sink.code_point(c);
  cursor = sink.cursor();
}

// A well-formed 2-, 3- or 4-byte UTF-8 form loaded into `w`: the cursor
// may look it up by its bytes.
template <unsigned Length, class Sink, class Cursor>
RUNEMAP_INLINE void emit_form(Sink& sink, Cursor& cursor, std::uint32_t w) {
  if (cursor.template put_form<Length>(w)) return;
  sink.commit(cursor);
  sink.code_point(utf8_form_value<Length>(w));
  cursor = sink.cursor();
}

// The 16-bit unit of UTF-7 `u`, as emit_form.
template <class Sink, class Cursor>
RUNEMAP_INLINE void emit_unit(Sink& sink, Cursor& cursor, std::uint16_t u) {
  if (cursor.put_unit(u)) [[likely]] return;
  sink.commit(cursor);
  sink.code_point(u);
  cursor = sink.cursor();
}

// The inner loops that write without a room check per character (UTF-8's
// shape loops, UTF-7's groups of letters) take their characters from
// stretches of at most STRETCH input bytes. At the start of each the cursor
// is given room for the most that the stretch can write, with the `past`
// bytes beyond it that a character begun in it may take: a character
// writes at most 15 bytes, with a 16-byte copy.
constexpr std::size_t STRETCH = 1024;
constexpr std::size_t stretch_room(std::size_t past) { return (STRETCH + past) * 15 + 16; }

template <class Sink, class Cursor>
RUNEMAP_INLINE void make_room_for_stretch(Sink& sink, Cursor& cursor, std::size_t room) {
  if (cursor.has_room(room)) return;
  sink.commit(cursor);
  cursor = sink.cursor();
}

template <class Sink, class Cursor>
RUNEMAP_INLINE void emit_byte(Sink& sink, Cursor& cursor, unsigned char b) {
  if (cursor.put_byte(b)) return;
  sink.commit(cursor);
  sink.byte(b);
  cursor = sink.cursor();
}

// The plain run at p (at most n bytes); returns the input bytes it took.
template <class Sink, class Cursor, class PlainSet>
RUNEMAP_INLINE std::size_t emit_plain_run(Sink& sink, Cursor& cursor, const unsigned char* p,
                                          std::size_t n, const PlainSet& set) {
  std::size_t k = cursor.copy_plain(p, n, set);
  if (k == 0) {  // no room left: a fresh cursor takes the run next time
    sink.commit(cursor);
    cursor = sink.cursor();
  }
  return k;
}

// The loop of every decoder: take all that the buffer holds without more
// input (take_buffered(begin, end) returns where it stopped), then the one
// token there that needs more input (take_one), refilling as needed. A fed
// buffer returns when it needs more than it holds.
//
// Where what is buffered starts with a long plain run (plain_here() gives
// the decoder's plain set, or null where bytes are not read as themselves
// there), the sink may first write the run out straight from the input
// (see TableSink::write_plain): a text that is all plain passes from read
// to write without a copy.
template <class Sink, class PlainHere, class TakeBuffered, class TakeOne>
void run_decoder(InputBuffer& in, Sink& sink, PlainHere plain_here, TakeBuffered take_buffered,
                 TakeOne take_one) {
  while (in.have(0, sink)) {
    unsigned char* buffer = in.data();
    if (const PlainSet* plain = plain_here())
      in.pos += sink.write_plain(buffer + in.pos, in.end - in.pos, *plain);
    in.pos = static_cast<std::size_t>(take_buffered(buffer + in.pos, buffer + in.end) - buffer);
    if (in.pos != in.end) {
      if (!in.decidable()) return;
      take_one();
    }
  }
}
