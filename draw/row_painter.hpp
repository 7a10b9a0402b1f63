// Paints one fill's colour through its coverage into a canvas, a row at a time: a solid colour,
// or a linear or radial gradient through evenly spaced colours, dithered so that a wide, gentle
// ramp shows no bands. Rows are painted several pixels at a time where the processor has the
// lanes, to the same last bit as one at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "draw/raster.hpp"

namespace roleta {

class RowPainter {
 public:
  explicit RowPainter(const Paint& paint);
  // Pixels [x0, x1) of canvas row y; cov[i] covers pixel x0 + i.
  void row(std::uint32_t* out, const float* cov, int y, int x0, int x1) const;

 private:
  static constexpr int kSteps = 1024;
  // A ramp's level, premultiplied, in 1/256ths of a level, in the order of a pixel's bytes.
  struct Level {
    std::uint16_t b, g, r, a;
  };
  // Pixels x to x + 3 of the solid colour, as row() paints them one at a time.
  void solidFour(std::uint32_t* out, const float* cov, bool opaque) const;
  // The gradient's pixels x to x + 3 of row y, as row() paints them one at a time; at holds
  // their place along a linear ramp, or, for a radial one, their distance across from its
  // centre.
  void gradientFour(std::uint32_t* out, const float* cov, const float* at, int x, int y, float ry,
                    float toT, float last) const;

  const Paint& paint_;
  bool gradient_ = false;
  std::vector<Level> ramp_;
  std::uint32_t solid_ = 0;
  double dx_ = 0, dy_ = 0, len2_ = 0;
};

}  // namespace roleta
