// runeform's command line and run.
#pragma once

#include "common/output.h"

// Reads the options and numbers and writes the lines they ask for. Returns
// the exit status; every error is thrown as a Failure.
int runeform_run(int argc, char** argv, Output& out);
