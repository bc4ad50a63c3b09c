// One input converted: decoded by the chosen decoder and written through
// the output tables.
#pragma once

#include "runemap/output_tables.h"
#include "runemap/runemap.h"
#include "runemap/table_sink.h"

// Reads `fd` to its end, from line 1; `name` names it in note lines. A
// terminal is read a line at a time. The characters without a mapping are
// noted as `options` asks (-w) and counted in `tally` unless it is null.
void convert(int fd, const char* name, const Options& options, OutputTables& tables,
             UnmappedTally* tally);
