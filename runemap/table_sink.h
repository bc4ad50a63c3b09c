// Where the decoders' characters go: through the frozen output tables into
// an Output. A character that has no mapping of its own (its entry carries
// ENTRY_NOTE) gets a note line (-w) or a call of the note callback (the
// library's notes), and is counted in the run's UnmappedTally (-s, -e).
// The sink counts the lines: every newline byte handed on as itself adds
// one before it is written.
//
// The decoders hand it characters one at a time (byte, code_point) and, in
// their inner loops, through a Cursor: a local copy of the output position
// and the pages that writes a character whose page is made and whose entry
// is short, and refuses any other (the decoder then hands that one to
// code_point or byte), and copies runs of plain bytes as they are. A
// character it writes that carries ENTRY_NOTE is put on the cursor's list
// of noted characters with its line; commit notes them in order before it
// takes the output, so that notes still come before the output they belong
// to.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/output.h"
#include "common/utf8.h"
#include "runemap/output_tables.h"
#include "runemap/plain_run.h"

// The characters without a mapping of their own, over all inputs of a run,
// and the bytes of mixed input read as Windows-1252: each distinct one
// once, in order of first appearance, with where it first appeared and how
// often it came. Each input's name is kept once. At most MAX_LISTED are
// listed; the occurrences of the others are only counted, so that memory
// does not grow with the input.
struct UnmappedTally {
  static constexpr std::size_t MAX_LISTED = 100000;
  struct Entry {
    CodePoint code_point;
    std::uint32_t input;  // into inputs
    std::uint32_t line;
    int stray_byte;       // -1, or the byte that was read as code_point
    unsigned long count;
  };
  std::vector<std::string> inputs;
  std::vector<Entry> entries;
  std::unordered_map<CodePoint, std::size_t> index;  // into entries; strays above 0x7FFFFFFF
  unsigned long unlisted = 0;  // occurrences of those past MAX_LISTED

  // A new input's name; the ones after it are counted as from it. A name
  // the same as the last one's is kept once.
  void begin_input(const char* name) {
    if (inputs.empty() || inputs.back() != name) inputs.emplace_back(name);
  }
  void add(CodePoint c, std::uint32_t line) { add_key(c, c, -1, line); }
  void add_stray(unsigned char b, CodePoint c, std::uint32_t line) {
    add_key(0x80000000u | b, c, b, line);
  }
  bool empty() const { return entries.empty() && unlisted == 0; }

 private:
  void add_key(std::uint32_t key, CodePoint c, int stray_byte, std::uint32_t line);
};

// The summary (-s), one line per entry:
// "<input>:<line>: U+XXXX decimal\t<count>[\t<the character>]" (the first
// part is the character's first note line, the character is written as
// UTF-8 unless it is a control, a surrogate or above 10FFFF), or for a
// stray byte "<input>:<line>: byte 0xXX not UTF-8, read as U+XXXX\t<count>";
// then, when the list was full, a line that says how many were not listed.
std::string unmapped_summary(const UnmappedTally& tally);

// A character without a mapping (stray_byte < 0), or a byte of mixed input
// that was not UTF-8 and was read as code_point.
struct NoteCall {
  void (*call)(void* context, const char* input, std::uint32_t line, CodePoint code_point,
               int stray_byte) = nullptr;
  void* context = nullptr;
};

// What a sink does with the characters without a mapping of their own (and
// the stray bytes of mixed input).
struct NoteSettings {
  bool lines = false;             // note lines among the Output's notes (-w)
  NoteCall call;                  // or a call for each
  UnmappedTally* tally = nullptr;  // and/or counted (-s)
  bool* noticed = nullptr;         // and/or set when there is any (-e)

  bool any() const { return lines || call.call != nullptr || tally != nullptr || noticed != nullptr; }
};

class TableSink {
 public:
  TableSink(const OutputTables& tables, Output& out, const char* input_name,
            NoteSettings notes = {});

  // The next input: line 1, its name in notes.
  void restart(const char* input_name);

  std::uint32_t line = 1;

  void byte(unsigned char b) {
    if (b == '\n') ++line;
    put(b);
  }
  void code_point(CodePoint c) { put(c); }
  // `b` was not part of well-formed UTF-8 and stands for `c` (-m): a note
  // of its own, then `c` goes through the tables.
  void stray_byte(unsigned char b, CodePoint c) {
    if (notes_.any()) stray_note(b, c);
    put(c);
  }
  PlainSet plain(bool utf7) const { return tables_.plain(utf7, notes_.any()); }
  // The run at p (at most n bytes) of bytes written as they are read, when
  // it is at least THROUGH_MIN bytes long: its lines counted, and written
  // out after the notes and the output before it, straight from where it
  // is (no copy). Returns its length, or 0 when it is shorter (then it
  // takes the cursor's road). Called where no cursor is open.
  std::size_t write_plain(const unsigned char* p, std::size_t n, const PlainSet& set);
  static constexpr std::size_t THROUGH_MIN = 1 << 12;
  void flush() { out_.flush(); }

