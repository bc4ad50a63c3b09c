#include "common/output.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/diag.h"
#include "common/fd_io.h"

OutputBuffer output_buffer;
NotesBuffer notes_buffer;

namespace {

struct StreamSettings {
  std::string* output_capture = nullptr;
  std::string* notes_capture = nullptr;
  // SIGPIPE was at its default when the process started: a closed standard
  // output ends the process by that signal, as it would have.
  bool broken_pipe_kills = false;
} settings;

bool write_out(int fd, std::string* capture, const char* bytes, std::size_t length) {
  if (capture == nullptr) return write_all(fd, bytes, length);
  capture->append(bytes, length);
  return true;
}

}  // namespace

void output_take_over_sigpipe() {
  struct sigaction old;
  if (sigaction(SIGPIPE, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
  settings.broken_pipe_kills = true;
  signal(SIGPIPE, SIG_IGN);
}

void output_capture(std::string* sink) { settings.output_capture = sink; }
void notes_capture(std::string* sink) { settings.notes_capture = sink; }

void notes_flush() {
  std::size_t used = notes_buffer.used;
  notes_buffer.used = 0;
  write_out(STDERR_FILENO, settings.notes_capture, notes_buffer.data, used);
}

bool output_try_flush() {
  notes_flush();
  std::size_t used = output_buffer.used;
  output_buffer.used = 0;
  return write_out(STDOUT_FILENO, settings.output_capture, output_buffer.data, used);
}

void output_flush() {
  if (output_try_flush()) return;
  if (errno == EPIPE && settings.broken_pipe_kills) {
    signal(SIGPIPE, SIG_DFL);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
    raise(SIGPIPE);
  }
  fatal("Writing output: %s", std::strerror(errno));
}

void report_after_output(const char* text, std::size_t length, int status) {
  output_try_flush();  // a report is already on its way: failures are moot
  write_report_and_exit(text, length, status);
}

namespace {

// Copies the bytes into the buffer, writing it out each time it is full.
template <std::size_t size, class Buffer>
void write_in_pieces(Buffer& buffer, void (*flush)(), const char* bytes, std::size_t length) {
  while (length > 0) {
    if (buffer.used == size) flush();
    std::size_t n = std::min(length, size - buffer.used);
    std::memcpy(buffer.data + buffer.used, bytes, n);
    buffer.used += n;
    bytes += n;
    length -= n;
  }
}

}  // namespace

void output_write_slow(const char* bytes, std::size_t length) {
  write_in_pieces<OUTPUT_BUFFER_SIZE>(output_buffer, output_flush, bytes, length);
}

void notes_write_slow(const char* bytes, std::size_t length) {
  write_in_pieces<NOTES_BUFFER_SIZE>(notes_buffer, notes_flush, bytes, length);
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
