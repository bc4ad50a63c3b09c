// The scanner's fast form (runs of plain bytes copied at once) against its
// plain form, through the real output tables: the same output, the same
// notes and the same line count on random and adversarial input, however
// the input is cut into reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/output.h"
#include "runemap/scan_testing.h"
#include "runemap/table_sink.h"

namespace {

// Everything one run is judged by: the output bytes, the notes written while scanning, and the
// line counter after the run; the defaulted == compares all three.
struct Result {
  std::string out;
  std::string notes;
  std::uint32_t lines;
  bool operator==(const Result&) const = default;
};

// Runs one scanner over `input`, delivered in reads of `chunk` bytes, with notes and output
// captured in memory. It swaps global state (note_stream, output capture, line_number) and
// restores the first two before returning, so runs do not see each other's notes or output.
Result convert(const std::string& input, InputEncoding enc, std::size_t chunk, bool fast) {
  std::vector<unsigned char> buffer(SCAN_BUFFER_SIZE + 2);
  MemoryInput source(input, chunk);
  Result r;
  char* notes = nullptr;
  std::size_t notes_size = 0;
  note_stream = open_memstream(&notes, &notes_size);
  output_capture(&r.out);
  // Reset before each run so that plain and fast runs count lines from the same start.
  line_number = 1;
  TableSink sink;
  Scanner<TableSink> scanner(source.source(), sink, buffer.data(), fast);
  scanner.run(enc);
  // Flushed before the capture is turned off, so that buffered output still reaches r.out.
  output_flush();
  output_capture(nullptr);
  // open_memstream sets `notes` and `notes_size` only on a flush or close, so the stream is closed
  // before they are read; notes go back to stderr afterwards.
  std::fclose(note_stream);
  note_stream = stderr;
  r.notes.assign(notes, notes_size);
  std::free(notes);
  r.lines = line_number;
  return r;
}

struct TableSetup {
  const char* name;
  std::function<void()> define;
};

// Each setup adds definitions on top of the defaults. The second and third remap bytes that would
// otherwise pass through unchanged, and the last echoes all of 0..0x7F with a note, so
// plain-looking bytes inside a run need the tables.
const TableSetup kSetups[] = {
    {"built-in tables", [] {}},
    {"a printable byte and controls remapped",
     [] {
       define_symbol("t", 1, 'e', "E");
       define_symbol("t", 1, 0xE9, "e");
       define_range("t", 2, 0, 0x1F, ACTION_SKIP, WIDTH_UCHAR, nullptr);
     }},
    {"newline and plus remapped",
     [] {
       define_symbol("t", 1, '\n', "<NL>\n");
       define_symbol("t", 2, '+', "PLUS");
       define_symbol("t", 3, 0x20AC, "EUR");
     }},
    {"everything below 0x80 echoed with a note",
     [] { define_range("t", 1, 0, 0x7F, ACTION_ECHO, WIDTH_UCHAR, nullptr); }},
};

// Builds at least `length` bytes from three sources: a quarter random bytes, a quarter printable
// ASCII 0x20..0x7E, half fixed pieces (complete and cut-off multibyte sequences, CR LF, '+'
// sequences, stray bytes). The last piece can run past `length`.
std::string random_input(std::mt19937& random, std::size_t length) {
  static const char* pieces[] = {"the quick brown fox ", "\n", "\r\n", "\xC3\xA9", "\xE2\x82\xAC",
                                 "\xF0\x9F\x98\x80", "\xC2\xA0", "\xC2\x85", "\xC3\xBF", "\xC3\n", "+", "+-", "+AGE-", "+ZeVnLIqe", "-", "\x7F",
                                 "\x01", "\t", "\xC3", "\xE2\x82", "\x80", "\xFF", "e", "E"};
  std::string s;
  while (s.size() < length) {
    switch (random() % 4) {
      case 0: s += static_cast<char>(random()); break;
      case 1: s += static_cast<char>(0x20 + random() % 0x5F); break;
      default: s += pieces[random() % std::size(pieces)]; break;
    }
  }
  return s;
}

TEST(FastPath, SameResultAsThePlainScanner) {
  // A fixed seed keeps every failing input reproducible.
  std::mt19937 random(6);
  // Turned on so that notes are written and compared too.
  warnings = true;
  for (const TableSetup& setup : kSetups) {
    SCOPED_TRACE(setup.name);
    // The tables are rebuilt for each setup, in this order: cleared, defaults, the setup's own
    // definitions, then finished.
    clear_tables();
    install_defaults();
    setup.define();
    finish_symbols();
    for (int round = 0; round < 40; ++round) {
      // Rounds 0 to 29 use inputs under 300 bytes; rounds 30 to 39 use 20000 to 39999 bytes.
      std::string input = random_input(random, round < 30 ? random() % 300 : 20000 + random() % 20000);
      // Rounds 0, 5, 10 and so on get up to 8999 leading 'a' bytes, which shift every later byte
      // against the read boundaries.
      if (round % 5 == 0) input = std::string(random() % 9000, 'a') + input;  // straddle a refill
      for (InputEncoding enc : {ENC_UTF8, ENC_UTF7}) {
        // The plain scanner reading full-size pieces is the reference. The fast scanner must match
        // it for reads of 1, 5, 4099 and full-size bytes, so that reads end at many offsets inside
        // runs and characters.
        Result plain = convert(input, enc, SCAN_READ_SIZE, false);
        for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{4099}, SCAN_READ_SIZE})
          ASSERT_TRUE(convert(input, enc, chunk, true) == plain)
              << "encoding " << enc << ", reads of " << chunk << ", input "
              << testing::PrintToString(input.substr(0, 200));
      }
    }
  }
  // Restores the globals so that later tests start with warnings off and empty tables.
  warnings = false;
  clear_tables();
}

}  // namespace
