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
#pragma once

#include <cstdio>
#include <string>

#include "runemap/tables.h"

constexpr int MAX_MAP_DEPTH = 10;
// Lines are read in pieces of at most this many bytes.
constexpr std::size_t MAX_MAP_LINE = 2047;

// Loads a map file and everything it includes into `tables`, each
// definition in file order; `depth` counts the includes that led here, and
// `verbose` traces each file on standard error. Every error ends the run.
void load_map_file(Tables& tables, const char* path, const char* default_dir, int depth,
                   bool verbose);

// How the loader opens one map file name: a stream, or null with errno set.
// The default opens the name as it is.
using MapOpener = std::FILE* (*)(const char* name);
MapOpener set_map_opener(MapOpener opener);

// The file name part of a path: what follows its last backslash or '/'.
const char* file_name_part(const char* path);
// The path up to and including its last backslash or '/', or "" when it
// has none.
std::string directory_part(const std::string& path);
