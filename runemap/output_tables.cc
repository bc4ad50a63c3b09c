#include "runemap/output_tables.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "common/utf8.h"


namespace {

// The latest rule wins where rules overlap: taking the rules from the newest
// down, each adds the parts of its span that no newer rule covers. `covered`
// holds the union of the spans taken so far as disjoint [first, last] pairs,
// merged as they grow, so that every pair is passed over once.
template <class Add>
void disjoint_spans(const std::vector<RangeRule>& rules, Add add) {
  std::map<CodePoint, CodePoint> covered;
  for (auto r = rules.rbegin(); r != rules.rend(); ++r) {
    CodePoint first = r->first;
    CodePoint last = r->last;
    auto it = covered.upper_bound(first);
    if (it != covered.begin() && std::prev(it)->second >= first) --it;
    CodePoint next = first;  // the first value not yet handed out
    bool done = false;
    while (it != covered.end() && it->first <= last) {
      if (it->first > next) add(next, it->first - 1, &*r);
      if (it->second >= last) done = true;
      else next = it->second + 1;
      first = std::min(first, it->first);
      last = std::max(last, it->second);
      it = covered.erase(it);
    }
    if (!done && next <= r->last) add(next, r->last, &*r);
    covered[first] = last;
  }
}

}  // namespace

namespace {

// The raw slot of a 2-byte form's code point, and of a 3-byte form's block
// of 64 (overlong forms included: the decoder reads them generously).
std::size_t raw_slot2(CodePoint c) { return (0xC0 | (c >> 6)) | ((0x80 | (c & 0x3F)) << 8); }
std::size_t raw_slot3(CodePoint block) {
  return (0xE0 | (block >> 12)) | ((0x80 | ((block >> 6) & 0x3F)) << 8);
}
constexpr std::uintptr_t THIRD_BYTE_BIAS = 0x80 * sizeof(OutputEntry);

}  // namespace

OutputTables::OutputTables(Tables tables)
    : tables_(std::move(tables)), pages_(std::make_unique<PageSlot[]>(PAGE_COUNT)),
      raw_(static_cast<std::uintptr_t*>(std::malloc(RAW_SLOTS * sizeof(std::uintptr_t)))) {
  if (!raw_) throw std::bad_alloc();
  for (std::size_t i = 0; i < PAGE_COUNT; ++i)
    pages_[i].store(MISSING_PAGE.entries, std::memory_order_relaxed);
  const auto missing = reinterpret_cast<std::uintptr_t>(MISSING_PAGE.entries);
  for (CodePoint c = 0; c < 0x800; ++c) raw_[raw_slot2(c)] = missing;
  for (CodePoint block = 0; block < 0x10000; block += 64)
    raw_[raw_slot3(block)] = missing - THIRD_BYTE_BIAS;
  // Symbols by code point, of each code only the last (newest) definition:
  // sorted as small keys, then put in that order in place, so that the
  // definitions are never held twice (a million of them take 40 MB).
  struct Key {
    CodePoint code_point;
    std::uint32_t at;  // the order of definition
  };
  std::deque<SymbolDefinition>& symbols = tables_.symbols;
  const std::size_t n = symbols.size();
  std::vector<std::uint32_t> order;  // new place -> old place: the kept ones first
  std::size_t kept = 0;
  {
    std::vector<Key> keys(n);
    for (std::size_t i = 0; i < n; ++i)
      keys[i] = {symbols[i].code_point, static_cast<std::uint32_t>(i)};
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      return a.code_point != b.code_point ? a.code_point < b.code_point : a.at < b.at;
    });
    order.reserve(n);
    auto newest = [&](std::size_t k) {
      return k + 1 == n || keys[k + 1].code_point != keys[k].code_point;
    };
    for (std::size_t k = 0; k < n; ++k)
      if (newest(k)) order.push_back(keys[k].at);
    kept = order.size();
    for (std::size_t k = 0; k < n; ++k)
      if (!newest(k)) order.push_back(keys[k].at);
  }
  std::vector<bool> placed(n);
  for (std::size_t i = 0; i < n; ++i) {  // each cycle of the permutation once
    if (placed[i]) continue;
    SymbolDefinition held = std::move(symbols[i]);
    std::size_t j = i;
    for (;;) {
      placed[j] = true;
      const std::size_t from = order[j];
      if (from == i) break;
      symbols[j] = std::move(symbols[from]);
      j = from;
    }
    symbols[j] = std::move(held);
  }
  symbols.resize(kept);
  symbols.shrink_to_fit();
  symbol_codes_.reserve(kept);
  for (const SymbolDefinition& d : symbols) symbol_codes_.push_back(d.code_point);

  disjoint_spans(tables_.ranges, [this](CodePoint first, CodePoint last, const RangeRule* rule) {
    intervals_.push_back({first, last, rule});
  });
  std::sort(intervals_.begin(), intervals_.end(),
            [](const Interval& a, const Interval& b) { return a.first < b.first; });

  const OutputEntry* bytes = page(0);
  for (int notes = 0; notes < 2; ++notes) {
    Plain& p = plain_[notes];
    const std::uint8_t mask = notes ? 0xFF : static_cast<std::uint8_t>(~ENTRY_NOTE);
    p.printable = true;
    for (unsigned b = 0; b < 256; ++b) {
      bool itself = (bytes[b].info & mask) == 1 && bytes[b].text[0] == static_cast<char>(b);
      bool plain = b < 0x80 && itself;
      p.utf8[b] = plain;
      p.utf7[b] = plain && b != '+';
      p.latin1[b] = b >= 0x80 && itself;
      if (b >= 0x20 && b < 0x7F && !plain) p.printable = false;
    }
  }
}

