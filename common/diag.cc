#include "common/diag.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/fd_io.h"

char program_name[PROGRAM_NAME_SIZE + 1];

void set_program_name(const char* path) {
  // The name part follows the last backslash, slash or drive colon.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  std::size_t length = std::strlen(name);
  if (const char* dot = std::strrchr(name, '.')) length = dot - name;
  if (length > PROGRAM_NAME_SIZE) length = PROGRAM_NAME_SIZE;
  std::memcpy(program_name, name, length);
  program_name[length] = '\0';
}

ReportText::~ReportText() {
  if (text_ != inline_) std::free(text_);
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
  int wanted = std::vsnprintf(text_ + length_, capacity_ - length_, format, args);
  if (wanted < 0) {
    va_end(again);
    return;
  }
  std::size_t need = length_ + static_cast<std::size_t>(wanted) + 1;
  if (need > capacity_) {
    char* bigger = static_cast<char*>(std::malloc(need));
    if (bigger == nullptr) {  // keep what fitted: a cut report beats none
      length_ = capacity_ - 1;
      va_end(again);
      return;
    }
    std::memcpy(bigger, text_, length_);
    if (text_ != inline_) std::free(text_);
    text_ = bigger;
    capacity_ = need;
    std::vsnprintf(text_ + length_, capacity_ - length_, format, again);
  }
  length_ += static_cast<std::size_t>(wanted);
  va_end(again);
}

void ReportText::finish(int status) { exit_with_report(text_, length_, status); }

void fatal_v(const char* where, const char* format, va_list args) {
  ReportText report;
  report.add("\nError %s: %s", program_name, where);
  report.add_v(format, args);
  report.add("\n\n");
  report.finish(1);
}

void fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  fatal_v("", format, args);
}

void write_report_and_exit(const char* text, std::size_t length, int status) {
  write_all(STDERR_FILENO, text, length);  // nothing more to do if it fails
  std::exit(status);
}

namespace {

ReportHandler report_handler = write_report_and_exit;

}  // namespace

ReportHandler set_report_handler(ReportHandler handler) {
  ReportHandler previous = report_handler;
  report_handler = handler ? handler : write_report_and_exit;
  return previous;
}

void exit_with_report(const char* text, std::size_t length, int status) {
  report_handler(text, length, status);
  std::abort();  // a handler must not return
}
