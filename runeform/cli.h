// runeform's command line and run.
#pragma once

// Reads the options and numbers and writes the lines they ask for. Returns
// the exit status; every error ends the run through a report.
int runeform_run(int argc, char** argv);
