// Map files: the text format that defines what characters are written as.
//
//   # comment                      (blank lines and comments are counted)
//   0xE4 ae                        symbol line: a number, then the text
//   D U+0300 U+036F #skip#         range line: two numbers and an action
//   d 0x100 0xFFFF unsigned &#%u;  ... or a width word and a template
//   I greek.map                    include line: load another map file
//
// Lines are read in pieces of at most 2047 bytes; a line ends at its first
// NUL. Names use the backslash or '/' as directory separator; a name with a
// backslash that cannot be opened as written is opened as its native path
// (map_path.h). A bare name (no separator) that cannot be opened is looked
// for in the include directory (beside the including file, or "c:\runes\"
// for files named on the command line) and then in the map directory.
// Reports and the -v trace name the file as it was opened (or last tried).
// The opener, the map directory and the trace come from the caller.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "runemap/tables.h"

constexpr int MAX_MAP_DEPTH = 10;
// At most this many map files are loaded into one set of tables, includes
// counted each time: eleven files that each include the next four times
// would otherwise load 4^10 files.
constexpr std::size_t MAX_MAP_FILES = 10000;
// Lines are read in pieces of at most this many bytes.
constexpr std::size_t MAX_MAP_LINE = 2047;

// One map file opened for reading.
class MapStream {
 public:
  virtual ~MapStream() = default;
  // As fgets: at most size - 1 bytes, up to and with a newline, then a NUL.
  // False at the end, or on an error with *error set to its errno value.
  virtual bool read_piece(char* buffer, int size, int* error) = 0;
};

// How the loader opens map file names: the file system, or anything else
// (the fuzz target's memory, a test's table).
class MapOpener {
 public:
  virtual ~MapOpener() = default;
  // The stream, or null with *error set to an errno value.
  virtual std::unique_ptr<MapStream> open(const char* name, int* error) = 0;
};

// Opens names as they are, with fopen.
class FileMapOpener : public MapOpener {
 public:
  std::unique_ptr<MapStream> open(const char* name, int* error) override;
};

// A stream over text in memory, read as a file with those bytes would be.
std::unique_ptr<MapStream> text_map_stream(const char* text, std::size_t length);

// What loading needs besides the tables.
struct MapLoadSettings {
  MapOpener* opener;
  // The installed map directory, with a final '/': bare names are looked
  // for there last, and "c:\runes\" names it.
  std::string map_dir;
  // The -v trace: "Begin <file>\n" and "End <file>\n"; empty: none.
  std::function<void(const std::string& line)> trace;
  // The map files loaded so far into these tables (see MAX_MAP_FILES);
  // null: not counted.
  std::size_t* files_loaded = nullptr;
};

// Loads a map file and everything it includes into `tables`, each
// definition in file order; `depth` counts the includes that led here.
// Every error throws a Failure of kind MAP with the report's message.
void load_map_file(Tables& tables, const char* path, const char* default_dir, int depth,
                   const MapLoadSettings& settings);

// Loads a map given as text (named `name` in reports and traces), as a map
// file named on the command line with that content would be.
void load_map_text(Tables& tables, const char* name, const char* text, std::size_t length,
                   const MapLoadSettings& settings);

// The file name part of a path: what follows its last backslash or '/'.
const char* file_name_part(const char* path);
// The path up to and including its last backslash or '/', or "" when it
// has none.
std::string directory_part(const std::string& path);
