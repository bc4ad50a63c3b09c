// Runs of plain bytes, which the decoders hand on to be copied as they are.
// The kernel copies the run of printable ASCII (0x20..0x7E) at the start of
// a buffer, newlines included where they are plain, stopping at '+' in
// UTF-7; the scanning kernel measures such a run without copying it, for a
// run long enough to be written from where it was read. A vector form is chosen at compile time where the target has one
// (SSE2 on x86-64, NEON on AArch64) unless RUNEMAP_SCALAR is defined, else
// a form that takes eight bytes a step in a 64-bit word. The word form and
// the byte-by-byte form are built everywhere, and every form a build has is
// tested against the byte-by-byte one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if !defined(RUNEMAP_SCALAR) && defined(__SSE2__)
#define RUNEMAP_VECTOR_KERNEL "SSE2"
#include <emmintrin.h>
#elif !defined(RUNEMAP_SCALAR) && defined(__ARM_NEON) && defined(__aarch64__)
#define RUNEMAP_VECTOR_KERNEL "NEON"
#include <arm_neon.h>
#endif

// What the kernel copies: printable ASCII, except '+' when it stops there,
// and newlines when they are plain too (then counted).
struct KernelSet {
  bool stop_at_plus;
  bool newlines;
};

inline bool kernel_takes(unsigned char b, KernelSet k) {
  return (b >= 0x20 && b < 0x7F && !(k.stop_at_plus && b == '+')) || (k.newlines && b == '\n');
}

// Copies the run at p that the kernel takes (at most n bytes, and at most
// `room` of them) to `out`, which has room + 16 writable bytes; adds its
// newlines to *newlines and returns its length. The vector forms copy 16
// bytes a step and may write up to 16 bytes past the run.
inline std::size_t copy_printable_scalar(const unsigned char* p, std::size_t n, char* out,
                                         std::size_t room, KernelSet k, std::size_t* newlines) {
  std::size_t i = 0;
  for (; i < n && i < room && kernel_takes(p[i], k); ++i) {
    *newlines += p[i] == '\n';
    out[i] = static_cast<char>(p[i]);
  }
  return i;
}

#if defined(RUNEMAP_VECTOR_KERNEL) && defined(__SSE2__)

inline std::size_t copy_printable_vector(const unsigned char* p, std::size_t n, char* out,
                                  std::size_t room, KernelSet k, std::size_t* newlines) {
  // b + 1 is above 0x20 as a signed byte exactly for b in 0x20..0x7E.
  const __m128i one = _mm_set1_epi8(1);
  const __m128i above = _mm_set1_epi8(0x20);
  const __m128i plus = _mm_set1_epi8(k.stop_at_plus ? '+' : 0);
  const std::size_t most = std::min(n, room);
  std::size_t i = 0;
  while (i + 16 <= most) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    __m128i ok = _mm_andnot_si128(_mm_cmpeq_epi8(v, plus),
                                  _mm_cmpgt_epi8(_mm_add_epi8(v, one), above));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(ok));
    if (mask == 0xFFFF) {
      i += 16;
      continue;
    }
    i += static_cast<unsigned>(__builtin_ctz(~mask));
    // A newline is copied already; the run goes on after it.
    if (!k.newlines || p[i] != '\n') return i;
    ++*newlines;
    ++i;
  }
  return i + copy_printable_scalar(p + i, most - i, out + i, most - i, k, newlines);
}

#elif defined(RUNEMAP_VECTOR_KERNEL)

inline std::size_t copy_printable_vector(const unsigned char* p, std::size_t n, char* out,
                                  std::size_t room, KernelSet k, std::size_t* newlines) {
  const uint8x16_t low = vdupq_n_u8(0x20);
  const uint8x16_t high = vdupq_n_u8(0x7E);
  const uint8x16_t plus = vdupq_n_u8('+');
  const uint8x16_t plus_stops = vdupq_n_u8(k.stop_at_plus ? 0xFF : 0);
  const std::size_t most = std::min(n, room);
  std::size_t i = 0;
  while (i + 16 <= most) {
    uint8x16_t v = vld1q_u8(p + i);
    vst1q_u8(reinterpret_cast<unsigned char*>(out + i), v);
    uint8x16_t ok = vandq_u8(vandq_u8(vcgeq_u8(v, low), vcleq_u8(v, high)),
                             vmvnq_u8(vandq_u8(vceqq_u8(v, plus), plus_stops)));
    if (vminvq_u8(ok) == 0xFF) {
      i += 16;
      continue;
    }
    // This block the scalar way (newlines included); the run goes on only
    // if the whole block is taken.
    std::size_t taken = copy_printable_scalar(p + i, 16, out + i, 16, k, newlines);
    i += taken;
    if (taken < 16) return i;
  }
  return i + copy_printable_scalar(p + i, most - i, out + i, most - i, k, newlines);
}

