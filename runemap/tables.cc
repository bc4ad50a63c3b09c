/*
 * Builds the tables of mappings from symbol and range definitions, and answers what any code point
 * maps to. define_symbol and define_range write directly into the per-byte slots for code points
 * below 256, and append symbols or ranges for higher ones. reference_output looks first in the
 * byte slot, then in the symbols and then in the ranges, each list searched newest first, so a
 * later definition overrides an earlier one. When nothing matches, it returns an empty, noted
 * text. Bad definitions fail through fail_at_line.
 */
#include "runemap/tables.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <string>
#include <cstring>
#include <string_view>

#include "common/failure.h"
#include "common/utf8.h"

void fail_at_line(MapLine where, const char* format, ...) {
  std::string message = "in file \"" + std::string(where.file ? where.file : "(null)") +
                        "\", line " + std::to_string(where.line) + ": ";
  va_list args;
  va_start(args, format);
  try {
    fail_v(FailureKind::MAP, format, args);
  } catch (Failure& f) {
    va_end(args);
    f.message.insert(0, message);
    throw;
  }
}

namespace {

// Symbol texts (and byte texts) with a meaning of their own, in any case.
enum class Keyword { NONE, SKIP, SPACE, ECHO };

// The keywords are matched case-insensitively, so "#skip#" counts as SKIP.
Keyword keyword_of(const char* text) {
  if (strcasecmp(text, "#SKIP#") == 0) return Keyword::SKIP;
  if (strcasecmp(text, "#SPACE#") == 0) return Keyword::SPACE;
  if (strcasecmp(text, "#ECHO#") == 0) return Keyword::ECHO;
  return Keyword::NONE;
}

// A null text means the byte is written as itself. Clearing `deferred` lets a plain text replace
// an earlier template.
void set_text(ByteSlot& slot, const char* text) {
  slot.echo = text == nullptr;
  slot.text = text ? text : "";
  slot.deferred.reset();
}

// The template is applied when the value's entry is made, not here: a
// field can be up to INT_MAX wide.
void set_format(ByteSlot& slot, const std::shared_ptr<const Template>& t, FormatWidth width) {
  set_text(slot, "");
  slot.deferred = t;
  slot.width = width;
}

std::string utf8_text(CodePoint value) {
  char form[UTF8_MAX];
  return std::string(form, encode_utf8(value, form));
}

// ACTION_SKIP, and any other action not listed, yields empty text.
std::string apply(const RangeRule& r, CodePoint value) {
  switch (r.action) {
    case ACTION_SPACE: return " ";
    case ACTION_FORMAT: return format_to_string(*r.format, r.width, value);
    case ACTION_UTF8: return utf8_text(value);
    default: return "";
  }
}

}  // namespace

// The symbols come after the range 0x00 to 0x1F, so they override its slots. Tab (9), for example,
// first gets the noted "[U+%04X]" template and then is echoed with no note.
void install_defaults(Tables& t) {
  constexpr MapLine builtin{nullptr, 0};
  define_range(t, builtin, 0x10000, MAX_CODE_POINT, ACTION_FORMAT, WIDTH_ULONG, "[U+%08lX]");
  define_range(t, builtin, 0x100, 0xFFFF, ACTION_FORMAT, WIDTH_UNSIGNED, "[U+%04X]");
  define_range(t, builtin, 0x7F, 0x9F, ACTION_FORMAT, WIDTH_UNSIGNED, "[U+%04X]");
  define_range(t, builtin, 0x00, 0x1F, ACTION_FORMAT, WIDTH_UNSIGNED, "[U+%04X]");
  define_symbol(t, builtin, 9, "#ECHO#");
  define_symbol(t, builtin, 10, "#ECHO#");
  define_symbol(t, builtin, 13, "#ECHO#");
  define_symbol(t, builtin, 12, "#ECHO#");
}

