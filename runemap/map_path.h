// Where map files named in the backslash form live on this platform.
#pragma once

#include <string>

// The directory that bare map file names are looked for in.
constexpr char DEFAULT_MAP_DIR[] = "c:\\runes\\";

// The installed map directory, with a final '/': share/runemap/ beside the
// program's own bin/ directory (so that a build tree and any installation
// work), or, where the program cannot find itself, the directory fixed when
// it was built.
std::string installed_map_dir();

// The native form of a map file name that contains a backslash: a leading
// "c:\runes\" (in any case) becomes `map_dir` and every other backslash a
// '/'.
std::string native_map_path(const char* name, const std::string& map_dir);
