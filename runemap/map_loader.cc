#include "runemap/map_loader.h"

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "common/diag.h"
#include "common/number.h"
#include "common/output.h"
#include "runemap/map_path.h"

namespace {

std::FILE* open_for_reading(const char* name) { return std::fopen(name, "r"); }

MapOpener map_opener = open_for_reading;

// Opens `name` as written and then, for a name with a backslash, as its
// native path; *opened is the name tried last, which reports and traces
// give.
std::FILE* open_as_written_or_native(const std::string& name, std::string* opened) {
  *opened = name;
  std::FILE* stream = map_opener(name.c_str());
  if (stream != nullptr || name.find('\\') == std::string::npos) return stream;
  *opened = native_map_path(name.c_str());
  return map_opener(opened->c_str());
}

// One map file being read: its current line, with `pos` on the next
// character to read. A line is done with (texts copied by the tables, an
// include name copied) before the next one is read.
struct MapReader {
  std::FILE* stream;
  const char* file;
  long line = 0;
  char text[MAX_MAP_LINE + 1];
  std::size_t pos = 0;
  char word[MAX_MAP_LINE + 1];

  MapLine where() const { return {file, line}; }

  void skip_white_space() {
    while (is_white_space(static_cast<unsigned char>(text[pos]))) ++pos;
  }

  // The next line that is neither blank nor a comment, with pos on its
  // first significant character; false at the end of the file.
  bool next_line() {
    for (;;) {
      if (std::fgets(text, sizeof text, stream) == nullptr) {
        if (std::ferror(stream)) fatal("Reading file \"%s\": %s\n", file, std::strerror(errno));
        return false;
      }
      ++line;
      std::size_t end = std::strlen(text);
      while (end > 0 && is_white_space(static_cast<unsigned char>(text[end - 1]))) text[--end] = '\0';
      pos = 0;
      skip_white_space();
      if (text[pos] != '#' && text[pos] != '\0') return true;
    }
  }

  CodePoint number() {
    skip_white_space();
    const char* p = text + pos;
    int base = 10;
    if (((p[0] == 'U' || p[0] == 'u') && p[1] == '+') ||
        (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) {
      base = 16;
      pos += 2;
    } else if (p[0] == '0') {
      base = 8;
    }
    std::uint32_t value;
    std::size_t used = scan_number(text + pos, base, &value);
    if (used == 0) fatal("Missing value in \"%s\", line %li", file, line);
    pos += used;
    skip_white_space();
    return value;
  }

  const char* next_word() {
    skip_white_space();
    std::size_t start = pos;
    while (text[pos] != '\0' && !is_white_space(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos == start) fatal("Missing word in \"%s\", line %li", file, line);
    std::memcpy(word, text + start, pos - start);
    word[pos - start] = '\0';
    skip_white_space();
    return word;
  }

  const char* rest() const { return text + pos; }
};

struct ActionWord {
  const char* word;
  bool any_case;
  MapAction action;
  FormatWidth width;
};
constexpr ActionWord ACTION_WORDS[] = {
    {"#SKIP#", true, ACTION_SKIP, WIDTH_UCHAR},
    {"#ECHO#", true, ACTION_ECHO, WIDTH_UCHAR},
    {"#SPACE#", true, ACTION_SPACE, WIDTH_UCHAR},
    {"uchar", false, ACTION_FORMAT, WIDTH_UCHAR},
    {"unsigned", false, ACTION_FORMAT, WIDTH_UNSIGNED},
    {"ulong", false, ACTION_FORMAT, WIDTH_ULONG},
};

void read_range_line(MapReader& r, Tables& tables) {
  ++r.pos;  // the letter D
  CodePoint first = r.number();
  CodePoint last = r.number();
  const char* word = r.next_word();
  for (const ActionWord& a : ACTION_WORDS) {
    if (a.any_case ? strcasecmp(word, a.word) != 0 : std::strcmp(word, a.word) != 0) continue;
    define_range(tables, r.where(), first, last, a.action, a.width,
                 a.action == ACTION_FORMAT ? r.rest() : nullptr);
    return;
  }
  fatal_at_line(r.where(), "Illegal action \"%s\"", word);
}

}  // namespace

MapOpener set_map_opener(MapOpener opener) {
  MapOpener previous = map_opener;
  map_opener = opener ? opener : open_for_reading;
  return previous;
}

const char* file_name_part(const char* path) {
  const char* part = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') part = p + 1;
  return part;
}

std::string directory_part(const std::string& path) {
  return path.substr(0, static_cast<std::size_t>(file_name_part(path.c_str()) - path.c_str()));
}

namespace {

// The -v trace: "Begin <file>" and "End <file>", among the notes.
void trace(const char* what, const std::string& file) {
  std::string line = std::string(what) + " " + file + "\n";
  notes_write(line.data(), line.size());
}

}  // namespace

void load_map_file(Tables& tables, const char* path, const char* default_dir, int depth,
                   bool verbose) {
  if (depth > MAX_MAP_DEPTH) fatal("File \"%s\": nesting too deep", path);
  if (*path == '\0') fatal("Opening file \"\": empty map file name\n");
  // A bare name is looked for as written, in the include directory, and
  // then in the map directory.
  std::string file;
  std::FILE* stream = open_as_written_or_native(path, &file);
  if (stream == nullptr && file_name_part(path) == path) {
    stream = open_as_written_or_native(std::string(default_dir) + path, &file);
    if (stream == nullptr && std::strcmp(default_dir, DEFAULT_MAP_DIR) != 0)
      stream = open_as_written_or_native(std::string(DEFAULT_MAP_DIR) + path, &file);
  }
  if (stream == nullptr) fatal("Opening file \"%s\": %s\n", file.c_str(), std::strerror(errno));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(stream, std::fclose);
  if (verbose) trace("Begin", file);

  std::string include_dir = directory_part(file);
  if (include_dir.empty()) include_dir = default_dir;
  auto reader = std::make_unique<MapReader>();
  MapReader& r = *reader;
  r.stream = stream;
  r.file = file.c_str();
  while (r.next_line()) {
    switch (r.text[r.pos]) {
      case 'D':
      case 'd':
        read_range_line(r, tables);
        break;
      case 'I':
      case 'i': {
        ++r.pos;
        std::string name = r.next_word();
        load_map_file(tables, name.c_str(), include_dir.c_str(), depth + 1, verbose);
        break;
      }
      default: {
        CodePoint code_point = r.number();
        define_symbol(tables, r.where(), code_point, r.rest());
        break;
      }
    }
  }
  closer.reset();
  if (verbose) trace("End", file);
}
