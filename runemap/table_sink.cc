#include "runemap/table_sink.h"

TableSink::TableSink(OutputTables& tables, const char* input_name)
    : tables_(tables), note_prefix_(std::string(input_name) + ":") {}

void TableSink::put_entry(const OutputEntry& e, CodePoint c) {
  if (e.info & ENTRY_NOTE) note(c);
  tables_.write_long(e, c);
}

void TableSink::put_unpaged(CodePoint c) {
  bool noted = false;
  tables_.write_unpaged(c, &noted);
  if (noted) note(c);
}

namespace {

// Writes `value` in decimal right-aligned in `width` places (more if it
// needs them), so that its last digit ends before `end`; returns the start.
char* decimal_before(char* end, unsigned long value, int width) {
  char* p = end;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (end - p < width) *--p = ' ';
  return p;
}

}  // namespace

// "<name>:<line>: U+%04X %5u\n", or "U+%08lX %10lu" from 0x10000 up.
void TableSink::note(CodePoint c) {
  char tail[64];
  char* end = tail + sizeof tail;
  *--end = '\n';
  bool wide = c >= 0x10000;
  char* p = decimal_before(end, c, wide ? 10 : 5);
  *--p = ' ';
  int hex_digits = wide ? 8 : 4;  // wide values have at most 8
  for (int k = 0; k < hex_digits; ++k) *--p = "0123456789ABCDEF"[(c >> (4 * k)) & 15];
  p -= 4;
  std::memcpy(p, ": U+", 4);
  p = decimal_before(p, line, 1);
  notes_write(note_prefix_.data(), note_prefix_.size());
  notes_write(p, static_cast<std::size_t>(end + 1 - p));
}
