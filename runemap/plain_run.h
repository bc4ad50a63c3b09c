// Runs of plain bytes, which the decoders hand on to be copied as they are.
// The kernel: the length of the run of printable ASCII (0x20..0x7E) at the
// start of a buffer, optionally stopping at '+' as well. A vector form is chosen at compile time where the target
// has one (SSE2 on x86-64, NEON on AArch64) unless RUNEMAP_SCALAR is
// defined; the scalar form is always built, and the two are tested
// against each other.
#pragma once

#include <algorithm>
#include <cstddef>

#if !defined(RUNEMAP_SCALAR) && defined(__SSE2__)
#define RUNEMAP_VECTOR_KERNEL "SSE2"
#include <emmintrin.h>
#elif !defined(RUNEMAP_SCALAR) && defined(__ARM_NEON) && defined(__aarch64__)
#define RUNEMAP_VECTOR_KERNEL "NEON"
#include <arm_neon.h>
#endif

inline bool is_printable_ascii(unsigned char b, bool stop_at_plus) {
  return b >= 0x20 && b < 0x7F && !(stop_at_plus && b == '+');
}

// Copies the run of printable ASCII at p (at most n bytes, and at most
// `room` of them) to `out`, which has room + 16 writable bytes; returns its
// length. The vector forms copy 16 bytes a step and may write up to 16
// bytes past the run.
inline std::size_t copy_printable_scalar(const unsigned char* p, std::size_t n, char* out,
                                         std::size_t room, bool stop_at_plus) {
  std::size_t i = 0;
  for (; i < n && i < room && is_printable_ascii(p[i], stop_at_plus); ++i)
    out[i] = static_cast<char>(p[i]);
  return i;
}

#if defined(RUNEMAP_VECTOR_KERNEL) && defined(__SSE2__)

inline std::size_t copy_printable(const unsigned char* p, std::size_t n, char* out,
                                  std::size_t room, bool stop_at_plus) {
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i plus = _mm_set1_epi8(stop_at_plus ? '+' : 0x7F);
  const std::size_t most = std::min(n, room);
  std::size_t i = 0;
  for (; i + 16 <= most; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    // Bytes 0x80..0xFF are negative here, so below 0x20 catches them.
    __m128i stop = _mm_or_si128(_mm_cmplt_epi8(v, space),
                                _mm_or_si128(_mm_cmpeq_epi8(v, del), _mm_cmpeq_epi8(v, plus)));
    if (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop)))
      return i + static_cast<unsigned>(__builtin_ctz(mask));
  }
  return i + copy_printable_scalar(p + i, most - i, out + i, most - i, stop_at_plus);
}

#elif defined(RUNEMAP_VECTOR_KERNEL)

inline std::size_t copy_printable(const unsigned char* p, std::size_t n, char* out,
                                  std::size_t room, bool stop_at_plus) {
  const uint8x16_t low = vdupq_n_u8(0x20);
  const uint8x16_t high = vdupq_n_u8(0x7E);
  const uint8x16_t plus = vdupq_n_u8(stop_at_plus ? '+' : 0x20);
  const std::size_t most = std::min(n, room);
  std::size_t i = 0;
  for (; i + 16 <= most; i += 16) {
    uint8x16_t v = vld1q_u8(p + i);
    uint8x16_t ok = vandq_u8(vcgeq_u8(v, low), vcleq_u8(v, high));
    if (stop_at_plus) ok = vandq_u8(ok, vmvnq_u8(vceqq_u8(v, plus)));
    if (vminvq_u8(ok) != 0xFF) break;
    vst1q_u8(reinterpret_cast<unsigned char*>(out + i), v);
  }
  return i + copy_printable_scalar(p + i, most - i, out + i, most - i, stop_at_plus);
}

#else

inline std::size_t copy_printable(const unsigned char* p, std::size_t n, char* out,
                                  std::size_t room, bool stop_at_plus) {
  return copy_printable_scalar(p, n, out, room, stop_at_plus);
}

#endif

// What a sink writes as it is read, so that a run of it is copied at once.
struct PlainSet {
  const bool* bytes;          // bytes below 0x80 written as themselves, no note
  const bool* latin1;         // UTF-8 only, else null: values 0x80..0xFF that
                              // a two-byte form C2/C3 xx writes as that one byte
  bool printable;             // all of 0x20..0x7E are in `bytes`
  bool stop_at_plus;          // UTF-7: '+' is never plain
};

// Copies the plain run at p (at most n input bytes, at most `room` output
// bytes) to `out`, which has room + 16 writable bytes: plain bytes as they
// are, and with `latin1` the two-byte forms it marks as their one byte.
// Adds the newlines to *newlines and the bytes written to *written;
// returns the input bytes taken.
inline std::size_t copy_plain_run(const unsigned char* p, std::size_t n, char* out,
                                  std::size_t room, const PlainSet& set, std::size_t* newlines,
                                  std::size_t* written) {
  std::size_t i = 0;
  std::size_t o = 0;
  for (;;) {
    if (set.printable) {
      std::size_t k = copy_printable(p + i, n - i, out + o, room - o, set.stop_at_plus);
      i += k;
      o += k;
    }
    if (i == n || o == room) break;
    const unsigned char b = p[i];
    if (set.bytes[b]) {
      *newlines += b == '\n';
      out[o++] = static_cast<char>(b);
      i += 1;
      continue;
    }
    if (set.latin1 == nullptr || (b & 0xFE) != 0xC2 || i + 1 == n || (p[i + 1] & 0xC0) != 0x80)
      break;
    const unsigned char value = static_cast<unsigned char>(0x80 | ((b & 1) << 6) | (p[i + 1] & 0x3F));
    if (!set.latin1[value]) break;
    out[o++] = static_cast<char>(value);
    i += 2;
  }
  *written += o;
  return i;
}
