// The README's example map file, end to end: the fenced block after the
// marker line is loaded as my.map exactly as written, and the example
// command in the block after it must print the output shown there. So the
// README cannot drift from what runemap does.
#include <fstream>
#include <string>
#include <vector>

#include "tests/runemap_case.h"

namespace {

const std::string kMarker = "<!-- my.map:";

struct Example {
  std::string map;      // the map file block
  std::string command;  // the "$ " line of the next block, without "$ "
  std::string output;   // the lines after it
};

std::vector<std::string> readme_lines() {
  std::ifstream in(README_FILE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of the fenced block that opens at or after `i`; `i` ends past it.
std::vector<std::string> next_block(const std::vector<std::string>& lines, size_t& i) {
  while (i < lines.size() && lines[i].rfind("```", 0) != 0) ++i;
  std::vector<std::string> block;
  for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) block.push_back(lines[i]);
  ++i;
  return block;
}

Example readme_example() {
  const std::vector<std::string> lines = readme_lines();
  size_t i = 0;
  while (i < lines.size() && lines[i].rfind(kMarker, 0) != 0) ++i;
  Example example;
  if (i == lines.size()) return example;
  for (const std::string& line : next_block(lines, i)) example.map += line + "\n";
  const std::vector<std::string> run = next_block(lines, i);
  if (run.empty() || run[0].rfind("$ ", 0) != 0) return example;
  example.command = run[0].substr(2);
  for (size_t k = 1; k < run.size(); ++k) example.output += run[k] + "\n";
  return example;
}

TEST(Readme, TheExampleMapFileRunsAsShown) {
  const Example example = readme_example();
  ASSERT_FALSE(example.map.empty()) << "no block after a line starting " << kMarker << " in "
                                    << README_FILE;
  ASSERT_FALSE(example.command.empty()) << "no \"$ \" command in the block after the map file";
  const std::string word = "| runemap ";
  const size_t at = example.command.find(word);
  ASSERT_NE(at, std::string::npos) << example.command;
  std::string command = example.command;
  command.replace(at, word.size(), std::string("| ") + RUNEMAP_BIN + " ");

  TempDir dir;
  dir.write("my.map", example.map);
  RunOptions options;
  options.cwd = dir.path();
  options.stdin_path = "/dev/null";
  RunResult r = run_program("/bin/bash", {"-c", command}, options);  // printf '\xNN' needs bash
  EXPECT_EQ(visible(r.out), visible(example.output));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// The UTF-8 clean-up example: the command in the block after its marker
// prints what the block shows.
TEST(Readme, TheUtf8CleanUpRunsAsShown) {
  const std::vector<std::string> lines = readme_lines();
  size_t i = 0;
  while (i < lines.size() && lines[i].rfind("<!-- utf8 clean-up:", 0) != 0) ++i;
  ASSERT_LT(i, lines.size()) << "no utf8 clean-up example in " << README_FILE;
  const std::vector<std::string> run = next_block(lines, i);
  ASSERT_FALSE(run.empty());
  ASSERT_EQ(run[0].rfind("$ ", 0), 0u);
  std::string command = run[0].substr(2);
  std::string expected;
  for (size_t k = 1; k < run.size(); ++k) expected += run[k] + "\n";
  const std::string word = "| runemap ";
  const size_t at = command.find(word);
  ASSERT_NE(at, std::string::npos) << command;
  command.replace(at, word.size(), std::string("| ") + RUNEMAP_BIN + " ");
  TempDir dir;
  RunOptions options;
  options.cwd = dir.path();
  options.stdin_path = "/dev/null";
  RunResult r = run_program("/bin/bash", {"-c", command}, options);
  EXPECT_EQ(visible(r.out), visible(expected));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(Readme, TheExampleMapFileLineByLine) {
  const std::string map = readme_example().map;
  ASSERT_FALSE(map.empty());
  check_cases({
      {"C1 control echoed, Latin-1 built in, a template, octal ss", {"-8", "-f", "my.map"},
       "\xC2\x85\xC3\xA9\xC5\x93\xC3\x9F\n", "\x85\xE9&#339;ss\n", "", 0, {{"my.map", map}}},
      {"notes for what a range writes, none for symbols of either file", {"-8", "-w", "-f", "my.map"},
       "\xE2\x80\x9C\xC3\xA4\xE2\x82\xAC\xE4\xB8\xAD\xCC\x81\n", "\"aeEUR&#20013;\n",
       "(stdin):1: U+4E2D 20013\n(stdin):1: U+0301   769\n", 0, {{"my.map", map}}},
  });
}

}  // namespace
