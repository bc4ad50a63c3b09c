/*
 * Builds the programs' report texts and throws them; nothing here writes to a stream. The program
 * name is cut from the invocation path. ReportText grows a text with printf-style pieces and
 * throws it whole. report_text puts a plain message into the error layout.
 */
#include "common/diag.h"

#include <cstdio>
#include <cstring>

char program_name[PROGRAM_NAME_SIZE + 1];

void set_program_name(const char* path) {
  // The name part follows the last backslash, slash or drive colon.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  std::size_t length = std::strlen(name);
  // The dot is looked for only after the last separator, so "tools.d/runemap.exe" gives "runemap";
  // the name is then cut to its first 8 characters.
  if (const char* dot = std::strrchr(name, '.')) length = dot - name;
  if (length > PROGRAM_NAME_SIZE) length = PROGRAM_NAME_SIZE;
  std::memcpy(program_name, name, length);
  program_name[length] = '\0';
}

void ReportText::add(const char* format, ...) {
  va_list args;
  va_start(args, format);
  add_v(format, args);
  va_end(args);
}

void ReportText::add_v(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  // A first pass with no buffer only measures the text, and it uses up args. That is why the copy
  // `again` is needed for the second pass, which writes wanted + 1 bytes. Its closing zero lands
  // on the string's own terminator.
  int wanted = std::vsnprintf(nullptr, 0, format, args);
  if (wanted > 0) {
    std::size_t at = text_.size();
    text_.resize(at + static_cast<std::size_t>(wanted));
    std::vsnprintf(text_.data() + at, static_cast<std::size_t>(wanted) + 1, format, again);
  }
  va_end(again);
}

void ReportText::finish() { throw Failure{FailureKind::USAGE, std::move(text_), true}; }

void fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  fail_v(FailureKind::USAGE, format, args);
}

std::string report_text(const Failure& failure) {
  if (failure.whole) return failure.message;
  return std::string("\nError ") + program_name + ": " + failure.message + "\n\n";
}
