// The decoders' input: one buffer that refills from a source, keeps the
// unfinished bytes of a character across refills, and knows the end.
//
// - Refills read up to INPUT_READ_SIZE bytes into the same page-aligned
//   place, with the unfinished bytes kept just before it: a file is read in
//   whole pages at offsets that are multiples of the read size, and a
//   long plain run can be written out from where it was read (see
//   TableSink::Cursor::copy_plain). A terminal returns a typed
//   line (or what was typed before an end of input) at a time, and the
//   output is flushed before each such read, so that each line is
//   converted as soon as it is typed.
// - The end of the input is final: the first read that returns nothing
//   ends it, also halfway through a line typed on a terminal.
// - A failed read throws a Failure of kind INPUT (status 2).
// - Without a source the buffer is fed (append) and decoded as it comes:
//   then a decoder takes a token that needs more input only when more than
//   INPUT_PENDING_MAX bytes are there or the end is known (see decidable),
//   and otherwise waits for the next append.
#pragma once

#include <cstddef>
#include <memory>

constexpr std::size_t INPUT_READ_SIZE = 1 << 18;
// At a refill the unfinished bytes of one character are kept: at most the
// five bytes of an incomplete six-byte form.
constexpr std::size_t INPUT_PENDING_MAX = 5;
// Where reads go in the storage: one page after its start, the kept bytes
// just before.
constexpr std::size_t INPUT_READ_AT = 4096;
constexpr std::size_t INPUT_BUFFER_SIZE = INPUT_READ_AT + INPUT_READ_SIZE;

// Reads up to `size` bytes; returns the count, 0 at the end, -1 on error.
struct InputSource {
  long (*read)(void* context, unsigned char* buffer, std::size_t size);
  void* context;
  bool interactive;  // a terminal: the output is flushed before each read
};

// Throws a Failure of kind INPUT whose whole report is the message and a
// newline.
[[noreturn]] void input_fatal(const char* message);

class InputBuffer {
 public:
  explicit InputBuffer(InputSource source);
  // A buffer that is fed with append.
  InputBuffer();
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

  // Keeps the bytes from pos on just before INPUT_READ_AT and reads more
  // from there.
  void refill();
  // Keeps the bytes from pos on just before INPUT_READ_AT and copies up to
  // INPUT_READ_SIZE of the n bytes from there; returns how many it took.
  std::size_t append(const unsigned char* bytes, std::size_t n);
  // No more will be appended.
  void finish() { at_end = true; }

  // True when the byte at pos + k is there, refilling as needed; before a
  // refill from a terminal the sink's output is flushed. A fed buffer is
  // never refilled: past what it holds is the end, or (when not
  // decidable) a token to wait with.
  template <class Sink>
  bool have(std::size_t k, Sink& sink) {
    while (pos + k >= end) {
      if (at_end || source_.read == nullptr) return false;
      if (source_.interactive) sink.flush();
      refill();
    }
    return true;
  }
  // Whether the token at pos can be decided now: a token needs at most
  // INPUT_PENDING_MAX bytes after its first.
  bool decidable() const {
    return source_.read != nullptr || at_end || end - pos > INPUT_PENDING_MAX;
  }

 private:
  // Moves the bytes from pos on to just before INPUT_READ_AT.
  void keep_pending();
  struct Free {
    void operator()(unsigned char* p) const;
  };
  InputSource source_{};
  std::unique_ptr<unsigned char, Free> data_;
};
