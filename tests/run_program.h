// Runs a built program as a user would: arguments, standard input from
// given bytes (or a path such as /dev/null), a working directory; captures
// standard output, standard error and the exit status exactly.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or 128 + signal number
};

struct RunOptions {
  std::string stdin_bytes;  // used unless stdin_path is set
  std::string stdin_path;   // e.g. "/dev/null"
  std::string stdout_path;  // e.g. "/dev/full"; empty: captured
  std::string cwd;          // empty: the current directory
  std::string argv0;        // empty: the program path
  unsigned long address_space_limit = 0;  // bytes; 0: no limit
};

RunResult run_program(const std::string& program,
                      const std::vector<std::string>& args,
                      const RunOptions& options = {});

// A fresh directory under $TMPDIR (or /tmp), removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes a file (creating parent directories); returns its full path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

std::string read_file(const std::string& path);

// Printable form of bytes for failure messages: \xNN for non-ASCII.
std::string visible(const std::string& bytes);
