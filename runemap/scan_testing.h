// For tests and fuzz targets of the scanner: input from memory in reads of
// any size, and a sink that records every call with its line number.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "runemap/scanner.h"

// Hands out `size` bytes at `data` in reads of at most `chunk` bytes.
struct MemoryInput {
  const unsigned char* data;
  std::size_t size;
  std::size_t chunk = SCAN_READ_SIZE;
  std::size_t pos = 0;

  MemoryInput(const void* bytes, std::size_t length, std::size_t read_size = SCAN_READ_SIZE)
      : data(static_cast<const unsigned char*>(bytes)), size(length), chunk(read_size) {}
  explicit MemoryInput(const std::string& bytes, std::size_t read_size = SCAN_READ_SIZE)
      : MemoryInput(bytes.data(), bytes.size(), read_size) {}

  static long read(void* context, unsigned char* buffer, std::size_t limit) {
    auto* in = static_cast<MemoryInput*>(context);
    std::size_t n = std::min({limit, in->chunk, in->size - in->pos});
    std::copy_n(in->data + in->pos, n, buffer);
    in->pos += n;
    return static_cast<long>(n);
  }

  ScanSource source(bool interactive = false) { return {read, this, interactive}; }
};

// One call of the scanner: B(xx) for a byte, C(xx) for a code point.
struct ScanCall {
  bool is_code_point;
  std::uint32_t value;
  std::uint32_t line;  // line_number at the time of the call
  bool operator==(const ScanCall&) const = default;
};

// How test failures show a call.
inline void PrintTo(const ScanCall& c, std::ostream* os) {
  char text[40];
  std::snprintf(text, sizeof text, "%c(%X)@%u", c.is_code_point ? 'C' : 'B', c.value, c.line);
  *os << text;
}

inline std::string to_string(const std::vector<ScanCall>& calls) {
  std::string text;
  for (const ScanCall& c : calls) {
    char one[40];
    std::snprintf(one, sizeof one, "%s%c(%X)@%u", text.empty() ? "" : " ",
                  c.is_code_point ? 'C' : 'B', c.value, c.line);
    text += one;
  }
  return text;
}

struct CallRecorder {
  std::vector<ScanCall> calls;
  int flushes = 0;
  void byte(unsigned char b) { calls.push_back({false, b, line_number}); }
  void code_point(CodePoint c) { calls.push_back({true, c, line_number}); }
  void flush() { ++flushes; }
};

// Scans the input from line 1 and returns the calls.
inline std::vector<ScanCall> scan_calls(MemoryInput input, InputEncoding enc, bool fast = true,
                                        bool interactive = false, int* flushes = nullptr) {
  std::vector<unsigned char> buffer(SCAN_BUFFER_SIZE + 2);
  CallRecorder sink;
  line_number = 1;
  Scanner<CallRecorder> scanner(input.source(interactive), sink, buffer.data(), fast);
  scanner.run(enc);
  if (flushes) *flushes = sink.flushes;
  return std::move(sink.calls);
}
