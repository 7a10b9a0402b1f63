// Resampling a painted canvas through a turn and a scale, for software drawing of turned views
// and for turned pictures inside a canvas.
#include <cmath>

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

void resampleOver(const Canvas& src, const Affine& m, std::uint32_t* out, int w, int h, int ox,
                  int oy) {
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
  // Only the rows the canvas can reach are walked.
  const PixelRect reach = boundsOf(m, sw, sh);
  const int j0 = std::clamp(reach.y0 - 1 - oy, 0, h), j1 = std::clamp(reach.y1 + 1 - oy, 0, h);
  for (int j = j0; j < j1; ++j) {
    std::uint32_t* line = out + static_cast<size_t>(j) * w;
    double u0, v0;
    inv.apply(ox + 0.5, oy + j + 0.5, u0, v0);
    u0 -= 0.5, v0 -= 0.5;
    // Samples touching the canvas fall in [i0, i1), and those whose four taps all lie inside it
    // in [k0, k1): only the rim of that stretch needs its taps checked.
    int i0 = 0, i1 = w;
    narrow(u0, inv.a, -1, sw, i0, i1);
    narrow(v0, inv.b, -1, sh, i0, i1);
    int k0 = i0, k1 = i1;
    narrow(u0, inv.a, 0, sw - 1, k0, k1);
    narrow(v0, inv.b, 0, sh - 1, k0, k1);
    // A step in from each end, so fixed-point rounding can never reach past the canvas.
    if (k1 - k0 >= 2) {
      ++k0;
      --k1;
    } else {
      k0 = k1 = i0;
    }
    const auto u00 = std::llround(u0 * kOne), v00 = std::llround(v0 * kOne);
    auto put = [&](int i, std::uint32_t p) {
      if (p >> 24) line[i] = over(p, line[i]);
    };
    auto checked = [&](int from, int to) {
      std::int64_t u = u00 + du * from, v = v00 + dv * from;
      for (int i = from; i < to; ++i, u += du, v += dv) {
        const auto x = static_cast<int>(u >> 16), y = static_cast<int>(v >> 16);
        put(i, blend4(tap(x, y), tap(x + 1, y), tap(x, y + 1), tap(x + 1, y + 1),
                      static_cast<std::uint32_t>((u >> 8) & 255),
                      static_cast<std::uint32_t>((v >> 8) & 255)));
      }
    };
    checked(i0, k0);
    {
      std::int64_t u = u00 + du * k0, v = v00 + dv * k0;
      for (int i = k0; i < k1; ++i, u += du, v += dv) {
        const auto x = static_cast<size_t>(u >> 16), y = static_cast<size_t>(v >> 16);
        const std::uint32_t* q = base + y * sw + x;
        put(i, blend4(q[0], q[1], q[sw], q[sw + 1], static_cast<std::uint32_t>((u >> 8) & 255),
                      static_cast<std::uint32_t>((v >> 8) & 255)));
      }
    }
    checked(k1, i1);
  }
}

void toStraight(const std::uint32_t* in, int w, int h, std::uint32_t* out, int pitch) {
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(reinterpret_cast<Uint8*>(out) +
                                                  static_cast<size_t>(y) * pitch);
    const std::uint32_t* src = in + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) line[x] = straight(src[x]);
  }
}

}  // namespace roleta
