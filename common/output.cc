#include "common/output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/diag.h"

OutputBuffer output_buffer;

namespace {
std::string* capture_sink;
}

void output_capture(std::string* sink) { capture_sink = sink; }

bool output_try_flush() {
  const char* p = output_buffer.data;
  std::size_t left = output_buffer.used;
  output_buffer.used = 0;
  if (capture_sink != nullptr) {
    capture_sink->append(p, left);
    return true;
  }
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

void output_flush() {
  if (!output_try_flush()) fatal("Writing output: %s", std::strerror(errno));
}

void output_write_slow(const char* bytes, std::size_t length) {
  while (length > 0) {
    if (output_buffer.used == OUTPUT_BUFFER_SIZE) output_flush();
    std::size_t n = std::min(length, OUTPUT_BUFFER_SIZE - output_buffer.used);
    std::memcpy(output_buffer.data + output_buffer.used, bytes, n);
    output_buffer.used += n;
    bytes += n;
    length -= n;
  }
}

void output_fill(char c, std::size_t count) {
  while (count > 0) {
    if (output_buffer.used == OUTPUT_BUFFER_SIZE) output_flush();
    std::size_t n = std::min(count, OUTPUT_BUFFER_SIZE - output_buffer.used);
    std::memset(output_buffer.data + output_buffer.used, c, n);
    output_buffer.used += n;
    count -= n;
  }
}
