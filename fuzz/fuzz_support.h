// What the fuzz targets share: reports that come back as exceptions instead
// of ending the process, converted output and notes captured in strings,
// and a loud failure for a check that does not hold.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/diag.h"
#include "common/output.h"

// A report that would have ended the program: its text and exit status.
struct Report {
  int status;
  std::string text;
  std::string notes;
};

// The report handler of the fuzz targets. Like the program's own it first
// hands on the output written so far, then it throws instead of exiting.
[[noreturn]] inline void throw_report(const char* text, std::size_t length, int status) {
  output_try_flush();
  throw Report{status, std::string(text, length), {}};
}

// Ends the run with a message; libFuzzer saves the input as a crash.
[[noreturn]] inline void fuzz_fail(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
inline void fuzz_fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}

// Sends converted output into `text` and notes into `notes` while it
// lives. Whatever an earlier, interrupted input left in the buffers is
// dropped first.
class CapturedOutput {
 public:
  CapturedOutput() {
    output_buffer.used = 0;
    notes_buffer.used = 0;
    output_capture(&text);
    notes_capture(&notes);
  }
  ~CapturedOutput() {
    output_buffer.used = 0;
    notes_buffer.used = 0;
    output_capture(nullptr);
    notes_capture(nullptr);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  // Everything written so far, the buffer included.
  const std::string& all() {
    output_flush();
    return text;
  }

  std::string text;
  std::string notes;
};
