// The decoders against their plain references: case tables for every rule,
// every short input over an alphabet that reaches every rule, and random
// long inputs across refill boundaries; each in reads of several sizes and
// with sinks that take different paths (plain runs, cursor refusals).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/decoder_testing.h"
#include "runemap/mixed_reference.h"
#include "runemap/utf7_reference.h"
#include "runemap/utf8_reference.h"

namespace {

std::string decode_text(InputEncoding enc, const std::string& bytes, std::size_t chunk,
                        RecorderSetup setup = {}) {
  return to_string(decode_calls(MemoryInput(bytes, chunk), enc, setup));
}

struct DecodeCase {
  std::string input;
  std::string calls;
};

void check(InputEncoding enc, const std::vector<DecodeCase>& cases) {
  for (const DecodeCase& c : cases)
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, INPUT_READ_SIZE})
      for (const RecorderSetup& setup : RECORDER_SETUPS)
        EXPECT_EQ(decode_text(enc, c.input, chunk, setup), c.calls)
            << "input " << testing::PrintToString(c.input) << " in reads of " << chunk
            << ", sink setup " << setup.plain;
}

TEST(Utf8Decoder, TokensAndLineCounting) {
  using namespace std::string_literals;
  check(ENC_UTF8, {
      {"", ""},
      {"\x41\xC3\xA9\n", "B(41)@1 C(E9)@1 B(A)@2"},
      {"\xC3\x41", "C(C1)@1"},
      {"\xC3\n", "B(C3)@1 B(A)@2"},
      {"\xC3", "B(C3)@1"},
      {"\xE0\x41", "B(E0)@1 B(41)@1"},
      {"\xE2\x82\n", "B(E2)@1 B(82)@1 B(A)@2"},
      {"\xF0\x9F\x98\n\x41", "B(F0)@1 B(9F)@1 B(98)@1 B(A)@2 B(41)@2"},
      {"\xC3\xC3\xA9", "C(C3)@1 B(A9)@1"},
      {"\xE2\xE2\x82\xAC", "C(2882)@1 B(AC)@1"},
      {"\xC3\x00"s, "C(C0)@1"},
      {"\x00"s, "B(0)@1"},
      {"\x00\xC3\xA9"s, "B(0)@1 C(E9)@1"},
      {"\xE2\x82\xAC", "C(20AC)@1"},
      {"\xF0\x9F\x98\x80", "C(1F600)@1"},
      {"\xC0\x80", "C(0)@1"},
      {"\xC1\x81", "C(41)@1"},
      {"\xED\xA0\x80", "C(D800)@1"},
      {"\xF7\xBF\xBF\xBF", "C(1FFFFF)@1"},
      {"\xF8\x88\x80\x80\x80", "C(200000)@1"},
      {"\xFD\xBF\xBF\xBF\xBF\xBF", "C(7FFFFFFF)@1"},
      {"\xFC\xBF\xBF\xBF\xBF\x41", "C(3FFFFFC1)@1"},
      {"\x80\xFE\xFF", "B(80)@1 B(FE)@1 B(FF)@1"},
      {"\r\n", "B(D)@1 B(A)@2"},
      {"\xFC\xBF\xBF\xBF\xBF", "B(FC)@1 B(BF)@1 B(BF)@1 B(BF)@1 B(BF)@1"},
  });
}

TEST(Utf7Decoder, RunsEscapesAndPassThrough) {
  using namespace std::string_literals;
  check(ENC_UTF7, {
      {"Hi", "B(48)@1 B(69)@1"},
      {"+-", "B(2B)@1"},
      {"a+-b", "B(61)@1 B(2B)@1 B(62)@1"},
      {"-+-", "B(2D)@1 B(2B)@1"},
      {"--", "B(2D)@1 B(2D)@1"},
      {"+AGE-", "C(61)@1"},
      {"+AGEA-", "C(61)@1"},
      {"+A-", ""},
      {"+AG-", ""},
      {"+AGEAYQBi-x", "C(61)@1 C(61)@1 C(62)@1 B(78)@1"},
      {"+AGEAYQBiAG-x", "C(61)@1 C(61)@1 C(62)@1 B(78)@1"},
      {"+ZeVnLIqe-", "C(65E5)@1 C(672C)@1 C(8A9E)@1"},
      {"+2D3eAA-", "C(D83D)@1 C(DE00)@1"},
      {"+//8-", "C(FFFF)@1"},
      {"+AAA-", "C(0)@1"},
      {"+AGEA-+AGE-", "C(61)@1 C(61)@1"},
      {"+AGEAYQ+-", "C(61)@1 C(61)@1"},
      {"+AGE+AGE-", "C(61)@1 C(3E00)@1"},
      {"+", ""},
      {"+AGE", "C(61)@1"},
      {"+!", "B(21)@1"},
      {"+AGE\n", "C(61)@1 B(A)@2"},
      {"a\n+AGE\nb", "B(61)@1 B(A)@2 C(61)@2 B(A)@3 B(62)@3"},
      {"+\x00"s, "B(0)@1"},
      {"+\x80", "B(80)@1"},
      {"x\x00y"s, "B(78)@1 B(0)@1 B(79)@1"},
      {"\xE9", "B(E9)@1"},
      {"+AGE\xE9", "C(61)@1 B(E9)@1"},
  });
}

