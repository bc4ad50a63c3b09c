// The body of the decoder targets (utf8_scanner_fuzz, utf7_scanner_fuzz,
// mixed_scanner_fuzz).
//
// Input: one control byte, then the bytes to decode. The control byte picks
// the size of the reads that deliver the input (bits 0-3), whether the
// input counts as a terminal (bit 4) and one of three sets of output tables
// and recorder set-ups (bits 5-6). Each input is checked twice against the
// plain decoder of utf8_reference.h / utf7_reference.h / mixed_reference.h:
//   - the decoder's calls (byte or code point, value, line number) with a
//     sink that records them;
//   - the bytes and notes written when the decoder feeds the program's own
//     sink (pages, cursor, plain runs), against the reference's characters
//     put through the plain reading of the same tables one by one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tests/decoder_testing.h"
#include "runemap/output_tables.h"
#include "runemap/mixed_reference.h"
#include "runemap/table_sink.h"
#include "tests/tables_testing.h"
#include "runemap/utf7_reference.h"
#include "runemap/utf8_reference.h"

namespace scanner_fuzz {

// A set of tables: as defined (for the plain reading) and frozen.
struct TableSet {
  Tables defined;
  std::unique_ptr<OutputTables> frozen;
};

inline TableSet make_set(void (*define)(Tables&)) {
  TableSet set;
  install_defaults(set.defined);
  define(set.defined);
  set.frozen = std::make_unique<OutputTables>(Tables(set.defined), true);
  return set;
}

inline std::vector<TableSet>& table_sets() {
  static std::vector<TableSet> sets;
  return sets;
}

constexpr MapLine f{"fuzz", 1};

inline void make_table_sets() {
  set_program_name("runemap");
  set_report_handler(throw_report);
  // 0: the built-in tables.
  table_sets().push_back(make_set([](Tables&) {}));
  // 1: ASCII letters and '+' that are not themselves, notes on A-Z,
  // symbols and ranges above 255.
  table_sets().push_back(make_set([](Tables& t) {
    define_symbol(t, f, 'a', "<a>");
    define_symbol(t, f, '+', "PLUS");
    define_range(t, f, 'A', 'Z', ACTION_ECHO, WIDTH_UCHAR, nullptr);
    define_symbol(t, f, 0x20AC, "EUR");
    define_symbol(t, f, 0xFFFF, "");
    define_symbol(t, f, 0x4E2D, "a replacement longer than fifteen bytes");
    define_range(t, f, 0x300, 0x36F, ACTION_SKIP, WIDTH_UCHAR, nullptr);
    define_range(t, f, 0x2000, 0x200A, ACTION_SPACE, WIDTH_UCHAR, nullptr);
    define_range(t, f, 0xD800, 0xDFFF, ACTION_FORMAT, WIDTH_ULONG, "&#x%lX;");
  }));
  // 2: newlines and controls as text, DEL skipped, Latin-1 as numbers,
  // the high planes as one space.
  table_sets().push_back(make_set([](Tables& t) {
    define_symbol(t, f, '\n', "<LF>\n");
    define_range(t, f, 0x00, 0x08, ACTION_FORMAT, WIDTH_UCHAR, "^%c");
    define_range(t, f, 0x7F, 0x7F, ACTION_SKIP, WIDTH_UCHAR, nullptr);
    define_range(t, f, 0x80, 0x1FF, ACTION_FORMAT, WIDTH_UNSIGNED, "&#%u;");
    define_range(t, f, 0x10000, MAX_CODE_POINT, ACTION_SPACE, WIDTH_UCHAR, nullptr);
  }));
}

constexpr std::size_t read_sizes[16] = {1,  2,  3,   4,    5,    6,    7,    8,
                                        13, 64, 255, 1000, 4096, 8191, 8192, 100000};

inline std::string describe(const DecodeCall& e) { return call_text(e); }


// The reference decoder of `enc` over the whole input.
template <class Out>
std::uint32_t reference_decode(InputEncoding enc, const std::uint8_t* data, std::size_t size,
                               Out& out) {
  if (enc == ENC_UTF7) return reference_utf7(data, size, out);
  if (enc == ENC_MIXED) return reference_mixed(data, size, out);
  return reference_utf8(data, size, out);
}

inline int fuzz_one(InputEncoding enc, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  ++data;
  --size;
  const std::size_t chunk = read_sizes[control & 15];
  const bool interactive = (control & 16) != 0;
  const unsigned which = ((control >> 5) & 3) % 3;
  TableSet& set = table_sets()[which];
  ReferenceCalls expected;
  std::uint32_t expected_line = reference_decode(enc, data, size, expected);
  std::uint32_t line = 0;
  std::vector<DecodeCall> recorded = decode_calls(MemoryInput(data, size, chunk), enc,
                                                  RECORDER_SETUPS[which], interactive, nullptr, &line);
  if (recorded != expected.calls) {
    std::size_t i = 0;
    while (i < recorded.size() && i < expected.calls.size() && recorded[i] == expected.calls[i]) ++i;
    fuzz_fail("decoder call %zu: %s, reference %s", i,
              i < recorded.size() ? describe(recorded[i]).c_str() : "none",
              i < expected.calls.size() ? describe(expected.calls[i]).c_str() : "none");
  }
  if (line != expected_line) fuzz_fail("line %u, reference %u", line, expected_line);

  ReferenceText plain{set.defined, "fuzz", {}, {}};
  reference_decode(enc, data, size, plain);
  CapturedOutput out;
  MemoryInput input(data, size, chunk);
  InputBuffer in(input.source(interactive));
  TableSink sink(*set.frozen, "fuzz");
  decode(in, enc, sink);
  if (out.all() != plain.out)
    fuzz_fail("output of %zu bytes, reference %zu bytes", out.text.size(), plain.out.size());
  if (out.notes != plain.notes)
    fuzz_fail("notes of %zu bytes, reference %zu bytes", out.notes.size(), plain.notes.size());
  if (sink.line != expected_line)
    fuzz_fail("line %u through the tables, reference %u", sink.line, expected_line);
  return 0;
}

}  // namespace scanner_fuzz
