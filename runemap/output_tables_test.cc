// The frozen output tables against the reference reading of the definitions,
// and the program's sink (pages, cursor, plain runs, notes) against the
// reference decoders put through that reference reading one character at a
// time, with note lines made by printf.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <iterator>
#include <string>

#include "common/output.h"
#include "common/utf8.h"
#include "tests/decoder_testing.h"
#include "runemap/output_tables.h"
#include "runemap/table_sink.h"
#include "tests/tables_testing.h"

namespace {

constexpr MapLine kTest{"test.map", 1};

std::string entry_text(const OutputTables& frozen, CodePoint c, bool* note) {
  std::string text;
  Output out(string_target(&text), null_target());
  *note = frozen.write(c, out);
  out.flush();
  return text;
}

// Random definitions of every kind, overlapping each other and the byte
// values, with templates of every width.
Tables random_tables(std::mt19937& random) {
  Tables t;
  install_defaults(t);
  static const char* formats[] = {"[U+%04X]", "&#%u;", "<%c>", "%08lx", "%-6o|", "%+d", "%%%hhX", "x"};
  static const char* texts[] = {"EUR", "", "#SKIP#", "#SPACE#", "#echo#", "a long replacement text", "q"};
  auto code = [&]() -> CodePoint {
    switch (random() % 4) {
      case 0: return random() % 0x200;
      case 1: return 0x2000 + random() % 0x300;
      case 2: return random() % 0x110000;
      default: return random() % (MAX_CODE_POINT + 1u);
    }
  };
  int count = 1 + static_cast<int>(random() % 40);
  for (int i = 0; i < count; ++i) {
    CodePoint first = code();
    if (random() % 2) {
      const char* text = texts[random() % std::size(texts)];
      if (first >= 256 && std::string(text) == "#echo#") text = "e";
      define_symbol(t, kTest, first, text);
    } else {
      CodePoint last = std::min<CodePoint>(MAX_CODE_POINT, first + random() % 0x400);
      auto action = static_cast<MapAction>(random() % 4);
      if (action == ACTION_ECHO && first > 255) action = ACTION_SKIP;
      if (action == ACTION_ECHO) last = std::min<CodePoint>(last, 255);
      define_range(t, kTest, first, last, action, static_cast<FormatWidth>(random() % 3),
                   formats[random() % std::size(formats)]);
    }
  }
  return t;
}

TEST(OutputTables, EveryPageAgreesWithThePlainReadingOfTheDefinitions) {
  std::mt19937 random(11);
  for (int round = 0; round < 60; ++round) {
    Tables tables = random_tables(random);
    Tables copy = tables;
    OutputTables frozen(std::move(copy));
    std::vector<CodePoint> pages = {0, 0x100, 0x2000, 0x2100, 0x2200, 0xFF00, 0x10000, 0x10FF00};
    for (int k = 0; k < 4; ++k) pages.push_back((random() % 0x1100) * 0x100);
    for (CodePoint base : pages)
      for (CodePoint c = base; c < base + PAGE_SIZE; ++c) {
        ReferenceOutput expected = reference_output(tables, c);
        bool note = false;
        ASSERT_EQ(entry_text(frozen, c, &note), expected.text) << "round " << round << " U+" << std::hex << c;
        ASSERT_EQ(note, expected.note) << "round " << round << " U+" << std::hex << c;
      }
    for (CodePoint c : {PAGED_LIMIT, 0x200000u, MAX_CODE_POINT, static_cast<CodePoint>(random() % MAX_CODE_POINT)}) {
      bool note = false;
      ASSERT_EQ(entry_text(frozen, c, &note), reference_output(tables, c).text);
    }
  }
}

TEST(OutputTables, TwentyThousandRangeRulesFreezeIntoDisjointIntervals) {
  Tables tables;
  install_defaults(tables);
  for (CodePoint c = 0; c < 20000; ++c)
    define_range(tables, kTest, 0x4E00 + c, 0x4E00 + c, ACTION_FORMAT, WIDTH_UNSIGNED, "<%X>");
  define_range(tables, kTest, 0x4E10, 0x4E1F, ACTION_SPACE, WIDTH_UCHAR, nullptr);
  Tables copy = tables;
  OutputTables frozen(std::move(copy));
  for (CodePoint c = 0x4D00; c < 0x9F00; ++c) {
    bool note;
    ASSERT_EQ(entry_text(frozen, c, &note), reference_output(tables, c).text) << std::hex << c;
  }
}

struct Converted {
  std::string out;
  std::string notes;
  std::uint32_t lines;
  bool operator==(const Converted&) const = default;
};


// Through the program's sink, read in reads of `chunk` bytes or (`fed`)
// appended in pieces of that size as the library's converter does.
Converted through_sink(const OutputTables& frozen, const std::string& input, InputEncoding enc,
                       std::size_t chunk, bool fed, bool note_lines = true) {
  Converted r;
  Output out(string_target(&r.out), string_target(&r.notes));
  NoteSettings notes;
  notes.lines = note_lines;
  TableSink sink(frozen, out, "in", notes);
  if (fed) {
    decode_fed(input, enc, sink, chunk);
  } else {
    MemoryInput source(input, chunk);
    InputBuffer in(source.source());
    decode(in, enc, sink);
  }
  out.flush();
  r.lines = sink.line;
  return r;
}

Converted through_reference(const Tables& tables, const std::string& input, InputEncoding enc) {
  ReferenceText text{tables, "in", {}, {}};
  const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
  std::uint32_t lines = reference_decode(enc, data, input.size(), text);
  return {text.out, text.notes, lines};
}

std::string random_text(std::mt19937& random, std::size_t length) {
  static const char* pieces[] = {"the quick brown fox ", "\n", "\xC3\xA9", "\xE2\x82\xAC",
                                 "\xF0\x9F\x98\x80", "\xC2\xA0", "\xC3\n", "+", "+-", "+AGE-",
                                 "+ZeVnLIqe", "+IKw-", "\x01", "\t", "\xE2\x82", "\x80",
                                 "\xF8\x88\x80\x80\x80", "\xE4\xB8\xAD\xE6\x96\x87"};
  std::string s;
  while (s.size() < length) {
    if (random() % 3 == 0)
      s += static_cast<char>(random());
    else
      s += pieces[random() % std::size(pieces)];
  }
  return s;
}

TEST(TableSink, WritesWhatTheReferenceReadingWritesWithTheSameNotes) {
  std::mt19937 random(6);
  for (int round = 0; round < 30; ++round) {
    Tables tables = random_tables(random);
    Tables copy = tables;
    OutputTables frozen(std::move(copy));
    std::string input = random_text(random, round < 20 ? random() % 400 : 300000);
    for (InputEncoding enc : INPUT_ENCODINGS) {
      Converted expected = through_reference(tables, input, enc);
      for (std::size_t chunk : {std::size_t{5}, std::size_t{4099}, INPUT_READ_SIZE})
        for (bool fed : {false, true})
          ASSERT_EQ(through_sink(frozen, input, enc, chunk, fed), expected)
              << "round " << round << ", encoding " << enc << (fed ? ", fed in pieces of " : ", reads of ")
              << chunk;
      // Without notes the cursor takes what it would otherwise leave to the
      // sink (noted characters, stray bytes): the same output.
      Converted quiet = through_sink(frozen, input, enc, 4099, false, false);
      ASSERT_EQ(quiet.out, expected.out) << "round " << round << ", encoding " << enc << ", no notes";
      ASSERT_EQ(quiet.notes, "");
    }
  }
}

// Every write of output and notes in the order made, as one log: a target
// with a vectored write, or one without (then a run written as it is read
// comes in a second call).
struct WriteLog {
  std::string out, notes;
  int vectored = 0;  // calls of write_two
  bool note_lines_before_each_write_ok = true;
  // A note line is written before the output that holds its character:
  // at each write of output, the output so far holds no more "[U+" than
  // there are note lines so far.
  void check_order() {
    std::size_t shown = 0, noted = 0;
    for (std::size_t at = out.find("[U+"); at != std::string::npos; at = out.find("[U+", at + 1))
      ++shown;
    for (char c : notes) noted += c == '\n';
    if (shown > noted) note_lines_before_each_write_ok = false;
  }
  static int write(void* context, const char* bytes, std::size_t length) {
    auto* log = static_cast<WriteLog*>(context);
    log->out.append(bytes, length);
    log->check_order();
    return 0;
  }
  static int write_two(void* context, const char* a, std::size_t na, const char* b,
                       std::size_t nb) {
    auto* log = static_cast<WriteLog*>(context);
    ++log->vectored;
    log->out.append(a, na).append(b, nb);
    log->check_order();
    return 0;
  }
  static int note(void* context, const char* bytes, std::size_t length) {
    static_cast<WriteLog*>(context)->notes.append(bytes, length);
    return 0;
  }
};

// Long runs of plain text are written out from the input itself (after
// the output and notes before them): the same output, notes and line
// count as the reference, every note line written before the output that
// holds its character, whatever the reads and whether the target has a
// vectored write.
TEST(TableSink, LongPlainRunsWrittenAsReadKeepTheOrderAndTheLines) {
  Tables tables;
  install_defaults(tables);
  Tables copy = tables;
  OutputTables frozen(std::move(copy));
  std::mt19937 random(8);
  std::string input;
  while (input.size() < 3 * INPUT_READ_SIZE) {
    std::size_t run = random() % 3 == 0 ? random() % 40 : random() % 20000;
    for (std::size_t i = 0; i < run; ++i)
      input += random() % 40 == 0 ? '\n' : static_cast<char>('a' + random() % 26);
    static const char* between[] = {"\xE2\x82\xAC", "\xC3\xA9", "\t", "\x01", "\xE4\xB8\xAD\n"};
    input += between[random() % std::size(between)];
  }
  const Converted expected = through_reference(tables, input, ENC_UTF8);
  for (std::size_t chunk : {std::size_t{4099}, std::size_t{65536}, INPUT_READ_SIZE}) {
    for (bool fed : {false, true}) {
      for (bool vectored : {false, true}) {
        WriteLog log;
        WriteTarget target{WriteLog::write, &log};
        if (vectored) target.write_two = WriteLog::write_two;
        Output out(target, {WriteLog::note, &log});
        NoteSettings notes;
        notes.lines = true;
        TableSink sink(frozen, out, "in", notes);
        if (fed) {
          decode_fed(input, ENC_UTF8, sink, chunk);
        } else {
          MemoryInput source(input, chunk);
          InputBuffer in(source.source());
          decode(in, ENC_UTF8, sink);
        }
        out.flush();
        const std::string where = "reads of " + std::to_string(chunk) + (fed ? ", fed" : "") +
                                  (vectored ? ", vectored" : ", two calls");
        ASSERT_EQ(log.out, expected.out) << where;
        ASSERT_EQ(log.notes, expected.notes) << where;
        ASSERT_EQ(sink.line, expected.lines) << where;
        EXPECT_TRUE(log.note_lines_before_each_write_ok) << where;
        if (vectored && chunk > 4099) {
          EXPECT_GT(log.vectored, 0) << where;
        }
      }
    }
  }
}

// The line counter wraps to 0 after 2^32 newlines; a note on line 0 still
// names its input and line.
TEST(TableSink, ANoteOnLineZeroAfterTheCounterWrapsKeepsItsPrefix) {
  Tables tables;
  install_defaults(tables);
  OutputTables frozen(std::move(tables));
  std::string text, notes;
  Output out(string_target(&text), string_target(&notes));
  NoteSettings settings;
  settings.lines = true;
  TableSink sink(frozen, out, "(stdin)", settings);
  sink.line = 0xFFFFFFFF;
  sink.byte('\n');
  sink.code_point(0x20AC);
  out.flush();
  EXPECT_EQ(notes, "(stdin):0: U+20AC  8364\n");
  EXPECT_EQ(text, "\n[U+20AC]");
}

// Past MAX_MADE_PAGES no page is made: the characters of the pages not
// made (found through the page slots or the raw-byte slots) are resolved
// each time, and write the same.
TEST(TableSink, PastTheMadePagesCharactersAreResolvedEachTime) {
  // Long texts and templates without an image; then templates with images
  // (lower and upper case, every width) in spans that start and end inside
  // pages, cut by symbols and by a range without a template.
  std::vector<Tables> sets(2);
  install_defaults(sets[0]);
  define_range(sets[0], kTest, 0x100, 0x7FFFFFFF, ACTION_FORMAT, WIDTH_ULONG, "<%lX>");
  define_symbol(sets[0], kTest, 0x4E2D, "middle");
  define_range(sets[0], kTest, 0x80, 0xFF, ACTION_FORMAT, WIDTH_UCHAR, "%-20c|");
  install_defaults(sets[1]);
  define_range(sets[1], kTest, 0x20010, 0x2FFF0, ACTION_FORMAT, WIDTH_ULONG, "&#x%06lx;");
  define_range(sets[1], kTest, 0x30080, 0x30180, ACTION_FORMAT, WIDTH_UCHAR, "<%02X>");
  define_range(sets[1], kTest, 0x30180, 0x302FF, ACTION_FORMAT, WIDTH_UNSIGNED, "%04hX");
  define_range(sets[1], kTest, 0x30300, 0x303FF, ACTION_FORMAT, WIDTH_ULONG, "[%012lX]");
  define_range(sets[1], kTest, 0x30400, 0x3047F, ACTION_SPACE, WIDTH_UCHAR, "");
  for (CodePoint c : {0x2F005u, 0x2F0FFu, 0x30100u, 0x30101u, 0x30350u})
    define_symbol(sets[1], kTest, c, "sym");
  for (const Tables& tables : sets) {
    std::string input;
    auto add = [&input](CodePoint c) {
      char form[UTF8_MAX];
      input.append(form, encode_utf8(c, form));
    };
    for (CodePoint page = 0x400; page < 0x400 + MAX_MADE_PAGES + 50; ++page) add(page * PAGE_SIZE + 7);
    for (CodePoint c = 0x80; c < 0x10000; c += 37) add(c);
    input += "\xE0\x80\xBF\xC1\x81 \xE4\xB8\xAD \xED\xA0\x80\n";  // overlong forms, a surrogate
    for (int pass = 0; pass < 2; ++pass) {
      for (CodePoint c = 0x2EF00; c < 0x30500; c += 1 + (c >> 4) % 3) add(c);
      add(0x2F0FF);
      add(0x2F0FE);
      add(0x10FFFF);
      add(0x2F0FD);
    }
    Tables copy = tables;
    OutputTables frozen(std::move(copy));
    const Converted expected = through_reference(tables, input, ENC_UTF8);
    EXPECT_EQ(through_sink(frozen, input, ENC_UTF8, INPUT_READ_SIZE, false), expected);
    EXPECT_EQ(through_sink(frozen, input, ENC_UTF8, 4099, true, false).out, expected.out);
  }
}

// A UTF-7 base64 run of 16-bit units, ended by '-'.
std::string utf7_run(const std::vector<CodePoint>& units) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string run = "+";
  std::uint32_t bits = 0;
  int count = 0;
  for (CodePoint u : units) {
    bits = (bits << 16) | (u & 0xFFFF);
    for (count += 16; count >= 6; count -= 6) run += letters[(bits >> (count - 6)) & 63];
  }
  if (count > 0) run += letters[(bits << (6 - count)) & 63];
  return run + "-";
}