TEST(MixedDecoder, WellFormedUtf8AndStrayBytes) {
  using namespace std::string_literals;
  check(ENC_MIXED, {
      {"", ""},
      {"A\xC3\xA9\n", "B(41)@1 C(E9)@1 B(A)@2"},
      {"M\xFCller", "B(4D)@1 S(FC=FC)@1 B(6C)@1 B(6C)@1 B(65)@1 B(72)@1"},
      {"\x80\x81\x8D\x8F\x90\x9D\x9F\xA0",
       "S(80=20AC)@1 S(81=81)@1 S(8D=8D)@1 S(8F=8F)@1 S(90=90)@1 S(9D=9D)@1 S(9F=178)@1 S(A0=A0)@1"},
      {"\x00\x7F"s, "B(0)@1 B(7F)@1"},
      {"\xC2\x80\xDF\xBF", "C(80)@1 C(7FF)@1"},
      {"\xE0\xA0\x80\xEF\xBF\xBF", "C(800)@1 C(FFFF)@1"},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "C(10000)@1 C(10FFFF)@1"},
      {"\xED\x9F\xBF\xEE\x80\x80", "C(D7FF)@1 C(E000)@1"},
      // Overlong forms, surrogates, values above 10FFFF: every byte stray.
      {"\xC0\x80\xC1\xBF", "S(C0=C0)@1 S(80=20AC)@1 S(C1=C1)@1 S(BF=BF)@1"},
      {"\xE0\x9F\xBF", "S(E0=E0)@1 S(9F=178)@1 S(BF=BF)@1"},
      {"\xED\xA0\x80", "S(ED=ED)@1 S(A0=A0)@1 S(80=20AC)@1"},
      {"\xF0\x8F\xBF\xBF", "S(F0=F0)@1 S(8F=8F)@1 S(BF=BF)@1 S(BF=BF)@1"},
      {"\xF4\x90\x80\x80", "S(F4=F4)@1 S(90=90)@1 S(80=20AC)@1 S(80=20AC)@1"},
      {"\xF5\x80\xF8\x88\xFF", "S(F5=F5)@1 S(80=20AC)@1 S(F8=F8)@1 S(88=2C6)@1 S(FF=FF)@1"},
      // A sequence that breaks off: its bytes stray, the breaking byte is read anew.
      {"\xE2\x82\x41", "S(E2=E2)@1 S(82=201A)@1 B(41)@1"},
      {"\xE2\x82\xC3\xA9", "S(E2=E2)@1 S(82=201A)@1 C(E9)@1"},
      {"\xF0\x9F\x98\n", "S(F0=F0)@1 S(9F=178)@1 S(98=2DC)@1 B(A)@2"},
      {"\xC3\n\xA9", "S(C3=C3)@1 B(A)@2 S(A9=A9)@2"},
      {"\xC3", "S(C3=C3)@1"},
      {"\xF0\x9F\x98", "S(F0=F0)@1 S(9F=178)@1 S(98=2DC)@1"},
      {"\xC3\xC3\xA9", "S(C3=C3)@1 C(E9)@1"},
  });
}

// Holds a decoder against its reference over many inputs, with one input
// buffer for all of them.
class Differential {
 public:
  explicit Differential(InputEncoding enc) : enc_(enc), in_(MemoryInput("").source()) {}

