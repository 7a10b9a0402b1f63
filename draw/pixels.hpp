// Pixel arithmetic shared by the painter and the resampler: packed ARGB, straight or
// premultiplied by its alpha.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Functions built for 256-bit lanes (AVX2), called where the processor has them.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ROLETA_AVX2 1
#define ROLETA_WIDE __attribute__((target("avx2"), always_inline)) inline
#endif

namespace roleta {

#if defined(ROLETA_AVX2)
// Whether the processor has 256-bit lanes, asked of it once.
inline bool hasWideLanes() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// Straight from premultiplied: r * 255 / a as (r * table[a]) >> 16.
inline const std::array<std::uint32_t, 256>& unpremultiplyTable() {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t a = 1; a < 256; ++a) t[a] = (255u << 16) / a + 1;
    return t;
  }();
  return table;
}

inline std::uint32_t straight(std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  if (a == 255 || a == 0) return a == 0 ? 0 : p;
  const std::uint32_t k = unpremultiplyTable()[a];
  auto ch = [&](int shift) { return std::min(255u, (((p >> shift) & 255) * k) >> 16) << shift; };
  return (a << 24) | ch(16) | ch(8) | ch(0);
}

inline std::uint32_t premultiplied(std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  if (a == 255 || a == 0) return a == 0 ? 0 : p;
  auto ch = [&](int shift) { return ((((p >> shift) & 255) * a + 127) / 255) << shift; };
  return (a << 24) | ch(16) | ch(8) | ch(0);
}

// Source over, both premultiplied.
[[gnu::always_inline]] inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t inv = 255 - (src >> 24);
  if (inv == 0) return src;
  // x * inv / 255 for two channels at once.
  const std::uint32_t t1 = (dst & 0xFF00FF) * inv + 0x800080;
  const std::uint32_t t2 = ((dst >> 8) & 0xFF00FF) * inv + 0x800080;
  const std::uint32_t d = ((t1 + ((t1 >> 8) & 0xFF00FF)) >> 8 & 0xFF00FF) |
                          ((t2 + ((t2 >> 8) & 0xFF00FF)) & 0xFF00FF00);
  // Per-channel add; sums stay within a byte because src is premultiplied.
  return d + src;
}

#if defined(__SSE2__)
// over() for two pixels whose channels are spread to 16-bit lanes, the first pixel's in the low
// four, to the same last bit: dst * (255 - a) / 255, rounded, plus src, with no branch.
[[gnu::always_inline]] inline __m128i overLanes(__m128i src, __m128i dst) {
  const __m128i inv =
      _mm_sub_epi16(_mm_set1_epi16(255), _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF));
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(dst, inv), _mm_set1_epi16(128));
  t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  return _mm_add_epi16(t, src);
}

// over() for four packed pixels, clear ones (no alpha) left out as over()'s callers leave them.
[[gnu::always_inline]] inline __m128i overFour(__m128i src, __m128i dst) {
  const __m128i zero = _mm_setzero_si128();
  src = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_srli_epi32(src, 24), zero), src);
  return _mm_packus_epi16(overLanes(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero)),
                          overLanes(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero)));
}

// Four pixels laid over at, at once where all four are clear or all opaque, as most of a wheel's
// rim or a smeared face is.
[[gnu::always_inline]] inline void layFour(__m128i src, std::uint32_t* at) {
  const __m128i alphas = _mm_srli_epi32(src, 24);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, _mm_setzero_si128())) == 0xFFFF) return;
  auto* to = reinterpret_cast<__m128i*>(at);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, _mm_set1_epi32(255))) == 0xFFFF)
    _mm_storeu_si128(to, src);
  else
    _mm_storeu_si128(to, overFour(src, _mm_loadu_si128(to)));
}
#endif

#if defined(ROLETA_AVX2)
// overLanes for four pixels, where the processor has 256-bit lanes: two in each 128-bit half.
ROLETA_WIDE __m256i overLanesWide(__m256i src, __m256i dst) {
  const __m256i inv = _mm256_sub_epi16(
      _mm256_set1_epi16(255), _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(src, 0xFF), 0xFF));
  __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(dst, inv), _mm256_set1_epi16(128));
  t = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
  return _mm256_add_epi16(t, src);
}

// overFour for eight packed pixels, to the same last bit.
ROLETA_WIDE __m256i overEight(__m256i src, __m256i dst) {
  const __m256i zero = _mm256_setzero_si256();
  src = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(src, 24), zero), src);
  return _mm256_packus_epi16(
      overLanesWide(_mm256_unpacklo_epi8(src, zero), _mm256_unpacklo_epi8(dst, zero)),
      overLanesWide(_mm256_unpackhi_epi8(src, zero), _mm256_unpackhi_epi8(dst, zero)));
}

// layFour for eight pixels.
ROLETA_WIDE void layEight(__m256i src, std::uint32_t* at) {
  const __m256i alphas = _mm256_srli_epi32(src, 24);
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alphas, _mm256_setzero_si256())) == -1) return;
  auto* to = reinterpret_cast<__m256i*>(at);
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alphas, _mm256_set1_epi32(255))) == -1)
    _mm256_storeu_si256(to, src);
  else
    _mm256_storeu_si256(to, overEight(src, _mm256_loadu_si256(to)));
}
#endif

// A premultiplied pixel at alpha/256 of its opacity with its colour at rgb/256 (rgb already
// includes the opacity, so a darkened pixel stays premultiplied).
[[gnu::always_inline]] inline std::uint32_t tinted(std::uint32_t p, std::uint32_t alpha,
                                                   std::uint32_t rgb) {
  const std::uint32_t rb = ((p & 0xFF00FF) * rgb >> 8) & 0xFF00FF;
  const std::uint32_t g = (((p >> 8) & 0xFF) * rgb >> 8) << 8;
  const std::uint32_t a = ((p >> 24) * alpha >> 8) << 24;
  return a | rb | g;
}

}  // namespace roleta
