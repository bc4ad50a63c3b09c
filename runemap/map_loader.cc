/*
 * Loads map files into Tables line by line. Each significant line is a range line (starting D), an
 * include (starting I) or a code point followed by its text. MapStream hides whether lines come
 * from a file or from text in memory, and MapReader holds one line with a cursor into it.
 * load_map_file finds the file, counts it against MAX_MAP_FILES and hands it to read_map; each
 * include calls load_map_file again one level deeper, bounded by MAX_MAP_DEPTH.
 */
#include "runemap/map_loader.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "common/failure.h"
#include "common/number.h"
#include "runemap/map_path.h"

namespace {

// Owns the FILE and closes it when destroyed. Each piece is what fgets gives; at the end it
// returns false with *error untouched, and on a read error it stores errno.
class FileStream : public MapStream {
 public:
  explicit FileStream(std::FILE* f) : f_(f) {}
  ~FileStream() override { std::fclose(f_); }
  bool read_piece(char* buffer, int size, int* error) override {
    if (std::fgets(buffer, size, f_) != nullptr) return true;
    if (std::ferror(f_)) *error = errno;
    return false;
  }

 private:
  std::FILE* f_;
};

// The same piece contract over text in memory, which is not copied and must outlive the stream. A
// piece ends after a newline or at size - 1 bytes: "ab\ncd" gives "ab\n", then "cd", then false.
class TextStream : public MapStream {
 public:
  TextStream(const char* text, std::size_t length) : p_(text), end_(text + length) {}
  bool read_piece(char* buffer, int size, int*) override {
    if (p_ == end_) return false;
    // size - 1 leaves room for the terminating NUL.
    std::size_t most = std::min(static_cast<std::size_t>(end_ - p_), static_cast<std::size_t>(size - 1));
    const void* newline = std::memchr(p_, '\n', most);
    std::size_t n = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - p_) + 1 : most;
    std::memcpy(buffer, p_, n);
    buffer[n] = '\0';
    p_ += n;
    return true;
  }

 private:
  const char* p_;
  const char* end_;
};

// Opens `name` as written and then, for a name with a backslash that does
// not exist as written, as its native path; *opened is the name tried
// last, which reports and traces give.
std::unique_ptr<MapStream> open_as_written_or_native(const std::string& name, std::string* opened,
                                                     const MapLoadSettings& settings, int* error) {
  *opened = name;
  // Only a name that was not found and contains a backslash is tried again; other errors are
  // returned as they are.
  std::unique_ptr<MapStream> stream = settings.opener->open(name.c_str(), error);
  if (stream || *error != ENOENT || name.find('\\') == std::string::npos) return stream;
  *opened = native_map_path(name.c_str(), settings.map_dir);
  return settings.opener->open(opened->c_str(), error);
}

// One map file being read: its current line, with `pos` on the next
// character to read. A line is done with (texts copied by the tables, an
// include name copied) before the next one is read.
struct MapReader {
  MapStream* stream;
  const char* file;
  long line = 0;
  // Holds one piece. A line longer than the array can take is read in several pieces, and each
  // piece is numbered as its own line.
  char text[MAX_MAP_LINE + 1];
  std::size_t pos = 0;
  // Holds the latest word from next_word; the next call overwrites it.
  char word[MAX_MAP_LINE + 1];

  MapLine where() const { return {file, line}; }

  void skip_white_space() {
    while (is_white_space(static_cast<unsigned char>(text[pos]))) ++pos;
  }

  // The next line that is neither blank nor a comment, with pos on its
  // first significant character; false at the end of the file.
  bool next_line() {
    for (;;) {
      int error = 0;
      // A false return with error 0 is the end of the file; with an error set, the failure is
      // reported with fail.
      if (!stream->read_piece(text, sizeof text, &error)) {
        if (error != 0)
          fail(FailureKind::MAP, "Reading file \"%s\": %s\n", file, std::strerror(error));
        return false;
      }
      ++line;
      std::size_t end = std::strlen(text);
      while (end > 0 && is_white_space(static_cast<unsigned char>(text[end - 1]))) text[--end] = '\0';
      pos = 0;
      skip_white_space();
      // Blank lines and lines whose first significant character is '#' are skipped.
      if (text[pos] != '#' && text[pos] != '\0') return true;
    }
  }

