// The converter's command line and run.
#pragma once

#include "common/output.h"

// Reads the options (loading map files as they are named), opens the input
// and converts it. Returns the exit status; every error ends the run
// through a report.
int runemap_run(int argc, char** argv, Output& out);

[[noreturn]] void show_usage();
