// The body of the decoder targets (utf8_decoder_fuzz, utf7_decoder_fuzz,
// mixed_decoder_fuzz).
//
// Input: one control byte, then the bytes to decode. The control byte picks
// the size of the reads or pieces that deliver the input (bits 0-3),
// whether the input counts as a terminal (bit 4), one of four sets of
// output tables and recorder set-ups (bits 5-6), and whether the C API's
// second converter is fed small pieces (1 to 7 bytes) or larger ones (1 to
// 251 bytes) (bit 7); the size of each of its pieces is taken from the
// input byte where the piece begins.
//
// Each input is checked against the reference decoder of utf8_reference.h,
// utf7_reference.h or mixed_reference.h:
//   - the decoder's calls (byte or code point, value, line number) with a
//     sink that records them, the input read from a source, and again fed
//     in pieces (decode_fed);
//   - the bytes and note lines written when the decoder feeds the program's
//     own sink (pages, cursor, plain runs) into an Output, the input read
//     from a source as the program reads it and fed to a Converter in
//     pieces (one Converter for all inputs, each begun with next_input),
//     against the reference's characters put through the reference
//     reading of the same tables one by one (ReferenceText);
//   - the C API: two converters over one set of loaded tables, shared by
//     both and by every input, fed in turn: the first with the note
//     callback (lines made as -w writes them) and counting on, in pieces of
//     the chosen size; the second without notes, in pieces whose sizes come
//     from the input, which takes every input after the last through
//     runemap_next_input; then the one-call runemap_convert. Output, note lines
//     and counts (code point, count, input, line of first appearance) equal
//     the reference's.
// The tables are given as map text, loaded into Tables by the map loader
// (for the sink and the reference reading) and by runemap_tables_load_text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/failure.h"
#include "fuzz/fuzz_support.h"
#include "runemap.h"
#include "runemap/converter.h"
#include "runemap/decode.h"
#include "runemap/map_loader.h"
#include "runemap/map_path.h"
#include "runemap/output_tables.h"
#include "runemap/table_sink.h"
#include "tests/decoder_testing.h"
#include "tests/tables_testing.h"

