// One end-to-end case of runemap: arguments, standard input and files in a
// fresh working directory, and the exact bytes and status expected back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/run_program.h"

struct RunemapCase {
  std::string name;
  std::vector<std::string> args;
  std::string input;
  std::string out;
  std::string err = "";
  int status = 0;
  std::vector<std::pair<std::string, std::string>> files = {};
};

inline std::string report(const std::string& message) {
  return "\nError runemap: " + message + "\n\n";
}

inline std::string report_at(const std::string& file, int line, const std::string& message) {
  return "\nError runemap: in file \"" + file + "\", line " + std::to_string(line) + ": " +
         message + "\n\n";
}

// The map directory of the built program, as it names it: share/runemap/
// beside its bin/ directory.
inline std::string built_map_dir() {
  return std::filesystem::canonical(RUNEMAP_BIN).parent_path().parent_path().string() +
         "/share/runemap/";
}

inline RunResult run_runemap(const std::vector<std::string>& args, const std::string& input,
                             const TempDir& dir) {
  RunOptions options;
  options.stdin_bytes = input;
  options.cwd = dir.path();
  return run_program(RUNEMAP_BIN, args, options);
}

inline void check_case(const RunemapCase& c) {
  SCOPED_TRACE(c.name);
  TempDir dir;
  for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
  RunResult r = run_runemap(c.args, c.input, dir);
  EXPECT_EQ(visible(r.out), visible(c.out));
  EXPECT_EQ(visible(r.err), visible(c.err));
  EXPECT_EQ(r.status, c.status);
}

inline void check_cases(const std::vector<RunemapCase>& cases) {
  for (const RunemapCase& c : cases) check_case(c);
}
