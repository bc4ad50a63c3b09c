// Reports shared by runemap and runeform: the program name that heads every
// report, the plain error layout, and the one road by which every report
// leaves the process.
#pragma once

#include <cstdarg>
#include <cstddef>

// File-name part of the invocation path, extension dropped, at most 8
// characters. Set once at start-up.
constexpr std::size_t PROGRAM_NAME_SIZE = 8;
extern char program_name[PROGRAM_NAME_SIZE + 1];

void set_program_name(const char* invocation_path);

// The text of one report, built piece by piece and then handed to
// exit_with_report. It lives in malloc'd memory (or a small inline buffer)
// so that it still works once operator new has given up.
class ReportText {
 public:
  ReportText() = default;
  ReportText(const ReportText&) = delete;
  ReportText& operator=(const ReportText&) = delete;
  ~ReportText();

  void add(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void add_v(const char* format, va_list args);
  [[noreturn]] void finish(int status);
  const char* text() const { return text_; }  // NUL-terminated

 private:
  char inline_[512] = "";
  char* text_ = inline_;
  std::size_t length_ = 0;
  std::size_t capacity_ = sizeof inline_;
};

// Writes "\nError <program_name>: <message>\n\n" to the standard error
// stream and ends the process with status 1.
[[noreturn]] void fatal(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// The error layout around any message: "\nError <program_name>: ", then
// `where` (for example a file and line), the message, "\n\n"; status 1.
[[noreturn]] void fatal_v(const char* where, const char* format, va_list args);

// Ends the process with `status` after writing `text` (exactly those bytes)
// to the standard error stream. fatal, usage texts and the converter's
// decoders' input failures all leave through here.
[[noreturn]] void exit_with_report(const char* text, std::size_t length,
                                   int status);

// What exit_with_report does. The default writes the text to the standard
// error stream and exits; the programs install one that first hands on the
// converted output written so far (see common/output.h). In-process tests
// and fuzz targets install a handler that throws or jumps back instead; it
// must not return.
using ReportHandler = void (*)(const char* text, std::size_t length,
                               int status);
ReportHandler set_report_handler(ReportHandler handler);

// The default handler: the text to the standard error stream, then exit.
[[noreturn]] void write_report_and_exit(const char* text, std::size_t length,
                                        int status);
