#include "runemap/tables.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "common/xalloc.h"
#include "runemap/scanner.h"

ByteTable byte_table;
bool echo_plain_utf8[256];
bool echo_plain_utf7[256];
bool printable_plain;
bool latin1_plain[256];
SymbolTable symbol_table;
RangeTable range_table;

namespace {

// Symbol texts (and byte texts) with a meaning of their own, in any case.
enum class Keyword { NONE, SKIP, SPACE, ECHO };

Keyword keyword_of(const char* text) {
  if (strcasecmp(text, "#SKIP#") == 0) return Keyword::SKIP;
  if (strcasecmp(text, "#SPACE#") == 0) return Keyword::SPACE;
  if (strcasecmp(text, "#ECHO#") == 0) return Keyword::ECHO;
  return Keyword::NONE;
}

// A copy of the text with padding after it (see ByteTable).
const char* copy_text(const char* text, std::uint32_t* length) {
  std::size_t n = std::strlen(text);
  char* copy = static_cast<char*>(xalloc(n + 1 + OUTPUT_TEXT_PADDING));
  std::memcpy(copy, text, n + 1);
  std::memset(copy + n + 1, 0, OUTPUT_TEXT_PADDING);
  *length = static_cast<std::uint32_t>(n);
  return copy;
}

void set_byte_text(unsigned value, const char* text) {
  byte_table.byte_length[value] = 0;
  byte_table.byte_text[value] = text ? copy_text(text, &byte_table.byte_length[value]) : nullptr;
}

template <class Entry>
Entry* append(Entry*& entries, std::size_t& used, std::size_t& capacity,
              std::size_t step) {
  if (used == capacity) {
    capacity += step;
    entries = static_cast<Entry*>(xrealloc(entries, capacity * sizeof(Entry)));
  }
  return &entries[used++];
}

// A byte value's text from a template longer than this is not kept: the
// template is applied each time the value is written (a field may be up to
// INT_MAX wide, and there are 256 values).
constexpr std::size_t MAX_KEPT_BYTE_TEXT = 1 << 16;

// Gives the slot the template's text for the value; true when the slot
// refers to the template itself.
bool set_byte_format(unsigned value, const Template& t, FormatWidth width) {
  if (format_length(t, width, value) <= MAX_KEPT_BYTE_TEXT) {
    // The slot's text ends at the first NUL the template produced.
    set_byte_text(value, format_to_string(t, width, value).c_str());
    return false;
  }
  byte_table.byte_text[value] = "";
  byte_table.byte_length[value] = BYTE_TEXT_DEFERRED;
  byte_table.byte_template[value] = &t;
  byte_table.byte_width[value] = width;
  return true;
}

}  // namespace

void clear_tables() {
  byte_table = ByteTable();
  symbol_table = SymbolTable();
  range_table = RangeTable();
}

void install_defaults() {
  for (unsigned v = 0; v < 256; ++v) {
    byte_table.byte_text[v] = nullptr;
    byte_table.byte_length[v] = 0;
    byte_table.byte_note[v] = false;
  }
  define_range(nullptr, 0, 0x10000, MAX_CODE_POINT, ACTION_FORMAT, WIDTH_ULONG, "[U+%08lX]");
  define_range(nullptr, 0, 0x100, 0xFFFF, ACTION_FORMAT, WIDTH_UNSIGNED, "[U+%04X]");
  define_range(nullptr, 0, 0x7F, 0x9F, ACTION_FORMAT, WIDTH_UNSIGNED, "[U+%04X]");
  define_range(nullptr, 0, 0x00, 0x1F, ACTION_FORMAT, WIDTH_UNSIGNED, "[U+%04X]");
  define_symbol(nullptr, 0, 9, "#ECHO#");
  define_symbol(nullptr, 0, 10, "#ECHO#");
  define_symbol(nullptr, 0, 13, "#ECHO#");
  define_symbol(nullptr, 0, 12, "#ECHO#");
}

void define_symbol(const char* file_name, long line_no, CodePoint code_point,
                   const char* replacement) {
  if (code_point > MAX_CODE_POINT)
    fatal_at_line(file_name, line_no, "%s out of range: 0x%lX", replacement,
                  static_cast<unsigned long>(code_point));
  const char* text = replacement;
  Keyword keyword = keyword_of(replacement);
  if (keyword == Keyword::SKIP) text = "";
  if (keyword == Keyword::SPACE) text = " ";
  if (keyword == Keyword::ECHO) text = nullptr;

  if (code_point < 256) {
    set_byte_text(code_point, text);
    byte_table.byte_note[code_point] = false;
    return;
  }
  if (text == nullptr)
    fatal_at_line(file_name, line_no, "%s out of range: 0x%lX", "#ECHO#",
                  static_cast<unsigned long>(code_point));
  SymbolEntry* e = append(symbol_table.entries, symbol_table.used,
                          symbol_table.capacity, 1024);
  e->code_point = code_point;
  e->sequence = symbol_table.next_sequence++;
  e->replacement = copy_text(text, &e->length);
}

