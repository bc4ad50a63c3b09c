// The output tables as the map files define them: what the converter
// writes for every decoded character.
//
//   bytes    code points 0..255: the byte itself or a text, and a note flag;
//            the latest definition of either kind fills the slot.
//   symbols  single mappings from 256 up, in order of definition; the
//            latest for a code point counts, and beats every range rule.
//   ranges   range rules from 256 up, in order of definition; the latest
//            that holds a value decides.
//
// A Tables value is filled by install_defaults and the map loader and then
// frozen (output_tables.h) into the lookup the conversion uses.
// reference_output is the reference reading of these rules, for tests.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/codepoint.h"
#include "runemap/template.h"

// Where a definition comes from, for reports: a map file and a line (file
// null and line 0 for the built-in definitions).
struct MapLine {
  const char* file;
  long line;
};

// Throws a map Failure "in file \"<file>\", line <n>: <message>".
[[noreturn]] void fail_at_line(MapLine where, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

enum MapAction : int {
  ACTION_ECHO = 0,   // the value as one byte (0..255 only)
  ACTION_SPACE = 1,  // one space
  ACTION_SKIP = 2,   // nothing
  ACTION_FORMAT = 3,  // a template applied to the value
  ACTION_UTF8 = 4     // the value in UTF-8 (up to six bytes; nothing is lost)
};

struct ByteSlot {
  bool echo = true;  // the byte itself; otherwise `text`
  std::string text;  // never holds a NUL
  bool note = false;
  // Or a template, applied to the value up to its first NUL (a field can
  // be up to INT_MAX wide: it is applied when the value's entry is made).
  std::shared_ptr<const Template> deferred;
  FormatWidth width = WIDTH_UCHAR;
};

struct SymbolDefinition {
  CodePoint code_point;
  std::string text;
};

struct RangeRule {
  CodePoint first;
  CodePoint last;
  MapAction action;
  FormatWidth width;                         // ACTION_FORMAT only
  std::shared_ptr<const Template> format;    // ACTION_FORMAT only
};

struct Tables {
  ByteSlot bytes[256];
  // A deque: a million definitions grow without being copied.
  std::deque<SymbolDefinition> symbols;
  std::vector<RangeRule> ranges;
  // Every template parsed so far, by its text: a map file that repeats one
  // template on many lines keeps one copy.
  std::map<std::string, std::shared_ptr<const Template>, std::less<>> templates;
};

void install_defaults(Tables& tables);
void define_symbol(Tables& tables, MapLine where, CodePoint code_point,
                   const char* replacement);
void define_range(Tables& tables, MapLine where, CodePoint first_code,
                  CodePoint last_code, MapAction action, FormatWidth width,
                  const char* format);

// What writing the code point produces, found by the reference reading (linear
// searches from the newest definition), and whether it is noted.
struct ReferenceOutput {
  std::string text;
  bool note;
  bool operator==(const ReferenceOutput&) const = default;
};
ReferenceOutput reference_output(const Tables& tables, CodePoint code_point);
