/*
 * Both entry points decode through an InputBuffer into a TableSink. A Converter keeps its buffer,
 * sink and DecoderState across feed calls, so a UTF-7 run cut between pieces goes on in the next
 * one. finish decodes what is left and flushes, and next_input resets all three before the next
 * input.
 */
#include "runemap/converter.h"

#include <unistd.h>

#include "common/fd_io.h"

namespace {

long read_fd(void* context, unsigned char* buffer, std::size_t size) {
  return read_some(*static_cast<int*>(context), buffer, size);
}

}  // namespace

void convert_fd(int fd, const char* name, InputEncoding encoding, const OutputTables& tables,
                Output& out, NoteSettings notes) {
  InputBuffer in({read_fd, &fd, isatty(fd) == 1});
  TableSink sink(tables, out, name, notes);
  decode(in, encoding, sink);
}

Converter::Converter(const OutputTables& tables, InputEncoding encoding, Output& out,
                     NoteSettings notes, const char* input_name)
    : encoding_(encoding), out_(out), sink_(tables, out, input_name, notes) {}

void Converter::feed(const unsigned char* bytes, std::size_t length) {
  // append can take fewer bytes than offered, so decoding after each append frees room before the
  // rest is appended.
  while (length > 0) {
    std::size_t taken = in_.append(bytes, length);
    bytes += taken;
    length -= taken;
    decode(in_, encoding_, sink_, state_);
  }
}

void Converter::finish() {
  in_.finish();
  decode(in_, encoding_, sink_, state_);
  out_.flush();
}

void Converter::next_input(const char* name) {
  in_.restart({});
  state_ = DecoderState();
  sink_.restart(name);
}
