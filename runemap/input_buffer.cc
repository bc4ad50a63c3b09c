#include "runemap/input_buffer.h"

#include <cstring>
#include <cstdlib>

#include <algorithm>
#include <new>
#include <string>

#include "common/failure.h"

void input_fatal(const char* message) {
  throw Failure{FailureKind::INPUT, std::string(message) + "\n", true};
}

InputBuffer::InputBuffer(InputSource source) : source_(source) {
  // Allocated directly: its failure is the decoder's own, not "Out of memory".
  data_.reset(static_cast<unsigned char*>(std::malloc(INPUT_BUFFER_SIZE)));
  if (!data_) input_fatal("out of dynamic memory in yy_create_buffer()");
}

InputBuffer::InputBuffer() {
  data_.reset(static_cast<unsigned char*>(std::malloc(INPUT_BUFFER_SIZE)));
  if (!data_) throw std::bad_alloc();
}

std::size_t InputBuffer::append(const unsigned char* bytes, std::size_t n) {
  unsigned char* buffer = data_.get();
  std::size_t pending = end - pos;
  std::memmove(buffer, buffer + pos, pending);
  pos = 0;
  end = pending;
  std::size_t k = std::min(n, INPUT_BUFFER_SIZE - pending);
  std::memcpy(buffer + end, bytes, k);
  end += k;
  return k;
}

void InputBuffer::Free::operator()(unsigned char* p) const { std::free(p); }

void InputBuffer::refill() {
  unsigned char* buffer = data_.get();
  std::size_t pending = end - pos;
  std::memmove(buffer, buffer + pos, pending);
  pos = 0;
  end = pending;
  // From a terminal a read returns a line, or what was typed before an end
  // of input, and waits for it: the caller flushed the output before.
  long got = source_.read(source_.context, buffer + end, INPUT_BUFFER_SIZE - pending);
  if (got < 0) input_fatal("input in flex scanner failed");
  if (got == 0) at_end = true;
  end += static_cast<std::size_t>(got);
}
