// The converter's shared types: input encodings, options, and the report
// that names a map file line.
#pragma once

#include "common/codepoint.h"

constexpr CodePoint MAX_CODE_POINT = 0x7FFFFFFF;

// ENC_MIXED (-m): well-formed UTF-8, every other byte read as Windows-1252.
enum InputEncoding : int { ENC_NONE = 0, ENC_UTF7 = 1, ENC_UTF8 = 2, ENC_MIXED = 3 };

// What the command line asks for, handed down to the loader and the run.
struct Options {
  InputEncoding encoding = ENC_NONE;
  bool verbose = false;   // -v: trace map files as they are loaded
  bool warnings = false;  // -w: a note line for each character without a mapping
  bool summary = false;   // -s: at the end, a line for each such character
  bool exit_status = false;  // -e: status 3 when there was such a character
  bool answered = false;  // --help, --version or -l answered: the run ends

  // Whether the characters without a mapping are looked out for at all.
  bool notes() const { return warnings || summary || exit_status; }
};

// Where a definition comes from, for reports: a map file and a line (file
// null and line 0 for the built-in definitions).
struct MapLine {
  const char* file;
  long line;
};

// Writes "\nError <program>: in file \"<file>\", line <n>: <message>\n\n"
// and ends the process with status 1.
[[noreturn]] void fatal_at_line(MapLine where, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
