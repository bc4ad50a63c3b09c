/*
 * Formats a message and throws it as a Failure; a message under 256 bytes needs one formatting
 * pass.
 */
#include "common/failure.h"

#include <cstdio>
#include <new>

void fail_v(FailureKind kind, const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  char small[256];
  int wanted = std::vsnprintf(small, sizeof small, format, args);
  Failure f{kind, {}, false};
  // On a formatting error the raw format becomes the message; a longer text is formatted again
  // from the copy.
  if (wanted < 0) {
    f.message = format;
  } else if (static_cast<std::size_t>(wanted) < sizeof small) {
    f.message.assign(small, static_cast<std::size_t>(wanted));
  } else {
    f.message.resize(static_cast<std::size_t>(wanted));
    std::vsnprintf(f.message.data(), f.message.size() + 1, format, again);
  }
  va_end(again);
  throw f;
}

void fail(FailureKind kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  fail_v(kind, format, args);
}