  CodePoint number() {
    skip_white_space();
    const char* p = text + pos;
    int base = 10;
    // U+, u+, 0x or 0X mean hexadecimal; any other leading 0 means octal; otherwise decimal. "0x41
    // A" gives 65 with pos left on 'A'. "0x" with no digits after it is reported as a missing
    // value.
    if (((p[0] == 'U' || p[0] == 'u') && p[1] == '+') ||
        (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))) {
      base = 16;
      pos += 2;
    } else if (p[0] == '0') {
      base = 8;
    }
    std::uint32_t value;
    std::size_t used = scan_number(text + pos, base, &value);
    if (used == 0) fail(FailureKind::MAP, "Missing value in \"%s\", line %li", file, line);
    pos += used;
    skip_white_space();
    return value;
  }

  // Takes the longest run of non-white characters from pos on; none at all is reported with fail.
  const char* next_word() {
    skip_white_space();
    std::size_t start = pos;
    while (text[pos] != '\0' && !is_white_space(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos == start) fail(FailureKind::MAP, "Missing word in \"%s\", line %li", file, line);
    std::memcpy(word, text + start, pos - start);
    word[pos - start] = '\0';
    skip_white_space();
    return word;
  }

  // Points into `text`, so it is valid only until the next line is read.
  const char* rest() const { return text + pos; }
};

struct ActionWord {
  const char* word;
  bool any_case;
  MapAction action;
  FormatWidth width;
};
// The #...# words match in any case and take nothing more from the line. The width words match
// only in lower case, and the rest of the line becomes their template. The first word that matches
// wins.
constexpr ActionWord ACTION_WORDS[] = {
    {"#SKIP#", true, ACTION_SKIP, WIDTH_UCHAR},
    {"#ECHO#", true, ACTION_ECHO, WIDTH_UCHAR},
    {"#SPACE#", true, ACTION_SPACE, WIDTH_UCHAR},
    {"#UTF8#", true, ACTION_UTF8, WIDTH_UCHAR},
    {"uchar", false, ACTION_FORMAT, WIDTH_UCHAR},
    {"unsigned", false, ACTION_FORMAT, WIDTH_UNSIGNED},
    {"ulong", false, ACTION_FORMAT, WIDTH_ULONG},
};

void read_range_line(MapReader& r, Tables& tables) {
  // The line has the form "D first last action [template]".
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
  fail_at_line(r.where(), "Illegal action \"%s\"", word);
}

}  // namespace

std::unique_ptr<MapStream> FileMapOpener::open(const char* name, int* error) {
  std::FILE* f = std::fopen(name, "r");
  if (f == nullptr) {
    *error = errno;
    return nullptr;
  }
  return std::make_unique<FileStream>(f);
}

std::unique_ptr<MapStream> text_map_stream(const char* text, std::size_t length) {
  return std::make_unique<TextStream>(text, length);
}

// Both '\\' and '/' count as separators: "a/b\\c.map" gives "c.map". A path with no separator is
// returned as the same pointer, which load_map_file uses to spot a bare name.
const char* file_name_part(const char* path) {
  const char* part = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') part = p + 1;
  return part;
}

// The prefix up to and including the last separator: "maps/x.map" gives "maps/", and a bare name
// gives "". Keeping the separator lets callers join a directory and a name by simple
// concatenation.
std::string directory_part(const std::string& path) {
  return path.substr(0, static_cast<std::size_t>(file_name_part(path.c_str()) - path.c_str()));
}

