// Resampling a painted canvas through a turn and a scale: turned and scaled pieces drawn on the
// CPU, and turned pictures inside a canvas.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "draw/pixels.hpp"
#include "draw/raster.hpp"

namespace roleta {

namespace {

// One premultiplied output pixel from four premultiplied taps with 8-bit weights.
inline std::uint32_t blend4(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01,
                            std::uint32_t p11, std::uint32_t fx, std::uint32_t fy) {
  if ((p00 | p10 | p01 | p11) == 0) return 0;
  const std::uint32_t w11 = fx * fy >> 8, w10 = fx * (256 - fy) >> 8, w01 = (256 - fx) * fy >> 8,
                      w00 = 256 - w11 - w10 - w01;
  const std::uint32_t rb = ((p00 & 0xFF00FF) * w00 + (p10 & 0xFF00FF) * w10 +
                            (p01 & 0xFF00FF) * w01 + (p11 & 0xFF00FF) * w11) >>
                               8 &
                           0xFF00FF;
  const std::uint32_t ag = (((p00 >> 8) & 0xFF00FF) * w00 + ((p10 >> 8) & 0xFF00FF) * w10 +
                            ((p01 >> 8) & 0xFF00FF) * w01 + ((p11 >> 8) & 0xFF00FF) * w11) &
                           0xFF00FF00;
  return rb | ag;
}

#if defined(__SSE2__)
// A weight of 0 to 256 in every 16-bit lane, looked up: quicker than spreading it each time.
struct Weights {
  alignas(16) std::int16_t lanes[257][8];
  Weights() {
    for (int w = 0; w <= 256; ++w)
      for (std::int16_t& lane : lanes[w]) lane = static_cast<std::int16_t>(w);
  }
};
const Weights kWeights;

inline __m128i weight(std::uint32_t w) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(kWeights.lanes[w]));
}

// From a to b by w / 256 in every 16-bit lane, for channels of 0 to 255 and a weight w of 0 to
// 255 given as w * 128: (a * (256 - w) + b * w) >> 8 to the last bit, as a + (b - a) * w / 256
// rounded down, with one multiply.
inline __m128i lerp(__m128i a, __m128i b, __m128i w128) {
  const __m128i d = _mm_sub_epi16(b, a);
  return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_add_epi16(d, d), w128));
}

// Down between the channels of two taps above (top) and two below (bottom).
inline __m128i down(__m128i top, __m128i bottom, __m128i wy) {
  return lerp(top, bottom, _mm_slli_epi16(wy, 7));
}

constexpr std::uint64_t kOpaquePair = 0xFF000000FF000000ull;

// Two samples' channels, the first's in the low four lanes, tinted when kTinted (by mul: shade,
// shade, shade, alpha, each out of 256), and then over() onto the two pixels at out. Opaque
// samples simply replace what is there.
template <bool kTinted>
inline void overTwo(__m128i src, std::uint32_t* out, bool opaque, [[maybe_unused]] __m128i mul) {
  const __m128i zero = _mm_setzero_si128();
  if constexpr (kTinted) {
    src = _mm_srli_epi16(_mm_mullo_epi16(src, _mm_unpacklo_epi64(mul, mul)), 8);
  } else {
    if (opaque) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(src, zero));
      return;
    }
  }
  const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(out)), zero);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(overLanes(src, d), zero));
}

// Across two samples side by side, then overTwo: left and right hold each sample's left and
// right taps, the first sample's in the low four lanes; wx their weights across, the same way.
template <bool kTinted>
inline void acrossOverTwo(__m128i left, __m128i right, __m128i wx, std::uint32_t* out, bool opaque,
                          __m128i mul) {
  overTwo<kTinted>(lerp(left, right, _mm_slli_epi16(wx, 7)), out, opaque, mul);
}

// acrossOverTwo for one sample, the left one in col's low four lanes and the right one in its
// high four, laid over dst: only the ends of runs take one sample at a time.
template <bool kTinted>
inline std::uint32_t acrossOver(__m128i col, std::uint32_t fx, std::uint32_t dst, bool opaque,
                                __m128i mul) {
  std::uint32_t pair[2] = {dst, 0};
  acrossOverTwo<kTinted>(col, _mm_srli_si128(col, 8), weight(fx), pair, opaque, mul);
  return pair[0];
}