  // Empty when the decoder agrees with the reference on `bytes`, delivered
  // in reads of `chunk` bytes (or, `fed`, appended in pieces of `chunk`
  // bytes as the library's converter feeds it) to a sink set up as `setup`.
  std::string disagreement(const std::string& bytes, std::size_t chunk, RecorderSetup setup,
                           bool fed = false) {
    ReferenceCalls expected;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::uint32_t expected_line = reference_decode(enc_, data, bytes.size(), expected);
    CallRecorder sink(setup);
    if (fed) {
      decode_fed(bytes, enc_, sink, chunk);
    } else {
      MemoryInput input(bytes, chunk);
      in_.restart(input.source());
      decode(in_, enc_, sink);
    }
    if (sink.calls == expected.calls && sink.line == expected_line)
      return "";
    return "input " + testing::PrintToString(bytes) + (fed ? " fed in pieces of " : " in reads of ") +
           std::to_string(chunk) +
           ", setup " + std::to_string(setup.plain) + ": decoder " + to_string(sink.calls) +
           " (line " + std::to_string(sink.line) + "), reference " + to_string(expected.calls) +
           " (line " + std::to_string(expected_line) + ")";
  }

 private:
  InputEncoding enc_;
  InputBuffer in_;
};

// Every input of up to `max_length` bytes over the alphabet (after
// `prefix`), each once in whole reads, once in short reads and once fed in
// short pieces, the sink setups taken in turn. With RUNEMAP_TEST_SAMPLE=n in
// the environment (the sanitizer builds) only every n-th input is checked.
int check_every_input(InputEncoding enc, const std::string& alphabet, std::size_t max_length,
                      const std::string& prefix = "") {
  Differential differential(enc);
  const char* sample_text = std::getenv("RUNEMAP_TEST_SAMPLE");
  const std::size_t sample = sample_text ? std::max(1, std::atoi(sample_text)) : 1;
  int failures = 0;
  std::string input;
  for (std::size_t length = 0; length <= max_length; ++length) {
    std::vector<std::size_t> digits(length, 0);
    for (std::size_t n = 0;; ++n) {
      input.assign(prefix);
      for (std::size_t k = 0; k < length; ++k) input += alphabet[digits[k]];
      const RecorderSetup& a = RECORDER_SETUPS[n % std::size(RECORDER_SETUPS)];
      const RecorderSetup& b = RECORDER_SETUPS[(n + 1) % std::size(RECORDER_SETUPS)];
      if (n % sample == 0)
        for (std::string d : {differential.disagreement(input, INPUT_READ_SIZE, a),
                              differential.disagreement(input, 1 + n % 3, b),
                              differential.disagreement(input, 1 + n % 4, a, true)})
          if (!d.empty() && ++failures <= 10) ADD_FAILURE() << d;
      std::size_t k = 0;
      while (k < length && ++digits[k] == alphabet.size()) digits[k++] = 0;
      if (k == length) break;
    }
  }
  return failures;
}

TEST(Utf8Decoder, EveryShortInputAgreesWithTheReference) {
  // Lead bytes of every length, continuation bytes, a newline, plain ASCII.
  EXPECT_EQ(check_every_input(ENC_UTF8, "A\n\x80\xC3\xE2\xF0\xF8\xFC", 7), 0);
}

TEST(Utf7Decoder, EveryShortInputAgreesWithTheReference) {
  // '+', '-', letters, a newline, another ASCII byte, a non-ASCII byte.
  EXPECT_EQ(check_every_input(ENC_UTF7, "+-A/0\nx\xE9", 7), 0);
}

// The same after runs already open, so that groups of eight letters meet
// every way a run can stop in them and after them: one letter short of a
// group, a whole group, a group and all but one of the next.
TEST(Utf7Decoder, EveryShortInputAfterAnOpenRunAgreesWithTheReference) {
  for (const char* prefix : {"+AAAAAAA", "+9/+zAAAa", "- +AAAAAAAAAAAAAAA"})
    EXPECT_EQ(check_every_input(ENC_UTF7, "+-A/ \n\xE9", 5, prefix), 0) << "after " << prefix;
}

// Runs of every length with each way of stopping, in reads and fed pieces of
// every size up to two groups of eight letters: a read that ends inside a
// run leaves its bits pending in every count there is, and the next read
// takes its groups from there.
TEST(Utf7Decoder, RunsCutByReadsOfEverySizeAgreeWithTheReference) {
  std::mt19937 random(20261213);
  static const char* const stops[] = {"-", " ", "\n", "+", "+-", ".", "\xE9", ""};
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Differential differential(ENC_UTF7);
  for (int round = 0; round < 40; ++round) {
    std::string input;
    while (input.size() < 600) {
      input += random() % 5 == 0 ? "x" : "";
      input += '+';
      for (std::size_t n = random() % 41; n > 0; --n) input += letters[random() % 64];
      input += stops[random() % std::size(stops)];
    }
    for (std::size_t chunk = 1; chunk <= 17; ++chunk)
      for (bool fed : {false, true}) {
        std::string d = differential.disagreement(
            input, chunk, RECORDER_SETUPS[(round + chunk) % std::size(RECORDER_SETUPS)], fed);
        ASSERT_TRUE(d.empty()) << d.substr(0, 600);
      }
  }
}

