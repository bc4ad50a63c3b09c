// runemap and terminals: a terminal on standard input is no input (usage);
// a terminal named as the input file is read a line at a time, and each
// typed line is converted as soon as it is complete.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct TerminalRun {
  pid_t pid = -1;
  int terminal = -1;  // the master side: what we type
  int output = -1;    // the program's standard output
  int errors = -1;    // its standard error stream
};

// Starts runemap with a new terminal as its standard input; with
// `name_terminal` the terminal's own name is the input file argument too,
// else `input` (if any) is.
TerminalRun start(bool name_terminal, const char* mode = "-8", const char* input = nullptr) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  TerminalRun run;
  run.pid = forkpty(&run.terminal, nullptr, nullptr, nullptr);
  if (run.pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    const char* name = name_terminal ? ttyname(0) : input;
    execl(RUNEMAP_BIN, RUNEMAP_BIN, mode, name, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  run.output = out[0];
  run.errors = err[0];
  return run;
}

// What arrives on fd within a few seconds, up to `want` bytes.
std::string read_some(int fd, std::size_t want) {
  std::string got;
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// The exit status, or -1 for a program still running after a few seconds
// (it is then killed).
int finish(const TerminalRun& run) {
  int status = 0;
  pid_t done = 0;
  for (int tries = 0; tries < 500 && (done = waitpid(run.pid, &status, WNOHANG)) == 0; ++tries)
    usleep(10000);
  if (done == 0) {
    kill(run.pid, SIGKILL);
    waitpid(run.pid, &status, 0);
    status = -1;
  }
  close(run.terminal);
  close(run.output);
  close(run.errors);
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Terminal, EachTypedLineIsConvertedBeforeTheNextIsRead) {
  TerminalRun run = start(true);
  const std::string first = "caf\xC3\xA9 \xE2\x82\xAC\n";
  ASSERT_EQ(write(run.terminal, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  EXPECT_EQ(read_some(run.output, 14), "caf\xE9 [U+20AC]\n");
  ASSERT_EQ(write(run.terminal, "ok\n\x04", 4), 4);  // a line, then end of input
  EXPECT_EQ(read_some(run.output, 100), "ok\n");
  EXPECT_EQ(finish(run), 0);
}

// The first end of input ends the run, also in the middle of a line: "abc"
// and two Ctrl-D give "abc", and nothing typed after is read.
TEST(Terminal, EndOfInputHalfwayThroughALineIsFinal) {
  for (const char* mode : {"-8", "-7"}) {
    TerminalRun run = start(true, mode);
    ASSERT_EQ(write(run.terminal, "abc\x04", 4), 4);
    EXPECT_EQ(read_some(run.output, 3), "abc") << mode;
    ASSERT_EQ(write(run.terminal, "\x04", 1), 1);
    EXPECT_EQ(read_some(run.output, 100), "") << mode;
    EXPECT_EQ(finish(run), 0) << mode;
  }
}

TEST(Terminal, ATerminalOnStandardInputIsNoInput) {
  for (const char* input : {static_cast<const char*>(nullptr), "-"}) {
    TerminalRun run = start(false, "-8", input);
    std::string err = read_some(run.errors, 1000);
    EXPECT_EQ(err.substr(0, 30), "\nThis is runemap, version 1.0\n") << (input ? input : "no input named");
    EXPECT_EQ(read_some(run.output, 1), "");
    EXPECT_EQ(finish(run), 1);
  }
}

}  // namespace