// blend4 of two taps above and two below, down and then across, then over() onto dst. Where
// all four taps are opaque so is the sample.
template <bool kTinted>
inline std::uint32_t blendOver(std::uint64_t topPair, std::uint64_t bottomPair, std::uint32_t fx,
                               std::uint32_t fy, const std::uint32_t& dst, __m128i mul) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(topPair)), zero);
  const __m128i bottom =
      _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(bottomPair)), zero);
  return acrossOver<kTinted>(down(top, bottom, weight(fy)), fx, dst,
                             (topPair & bottomPair & kOpaquePair) == kOpaquePair, mul);
}

inline __m128i weightsOfTwo(std::int64_t first, std::int64_t second) {
  return _mm_unpacklo_epi64(weight(static_cast<std::uint32_t>((first >> 8) & 255)),
                            weight(static_cast<std::uint32_t>((second >> 8) & 255)));
}

// Samples i to i1 of a turned piece's output row, all of whose taps lie inside the canvas and
// the first at fixed-point place (u, v), four at a time while four are left: blendOver for
// each, with the same sums. Gives the sample it stopped at. The four places are stepped side by
// side in 32-bit lanes, and a tap's row is multiplied by the width in 16-bit ones, which holds
// for any canvas under 32768 pixels each way.
template <bool kTinted>
int turnedFourOver(const std::uint32_t* base, size_t sw, std::int64_t u, std::int64_t v,
                   std::int64_t du, std::int64_t dv, int i, int i1, std::uint32_t* line,
                   __m128i mul) {
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi32(-1);
  const __m128i low8 = _mm_set1_epi32(255), width = _mm_set1_epi32(static_cast<int>(sw));
  const auto lane = [](std::int64_t x) { return static_cast<std::int32_t>(x); };
  __m128i us = _mm_set_epi32(lane(u + 3 * du), lane(u + 2 * du), lane(u + du), lane(u));
  __m128i vs = _mm_set_epi32(lane(v + 3 * dv), lane(v + 2 * dv), lane(v + dv), lane(v));
  const __m128i uStep = _mm_set1_epi32(lane(4 * du)), vStep = _mm_set1_epi32(lane(4 * dv));
  const auto pairOf = [](const std::uint32_t* first, const std::uint32_t* second) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(second)));
  };
  // All four taps of both samples opaque: their alpha bytes all set.
  const auto opaque = [&](__m128i top, __m128i bottom) {
    return (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(top, bottom), ones)) & 0x8888) == 0x8888;
  };
  // Two samples down and across, their weights (times 128) spread over their lanes.
  const auto downAcross = [&](__m128i top, __m128i bottom, __m128i wy, __m128i wx) {
    const __m128i first = lerp(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero),
                               _mm_unpacklo_epi64(wy, wy));
    const __m128i second = lerp(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero),
                                _mm_unpackhi_epi64(wy, wy));
    return lerp(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second), wx);
  };
  for (; i + 4 <= i1; i += 4, us = _mm_add_epi32(us, uStep), vs = _mm_add_epi32(vs, vStep)) {
    alignas(16) std::int32_t at[4];
    _mm_store_si128(
        reinterpret_cast<__m128i*>(at),
        _mm_add_epi32(_mm_madd_epi16(_mm_srli_epi32(vs, 16), width), _mm_srli_epi32(us, 16)));
    const std::uint32_t *q0 = base + at[0], *q1 = base + at[1], *q2 = base + at[2],
                        *q3 = base + at[3];
    const __m128i top01 = pairOf(q0, q1), top23 = pairOf(q2, q3);
    const __m128i bottom01 = pairOf(q0 + sw, q1 + sw), bottom23 = pairOf(q2 + sw, q3 + sw);
    // Clear corners of a round piece cost next to nothing.
    const __m128i any = _mm_or_si128(_mm_or_si128(top01, top23), _mm_or_si128(bottom01, bottom23));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) continue;
    const __m128i w = _mm_slli_epi16(_mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(vs, 8), low8),
                                                     _mm_and_si128(_mm_srli_epi32(us, 8), low8)),
                                     7);
    const __m128i wy = _mm_unpacklo_epi16(w, w), wx = _mm_unpackhi_epi16(w, w);
    overTwo<kTinted>(
        downAcross(top01, bottom01, _mm_unpacklo_epi32(wy, wy), _mm_unpacklo_epi32(wx, wx)),
        line + i, opaque(top01, bottom01), mul);
    overTwo<kTinted>(
        downAcross(top23, bottom23, _mm_unpackhi_epi32(wy, wy), _mm_unpackhi_epi32(wx, wx)),
        line + i + 2, opaque(top23, bottom23), mul);
  }
  return i;
}

