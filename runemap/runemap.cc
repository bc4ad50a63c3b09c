/*
 * Puts the file and line in front of a map-file report, printing "(null)" for a null file, then
 * hands the caller's format and arguments to fatal_v.
 */
#include "runemap/runemap.h"

#include <cstdarg>

#include "common/diag.h"

void fatal_at_line(MapLine where, const char* format, ...) {
  ReportText place;
  place.add("in file \"%s\", line %li: ", where.file ? where.file : "(null)", where.line);
  va_list args;
  va_start(args, format);
  fatal_v(place.text(), format, args);
}
