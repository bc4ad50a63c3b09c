// Standard output and the notes on standard error, each through one buffer
// of our own: converted text is written a byte, a run or a fill at a time
// without a library call per character.
//
// A failed write of converted output ends the process with "Writing output:
// <system text>", except that a closed pipe ends it the way SIGPIPE would
// when the parent left SIGPIPE at its default. Notes are diagnostics: a
// failed write of notes is dropped and the conversion goes on. Notes are
// written out whenever converted output is, and before it, so that a
// terminal shows a line's notes with the line.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

constexpr std::size_t OUTPUT_BUFFER_SIZE = 1 << 18;
constexpr std::size_t NOTES_BUFFER_SIZE = 1 << 16;

struct OutputBuffer {
  std::size_t used = 0;
  char data[OUTPUT_BUFFER_SIZE];
};
struct NotesBuffer {
  std::size_t used = 0;
  char data[NOTES_BUFFER_SIZE + 16];  // 16 bytes of slack: see notes_write16
};
extern OutputBuffer output_buffer;
extern NotesBuffer notes_buffer;

// Ignores SIGPIPE for the process (so that a lost reader of the notes
// cannot end it), remembering whether a closed standard output must still
// end the process as SIGPIPE would. Called once at start-up.
void output_take_over_sigpipe();

// Writes out the notes, then the converted output; reports a failure.
void output_flush();
// The same, but a failure only empties the buffers and returns false (errno
// set). For the way out after another report.
bool output_try_flush();
// Sends what is flushed to `sink` instead of standard output (null: back to
// standard output); the same for the notes. For in-process tests.
void output_capture(std::string* sink);
void notes_capture(std::string* sink);


// The report handler of the programs: the output so far, then the report.
[[noreturn]] void report_after_output(const char* text, std::size_t length, int status);

void output_write_slow(const char* bytes, std::size_t length);
void output_fill(char c, std::size_t count);

// Room for `length` (at most OUTPUT_BUFFER_SIZE) bytes at the end of the
// buffer, to be filled and then taken into the output with output_commit.
inline char* output_reserve(std::size_t length) {
  if (OUTPUT_BUFFER_SIZE - output_buffer.used < length) output_flush();
  return output_buffer.data + output_buffer.used;
}

inline void output_commit(std::size_t length) { output_buffer.used += length; }

inline void output_byte(unsigned char c) {
  if (output_buffer.used == OUTPUT_BUFFER_SIZE) output_flush();
  output_buffer.data[output_buffer.used++] = static_cast<char>(c);
}

inline void output_write(const char* bytes, std::size_t length) {
  if (length <= OUTPUT_BUFFER_SIZE - output_buffer.used) {
    std::memcpy(output_buffer.data + output_buffer.used, bytes, length);
    output_buffer.used += length;
  } else {
    output_write_slow(bytes, length);
  }
}

// Writes out the notes alone; a failure is dropped.
void notes_flush();


void notes_write_slow(const char* bytes, std::size_t length);

inline void notes_write(const char* bytes, std::size_t length) {
  if (length <= NOTES_BUFFER_SIZE - notes_buffer.used) {
    std::memcpy(notes_buffer.data + notes_buffer.used, bytes, length);
    notes_buffer.used += length;
  } else {
    notes_write_slow(bytes, length);
  }
}

// For a text of at most 16 bytes with 16 readable bytes: one fixed copy.
inline void notes_write16(const char* bytes, std::size_t length) {
  if (notes_buffer.used + length > NOTES_BUFFER_SIZE) notes_flush();
  std::memcpy(notes_buffer.data + notes_buffer.used, bytes, 16);
  notes_buffer.used += length;
}
