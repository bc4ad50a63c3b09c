// Where the decoders' characters go in the program: through the frozen
// output tables into the output buffer. A character that has no mapping of
// its own (its entry carries ENTRY_NOTE) gets a note line (-w) and is
// counted in the run's UnmappedTally (-s, -e). The sink counts the lines:
// every newline byte handed on as itself adds one before it is written.
//
// The decoders hand it characters one at a time (byte, code_point) and, in
// their inner loops, through a Cursor: a local copy of the output position
// and the pages that writes a character whose page is made and whose entry
// is short (noting it first where it carries ENTRY_NOTE), and refuses any
// other (the decoder then hands that one to code_point or byte), and copies
// runs of plain bytes as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/output.h"
#include "runemap/plain_run.h"
#include "runemap/output_tables.h"

// The characters without a mapping of their own, over all inputs of a run:
// each distinct code point once, in order of first appearance, with where
// it first appeared and how often it came.
struct UnmappedTally {
  struct Entry {
    std::string where;  // "<input>:<line>:"
    CodePoint code_point;
    unsigned long count;
  };
  std::vector<Entry> entries;
  std::unordered_map<CodePoint, std::size_t> index;  // into entries

  void add(CodePoint c, const std::string& input_prefix, std::uint32_t line);
};

// The summary (-s) on standard error, one line per entry:
// "<input>:<line>: U+XXXX decimal\t<count>[\t<the character>]"; the first
// part is the character's first note line, the character is written as
// UTF-8 unless it is a control, a surrogate or above 10FFFF.
void write_unmapped_summary(const UnmappedTally& tally);

class TableSink {
 public:
  // `note_lines`: a note line for each character without a mapping (-w);
  // `tally`, unless null, counts them.
  TableSink(OutputTables& tables, const char* input_name, bool note_lines = true,
            UnmappedTally* tally = nullptr);

  std::uint32_t line = 1;

  void byte(unsigned char b) {
    if (b == '\n') ++line;
    put(b);
  }
  void code_point(CodePoint c) { put(c); }
  // `b` was not part of well-formed UTF-8 and stands for `c` (-m): a note
  // line of its own with -w, then `c` goes through the tables.
  void stray_byte(unsigned char b, CodePoint c) {
    if (note_lines_) stray_note(b, c);
    put(c);
  }
  PlainSet plain(bool utf7) const { return tables_.plain(utf7); }
  void flush() { output_flush(); }

  static constexpr std::size_t CURSOR_ROOM = 1 << 16;
  static_assert(CURSOR_ROOM <= OUTPUT_BUFFER_SIZE);

  struct Cursor {
    char* out;
    char* limit;  // a 16-byte copy at or before it stays in the room
    const OutputEntry* const* pages;
    TableSink* sink;  // for its line count and its notes

    __attribute__((always_inline)) bool put(CodePoint c) {
      if (c >= PAGED_LIMIT || out > limit) return false;
      const OutputEntry& e = pages[c / PAGE_SIZE][c % PAGE_SIZE];
      if (e.info > ENTRY_INLINE_MAX) {
        if (e.info & ENTRY_LONG) return false;
        sink->note(c);  // a short text with a note: notes have a buffer of their own
      }
      std::memcpy(out, &e, sizeof e);
      out += e.info & ENTRY_INLINE_MAX;
      return true;
    }
    // A newline is left to the sink, which counts the line before its note.
    bool put_byte(unsigned char b) { return b != '\n' && put(b); }
    // Copies the plain run at p (at most n input bytes); returns the input
    // bytes taken, 0 when the room is used up.
    std::size_t copy_plain(const unsigned char* p, std::size_t n, const PlainSet& set) {
      if (out > limit) return 0;
      std::size_t newlines = 0;
      std::size_t written = 0;
      std::size_t k = copy_plain_run(p, n, out, static_cast<std::size_t>(limit - out), set,
                                     &newlines, &written);
      out += written;
      sink->line += static_cast<std::uint32_t>(newlines);
      return k;
    }
  };

  Cursor cursor() {
    char* out = output_reserve(CURSOR_ROOM);
    return {out, out + CURSOR_ROOM - sizeof(OutputEntry), tables_.pages(), this};
  }
  void commit(const Cursor& c) {
    output_commit(static_cast<std::size_t>(c.out - (output_buffer.data + output_buffer.used)));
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
  void stray_note(unsigned char b, CodePoint c);

  OutputTables& tables_;
  std::string note_prefix_;  // the input's name and ':'
  std::uint32_t noted_line_ = 0;  // the line that line_text_ names
  std::string line_text_;         // note_prefix_, the line and ':'
  // The rest of a note line, " U+XXXX ddddd\n", made once for each code
  // point below 0x10000 that is noted (length 0: not yet made).
  struct NoteText {
    char text[15];
    std::uint8_t length;
  };
  static constexpr CodePoint NOTE_TEXTS_LIMIT = 0x10000;
  std::vector<std::unique_ptr<NoteText[]>> note_texts_;  // by page
  bool note_lines_;
  UnmappedTally* tally_;
};