// The cursor keeps a list of the characters it notes and notes them when
// it is committed: long runs of noted characters that write nothing or
// little fill the list many times over, in every encoding, across lines
// (whose numbers go past 9, 99 and 999 from one noted line to the next).
TEST(TableSink, LongRunsOfNotedCharactersKeepTheirNotesInOrder) {
  Tables tables;
  install_defaults(tables);
  define_range(tables, kTest, 0x100, 0x17F, ACTION_SKIP, WIDTH_UCHAR, "");
  define_range(tables, kTest, 0x180, 0x1FF, ACTION_FORMAT, WIDTH_UCHAR, "%c");
  Tables copy = tables;
  OutputTables frozen(std::move(copy));
  std::string utf8;
  std::string utf7;
  std::vector<CodePoint> line;
  for (int k = 0; k < 3 * static_cast<int>(TableSink::NOTED_MAX); ++k) {
    const CodePoint c = 0x100 + static_cast<CodePoint>(k % 256);
    char form[UTF8_MAX];
    utf8.append(form, encode_utf8(c, form));
    line.push_back(c);
    if (k < 8000 ? k % 7 == 6 : k % 5000 == 4999) {  // over a thousand short lines first
      utf8 += '\n';
      utf7 += utf7_run(line) + "\n";
      line.clear();
    }
  }
  utf7 += utf7_run(line);
  for (InputEncoding enc : INPUT_ENCODINGS) {
    const std::string& text = enc == ENC_UTF7 ? utf7 : utf8;
    const Converted expected = through_reference(tables, text, enc);
    ASSERT_GT(expected.notes.size(), 3 * TableSink::NOTED_MAX * 10);
    for (bool fed : {false, true})
      ASSERT_EQ(through_sink(frozen, text, enc, 4099, fed), expected) << "encoding " << enc;
  }
}

}  // namespace
