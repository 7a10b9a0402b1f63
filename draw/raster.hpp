// A small CPU painter for the renderer's cached pieces: outlines filled by exact area coverage
// (non-zero winding, so rings and stars work), solid and gradient paints, soft edges, and
// pictures laid over with a turn. Pixels are premultiplied ARGB while painting; a finished canvas
// becomes a straight-alpha surface, the form SDL's blending expects.
#pragma once

#include <SDL.h>

#include <cmath>
#include <cstdint>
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
};

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, 0) {}
  int width() const { return w_; }
  int height() const { return h_; }
  const std::uint32_t* row(int y) const { return px_.data() + static_cast<size_t>(y) * w_; }

  // Fills inside the outlines, smoothed by exact pixel coverage; blur > 0 softens the edge over
  // about that many pixels (shadows and glows).
  void fill(const std::vector<Path>& paths, const Paint& paint, double blur = 0);
  // Lays a straight-alpha surface over the canvas; m takes surface pixels to canvas pixels.
  // A whole-pixel shift copies pixels as they are; anything else samples bilinearly.
  void draw(SDL_Surface* surface, const Affine& m);
  // Paints colour through the surface's alpha grown by spread pixels and softened by blur:
  // outlines and shadows of texts.
  void drawMask(SDL_Surface* surface, const Affine& m, SDL_Color colour, double spread,
                double blur);
  bool opaque() const;
  // A new straight-alpha ARGB8888 surface; the caller frees it.
  SDL_Surface* toSurface() const;

 private:
  void composeCoverage(const std::vector<float>& cov, const PixelRect& r, const Paint& paint);
  int w_, h_;
  std::vector<std::uint32_t> px_;
};

// The canvas as seen through m (canvas pixels to output pixels), resampled bilinearly and laid
// over out, a premultiplied w x h area whose top-left pixel is output pixel (ox, oy).
void resampleOver(const Canvas& src, const Affine& m, std::uint32_t* out, int w, int h, int ox,
                  int oy);
// Premultiplied pixels made straight, into rows pitch bytes apart.
void toStraight(const std::uint32_t* in, int w, int h, std::uint32_t* out, int pitch);

// The output pixels m makes of a w x h canvas, grown to whole pixels.
PixelRect boundsOf(const Affine& m, double w, double h);

}  // namespace roleta
