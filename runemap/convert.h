// One input converted: decoded by the chosen decoder and written through
// the output tables.
#pragma once

#include "runemap/output_tables.h"
#include "runemap/runemap.h"

// Reads `fd` to its end; `name` names it in note lines. A terminal is read
// a line at a time.
void convert(int fd, const char* name, InputEncoding encoding, OutputTables& tables);
