// Standard output through one buffer of our own: converted text is written
// a byte, a run or a fill at a time without a library call per character.
// Any failed write ends the process with "Writing output: <system text>".
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

constexpr std::size_t OUTPUT_BUFFER_SIZE = 1 << 16;

struct OutputBuffer {
  std::size_t used = 0;
  char data[OUTPUT_BUFFER_SIZE];
};
extern OutputBuffer output_buffer;

// Writes out what the buffer holds; reports a failure with fatal.
void output_flush();
// The same, but a failure only empties the buffer and returns false (errno
// set). For the way out after another report.
bool output_try_flush();
// Sends what is flushed to `sink` instead of standard output (null: back to
// standard output). For in-process tests.
void output_capture(std::string* sink);

void output_write_slow(const char* bytes, std::size_t length);
void output_fill(char c, std::size_t count);

// Room for `length` bytes at the end of the buffer, to be filled and then
// taken into the output with output_commit.
inline char* output_reserve(std::size_t length) {
  if (OUTPUT_BUFFER_SIZE - output_buffer.used < length) output_flush();
  return output_buffer.data + output_buffer.used;
}

inline void output_commit(std::size_t length) { output_buffer.used += length; }

inline void output_byte(unsigned char c) {
  if (output_buffer.used == OUTPUT_BUFFER_SIZE) output_flush();
  output_buffer.data[output_buffer.used++] = static_cast<char>(c);
}

// Texts stored with at least OUTPUT_TEXT_PADDING readable bytes after their
// end can be copied in one fixed-size step when they are short.
constexpr std::size_t OUTPUT_TEXT_PADDING = 16;

inline void output_write(const char* bytes, std::size_t length) {
  if (length <= OUTPUT_BUFFER_SIZE - output_buffer.used) {
    std::memcpy(output_buffer.data + output_buffer.used, bytes, length);
    output_buffer.used += length;
  } else {
    output_write_slow(bytes, length);
  }
}

// For a text followed by OUTPUT_TEXT_PADDING readable bytes.
inline void output_write_padded(const char* bytes, std::size_t length) {
  if (length <= OUTPUT_TEXT_PADDING) {
    std::memcpy(output_reserve(OUTPUT_TEXT_PADDING), bytes, OUTPUT_TEXT_PADDING);
    output_commit(length);
  } else {
    output_write(bytes, length);
  }
}