namespace {

const std::string SPACE = " ";

}  // namespace

OutputTables::Resolved OutputTables::resolve(CodePoint c) const {
  Resolved r;
  r.first = r.last = c;
  if (c < 256) {
    const ByteSlot& slot = tables_.bytes[c];
    r.note = slot.note;
    if (slot.echo) {
      r.kind = Resolved::ECHO;
    } else if (slot.deferred) {
      r.kind = Resolved::FORMAT;
      r.format = slot.deferred.get();
      r.width = slot.width;
      r.up_to_nul = true;
    } else {
      r.kind = Resolved::TEXT;
      r.text = &slot.text;
    }
    return r;
  }
  auto s = std::lower_bound(symbol_codes_.begin(), symbol_codes_.end(), c);
  if (s != symbol_codes_.end() && *s == c) {
    r.kind = Resolved::TEXT;
    r.text = &tables_.symbols[static_cast<std::size_t>(s - symbol_codes_.begin())].text;
    return r;
  }
  // The span ends before the next symbol, and with the interval or the gap
  // between intervals that c is in.
  r.last = s != symbol_codes_.end() ? *s - 1 : ~CodePoint{0};
  r.note = true;
  auto i = std::upper_bound(intervals_.begin(), intervals_.end(), c,
                            [](CodePoint v, const Interval& n) { return v < n.first; });
  if (i != intervals_.end()) r.last = std::min(r.last, i->first - 1);
  if (i == intervals_.begin() || c > std::prev(i)->last) return r;  // nothing written
  const Interval& in = *std::prev(i);
  r.last = std::min(r.last, in.last);
  const RangeRule& rule = *in.rule;
  if (rule.action == ACTION_SPACE) {
    r.kind = Resolved::TEXT;
    r.text = &SPACE;
  } else if (rule.action == ACTION_FORMAT) {
    r.kind = Resolved::FORMAT;
    r.format = rule.format.get();
    r.width = rule.width;
  } else if (rule.action == ACTION_UTF8) {
    r.kind = Resolved::UTF8;
  }
  return r;
}

bool OutputTables::image_entry(const Resolved& r, CodePoint c, OutputEntry* e) {
  if (r.kind != Resolved::FORMAT || r.format->image_length > ENTRY_INLINE_MAX) return false;
  char image[Template::IMAGE_MAX];
  const std::size_t length = format_image(*r.format, r.width, c, image);
  if (length == 0) return false;
  std::memcpy(e->text, image, sizeof e->text);  // digits only: no NUL; what follows is never read
  e->info = static_cast<std::uint8_t>(length | (r.note ? ENTRY_NOTE : 0));
  return true;
}

