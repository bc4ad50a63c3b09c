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

// A runemap_write_fn that appends to the std::string at `context`.
inline int append_to_string(void* context, const char* bytes, std::size_t length) {
  static_cast<std::string*>(context)->append(bytes, length);
  return 0;
}

// A runemap_note_fn that appends to the std::string at `context` the line
// that the program's -w writes for the note.
inline void append_note_line(void* context, const runemap_note* n) {
  char line[200];
  if (n->stray_byte >= 0)
    std::snprintf(line, sizeof line, "%s:%lu: byte 0x%02X not UTF-8, read as U+%04lX\n", n->input,
                  n->line, static_cast<unsigned>(n->stray_byte), n->code_point);
  else if (n->code_point < 0x10000)
    std::snprintf(line, sizeof line, "%s:%lu: U+%04lX %5lu\n", n->input, n->line, n->code_point,
                  n->code_point);
  else
    std::snprintf(line, sizeof line, "%s:%lu: U+%08lX %10lu\n", n->input, n->line, n->code_point,
                  n->code_point);
  static_cast<std::string*>(context)->append(line);
}

// Where two texts first differ, for failure messages.
inline std::size_t first_difference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}
