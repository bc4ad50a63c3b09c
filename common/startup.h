// What both programs do first: the reserve against an exhausted heap, the
// program name for reports, reports that hand on the output written so far,
// and SIGPIPE taken over (see common/output.h).
#pragma once

void start_program(const char* invocation_path);
