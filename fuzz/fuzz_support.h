// What the fuzz targets share: converted output and notes captured in
// strings through an Output of their own, the note lines of the C API's
// callback made as the program's -w writes them, and a loud failure for a
// check that does not hold. Failures of the code under test come back as
// Failure values (common/failure.h); nothing here handles reports.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/output.h"
#include "tests/capi_testing.h"
#include "runemap.h"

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

// An Output whose converted text goes to `text` and whose notes go to
// `notes`; call out.flush() (or try_flush) before reading them.
struct Captured {
  std::string text;
  std::string notes;
  Output out{string_target(&text), string_target(&notes)};
};

// Where two texts first differ, for failure messages.
inline std::size_t first_difference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}