namespace decoder_fuzz {

// The maps of the three sets of tables, each loaded over the defaults.
constexpr const char* SET_MAPS[] = {
    // 0: the built-in tables.
    "",
    // 1: ASCII letters and '+' that are not themselves, A-Z echoed by a
    // range (noted), symbols and ranges above 255, an empty text, a long
    // text, a template over the surrogates.
    "0x61 <a>\n"
    "0x2B PLUS\n"
    "D 0x41 0x5A #ECHO#\n"
    "0x20AC EUR\n"
    "0xFFFF\n"
    "0x4E2D a replacement longer than fifteen bytes\n"
    "D 0x300 0x36F #SKIP#\n"
    "D 0x2000 0x200A #SPACE#\n"
    "D 0xD800 0xDFFF ulong &#x%lX;\n",
    // 2: newlines and controls as text, DEL skipped, Latin-1 and beyond as
    // numbers, the high planes and beyond as one space.
    "D 0x0A 0x0A uchar <LF>%c\n"
    "D 0x00 0x08 uchar ^%c\n"
    "D 0x7F 0x7F #SKIP#\n"
    "D 0x80 0x1FF unsigned &#%u;\n"
    "D 0x10000 0x7FFFFFFF #SPACE#\n",
    // 3: a template over every code point (inputs touch many pages: their
    // number is bounded, and past it characters are resolved each time),
    // long outputs made each time they are written, UTF-8 out.
    "D 0x80 0x7FFFFFFF ulong <%lX>\n"
    "D 0x4E00 0x9FFF ulong %020lX\n"
    "D 0xE000 0xF8FF #UTF8#\n"
    "D 0xC0 0xFF uchar %-17c|\n",
};

// Includes are not used; an attempt is a fault of the set-up.
class NoFiles : public MapOpener {
 public:
  std::unique_ptr<MapStream> open(const char* name, int*) override {
    fuzz_fail("the tables of the decoder targets include \"%s\"", name);
  }
};

struct FreeTables {
  void operator()(runemap_tables* t) const { runemap_tables_free(t); }
};

// A set of tables: as defined (for the reference reading), frozen (for the
// program's sink) and loaded through the C API.
struct TableSet {
  Tables defined;
  std::unique_ptr<OutputTables> frozen;
  std::unique_ptr<runemap_tables, FreeTables> api;
};

// Made once and kept to the end of the process (never destroyed, so that
// the leak check at exit sees them reachable).
inline std::vector<TableSet>& table_sets() {
  static auto* sets = new std::vector<TableSet>;
  return *sets;
}

inline void make_table_sets() {
  for (const char* map : SET_MAPS) {
    TableSet set;
    install_defaults(set.defined);
    NoFiles opener;
    MapLoadSettings settings{&opener, "/nonexistent/", {}};
    Failure failure;
    if (!guarded(&failure, [&] {
          load_map_text(set.defined, "fuzz.map", map, std::strlen(map), settings);
        }))
      fuzz_fail("the tables do not load: %s", failure.message.c_str());
    set.frozen = std::make_unique<OutputTables>(Tables(set.defined));
    set.api.reset(runemap_tables_new());
    if (set.api == nullptr) fuzz_fail("runemap_tables_new failed");
    if (runemap_tables_load_text(set.api.get(), "fuzz.map", map, std::strlen(map)) != RUNEMAP_OK)
      fuzz_fail("runemap_tables_load_text: %s", runemap_tables_error(set.api.get()));
    table_sets().push_back(std::move(set));
  }
}

constexpr std::size_t read_sizes[16] = {1,  2,  3,   4,    5,    6,    7,    8,
                                        13, 64, 255, 1000, 4096, 8191, 8192, 100000};

// The input's name in notes and counts.
constexpr char NAME[] = "fuzz";

// The reference text, and the counts that -s sums up: every character the
// reference reading notes and every stray byte value, once, in order of
// first appearance.
struct ReferenceCounts {
  ReferenceText text;
  std::vector<runemap_count> counts;
  std::unordered_map<std::uint64_t, std::size_t> index;  // strays above 2^32

  void add(std::uint64_t key, CodePoint c, int stray, std::uint32_t line) {
    auto [at, added] = index.try_emplace(key, counts.size());
    if (added)
      counts.push_back({c, 1, NAME, line, stray});
    else
      ++counts[at->second].count;
  }
  void count(CodePoint c, std::uint32_t line) {
    if (reference_output(text.tables, c).note) add(c, c, -1, line);
  }
  void byte(std::uint8_t b, std::uint32_t line) {
    count(b, line);
    text.byte(b, line);
  }
  void code_point(std::uint32_t c, std::uint32_t line) {
    count(c, line);
    text.code_point(c, line);
  }
  void stray_byte(std::uint8_t b, std::uint32_t c, std::uint32_t line) {
    add((std::uint64_t{1} << 32) | b, c, b, line);
    count(c, line);
    text.stray_byte(b, c, line);
  }
};

inline runemap_encoding api_encoding(InputEncoding enc) {
  switch (enc) {
    case ENC_UTF7: return RUNEMAP_UTF7;
    case ENC_MIXED: return RUNEMAP_MIXED;
    default: return RUNEMAP_UTF8;
  }
}

inline void compare_calls(const char* how, const std::vector<DecodeCall>& recorded,
                          const std::vector<DecodeCall>& expected) {
  if (recorded == expected) return;
  std::size_t i = 0;
  while (i < recorded.size() && i < expected.size() && recorded[i] == expected[i]) ++i;
  fuzz_fail("%s: decoder call %zu: %s, reference %s", how, i,
            i < recorded.size() ? call_text(recorded[i]).c_str() : "none",
            i < expected.size() ? call_text(expected[i]).c_str() : "none");
}

inline void compare_text(const char* what, const std::string& got, const std::string& expected) {
  if (got == expected) return;
  std::size_t at = first_difference(got, expected);
  fuzz_fail("%s: %zu bytes, reference %zu bytes; first difference at byte %zu", what, got.size(),
            expected.size(), at);
}

// One C API converter and what it wrote.
struct ApiRun {
  runemap_converter* converter = nullptr;
  std::string out;
  std::string notes;
  std::size_t at = 0;  // input bytes fed
  bool finished = false;

