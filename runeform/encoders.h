// runeform's two output lines: values as UTF-7 and as UTF-8, each written to
// standard output as one line.
#pragma once

#include <cstddef>

#include "common/codepoint.h"
#include "common/output.h"

// "+", the values as base64 of big-endian 16-bit units (no "=" padding),
// "-" and a newline. A value of 0x10000 or more ends the run with
// "Too large for UTF-7: 0x%lX", leaving "+" and the base64 letters completed
// before it on standard output.
void write_utf7_line(Output& out, const CodePoint* values, std::size_t count);

// The values in the shortest UTF-8 form of up to six bytes, then a newline.
// A value of 0x80000000 or more ends the run with
// "Too large for UTF-8: 0x%lX".
void write_utf8_line(Output& out, const CodePoint* values, std::size_t count);

// Reads a number argument: "U+"/"u+" stand for "0x", then the base follows
// from the text (0x: hexadecimal, a leading 0: octal, else decimal). Never
// rejects anything: no digits read as 0, what follows the digits is
// ignored, digits beyond 32 bits give 0xFFFFFFFF.
CodePoint read_number(const char* arg);
