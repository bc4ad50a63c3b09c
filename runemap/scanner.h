// The input scanner: a longest-match scanner over raw bytes, one token per
// character, with four start conditions.
//
//   SC_INITIAL      1   any byte: given back; enter the mode that -7/-8 chose
//   SC_UTF7_DIRECT  2   "+-"                     -> byte '+'
//                   3   "+"                      -> start a base64 run
//                   12  any byte                 -> the byte
//   SC_UTF7_BASE64  4   a base64 letter          -> feed the accumulator
//                   5   "-"                      -> end the run, absorbed
//                   6   any other byte           -> end the run, the byte
//   SC_UTF8         7   C0..DF + 1 byte not 0A   -> 2-byte value
//                   8   E0..EF + 2 bytes not 0A  -> 3-byte value
//                   9   F0..F7 + 3 bytes not 0A  -> 4-byte value
//                   10  F8..FB + 4 bytes not 0A  -> 5-byte value
//                   11  FC..FD + 5 bytes not 0A  -> 6-byte value
//                   12  any byte                 -> the byte
//
// The longest match wins, and among equal lengths the lower rule. The bytes
// after a UTF-8 lead byte may be anything but 0x0A: no check for
// continuation bytes, overlong forms, surrogates or values above 10FFFF. A
// lead byte whose sequence is cut short by 0x0A or by the end of the input
// is a byte by itself, and scanning resumes right after it. Every 0x0A adds
// one to line_number before it is written. Nothing is ever an error.
//
// The scanner is a template over its sink (byte(b), code_point(c), flush())
// and reads through a ScanSource, so that tests can watch the calls and cut
// the input into refills of any size. A sink that also has echo_run (the
// output tables' sink) is handed whole runs of plain bytes at once; rows of
// two- and three-byte characters, and base64 runs whose end is in the
// buffer, are decoded without a refill check. A scanner made with
// fast = false does none of this: that plain form is the reference the fast
// one is tested against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runemap/runemap.h"
#include "runemap/utf7.h"

constexpr std::size_t SCAN_BUFFER_SIZE = 16384;
constexpr std::size_t SCAN_READ_SIZE = 8192;
constexpr std::size_t LONGEST_TOKEN = 6;

enum StartCondition { SC_INITIAL, SC_UTF7_DIRECT, SC_UTF7_BASE64, SC_UTF8 };

// The current input line, from 1; note lines print it.
extern std::uint32_t line_number;

// Ends the process with status 2 after writing the message and a newline.
[[noreturn]] void scanner_fatal(const char* message);

// Reads up to `size` bytes; returns the count, 0 at the end, -1 on error.
struct ScanSource {
  long (*read)(void* context, unsigned char* buffer, std::size_t size);
  void* context;
  bool interactive;  // a terminal: refills read up to a newline
};

// Reads the whole input through the output tables.
int decode_input();

template <class Sink>
class Scanner {
 public:
  Scanner(ScanSource source, Sink& sink, unsigned char* buffer, bool fast = true)
      : source_(source), sink_(sink), buf_(buffer), fast_(fast) {}

  void run(InputEncoding enc) {
    condition_ = SC_INITIAL;
    if (!have(0)) return;  // empty input stops in SC_INITIAL
    if (enc == ENC_UTF7) {
      condition_ = SC_UTF7_DIRECT;
      run_utf7();
    } else {
      condition_ = SC_UTF8;
      run_utf8();
    }
  }

 private:
  // True when the byte at pos_ + k is in the buffer, refilling as needed.
  bool have(std::size_t k) {
    while (pos_ + k >= end_) {
      if (at_end_) return false;
      refill();
    }
    return true;
  }

  void refill() {
    std::size_t pending = end_ - pos_;  // an unfinished token, < LONGEST_TOKEN
    if (pending > SCAN_BUFFER_SIZE - SCAN_READ_SIZE)
      scanner_fatal("fatal error - scanner input buffer overflow");
    std::memmove(buf_, buf_ + pos_, pending);
    pos_ = 0;
    end_ = pending;
    long n;
    if (source_.interactive) {
      sink_.flush();  // what was typed so far is converted before we wait
      n = 0;
      while (n < static_cast<long>(SCAN_READ_SIZE)) {
        long got = source_.read(source_.context, buf_ + end_ + n, 1);
        if (got < 0) scanner_fatal("input in flex scanner failed");
        if (got == 0) break;
        if (buf_[end_ + n++] == '\n') break;
      }
    } else {
      n = source_.read(source_.context, buf_ + end_, SCAN_READ_SIZE);
      if (n < 0) scanner_fatal("input in flex scanner failed");
    }
    if (n == 0) at_end_ = true;
    end_ += static_cast<std::size_t>(n);
  }

  void pass_byte(unsigned char b) {  // rules 6 and 12
    if (b == '\n') ++line_number;
    sink_.byte(b);
  }

