// Where converted text and notes go: an Output value with one buffer for
// each, written out through targets that its owner gives (standard output
// and standard error in the programs, a caller's callback or a string in
// the library). Converted text is written a byte, a run or a fill at a time
// without a call per character; a long run that needs no converting can be
// written from where it is (write_through) after what is buffered.
//
// A failed write of converted output throws a Failure ("Writing output:
// <system text>"). Notes are diagnostics: a failed write of notes is
// dropped and the conversion goes on. Notes are written out whenever
// converted output is, and before it, so that a terminal shows a line's
// notes with the line.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

constexpr std::size_t OUTPUT_BUFFER_SIZE = 1 << 18;
constexpr std::size_t NOTES_BUFFER_SIZE = 1 << 18;
// Bytes past the notes buffer that a copy of a fixed size may write over
// (see note_room).
constexpr std::size_t NOTES_SLACK = 64;

// Writes the bytes somewhere; returns 0, or an errno value on failure.
// write_two, where there is one, writes two pieces one after the other in
// one call (a vectored write); without it they are two calls of write.
struct WriteTarget {
  int (*write)(void* context, const char* bytes, std::size_t length) = nullptr;
  void* context = nullptr;
  int (*write_two)(void* context, const char* first, std::size_t first_length, const char* second,
                   std::size_t second_length) = nullptr;
};

// A target that appends to a std::string.
WriteTarget string_target(std::string* text);
// A target that drops everything.
WriteTarget null_target();

class Output {
 public:
  Output(WriteTarget output, WriteTarget notes);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Writes out the notes, then the converted output; a failure throws.
  void flush();
  // The same, but a failure only empties the buffers and returns its errno
  // value (0: written). For the way out after another failure.
  int try_flush();
  // Writes out the notes alone; a failure is dropped.
  void notes_flush();
  // Writes out the notes, the converted output, and then `length` bytes
  // from elsewhere, without copying them into the buffer (a long run
  // written as it was read); a failure throws.
  void write_through(const char* bytes, std::size_t length);

  // Room for `length` (at most OUTPUT_BUFFER_SIZE) bytes at the end of the
  // buffer, to be filled and then taken into the output with commit.
  char* reserve(std::size_t length) {
    if (OUTPUT_BUFFER_SIZE - b_->used < length) flush();
    return b_->data + b_->used;
  }
  void commit(std::size_t length) { b_->used += length; }
  // Where the next byte goes (for a cursor that writes ahead of commit).
  char* end() { return b_->data + b_->used; }

  void byte(unsigned char c) {
    if (b_->used == OUTPUT_BUFFER_SIZE) flush();
    b_->data[b_->used++] = static_cast<char>(c);
  }
  void put(const char* bytes, std::size_t length) {
    if (length <= OUTPUT_BUFFER_SIZE - b_->used) {
      std::memcpy(b_->data + b_->used, bytes, length);
      b_->used += length;
    } else {
      put_slow(bytes, length);
    }
  }
  void fill(char c, std::size_t count);

  void note(const char* bytes, std::size_t length) {
    if (length <= NOTES_BUFFER_SIZE - b_->notes_used) {
      std::memcpy(b_->notes + b_->notes_used, bytes, length);
      b_->notes_used += length;
    } else {
      note_slow(bytes, length);
    }
  }
  // Room for `length` bytes of notes (at most NOTES_BUFFER_SIZE) with
  // NOTES_SLACK bytes after them, to be filled and taken with note_commit.
  char* note_room(std::size_t length) {
    if (b_->notes_used + length > NOTES_BUFFER_SIZE) notes_flush();
    return b_->notes + b_->notes_used;
  }
  void note_commit(std::size_t length) { b_->notes_used += length; }

 private:
  void put_slow(const char* bytes, std::size_t length);
  void note_slow(const char* bytes, std::size_t length);
  // Copies the bytes into a buffer, writing it out each time it is full.
  template <std::size_t Size, class Flush>
  static void put_in_pieces(char* data, std::size_t& used, const char* bytes, std::size_t length,
                            Flush flush);

  struct Buffers {
    std::size_t used = 0;
    std::size_t notes_used = 0;
    char data[OUTPUT_BUFFER_SIZE];
    char notes[NOTES_BUFFER_SIZE + NOTES_SLACK];  // see note_room
  };
  std::unique_ptr<Buffers> b_;
  WriteTarget output_;
  WriteTarget notes_;
};
