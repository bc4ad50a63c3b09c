/*
 * Keeps the global line counter and connects the template scanner to the process input: reads come
 * from input_stream, retried after EINTR, refills stop at newlines when it is a terminal, and
 * decode_input runs a TableSink in the chosen encoding.
 */
#include "runemap/scanner.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/diag.h"
#include "common/output.h"
#include "runemap/table_sink.h"

std::uint32_t line_number = 1;

void scanner_fatal(const char* message) {
  ReportText report;
  report.add("%s\n", message);
  report.finish(2);
}

namespace {

long read_fd(void* context, unsigned char* buffer, std::size_t size) {
  int fd = *static_cast<int*>(context);
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    // Only an interrupted read is retried; other failures return -1, which refill treats as fatal.
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

int decode_input() {
  // Allocated directly: its failure is the scanner's own, not "Out of memory".
  auto* buffer = static_cast<unsigned char*>(std::malloc(SCAN_BUFFER_SIZE + 2));
  if (buffer == nullptr) scanner_fatal("out of dynamic memory in yy_create_buffer()");
  ScanSource source{read_fd, &input_stream, isatty(input_stream) == 1};
  TableSink sink;
  Scanner<TableSink> scanner(source, sink, buffer);
  scanner.run(encoding);
  return 0;
}
