// Where map files named in the backslash form live on this platform.
#pragma once

#include <string>

// The installed map directory: share/runemap/ of the installation, found
// from the program's own location (bin/../share/runemap/), with a final '/'.
std::string installed_map_dir();

// The native form of a map file name that contains a backslash: a leading
// "c:\runes\" (in any case) becomes the installed map directory and every
// other backslash a '/'.
std::string native_map_path(const char* name);
