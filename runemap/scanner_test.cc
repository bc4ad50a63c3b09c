// The scanner's tokens as the calls they make, for UTF-8 and UTF-7 input,
// whatever the sizes of the reads that deliver the input.
#include "runemap/scan_testing.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Forwards to scan_calls with the input cut into reads of `chunk` bytes and renders the calls it
// records as one string; the parameters are in a different order from scan_calls' own (fast comes
// last here). Each call shows as B(byte) or C(code point) in hexadecimal, followed by @ and the
// line number.
std::string scan(InputEncoding enc, const std::string& bytes, std::size_t chunk = SCAN_READ_SIZE,
                 bool interactive = false, int* flushes = nullptr, bool fast = true) {
  return to_string(scan_calls(MemoryInput(bytes, chunk), enc, fast, interactive, flushes));
}

struct ScanCase {
  std::string input;
  std::string calls;
};

// Runs every case 8 times: in reads of 1, 2, 3 and SCAN_READ_SIZE bytes, each in both the fast and
// the plain form. Every run must give the same calls.
void check(InputEncoding enc, const std::vector<ScanCase>& cases) {
  for (const ScanCase& c : cases) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, SCAN_READ_SIZE})
      for (bool fast : {true, false})
        EXPECT_EQ(scan(enc, c.input, chunk, false, nullptr, fast), c.calls)
            << "input " << testing::PrintToString(c.input) << " in reads of " << chunk
            << (fast ? "" : ", plain form");
  }
}

// A newline's own call already carries the next line number, as in B(A)@2. A lead byte takes the
// bytes after it as its continuation bytes without checking them. For example, "\xE2\xE2\x82\xAC"
// decodes E2 E2 82 as (2 << 12) | (22 << 6) | 2 = 0x2882 and leaves AC as a byte. A form cut short
// by a newline or by the end of the input comes out as single bytes.
TEST(Utf8Scanner, TokensAndLineCounting) {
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

// "+-" stands for '+', and '-' outside a run is itself. Leftover bits too few for a unit are
// dropped, so "+A-" yields nothing. '+' is a base64 character, so inside a run it continues the
// run. In "+AGE+AGE-", the 2 leftover zero bits, then '+' (62), 'A' and 'G', give 0x3E00.
TEST(Utf7Scanner, RunsEscapesAndPassThrough) {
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

// However the input is cut into reads, the calls are the same.
TEST(Scanner, ReadSizesNeverChangeTheResult) {
  // The seed is fixed, so a failing input can be found again.
  std::mt19937 random(20261212);
  // The length is given explicitly so that the string keeps the embedded zero byte and the
  // characters after it.
  const std::string alphabet = std::string("\xC3\xE2\xF0\xF8\xFC\x80\xBF\x82\x0A\x00+-AZaz09/!", 20);
  for (int round = 0; round < 300; ++round) {
    std::string input;
    std::size_t length = random() % 200;
    for (std::size_t i = 0; i < length; ++i)
      input += round % 2 ? alphabet[random() % alphabet.size()] : static_cast<char>(random());
    for (InputEncoding enc : {ENC_UTF8, ENC_UTF7}) {
      // The reference is a scan in reads of SCAN_READ_SIZE bytes, for each encoding.
      std::string whole = scan(enc, input);
      for (std::size_t chunk : {1, 2, 3, 4, 5, 7})
        ASSERT_EQ(scan(enc, input, chunk), whole) << testing::PrintToString(input);
    }
  }
}

TEST(Scanner, InteractiveInputIsReadLineByLineAndFlushedBeforeEachRead) {
  int flushes = 0;
  // In interactive mode, reads stop at each newline.
  std::string calls = scan(ENC_UTF8, "ab\ncd\n", SCAN_READ_SIZE, true, &flushes);
  EXPECT_EQ(calls, "B(61)@1 B(62)@1 B(A)@2 B(63)@2 B(64)@2 B(A)@3");
  EXPECT_EQ(flushes, 3);  // before line 1, before line 2, before the end
}

}  // namespace
