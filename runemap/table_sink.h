// Where the scanner's characters go in the real program: the output tables.
//
// Besides one character at a time, the sink takes whole runs of ASCII bytes
// that the byte table writes as themselves without a note (echo_run): such
// a run is copied from the input buffer in one piece, 16 bytes per step
// while none of them is a control byte, DEL or 0x80 and above. The result is
// the same as calling put_byte for each byte.
#pragma once

#include <emmintrin.h>

#include <cstddef>

#include "common/output.h"
#include "runemap/scanner.h"
#include "runemap/tables.h"

struct TableSink {
  void byte(unsigned char b) { put_byte(b); }
  void code_point(CodePoint c) { put_code_point(c); }
  void flush() { output_flush(); }

  // Copies the longest run at p (at most n bytes) of plain bytes in this
  // mode, counting its newlines; returns its length. In UTF-7 direct mode
  // '+' is never plain: it starts a run or an escape.
  template <bool kUtf7>
  std::size_t echo_run(const unsigned char* p, std::size_t n) {
    const bool* plain = kUtf7 ? echo_plain_utf7 : echo_plain_utf8;
    if (!plain[p[0]]) return 0;
    std::size_t i = 0;
    if (printable_plain) {
      const __m128i space = _mm_set1_epi8(0x20);
      const __m128i del = _mm_set1_epi8(0x7F);
      const __m128i plus = _mm_set1_epi8('+');
      while (i + 16 <= n) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Bytes 0x80..0xFF are negative here, so below 0x20 catches them too.
        __m128i stop = _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del));
        if (kUtf7) stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, plus));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
        if (mask == 0) {
          i += 16;
          continue;
        }
        i += static_cast<std::size_t>(__builtin_ctz(mask));
        if (!plain[p[i]]) break;
        if (p[i] == '\n') ++line_number;
        ++i;
      }
    }
    for (; i < n && plain[p[i]]; ++i)
      if (p[i] == '\n') ++line_number;
    output_write(reinterpret_cast<const char*>(p), i);
    return i;
  }
};
