/*
 * Runs a program in a forked child whose standard input, output and error are redirected to files,
 * waits for it, and reads the captured files back into a RunResult. A TempDir made inside
 * run_program holds the input bytes and captured output and is removed when the call returns,
 * after both files have been read. The tests also use TempDir, read_file and visible directly, to
 * set up working directories, read what a run left behind and print bytes in failure messages.
 */
#include "tests/run_program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/runemap-test-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer of pattern.
  // Failure throws rather than leaving path_ empty.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a directory that cannot be removed
  // is simply left behind.
  fs::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  fs::path full = fs::path(path_) / name;
  fs::create_directories(full.parent_path());
  // The unnamed ofstream is closed at the end of this statement, so the file is complete before
  // its path is returned.
  std::ofstream(full, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full.string();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const RunOptions& options) {
  // scratch lives until the function returns, so the captured files can still be read after the
  // child has exited.
  TempDir scratch;
  std::string in_path = options.stdin_path.empty()
                            ? scratch.write("stdin", options.stdin_bytes)
                            : options.stdin_path;
  std::string out_path = options.stdout_path.empty() ? scratch.path() + "/stdout" : options.stdout_path;
  std::string err_path = scratch.path() + "/stderr";

  std::vector<std::string> words;
  words.push_back(options.argv0.empty() ? program : options.argv0);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into words, which must stay alive and unchanged until execv. argv[0] may differ
  // from the executed path, which lets tests choose the name the program sees.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // The child leaves only through _exit, so exit handlers and stdio buffers copied from the
    // parent do not run twice. Status 126 marks a setup failure and 127 a failed execv.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.address_space_limit != 0) {
      rlimit limit{options.address_space_limit, options.address_space_limit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult result;
  // A child killed by a signal gets 128 plus the signal number, e.g. 141 for SIGPIPE (13).
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Output sent to a caller's path such as /dev/full is not read back.
  if (options.stdout_path.empty()) result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

std::string visible(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c == '\n') {
      text += "\\n";
    } else if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  return text;
}
