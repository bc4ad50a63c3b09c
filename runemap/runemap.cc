#include "runemap/runemap.h"

#include <cstdarg>

#include "common/diag.h"

InputEncoding encoding = ENC_NONE;
bool verbose = false;
bool warnings = false;
int input_stream = -1;
const char* input_name = "(stdin)";

void fatal_at_line(const char* file_name, long line_no, const char* format, ...) {
  ReportText where;
  where.add("in file \"%s\", line %li: ", file_name ? file_name : "(null)", line_no);
  va_list args;
  va_start(args, format);
  fatal_v(where.text(), format, args);
}
