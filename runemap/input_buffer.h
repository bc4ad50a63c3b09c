// The decoders' input: one buffer that refills from a source, keeps the
// unfinished bytes of a character across refills, and knows the end.
//
// - Refills read up to INPUT_READ_SIZE bytes. A terminal returns a typed
//   line (or what was typed before an end of input) at a time, and the
//   output is flushed before each such read, so that each line is
//   converted as soon as it is typed.
// - The end of the input is final: the first read that returns nothing
//   ends it, also halfway through a line typed on a terminal.
// - A failed read ends the process with status 2.
#pragma once

#include <cstddef>
#include <memory>

constexpr std::size_t INPUT_READ_SIZE = 1 << 18;
// At a refill the unfinished bytes of one character are kept: at most the
// five bytes of an incomplete six-byte form.
constexpr std::size_t INPUT_PENDING_MAX = 5;
constexpr std::size_t INPUT_BUFFER_SIZE = INPUT_READ_SIZE + INPUT_PENDING_MAX;

// Reads up to `size` bytes; returns the count, 0 at the end, -1 on error.
struct InputSource {
  long (*read)(void* context, unsigned char* buffer, std::size_t size);
  void* context;
  bool interactive;  // a terminal: the output is flushed before each read
};

// Ends the process with status 2 after writing the message and a newline.
[[noreturn]] void input_fatal(const char* message);

class InputBuffer {
 public:
  explicit InputBuffer(InputSource source);
  // Starts again on another source, keeping the storage.
  void restart(InputSource source) {
    source_ = source;
    pos = end = 0;
    at_end = false;
  }

  unsigned char* data() { return data_.get(); }
  std::size_t pos = 0;  // the next byte to decode
  std::size_t end = 0;  // the end of what was read
  bool at_end = false;
  bool interactive() const { return source_.interactive; }

  // Keeps the bytes from pos on at the start and reads more after them.
  void refill();

  // True when the byte at pos + k is there, refilling as needed; before a
  // refill from a terminal the sink's output is flushed.
  template <class Sink>
  bool have(std::size_t k, Sink& sink) {
    while (pos + k >= end) {
      if (at_end) return false;
      if (source_.interactive) sink.flush();
      refill();
    }
    return true;
  }

 private:
  struct Free {
    void operator()(unsigned char* p) const;
  };
  InputSource source_;
  std::unique_ptr<unsigned char, Free> data_;
};
