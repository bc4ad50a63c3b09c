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
//                          address of a text the tables keep (over 15
//                          bytes) or of a template applied each time
//                          (whose result is over 15 bytes), and its kind
//
// Pages cover code points below PAGED_LIMIT; the rare larger values (5- and
// 6-byte UTF-8 forms) are resolved each time they are written. At most
// MAX_MADE_PAGES pages are made (3 MB); past them a character of a page not
// made is resolved each time it is written, as the larger values are, so
// memory stays bounded whatever the input and time stays linear. Nothing
// is kept per code point beyond the 16-byte entry. Range rules
// are frozen into disjoint intervals (the newest rule wins where rules
// overlap), so that a page is made in the same time however many rules
// there are.
//
// Two- and three-byte UTF-8 forms are also found by their raw bytes: a
// table of RAW_SLOTS addresses indexed by the low 16 bits of the form
// loaded little-endian (its lead byte and first continuation byte). A
// 2-byte form's slot holds the address of its entry; a 3-byte form's slot
// the address of the entries of its block of 64 code points less 0x80
// entries, so that the third byte (80..BF) times 16 added to it gives the
// entry. Slots of pages not made point into MISSING_PAGE; making a page
// points them at it. Only rows 80..BF, leads C0..EF are ever read.
//
// One OutputTables may be shared by converters on many threads: pages are
// made under a lock and published (page slot and raw slots) with release
// stores, and a page once published never changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/utf8.h"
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

constexpr std::size_t MAX_MADE_PAGES = 768;
constexpr std::size_t RAW_SLOTS = 1 << 16;