namespace {

void read_map(Tables& tables, MapStream& stream, const std::string& file,
              const std::string& include_dir, int depth, const MapLoadSettings& settings) {
  if (settings.trace) settings.trace("Begin " + file + "\n");
  // On the heap, which keeps the two line arrays of each nested include off the stack.
  auto reader = std::make_unique<MapReader>();
  MapReader& r = *reader;
  r.stream = &stream;
  r.file = file.c_str();
  while (r.next_line()) {
    // The first significant character picks the kind of line, in either case for D and I; anything
    // else must start with a number.
    switch (r.text[r.pos]) {
      case 'D':
      case 'd':
        read_range_line(r, tables);
        break;
      case 'I':
      case 'i': {
        ++r.pos;
        std::string name = r.next_word();
        // The count is checked before the include is opened, so going over the limit is reported
        // at this include line rather than inside the included file.
        if (settings.files_loaded && *settings.files_loaded >= MAX_MAP_FILES)
          fail_at_line(r.where(), "Too many map files: more than %zu loaded", MAX_MAP_FILES);
        // Names in the included file are looked up relative to this file's directory.
        load_map_file(tables, name.c_str(), include_dir.c_str(), depth + 1, settings);
        break;
      }
      default: {
        CodePoint code_point = r.number();
        define_symbol(tables, r.where(), code_point, r.rest());
        break;
      }
    }
  }
}

}  // namespace

void load_map_file(Tables& tables, const char* path, const char* default_dir, int depth,
                   const MapLoadSettings& settings) {
  // The file named first is at depth 0, and each include adds one level.
  if (depth > MAX_MAP_DEPTH) fail(FailureKind::MAP, "File \"%s\": nesting too deep", path);
  if (*path == '\0') fail(FailureKind::MAP, "Opening file \"\": empty map file name\n");
  // A bare name that does not exist as written is looked for in the
  // include directory, and then in the map directory.
  std::string file;
  int error = 0;
  std::unique_ptr<MapStream> stream = open_as_written_or_native(path, &file, settings, &error);
  // Only a bare name that was not found is looked up again: first in default_dir, then in
  // DEFAULT_MAP_DIR unless that is the same string. For "ascii.map" with default_dir "maps/", the
  // tries are "ascii.map", then "maps/ascii.map", then DEFAULT_MAP_DIR with "ascii.map" appended.
  // The report names the last path tried.
  if (!stream && error == ENOENT && file_name_part(path) == path) {
    stream = open_as_written_or_native(std::string(default_dir) + path, &file, settings, &error);
    if (!stream && error == ENOENT && std::strcmp(default_dir, DEFAULT_MAP_DIR) != 0)
      stream = open_as_written_or_native(std::string(DEFAULT_MAP_DIR) + path, &file, settings,
                                         &error);
  }
  if (!stream) fail(FailureKind::MAP, "Opening file \"%s\": %s\n", file.c_str(), std::strerror(error));
  // Counted only after a successful open, and only when the caller passed a counter.
  if (settings.files_loaded && ++*settings.files_loaded > MAX_MAP_FILES)
    fail(FailureKind::MAP, "File \"%s\": too many map files: more than %zu loaded", path,
         MAX_MAP_FILES);
  std::string include_dir = directory_part(file);
  // A bare name found as written is in the current directory; its includes then use default_dir.
  if (include_dir.empty()) include_dir = default_dir;
  read_map(tables, *stream, file, include_dir, depth, settings);
  // The file is closed before the End trace is written.
  stream.reset();
  if (settings.trace) settings.trace("End " + file + "\n");
}

// Loads map text held in memory at depth 0. `name` gives reports their file name and includes
// their directory, and no file is counted here.
void load_map_text(Tables& tables, const char* name, const char* text, std::size_t length,
                   const MapLoadSettings& settings) {
  std::unique_ptr<MapStream> stream = text_map_stream(text, length);
  std::string include_dir = directory_part(name);
  if (include_dir.empty()) include_dir = DEFAULT_MAP_DIR;
  read_map(tables, *stream, name, include_dir, 0, settings);
  if (settings.trace) settings.trace(std::string("End ") + name + "\n");
}
