// The base64 accumulator of UTF-7 input (RFC 2152's base64 runs, with its
// standard alphabet). Letters arrive one at a time; every two completed
// bytes form one big-endian 16-bit unit, handed on at once and never paired
// into a surrogate value. What is pending when a run ends is dropped.
//
//   base64_phase  0..3  place of the next letter in its group of four
//                       (four letters carry 24 bits, three bytes)
//   unit_byte_index 0/1 which byte of the unit the bits go to
//   unit_bytes[2]       the unit's high and low byte being built; only the
//                       low 8 bits count, each slot is assigned before bits
//                       are ORed in
#pragma once

#include <cstdint>

#include "runemap/runemap.h"

struct Utf7Accumulator {
  std::uint16_t unit_bytes[2] = {0, 0};
  std::uint16_t unit_byte_index = 0;
  std::uint16_t base64_phase = 0;
};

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

inline void start_base64_run(Utf7Accumulator& a) {
  a.unit_byte_index = 0;
  a.base64_phase = 0;
}

// A byte of the unit is complete: the first waits, the second sends the unit.
template <class Sink>
void finish_unit_byte(Utf7Accumulator& a, Sink& sink) {
  if (a.unit_byte_index == 0) {
    a.unit_byte_index = 1;
    return;
  }
  a.unit_byte_index = 0;
  CodePoint unit = ((a.unit_bytes[0] & 0xFFu) << 8) | (a.unit_bytes[1] & 0xFFu);
  sink.code_point(unit);
}

template <class Sink>
void feed_sextet(Utf7Accumulator& a, unsigned char letter, Sink& sink) {
  unsigned v = static_cast<unsigned>(base64_value(letter));
  std::uint16_t* slot = a.unit_bytes;
  switch (a.base64_phase) {
    case 0:
      slot[a.unit_byte_index] = static_cast<std::uint16_t>(v << 2);
      break;
    case 1:
      slot[a.unit_byte_index] |= static_cast<std::uint16_t>(v >> 4);
      finish_unit_byte(a, sink);
      slot[a.unit_byte_index] = static_cast<std::uint16_t>(v << 4);
      break;
    case 2:
      slot[a.unit_byte_index] |= static_cast<std::uint16_t>(v >> 2);
      finish_unit_byte(a, sink);
      slot[a.unit_byte_index] = static_cast<std::uint16_t>(v << 6);
      break;
    case 3:
      slot[a.unit_byte_index] |= static_cast<std::uint16_t>(v);
      finish_unit_byte(a, sink);
      break;
  }
  a.base64_phase = static_cast<std::uint16_t>((a.base64_phase + 1) & 3);
}
