// The frozen output tables: for every code point its finished output,
// computed once from the Tables and kept in pages of 256 entries that are
// made on first use. Writing a character is then one page look-up and one
// 16-byte copy.
//
//   entry.info < 16        the text is entry.text[0 .. info), no note
//   entry.info & ENTRY_NOTE    no mapping of its own: the sink notes it
//                          first (a converter that notes nothing masks
//                          the flag off)
//   entry.info & ENTRY_LONG    the text is elsewhere: entry.text holds the
//                          address of a LongOutput (a text over 15 bytes,
//                          or a template applied each time)
//
// Pages cover code points below PAGED_LIMIT; the rare larger values (5- and
// 6-byte UTF-8 forms) are resolved each time they are written. Range rules
// are frozen into disjoint intervals (the newest rule wins where rules
// overlap), so that a page is made in the same time however many rules
// there are.
//
// One OutputTables may be shared by converters on many threads: pages and
// long outputs are made under a lock and published with a release store,
// and a page once published never changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <memory>
#include <mutex>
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

using PageSlot = std::atomic<const OutputEntry*>;

class OutputTables {
 public:
  explicit OutputTables(Tables tables);
  OutputTables(const OutputTables&) = delete;
  OutputTables& operator=(const OutputTables&) = delete;

  // The page of `c` (below PAGED_LIMIT), made now if it is not yet.
  const OutputEntry* page(CodePoint c) const {
    const OutputEntry* p = pages_[c / PAGE_SIZE].load(std::memory_order_acquire);
    return p != MISSING_PAGE.entries ? p : make_page(c / PAGE_SIZE);
  }
  // The pages, indexed by c / PAGE_SIZE; a page not made yet is
  // MISSING_PAGE, whose entries all carry ENTRY_LONG, so that a look-up
  // there goes the slow way, which makes the page.
  const PageSlot* pages() const { return pages_.get(); }

  // Writes what `c` writes to `out` (an Output, or any value with put,
  // fill, reserve and commit); returns whether it has no mapping of its
  // own. The one road of every character that a cursor does not take.
  template <class Out>
  bool write(CodePoint c, Out& out) const {
    if (c >= PAGED_LIMIT) return write_unpaged(c, out);
    const OutputEntry& e = page(c)[c % PAGE_SIZE];
    write_entry(e, c, out);
    return (e.info & ENTRY_NOTE) != 0;
  }
  // The two halves of write: an entry of a page, and a value at or above
  // PAGED_LIMIT (returning its note flag).
  template <class Out>
  static void write_entry(const OutputEntry& e, CodePoint c, Out& out) {
    if (!(e.info & ENTRY_LONG)) {
      out.put(e.text, e.info & ENTRY_INLINE_MAX);
      return;
    }
    const LongOutput* o;
    std::memcpy(&o, e.text, sizeof o);
    if (!o->format)
      out.put(o->text.data(), o->text.size());
    else if (o->up_to_nul)
      format_text_to(out, *o->format, o->width, c);
    else
      format_to(out, *o->format, o->width, c);
  }
  template <class Out>
  bool write_unpaged(CodePoint c, Out& out) const {
    const Resolved r = resolve(c);
    switch (r.kind) {
      case Resolved::TEXT: out.put(r.text->data(), r.text->size()); break;
      case Resolved::FORMAT: format_to(out, *r.format, r.width, c); break;
      default: break;  // values this large are never echoed
    }
    return r.note;
  }

  // What is written as it is read, without a note where notes are kept
  // (see PlainSet).
  PlainSet plain(bool utf7, bool notes) const {
    const Plain& p = plain_[notes];
    return utf7 ? PlainSet{p.utf7, nullptr, p.printable, true}
                : PlainSet{p.utf8, p.latin1, p.printable, false};
  }

 private:
  // The entry of a code point below PAGED_LIMIT, made the plain way.
  OutputEntry make_entry(CodePoint c) const;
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
  const OutputEntry* make_page(std::size_t index) const;
  void add_long(OutputEntry& e, LongOutput out, std::uint8_t note) const;

  Tables tables_;  // its symbols sorted, only the newest of each code point
  std::vector<Interval> intervals_;              // sorted, disjoint
  struct Plain {
    bool utf8[256];
    bool utf7[256];
    bool latin1[256];
    bool printable;
  };
  Plain plain_[2];  // [whether notes are kept]
  // Made on first use, by any converter: under the lock, published by a
  // release store into pages_.
  mutable std::mutex making_;
  mutable std::vector<std::unique_ptr<LongOutput>> long_outputs_;
  mutable std::vector<std::unique_ptr<OutputEntry[]>> owned_pages_;
  std::unique_ptr<PageSlot[]> pages_;
};
