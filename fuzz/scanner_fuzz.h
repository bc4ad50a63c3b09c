// The body of the two scanner targets (utf8_scanner_fuzz, utf7_scanner_fuzz).
//
// Input: one control byte, then the bytes to decode. The control byte picks
// the size of the reads that deliver the input (bits 0-3), whether the
// input counts as a terminal (bit 4) and one of three sets of output tables
// (bits 5-6). Each input is checked twice against the plain decoder of
// reference_decoders.h:
//   - the scanner's calls (byte or code point, value, line number) with a
//     sink that records them;
//   - the bytes written when the scanner feeds the output tables the way
//     the program does, against the reference's characters put through the
//     same tables one by one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sanitizer/lsan_interface.h>

#include "fuzz/fuzz_support.h"
#include "fuzz/reference_decoders.h"
#include "runemap/scanner.h"
#include "runemap/tables.h"

#include "runemap/table_sink.h"

namespace scanner_fuzz {

struct Event {
  bool is_code_point;
  std::uint32_t value;
  std::uint32_t line;
  bool operator==(const Event&) const = default;
};

struct RecordingSink {
  std::vector<Event> events;
  void byte(unsigned char b) { events.push_back({false, b, line_number}); }
  void code_point(CodePoint c) { events.push_back({true, c, line_number}); }
  void flush() {}
};

struct ReferenceEvents {
  std::vector<Event> events;
  void byte(std::uint8_t b, std::uint32_t line) { events.push_back({false, b, line}); }
  void code_point(std::uint32_t c, std::uint32_t line) { events.push_back({true, c, line}); }
};

struct ReferenceToTables {
  void byte(std::uint8_t b, std::uint32_t line) {
    line_number = line;
    put_byte(b);
  }
  void code_point(std::uint32_t c, std::uint32_t line) {
    line_number = line;
    put_code_point(c);
  }
};

// The three sets of tables, made and finished once, swapped in per input
// with what finish_symbols derives from them.
struct Tables {
  ByteTable bytes;
  SymbolTable symbols;
  RangeTable ranges;
  bool plain_utf8[256];
  bool plain_utf7[256];
  bool printable;
};
inline Tables table_sets[3];

inline void save_tables(Tables& t) {
  finish_symbols();
  t.bytes = byte_table;
  t.symbols = symbol_table;
  t.ranges = range_table;
  std::copy_n(echo_plain_utf8, 256, t.plain_utf8);
  std::copy_n(echo_plain_utf7, 256, t.plain_utf7);
  t.printable = printable_plain;
}

inline void make_table_sets() {
  // The tables live for the whole run, as in the program, and slots that a
  // later definition replaces are never released: not leaks of an input.
  __lsan_disable();
  set_report_handler(throw_report);
  // Notes are written (to nowhere), so that their path runs too.
  warnings = true;
  note_stream = std::fopen("/dev/null", "w");
  // 0: the built-in tables.
  clear_tables();
  install_defaults();
  save_tables(table_sets[0]);
  // 1: ASCII letters and '+' that are not themselves, notes on A-Z,
  // symbols and ranges above 255.
  clear_tables();
  install_defaults();
  define_symbol("fuzz", 1, 'a', "<a>");
  define_symbol("fuzz", 2, '+', "PLUS");
  define_range("fuzz", 3, 'A', 'Z', ACTION_ECHO, WIDTH_UCHAR, nullptr);
  define_symbol("fuzz", 4, 0x20AC, "EUR");
  define_symbol("fuzz", 5, 0xFFFF, "");
  define_range("fuzz", 6, 0x300, 0x36F, ACTION_SKIP, WIDTH_UCHAR, nullptr);
  define_range("fuzz", 7, 0x2000, 0x200A, ACTION_SPACE, WIDTH_UCHAR, nullptr);
  define_range("fuzz", 8, 0xD800, 0xDFFF, ACTION_FORMAT, WIDTH_ULONG, "&#x%lX;");
  save_tables(table_sets[1]);
  // 2: newlines and controls as text, DEL skipped, Latin-1 as numbers,
  // the high planes as one space.
  clear_tables();
  install_defaults();
  define_symbol("fuzz", 1, '\n', "<LF>\n");
  define_range("fuzz", 2, 0x00, 0x08, ACTION_FORMAT, WIDTH_UCHAR, "^%c");
  define_range("fuzz", 3, 0x7F, 0x7F, ACTION_SKIP, WIDTH_UCHAR, nullptr);
  define_range("fuzz", 4, 0x80, 0x1FF, ACTION_FORMAT, WIDTH_UNSIGNED, "&#%u;");
  define_range("fuzz", 5, 0x10000, MAX_CODE_POINT, ACTION_SPACE, WIDTH_UCHAR, nullptr);
  save_tables(table_sets[2]);
  __lsan_enable();
}

inline void use_tables(const Tables& t) {
  byte_table = t.bytes;
  symbol_table = t.symbols;
  range_table = t.ranges;
  std::copy_n(t.plain_utf8, 256, echo_plain_utf8);
  std::copy_n(t.plain_utf7, 256, echo_plain_utf7);
  printable_plain = t.printable;
}

constexpr std::size_t read_sizes[16] = {1,  2,  3,   4,    5,    6,    7,    8,
                                        13, 64, 255, 1000, 4096, 8191, 8192, 100000};

// The input buffer, as decode_input allocates it; a global array has
// redzones of its own, so a read or write past either end is caught.
inline unsigned char scan_buffer[SCAN_BUFFER_SIZE + 2];

template <class Sink>
std::uint32_t run_scanner(InputEncoding enc, const std::uint8_t* data, std::size_t size,
                          std::size_t chunk, bool interactive, Sink& sink) {
  MemoryInput input{data, size, chunk};
  line_number = 1;
  Scanner<Sink> scanner({MemoryInput::read, &input, interactive}, sink, scan_buffer);
  scanner.run(enc);
  return line_number;
}

inline std::string describe(const Event& e) {
  return (e.is_code_point ? "C(" : "B(") + std::to_string(e.value) + ")@" +
         std::to_string(e.line);
}

inline int fuzz_one(InputEncoding enc, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  ++data;
  --size;
  const std::size_t chunk = read_sizes[control & 15];
  const bool interactive = (control & 16) != 0;
  use_tables(table_sets[((control >> 5) & 3) % 3]);

  auto reference = enc == ENC_UTF8 ? reference_utf8<ReferenceEvents>
                                   : reference_utf7<ReferenceEvents>;
  ReferenceEvents expected;
  std::uint32_t expected_line = reference(data, size, expected);

  RecordingSink recorded;
  std::uint32_t line = run_scanner(enc, data, size, chunk, interactive, recorded);
  if (recorded.events != expected.events) {
    std::size_t i = 0;
    while (i < recorded.events.size() && i < expected.events.size() &&
           recorded.events[i] == expected.events[i])
      ++i;
    fuzz_fail("scanner call %zu: %s, reference %s", i,
              i < recorded.events.size() ? describe(recorded.events[i]).c_str() : "none",
              i < expected.events.size() ? describe(expected.events[i]).c_str() : "none");
  }
  if (line != expected_line) fuzz_fail("line %u, reference %u", line, expected_line);

  std::string reference_output;
  {
    CapturedOutput out;
    ReferenceToTables to_tables;
    if (enc == ENC_UTF8)
      reference_utf8(data, size, to_tables);
    else
      reference_utf7(data, size, to_tables);
    reference_output = out.all();
  }
  CapturedOutput out;
  TableSink sink;  // the program's own, with its fast paths
  line = run_scanner(enc, data, size, chunk, interactive, sink);
  if (out.all() != reference_output)
    fuzz_fail("output of %zu bytes, reference %zu bytes", out.text.size(),
              reference_output.size());
  if (line != expected_line) fuzz_fail("line %u through the tables, reference %u", line,
                                       expected_line);
  return 0;
}

}  // namespace scanner_fuzz
