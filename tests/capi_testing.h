// For tests and fuzz targets of the C API: callbacks that collect what a
// converter writes and its notes, the latter as the lines -w writes.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "runemap.h"

// A runemap_write_fn that appends to the std::string at `context`.
inline int append_output(void* context, const char* bytes, std::size_t length) {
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