TEST(MixedDecoder, EveryShortInputAgreesWithTheReference) {
  // ASCII, a newline, continuation bytes at the edges of the second-byte
  // ranges, a two-byte lead, the leads with narrow second bytes, a lead
  // that begins nothing.
  EXPECT_EQ(check_every_input(ENC_MIXED, "A\n\x80\x90\xA0\xC2\xE0\xED\xF0\xF4\xC1", 6), 0);
}

std::string random_input(std::mt19937& random, std::size_t length) {
  static const char* pieces[] = {
      "the quick brown fox ", "\n", "\r\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
      "\xC2\xA0", "\xC3\n", "+", "+-", "+AGE-", "+ZeVnLIqe", "-", "\x7F", "\x01", "\t",
      "\xC3", "\xE2\x82", "\x80", "\xFF", "\xF8\x88\x80\x80\x80", "\xFC\xBF\xBF\xBF\xBF\xBF",
      "AAAAAAAAAAAAAAAAAAAAAAA", "+2D3eAA", "\xE4\xB8\xAD\xE6\x96\x87", "M\xFCller",
      "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE0\x9F\xBF", "\xF0\x90\x80", "\x93quoted\x94"};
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

TEST(Decoders, RandomLongInputsAgreeWithTheReferenceAcrossRefills) {
  std::mt19937 random(20261212);
  for (InputEncoding enc : {ENC_UTF8, ENC_UTF7, ENC_MIXED}) {
    Differential differential(enc);
    for (int round = 0; round < 24; ++round) {
      std::size_t length = round < 12 ? random() % 2000 : INPUT_READ_SIZE + random() % 70000;
      std::string input = random_input(random, length);
      for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4099}, INPUT_READ_SIZE})
        for (const RecorderSetup& setup : RECORDER_SETUPS) {
          if (chunk < 16 && length > 100000) continue;  // slow, and no different
          for (bool fed : {false, true}) {
            std::string d = differential.disagreement(input, chunk, setup, fed);
            ASSERT_TRUE(d.empty()) << d.substr(0, 600);
          }
        }
    }
  }
}

// Every read asks for the whole read size at the same page-aligned place,
// also after a refill that kept the bytes of an unfinished character (here
// a three-byte form cut after each of its bytes): file offsets stay
// multiples of the read size.
TEST(InputBuffer, ReadsGoToOnePageAlignedPlaceWithTheKeptBytesBeforeIt) {
  struct Recorder {
    MemoryInput input;
    std::vector<std::string> problems;
    static long read(void* context, unsigned char* buffer, std::size_t size) {
      auto* r = static_cast<Recorder*>(context);
      if (reinterpret_cast<std::uintptr_t>(buffer) % 4096 != 0 || size != INPUT_READ_SIZE)
        r->problems.push_back("a read of " + std::to_string(size) + " at offset " +
                              std::to_string(reinterpret_cast<std::uintptr_t>(buffer) % 4096));
      return MemoryInput::read(&r->input, buffer, size);
    }
  };
  for (std::size_t cut : {std::size_t{1}, std::size_t{2}}) {
    std::string input(INPUT_READ_SIZE - cut, 'a');
    input += "\xE2\x82\xAC and more";
    for (std::size_t chunk : {INPUT_READ_SIZE, INPUT_READ_SIZE - cut, std::size_t{7}}) {
      Recorder r{MemoryInput(input, chunk), {}};
      InputBuffer in({Recorder::read, &r, false});
      CallRecorder sink;
      decode(in, ENC_UTF8, sink);
      EXPECT_EQ(r.problems, std::vector<std::string>()) << "cut " << cut << ", chunk " << chunk;
      ASSERT_GE(sink.calls.size(), 10u);
      EXPECT_EQ(to_string({sink.calls.end() - 10, sink.calls.end() - 9}), "C(20AC)@1");
    }
  }
}

