// One input converted: decoded by the chosen decoder and written through
// the output tables into an Output. Two ways in, one core:
//   convert_fd   reads a file descriptor to its end (the program; a
//                terminal a line at a time)
//   Converter    is fed pieces of any size and then finished (the
//                library); its output does not depend on the pieces.
// Failures are thrown as Failure values (see common/failure.h).
#pragma once

#include <cstddef>

#include "common/output.h"
#include "runemap/decode.h"
#include "runemap/input_buffer.h"
#include "runemap/output_tables.h"
#include "runemap/table_sink.h"

// Reads `fd` to its end, from line 1; `name` names it in notes.
void convert_fd(int fd, const char* name, InputEncoding encoding, const OutputTables& tables,
                Output& out, NoteSettings notes);

class Converter {
 public:
  Converter(const OutputTables& tables, InputEncoding encoding, Output& out, NoteSettings notes,
            const char* input_name);

  // Decodes what can be decided; keeps at most a few bytes for more input.
  void feed(const unsigned char* bytes, std::size_t length);
  // The end of the input: the rest is decided and the output flushed.
  void finish();
  // After finish: the next input, from line 1.
  void next_input(const char* name);

 private:
  InputEncoding encoding_;
  Output& out_;
  InputBuffer in_;
  TableSink sink_;
  DecoderState state_;
};
