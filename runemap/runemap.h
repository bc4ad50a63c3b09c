// The converter's shared types and globals.
#pragma once

#include "common/codepoint.h"

constexpr CodePoint MAX_CODE_POINT = 0x7FFFFFFF;

enum InputEncoding : int { ENC_NONE = 0, ENC_UTF7 = 1, ENC_UTF8 = 2 };

// Options, set while the command line is read.
extern InputEncoding encoding;
extern bool verbose;   // -v: trace map files as they are loaded
extern bool warnings;  // -w: a note line for each character without a mapping

// The input: a file descriptor and the name that note lines give it.
extern int input_stream;
extern const char* input_name;

// Writes "\nError <program>: in file \"<file>\", line <n>: <message>\n\n"
// and ends the process with status 1.
[[noreturn]] void fatal_at_line(const char* file_name, long line_no,
                                const char* format, ...)
    __attribute__((format(printf, 3, 4)));
