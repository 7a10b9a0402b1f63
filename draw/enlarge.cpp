// A picture enlarged twice over the output: each output pixel blended from the four half-size
// pixels nearest its centre, down and then across, at weights of a quarter and three quarters.
#include <algorithm>
#include <vector>

#include "draw/pixels.hpp"
#include "draw/raster.hpp"

namespace roleta {

namespace {

// (a * (256 - wb) + b * wb) >> 8 in each channel.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t wb) {
  const std::uint32_t wa = 256 - wb;
  const std::uint32_t rb = ((a & 0xFF00FF) * wa + (b & 0xFF00FF) * wb) >> 8 & 0xFF00FF;
  const std::uint32_t ag = (((a >> 8) & 0xFF00FF) * wa + ((b >> 8) & 0xFF00FF) * wb) & 0xFF00FF00;
  return ag | rb;
}

// The weight of the second of the two half pixels an output column (or row) x lies between,
// the first being (x - 1) >> 1: x's centre falls three quarters of the way to the second when x
// is even, a quarter when odd.
std::uint32_t secondWeight(int x) {
  return (x & 1) != 0 ? 64 : 192;
}

#if defined(__SSE2__)
// mix() of two pixels spread to 16-bit lanes, each with its own weight for b.
__m128i mixHalf(__m128i x, __m128i y, __m128i wb) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, _mm_sub_epi16(_mm_set1_epi16(256), wb)),
                                      _mm_mullo_epi16(y, wb)),
                        8);
}

// mix() of four pixels at once, the weights for b of the first two and of the last two given in
// 16-bit lanes.
__m128i mixFour(__m128i a, __m128i b, __m128i wbLow, __m128i wbHigh) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_packus_epi16(mixHalf(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), wbLow),
                          mixHalf(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), wbHigh));
}

// tinted() of four pixels, mul holding each pixel's shade, shade, shade and alpha.
__m128i tintFour(__m128i p, __m128i mul) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), mul), 8),
                          _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), mul), 8));
}

#endif

#if defined(ROLETA_AVX2)
// mixFour eight at a time, where the processor has 256-bit lanes: each 128-bit half as mixFour.
ROLETA_WIDE __m256i mixHalfWide(__m256i x, __m256i y, __m256i wb) {
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(x, _mm256_sub_epi16(_mm256_set1_epi16(256), wb)),
                       _mm256_mullo_epi16(y, wb)),
      8);
}

ROLETA_WIDE __m256i tintEight(__m256i p, __m256i mul) {
  const __m256i zero = _mm256_setzero_si256();
  return _mm256_packus_epi16(
      _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), mul), 8),
      _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), mul), 8));
}

ROLETA_WIDE __m256i mixEight(__m256i a, __m256i b, __m256i wbLow, __m256i wbHigh) {
  const __m256i zero = _mm256_setzero_si256();
  return _mm256_packus_epi16(
      mixHalfWide(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), wbLow),
      mixHalfWide(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), wbHigh));
}

// Down: columns 0 to n of the two rows, eight at a time; gives the column it stopped at.
__attribute__((target("avx2"))) int downEight(const std::uint32_t* top, const std::uint32_t* bottom,
                                              std::uint32_t wy, std::uint32_t* down, int n) {
  const __m256i w = _mm256_set1_epi16(static_cast<short>(wy));
  int i = 0;
  for (; i + 8 <= n; i += 8)
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(down + i),
        mixEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i)),
                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i)), w, w));
  return i;
}

// Across: output pixels x to x1 of a row, eight at a time from an even x, each group read from
// the eight columns from the one left of it (down holds eight past the last it needs), tinted by
// mul unless plain; gives the pixel it stopped at.
__attribute__((target("avx2"))) int acrossEight(const std::uint32_t* down, int c0,
                                                std::uint32_t* line, int x, int x1, bool plain,
                                                __m128i mul) {
  const __m256i mulWide = _mm256_broadcastsi128_si256(mul);
  const __m256i left = _mm256_setr_epi32(0, 1, 1, 2, 2, 3, 3, 4);
  const __m256i right = _mm256_setr_epi32(1, 2, 2, 3, 3, 4, 4, 5);
  const __m256i wb =
      _mm256_setr_epi16(192, 192, 192, 192, 64, 64, 64, 64, 192, 192, 192, 192, 64, 64, 64, 64);
  const __m256i zero = _mm256_setzero_si256(), opaque = _mm256_set1_epi32(255);
  for (; x + 8 <= x1; x += 8) {
    const __m256i cols =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + (((x - 1) >> 1) - c0)));
    __m256i src = mixEight(_mm256_permutevar8x32_epi32(cols, left),
                           _mm256_permutevar8x32_epi32(cols, right), wb, wb);
    if (!plain) src = tintEight(src, mulWide);
    const __m256i alphas = _mm256_srli_epi32(src, 24);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alphas, zero)) == -1) continue;
    auto* at = reinterpret_cast<__m256i*>(line + x);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alphas, opaque)) == -1) {
      _mm256_storeu_si256(at, src);
      continue;
    }
    _mm256_storeu_si256(at, overEight(src, _mm256_loadu_si256(at)));
  }
  return x;
}

