// runemap -c: the warnings about map file lines that are legal but rarely
// meant, gathered while the maps load as -f loads them (errors stay the
// loader's). Each warning is one line "<file>:<line>: warning: <text>\n",
// the file named as reports name it:
//
//   no text after the number: U+0041 is deleted (write #SKIP# if that is meant)
//   no space between the number and the text "F600 :D": the line defines U+0001 (hexadecimal needs 0x or U+)
//   the text "a # b" runs to the end of the line: "# b" is part of it, not a comment
//   the template "&#%u; # x" runs to the end of the line: "# x" is part of it, not a comment
//   line longer than 2046 characters: what follows its first 2047 is read as line 8
//   U+0041 is defined again on line 9, so this line has no effect
//   all of U+0100..U+FFFF is defined again on line 9, so this line has no effect
//   /usr/share/runemap/ascii.map is loaded again (first from top.map:2)
//   /usr/share/runemap/ascii.map is loaded again (first named on the command line)
//
// Each warning comes when its line has been read, before a report of a
// later line, except "defined again": those come when the file ends, in
// line order (none for a file that an error ends).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runemap/map_loader.h"

class MapChecker : public MapObserver {
 public:
  // `warn` writes one warning line.
  explicit MapChecker(std::function<void(const std::string& line)> warn) : warn_(std::move(warn)) {}

  void include(MapLine where) override;
  void begin_file(const std::string& name) override;
  void end_file() override;
  void continued_line(MapLine where) override;
  void symbol(MapLine where, CodePoint code_point, const char* text, bool joined) override;
  void range(MapLine where, CodePoint first, CodePoint last, const char* format) override;

 private:
  struct Definition {
    long line;
    CodePoint first, last;
    bool symbol;
  };
  struct OpenFile {
    std::string name;
    std::vector<Definition> definitions;
  };
  void add(const std::string& file, long line, const std::string& text);
  void check_comment(long line, const char* what, const char* text);
  void check_overrides(OpenFile& file);

  std::function<void(const std::string&)> warn_;
  std::vector<OpenFile> open_;
  bool included_ = false;   // the next file is named by an include line ...
  std::string include_file_;  // ... of this file, at this line
  long include_line_ = 0;
  // Each file loaded so far (by its identity on disk, else its name): where
  // it was first loaded from ("" for the command line).
  std::map<std::string, std::string> loaded_;
  std::map<std::pair<std::string, long>, bool> warned_includes_;
};