// What an entry with ENTRY_LONG holds: an address in text[0..8), its kind
// in text[LONG_KIND_AT] and a template's width in text[LONG_WIDTH_AT].
enum LongKind : char {
  LONG_TEXT = 0,              // a std::string the tables keep
  LONG_FORMAT = 1,            // a Template
  LONG_FORMAT_UP_TO_NUL = 2,  // a Template whose text ends at a NUL (byte values)
};
constexpr std::size_t LONG_KIND_AT = sizeof(void*);
constexpr std::size_t LONG_WIDTH_AT = LONG_KIND_AT + 1;
static_assert(LONG_WIDTH_AT < ENTRY_INLINE_MAX);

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
  // Whether MAX_MADE_PAGES are made: no page is made any more.
  bool pages_full() const { return pages_full_.load(std::memory_order_relaxed); }
  // The raw-byte slots (see above).
  const std::uintptr_t* raw() const { return raw_.get(); }
  // The entry of a well-formed 2- or 3-byte form loaded into `w`.
  template <unsigned Length>
  static const OutputEntry& raw_entry(const std::uintptr_t* raw, std::uint32_t w) {
    const std::uintptr_t slot = __atomic_load_n(&raw[w & 0xFFFF], __ATOMIC_ACQUIRE);
    if constexpr (Length == 2)
      return *reinterpret_cast<const OutputEntry*>(slot);
    else
      return *reinterpret_cast<const OutputEntry*>(slot + ((w >> 12) & 0xFF0));
  }

  // Writes what `c` writes to `out` (an Output, or any value with put,
  // fill, reserve and commit); returns whether it has no mapping of its
  // own. The one road of every character that a cursor does not take.
  template <class Out>
  bool write(CodePoint c, Out& out) const {
    const OutputEntry* p = c < PAGED_LIMIT ? page(c) : MISSING_PAGE.entries;
    if (p == MISSING_PAGE.entries) return write_unpaged(c, out);
    const OutputEntry& e = p[c % PAGE_SIZE];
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
    const void* address;
    std::memcpy(&address, e.text, sizeof address);
    const auto width = static_cast<FormatWidth>(e.text[LONG_WIDTH_AT]);
    switch (e.text[LONG_KIND_AT]) {
      case LONG_TEXT: {
        const auto* text = static_cast<const std::string*>(address);
        out.put(text->data(), text->size());
        break;
      }
      case LONG_FORMAT: format_to(out, *static_cast<const Template*>(address), width, c); break;
      default: format_text_to(out, *static_cast<const Template*>(address), width, c); break;
    }
  }
  // What a code point writes, before it is made into an entry: the byte
  // itself, a kept text, a space, nothing, or a template. Every code point
  // from `first` to `last` resolves the same way (a symbol or a byte value
  // is a span of its own), so that pages and the characters of pages not
  // made resolve once a span.
  struct Resolved {
    enum Kind { ECHO, TEXT, FORMAT, UTF8, NOTHING } kind = NOTHING;
    const std::string* text = nullptr;   // TEXT
    const Template* format = nullptr;    // FORMAT
    FormatWidth width = WIDTH_UCHAR;
    bool up_to_nul = false;              // FORMAT: a byte value's text
    bool note = false;
    CodePoint first = 1;
    CodePoint last = 0;  // an empty span until resolved
    bool covers(CodePoint c) const { return c >= first && c <= last; }
  };
  Resolved resolve(CodePoint c) const;
  // The entry of `c` (within r's span) where r applies a template whose
  // image fits an entry (see format_image): made into *e, true; else false.
  // Any code point of the span differing from `c` only in its low 8 bits
  // takes the same entry with its last two digits (image_low_digits).
  static bool image_entry(const Resolved& r, CodePoint c, OutputEntry* e);

  // Writes what `c` (within r's span) writes, for a character of a page that
  // is not made (see MAX_MADE_PAGES) or above PAGED_LIMIT; returns its note
  // flag.
  template <class Out>
  static bool write_resolved(const Resolved& r, CodePoint c, Out& out) {
    switch (r.kind) {
      case Resolved::ECHO: out.byte(static_cast<unsigned char>(c)); break;
      case Resolved::TEXT: out.put(r.text->data(), r.text->size()); break;
      case Resolved::FORMAT:
        if (r.up_to_nul) format_text_to(out, *r.format, r.width, c);
        else format_to(out, *r.format, r.width, c);
        break;
      case Resolved::UTF8: {
        char form[UTF8_MAX];
        out.put(form, encode_utf8(c, form));
        break;
      }
      case Resolved::NOTHING: break;
    }
    return r.note;
  }
  template <class Out>
  bool write_unpaged(CodePoint c, Out& out) const {
    return write_resolved(resolve(c), c, out);
  }

  // What is written as it is read, without a note where notes are kept
  // (see PlainSet).
  PlainSet plain(bool utf7, bool notes) const {
    const Plain& p = plain_[notes];
    return utf7 ? PlainSet{p.utf7, nullptr, p.printable, true}
                : PlainSet{p.utf8, p.latin1, p.printable, false};
  }

 private:
  // The entry of a code point below PAGED_LIMIT within r's span.
  OutputEntry make_entry(const Resolved& r, CodePoint c) const;
  struct Interval {
    CodePoint first;
    CodePoint last;
    const RangeRule* rule;
  };
  const OutputEntry* make_page(std::size_t index) const;
  void point_raw_slots(std::size_t index, const OutputEntry* page) const;

  Tables tables_;  // its symbols sorted, only the newest of each code point
  // Their code points, for a binary search in contiguous memory.
  std::vector<CodePoint> symbol_codes_;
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
  mutable std::vector<std::unique_ptr<OutputEntry[]>> owned_pages_;
  mutable std::atomic<bool> pages_full_{false};  // MAX_MADE_PAGES made
  std::unique_ptr<PageSlot[]> pages_;
  struct Free {
    void operator()(std::uintptr_t* p) const { std::free(p); }
  };
  // Allocated as it is and only partly written: the rows never read stay
  // untouched memory.
  std::unique_ptr<std::uintptr_t[], Free> raw_;
};
