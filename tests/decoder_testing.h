// For tests and fuzz targets of the decoders: input from memory in reads of
// any size, and a sink that records every call with its line number.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "runemap/decode.h"
#include "runemap/mixed_reference.h"
#include "runemap/utf7_reference.h"
#include "runemap/utf8_reference.h"
#include "tests/hex_testing.h"

// Hands out `size` bytes at `data` in reads of at most `chunk` bytes; as a
// terminal does, an interactive one hands out a line at most.
struct MemoryInput {
  const unsigned char* data;
  std::size_t size;
  std::size_t chunk;
  std::size_t pos = 0;
  bool by_line = false;

  MemoryInput(const void* bytes, std::size_t length, std::size_t read_size = INPUT_READ_SIZE)
      : data(static_cast<const unsigned char*>(bytes)), size(length), chunk(read_size) {}
  explicit MemoryInput(const std::string& bytes, std::size_t read_size = INPUT_READ_SIZE)
      : MemoryInput(bytes.data(), bytes.size(), read_size) {}

  static long read(void* context, unsigned char* buffer, std::size_t limit) {
    auto* in = static_cast<MemoryInput*>(context);
    std::size_t n = std::min({limit, in->chunk, in->size - in->pos});
    if (in->by_line) {
      const unsigned char* newline =
          static_cast<const unsigned char*>(std::memchr(in->data + in->pos, '\n', n));
      if (newline) n = static_cast<std::size_t>(newline - (in->data + in->pos)) + 1;
    }
    std::copy_n(in->data + in->pos, n, buffer);
    in->pos += n;
    return static_cast<long>(n);
  }

  InputSource source(bool interactive = false) {
    by_line = interactive;
    return {read, this, interactive};
  }
};

// One call of a decoder: B(xx) for a byte, C(xx) for a code point, and
// S(xx=yy) for a stray byte xx that stands for the code point yy.
struct DecodeCall {
  bool is_code_point;
  std::uint32_t value;
  std::uint32_t line;  // the line number at the time of the call
  int stray = -1;      // a stray byte: the byte (value is its code point)
  bool operator==(const DecodeCall&) const = default;
};

inline std::string call_text(const DecodeCall& c) {
  char text[48];
  if (c.stray >= 0)
    std::snprintf(text, sizeof text, "S(%X=%X)@%u", static_cast<unsigned>(c.stray), c.value, c.line);
  else
    std::snprintf(text, sizeof text, "%c(%X)@%u", c.is_code_point ? 'C' : 'B', c.value, c.line);
  return text;
}

// How test failures show a call.
inline void PrintTo(const DecodeCall& c, std::ostream* os) { *os << call_text(c); }

inline std::string to_string(const std::vector<DecodeCall>& calls) {
  std::string text;
  for (const DecodeCall& c : calls) text += (text.empty() ? "" : " ") + call_text(c);
  return text;
}

// How a CallRecorder behaves, so that every path of a decoder runs: which
// bytes it takes as plain runs, and how often its cursor refuses.
struct RecorderSetup {
  enum Plain { PRINTABLE_AND_SPACES, SOME_LETTERS, NONE } plain = PRINTABLE_AND_SPACES;
  unsigned refuse_every = 0;  // the cursor refuses every n-th character (0: never)
};

constexpr RecorderSetup RECORDER_SETUPS[] = {
    {RecorderSetup::PRINTABLE_AND_SPACES, 0},
    {RecorderSetup::SOME_LETTERS, 3},
    {RecorderSetup::NONE, 1},
};

// A decoder's sink that records each call with the line number; newline
// bytes count a line as in the program's sink.
struct CallRecorder {
  std::vector<DecodeCall> calls;
  int flushes = 0;
  std::uint32_t line = 1;
  bool plain_utf8[256] = {};
  bool plain_utf7[256] = {};
  bool latin1[256] = {};
  bool printable = false;
  unsigned refuse_every;
  unsigned offered = 0;

