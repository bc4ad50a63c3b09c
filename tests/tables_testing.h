// For tests and fuzz targets of the output: the reference decoders'
// characters put through the plain reading of the tables one at a time
// (reference_output), with note lines made by printf, as the program must
// write them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "runemap/tables.h"

struct ReferenceText {
  const Tables& tables;
  const char* name;  // of the input, in note lines
  std::string out;
  std::string notes;

  void put(CodePoint c, std::uint32_t line) {
    ReferenceOutput r = reference_output(tables, c);
    if (r.note) notes += note_line(c, line);
    out += r.text;
  }
  void byte(std::uint8_t b, std::uint32_t line) { put(b, line); }
  void code_point(std::uint32_t c, std::uint32_t line) { put(c, line); }
  void stray_byte(std::uint8_t b, std::uint32_t c, std::uint32_t line) {
    char text[160];
    std::snprintf(text, sizeof text, "%s:%lu: byte 0x%02X not UTF-8, read as U+%04X\n", name,
                  static_cast<unsigned long>(line), b, c);
    notes += text;
    put(c, line);
  }

  std::string note_line(CodePoint c, std::uint32_t line) const {
    char text[160];
    if (c < 0x10000)
      std::snprintf(text, sizeof text, "%s:%lu: U+%04X %5u\n", name,
                    static_cast<unsigned long>(line), c, c);
    else
      std::snprintf(text, sizeof text, "%s:%lu: U+%08lX %10lu\n", name,
                    static_cast<unsigned long>(line), static_cast<unsigned long>(c),
                    static_cast<unsigned long>(c));
    return text;
  }
};
