/*
 * Converts one open file descriptor: an InputBuffer pulls its bytes through read_fd, and decode
 * hands each character to a TableSink over the output tables.
 */
#include "runemap/convert.h"

#include <unistd.h>

#include "common/fd_io.h"
#include "runemap/decode.h"
#include "runemap/input_buffer.h"

namespace {

// The context is the address of convert's fd parameter, which outlives the decode that uses it.
long read_fd(void* context, unsigned char* buffer, std::size_t size) {
  return read_some(*static_cast<int*>(context), buffer, size);
}

}  // namespace

void convert(int fd, const char* name, const Options& options, OutputTables& tables,
             UnmappedTally* tally) {
  InputBuffer in({read_fd, &fd, isatty(fd) == 1});
  TableSink sink(tables, name, options.warnings, tally);
  decode(in, options.encoding, sink);
}
