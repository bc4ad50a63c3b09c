// Errors as values. A failure deep inside a conversion or a map file is
// thrown as a Failure and caught where the work was asked for (the C API,
// a program's run), which hands it on as a value: nothing below ever
// writes a report, ends the process or aborts.
#pragma once

#include <cstdarg>
#include <string>

enum class FailureKind : int {
  MAP,     // a map file: opening, reading, a line in it
  MEMORY,  // out of memory ("Out of memory")
  WRITE,   // the output could not be written ("Writing output: ...")
  INPUT,   // the input could not be read (status 2)
  USAGE,   // a program's command line or its own reports
  MISUSE,  // a call out of order at the C API
};

struct Failure {
  FailureKind kind;
  // The report's message, as the programs write it after
  // "Error <program>: " (some end in a newline of their own), or, when
  // `whole` is set, the whole text of the report (a usage text, an input
  // failure).
  std::string message;
  bool whole = false;

  // The exit status the programs give it.
  int status() const { return kind == FailureKind::INPUT ? 2 : 1; }
};

// Throws a Failure whose message is the printf-style format.
[[noreturn]] void fail(FailureKind kind, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
[[noreturn]] void fail_v(FailureKind kind, const char* format, va_list args);

// Runs `work`; a Failure it throws, or an exhausted heap, comes back as a
// value (kind MEMORY, "Out of memory"). Returns true when it succeeded.
template <class Work>
bool guarded(Failure* failure, Work&& work) {
  try {
    work();
    return true;
  } catch (Failure& f) {
    *failure = std::move(f);
  } catch (const std::bad_alloc&) {
    failure->kind = FailureKind::MEMORY;
    failure->whole = false;
    try {
      failure->message = "Out of memory";
    } catch (...) {  // not even that: the message stays as it was
    }
  }
  return false;
}
