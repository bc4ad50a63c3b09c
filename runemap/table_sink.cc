#include "runemap/table_sink.h"

#include <iterator>

#include "common/digits.h"
#include "common/utf8.h"

TableSink::TableSink(const OutputTables& tables, Output& out, const char* input_name,
                     NoteSettings notes)
    : tables_(tables), out_(out), notes_(notes),
      mask_(notes.any() ? 0xFF : static_cast<std::uint8_t>(~ENTRY_NOTE)),
      newline_plain_(tables.plain(false, notes.any()).bytes[static_cast<unsigned char>('\n')]),
      others_(notes.call.call != nullptr || notes.tally != nullptr || notes.noticed != nullptr) {
  if (notes_.any()) noted_ = std::make_unique<Noted[]>(NOTED_MAX);
  restart(input_name);
}

void TableSink::restart(const char* input_name) {
  line = 1;
  input_name_ = input_name;
  note_prefix_ = input_name_ + ":";
  line_text_ = note_prefix_;
  if (note_prefix_.size() <= LINE_BLOCK) note_prefix_.copy(line_block_, note_prefix_.size());
  noted_line_ = NO_LINE;
  if (notes_.tally) notes_.tally->begin_input(input_name);
}

std::size_t TableSink::write_plain(const unsigned char* p, std::size_t n, const PlainSet& set) {
  if (n < THROUGH_MIN || !set.bytes[p[0]]) return 0;
  std::size_t newlines = 0;
  const std::size_t m = scan_plain_bytes(p, n, set, &newlines);
  if (m < THROUGH_MIN) return 0;
  line += static_cast<std::uint32_t>(newlines);
  out_.write_through(reinterpret_cast<const char*>(p), m);
  return m;
}

void TableSink::put_unpaged(CodePoint c) {
  if (!unpaged_.covers(c)) resolve_unpaged(c);
  if (OutputTables::write_resolved(unpaged_, c, out_) && notes_.any()) note(c);
}

void TableSink::resolve_unpaged(CodePoint c) {
  unpaged_ = tables_.resolve(c);
  image_page_ = NO_IMAGE;
}

char* TableSink::put_unpaged_short(CodePoint c, char* out) {
  if (c / PAGE_SIZE != image_page_ || !unpaged_.covers(c)) {
    // The entry of the span's template for this page, made once.
    if (!tables_.pages_full()) return nullptr;  // the sink makes the page
    if (!unpaged_.covers(c)) resolve_unpaged(c);
    if (!OutputTables::image_entry(unpaged_, c, &image_)) return nullptr;
    image_page_ = c / PAGE_SIZE;
  }
  if (unpaged_.note && mask_ == 0xFF) return nullptr;  // the sink notes it in its place
  std::memcpy(out, &image_, sizeof image_);
  image_low_digits(*unpaged_.format, c, out);
  return out + (image_.info & ENTRY_INLINE_MAX);
}

namespace {

// Writes `value` in decimal right-aligned in `width` places (more if it
// needs them), so that its last digit ends before `end`; returns the start.
char* decimal_before(char* end, std::uint64_t value, std::size_t width) {
  std::size_t digits = decimal_digits(value);
  decimal_backward(end, value, digits);
  char* p = end - digits;
  while (static_cast<std::size_t>(end - p) < width) *--p = ' ';
  return p;
}

// `digits` upper-case hexadecimal digits of `value`, ending before `end`.
char* hex_before(char* end, unsigned long value, std::size_t digits) {
  hex_backward(end, value, digits, true);
  return end - digits;
}

// " U+%04X %5u", or " U+%08lX %10lu" from 0x10000 up, ending before `end`.
char* code_point_before(char* end, CodePoint c) {
  bool wide = c >= 0x10000;
  char* p = decimal_before(end, c, wide ? 10 : 5);
  *--p = ' ';
  p = hex_before(p, c, wide ? 8 : 4);  // wide values have at most 8 digits
  p -= 3;
  std::memcpy(p, " U+", 3);
  return p;
}

// The rest of a note line, " U+XXXX ddddd\n" (or the wide form), ending
// before `end`.
char* note_tail_before(char* end, CodePoint c) {
  *--end = '\n';
  return code_point_before(end, c);
}

// "<line>:" followed by `text`, ending before `end`.
char* line_before(char* end, std::uint32_t line) {
  char* p = end;
  *--p = ':';
  return decimal_before(p, line, 1);
}

}  // namespace

