#include "common/startup.h"

#include "common/diag.h"
#include "common/output.h"
#include "common/xalloc.h"

void start_program(const char* invocation_path) {
  init_reserve();
  set_program_name(invocation_path);
  set_report_handler(report_after_output);
  output_take_over_sigpipe();
}
