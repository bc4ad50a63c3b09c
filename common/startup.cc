#include "common/startup.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/diag.h"
#include "common/fd_io.h"

namespace {

// SIGPIPE was at its default and not blocked when the process started.
bool broken_pipe_kills = false;

// A failed write to standard output: its errno value, or the end of the
// process by SIGPIPE (see start_program).
int stdout_failure() {
  int error = errno;
  if (error == EPIPE && broken_pipe_kills) {
    signal(SIGPIPE, SIG_DFL);
    raise(SIGPIPE);
  }
  return error;
}

int write_stdout(void*, const char* bytes, std::size_t length) {
  return write_all(STDOUT_FILENO, bytes, length) ? 0 : stdout_failure();
}

int write_stdout_two(void*, const char* first, std::size_t first_length, const char* second,
                     std::size_t second_length) {
  return write_two_all(STDOUT_FILENO, first, first_length, second, second_length)
             ? 0
             : stdout_failure();
}

int write_stderr(void*, const char* bytes, std::size_t length) {
  return write_all(STDERR_FILENO, bytes, length) ? 0 : errno;
}

}  // namespace

void start_program(const char* invocation_path) {
  set_program_name(invocation_path);
  struct sigaction old;
  sigset_t blocked;
  if (sigaction(SIGPIPE, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
  if (sigprocmask(SIG_BLOCK, nullptr, &blocked) != 0 || sigismember(&blocked, SIGPIPE)) {
    signal(SIGPIPE, SIG_IGN);
    return;
  }
  broken_pipe_kills = true;
  signal(SIGPIPE, SIG_IGN);
}

int run_with_stdio(int (*run)(int argc, char** argv, Output& out), int argc, char** argv) {
  Failure failure;
  int status = 0;
  try {
    Output out({write_stdout, nullptr, write_stdout_two}, {write_stderr, nullptr});
    if (guarded(&failure, [&] { status = run(argc, argv, out); })) return status;
    out.try_flush();  // a report is on its way: a failure here is moot
  } catch (const std::bad_alloc&) {  // no room even for the buffers
    failure = Failure{FailureKind::MEMORY, "Out of memory", false};
  }
  std::string text = report_text(failure);
  write_all(STDERR_FILENO, text.data(), text.size());
  return failure.status();
}