#if defined(ROLETA_AVX2)
// turnedFourOver eight at a time, where the processor has 256-bit lanes: each 128-bit half works
// out four samples as turnedFourOver does, to the last bit.
ROLETA_WIDE __m256i lerpWide(__m256i a, __m256i b, __m256i w128) {
  const __m256i d = _mm256_sub_epi16(b, a);
  return _mm256_add_epi16(a, _mm256_mulhi_epi16(_mm256_add_epi16(d, d), w128));
}

// The taps at a and b in the low half, at c and d in the high half, two pixels from each.
ROLETA_WIDE __m256i pairsWide(const std::uint32_t* a, const std::uint32_t* b,
                              const std::uint32_t* c, const std::uint32_t* d) {
  const __m128i low = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
  const __m128i high = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

ROLETA_WIDE __m256i downAcrossWide(__m256i top, __m256i bottom, __m256i wy, __m256i wx) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i first = lerpWide(_mm256_unpacklo_epi8(top, zero),
                                 _mm256_unpacklo_epi8(bottom, zero), _mm256_unpacklo_epi64(wy, wy));
  const __m256i second =
      lerpWide(_mm256_unpackhi_epi8(top, zero), _mm256_unpackhi_epi8(bottom, zero),
               _mm256_unpackhi_epi64(wy, wy));
  return lerpWide(_mm256_unpacklo_epi64(first, second), _mm256_unpackhi_epi64(first, second), wx);
}

// over() of two sets of samples, as overTwo lays them, onto the eight pixels at out.
ROLETA_WIDE void overWide(__m256i src01, __m256i src23, __m256i* out) {
  const __m256i zero = _mm256_setzero_si256(), dst = _mm256_loadu_si256(out);
  _mm256_storeu_si256(out,
                      _mm256_packus_epi16(overLanesWide(src01, _mm256_unpacklo_epi8(dst, zero)),
                                          overLanesWide(src23, _mm256_unpackhi_epi8(dst, zero))));
}

template <bool kTinted>
__attribute__((target("avx2"))) int turnedEightOver(const std::uint32_t* base, size_t sw,
                                                    std::int64_t u, std::int64_t v, std::int64_t du,
                                                    std::int64_t dv, int i, int i1,
                                                    std::uint32_t* line, __m128i tint) {
  const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi32(-1);
  const __m256i low8 = _mm256_set1_epi32(255), width = _mm256_set1_epi32(static_cast<int>(sw));
  const __m256i mul = _mm256_broadcastsi128_si256(_mm_unpacklo_epi64(tint, tint));
  alignas(32) std::int32_t first[2][8];
  for (int k = 0; k < 8; ++k) {
    first[0][k] = static_cast<std::int32_t>(u + k * du);
    first[1][k] = static_cast<std::int32_t>(v + k * dv);
  }
  __m256i us = _mm256_load_si256(reinterpret_cast<const __m256i*>(first[0]));
  __m256i vs = _mm256_load_si256(reinterpret_cast<const __m256i*>(first[1]));
  const __m256i uStep = _mm256_set1_epi32(static_cast<std::int32_t>(8 * du));
  const __m256i vStep = _mm256_set1_epi32(static_cast<std::int32_t>(8 * dv));
  for (; i + 8 <= i1; i += 8, us = _mm256_add_epi32(us, uStep), vs = _mm256_add_epi32(vs, vStep)) {
    alignas(32) std::int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                       _mm256_add_epi32(_mm256_madd_epi16(_mm256_srli_epi32(vs, 16), width),
                                        _mm256_srli_epi32(us, 16)));
    // Samples 0 to 3 in the low half, 4 to 7 in the high.
    const std::uint32_t* q[8];
    for (int k = 0; k < 8; ++k) q[k] = base + at[k];
    const __m256i top01 = pairsWide(q[0], q[1], q[4], q[5]);
    const __m256i top23 = pairsWide(q[2], q[3], q[6], q[7]);
    const __m256i bottom01 = pairsWide(q[0] + sw, q[1] + sw, q[4] + sw, q[5] + sw);
    const __m256i bottom23 = pairsWide(q[2] + sw, q[3] + sw, q[6] + sw, q[7] + sw);
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(top01, top23), _mm256_or_si256(bottom01, bottom23));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(any, zero)) == -1) continue;
    const __m256i w =
        _mm256_slli_epi16(_mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(vs, 8), low8),
                                             _mm256_and_si256(_mm256_srli_epi32(us, 8), low8)),
                          7);
    const __m256i wy = _mm256_unpacklo_epi16(w, w), wx = _mm256_unpackhi_epi16(w, w);
    __m256i src01 = downAcrossWide(top01, bottom01, _mm256_unpacklo_epi32(wy, wy),
                                   _mm256_unpacklo_epi32(wx, wx));
    __m256i src23 = downAcrossWide(top23, bottom23, _mm256_unpackhi_epi32(wy, wy),
                                   _mm256_unpackhi_epi32(wx, wx));
    __m256i* out = reinterpret_cast<__m256i*>(line + i);
    if constexpr (kTinted) {
      src01 = _mm256_srli_epi16(_mm256_mullo_epi16(src01, mul), 8);
      src23 = _mm256_srli_epi16(_mm256_mullo_epi16(src23, mul), 8);
    } else {
      const __m256i all =
          _mm256_and_si256(_mm256_and_si256(top01, top23), _mm256_and_si256(bottom01, bottom23));
      if ((static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(all, ones))) &
           0x88888888u) == 0x88888888u) {
        _mm256_storeu_si256(out, _mm256_packus_epi16(src01, src23));
        continue;
      }
    }
    overWide(src01, src23, out);
  }
  return i;
}