// "<name>:<line>: U+%04X %5u\n", or "U+%08lX %10lu" from 0x10000 up.
// "<name>:<line>:", made once a line.
void TableSink::make_line_text(std::uint32_t at) {
  // The next line: mostly its last digit is one more.
  const std::size_t length = line_text_.size();
  if (noted_line_ != NO_LINE && at == noted_line_ + 1 && line_text_[length - 2] != '9') {
    ++line_text_[length - 2];  // before the ':'
    if (length <= LINE_BLOCK) ++line_block_[length - 2];
    noted_line_ = at;
    return;
  }
  char digits[16];
  char* end = digits + sizeof digits;
  char* p = line_before(end, at);
  const std::size_t prefix = note_prefix_.size();
  const auto count = static_cast<std::size_t>(end - p);
  line_text_.resize(prefix);  // keeps the input's name
  line_text_.append(p, count);
  if (prefix + count <= LINE_BLOCK) std::memcpy(line_block_ + prefix, p, count);
  noted_line_ = at;
}

void TableSink::other_notes(CodePoint c, std::uint32_t at) {
  if (notes_.call.call) notes_.call.call(notes_.call.context, input_name_.c_str(), at, c, -1);
  if (notes_.tally) notes_.tally->add(c, at);
  if (notes_.noticed) *notes_.noticed = true;
}

void TableSink::note_list(const Noted* end) {
  const Noted* n = noted_.get();
  while (n != end) {
    if (!notes_.lines || others_ || line_text_.size() > LINE_BLOCK || !note_texts_) {
      note(n->code_point, n->line);
      ++n;
      continue;
    }
    // The usual note line as two copies of a fixed size into the slack, the
    // line's text and the code point's, while both are made; into room for
    // up to NOTE_RUN of them at once.
    constexpr std::size_t NOTE_RUN = 256;
    constexpr std::size_t MOST = LINE_BLOCK + 16;
    static_assert(NOTE_RUN * MOST <= NOTES_BUFFER_SIZE);
    const std::uint32_t on_line = noted_line_;
    const std::size_t prefix = line_text_.size();
    const NoteText* texts = note_texts_.get();
    const Noted* stop = n + std::min<std::size_t>(NOTE_RUN, static_cast<std::size_t>(end - n));
    char* const start = out_.note_room(NOTE_RUN * MOST);
    char* at = start;
    for (; n != stop; ++n) {
      const CodePoint c = n->code_point;
      if (n->line != on_line || c >= NOTE_TEXTS_LIMIT || texts[c].length == 0) break;
      std::memcpy(at, line_block_, LINE_BLOCK);
      std::memcpy(at + prefix, texts[c].text, 16);
      at += prefix + texts[c].length;
    }
    out_.note_commit(static_cast<std::size_t>(at - start));
    if (n != stop) {  // one of another line, or whose text is not made yet
      note(n->code_point, n->line);
      ++n;
    }
  }
}

void TableSink::note(CodePoint c, std::uint32_t on_line) {
  if (notes_.lines) {
    if (on_line != noted_line_) make_line_text(on_line);
    const std::size_t prefix = line_text_.size();
    if (c < NOTE_TEXTS_LIMIT && prefix <= LINE_BLOCK) {
      // The usual note: two copies of a fixed size into the slack.
      if (!note_texts_) {
        note_texts_.reset(static_cast<NoteText*>(std::calloc(NOTE_TEXTS_LIMIT, sizeof(NoteText))));
        if (!note_texts_) throw std::bad_alloc();
      }
      NoteText& t = note_texts_[c];
      if (t.length == 0) {
        char tail[48];  // made in the first 32, copied as 16
        const char* p = note_tail_before(tail + 32, c);
        const auto length = static_cast<std::uint8_t>(tail + 32 - p);
        std::memcpy(&t, p, sizeof t);
        t.length = length;
      }
      static_assert(sizeof(NoteText) == 16);
      char* at = out_.note_room(LINE_BLOCK + 16);
      std::memcpy(at, line_block_, LINE_BLOCK);
      std::memcpy(at + prefix, t.text, 16);
      out_.note_commit(prefix + t.length);
    } else {
      out_.note(line_text_.data(), prefix);
      char tail[32];
      const char* p = note_tail_before(std::end(tail), c);
      out_.note(p, static_cast<std::size_t>(std::end(tail) - p));
    }
  }
  if (others_) other_notes(c, on_line);
}

