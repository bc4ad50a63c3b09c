// The programs' reports: the program name that heads every report, the
// plain error layout, and how a run that failed reports its Failure.
// Program-level only: the library never writes a report.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "common/failure.h"

// File-name part of the invocation path, extension dropped, at most 8
// characters. Set once at start-up.
constexpr std::size_t PROGRAM_NAME_SIZE = 8;
extern char program_name[PROGRAM_NAME_SIZE + 1];

void set_program_name(const char* invocation_path);

// The text of one report built piece by piece: a usage text, say.
class ReportText {
 public:
  void add(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void add_v(const char* format, va_list args);
  // Throws the text as a whole report (a Failure of kind USAGE).
  [[noreturn]] void finish();
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A program's own error (kind USAGE): reported as
// "\nError <program_name>: <message>\n\n", status 1.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What a failure writes to standard error: its whole text, or the message
// in the error layout.
std::string report_text(const Failure& failure);
