// The output tables: what the converter writes for every decoded character.
//
//   ByteTable    code points 0..255: a text per value (or the byte itself)
//                and a note flag; one index per character.
//   SymbolTable  single mappings from 256 up, sorted once all map files are
//                loaded and searched by binary search.
//   RangeTable   range rules from 256 up; the newest range holding a value
//                decides, searched from the back.
//
// For 0..255 the latest definition of either kind fills the slot; from 256
// up a single mapping beats every range rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/output.h"
#include "runemap/runemap.h"
#include "runemap/template.h"

enum MapAction : int {
  ACTION_ECHO = 0,   // the value as one byte (0..255 only)
  ACTION_SPACE = 1,  // one space
  ACTION_SKIP = 2,   // nothing
  ACTION_FORMAT = 3  // a template applied to the value
};

// Texts of the tables are stored with OUTPUT_TEXT_PADDING bytes after
// their terminator, so that short ones are written in one fixed-size copy.
struct ByteTable {
  const char* byte_text[256];  // null: write the byte itself
  std::uint32_t byte_length[256];
  // A template whose text for the value is too long to keep (a field can be
  // up to INT_MAX wide) is applied each time instead; its slot's length is
  // BYTE_TEXT_DEFERRED.
  const Template* byte_template[256];
  FormatWidth byte_width[256];
  bool byte_note[256];
};

struct SymbolEntry {
  CodePoint code_point;
  std::uint32_t sequence;  // order of definition over the whole run
  const char* replacement;
  std::uint32_t length;
};

struct SymbolTable {
  SymbolEntry* entries = nullptr;
  std::size_t used = 0;
  std::size_t capacity = 0;
  std::uint32_t next_sequence = 0;
  // Made by finish_symbols when there are entries: for each code point
  // below 0x10000, 1 + the index of its entry, or 0. The rest are found by
  // binary search.
  std::uint32_t* bmp_index = nullptr;
};

struct RangeEntry {
  CodePoint first_code;
  CodePoint last_code;
  MapAction action;
  FormatWidth width;      // ACTION_FORMAT only
  const char* format;     // ACTION_FORMAT only: the template as written
  const Template* parsed; // ACTION_FORMAT only
};

struct RangeTable {
  RangeEntry* entries = nullptr;
  std::size_t used = 0;
  std::size_t capacity = 0;
};

extern ByteTable byte_table;

// Bytes below 0x80 that the byte table writes as themselves with no note,
// for copying runs of them at once; in the UTF-7 table '+' is excluded.
// printable_plain: all of 0x20..0x7E are. Set by finish_symbols.
extern bool echo_plain_utf8[256];
extern bool echo_plain_utf7[256];
extern bool printable_plain;
// Values 0x80..0xFF that the byte table writes as themselves with no note.
extern bool latin1_plain[256];
extern SymbolTable symbol_table;
extern RangeTable range_table;

// Empties all three tables (the storage is not reused; nothing is freed).
void clear_tables();
void install_defaults();

// `file_name` (null for the built-in ones) and `line_no` name the map file
// line for reports.
void define_symbol(const char* file_name, long line_no, CodePoint code_point,
                   const char* replacement);
void define_range(const char* file_name, long line_no, CodePoint first_code,
                  CodePoint last_code, MapAction action, FormatWidth width,
                  const char* format);
// Freezes the tables: sorts the SymbolTable keeping the newest entry of each
// code point, and derives the echo_plain tables. No definition after this.
void finish_symbols();

// Where note lines go: the standard error stream (tests may point it
// elsewhere).
extern std::FILE* note_stream;
void note_code_point(CodePoint code_point);
void put_code_point_above_255(CodePoint code_point);

constexpr std::uint32_t BYTE_TEXT_DEFERRED = 0xFFFFFFFF;

// Texts longer than fit in one fixed-size copy, and deferred templates.
void put_long_byte_text(unsigned char byte);

inline void put_byte(unsigned char byte) {
  if (byte_table.byte_note[byte]) note_code_point(byte);
  if (byte_table.byte_text[byte] == nullptr)
    output_byte(byte);
  else if (byte_table.byte_length[byte] <= OUTPUT_TEXT_PADDING)
    output_write_padded(byte_table.byte_text[byte], byte_table.byte_length[byte]);
  else
    put_long_byte_text(byte);
}

inline void put_code_point(CodePoint code_point) {
  if (code_point < 256)
    put_byte(static_cast<unsigned char>(code_point));
  else
    put_code_point_above_255(code_point);
}
