/*
 * Turns one row of coverage into premultiplied pixels laid over the canvas. The constructor works
 * the paint out once, into a single colour or a ramp of levels, and row() then reads those without
 * changing them. Under SSE2, row() hands over four pixels at a time and finishes the remainder
 * singly, so a change to the arithmetic of one path has to be made in the other too. The Paint is
 * held by reference and must outlive the painter.
 */
#include "draw/row_painter.hpp"

#include <algorithm>
#include <cmath>

#include "draw/pixels.hpp"

namespace roleta {

namespace {

struct Premul {
  float r = 0, g = 0, b = 0, a = 0;
};

// Colour comes out in 0 to 255 but alpha in 0 to 1, which is why the ramp multiplies alpha by 255
// again.
Premul premul(SDL_Color c) {
  const float a = c.a / 255.f;
  return {c.r * a, c.g * a, c.b * a, a};
}

// A premultiplied colour as it lies over a pixel it covers k of the way.
std::uint32_t partly(std::uint32_t colour, float k) {
  // Two channels share each multiplication: 255 * 256 still fits in 16 bits, so neither spills
  // into its neighbour. At k = 0.5, kk is 128 and 0x80402010 becomes 0x40201008.
  const auto kk = static_cast<std::uint32_t>(k * 256 + 0.5f);
  return (((colour & 0xFF00FF) * kk >> 8) & 0xFF00FF) |
         ((((colour >> 8) & 0xFF00FF) * kk) & 0xFF00FF00);
}

}  // namespace

RowPainter::RowPainter(const Paint& paint) : paint_(paint) {
  // A gradient of fewer than two colours has nothing to blend and is painted as solid.
  gradient_ = paint.kind != Paint::Kind::Solid && paint.colors.size() > 1;
  std::vector<Premul> stops;
  for (SDL_Color c : paint.colors) stops.push_back(premul(c));
  // No colours at all paint as transparent, and ramp_[0] below still exists.
  if (stops.empty()) stops.push_back({});
  // The colours along the gradient, premultiplied, in 1/256ths of a level so the ramp can be
  // dithered.
  const int steps = gradient_ ? kSteps : 1;
  for (int i = 0; i < steps; ++i) {
    const double t =
        steps == 1 ? 0 : i / static_cast<double>(steps - 1) * static_cast<double>(stops.size() - 1);
    // Held to the last pair of stops, so the end of the ramp lands on the last colour: with three
    // stops, i = 1023 gives t = 2, k = 1 and f = 1.
    const size_t k = std::min(static_cast<size_t>(t), stops.size() > 1 ? stops.size() - 2 : 0);
    const float f = stops.size() > 1 ? static_cast<float>(t - static_cast<double>(k)) : 0.f;
    const Premul& p = stops[k];
    const Premul& q = stops[std::min(k + 1, stops.size() - 1)];
    auto level = [&](float a, float b) {
      // The largest level, 255 * 256 = 65280, still fits in 16 bits.
      return static_cast<std::uint16_t>(std::clamp(a + (b - a) * f, 0.f, 255.f) * 256);
    };
    ramp_.push_back(
        {level(p.b, q.b), level(p.g, q.g), level(p.r, q.r), level(p.a * 255, q.a * 255)});
  }
  const Level& l = ramp_[0];
  auto byte = [](std::uint32_t v) { return (v + 128) >> 8; };
  solid_ = byte(l.a) << 24 | byte(l.r) << 16 | byte(l.g) << 8 | byte(l.b);
  dx_ = paint.x1 - paint.x0, dy_ = paint.y1 - paint.y0;
  len2_ = dx_ * dx_ + dy_ * dy_;
}

// out is indexed by canvas x but cov starts at x0, hence the x - x0 throughout.
void RowPainter::row(std::uint32_t* out, const float* cov, int y, int x0, int x1) const {
  if (!gradient_) {
    const bool opaque = solid_ >> 24 == 255;
    int x = x0;
#if defined(__SSE2__)
    for (; x + 4 <= x1; x += 4) solidFour(out + x, cov + (x - x0), opaque);
#endif
    for (; x < x1; ++x) {
      const float k = cov[x - x0];
      // Coverage under 1/512 would round to 0 of 256, so the pixel is left as it is.
      if (k <= 1.f / 512) continue;
      if (k >= 0.999f) {
        out[x] = opaque ? solid_ : over(solid_, out[x]);
      } else {
        out[x] = over(partly(solid_, k), out[x]);
      }
    }
    return;
  }
  const double scaleT = kSteps - 1;
  const double py = y + 0.5;
  double t = 0, step = 0;
  if (paint_.kind == Paint::Kind::Linear && len2_ > 0) {
    // The pixel's centre projected on the gradient's line, in ramp steps. For a line from x = 0 to
    // 100, pixel 49 lies at 0.495 * 1023, about 506, and step is 10.23. A line of no length keeps
    // t at 0, the first colour.
    t = ((x0 + 0.5 - paint_.x0) * dx_ + (py - paint_.y0) * dy_) / len2_ * scaleT;
    step = dx_ / len2_ * scaleT;
  }
  const auto ry = static_cast<float>(py - paint_.y0);
  // A radial paint carries its radius in x1; a radius of 0 gives the first colour everywhere.
  const float toT = paint_.x1 > 0 ? static_cast<float>(scaleT / paint_.x1) : 0.f;
  int x = x0;
#if defined(__SSE2__)
  for (; x + 4 <= x1; x += 4) {
    alignas(16) float at[4];
    // t moves on with the lanes, so the loop below takes up a linear ramp where the fours stop.
    for (int i = 0; i < 4; ++i, t += step)
      at[i] = paint_.kind == Paint::Kind::Radial ? static_cast<float>(x + i + 0.5 - paint_.x0)
                                                 : static_cast<float>(t);
    gradientFour(out + x, cov + (x - x0), at, x, y, ry, toT, static_cast<float>(scaleT));
  }
#endif
  for (; x < x1; ++x, t += step) {
    const float k = cov[x - x0];
    if (k <= 1.f / 512) continue;
    float at = static_cast<float>(t);
    if (paint_.kind == Paint::Kind::Radial) {
      const auto rx = static_cast<float>(x + 0.5 - paint_.x0);
      at = std::sqrt(rx * rx + ry * ry) * toT;
    }
    const Level& l =
        ramp_[static_cast<size_t>(std::clamp(at + 0.5f, 0.f, static_cast<float>(scaleT)))];
    const std::uint32_t kk = k >= 0.999f ? 256u : static_cast<std::uint32_t>(k * 256 + 0.5f);
    // A little ordered dither, so wide, gentle ramps show no bands.
    const auto noise = static_cast<std::uint32_t>((x * 7 + y * 13) & 15) * 16;
    // Alpha is rounded, not dithered, so an opaque ramp stays opaque. Noise runs from 0 to 240: a
    // level of 100.5 gives 100 for half its values and 101 for the rest. Capping at alpha keeps
    // the pixel validly premultiplied.
    const std::uint32_t a = ((l.a * kk >> 8) + 128) >> 8;
    auto ch = [&](std::uint32_t v) { return std::min(a, ((v * kk >> 8) + noise) >> 8); };
    const std::uint32_t src = a << 24 | ch(l.r) << 16 | ch(l.g) << 8 | ch(l.b);
    if (src) out[x] = a == 255 ? src : over(src, out[x]);
  }
}

#if defined(__SSE2__)
void RowPainter::solidFour(std::uint32_t* out, const float* cov, bool opaque) const {
  const __m128 k = _mm_loadu_ps(cov);
  // Four whole, opaque pixels need no blending, so the canvas is not read.
  if (opaque && _mm_movemask_ps(_mm_cmpge_ps(k, _mm_set1_ps(0.999f))) == 0xF) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_set1_epi32(static_cast<int>(solid_)));
    return;
  }
  alignas(16) std::uint32_t src[4];
  for (int i = 0; i < 4; ++i) {
    src[i] = 0;
    if (cov[i] <= 1.f / 512) continue;
    if (cov[i] >= 0.999f) {
      src[i] = solid_;
      continue;
    }
    src[i] = partly(solid_, cov[i]);
  }
  layFour(_mm_load_si128(reinterpret_cast<const __m128i*>(src)), out);
}

