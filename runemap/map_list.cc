#include "runemap/map_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/diag.h"
#include "common/output.h"

namespace fs = std::filesystem;

namespace {

bool is_blank(char c) { return std::strchr(" \t\n\v\f\r", c) != nullptr && c != '\0'; }

// What the map `name` in `directory` says it is for: its first line, when
// that is a comment, without "#", blanks and a leading "<name>:".
std::string summary(const fs::path& directory, const std::string& name) {
  char line[2048] = "";
  std::FILE* f = std::fopen((directory / name).c_str(), "r");
  if (f == nullptr) return "";
  if (std::fgets(line, sizeof line, f) == nullptr) line[0] = '\0';
  std::fclose(f);
  std::string text = line;
  while (!text.empty() && is_blank(text.back())) text.pop_back();
  std::size_t at = 0;
  while (at < text.size() && is_blank(text[at])) ++at;
  if (at == text.size() || text[at] != '#') return "";
  ++at;
  while (at < text.size() && is_blank(text[at])) ++at;
  if (text.compare(at, name.size() + 1, name + ":") == 0) {
    at += name.size() + 1;
    while (at < text.size() && is_blank(text[at])) ++at;
  }
  return text.substr(at);
}


bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names in the order a person reads them: the ".map" left aside, so that a
// name comes before its longer forms (cp437 before cp437-translit); runs of
// digits by their value (iso8859-2 before iso8859-13); letters without
// regard to case. Names equal that way keep their byte order.
bool reads_before(const std::string& a, const std::string& b) {
  const std::string_view x(a.data(), a.size() - 4), y(b.data(), b.size() - 4);
  std::size_t i = 0, j = 0;
  while (i < x.size() && j < y.size()) {
    if (is_digit(x[i]) && is_digit(y[j])) {
      std::size_t i0 = i, j0 = j;
      while (i0 < x.size() && x[i0] == '0') ++i0;  // leading zeros add nothing
      while (j0 < y.size() && y[j0] == '0') ++j0;
      std::size_t i1 = i0, j1 = j0;
      while (i1 < x.size() && is_digit(x[i1])) ++i1;
      while (j1 < y.size() && is_digit(y[j1])) ++j1;
      if (i1 - i0 != j1 - j0) return i1 - i0 < j1 - j0;  // fewer digits, smaller
      int order = x.substr(i0, i1 - i0).compare(y.substr(j0, j1 - j0));
      if (order != 0) return order < 0;
      i = i1;
      j = j1;
      continue;
    }
    if (lower(x[i]) != lower(y[j])) return static_cast<unsigned char>(lower(x[i])) <
                                           static_cast<unsigned char>(lower(y[j]));
    ++i;
    ++j;
  }
  if ((i == x.size()) != (j == y.size())) return i == x.size();
  return a < b;
}

}  // namespace

void list_maps(Output& out, const std::string& directory) {
  auto write_text = [&out](const std::string& text) { out.put(text.data(), text.size()); };
  std::error_code error;
  std::vector<std::string> names;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    std::error_code ignored;
    if (name.size() > 4 && name.ends_with(".map") && it->is_regular_file(ignored))
      names.push_back(name);
  }
  if (error) fatal("Reading directory \"%s\": %s\n", directory.c_str(), error.message().c_str());
  std::sort(names.begin(), names.end(), reads_before);

  std::size_t width = 0;
  for (const std::string& name : names) width = std::max(width, name.size());
  for (const std::string& name : names) {
    std::string about = summary(directory, name);
    write_text(name);
    if (!about.empty()) {
      out.fill(' ', width + 2 - name.size());
      write_text(about);
    }
    out.byte('\n');
  }
  fs::path shown = fs::weakly_canonical(directory, error);
  std::string dir = error ? directory : shown.string();
  if (dir.empty() || dir.back() != '/') dir += '/';
  write_text("Map directory: " + dir + "\n");
}