OutputEntry OutputTables::make_entry(const Resolved& r, CodePoint c) const {
  OutputEntry e{};
  const std::uint8_t note = r.note ? ENTRY_NOTE : 0;
  // Short texts inline; a longer one is the address of the text the tables
  // keep, or the template, applied each time the character is written.
  auto set_text = [&](const char* text, std::size_t length) {
    std::memcpy(e.text, text, length);
    e.info = static_cast<std::uint8_t>(length | note);
  };
  auto set_long = [&](const void* address, LongKind kind) {
    std::memcpy(e.text, &address, sizeof address);
    e.text[LONG_KIND_AT] = static_cast<char>(kind);
    e.text[LONG_WIDTH_AT] = static_cast<char>(r.width);
    e.info = ENTRY_LONG | note;
  };
  switch (r.kind) {
    case Resolved::ECHO: {
      const char byte = static_cast<char>(c);
      set_text(&byte, 1);
      break;
    }
    case Resolved::TEXT:
      if (r.text->size() <= ENTRY_INLINE_MAX) set_text(r.text->data(), r.text->size());
      else set_long(r.text, LONG_TEXT);
      break;
    case Resolved::NOTHING: set_text("", 0); break;
    case Resolved::UTF8: {
      char form[UTF8_MAX];
      set_text(form, encode_utf8(c, form));
      break;
    }
    case Resolved::FORMAT: {
      // A byte value's text ends at the first NUL the template makes.
      if (image_entry(r, c, &e)) break;
      const LongKind kind = r.up_to_nul ? LONG_FORMAT_UP_TO_NUL : LONG_FORMAT;
      if (!r.format->small && format_length(*r.format, r.width, c) > ENTRY_INLINE_MAX) {
        set_long(r.format, kind);
        break;
      }
      char small[SMALL_RESERVE];
      std::string large;
      const char* made = small;
      std::size_t length;
      if (r.format->small) {
        length = format_small(*r.format, r.width, c, small);
      } else {
        large = format_to_string(*r.format, r.width, c);
        made = large.data();
        length = large.size();
      }
      if (r.up_to_nul)
        if (const void* nul = std::memchr(made, '\0', length))
          length = static_cast<std::size_t>(static_cast<const char*>(nul) - made);
      if (length <= ENTRY_INLINE_MAX) set_text(made, length);
      else set_long(r.format, kind);
      break;
    }
  }
  return e;
}

const OutputEntry* OutputTables::make_page(std::size_t index) const {
  if (pages_full_.load(std::memory_order_relaxed)) return MISSING_PAGE.entries;
  std::lock_guard<std::mutex> lock(making_);
  const OutputEntry* made = pages_[index].load(std::memory_order_acquire);
  if (made != MISSING_PAGE.entries) return made;  // another converter made it
  if (owned_pages_.size() >= MAX_MADE_PAGES) {
    pages_full_.store(true, std::memory_order_relaxed);
    return MISSING_PAGE.entries;
  }
  auto entries = std::make_unique<OutputEntry[]>(PAGE_SIZE);
  // A span under a template with an image takes its entry made once with
  // the page's higher digits, and each code point its last two.
  Resolved r;
  OutputEntry image{};
  for (std::size_t k = 0; k < PAGE_SIZE; ++k) {
    const auto c = static_cast<CodePoint>(index * PAGE_SIZE + k);
    if (!r.covers(c)) {
      r = resolve(c);
      if (!image_entry(r, c, &image)) image = {};
    }
    if (image.info != 0) {
      entries[k] = image;
      image_low_digits(*r.format, c, entries[k].text);
    } else {
      entries[k] = make_entry(r, c);
    }
  }
  owned_pages_.reserve(owned_pages_.size() + 1);  // a failure leaves nothing half done
  made = entries.get();
  owned_pages_.push_back(std::move(entries));
  pages_[index].store(made, std::memory_order_release);
  point_raw_slots(index, made);
  return made;
}

// Called with making_ held, after the page is made.
void OutputTables::point_raw_slots(std::size_t index, const OutputEntry* page) const {
  const auto first = static_cast<CodePoint>(index * PAGE_SIZE);
  const auto address = reinterpret_cast<std::uintptr_t>(page);
  if (first < 0x800)
    for (CodePoint k = 0; k < PAGE_SIZE; ++k)
      __atomic_store_n(&raw_[raw_slot2(first + k)], address + k * sizeof(OutputEntry),
                       __ATOMIC_RELEASE);
  if (first < 0x10000)
    for (CodePoint k = 0; k < PAGE_SIZE; k += 64)
      __atomic_store_n(&raw_[raw_slot3(first + k)],
                       address + k * sizeof(OutputEntry) - THIRD_BYTE_BIAS, __ATOMIC_RELEASE);
}