#endif

// Eight bytes a step in a 64-bit word: the form without a vector unit.
// word_stops flags, in its high bit, every byte of the eight (the first in
// the low bits) below 0x20, above 0x7E or (in UTF-7) equal to '+'; a borrow
// or carry can flag a byte after a flagged one too, but never before, so
// the lowest flag is the first stop.
inline std::uint64_t word_stops(std::uint64_t w, KernelSet k) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t highs = 0x8080808080808080u;
  std::uint64_t stop = ((w - ones * 0x20) & ~w) | (w + ones) | w;  // below 0x20, above 0x7E
  if (k.stop_at_plus) {
    const std::uint64_t x = w ^ (ones * '+');  // a zero byte where w has '+'
    stop |= (x - ones) & ~x;
  }
  return stop & highs;
}

// The word steps of the run at p (at most `most` bytes), copied to `out`
// as they go when Copy; returns where the run stops (*stopped), or where
// fewer than eight bytes are left.
template <bool Copy>
inline std::size_t printable_words(const unsigned char* p, std::size_t most, char* out,
                                   KernelSet k, std::size_t* newlines, bool* stopped) {
  std::size_t i = 0;
  *stopped = true;
  while (i + 8 <= most) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if constexpr (Copy) std::memcpy(out + i, &w, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);  // the first byte in the low bits
#endif
    const std::uint64_t stop = word_stops(w, k);
    if (stop == 0) {
      i += 8;
      continue;
    }
    i += static_cast<unsigned>(__builtin_ctzll(stop)) / 8;
    // A newline is taken (and copied already); the run goes on after it.
    if (!k.newlines || p[i] != '\n') return i;
    ++*newlines;
    ++i;
  }
  *stopped = false;
  return i;
}

inline std::size_t copy_printable_word(const unsigned char* p, std::size_t n, char* out,
                                  std::size_t room, KernelSet k, std::size_t* newlines) {
  const std::size_t most = std::min(n, room);
  bool stopped;
  const std::size_t i = printable_words<true>(p, most, out, k, newlines, &stopped);
  if (stopped) return i;
  return i + copy_printable_scalar(p + i, most - i, out + i, most - i, k, newlines);
}

// The kernel of this build: the vector form where there is one, else the
// 64-bit word form.
inline std::size_t copy_printable(const unsigned char* p, std::size_t n, char* out,
                                  std::size_t room, KernelSet k, std::size_t* newlines) {
#ifdef RUNEMAP_VECTOR_KERNEL
  return copy_printable_vector(p, n, out, room, k, newlines);
#else
  return copy_printable_word(p, n, out, room, k, newlines);
#endif
}

// The same runs measured without copying them, for a run long enough to
// be written out from where it was read: the length of the run at p that
// the kernel takes (at most n bytes), its newlines added to *newlines.
inline std::size_t scan_printable_scalar(const unsigned char* p, std::size_t n, KernelSet k,
                                         std::size_t* newlines) {
  std::size_t i = 0;
  for (; i < n && kernel_takes(p[i], k); ++i) *newlines += p[i] == '\n';
  return i;
}

// Eight bytes a step in a 64-bit word, as copy_printable_word takes them.
inline std::size_t scan_printable_word(const unsigned char* p, std::size_t n, KernelSet k,
                                       std::size_t* newlines) {
  bool stopped;
  const std::size_t i = printable_words<false>(p, n, nullptr, k, newlines, &stopped);
  if (stopped) return i;
  return i + scan_printable_scalar(p + i, n - i, k, newlines);
}

#ifdef RUNEMAP_VECTOR_KERNEL
#define RUNEMAP_VECTOR_SCAN RUNEMAP_VECTOR_KERNEL

