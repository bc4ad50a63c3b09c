#include "runemap/convert.h"

#include <unistd.h>

#include "common/fd_io.h"
#include "runemap/input_buffer.h"
#include "runemap/mixed_decoder.h"
#include "runemap/utf7_decoder.h"
#include "runemap/utf8_decoder.h"

namespace {

long read_fd(void* context, unsigned char* buffer, std::size_t size) {
  return read_some(*static_cast<int*>(context), buffer, size);
}

}  // namespace

void convert(int fd, const char* name, const Options& options, OutputTables& tables,
             UnmappedTally* tally) {
  InputBuffer in({read_fd, &fd, isatty(fd) == 1});
  TableSink sink(tables, name, options.warnings, tally);
  switch (options.encoding) {
    case ENC_UTF7: decode_utf7(in, sink); break;
    case ENC_MIXED: decode_mixed(in, sink); break;
    default: decode_utf8(in, sink); break;
  }
}
