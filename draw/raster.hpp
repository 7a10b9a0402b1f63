// A small CPU painter for the renderer's cached pieces: outlines filled by exact area coverage
// (non-zero winding, so rings and stars work), solid and gradient paints, soft edges, and
// pictures laid over with a turn. Pixels are premultiplied ARGB; a canvas becomes a straight-alpha
// surface for a GPU, the form SDL's blending expects. Every operation can be done a band of rows
// at a time, so a big look is painted over several frames without any one of them running long.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace roleta {

constexpr double kPi = 3.14159265358979323846;

// x' = a*x + c*y + tx, y' = b*x + d*y + ty
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  void apply(double x, double y, double& ox, double& oy) const {
    ox = a * x + c * y + tx;
    oy = b * x + d * y + ty;
  }
  double scale() const { return std::sqrt(std::abs(a * d - b * c)); }
  bool upright() const { return std::abs(b) < 1e-9 && std::abs(c) < 1e-9 && a > 0 && d > 0; }
  Affine inverse() const {
    const double det = a * d - b * c;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
  static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Clockwise on screen, since y points down.
  static Affine rotation(double deg) {
    const double r = deg * kPi / 180;
    return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
  }
};

struct Pt {
  double x, y;
};
using Path = std::vector<Pt>;  // a closed outline

// A solid colour or a gradient through evenly spaced colours, in canvas pixels.
struct Paint {
  enum class Kind { Solid, Linear, Radial };
  Kind kind = Kind::Solid;
  std::vector<SDL_Color> colors{SDL_Color{255, 255, 255, 255}};
  double x0 = 0, y0 = 0, x1 = 0,
         y1 = 0;  // linear: from (x0, y0) to (x1, y1); radial: centre, radius x1
};

struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) x [y0, y1)
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  long long area() const { return empty() ? 0 : static_cast<long long>(width()) * height(); }
  PixelRect operator&(const PixelRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  PixelRect operator|(const PixelRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  bool operator==(const PixelRect& o) const = default;
};

// The rows [y0, y1) of a canvas that one step of painting covers; all of them by default. A
// canvas painted band by band comes out exactly as one painted in one go.
struct Rows {
  int y0 = 0;
  int y1 = 1 << 30;
};

// How a piece is laid: its opacity and how far its colours are darkened, 256 for as painted.
struct Tint {
  int alpha = 256;
  int shade = 256;
  bool none() const { return alpha >= 256 && shade >= 256; }
  bool operator==(const Tint& o) const = default;
};

// A blurred fill's coverage, worked out once and then laid a band at a time. A wide blur is
// worked out on a grid of step x step pixel cells and scaled back up a row at a time as it is
// laid: a soft shadow has no detail to lose, and the work before the first band drops with the
// square of the step.
struct Softened {
  PixelRect r;
  int step = 1;
  int gridW = 0, gridH = 0;  // the grid's size: r's, when the step is 1
  std::vector<float> cov;    // gridW x gridH, 0 to 1
  // For each pixel across r, the grid columns it lies between and its weight towards the
  // right one: the same for every row scaled up.
  struct Across {
    int left, right;
    float weight;
  };
  std::vector<Across> across;
  // The coverage of row y of r, r.width() values: in cov, or scaled up into line.
  const float* row(int y, std::vector<float>& line) const;
};
// The grid step soften() works out a blur of this many pixels on.
int softenStep(double blur);

// Premultiplied 0xAARRGGBB pixels, clear to begin with. A large canvas's memory comes from the
// system already clear and is taken a page at a time as rows are painted, so making one costs
// nothing up front and rows never painted cost no memory.
class Canvas {
 public:
  Canvas(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }
  const std::uint32_t* row(int y) const { return px_.get() + static_cast<size_t>(y) * w_; }
  std::uint32_t* row(int y) {
    contentKnown_ = false;
    return px_.get() + static_cast<size_t>(y) * w_;
  }
  // The smallest rectangle holding every pixel that is not clear (a label on a wide canvas),
  // found once after painting, so that drawing it turned walks only that.
  PixelRect content() const;

  // Fills inside the outlines, smoothed by exact pixel coverage.
  void fill(const std::vector<Path>& paths, const Paint& paint, Rows rows = {});
  // Lays a blurred fill's coverage in its paint.
  void fill(const Softened& soft, const Paint& paint, Rows rows = {});
  // Lays a premultiplied canvas over this one; m takes src pixels to these. A whole-pixel shift
  // copies pixels as they are; anything else samples bilinearly.
  void over(const Canvas& src, const Affine& m, Rows rows = {});
  bool opaque() const;
  // A new straight-alpha ARGB8888 surface; the caller frees it.
  SDL_Surface* toSurface() const;

 private:
  PixelRect rowsOf(Rows rows) const { return {0, std::max(0, rows.y0), w_, std::min(h_, rows.y1)}; }
  struct Free {
    void operator()(std::uint32_t* p) const { std::free(p); }
  };
  int w_, h_;
  std::unique_ptr<std::uint32_t[], Free> px_;
  mutable PixelRect content_;
  mutable bool contentKnown_ = false;
};

// The coverage of outlines filled on a w x h canvas, softened over about blur pixels (shadows
// and glows).
Softened soften(const std::vector<Path>& paths, double blur, int w, int h);
// A premultiplied copy of a straight-alpha surface (a laid-out text).
std::unique_ptr<Canvas> canvasOf(SDL_Surface* surface);
// Colour painted through src's alpha grown by spread pixels and softened by blur: outlines and
// shadows of texts. The mask is margin pixels larger than src on every side.
std::unique_ptr<Canvas> maskOf(const Canvas& src, SDL_Color colour, double spread, double blur,
                               int& margin);

// src seen through m (src pixels to output pixels), resampled bilinearly and laid over the
// premultiplied pixels of out, whose output pixel (x, y) is out[y * stride + x], only within
// clip, tinted as asked.
void resampleOver(const Canvas& src, const Affine& m, std::uint32_t* out, std::ptrdiff_t stride,
                  const PixelRect& clip, Tint tint = {});

// A picture at half the output's size laid over out within clip, enlarged twice and tinted as
// asked: half pixel (i, j), at half[(j + 1) * halfStride + i + 1], is centred on the output's
// point (2i + 1, 2j + 1), and each output pixel is blended from the four nearest its centre,
// down and then across. It reads half columns (clip.x0 - 1) / 2 to (clip.x1 - 2) / 2 + 1, the
// halves rounded down, and rows the same way.
void enlargedTwiceOver(const std::uint32_t* half, std::ptrdiff_t halfStride, std::uint32_t* out,
                       std::ptrdiff_t stride, const PixelRect& clip, Tint tint = {});

// The output pixels m makes of a w x h canvas, grown to whole pixels.
PixelRect boundsOf(const Affine& m, double w, double h);

// How near a point, at (ox, oy) in the canvas's pixels, every pixel of the canvas is opaque
// (outside it nothing is): the distance to the nearest pixel centre that is not.
double opaqueRadius(const Canvas& canvas, double ox, double oy);

}  // namespace roleta
