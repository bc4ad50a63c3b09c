#include "runemap/output_tables.h"

#include <algorithm>
#include <cstring>
#include <map>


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

OutputTables::OutputTables(Tables tables)
    : tables_(std::move(tables)), pages_(std::make_unique<PageSlot[]>(PAGE_COUNT)) {
  for (std::size_t i = 0; i < PAGE_COUNT; ++i)
    pages_[i].store(MISSING_PAGE.entries, std::memory_order_relaxed);
  // Symbols by code point, of each code only the last (newest) definition:
  // sorted as small keys, then each kept text moved once.
  struct Key {
    CodePoint code_point;
    std::uint32_t at;  // the order of definition
  };
  std::vector<SymbolDefinition>& symbols = tables_.symbols;
  std::vector<Key> keys(symbols.size());
  for (std::size_t i = 0; i < symbols.size(); ++i)
    keys[i] = {symbols[i].code_point, static_cast<std::uint32_t>(i)};
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    return a.code_point != b.code_point ? a.code_point < b.code_point : a.at < b.at;
  });
  std::vector<SymbolDefinition> newest;
  newest.reserve(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k)
    if (k + 1 == keys.size() || keys[k + 1].code_point != keys[k].code_point)
      newest.push_back(std::move(symbols[keys[k].at]));
  symbols = std::move(newest);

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
  const std::vector<SymbolDefinition>& symbols = tables_.symbols;
  auto s = std::lower_bound(symbols.begin(), symbols.end(), c,
                            [](const SymbolDefinition& d, CodePoint v) { return d.code_point < v; });
  if (s != symbols.end() && s->code_point == c) {
    r.kind = Resolved::TEXT;
    r.text = &s->text;
    return r;
  }
  r.note = true;
  auto i = std::upper_bound(intervals_.begin(), intervals_.end(), c,
                            [](CodePoint v, const Interval& n) { return v < n.first; });
  if (i == intervals_.begin() || c > std::prev(i)->last) return r;  // nothing written
  const RangeRule& rule = *std::prev(i)->rule;
  if (rule.action == ACTION_SPACE) {
    r.kind = Resolved::TEXT;
    r.text = &SPACE;
  } else if (rule.action == ACTION_FORMAT) {
    r.kind = Resolved::FORMAT;
    r.format = rule.format.get();
    r.width = rule.width;
  }
  return r;
}

OutputEntry OutputTables::make_entry(CodePoint c) const {
  const Resolved r = resolve(c);
  OutputEntry e{};
  const std::uint8_t note = r.note ? ENTRY_NOTE : 0;
  auto set_text = [&](const char* text, std::size_t length) {
    if (length <= ENTRY_INLINE_MAX) {
      std::memcpy(e.text, text, length);
      e.info = static_cast<std::uint8_t>(length | note);
      return;
    }
    LongOutput out;
    out.text.assign(text, length);
    add_long(e, std::move(out), note);
  };
  switch (r.kind) {
    case Resolved::ECHO: {
      const char byte = static_cast<char>(c);
      set_text(&byte, 1);
      break;
    }
    case Resolved::TEXT: set_text(r.text->data(), r.text->size()); break;
    case Resolved::NOTHING: set_text("", 0); break;
    case Resolved::FORMAT:
      // A byte value's template is here only when its text is too long to
      // keep (see ByteSlot): then it is applied each time, up to a NUL.
      if (r.format->small) {
        char made[SMALL_RESERVE];
        set_text(made, format_small(*r.format, r.width, c, made));
      } else if (format_length(*r.format, r.width, c) <= MAX_KEPT_TEXT) {
        std::string made = format_to_string(*r.format, r.width, c);
        set_text(made.data(), made.size());
      } else {
        LongOutput out;
        out.format = r.format;
        out.width = r.width;
        out.up_to_nul = r.up_to_nul;
        add_long(e, std::move(out), note);
      }
      break;
  }
  return e;
}

// Called with making_ held.
void OutputTables::add_long(OutputEntry& e, LongOutput out, std::uint8_t note) const {
  long_outputs_.push_back(std::make_unique<LongOutput>(std::move(out)));
  const LongOutput* address = long_outputs_.back().get();
  static_assert(sizeof address <= sizeof e.text);
  std::memcpy(e.text, &address, sizeof address);
  e.info = ENTRY_LONG | note;
}

const OutputEntry* OutputTables::make_page(std::size_t index) const {
  std::lock_guard<std::mutex> lock(making_);
  const OutputEntry* made = pages_[index].load(std::memory_order_acquire);
  if (made != MISSING_PAGE.entries) return made;  // another converter made it
  auto entries = std::make_unique<OutputEntry[]>(PAGE_SIZE);
  for (std::size_t k = 0; k < PAGE_SIZE; ++k)
    entries[k] = make_entry(static_cast<CodePoint>(index * PAGE_SIZE + k));
  owned_pages_.reserve(owned_pages_.size() + 1);  // a failure leaves nothing half done
  made = entries.get();
  owned_pages_.push_back(std::move(entries));
  pages_[index].store(made, std::memory_order_release);
  return made;
}