#endif

}  // namespace

void enlargedTwiceOver(const std::uint32_t* half, std::ptrdiff_t halfStride, std::uint32_t* out,
                       std::ptrdiff_t stride, const PixelRect& clip, Tint tint) {
  if (clip.empty()) return;
  const bool plain = tint.none();
  const auto alpha = static_cast<std::uint32_t>(std::clamp(tint.alpha, 0, 256));
  const std::uint32_t shade =
      static_cast<std::uint32_t>(std::clamp(tint.shade, 0, 256)) * alpha >> 8;
  // Half columns the row reads, as half pixel (i, j) lies at half[(j + 1) * halfStride + i + 1].
  const int c0 = (clip.x0 - 1) >> 1, c1 = ((clip.x1 - 2) >> 1) + 2;
  static thread_local std::vector<std::uint32_t> down;
  // Eight more than the row's columns, which the eight at a time read past the last.
  down.resize(static_cast<size_t>(c1 - c0) + 8);
  for (int y = clip.y0; y < clip.y1; ++y) {
    const int above = (y - 1) >> 1;
    const std::uint32_t wy = secondWeight(y);
    const std::uint32_t* top = half + static_cast<std::ptrdiff_t>(above + 1) * halfStride + c0 + 1;
    const std::uint32_t* bottom = top + halfStride;
    int i = 0;
    const int n = c1 - c0;
#if defined(ROLETA_AVX2)
    if (hasWideLanes()) i = downEight(top, bottom, wy, down.data(), n);
#endif
#if defined(__SSE2__)
    const __m128i wyLanes = _mm_set1_epi16(static_cast<short>(wy));
    for (; i + 4 <= n; i += 4)
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(&down[static_cast<size_t>(i)]),
          mixFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i)),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i)), wyLanes, wyLanes));
#endif
    for (; i < n; ++i) down[static_cast<size_t>(i)] = mix(top[i], bottom[i], wy);
    std::uint32_t* line = out + static_cast<std::ptrdiff_t>(y) * stride;
    // Across, each output pixel from the two columns either side of its centre.
    auto sample = [&](int x) {
      const auto left = static_cast<size_t>(((x - 1) >> 1) - c0);
      return mix(down[left], down[left + 1], secondWeight(x));
    };
    auto put = [&](int x, std::uint32_t p) {
      if (!plain) p = tinted(p, alpha, shade);
      if (p >> 24) line[x] = over(p, line[x]);
    };
    int x = clip.x0;
#if defined(__SSE2__)
    if ((x & 1) != 0 && x < clip.x1) put(x, sample(x)), ++x;
    const __m128i mul = _mm_set_epi16(static_cast<short>(alpha), static_cast<short>(shade),
                                      static_cast<short>(shade), static_cast<short>(shade),
                                      static_cast<short>(alpha), static_cast<short>(shade),
                                      static_cast<short>(shade), static_cast<short>(shade));
#if defined(ROLETA_AVX2)
    if (hasWideLanes()) x = acrossEight(down.data(), c0, line, x, clip.x1, plain, mul);
#endif
    // Four output pixels, from an even one, read the four columns from the one left of it.
    const __m128i wbLow = _mm_set_epi16(64, 64, 64, 64, 192, 192, 192, 192);
    for (; x + 4 <= clip.x1; x += 4) {
      const __m128i cols = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(&down[static_cast<size_t>(((x - 1) >> 1) - c0)]));
      __m128i src = mixFour(_mm_shuffle_epi32(cols, _MM_SHUFFLE(2, 1, 1, 0)),
                            _mm_shuffle_epi32(cols, _MM_SHUFFLE(3, 2, 2, 1)), wbLow, wbLow);
      if (!plain) src = tintFour(src, mul);
      layFour(src, line + x);
    }
#endif
    for (; x < clip.x1; ++x) put(x, sample(x));
  }
}

}  // namespace roleta