// "<name>:<line>: byte 0xXX not UTF-8, read as U+%04X\n".
namespace {

// "<line>: byte 0xXX not UTF-8, read as U+%04X", ending before `end`.
char* stray_before(char* end, std::uint32_t line, unsigned char b, CodePoint c) {
  char* p = hex_before(end, c, 4);
  constexpr char read_as[] = " not UTF-8, read as U+";
  p -= sizeof read_as - 1;
  std::memcpy(p, read_as, sizeof read_as - 1);
  p = hex_before(p, b, 2);
  p -= 8;
  std::memcpy(p, " byte 0x", 8);
  return line_before(p, line);
}

}  // namespace

void TableSink::stray_note(unsigned char b, CodePoint c) {
  if (notes_.call.call) notes_.call.call(notes_.call.context, input_name_.c_str(), line, c, b);
  if (notes_.tally) notes_.tally->add_stray(b, c, line);
  if (notes_.noticed) *notes_.noticed = true;
  if (!notes_.lines) return;
  char tail[80];
  char* end = tail + sizeof tail;
  *--end = '\n';
  char* p = stray_before(end, line, b, c);
  out_.note(note_prefix_.data(), note_prefix_.size());
  out_.note(p, static_cast<std::size_t>(end + 1 - p));
}

void UnmappedTally::add_key(std::uint32_t key, CodePoint c, int stray_byte, std::uint32_t line) {
  auto at = index.find(key);
  if (at != index.end()) {
    ++entries[at->second].count;
  } else if (entries.size() < MAX_LISTED) {
    index.emplace(key, entries.size());
    entries.push_back({c, static_cast<std::uint32_t>(inputs.size() - 1), line, stray_byte, 1});
  } else {
    ++unlisted;
  }
}

namespace {

// Whether the summary shows the character itself: not a control, not a
// surrogate, not above 10FFFF.
bool shown(CodePoint c) {
  return !(c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF);
}

}  // namespace

std::string unmapped_summary(const UnmappedTally& tally) {
  std::string text;
  for (const UnmappedTally::Entry& e : tally.entries) {
    char tail[80];
    char* end = tail + sizeof tail;
    *--end = '\n';
    char* p = end;
    if (e.stray_byte >= 0) {
      p = decimal_before(p, e.count, 1);
      *--p = '\t';
      p = stray_before(p, e.line, static_cast<unsigned char>(e.stray_byte), e.code_point);
      *--p = ':';
      text += tally.inputs[e.input];
      text.append(p, static_cast<std::size_t>(end + 1 - p));
      continue;
    }
    if (shown(e.code_point)) {
      char form[UTF8_MAX];
      std::size_t n = encode_utf8(e.code_point, form);
      p -= n;
      std::memcpy(p, form, n);
      *--p = '\t';
    }
    p = decimal_before(p, e.count, 1);
    *--p = '\t';
    p = code_point_before(p, e.code_point);
    p = line_before(p, e.line);
    *--p = ':';
    text += tally.inputs[e.input];
    text.append(p, static_cast<std::size_t>(end + 1 - p));
  }
  if (tally.unlisted > 0)
    text += "(" + std::to_string(tally.unlisted) +
            " more occurrences of characters not listed: the summary lists at most " +
            std::to_string(UnmappedTally::MAX_LISTED) + ")\n";
  return text;
}