// Every input of one, two and three bytes over all 256 byte values: the
// UTF-8 decoder in whole reads, and fed byte by byte for up to two bytes.
TEST(Utf8Decoder, EveryInputOfUpToThreeBytesAgreesWithTheReference) {
  Differential differential(ENC_UTF8);
  const char* sample_text = std::getenv("RUNEMAP_TEST_SAMPLE");
  const std::uint32_t sample = sample_text ? std::max(1, std::atoi(sample_text)) : 1;
  int failures = 0;
  std::string input;
  for (std::size_t length = 1; length <= 3; ++length) {
    input.resize(length);
    for (std::uint32_t n = 0; n < (1u << (8 * length)); n += length == 3 ? sample : 1) {
      for (std::size_t k = 0; k < length; ++k)
        input[k] = static_cast<char>((n >> (8 * (length - 1 - k))) & 0xFF);
      std::string d = differential.disagreement(input, INPUT_READ_SIZE, RECORDER_SETUPS[n % 3]);
      if (d.empty() && length < 3) d = differential.disagreement(input, 1, RECORDER_SETUPS[0], true);
      if (!d.empty() && ++failures <= 10) ADD_FAILURE() << d;
    }
  }
  EXPECT_EQ(failures, 0);
}

// Valid UTF-8 made by Python (every scalar value and random mixes) decodes
// to what Python's own decoder reads from it.
TEST(Utf8AgainstPython, ValidUtf8DecodesAsPythonReadsIt) {
  std::string command = "python3 " UTF8_ORACLE_SCRIPT " 20261212";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe) << command;
  std::string line;
  int cases = 0;
  std::uint32_t highest = 0;
  for (int c; (c = std::fgetc(pipe.get())) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line.substr(0, 80);
    std::string text = from_hex(line.substr(0, tab));
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // Python's characters: ASCII comes back as the byte, the rest decoded.
    std::vector<DecodeCall> expected;
    std::uint32_t line_no = 1;
    const char* p = line.c_str() + tab + 1;
    for (char* end; *p; p = end) {
      std::uint32_t cp = std::strtoul(p, &end, 16);
      if (end == p) break;
      if (cp == 0x0A) ++line_no;
      expected.push_back({cp >= 0x80, cp, line_no});
      highest = std::max(highest, cp);
    }
    const std::vector<DecodeCall> got = decode_calls(MemoryInput(bytes.data(), bytes.size()), ENC_UTF8);
    if (got != expected) {
      std::size_t i = 0;
      while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
      ADD_FAILURE() << "case " << cases << ", character " << i << ": decoder "
                    << (i < got.size() ? testing::PrintToString(got[i]) : "none") << ", Python "
                    << (i < expected.size() ? testing::PrintToString(expected[i]) : "none");
    }
    ++cases;
    line.clear();
  }
  EXPECT_EQ(pclose(pipe.release()), 0) << command;
  EXPECT_GT(cases, 3000);
  EXPECT_EQ(highest, 0x10FFFFu);
}


TEST(Decoders, InteractiveInputIsReadLineByLineAndFlushedBeforeEachRead) {
  int flushes = 0;
  std::string calls =
      to_string(decode_calls(MemoryInput("ab\ncd\n"), ENC_UTF8, {}, true, &flushes));
  EXPECT_EQ(calls, "B(61)@1 B(62)@1 B(A)@2 B(63)@2 B(64)@2 B(A)@3");
  EXPECT_EQ(flushes, 3);  // before line 1, before line 2, before the end
}

// A terminal's end of input (a read of nothing) is final, even in the middle
// of a line: what follows it is not read.
TEST(Decoders, EndOfInputOnATerminalIsFinal) {
  struct Typed {
    std::vector<std::string> reads;  // "" is an end of input
    std::size_t next = 0;
    static long read(void* context, unsigned char* buffer, std::size_t) {
      auto* t = static_cast<Typed*>(context);
      if (t->next == t->reads.size()) return 0;
      const std::string& r = t->reads[t->next++];
      std::copy(r.begin(), r.end(), buffer);
      return static_cast<long>(r.size());
    }
  };
  for (InputEncoding enc : {ENC_UTF8, ENC_UTF7, ENC_MIXED}) {
    Typed typed{{"abc", "", "more\n"}};
    InputBuffer in({Typed::read, &typed, true});
    CallRecorder sink;
    decode(in, enc, sink);
    EXPECT_EQ(to_string(sink.calls), "B(61)@1 B(62)@1 B(63)@1");
  }
}

}  // namespace
