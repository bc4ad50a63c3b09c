#include "runemap/input_buffer.h"

#include <cassert>
#include <cstring>
#include <cstdlib>

#include <algorithm>
#include <new>
#include <string>

#include "common/failure.h"

void input_fatal(const char* message) {
  throw Failure{FailureKind::INPUT, std::string(message) + "\n", true};
}

namespace {

unsigned char* page_aligned_storage() {
  return static_cast<unsigned char*>(std::aligned_alloc(INPUT_READ_AT, INPUT_BUFFER_SIZE));
}

}  // namespace

InputBuffer::InputBuffer(InputSource source) : source_(source) {
  // Allocated directly: its failure is the decoder's own, not "Out of memory".
  data_.reset(page_aligned_storage());
  if (!data_) input_fatal("out of dynamic memory in yy_create_buffer()");
}

InputBuffer::InputBuffer() {
  data_.reset(page_aligned_storage());
  if (!data_) throw std::bad_alloc();
}

void InputBuffer::keep_pending() {
  unsigned char* buffer = data_.get();
  std::size_t pending = end - pos;
  // A token needs at most INPUT_PENDING_MAX bytes after its first: more are
  // never kept (see have and decidable).
  assert(pending <= INPUT_PENDING_MAX);
  std::memmove(buffer + INPUT_READ_AT - pending, buffer + pos, pending);
  pos = INPUT_READ_AT - pending;
  end = INPUT_READ_AT;
}

std::size_t InputBuffer::append(const unsigned char* bytes, std::size_t n) {
  keep_pending();
  std::size_t k = std::min(n, INPUT_READ_SIZE);
  std::memcpy(data_.get() + end, bytes, k);
  end += k;
  return k;
}

void InputBuffer::Free::operator()(unsigned char* p) const { std::free(p); }

void InputBuffer::refill() {
  keep_pending();
  // From a terminal a read returns a line, or what was typed before an end
  // of input, and waits for it: the caller flushed the output before.
  long got = source_.read(source_.context, data_.get() + end, INPUT_READ_SIZE);
  if (got < 0) input_fatal("input in flex scanner failed");
  if (got == 0) at_end = true;
  end += static_cast<std::size_t>(got);
}
