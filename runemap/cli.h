// The converter's command line and run.
#pragma once

// Reads the options (loading map files as they are named), opens the input
// and converts it. Returns the exit status; every error ends the process.
int runemap_main(int argc, char** argv);

[[noreturn]] void show_usage();