  explicit CallRecorder(RecorderSetup setup = {}) : refuse_every(setup.refuse_every) {
    for (unsigned b = 0; b < 0x80; ++b) {
      bool plain = false;
      switch (setup.plain) {
        case RecorderSetup::PRINTABLE_AND_SPACES:
          plain = (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r';
          break;
        case RecorderSetup::SOME_LETTERS: plain = b == 'A' || b == 'a' || b == '\n'; break;
        case RecorderSetup::NONE: break;
      }
      plain_utf8[b] = plain;
      plain_utf7[b] = plain && b != '+';
    }
    for (unsigned v = 0x80; v < 0x100; ++v)
      latin1[v] = setup.plain == RecorderSetup::PRINTABLE_AND_SPACES ||
                  (setup.plain == RecorderSetup::SOME_LETTERS && v % 3 == 0);
    printable = setup.plain == RecorderSetup::PRINTABLE_AND_SPACES;
  }

  void byte(unsigned char b) {
    if (b == '\n') ++line;
    calls.push_back({false, b, line});
  }
  void code_point(CodePoint c) { calls.push_back({true, c, line}); }
  void stray_byte(unsigned char b, CodePoint c) { calls.push_back({true, c, line, b}); }
  PlainSet plain(bool utf7) const {
    return utf7 ? PlainSet{plain_utf7, nullptr, printable, true}
                : PlainSet{plain_utf8, latin1, printable, false};
  }
  void flush() { ++flushes; }
  // As the program's sink does with a long run of bytes written as they
  // are read at the start of what is buffered, but from THROUGH_MIN bytes
  // on, so that short inputs take this road too.
  static constexpr std::size_t THROUGH_MIN = 4;
  std::size_t write_plain(const unsigned char* p, std::size_t n, const PlainSet& set) {
    std::size_t m = 0;
    while (m < n && set.bytes[p[m]]) ++m;
    if (m < THROUGH_MIN) return 0;
    for (std::size_t i = 0; i < m; ++i) byte(p[i]);
    return m;
  }

  bool refuses() { return refuse_every != 0 && ++offered % refuse_every == 0; }
  struct Cursor {
    CallRecorder* recorder;
    bool put(CodePoint c) {
      if (recorder->refuses()) return false;
      recorder->code_point(c);
      return true;
    }
    bool put_byte(unsigned char b) {
      if (recorder->refuses()) return false;
      recorder->byte(b);
      return true;
    }
    template <unsigned Length>
    bool put_form(std::uint32_t w) {
      return put(utf8_form_value<Length>(w));
    }
    bool put_unit(std::uint16_t u) { return put(u); }
    bool has_room(std::size_t) const { return true; }
    void put_plain_bytes(const unsigned char* p, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i) recorder->byte(p[i]);
    }
    bool put_stray(unsigned char b, CodePoint c) {
      if (recorder->refuses()) return false;
      recorder->stray_byte(b, c);
      return true;
    }
    // A plain run read byte by byte; with refusals on, it sometimes stops
    // early, as a full cursor does.
    std::size_t copy_plain(const unsigned char* p, std::size_t n, const PlainSet& set) {
      if (recorder->refuses()) return 0;
      std::size_t most = recorder->refuse_every ? 1 + recorder->offered % 7 : n;
      std::size_t i = 0;
      for (std::size_t units = 0; i < n && units < most; ++units) {
        if (set.bytes[p[i]]) {
          recorder->byte(p[i]);
          i += 1;
          continue;
        }
        if (set.latin1 == nullptr || (p[i] != 0xC2 && p[i] != 0xC3) || i + 1 == n ||
            p[i + 1] < 0x80 || p[i + 1] > 0xBF)
          break;
        CodePoint value = ((p[i] & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
        if (!set.latin1[value]) break;
        recorder->code_point(value);
        i += 2;
      }
      return i;
    }
  };
  Cursor cursor() { return {this}; }
  void commit(const Cursor&) {}
};

// The reference decoder of an encoding; returns the line number at the end.
template <class Out>
std::uint32_t reference_decode(InputEncoding enc, const std::uint8_t* data, std::size_t size,
                               Out& out) {
  switch (enc) {
    case ENC_UTF7: return reference_utf7(data, size, out);
    case ENC_MIXED: return reference_mixed(data, size, out);
    default: return reference_utf8(data, size, out);
  }
}

// Feeds the input to `sink` through a fed buffer in pieces of `piece`
// bytes, as the library's converter does, then ends it.
template <class Sink>
void decode_fed(const std::string& input, InputEncoding enc, Sink& sink, std::size_t piece) {
  InputBuffer in;
  DecoderState state;
  const auto* p = reinterpret_cast<const unsigned char*>(input.data());
  std::size_t left = input.size();
  while (left > 0) {
    std::size_t n = std::min(piece, left);
    std::size_t taken = in.append(p, n);
    p += taken;
    left -= taken;
    decode(in, enc, sink, state);
  }
  in.finish();
  decode(in, enc, sink, state);
}

// Decodes the input from line 1 and returns the calls (and the line number
// at the end in *lines).
inline std::vector<DecodeCall> decode_calls(MemoryInput input, InputEncoding enc,
                                            RecorderSetup setup = {}, bool interactive = false,
                                            int* flushes = nullptr, std::uint32_t* lines = nullptr) {
  InputBuffer in(input.source(interactive));
  CallRecorder sink(setup);
  decode(in, enc, sink);
  if (flushes) *flushes = sink.flushes;
  if (lines) *lines = sink.line;
  return std::move(sink.calls);
}

// The reference decoders' calls, in the same form.
struct ReferenceCalls {
  std::vector<DecodeCall> calls;
  void byte(std::uint8_t b, std::uint32_t line) { calls.push_back({false, b, line}); }
  void code_point(std::uint32_t c, std::uint32_t line) { calls.push_back({true, c, line}); }
  void stray_byte(std::uint8_t b, std::uint32_t c, std::uint32_t line) {
    calls.push_back({true, c, line, b});
  }
};
