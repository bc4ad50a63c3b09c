// Where the scanner's characters go in the real program: the output tables.
//
// Besides one character at a time, the sink takes whole runs of plain input
// (echo_run): ASCII bytes that the byte table writes as themselves without a
// note, and in UTF-8 also two-byte sequences C2/C3 xx whose value 0x80..0xFF
// is written as that one byte without a note (Latin-1 text through the
// default tables). Such a run goes straight into the output buffer, 16
// bytes per step while none of them is a control byte, DEL or 0x80 and
// above. The result is the same as one put_byte or put_code_point each.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>

#include "common/output.h"
#include "runemap/scanner.h"
#include "runemap/tables.h"

// Output room taken for one run: a whole input buffer fits, so a run stops
// only where the plain input ends or the buffer does.
constexpr std::size_t ECHO_RUN_ROOM = SCAN_BUFFER_SIZE + 16;

struct TableSink {
  void byte(unsigned char b) { put_byte(b); }
  void code_point(CodePoint c) { put_code_point(c); }
  void flush() { output_flush(); }

  // Writes the longest run of plain input at p (at most n bytes) in this
  // mode, counting its newlines; returns how many input bytes it took. In
  // UTF-7 direct mode '+' is never plain: it starts a run or an escape.
  template <bool kUtf7>
  std::size_t echo_run(const unsigned char* p, std::size_t n) {
    const bool* plain = kUtf7 ? echo_plain_utf7 : echo_plain_utf8;
    if (!plain[p[0]] && (kUtf7 || (p[0] & 0xFE) != 0xC2)) return 0;
    char* out = output_reserve(ECHO_RUN_ROOM);
    // Output never outgrows input here, and a 16-byte store may run 15
    // bytes past the last byte kept.
    const std::size_t limit = std::min(n, ECHO_RUN_ROOM - 16);
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i plus = _mm_set1_epi8('+');
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < limit) {
      if (printable_plain) {
        for (; i + 16 <= n && i < limit; i += 16, o += 16) {
          __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), v);
          // Bytes 0x80..0xFF are negative here, so below 0x20 catches them.
          __m128i stop = _mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del));
          if (kUtf7) stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, plus));
          if (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop))) {
            unsigned plain_bytes = static_cast<unsigned>(__builtin_ctz(mask));
            i += plain_bytes;
            o += plain_bytes;
            break;
          }
        }
        if (i >= limit) break;
      }
      unsigned char b = p[i];
      if (plain[b]) {
        if (b == '\n') ++line_number;
        out[o++] = static_cast<char>(b);
        ++i;
      } else if (!kUtf7 && (b & 0xFE) == 0xC2 && i + 1 < n && p[i + 1] != '\n' &&
                 latin1_plain[0x80 | ((b & 1) << 6) | (p[i + 1] & 0x3F)]) {
        out[o++] = static_cast<char>(0x80 | ((b & 1) << 6) | (p[i + 1] & 0x3F));
        i += 2;
      } else {
        break;
      }
    }
    output_commit(o);
    return i;
  }
};
