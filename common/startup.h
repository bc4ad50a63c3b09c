// What both programs share around their run: the program name for reports,
// standard output and the notes on standard error as an Output, SIGPIPE
// taken over, and a failed run reported after the output written so far.
//
// SIGPIPE is ignored by the process (so that a lost reader of the notes
// cannot end it). A closed standard output ends the process by SIGPIPE as
// it would have, when the parent left SIGPIPE at its default and not
// blocked; otherwise it is reported as "Writing output: Broken pipe".
#pragma once

#include "common/output.h"

// Sets the program name and takes over SIGPIPE. Called once at start-up.
void start_program(const char* invocation_path);

// Runs `run(out)` with an Output on standard output and standard error;
// returns its status, or reports its Failure (after flushing the output so
// far) and returns the failure's status.
int run_with_stdio(int (*run)(int argc, char** argv, Output& out), int argc, char** argv);
