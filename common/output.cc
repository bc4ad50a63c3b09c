/*
 * Converted text and notes each fill a fixed buffer that is handed to its WriteTarget when full or
 * on a flush, notes first. Targets return errno values; only a failed write of converted output is
 * turned into a thrown Failure.
 */
#include "common/output.h"

#include <algorithm>
#include <cstring>

#include "common/failure.h"

namespace {

int append_to_string(void* context, const char* bytes, std::size_t length) {
  static_cast<std::string*>(context)->append(bytes, length);
  return 0;
}

int drop(void*, const char*, std::size_t) { return 0; }

}  // namespace

WriteTarget string_target(std::string* text) { return {append_to_string, text}; }
WriteTarget null_target() { return {drop, nullptr}; }

Output::Output(WriteTarget output, WriteTarget notes)
    : b_(new Buffers), output_(output), notes_(notes) {}  // not zero-filled: a short run touches a page or two

void Output::notes_flush() {
  std::size_t used = b_->notes_used;
  // The count is reset before the write, so a failed notes write loses those notes, frees the
  // buffer, and its error value is ignored.
  b_->notes_used = 0;
  if (used > 0) notes_.write(notes_.context, b_->notes, used);
}

int Output::try_flush() {
  notes_flush();
  std::size_t used = b_->used;
  // Emptied before writing, so after a failure the buffer is empty and the errno value goes back
  // to the caller.
  b_->used = 0;
  return used > 0 ? output_.write(output_.context, b_->data, used) : 0;
}

void Output::flush() {
  if (int error = try_flush()) fail(FailureKind::WRITE, "Writing output: %s", std::strerror(error));
}

void Output::write_through(const char* bytes, std::size_t length) {
  notes_flush();
  std::size_t used = b_->used;
  b_->used = 0;
  int error = 0;
  // Buffered bytes always go out before the given ones, so output order is kept. Both go in one
  // vectored call when the target has write_two. With nothing buffered, only the given bytes are
  // written, and none when length is 0.
  if (used == 0) {
    if (length > 0) error = output_.write(output_.context, bytes, length);
  } else if (output_.write_two != nullptr) {
    error = output_.write_two(output_.context, b_->data, used, bytes, length);
  } else {
    error = output_.write(output_.context, b_->data, used);
    if (error == 0 && length > 0) error = output_.write(output_.context, bytes, length);
  }
  if (error) fail(FailureKind::WRITE, "Writing output: %s", std::strerror(error));
}

template <std::size_t Size, class Flush>
void Output::put_in_pieces(char* data, std::size_t& used, const char* bytes, std::size_t length,
                           Flush flush) {
  while (length > 0) {
    // A full buffer is written out only when more bytes remain. With Size 8, used 6 and 5 bytes: 2
    // are copied, the buffer is written, and 3 follow.
    if (used == Size) flush();
    std::size_t n = std::min(length, Size - used);
    std::memcpy(data + used, bytes, n);
    used += n;
    bytes += n;
    length -= n;
  }
}

void Output::put_slow(const char* bytes, std::size_t length) {
  put_in_pieces<OUTPUT_BUFFER_SIZE>(b_->data, b_->used, bytes, length, [this] { flush(); });
}

void Output::note_slow(const char* bytes, std::size_t length) {
  put_in_pieces<NOTES_BUFFER_SIZE>(b_->notes, b_->notes_used, bytes, length,
                                   [this] { notes_flush(); });
}

// The same filling as put_in_pieces, setting a byte value instead of copying.
void Output::fill(char c, std::size_t count) {
  while (count > 0) {
    if (b_->used == OUTPUT_BUFFER_SIZE) flush();
    std::size_t n = std::min(count, OUTPUT_BUFFER_SIZE - b_->used);
    std::memset(b_->data + b_->used, c, n);
    b_->used += n;
    count -= n;
  }
}