void define_symbol(Tables& t, MapLine where, CodePoint code_point, const char* replacement) {
  if (code_point > MAX_CODE_POINT)
    fail_at_line(where, "%s out of range: 0x%lX", replacement,
                  static_cast<unsigned long>(code_point));
  const char* text = replacement;
  Keyword keyword = keyword_of(replacement);
  if (keyword == Keyword::SKIP) text = "";
  if (keyword == Keyword::SPACE) text = " ";
  if (keyword == Keyword::ECHO) text = nullptr;

  // Byte slots set by a symbol are never noted.
  if (code_point < 256) {
    set_text(t.bytes[code_point], text);
    t.bytes[code_point].note = false;
    return;
  }
  // Symbols above 255 cannot echo; a later duplicate wins because lookups go from the back.
  if (text == nullptr)
    fail_at_line(where, "%s out of range: 0x%lX", "#ECHO#",
                  static_cast<unsigned long>(code_point));
  t.symbols.push_back({code_point, text});
}

void define_range(Tables& t, MapLine where, CodePoint first_code, CodePoint last_code,
                  MapAction action, FormatWidth width, const char* format) {
  if (first_code > last_code) fail_at_line(where, "Illegal range");
  if (first_code > MAX_CODE_POINT)
    fail_at_line(where, "Begin of range to large: 0x%lX", static_cast<unsigned long>(first_code));
  if (last_code > MAX_CODE_POINT)
    fail_at_line(where, "End of range to large: 0x%lX", static_cast<unsigned long>(last_code));
  std::shared_ptr<const Template> parsed;
  // Templates are cached by their format text, so each distinct text is parsed once and then
  // shared.
  if (action == ACTION_FORMAT) {
    auto known = t.templates.find(std::string_view(format));
    if (known != t.templates.end()) {
      parsed = known->second;
    } else {
      auto made = std::make_shared<Template>();
      if (!parse_template(format, made.get()))
        fail_at_line(where, "Illegal format \"%s\"", format);
      parsed = made;
      t.templates.emplace(format, parsed);
    }
  }

  // Slots set by a range are always noted.
  for (CodePoint v = first_code; v <= last_code && v <= 255; ++v) {
    ByteSlot& slot = t.bytes[v];
    slot.note = true;
    switch (action) {
      case ACTION_SKIP: set_text(slot, ""); break;
      case ACTION_SPACE: set_text(slot, " "); break;
      case ACTION_ECHO: set_text(slot, nullptr); break;
      case ACTION_FORMAT: set_format(slot, parsed, width); break;
      case ACTION_UTF8:
        if (v < 0x80) set_text(slot, nullptr);
        else set_text(slot, utf8_text(v).c_str());
        break;
    }
  }
  // Only the part above 255 is stored as a range. For example, 0x7F to 0x1FF is stored as 0x100 to
  // 0x1FF, while 0x00 to 0x1F stops here. An ECHO range is rejected only when part of it lies
  // above 255.
  first_code = std::max<CodePoint>(first_code, 256);
  if (first_code > last_code) return;
  if (action == ACTION_ECHO) fail_at_line(where, "Out of range for %s", "#ECHO#");
  t.ranges.push_back({first_code, last_code, action, width, std::move(parsed)});
}

ReferenceOutput reference_output(const Tables& t, CodePoint c) {
  if (c < 256) {
    const ByteSlot& slot = t.bytes[c];
    if (slot.echo) return {std::string(1, static_cast<char>(c)), slot.note};
    if (slot.deferred) {
      // The formatted text is cut at its first zero byte, if it has one.
      std::string text = format_to_string(*slot.deferred, slot.width, c);
      return {text.substr(0, text.find('\0')), slot.note};
    }
    return {slot.text, slot.note};
  }
  for (auto s = t.symbols.rbegin(); s != t.symbols.rend(); ++s)
    if (s->code_point == c) return {s->text, false};
  for (auto r = t.ranges.rbegin(); r != t.ranges.rend(); ++r)
    if (c >= r->first && c <= r->last) return {apply(*r, c), true};
  return {"", true};
}
