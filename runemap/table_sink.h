// Where the decoders' characters go in the program: through the frozen
// output tables into the output buffer, with a note line for each
// character that has no mapping of its own (-w). The sink counts the lines:
// every newline byte handed on as itself adds one before it is written.
//
// The decoders hand it characters one at a time (byte, code_point) and, in
// their inner loops, through a Cursor: a local copy of the output position
// and the pages that writes a character whose page exists and whose entry
// is short and noteless, and refuses any other (the decoder then hands that
// one to code_point or byte), and copies runs of plain bytes as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/output.h"
#include "runemap/plain_run.h"
#include "runemap/output_tables.h"

class TableSink {
 public:
  TableSink(OutputTables& tables, const char* input_name);

  std::uint32_t line = 1;

  void byte(unsigned char b) {
    if (b == '\n') ++line;
    put(b);
  }
  void code_point(CodePoint c) { put(c); }
  PlainSet plain(bool utf7) const { return tables_.plain(utf7); }
  void flush() { output_flush(); }

  static constexpr std::size_t CURSOR_ROOM = 1 << 16;
  static_assert(CURSOR_ROOM <= OUTPUT_BUFFER_SIZE);

  struct Cursor {
    char* out;
    char* limit;  // a 16-byte copy at or before it stays in the room
    const OutputEntry* const* pages;
    std::uint32_t newlines;  // in the bytes taken, counted at commit

    __attribute__((always_inline)) bool put(CodePoint c) {
      if (c >= PAGED_LIMIT || out > limit) return false;
      const OutputEntry* page = pages[c / PAGE_SIZE];
      if (page == nullptr) return false;
      const OutputEntry& e = page[c % PAGE_SIZE];
      if (e.info > ENTRY_INLINE_MAX) return false;
      std::memcpy(out, &e, sizeof e);
      out += e.info;
      return true;
    }
    bool put_byte(unsigned char b) {
      if (!put(b)) return false;
      newlines += b == '\n';
      return true;
    }
    // Copies the plain run at p (at most n input bytes); returns the input
    // bytes taken, 0 when the room is used up.
    std::size_t copy_plain(const unsigned char* p, std::size_t n, const PlainSet& set) {
      if (out > limit) return 0;
      std::size_t run_newlines = 0;
      std::size_t written = 0;
      std::size_t k = copy_plain_run(p, n, out, static_cast<std::size_t>(limit - out), set,
                                     &run_newlines, &written);
      out += written;
      newlines += static_cast<std::uint32_t>(run_newlines);
      return k;
    }
  };

  Cursor cursor() {
    char* out = output_reserve(CURSOR_ROOM);
    return {out, out + CURSOR_ROOM - sizeof(OutputEntry), tables_.pages(), 0};
  }
  void commit(const Cursor& c) {
    output_commit(static_cast<std::size_t>(c.out - (output_buffer.data + output_buffer.used)));
    line += c.newlines;
  }

 private:
  void put(CodePoint c) {
    if (c < PAGED_LIMIT) {
      const OutputEntry& e = tables_.page(c)[c % PAGE_SIZE];
      if (e.info <= ENTRY_INLINE_MAX) {
        std::memcpy(output_reserve(sizeof e), &e, sizeof e);
        output_commit(e.info);
      } else {
        put_entry(e, c);
      }
    } else {
      put_unpaged(c);
    }
  }
  void put_entry(const OutputEntry& e, CodePoint c);
  void put_unpaged(CodePoint c);
  void note(CodePoint c);

  OutputTables& tables_;
  std::string note_prefix_;  // the input's name and ':'
};