  // Rules 7..11: the length of a sequence that starts with b, or 1.
  static std::size_t sequence_length(unsigned char b) {
    if (b < 0xC0) return 1;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    if (b < 0xF8) return 4;
    if (b < 0xFC) return 5;
    if (b < 0xFE) return 6;
    return 1;
  }

  bool whole_sequence(std::size_t n) {
    if (pos_ + n <= end_) {
      for (std::size_t k = 1; k < n; ++k)
        if (buf_[pos_ + k] == '\n') return false;
      return true;
    }
    for (std::size_t k = 1; k < n; ++k)
      if (!have(k) || buf_[pos_ + k] == '\n') return false;
    return true;
  }

  // Passes a run of plain bytes straight to the sink; true if any is left.
  template <bool kUtf7>
  bool skip_echo_run() {
    if constexpr (requires { sink_.template echo_run<kUtf7>(buf_, end_); }) {
      if (fast_) pos_ += sink_.template echo_run<kUtf7>(buf_ + pos_, end_ - pos_);
    }
    return pos_ < end_;
  }

  // Rules 7 and 8 for a row of two- and three-byte characters whose bytes
  // are all in the buffer; true if any byte is left.
  bool decode_short_sequences() {
    while (end_ - pos_ >= 3) {
      const unsigned char* p = buf_ + pos_;
      if (p[0] >= 0xE0 && p[0] < 0xF0 && p[1] != '\n' && p[2] != '\n') {
        pos_ += 3;
        sink_.code_point(((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
      } else if (p[0] >= 0xC0 && p[0] < 0xE0 && p[1] != '\n') {
        pos_ += 2;
        sink_.code_point(((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu));
      } else {
        break;
      }
    }
    return pos_ < end_;
  }

  void run_utf8() {
    static constexpr unsigned char lead_mask[7] = {0, 0, 0x1F, 0x0F, 0x07, 0x03, 0x01};
    while (have(0)) {
      if (!skip_echo_run<false>()) continue;
      if (fast_ && !decode_short_sequences()) continue;
      unsigned char b = buf_[pos_];
      std::size_t n = sequence_length(b);
      if (n > 1 && whole_sequence(n)) {
        CodePoint value = b & lead_mask[n];
        for (std::size_t k = 1; k < n; ++k) value = (value << 6) | (buf_[pos_ + k] & 0x3Fu);
        pos_ += n;
        sink_.code_point(value);
        continue;
      }
      ++pos_;
      pass_byte(b);
    }
  }

  // Rules 4 to 6 for the rest of a base64 run whose end is in the buffer,
  // starting on a unit boundary: every 16 bits of the letters' bit string
  // make a unit, what is left over is dropped. False, with nothing done,
  // when the run goes on past the buffer.
  bool decode_whole_run() {
    std::size_t end = pos_;
    while (end < end_ && base64_value(buf_[end]) >= 0) ++end;
    if (end == end_) return false;
    std::uint32_t bits = 0;
    unsigned count = 0;
    for (; pos_ < end; ++pos_) {
      bits = (bits << 6) | static_cast<std::uint32_t>(base64_value(buf_[pos_]));
      count += 6;
      if (count >= 16) {
        count -= 16;
        sink_.code_point((bits >> count) & 0xFFFF);
      }
    }
    unsigned char b = buf_[pos_++];
    condition_ = SC_UTF7_DIRECT;
    if (b != '-') pass_byte(b);
    return true;
  }

  void run_utf7() {
    Utf7Accumulator acc;
    while (have(0)) {
      if (condition_ == SC_UTF7_DIRECT && !skip_echo_run<true>()) continue;
      unsigned char b = buf_[pos_];
      if (condition_ == SC_UTF7_DIRECT) {
        if (b != '+') {
          ++pos_;
          pass_byte(b);
        } else if (have(1) && buf_[pos_ + 1] == '-') {
          pos_ += 2;
          sink_.byte('+');
        } else {
          ++pos_;
          start_base64_run(acc);
          condition_ = SC_UTF7_BASE64;
        }
      } else {
        if (fast_ && acc.base64_phase == 0 && acc.unit_byte_index == 0 && decode_whole_run())
          continue;
        // Rule 4 for every letter in the buffer, then rule 5 or 6.
        while (base64_value(b) >= 0) {
          ++pos_;
          feed_sextet(acc, b, sink_);
          if (pos_ == end_) break;
          b = buf_[pos_];
        }
        if (pos_ == end_) continue;
        ++pos_;
        condition_ = SC_UTF7_DIRECT;
        if (b != '-') pass_byte(b);
      }
    }
  }

  ScanSource source_;
  Sink& sink_;
  unsigned char* buf_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  bool fast_;
  StartCondition condition_ = SC_INITIAL;
};