  static constexpr std::size_t CURSOR_ROOM = 1 << 16;
  static_assert(CURSOR_ROOM <= OUTPUT_BUFFER_SIZE && SMALL_RESERVE <= OUTPUT_BUFFER_SIZE);
  // A noted character on a cursor's list.
  struct Noted {
    CodePoint code_point;
    std::uint32_t line;
  };
  // The list's length: one for every ENTRY_INLINE_MAX bytes of the room
  // (see Cursor::has_room).
  static constexpr std::size_t NOTED_MAX = CURSOR_ROOM / ENTRY_INLINE_MAX + 1;

  struct Cursor {
    char* out;
    char* limit;  // a 16-byte copy at or before it stays in the room
    const PageSlot* pages;
    const std::uintptr_t* raw;  // the raw-byte slots of 2- and 3-byte forms
    TableSink* sink;     // for its line count and its notes
    Noted* noted;        // the next place on the list of noted characters
    Noted* noted_end;
    std::uint8_t mask;   // ENTRY_NOTE off when nothing is noted
    bool newline_plain;  // a newline is written as itself, without a note

    // Puts `c` on the list; false when the list is full.
    __attribute__((always_inline)) bool add_note(CodePoint c) {
      if (noted == noted_end) return false;
      *noted++ = {c, sink->line};
      return true;
    }

    __attribute__((always_inline)) bool put(CodePoint c) {
      if (c >= PAGED_LIMIT || out > limit) return false;
      const OutputEntry* page = pages[c / PAGE_SIZE].load(std::memory_order_acquire);
      const OutputEntry& e = page[c % PAGE_SIZE];
      const std::uint8_t info = e.info & mask;
      if (info > ENTRY_INLINE_MAX) {
        if (info & ENTRY_LONG) return page == MISSING_PAGE.entries && put_unpaged(c);
        if (!add_note(c)) return false;  // a short text with a note
      }
      std::memcpy(out, &e, sizeof e);
      out += info & ENTRY_INLINE_MAX;
      return true;
    }
    // See TableSink::put_unpaged_short.
    bool put_unpaged(CodePoint c) {
      char* after = sink->put_unpaged_short(c, out);
      if (after == nullptr) return false;
      out = after;
      return true;
    }
    // Whether `bytes` more can be written without a check per character:
    // each character writes at most 15 bytes with a 16-byte copy, and the
    // list has room for one note for each 15 of them. A fresh cursor has
    // room for CURSOR_ROOM - 16.
    bool has_room(std::size_t bytes) const {
      return out <= limit && static_cast<std::size_t>(limit - out) >= bytes &&
             (mask != 0xFF || static_cast<std::size_t>(noted_end - noted) >= bytes / ENTRY_INLINE_MAX);
    }
    // A well-formed 2-, 3- or 4-byte form loaded into `w`; the first two
    // looked up by their raw bytes, the value made only for a note. No
    // room check: the caller made sure of room with has_room for the
    // stretch of input it takes such forms from.
    template <unsigned Length>
    __attribute__((always_inline)) bool put_form(std::uint32_t w) {
      if constexpr (Length == 4) {
        return put(utf8_form_value<4>(w));
      } else {
        return put_in_stretch(OutputTables::raw_entry<Length>(raw, w),
                              [w] { return utf8_form_value<Length>(w); });
      }
    }
    // A 16-bit unit of UTF-7, looked up in its page. No room check: the
    // caller made sure of room with has_room for the stretch of input it
    // takes units from.
    __attribute__((always_inline)) bool put_unit(std::uint16_t u) {
      return put_in_stretch(pages[u / PAGE_SIZE].load(std::memory_order_acquire)[u % PAGE_SIZE],
                            [u] { return CodePoint{u}; });
    }
    // The entry of a character of a stretch (no room check), whose code
    // point value() makes when it is noted.
    template <class Value>
    __attribute__((always_inline)) bool put_in_stretch(const OutputEntry& e, Value value) {
      const unsigned info = e.info & mask;
      std::memcpy(out, &e, sizeof e);
      if (info <= ENTRY_INLINE_MAX) [[likely]] {
        out += info;
        return true;
      }
      if (info & ENTRY_LONG) return false;
      *noted++ = {value(), sink->line};
      out += info & ENTRY_INLINE_MAX;
      return true;
    }
    // A newline is counted here when it is written as itself without a
    // note; any other is left to the sink, which counts the line before
    // its note.
    bool put_byte(unsigned char b) {
      if (b != '\n') return put(b);
      if (!newline_plain || out > limit) return false;
      ++sink->line;
      *out++ = '\n';
      return true;
    }
    // `n` (1 to 3) plain bytes at p, followed by at least 4 - n more, with
    // room made sure of as for put_form.
    __attribute__((always_inline)) void put_plain_bytes(const unsigned char* p, std::size_t n) {
      std::memcpy(out, p, 4);
      out += n;
      std::uint32_t newlines = p[0] == '\n';
      for (std::size_t i = 1; i < n; ++i) newlines += p[i] == '\n';
      sink->line += newlines;
    }
    // A stray byte of mixed input that stands for `c`: left to the sink
    // when strays are noted or counted.
    bool put_stray(unsigned char, CodePoint c) { return mask != 0xFF && put(c); }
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
    char* at = out_.reserve(CURSOR_ROOM);
    Noted* list = noted_.get();
    return {at, at + CURSOR_ROOM - sizeof(OutputEntry), tables_.pages(), tables_.raw(), this,
            list, list + (list ? NOTED_MAX : 0), mask_, newline_plain_};
  }
  void commit(const Cursor& c) {
    // The room a cursor was given is never overrun (see has_room).
    assert(c.out >= out_.end() && c.out <= out_.end() + CURSOR_ROOM);
    assert(c.noted >= noted_.get() && c.noted <= c.noted_end);
    if (c.noted != noted_.get()) note_list(c.noted);
    out_.commit(static_cast<std::size_t>(c.out - out_.end()));
  }