  ApiRun(runemap_tables* tables, InputEncoding enc, bool notes_and_counts) {
    converter = runemap_converter_new(tables, api_encoding(enc), append_output, &out);
    if (converter == nullptr) fuzz_fail("runemap_converter_new failed");
    if (notes_and_counts &&
        (runemap_converter_set_notes(converter, append_note_line, &notes) != RUNEMAP_OK ||
         runemap_converter_set_counting(converter, 1) != RUNEMAP_OK))
      fuzz_fail("the converter's notes could not be set");
    if (runemap_converter_set_input_name(converter, NAME) != RUNEMAP_OK)
      fuzz_fail("the converter's input name could not be set");
  }
  ~ApiRun() { runemap_converter_free(converter); }
  ApiRun(const ApiRun&) = delete;
  ApiRun& operator=(const ApiRun&) = delete;

  void check(int status, const char* call) {
    if (status != RUNEMAP_OK)
      fuzz_fail("%s: status %d: %s", call, status, runemap_converter_error(converter));
  }
  // After a finished input: the next one, from line 1, nothing written yet.
  void next_input() {
    check(runemap_next_input(converter, NAME), "runemap_next_input");
    out.clear();
    notes.clear();
    at = 0;
    finished = false;
  }
  // Feeds the next `n` bytes, or finishes at the end.
  void step(const std::uint8_t* data, std::size_t size, std::size_t n) {
    if (finished) return;
    if (at == size) {
      check(runemap_finish(converter), "runemap_finish");
      finished = true;
      return;
    }
    n = std::min(n, size - at);
    check(runemap_feed(converter, reinterpret_cast<const char*>(data) + at, n), "runemap_feed");
    at += n;
  }
};

// What goes on from input to input, for each set of tables: an Output for
// the program's sink, and a Converter and a C API converter (without
// notes) that take each input after the last with next_input. (Each
// Output and input buffer is a few hundred kilobytes; making them anew for
// every input would take most of the time.)
struct Kept {
  Captured sink_output;
  Captured converter_output;
  std::unique_ptr<Converter> converter;
  std::unique_ptr<ApiRun> api;
};

inline Kept& kept(InputEncoding enc, unsigned which) {
  static auto* all = new std::unique_ptr<Kept>[std::size(SET_MAPS)];
  std::unique_ptr<Kept>& k = all[which];
  if (!k) {
    k = std::make_unique<Kept>();
    NoteSettings note_lines;
    note_lines.lines = true;
    k->converter = std::make_unique<Converter>(*table_sets()[which].frozen, enc,
                                               k->converter_output.out, note_lines, NAME);
    k->api = std::make_unique<ApiRun>(table_sets()[which].api.get(), enc, false);
  } else {
    k->converter->next_input(NAME);
    k->api->next_input();
  }
  k->sink_output.text.clear();
  k->sink_output.notes.clear();
  k->converter_output.text.clear();
  k->converter_output.notes.clear();
  return *k;
}

inline int fuzz_one(InputEncoding enc, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  ++data;
  --size;
  const std::size_t chunk = read_sizes[control & 15];
  const bool interactive = (control & 16) != 0;
  const unsigned which = (control >> 5) & 3;
  const std::size_t second_pieces = (control & 128) ? 251 : 7;
  TableSet& set = table_sets()[which];
  const std::string input(reinterpret_cast<const char*>(data), size);

  // The decoder's calls: read from a source, and fed in pieces.
  ReferenceCalls expected;
  const std::uint32_t expected_line = reference_decode(enc, data, size, expected);
  std::uint32_t line = 0;
  std::vector<DecodeCall> recorded = decode_calls(MemoryInput(data, size, chunk), enc,
                                                  RECORDER_SETUPS[which % 3], interactive, nullptr,
                                                  &line);
  compare_calls("read", recorded, expected.calls);
  if (line != expected_line) fuzz_fail("read: line %u, reference %u", line, expected_line);
  {
    CallRecorder fed(RECORDER_SETUPS[which % 3]);
    decode_fed(input, enc, fed, chunk);
    compare_calls("fed", fed.calls, expected.calls);
    if (fed.line != expected_line)
      fuzz_fail("fed: line %u, reference %u", fed.line, expected_line);
  }

  // What the tables make of them.
  ReferenceCounts plain{{set.defined, NAME, {}, {}}, {}, {}};
  reference_decode(enc, data, size, plain);
  Kept& k = kept(enc, which);
  NoteSettings note_lines;
  note_lines.lines = true;
  {
    Captured& c = k.sink_output;
    MemoryInput source(data, size, chunk);
    InputBuffer in(source.source(interactive));
    TableSink sink(*set.frozen, c.out, NAME, note_lines);
    decode(in, enc, sink);
    c.out.flush();
    compare_text("read through the sink: output", c.text, plain.text.out);
    compare_text("read through the sink: notes", c.notes, plain.text.notes);
    if (sink.line != expected_line)
      fuzz_fail("read through the sink: line %u, reference %u", sink.line, expected_line);
  }
  {
    Captured& c = k.converter_output;
    for (std::size_t at = 0; at < size; at += std::min(chunk, size - at))
      k.converter->feed(data + at, std::min(chunk, size - at));
    k.converter->finish();
    compare_text("Converter: output", c.text, plain.text.out);
    compare_text("Converter: notes", c.notes, plain.text.notes);
  }

  // The C API: two converters sharing the tables, fed in turn.
  ApiRun first(set.api.get(), enc, true);
  ApiRun& second = *k.api;
  while (!first.finished || !second.finished) {
    first.step(data, size, chunk);
    second.step(data, size, second.at < size ? 1 + data[second.at] % second_pieces : 0);
  }
  compare_text("C API, notes and counts on: output", first.out, plain.text.out);
  compare_text("C API, notes and counts on: notes", first.notes, plain.text.notes);
  compare_text("C API, no notes: output", second.out, plain.text.out);
  const std::size_t count_size = runemap_count_size(first.converter);
  if (count_size != plain.counts.size())
    fuzz_fail("C API: %zu characters counted, reference %zu", count_size, plain.counts.size());
  for (std::size_t i = 0; i < count_size; ++i) {
    runemap_count got;
    if (runemap_count_get(first.converter, i, &got) != RUNEMAP_OK)
      fuzz_fail("runemap_count_get %zu failed", i);
    const runemap_count& want = plain.counts[i];
    if (got.code_point != want.code_point || got.count != want.count || got.line != want.line ||
        got.stray_byte != want.stray_byte || std::strcmp(got.input, want.input) != 0)
      fuzz_fail("C API: count %zu: U+%lX (stray %d) x%lu at %s:%lu, reference U+%lX (stray %d) "
                "x%lu at %s:%lu", i, got.code_point, got.stray_byte, got.count, got.input, got.line,
                want.code_point, want.stray_byte, want.count, want.input, want.line);
  }
  char* whole = nullptr;
  std::size_t whole_length = 0;
  int status = runemap_convert(set.api.get(), api_encoding(enc), input.data(), input.size(), &whole,
                               &whole_length);
  if (status != RUNEMAP_OK) fuzz_fail("runemap_convert: status %d", status);
  compare_text("runemap_convert", std::string(whole, whole_length), plain.text.out);
  runemap_free(whole);
  return 0;
}

}  // namespace decoder_fuzz
