// The frozen output tables: for every code point its finished output,
// computed once from the Tables and kept in pages of 256 entries that are
// made on first use. Writing a character is then one page look-up and one
// 16-byte copy.
//
//   entry.info < 16        the text is entry.text[0 .. info), no note
//   entry.info & ENTRY_NOTE    no mapping of its own: the sink notes it
//                          first (only with -w, -s or -e)
//   entry.info & ENTRY_LONG    the text is elsewhere: entry.text holds the
//                          index of a LongOutput (a text over 15 bytes, or
//                          a template applied each time)
//
// Pages cover code points below PAGED_LIMIT; the rare larger values (5- and
// 6-byte UTF-8 forms) are resolved each time they are written. Range rules
// are frozen into disjoint intervals (the newest rule wins where rules
// overlap), so that a page is made in the same time however many rules
// there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runemap/plain_run.h"
#include "runemap/tables.h"

struct OutputEntry {
  char text[15];
  std::uint8_t info;
};
static_assert(sizeof(OutputEntry) == 16);

constexpr std::uint8_t ENTRY_INLINE_MAX = 15;
constexpr std::uint8_t ENTRY_NOTE = 0x40;
constexpr std::uint8_t ENTRY_LONG = 0x80;
static_assert(ENTRY_INLINE_MAX < 16 && ENTRY_NOTE >= 16);

constexpr std::size_t PAGE_SIZE = 256;
constexpr CodePoint PAGED_LIMIT = 0x110000;
constexpr std::size_t PAGE_COUNT = PAGED_LIMIT / PAGE_SIZE;

// What the pages not made yet point to (see OutputTables::pages).
inline constexpr struct MissingPage {
  OutputEntry entries[PAGE_SIZE];
  constexpr MissingPage() : entries() {
    for (OutputEntry& e : entries) e = OutputEntry{{}, ENTRY_LONG};
  }
} MISSING_PAGE{};

struct LongOutput {
  std::string text;
  const Template* format = nullptr;  // applied each time instead of `text`
  FormatWidth width = WIDTH_UCHAR;
  bool up_to_nul = false;            // byte values: the text ends at a NUL
};

class OutputTables {
 public:
  // `notes`: whether characters without a mapping are noted (-w, -s, -e).
  OutputTables(Tables tables, bool notes);
  OutputTables(const OutputTables&) = delete;
  OutputTables& operator=(const OutputTables&) = delete;

  // The page of `c` (below PAGED_LIMIT), made now if it is not yet.
  const OutputEntry* page(CodePoint c) {
    const OutputEntry* p = pages_[c / PAGE_SIZE];
    return p != MISSING_PAGE.entries ? p : make_page(c / PAGE_SIZE);
  }
  // The pages, indexed by c / PAGE_SIZE; a page not made yet is
  // MISSING_PAGE, whose entries all carry ENTRY_LONG, so that a look-up
  // there goes the slow way, which makes the page.
  const OutputEntry* const* pages() const { return pages_; }

  // Writes the text of an entry with ENTRY_LONG, or of any value at or
  // above PAGED_LIMIT (with its note flag in *note).
  void write_long(const OutputEntry& e, CodePoint c) const;
  void write_unpaged(CodePoint c, bool* note) const;

  // What is written as it is read, without a note (see PlainSet).
  PlainSet plain(bool utf7) const {
    return utf7 ? PlainSet{plain_utf7_, nullptr, printable_plain_, true}
                : PlainSet{plain_utf8_, latin1_plain_, printable_plain_, false};
  }

 private:
  // The entry of a code point below PAGED_LIMIT, made the plain way.
  OutputEntry make_entry(CodePoint c);
  struct Interval {
    CodePoint first;
    CodePoint last;
    const RangeRule* rule;
  };
  // What a code point writes, before it is made into an entry: the byte
  // itself, a kept text, a space, nothing, or a template.
  struct Resolved {
    enum Kind { ECHO, TEXT, FORMAT, NOTHING } kind = NOTHING;
    const std::string* text = nullptr;   // TEXT
    const Template* format = nullptr;    // FORMAT
    FormatWidth width = WIDTH_UCHAR;
    bool up_to_nul = false;              // FORMAT: a byte value's text
    bool note = false;
  };
  Resolved resolve(CodePoint c) const;
  const OutputEntry* make_page(std::size_t index);
  void add_long(OutputEntry& e, LongOutput out, std::uint8_t note);

  Tables tables_;  // its symbols sorted, only the newest of each code point
  bool notes_;
  std::vector<Interval> intervals_;              // sorted, disjoint
  std::vector<LongOutput> long_outputs_;
  std::vector<std::unique_ptr<OutputEntry[]>> owned_pages_;
  const OutputEntry* pages_[PAGE_COUNT];
  bool plain_utf8_[256];
  bool plain_utf7_[256];
  bool latin1_plain_[256];
  bool printable_plain_;
};
