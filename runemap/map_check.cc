#include "runemap/map_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/number.h"

namespace {

std::string code_point_name(CodePoint c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04lX", static_cast<unsigned long>(c));
  return text;
}

// Where the text of a definition seems to hold a comment: a '#' at its
// start or after white space, followed by white space. Null: nowhere.
const char* comment_in(const char* text) {
  for (const char* p = text; *p; ++p) {
    bool starts = p == text || is_white_space(static_cast<unsigned char>(p[-1]));
    if (*p == '#' && starts) {
      const char* q = p;
      while (*q == '#') ++q;
      if (is_white_space(static_cast<unsigned char>(*q))) return p;
    }
  }
  return nullptr;
}

// The same file under any name: its device and inode, else the name.
std::string identity(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return "name " + name;
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

}  // namespace

void MapChecker::add(const std::string& file, long line, const std::string& text) {
  warn_(file + ":" + std::to_string(line) + ": warning: " + text + "\n");
}

void MapChecker::include(MapLine where) {
  included_ = true;
  include_file_ = where.file;
  include_line_ = where.line;
}

void MapChecker::begin_file(const std::string& name) {
  std::string from = included_ ? include_file_ + ":" + std::to_string(include_line_) : "";
  auto [first, is_new] = loaded_.emplace(identity(name), from);
  // A file that includes itself loads again and again at the same line:
  // one warning says it.
  if (!is_new && included_ && warned_includes_.emplace(std::make_pair(include_file_, include_line_), true).second)
    add(include_file_, include_line_,
        name + " is loaded again (" +
            (first->second.empty() ? "first named on the command line" : "first from " + first->second) + ")");
  included_ = false;
  open_.push_back({name, {}});
}

void MapChecker::end_file() {
  check_overrides(open_.back());
  open_.pop_back();
}

void MapChecker::continued_line(MapLine where) {
  add(where.file, where.line - 1,
      "line longer than " + std::to_string(MAX_MAP_LINE - 1) + " characters: what follows its first " +
          std::to_string(MAX_MAP_LINE) + " is read as line " + std::to_string(where.line));
}

void MapChecker::check_comment(long line, const char* what, const char* text) {
  const char* comment = comment_in(text);
  if (comment == nullptr) return;
  add(open_.back().name, line,
      std::string("the ") + what + " \"" + text + "\" runs to the end of the line: \"" + comment +
          "\" is part of it, not a comment");
}

void MapChecker::symbol(MapLine where, CodePoint code_point, const char* text, bool joined) {
  if (*text == '\0')
    add(where.file, where.line,
        "no text after the number: " + code_point_name(code_point) + " is deleted (write #SKIP# if that is meant)");
  if (joined)
    add(where.file, where.line,
        std::string("no space between the number and the text \"") + text + "\": the line defines " +
            code_point_name(code_point) + " (hexadecimal needs 0x or U+)");
  check_comment(where.line, "text", text);
  open_.back().definitions.push_back({where.line, code_point, code_point, true});
}

void MapChecker::range(MapLine where, CodePoint first, CodePoint last, const char* format) {
  if (format != nullptr) check_comment(where.line, "template", format);
  open_.back().definitions.push_back({where.line, first, last, false});
}

// A definition that a single later one of the same file overrides entirely:
// a symbol by a symbol of the same code point, or below 256 by a range
// that holds it; a range by a range that holds all of it, or a range of
// one value below 256 by a symbol of that value.
void MapChecker::check_overrides(OpenFile& file) {
  std::vector<std::pair<long, std::string>> found;
  std::map<CodePoint, long> next_symbol;  // the nearest later symbol line of each code point
  std::vector<const Definition*> later_ranges;  // nearest last
  const std::vector<Definition>& defs = file.definitions;
  for (auto d = defs.rbegin(); d != defs.rend(); ++d) {
    long by = 0;
    if (d->first == d->last && (d->symbol || d->first < 256)) {
      auto s = next_symbol.find(d->first);
      if (s != next_symbol.end()) by = s->second;
    }
    if (!d->symbol || d->first < 256) {
      for (auto it = later_ranges.rbegin(); it != later_ranges.rend(); ++it) {
        const Definition* r = *it;
        if (by != 0 && r->line > by) break;
        if (r->first <= d->first && d->last <= r->last) {
          by = r->line;
          break;
        }
      }
    }
    if (by != 0) {
      std::string what = d->first == d->last
                             ? code_point_name(d->first)
                             : "all of " + code_point_name(d->first) + ".." + code_point_name(d->last);
      found.push_back({d->line, what + " is defined again on line " + std::to_string(by) +
                                    ", so this line has no effect"});
    }
    if (d->symbol) next_symbol[d->first] = d->line;
    else later_ranges.push_back(&*d);
  }
  std::reverse(found.begin(), found.end());
  for (const auto& [line, text] : found) add(file.name, line, text);
}