void RowPainter::gradientFour(std::uint32_t* out, const float* cov, const float* at, int x, int y,
                              float ry, float toT, float last) const {
  const __m128 k = _mm_loadu_ps(cov);
  const __m128i drawn = _mm_castps_si128(_mm_cmpgt_ps(k, _mm_set1_ps(1.f / 512)));
  if (_mm_movemask_epi8(drawn) == 0) return;
  // This load needs at aligned to 16 bytes, as row() declares it.
  __m128 place = _mm_load_ps(at);
  if (paint_.kind == Paint::Kind::Radial)
    place = _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(place, place), _mm_set1_ps(ry * ry))),
                       _mm_set1_ps(toT));
  // Each pixel's step of the ramp and its coverage in 1/256ths (whole from 0.999 up), a lane at a
  // time: WebAssembly has no conversion that truncates as SSE2's does, which its headers make up
  // slowly.
  alignas(16) float placed[4];
  _mm_store_ps(placed, place);
  std::int32_t index[4], kk32[4];
  for (int i = 0; i < 4; ++i) {
    index[i] = static_cast<std::int32_t>(std::clamp(placed[i] + 0.5f, 0.f, last));
    kk32[i] = cov[i] >= 0.999f ? 256 : static_cast<std::int32_t>(cov[i] * 256 + 0.5f);
  }
  auto level = [&](int i) {
    // Loads one Level, 8 bytes, whose b, g, r, a order lets the final pack yield pixels directly.
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&ramp_[static_cast<size_t>(index[i])]));
  };
  const __m128i kk = _mm_setr_epi32(kk32[0], kk32[1], kk32[2], kk32[3]);
  const __m128i xs = _mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3));
  // The dither, ((x * 7 + y * 13) & 15) * 16.
  const __m128i noise = _mm_slli_epi32(
      _mm_and_si128(_mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(xs, 3), xs), _mm_set1_epi32(y * 13)),
                    _mm_set1_epi32(15)),
      4);
  // Each pixel's own value in its four 16-bit lanes, two pixels a register.
  auto spread = [](__m128i v, bool high) {
    // Signed packing is harmless here, as kk is at most 256 and the noise 240.
    const __m128i pairs = _mm_unpacklo_epi16(_mm_packs_epi32(v, v), _mm_packs_epi32(v, v));
    return high ? _mm_unpackhi_epi32(pairs, pairs) : _mm_unpacklo_epi32(pairs, pairs);
  };
  const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  auto two = [&](int first, bool high) {
    const __m128i l = _mm_unpacklo_epi64(level(first), level(first + 1));
    const __m128i c = spread(kk, high);
    // (l * kk) >> 8 in 16 bits: it is at most 255 * 256.
    const __m128i lk = _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epu16(l, c), 8),
                                    _mm_srli_epi16(_mm_mullo_epi16(l, c), 8));
    const __m128i a = _mm_srli_epi16(_mm_add_epi16(lk, _mm_set1_epi16(128)), 8);
    // Copies each pixel's alpha into its four lanes, to cap the colours with.
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF);
    const __m128i ch =
        _mm_min_epi16(alpha, _mm_srli_epi16(_mm_add_epi16(lk, spread(noise, high)), 8));
    return _mm_or_si128(_mm_and_si128(alphaLanes, alpha), _mm_andnot_si128(alphaLanes, ch));
  };
  layFour(_mm_and_si128(drawn, _mm_packus_epi16(two(0, false), two(2, true))), out);
}
#endif

}  // namespace roleta