void define_range(const char* file_name, long line_no, CodePoint first_code,
                  CodePoint last_code, MapAction action, FormatWidth width,
                  const char* format) {
  if (first_code > last_code) fatal_at_line(file_name, line_no, "Illegal range");
  if (first_code > MAX_CODE_POINT)
    fatal_at_line(file_name, line_no, "Begin of range to large: 0x%lX",
                  static_cast<unsigned long>(first_code));
  if (last_code > MAX_CODE_POINT)
    fatal_at_line(file_name, line_no, "End of range to large: 0x%lX",
                  static_cast<unsigned long>(last_code));
  // Kept by the range entry or a byte slot, if one refers to it; released
  // otherwise.
  std::unique_ptr<Template> parsed;
  bool slot_keeps_template = false;
  if (action == ACTION_FORMAT) {
    parsed = std::make_unique<Template>();
    if (!parse_template(format, parsed.get()))
      fatal_at_line(file_name, line_no, "Illegal format \"%s\"", format);
  }

  for (CodePoint v = first_code; v <= last_code && v <= 255; ++v) {
    byte_table.byte_note[v] = true;
    switch (action) {
      case ACTION_SKIP: set_byte_text(v, ""); break;
      case ACTION_SPACE: set_byte_text(v, " "); break;
      case ACTION_ECHO: set_byte_text(v, nullptr); break;
      case ACTION_FORMAT:
        slot_keeps_template |= set_byte_format(v, *parsed, width);
        break;
    }
  }
  first_code = std::max<CodePoint>(first_code, 256);
  if (first_code > last_code) {
    if (slot_keeps_template) parsed.release();
    return;
  }
  if (action == ACTION_ECHO)
    fatal_at_line(file_name, line_no, "Out of range for %s", "#ECHO#");

  RangeEntry* e = append(range_table.entries, range_table.used,
                         range_table.capacity, 256);
  e->first_code = first_code;
  e->last_code = last_code;
  e->action = action;
  e->width = width;
  e->format = action == ACTION_FORMAT ? xstrdup(format) : nullptr;
  e->parsed = parsed.release();
}

void finish_symbols() {
  SymbolEntry* begin = symbol_table.entries;
  SymbolEntry* end = begin + symbol_table.used;
  std::sort(begin, end, [](const SymbolEntry& a, const SymbolEntry& b) {
    return a.code_point != b.code_point ? a.code_point < b.code_point
                                        : a.sequence < b.sequence;
  });
  // Of each run of equal codes only the last (newest) entry stays.
  SymbolEntry* kept = begin;
  for (SymbolEntry* e = begin; e != end; ++e)
    if (e + 1 == end || e[1].code_point != e->code_point) *kept++ = *e;
  symbol_table.used = static_cast<std::size_t>(kept - begin);
  if (symbol_table.used != 0) {
    auto* index = static_cast<std::uint32_t*>(xalloc(0x10000 * sizeof(std::uint32_t)));
    std::fill(index, index + 0x10000, 0);
    for (std::size_t i = 0; i < symbol_table.used && begin[i].code_point < 0x10000; ++i)
      index[begin[i].code_point] = static_cast<std::uint32_t>(i + 1);
    symbol_table.bmp_index = index;
  }

  printable_plain = true;
  for (unsigned b = 0; b < 256; ++b) {
    bool plain = b < 0x80 && byte_table.byte_text[b] == nullptr && !byte_table.byte_note[b];
    echo_plain_utf8[b] = plain;
    echo_plain_utf7[b] = plain && b != '+';
    latin1_plain[b] = b >= 0x80 && byte_table.byte_text[b] == nullptr && !byte_table.byte_note[b];
    if (b >= 0x20 && b < 0x7F && !plain) printable_plain = false;
  }
}

std::FILE* note_stream = stderr;

void put_long_byte_text(unsigned char byte) {
  if (byte_table.byte_length[byte] == BYTE_TEXT_DEFERRED)
    format_text_to_output(*byte_table.byte_template[byte], byte_table.byte_width[byte], byte);
  else
    output_write(byte_table.byte_text[byte], byte_table.byte_length[byte]);
}

void note_code_point(CodePoint code_point) {
  if (!warnings) return;
  if (code_point < 0x10000)
    std::fprintf(note_stream, "%s:%lu: U+%04X %5u\n", input_name,
                 static_cast<unsigned long>(line_number), code_point, code_point);
  else
    std::fprintf(note_stream, "%s:%lu: U+%08lX %10lu\n", input_name,
                 static_cast<unsigned long>(line_number),
                 static_cast<unsigned long>(code_point),
                 static_cast<unsigned long>(code_point));
}

void put_code_point_above_255(CodePoint code_point) {
  if (code_point < 0x10000) {
    if (symbol_table.bmp_index != nullptr && symbol_table.bmp_index[code_point] != 0) {
      const SymbolEntry& e = symbol_table.entries[symbol_table.bmp_index[code_point] - 1];
      output_write_padded(e.replacement, e.length);
      return;
    }
  } else if (symbol_table.used != 0) {
    const SymbolEntry* begin = symbol_table.entries;
    const SymbolEntry* end = begin + symbol_table.used;
    const SymbolEntry* found = std::lower_bound(
        begin, end, code_point,
        [](const SymbolEntry& e, CodePoint c) { return e.code_point < c; });
    if (found != end && found->code_point == code_point) {
      output_write_padded(found->replacement, found->length);
      return;
    }
  }
  note_code_point(code_point);
  for (std::size_t i = range_table.used; i-- > 0;) {
    const RangeEntry& r = range_table.entries[i];
    if (code_point < r.first_code || code_point > r.last_code) continue;
    switch (r.action) {
      case ACTION_SPACE: output_byte(' '); break;
      case ACTION_SKIP: break;
      case ACTION_FORMAT: format_to_output(*r.parsed, r.width, code_point); break;
      case ACTION_ECHO: break;  // never stored above 255
    }
    return;
  }
}
