// UTF-7 input (RFC 2152's base64 runs, with its standard alphabet),
// decoded into 16-bit units that are never paired into surrogate values.
//
//   outside a run  "+-"               -> the byte '+'
//                  "+"                -> a base64 run starts
//                  any other byte     -> the byte itself
//   in a run       a base64 letter    -> six more bits; every 16 bits
//                                        collected make one unit
//                  "-"                -> the run ends; the '-' is absorbed
//                  any other byte     -> the run ends; the byte itself
//
// Bits left over when a run ends are dropped, at the end of the input too.
// Nothing is ever an error.
//
// The loop takes everything it can without more input in one pass through
// the sink's cursor: runs of plain bytes copied at once, base64 letters
// eight at a time (three units) where no bits are pending, as they are from
// the start of a run, else four at a time or one by one.
// utf7_reference.h is the reference statement of the same rules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runemap/decoder_support.h"
#include "runemap/input_buffer.h"
#include "runemap/plain_run.h"

namespace utf7 {

// The value 0..63 of each base64 letter, -1 for any other byte.
constexpr struct Base64Values {
  signed char value[256];
  constexpr Base64Values() : value() {
    for (int c = 0; c < 256; ++c) value[c] = -1;
    for (int i = 0; i < 26; ++i) value['A' + i] = static_cast<signed char>(i);
    for (int i = 0; i < 26; ++i) value['a' + i] = static_cast<signed char>(26 + i);
    for (int i = 0; i < 10; ++i) value['0' + i] = static_cast<signed char>(52 + i);
    value[static_cast<unsigned char>('+')] = 62;
    value[static_cast<unsigned char>('/')] = 63;
  }
} base64_values;

inline int base64_value(unsigned char c) { return base64_values.value[c]; }

// For four letters at once: each letter's value already in its place of the
// 24 bits (slot 0 the first letter, bits 18..23), and for any other byte
// only the bit 24 + slot, so that one OR of four look-ups gives the bits or
// shows where the first stop is.
constexpr std::uint32_t INVALID_LETTERS = 0x0F000000;
constexpr struct Base64Placed {
  std::uint32_t slot[4][256];
  constexpr Base64Placed() : slot() {
    for (int s = 0; s < 4; ++s)
      for (int c = 0; c < 256; ++c) {
        int v = base64_values.value[c];
        slot[s][c] = v < 0 ? std::uint32_t{1} << (24 + s) : static_cast<std::uint32_t>(v) << (18 - 6 * s);
      }
  }
} base64_placed;

// The four letters at p placed as above.
RUNEMAP_INLINE std::uint32_t four_letters(const unsigned char* p) {
  return base64_placed.slot[0][p[0]] | base64_placed.slot[1][p[1]] | base64_placed.slot[2][p[2]] |
         base64_placed.slot[3][p[3]];
}

// The bits of a run not yet handed on as a unit: fewer than 16. Inside the
// loops the accumulator keeps older bits above them too (shifted out of the
// 64 bits in time); only the low `count` bits are ever read.
struct RunBits {
  std::uint64_t bits = 0;
  unsigned count = 0;
};

// The letters at [p, end): their units go to the sink. Returns where the
// letters stop, or with `until_aligned` where no bits are pending, if that
// comes first.
template <bool until_aligned = false, class Sink, class Cursor>
RUNEMAP_INLINE const unsigned char* letters(const unsigned char* p, const unsigned char* end,
                                            RunBits& run, Sink& sink, Cursor& cursor) {
  std::uint64_t bits = run.bits;
  unsigned count = run.count;
  // Four letters carry 24 bits: with fewer than 16 pending, one or two
  // units.
  while (!until_aligned && end - p >= 4) {
    const std::uint32_t group = four_letters(p);
    if (group & INVALID_LETTERS) break;
    bits = (bits << 24) | group;
    count += 24;
    p += 4;
    if (count >= 32) {
      count -= 16;
      emit_code_point(sink, cursor, static_cast<CodePoint>((bits >> count) & 0xFFFF));
    }
    count -= 16;
    emit_code_point(sink, cursor, static_cast<CodePoint>((bits >> count) & 0xFFFF));
  }
  for (int v; p != end && !(until_aligned && count == 0) && (v = base64_value(*p)) >= 0; ++p) {
    bits = (bits << 6) | static_cast<std::uint64_t>(v);
    count += 6;
    if (count >= 16) {
      count -= 16;
      emit_code_point(sink, cursor, static_cast<CodePoint>((bits >> count) & 0xFFFF));
    }
  }
  run.bits = bits & ((std::uint64_t{1} << count) - 1);
  run.count = count;
  return p;
}

// Letters are taken eight at a time where no bits are pending: 48 bits,
// three units, and again none pending. The groups come from stretches (see
// STRETCH); a group that starts before the end of a stretch reads up to 7
// bytes past it.
constexpr std::size_t STRETCH_ROOM = stretch_room(8);

// Where a run stands between calls.
struct State {
  bool in_run = false;
  RunBits run;
};

// Everything in [p, end) that needs no more input. Stops at the end, or
// before a '+' that is the last byte. Returns where it stopped.
template <class Sink>
const unsigned char* in_buffer(const unsigned char* p, const unsigned char* end,
                               const PlainSet& plain, State& state,
                               Sink& sink) {
  auto cursor = sink.cursor();
  bool in_run = state.in_run;
  RunBits run = state.run;
  // The groups of the present stretch start before it; at or past it a new
  // stretch begins.
  const unsigned char* stretch_end = p;
  while (p != end) {
    if (in_run) {
      // A run that a refill cut with bits pending takes single letters
      // until none are.
      if (run.count != 0) p = letters<true>(p, end, run, sink, cursor);
      // Then groups; a stop at once (as in "+!") is a group of no
      // letters.
      if (run.count == 0) {
        for (;;) {
          if (p >= stretch_end) {
            if (end - p < 8) {
              p = letters(p, end, run, sink, cursor);
              break;
            }
            stretch_end = static_cast<std::size_t>(end - p) - 8 >= STRETCH ? p + STRETCH : end - 7;
            make_room_for_stretch(sink, cursor, STRETCH_ROOM);
          }
          const std::uint32_t high = four_letters(p);
          const std::uint32_t low = four_letters(p + 4);
          if (!((high | low) & INVALID_LETTERS)) [[likely]] {
            emit_unit(sink, cursor, static_cast<std::uint16_t>(high >> 8));
            emit_unit(sink, cursor, static_cast<std::uint16_t>((high << 8) | (low >> 16)));
            emit_unit(sink, cursor, static_cast<std::uint16_t>(low));
            p += 8;
            continue;
          }
          // Fewer than eight letters: the units they complete are the
          // first of the group's, and the bits left over are dropped with
          // the stop.
          const unsigned stops = (high >> 24) | ((low >> 20) & 0xF0);
          const unsigned k = static_cast<unsigned>(__builtin_ctz(stops));
          if (k >= 3) emit_unit(sink, cursor, static_cast<std::uint16_t>(high >> 8));
          if (k >= 6)
            emit_unit(sink, cursor, static_cast<std::uint16_t>((high << 8) | ((low >> 16) & 0xFF)));
          p += k;
          break;
        }
      }
      if (p == end) break;
      // The stop: '-' is absorbed, any other byte is itself.
      const unsigned char b = *p++;
      in_run = false;
      run = RunBits();
      if (b != '-') {
        emit_byte(sink, cursor, b);
        // A run that ends with a byte other than '-' is often followed at
        // once by the next: a space between two words, then '+' and a
        // letter.
        if (end - p >= 2 && p[0] == '+' && base64_value(p[1]) >= 0) {
          ++p;
          in_run = true;
          continue;
        }
      }
      if (p == end) break;
    }
    // Outside a run, until one opens.
    for (;;) {
      const unsigned char b = *p;
      if (plain.bytes[b]) {
        p += emit_plain_run(sink, cursor, p, static_cast<std::size_t>(end - p), plain);
      } else if (b != '+') {
        emit_byte(sink, cursor, b);
        ++p;
      } else if (end - p < 2) {
        goto done;
      } else if (p[1] == '-') {
        emit_byte(sink, cursor, '+');
        p += 2;
      } else if (end - p >= 5 && base64_value(p[4]) < 0 &&
                 !((base64_placed.slot[0][p[1]] | base64_placed.slot[1][p[2]] |
                    base64_placed.slot[2][p[3]]) & INVALID_LETTERS)) {
        // The most common run: three letters (one unit, two bits dropped)
        // and its end, such as "+AOk-" for one accented letter.
        const std::uint32_t bits = base64_placed.slot[0][p[1]] | base64_placed.slot[1][p[2]] |
                                   base64_placed.slot[2][p[3]];
        emit_code_point(sink, cursor, static_cast<std::uint16_t>(bits >> 8));
        p += p[4] == '-' ? 5 : 4;
      } else {
        ++p;
        in_run = true;
        run = RunBits();
        break;
      }
      if (p == end) goto done;
    }
  }
done:
  sink.commit(cursor);
  state.in_run = in_run;
  state.run = run;
  return p;
}

}  // namespace utf7

template <class Sink>
void decode_utf7(InputBuffer& in, Sink& sink, utf7::State& state) {
  const PlainSet plain = sink.plain(true);
  run_decoder(
      in, sink, [&] { return state.in_run ? nullptr : &plain; },
      [&](const unsigned char* p, const unsigned char* end) {
        return utf7::in_buffer(p, end, plain, state, sink);
      },
      [&] {  // a '+' that ends the buffer: is it "+-"?
        if (in.have(1, sink) && in.data()[in.pos + 1] == '-') {
          in.pos += 2;
          sink.byte('+');
        } else {
          ++in.pos;
          state.in_run = true;
          state.run = utf7::RunBits();
        }
      });
}