 private:
  void put(CodePoint c) {
    const OutputEntry* page = c < PAGED_LIMIT ? tables_.page(c) : MISSING_PAGE.entries;
    if (page == MISSING_PAGE.entries) {  // beyond the pages, or not made
      put_unpaged(c);
      return;
    }
    const OutputEntry& e = page[c % PAGE_SIZE];
    const std::uint8_t info = e.info & mask_;
    if (info <= ENTRY_INLINE_MAX) {
      std::memcpy(out_.reserve(sizeof e), &e, sizeof e);
      out_.commit(info);
    } else {
      if (info & ENTRY_NOTE) note(c);
      OutputTables::write_entry(e, c, out_);
    }
  }
  void put_unpaged(CodePoint c);
  // Notes the cursor's list up to `end`.
  void note_list(const Noted* end);
  // A character of a page that is not made, when no more are made and its
  // text is a template's short image: written at `out` as an entry would
  // be (noted first where it notes); returns the end of what it wrote, or
  // nullptr when it did nothing and leaves the character to the sink.
  char* put_unpaged_short(CodePoint c, char* out);
  // Notes `c` as on line `at`.
  void note(CodePoint c, std::uint32_t at);
  void note(CodePoint c) { note(c, line); }
  void stray_note(unsigned char b, CodePoint c);

  const OutputTables& tables_;
  Output& out_;
  // How the last character of a page not made resolved, with its span:
  // such characters come in runs of neighbours.
  OutputTables::Resolved unpaged_;
  void resolve_unpaged(CodePoint c);
  // Where the span has a template with a short image: its entry for the
  // page image_page_, but for the last two digits (see put_unpaged_short).
  static constexpr CodePoint NO_IMAGE = ~CodePoint{0};
  CodePoint image_page_ = NO_IMAGE;
  OutputEntry image_{};
  NoteSettings notes_;
  std::uint8_t mask_;
  bool newline_plain_;
  std::string input_name_;
  std::string note_prefix_;  // the input's name and ':'
  // The line that line_text_ names (NO_LINE: none yet).
  static constexpr std::uint64_t NO_LINE = ~std::uint64_t{0};
  std::uint64_t noted_line_ = NO_LINE;
  std::string line_text_;         // note_prefix_, the line and ':'
  // line_text_ again for a copy of a fixed size, when it fits (the input's
  // name written once, the line each time).
  static constexpr std::size_t LINE_BLOCK = 48;
  static_assert(LINE_BLOCK + 16 <= NOTES_SLACK);
  char line_block_[LINE_BLOCK];
  bool others_ = false;  // a note call, a tally or a flag besides the lines
  void make_line_text(std::uint32_t at);
  void other_notes(CodePoint c, std::uint32_t at);
  // The rest of a note line, " U+XXXX ddddd\n", made once for each code
  // point below 0x10000 that is noted (length 0: not yet made).
  struct NoteText {
    char text[15];
    std::uint8_t length;
  };
  static constexpr CodePoint NOTE_TEXTS_LIMIT = 0x10000;
  struct Free {
    void operator()(NoteText* p) const { std::free(p); }
  };
  // Zeroed memory from the system, allocated at the first note: only the
  // pages of the code points noted are ever touched.
  std::unique_ptr<NoteText[], Free> note_texts_;
  std::unique_ptr<Noted[]> noted_;  // the cursor's list, when notes are kept
};