// The vector operations the scan needs: 16 bytes a lane each.
#if defined(__SSE2__)
struct ScanVector {
  using V = __m128i;
  static V load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
  static V zero() { return _mm_setzero_si128(); }
  static V all(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  // 0xFF where the byte is 0x20..0x7E.
  static V printable(V v) { return _mm_cmpgt_epi8(_mm_add_epi8(v, all(1)), all(0x20)); }
  static V equal(V v, V w) { return _mm_cmpeq_epi8(v, w); }
  static V both(V v, V w) { return _mm_and_si128(v, w); }
  static V either(V v, V w) { return _mm_or_si128(v, w); }
  static V but_not(V v, V w) { return _mm_andnot_si128(w, v); }
  static V add(V v, V w) { return _mm_add_epi8(v, w); }
  static V sub(V v, V w) { return _mm_sub_epi8(v, w); }
  static bool every(V v) { return _mm_movemask_epi8(v) == 0xFFFF; }
  static std::size_t sum(V v) {
    const V sums = _mm_sad_epu8(v, _mm_setzero_si128());
    return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
};
#else
struct ScanVector {
  using V = uint8x16_t;
  static V load(const unsigned char* p) { return vld1q_u8(p); }
  static V zero() { return vdupq_n_u8(0); }
  static V all(std::uint8_t b) { return vdupq_n_u8(b); }
  static V printable(V v) { return vandq_u8(vcgeq_u8(v, all(0x20)), vcleq_u8(v, all(0x7E))); }
  static V equal(V v, V w) { return vceqq_u8(v, w); }
  static V both(V v, V w) { return vandq_u8(v, w); }
  static V either(V v, V w) { return vorrq_u8(v, w); }
  static V but_not(V v, V w) { return vbicq_u8(v, w); }
  static V add(V v, V w) { return vaddq_u8(v, w); }
  static V sub(V v, V w) { return vsubq_u8(v, w); }
  static bool every(V v) { return vminvq_u8(v) == 0xFF; }
  static std::size_t sum(V v) { return vaddlvq_u8(v); }
};
#endif

// 64 bytes a step: newlines are taken in the step and counted in byte
// lanes (summed before a lane can overflow), so that a line does not end
// the step as it does in the copying kernels.
template <bool StopAtPlus, bool Newlines>
inline std::size_t scan_printable_steps(const unsigned char* p, std::size_t n,
                                        std::size_t* newlines) {
  using S = ScanVector;
  using V = S::V;
  const V newline = S::all('\n');
  const V plus = S::all('+');
  auto taken = [&](V v, V& lines) {
    V ok = S::printable(v);
    if constexpr (StopAtPlus) ok = S::but_not(ok, S::equal(v, plus));
    if constexpr (Newlines) {
      lines = S::equal(v, newline);
      ok = S::either(ok, lines);
    }
    return ok;
  };
  std::size_t i = 0;
  while (i + 64 <= n) {
    // At most 255 steps of up to four newlines a lane between sums: 63.
    const std::size_t block_end = i + std::min<std::size_t>(n - i, 63 * 64);
    V count = S::zero();
    bool stopped = false;
    while (i + 64 <= block_end) {
      V l0 = S::zero(), l1 = l0, l2 = l0, l3 = l0;
      V a = taken(S::load(p + i), l0);
      V b = taken(S::load(p + i + 16), l1);
      V c = taken(S::load(p + i + 32), l2);
      V d = taken(S::load(p + i + 48), l3);
      if (!S::every(S::both(S::both(a, b), S::both(c, d)))) {
        stopped = true;
        break;
      }
      if constexpr (Newlines) count = S::sub(count, S::add(S::add(l0, l1), S::add(l2, l3)));
      i += 64;
    }
    if constexpr (Newlines) *newlines += S::sum(count);
    if (stopped) break;
  }
  // The step where the run stops, and what is left, a byte at a time.
  return i + scan_printable_scalar(p + i, n - i, {StopAtPlus, Newlines}, newlines);
}

inline std::size_t scan_printable_vector(const unsigned char* p, std::size_t n, KernelSet k,
                                         std::size_t* newlines) {
  if (k.stop_at_plus)
    return k.newlines ? scan_printable_steps<true, true>(p, n, newlines)
                      : scan_printable_steps<true, false>(p, n, newlines);
  return k.newlines ? scan_printable_steps<false, true>(p, n, newlines)
                    : scan_printable_steps<false, false>(p, n, newlines);
}

#endif

// The scanning kernel of this build: the vector form where there is one,
// else the 64-bit word form.
inline std::size_t scan_printable(const unsigned char* p, std::size_t n, KernelSet k,
                                  std::size_t* newlines) {
#ifdef RUNEMAP_VECTOR_SCAN
  return scan_printable_vector(p, n, k, newlines);
#else
  return scan_printable_word(p, n, k, newlines);
#endif
}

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
      const KernelSet kernel{set.stop_at_plus, set.bytes[static_cast<unsigned char>('\n')]};
      std::size_t k = copy_printable(p + i, n - i, out + o, room - o, kernel, newlines);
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

// The run at p (at most n bytes) of bytes that `set` writes as themselves,
// measured without copying: its length; its newlines added to *newlines.
// The Latin-1 forms are not taken: they are not written as they are read.
inline std::size_t scan_plain_bytes(const unsigned char* p, std::size_t n, const PlainSet& set,
                                    std::size_t* newlines) {
  std::size_t i = 0;
  for (;;) {
    if (set.printable) {
      const KernelSet kernel{set.stop_at_plus, set.bytes[static_cast<unsigned char>('\n')]};
      i += scan_printable(p + i, n - i, kernel, newlines);
    }
    if (i == n || !set.bytes[p[i]]) return i;
    *newlines += p[i] == '\n';
    ++i;
  }
}
