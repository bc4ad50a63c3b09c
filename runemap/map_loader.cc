#include "runemap/map_loader.h"

#include <strings.h>

#include <cerrno>
#include <cstring>

#include "common/diag.h"
#include "common/number.h"
#include "common/xalloc.h"
#include "runemap/map_path.h"
#include "runemap/tables.h"

namespace {

// One line buffer for all nesting levels: a line is done with (texts copied
// by the tables, an include name copied) before the next one is read.
char map_line[2048];
std::size_t map_pos;
char map_word[sizeof map_line + 1];

std::FILE* open_as_written_or_native(const char* name) {
  std::FILE* stream = std::fopen(name, "r");
  if (stream != nullptr || std::strchr(name, '\\') == nullptr) return stream;
  return std::fopen(native_map_path(name).c_str(), "r");
}

MapOpener map_opener = open_as_written_or_native;

void skip_white_space() {
  while (is_white_space(static_cast<unsigned char>(map_line[map_pos]))) ++map_pos;
}

// The next line that is neither blank nor a comment, with map_pos on its
// first significant character; false at the end of the file.
bool next_map_line(std::FILE* stream, const char* file, long* line_count) {
  for (;;) {
    if (std::fgets(map_line, sizeof map_line, stream) == nullptr) {
      if (std::ferror(stream))
        fatal("Reading file \"%s\": %s\n", file, std::strerror(errno));
      return false;
    }
    ++*line_count;
    std::size_t end = std::strlen(map_line);
    while (end > 0 && is_white_space(static_cast<unsigned char>(map_line[end - 1])))
      map_line[--end] = '\0';
    map_pos = 0;
    skip_white_space();
    if (map_line[map_pos] != '#' && map_line[map_pos] != '\0') return true;
  }
}

CodePoint read_map_number(const char* file, long line) {
  skip_white_space();
  const char* p = map_line + map_pos;
  int base = 10;
  if (((p[0] == 'U' || p[0] == 'u') && p[1] == '+') ||
      (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) {
    base = 16;
    map_pos += 2;
  } else if (p[0] == '0') {
    base = 8;
  }
  std::uint32_t value;
  std::size_t used = scan_number(map_line + map_pos, base, &value);
  if (used == 0) fatal("Missing value in \"%s\", line %li", file, line);
  map_pos += used;
  skip_white_space();
  return value;
}

const char* read_map_word(const char* file, long line) {
  skip_white_space();
  std::size_t start = map_pos;
  while (map_line[map_pos] != '\0' &&
         !is_white_space(static_cast<unsigned char>(map_line[map_pos])))
    ++map_pos;
  if (map_pos == start) fatal("Missing word in \"%s\", line %li", file, line);
  std::memcpy(map_word, map_line + start, map_pos - start);
  map_word[map_pos - start] = '\0';
  skip_white_space();
  return map_word;
}

void read_range_line(const char* file, long line) {
  ++map_pos;  // the letter D
  CodePoint first = read_map_number(file, line);
  CodePoint last = read_map_number(file, line);
  const char* word = read_map_word(file, line);
  const char* rest = map_line + map_pos;
  if (strcasecmp(word, "#SKIP#") == 0)
    define_range(file, line, first, last, ACTION_SKIP, WIDTH_UCHAR, nullptr);
  else if (strcasecmp(word, "#ECHO#") == 0)
    define_range(file, line, first, last, ACTION_ECHO, WIDTH_UCHAR, nullptr);
  else if (strcasecmp(word, "#SPACE#") == 0)
    define_range(file, line, first, last, ACTION_SPACE, WIDTH_UCHAR, nullptr);
  else if (std::strcmp(word, "uchar") == 0)
    define_range(file, line, first, last, ACTION_FORMAT, WIDTH_UCHAR, rest);
  else if (std::strcmp(word, "unsigned") == 0)
    define_range(file, line, first, last, ACTION_FORMAT, WIDTH_UNSIGNED, rest);
  else if (std::strcmp(word, "ulong") == 0)
    define_range(file, line, first, last, ACTION_FORMAT, WIDTH_ULONG, rest);
  else
    fatal_at_line(file, line, "Illegal action \"%s\"", word);
}

}  // namespace

MapOpener set_map_opener(MapOpener opener) {
  MapOpener previous = map_opener;
  map_opener = opener ? opener : open_as_written_or_native;
  return previous;
}

const char* file_name_part(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

char* directory_part(const char* path) {
  const char* name = file_name_part(path);
  if (name == path) return nullptr;
  char* dir = static_cast<char*>(xalloc(static_cast<std::size_t>(name - path) + 1));
  std::memcpy(dir, path, static_cast<std::size_t>(name - path));
  dir[name - path] = '\0';
  return dir;
}

void load_map_file(const char* path, const char* default_dir, int depth) {
  if (depth > MAX_MAP_DEPTH) fatal("File \"%s\": nesting too deep", path);
  const char* file = path;
  std::FILE* stream = map_opener(file);
  if (stream == nullptr && file_name_part(path) == path) {
    std::size_t dir_length = std::strlen(default_dir);
    std::size_t path_length = std::strlen(path);
    char* joined = static_cast<char*>(xalloc(dir_length + path_length + 1));
    std::memcpy(joined, default_dir, dir_length);
    std::memcpy(joined + dir_length, path, path_length + 1);
    file = joined;
    stream = map_opener(file);
  }
  if (stream == nullptr) fatal("Opening file \"%s\": %s\n", file, std::strerror(errno));
  if (verbose) std::fprintf(stderr, "Begin %s\n", file);

  const char* include_dir = directory_part(file);
  if (include_dir == nullptr) include_dir = default_dir;
  long line = 0;
  while (next_map_line(stream, file, &line)) {
    switch (map_line[map_pos]) {
      case 'D':
      case 'd':
        read_range_line(file, line);
        break;
      case 'I':
      case 'i': {
        ++map_pos;
        char* name = xstrdup(read_map_word(file, line));
        load_map_file(name, include_dir, depth + 1);
        break;
      }
      default: {
        CodePoint code_point = read_map_number(file, line);
        define_symbol(file, line, code_point, map_line + map_pos);
        break;
      }
    }
  }
  std::fclose(stream);
  if (verbose) std::fprintf(stderr, "End %s\n", file);
}
