// What both decoders use in their inner loops: handing a character to the
// sink's cursor, or to the sink itself when the cursor refuses it.
#pragma once

#include "common/codepoint.h"

template <class Sink, class Cursor>
inline void emit_code_point(Sink& sink, Cursor& cursor, CodePoint c) {
  if (cursor.put(c)) return;
  sink.commit(cursor);
  sink.code_point(c);
  cursor = sink.cursor();
}

template <class Sink, class Cursor>
inline void emit_byte(Sink& sink, Cursor& cursor, unsigned char b) {
  if (cursor.put_byte(b)) return;
  sink.commit(cursor);
  sink.byte(b);
  cursor = sink.cursor();
}
