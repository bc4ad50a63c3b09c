// The UTF-8 decoder against two answers it shares no code with:
//   - every input of one, two and three bytes, against the plain reading of
//     the decoding rules in runemap/utf8_reference.h (longest match over
//     the rule table, line counting included);
//   - valid UTF-8 made by Python, every scalar value and random mixes,
//     against what Python's own decoder reads from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "runemap/decoder_testing.h"
#include "runemap/utf8_reference.h"

namespace {

class Utf8Decoder {
 public:
  // The decoder's calls for `bytes`, delivered in reads of `chunk` bytes.
  const std::vector<DecodeCall>& scan(const std::uint8_t* bytes, std::size_t size,
                                      std::size_t chunk = INPUT_READ_SIZE) {
    MemoryInput input(bytes, size, chunk);
    in_.restart(input.source());
    sink_ = CallRecorder();
    decode_utf8(in_, sink_);
    return sink_.calls;
  }
  std::uint32_t line() const { return sink_.line; }

 private:
  InputBuffer in_{MemoryInput("").source()};
  CallRecorder sink_;
};

std::string hex(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  char two[4];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02X", bytes[i]);
    text += two;
  }
  return text;
}

// Runs every input of `length` bytes, each in one read and, where asked,
// in reads of one byte. Returns how many inputs disagreed (each is reported).
int check_every_input(std::size_t length, bool also_bytewise) {
  Utf8Decoder decoder;
  ReferenceCalls expected;
  std::uint8_t bytes[3];
  int disagreements = 0;
  for (std::uint32_t n = 0; n < (1u << (8 * length)); ++n) {
    for (std::size_t k = 0; k < length; ++k) bytes[k] = (n >> (8 * (length - 1 - k))) & 0xFF;
    expected.calls.clear();
    reference_utf8(bytes, length, expected);
    bool same = decoder.scan(bytes, length) == expected.calls &&
                decoder.line() == 1 + static_cast<std::uint32_t>(std::count(bytes, bytes + length, 0x0A));
    if (same && also_bytewise) same = decoder.scan(bytes, length, 1) == expected.calls;
    if (!same && ++disagreements <= 20)
      ADD_FAILURE() << "input " << hex(bytes, length) << ": decoder "
                    << testing::PrintToString(decoder.scan(bytes, length)) << ", rules "
                    << testing::PrintToString(expected.calls);
  }
  return disagreements;
}

TEST(Utf8Exhaustive, EveryInputOfOneAndTwoBytesInWholeAndSingleByteReads) {
  EXPECT_EQ(check_every_input(1, true), 0);
  EXPECT_EQ(check_every_input(2, true), 0);
}

// Under the sanitizers (the CI's second run) the reads of one byte are left
// out here: 16.7 million inputs take long enough in one read.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kThreeBytesAlsoBytewise = false;
#else
constexpr bool kThreeBytesAlsoBytewise = true;
#endif

TEST(Utf8Exhaustive, EveryInputOfThreeBytes) {
  EXPECT_EQ(check_every_input(3, kThreeBytesAlsoBytewise), 0);
}

TEST(Utf8AgainstPython, ValidUtf8DecodesAsPythonReadsIt) {
  std::string command = "python3 " UTF8_ORACLE_SCRIPT " 20261212";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe) << command;
  Utf8Decoder decoder;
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
    const std::vector<DecodeCall>& got = decoder.scan(bytes.data(), bytes.size());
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

}  // namespace