#endif

// Samples i0 to i1 of a turned piece's output row, all of whose taps lie inside the canvas: as
// many as the widest lanes take at a time, the rest one at a time.
template <bool kTinted>
void turnedRunOver(const std::uint32_t* base, size_t sw, size_t sh, std::int64_t u, std::int64_t v,
                   std::int64_t du, std::int64_t dv, int i0, int i1, std::uint32_t* line,
                   __m128i mul) {
  int i = i0;
  constexpr size_t kLanes = 32768;
  if (sw < kLanes && sh < kLanes) {
#if defined(ROLETA_AVX2)
    if (hasWideLanes()) i = turnedEightOver<kTinted>(base, sw, u, v, du, dv, i, i1, line, mul);
#endif
    i = turnedFourOver<kTinted>(base, sw, u + (i - i0) * du, v + (i - i0) * dv, du, dv, i, i1, line,
                                mul);
  }
  u += static_cast<std::int64_t>(i - i0) * du;
  v += static_cast<std::int64_t>(i - i0) * dv;
  for (; i < i1; ++i, u += du, v += dv) {
    const std::uint32_t* q =
        base + static_cast<size_t>(v >> 16) * sw + static_cast<size_t>(u >> 16);
    std::uint64_t top, bottom;
    std::memcpy(&top, q, 8);
    std::memcpy(&bottom, q + sw, 8);
    if ((top | bottom) != 0)
      line[i] = blendOver<kTinted>(top, bottom, static_cast<std::uint32_t>((u >> 8) & 255),
                                   static_cast<std::uint32_t>((v >> 8) & 255), line[i], mul);
  }
}

// Samples i0 to i1 of an output row that reads two whole canvas rows, top and bottom, at the
// same weight fy throughout (a piece scaled or moved, not turned): every canvas column they
// read is blended down once, then each sample across, with the very sums blendOver makes.
template <bool kTinted>
void unturnedRowOver(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t fy,
                     std::int64_t u, std::int64_t du, int i0, int i1, std::uint32_t* line,
                     __m128i mul) {
  if (i0 >= i1) return;
  const auto xa = static_cast<int>(u >> 16);
  const auto xb = static_cast<int>((u + du * (i1 - 1 - i0)) >> 16);
  const int lo = std::min(xa, xb), hi = std::max(xa, xb) + 1;
  static thread_local std::vector<std::uint32_t> columns;
  columns.resize(static_cast<size_t>(hi - lo + 1));
  const __m128i zero = _mm_setzero_si128();
  const __m128i wy = _mm_slli_epi16(weight(fy), 7);
  int x = lo;
  for (; x + 4 <= hi + 1; x += 4) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x));
    const __m128i low = lerp(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero), wy);
    const __m128i high = lerp(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero), wy);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&columns[static_cast<size_t>(x - lo)]),
                     _mm_packus_epi16(low, high));
  }
  for (; x <= hi; ++x) {
    const __m128i t = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(top[x])), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bottom[x])), zero);
    columns[static_cast<size_t>(x - lo)] =
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lerp(t, b, wy), zero)));
  }
  auto column = [&](std::int64_t at) {
    std::uint64_t pair;
    std::memcpy(&pair, &columns[static_cast<size_t>((at >> 16) - lo)], 8);
    return pair;
  };
  // Two samples at a time, each with its own weight in its half of the lanes.
  int i = i0;
  for (; i + 2 <= i1; i += 2, u += 2 * du) {
    const std::uint64_t first = column(u), second = column(u + du);
    // Clear corners of a round piece cost next to nothing.
    if ((first | second) == 0) continue;
    const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(first)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(second)), zero);
    acrossOverTwo<kTinted>(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b),
                           weightsOfTwo(u, u + du), line + i,
                           (first & second & kOpaquePair) == kOpaquePair, mul);
  }
  if (i < i1) {
    const std::uint64_t pair = column(u);
    if (pair != 0)
      line[i] = acrossOver<kTinted>(
          _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(pair)), zero),
          static_cast<std::uint32_t>((u >> 8) & 255), line[i], (pair & kOpaquePair) == kOpaquePair,
          mul);
  }
}
#endif

