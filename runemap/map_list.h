// The list of the ready maps that `runemap -l` writes.
#pragma once

#include <string>

#include "common/output.h"

// Writes to `out` one line for each map file in `directory` (the regular
// files whose names end in ".map", sorted as a person reads them: ".map"
// left out, numbers by value, case ignored): the name, padded to a column,
// and the first line of the file when it is a comment, without its '#' and
// without the name and ':' with which a ready map's header begins; then the
// line "Map directory: <directory>", the directory with symbolic links and
// ".." resolved, ending in '/'. A directory that cannot be read is reported
// with fatal.
void list_maps(Output& out, const std::string& directory);
