// Large jobs: decoding never crosses a newline, so an input cut after some
// of its newlines and converted piece by piece gives, concatenated, the
// output of the whole; the -w notes too, once each piece's line numbers are
// moved on by the lines before it. Random inputs (a fixed seed) full of
// what could cross a newline: UTF-8 lead bytes with too few continuation
// bytes, overlong and 5- and 6-byte forms, UTF-7 base64 runs left open.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

class InputMaker {
 public:
  explicit InputMaker(unsigned seed) : rng_(seed) {}

  std::string input() {
    std::string s;
    for (int n = pick(0, 40); n > 0; --n) s += piece();
    return s;
  }

  // Cut positions: after a random choice of the input's newlines.
  std::vector<size_t> cuts(const std::string& s) {
    std::vector<size_t> at;
    for (size_t i = 0; i + 1 < s.size(); ++i)
      if (s[i] == '\n' && pick(0, 2) == 0) at.push_back(i + 1);
    return at;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  char byte(int low, int high) { return static_cast<char>(pick(low, high)); }

  std::string piece() {
    static const std::string kBase64 =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    switch (pick(0, 9)) {
      case 0:
      case 1:
        return "\n";
      case 2:  // ASCII, with the bytes that matter to UTF-7 and to lines
        for (int n = pick(1, 6); n > 0; --n) s += "aZ -+\r\t\0"[pick(0, 7)];
        return s;
      case 3:  // a lead byte C0..FD and 0 to 5 bytes of any kind, newline included
        s += byte(0xC0, 0xFD);
        for (int n = pick(0, 5); n > 0; --n) s += pick(0, 2) == 0 ? '\n' : byte(0x80, 0xBF);
        return s;
      case 4:  // a stray continuation byte, FE or FF
        return std::string(1, byte(0x80, 0xFF));
      case 5: {  // a well-formed sequence of 2 to 4 bytes
        const int length = pick(2, 4);
        s += static_cast<char>(((0xFF00 >> length) & 0xFF) | pick(0, 0x3F >> length));
        for (int n = 1; n < length; ++n) s += byte(0x80, 0xBF);
        return s;
      }
      case 6:  // a base64 run, ended by '-', another byte or a newline
      case 7:
        s += '+';
        for (int n = pick(0, 9); n > 0; --n) s += kBase64[pick(0, 63)];
        if (pick(0, 2) == 0) s += '-';
        return s;
      case 8:
        return "+-";
      default:  // a 5- or 6-byte form, possibly cut by a newline
        s += pick(0, 1) ? '\xF8' : '\xFC';
        for (int n = pick(3, 5); n > 0; --n) s += pick(0, 4) == 0 ? '\n' : byte(0x80, 0xBF);
        return s;
    }
  }

  std::mt19937 rng_;
};

RunResult convert(const std::string& mode, const std::string& input) {
  RunOptions options;
  options.stdin_bytes = input;
  return run_program(RUNEMAP_BIN, {mode, "-w"}, options);
}

// Note lines "(stdin):N: ..." with N moved on by `lines`.
std::string shift_notes(const std::string& notes, size_t lines) {
  const std::string prefix = "(stdin):";
  std::string shifted;
  size_t start = 0;
  while (start < notes.size()) {
    size_t end = notes.find('\n', start);
    end = end == std::string::npos ? notes.size() : end + 1;
    std::string line = notes.substr(start, end - start);
    if (line.rfind(prefix, 0) == 0) {
      size_t digits = line.find(':', prefix.size());
      unsigned long number = std::stoul(line.substr(prefix.size(), digits - prefix.size()));
      line = prefix + std::to_string(number + lines) + line.substr(digits);
    }
    shifted += line;
    start = end;
  }
  return shifted;
}

TEST(SplitInput, PiecesCutAfterNewlinesConvertLikeTheWhole) {
  InputMaker maker(20261212);
  for (int round = 0; round < 25; ++round) {
    const std::string input = maker.input();
    const std::vector<size_t> cuts = maker.cuts(input);
    std::string where;
    for (size_t at : cuts) where += " " + std::to_string(at);
    for (const std::string mode : {"-7", "-8"}) {
      SCOPED_TRACE("runemap " + mode + " -w, input " + visible(input) + ", cut at" + where);
      const RunResult whole = convert(mode, input);
      ASSERT_EQ(whole.status, 0) << whole.err;

      std::string out, err;
      size_t from = 0, lines = 0;
      std::vector<size_t> ends = cuts;
      ends.push_back(input.size());
      for (size_t to : ends) {
        const std::string part = input.substr(from, to - from);
        const RunResult r = convert(mode, part);
        ASSERT_EQ(r.status, 0) << r.err;
        out += r.out;
        err += shift_notes(r.err, lines);
        for (char c : part) lines += c == '\n';
        from = to;
      }
      EXPECT_EQ(visible(out), visible(whole.out));
      EXPECT_EQ(err, whole.err);
    }
  }
}

}  // namespace