// The steps i of start + step * i that lie within (lo, hi), narrowed into [i0, i1).
void narrow(double start, double step, double lo, double hi, int& i0, int& i1) {
  if (std::abs(step) < 1e-12) {
    if (start <= lo || start >= hi) i1 = i0;
    return;
  }
  double a = (lo - start) / step, b = (hi - start) / step;
  if (a > b) std::swap(a, b);
  i0 = std::max(i0, static_cast<int>(std::floor(a)) + 1);
  i1 = std::min(i1, static_cast<int>(std::ceil(b)));
  if (i1 < i0) i1 = i0;
}

}  // namespace

void resampleOver(const Canvas& src, const Affine& m, std::uint32_t* out, std::ptrdiff_t stride,
                  const PixelRect& clip, Tint tint) {
  const Affine inv = m.inverse();
  const int sw = src.width(), sh = src.height();
  constexpr double kOne = 65536;
  const auto du = static_cast<std::int64_t>(std::llround(inv.a * kOne));
  const auto dv = static_cast<std::int64_t>(std::llround(inv.b * kOne));
  const std::uint32_t* base = src.row(0);
  auto tap = [&](int x, int y) -> std::uint32_t {
    return static_cast<unsigned>(x) < static_cast<unsigned>(sw) &&
                   static_cast<unsigned>(y) < static_cast<unsigned>(sh)
               ? base[static_cast<size_t>(y) * sw + x]
               : 0u;
  };
  // Only the pixels the canvas's content can reach are walked.
  const PixelRect c = src.content();
  if (c.empty()) return;
  const PixelRect reach = boundsOf(m * Affine::translate(c.x0, c.y0), c.width(), c.height());
  const PixelRect area = clip & PixelRect{reach.x0 - 1, reach.y0 - 1, reach.x1 + 1, reach.y1 + 1};
  if (area.empty()) return;
  const std::uint32_t alpha = static_cast<std::uint32_t>(std::clamp(tint.alpha, 0, 256));
  const std::uint32_t shade =
      static_cast<std::uint32_t>(std::clamp(tint.shade, 0, 256)) * alpha >> 8;
  const bool plain = tint.none();
  // Per row, samples touching the canvas fall in [i0, i1), and those whose four taps all lie
  // inside it in [k0, k1): only the rim of that stretch needs its taps checked.
  struct Span {
    int i0, k0, k1, i1;
    std::int64_t u, v;  // fixed-point source place of output pixel 0
  };
  static thread_local std::vector<Span> spans;
  spans.resize(static_cast<size_t>(area.height()));
  for (int j = area.y0; j < area.y1; ++j) {
    double u0, v0;
    inv.apply(0.5, j + 0.5, u0, v0);
    u0 -= 0.5, v0 -= 0.5;
    int i0 = area.x0, i1 = area.x1;
    narrow(u0, inv.a, -1, sw, i0, i1);
    narrow(v0, inv.b, -1, sh, i0, i1);
    // Found over the whole row, not only the clipped part, so that a pixel is worked out the
    // same way whatever area a frame draws.
    int k0 = reach.x0 - 2, k1 = reach.x1 + 2;
    narrow(u0, inv.a, 0, sw - 1, k0, k1);
    narrow(v0, inv.b, 0, sh - 1, k0, k1);
    // A step in from each end, so fixed-point rounding can never reach past the canvas.
    if (k1 - k0 >= 2) {
      ++k0;
      --k1;
    } else {
      k0 = k1 = i0;
    }
    // Samples that miss the content are clear: left out, each pixel drawn as it would be.
    int c0 = i0, c1 = i1;
    narrow(u0, inv.a, c.x0 - 1, c.x1, c0, c1);
    narrow(v0, inv.b, c.y0 - 1, c.y1, c0, c1);
    i0 = c0, i1 = c1;
    k0 = std::clamp(k0, i0, i1), k1 = std::clamp(k1, k0, i1);
    spans[static_cast<size_t>(j - area.y0)] = {
        i0, k0, k1, i1, std::llround(u0 * kOne), std::llround(v0 * kOne)};
  }
  auto put = [&](std::uint32_t* line, int i, std::uint32_t p) {
    if (!plain) p = tinted(p, alpha, shade);
    if (p >> 24) line[i] = over(p, line[i]);
  };
  // Samples a to b of a row whose taps may fall outside the canvas.
  auto checked = [&](std::uint32_t* line, const Span& sp, int a, int b) {
    std::int64_t u = sp.u + du * a, v = sp.v + dv * a;
    for (int i = a; i < b; ++i, u += du, v += dv) {
      const auto x = static_cast<int>(u >> 16), y = static_cast<int>(v >> 16);
      put(line, i,
          blend4(tap(x, y), tap(x + 1, y), tap(x, y + 1), tap(x + 1, y + 1),
                 static_cast<std::uint32_t>((u >> 8) & 255),
                 static_cast<std::uint32_t>((v >> 8) & 255)));
    }
  };
#if defined(__SSE2__)
  const __m128i mul =
      _mm_set_epi16(0, 0, 0, 0, static_cast<short>(alpha), static_cast<short>(shade),
                    static_cast<short>(shade), static_cast<short>(shade));
  if (dv == 0) {
    // Not turned: each row reads two canvas rows at one weight.
    for (int j = area.y0; j < area.y1; ++j) {
      const Span& sp = spans[static_cast<size_t>(j - area.y0)];
      if (sp.i0 >= sp.i1) continue;
      std::uint32_t* line = out + static_cast<std::ptrdiff_t>(j) * stride;
      checked(line, sp, sp.i0, sp.k0);
      if (sp.k0 < sp.k1) {
        const std::int64_t u = sp.u + du * sp.k0;
        const auto fy = static_cast<std::uint32_t>((sp.v >> 8) & 255);
        const std::uint32_t* top = base + static_cast<size_t>(sp.v >> 16) * sw;
        if (plain)
          unturnedRowOver<false>(top, top + sw, fy, u, du, sp.k0, sp.k1, line, mul);
        else
          unturnedRowOver<true>(top, top + sw, fy, u, du, sp.k0, sp.k1, line, mul);
      }
      checked(line, sp, sp.k1, sp.i1);
    }
    return;
  }
#endif
  // Walked in tiles, so that the canvas pixels a turned tile reads stay close at hand.
  constexpr int kTileW = 128, kTileH = 16;
  for (int ty = area.y0; ty < area.y1; ty += kTileH)
    for (int tx = area.x0; tx < area.x1; tx += kTileW)
      for (int j = ty; j < std::min(area.y1, ty + kTileH); ++j) {
        const Span& sp = spans[static_cast<size_t>(j - area.y0)];
        const int from = std::max(sp.i0, tx), to = std::min(sp.i1, tx + kTileW);
        if (from >= to) continue;
        std::uint32_t* line = out + static_cast<std::ptrdiff_t>(j) * stride;
        const int k0 = std::clamp(sp.k0, from, to), k1 = std::clamp(sp.k1, k0, to);
        checked(line, sp, from, k0);
        std::int64_t u = sp.u + du * k0, v = sp.v + dv * k0;
#if defined(__SSE2__)
        if (plain)
          turnedRunOver<false>(base, static_cast<size_t>(sw), static_cast<size_t>(sh), u, v, du, dv,
                               k0, k1, line, mul);
        else
          turnedRunOver<true>(base, static_cast<size_t>(sw), static_cast<size_t>(sh), u, v, du, dv,
                              k0, k1, line, mul);
#else
        for (int i = k0; i < k1; ++i, u += du, v += dv) {
          const auto x = static_cast<size_t>(u >> 16), y = static_cast<size_t>(v >> 16);
          const std::uint32_t* q = base + y * sw + x;
          put(line, i,
              blend4(q[0], q[1], q[sw], q[sw + 1], static_cast<std::uint32_t>((u >> 8) & 255),
                     static_cast<std::uint32_t>((v >> 8) & 255)));
        }
#endif
        checked(line, sp, k1, to);
      }
}

}  // namespace roleta
