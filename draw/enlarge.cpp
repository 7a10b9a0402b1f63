// A picture enlarged twice over the output: each output pixel blended from the four half-size
// pixels nearest its centre, down and then across, at weights of a quarter and three quarters
// (two rounded halvings, which the lanes do in one instruction each).
#include <algorithm>
#include <vector>

#include "draw/pixels.hpp"
#include "draw/raster.hpp"

namespace roleta {

namespace {

// The rounded mean of a and b in each channel, as the lanes' averaging instructions give it.
std::uint32_t mean(std::uint32_t a, std::uint32_t b) {
  return (a | b) - ((a ^ b) >> 1 & 0x7F7F7F7F);
}

// The pixel a quarter of the way from near to far, in each channel: two rounded halvings, which
// cost a lane instruction each where a weighted blend costs a dozen.
std::uint32_t quarterWay(std::uint32_t near, std::uint32_t far) {
  return mean(near, mean(near, far));
}

// Whether an output column (or row) x lies nearer the second of the two half pixels it lies
// between, the first being (x - 1) >> 1: x's centre falls three quarters of the way to the second
// when x is even, a quarter when odd.
bool nearerSecond(int x) {
  return (x & 1) == 0;
}

#if defined(__SSE2__)
// tinted() of four pixels, mul holding each pixel's shade, shade, shade and alpha.
__m128i tintFour(__m128i p, __m128i mul) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), mul), 8),
                          _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), mul), 8));
}

__m128i quarterWayFour(__m128i near, __m128i far) {
  return _mm_avg_epu8(near, _mm_avg_epu8(near, far));
}
#endif

#if defined(ROLETA_AVX2)
ROLETA_WIDE __m256i tintEight(__m256i p, __m256i mul) {
  const __m256i zero = _mm256_setzero_si256();
  return _mm256_packus_epi16(
      _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), mul), 8),
      _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), mul), 8));
}

ROLETA_WIDE __m256i quarterWayEight(__m256i near, __m256i far) {
  return _mm256_avg_epu8(near, _mm256_avg_epu8(near, far));
}

// Down: columns 0 to n of the two rows, eight at a time; gives the column it stopped at.
__attribute__((target("avx2"))) int downEight(const std::uint32_t* near, const std::uint32_t* far,
                                              std::uint32_t* down, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8)
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(down + i),
        quarterWayEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(near + i)),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(far + i))));
  return i;
}

// Across: output pixels x to x1 of a row, eight at a time from an even x, each group read from
// the eight columns from the one left of it (down holds eight past the last it needs), tinted by
// mul unless plain; gives the pixel it stopped at.
__attribute__((target("avx2"))) int acrossEight(const std::uint32_t* down, int c0,
                                                std::uint32_t* line, int x, int x1, bool plain,
                                                __m128i mul) {
  const __m256i mulWide = _mm256_broadcastsi128_si256(mul);
  // An even pixel lies nearer the right of its two columns, an odd one nearer the left.
  const __m256i nearer = _mm256_setr_epi32(1, 1, 2, 2, 3, 3, 4, 4);
  const __m256i farther = _mm256_setr_epi32(0, 2, 1, 3, 2, 4, 3, 5);
  for (; x + 8 <= x1; x += 8) {
    const __m256i cols =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + (((x - 1) >> 1) - c0)));
    __m256i src = quarterWayEight(_mm256_permutevar8x32_epi32(cols, nearer),
                                  _mm256_permutevar8x32_epi32(cols, farther));
    if (!plain) src = tintEight(src, mulWide);
    layEight(src, line + x);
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
    const std::uint32_t* top = half + static_cast<std::ptrdiff_t>(above + 1) * halfStride + c0 + 1;
    const std::uint32_t* bottom = top + halfStride;
    const std::uint32_t* near = nearerSecond(y) ? bottom : top;
    const std::uint32_t* far = nearerSecond(y) ? top : bottom;
    int i = 0;
    const int n = c1 - c0;
#if defined(ROLETA_AVX2)
    if (hasWideLanes()) i = downEight(near, far, down.data(), n);
#endif
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&down[static_cast<size_t>(i)]),
                       quarterWayFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(near + i)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(far + i))));
#endif
    for (; i < n; ++i) down[static_cast<size_t>(i)] = quarterWay(near[i], far[i]);
    std::uint32_t* line = out + static_cast<std::ptrdiff_t>(y) * stride;
    // Across, each output pixel from the two columns either side of its centre.
    auto sample = [&](int x) {
      const auto left = static_cast<size_t>(((x - 1) >> 1) - c0);
      return nearerSecond(x) ? quarterWay(down[left + 1], down[left])
                             : quarterWay(down[left], down[left + 1]);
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
    for (; x + 4 <= clip.x1; x += 4) {
      const __m128i cols = _mm_loadu_si128(
          reinterpret_cast<const __m128i*>(&down[static_cast<size_t>(((x - 1) >> 1) - c0)]));
      __m128i src = quarterWayFour(_mm_shuffle_epi32(cols, _MM_SHUFFLE(2, 2, 1, 1)),
                                   _mm_shuffle_epi32(cols, _MM_SHUFFLE(3, 1, 2, 0)));
      if (!plain) src = tintFour(src, mul);
      layFour(src, line + x);
    }
#endif
    for (; x < clip.x1; ++x) put(x, sample(x));
  }
}

}  // namespace roleta
