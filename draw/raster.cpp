#include "draw/raster.hpp"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include "draw/pixels.hpp"
#include "draw/row_painter.hpp"

namespace roleta {

namespace {

// The surface as ARGB8888, converted when it is not; the caller frees a converted copy.
SDL_Surface* argb(SDL_Surface* s) {
  return s->format->format == SDL_PIXELFORMAT_ARGB8888
             ? s
             : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
}

std::uint32_t pixelOf(const SDL_Surface* s, int x, int y) {
  return reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(s->pixels) +
                                                static_cast<size_t>(y) * s->pitch)[x];
}

bool integerShift(const Affine& m) {
  auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
  return std::abs(m.a - 1) < 1e-9 && std::abs(m.d - 1) < 1e-9 && std::abs(m.b) < 1e-9 &&
         std::abs(m.c) < 1e-9 && whole(m.tx) && whole(m.ty);
}

// Area coverage of outlines over a w x h window: each edge adds its signed area to the cells it
// crosses; a running sum along each row then gives the winding-weighted coverage of each pixel.
class Coverage {
 public:
  // acc is scratch space kept by the caller, so big fills do not fault in fresh pages each time.
  Coverage(int w, int h, std::vector<float>& acc)
      : w_(w),
        h_(h),
        acc_(acc),
        lo_(static_cast<size_t>(h), w + 2),
        hi_(static_cast<size_t>(h), -1) {
    acc_.assign(static_cast<size_t>(w + 2) * h, 0.f);
  }

  void edge(double x0, double y0, double x1, double y1) {
    // Parts left or right of the window become vertical runs on its border, which keeps the
    // winding of every pixel inside it.
    double cuts[4] = {0, 1, 1, 1};
    int n = 1;
    for (double bound : {0.0, static_cast<double>(w_)}) {
      if ((x0 < bound) != (x1 < bound)) cuts[n++] = (bound - x0) / (x1 - x0);
    }
    if (n == 3 && cuts[2] < cuts[1]) std::swap(cuts[1], cuts[2]);
    cuts[n++] = 1;
    for (int i = 0; i + 1 < n; ++i) {
      auto at = [&](double t, double& x, double& y) {
        x = std::clamp(x0 + (x1 - x0) * t, 0.0, static_cast<double>(w_));
        y = y0 + (y1 - y0) * t;
      };
      double ax, ay, bx, by;
      at(cuts[i], ax, ay);
      at(cuts[i + 1], bx, by);
      line(ax, ay, bx, by);
    }
  }

  // The coverage of each pixel, 0 to 1, row after row. Only the stretch of a row between the
  // first and last cell an edge touched can be covered: past the last, the sum is back to 0.
  std::vector<float> resolve() const {
    std::vector<float> out(static_cast<size_t>(w_) * h_);
    for (int y = 0; y < h_; ++y) {
      const float* a = &acc_[static_cast<size_t>(y) * (w_ + 2)];
      float* o = &out[static_cast<size_t>(y) * w_];
      float sum = 0;
      const int last = std::min(hi_[static_cast<size_t>(y)], w_ - 1);
      for (int x = lo_[static_cast<size_t>(y)]; x <= last; ++x) {
        sum += a[x];
        o[x] = std::min(1.f, std::abs(sum));
      }
    }
    return out;
  }

  // Per row, the first and last pixel that may be covered (first > last: none).
  int first(int y) const { return lo_[static_cast<size_t>(y)]; }
  int last(int y) const { return std::min(hi_[static_cast<size_t>(y)], w_ - 1); }

  // One row's coverage into out (w floats), only between first and last.
  void resolveRow(int y, float* out) const {
    const float* a = &acc_[static_cast<size_t>(y) * (w_ + 2)];
    float sum = 0;
    for (int x = first(y); x <= last(y); ++x) {
      sum += a[x];
      out[x] = std::min(1.f, std::abs(sum));
    }
  }

 private:
  void line(double x0, double y0, double x1, double y1) {
    if (y0 == y1) return;
    double dir = 1;
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      dir = -1;
    }
    const double dxdy = (x1 - x0) / (y1 - y0);
    const int first = std::max(0, static_cast<int>(std::floor(y0)));
    const int last = std::min(h_, static_cast<int>(std::ceil(y1)));
    for (int y = first; y < last; ++y) {
      const double ya = std::max<double>(y, y0), yb = std::min<double>(y + 1, y1);
      if (yb <= ya) continue;
      // Kept inside the window: rounding may carry a point a hair past its border.
      const double xa = std::clamp(x0 + (ya - y0) * dxdy, 0.0, static_cast<double>(w_));
      const double xb = std::clamp(x0 + (yb - y0) * dxdy, 0.0, static_cast<double>(w_));
      const double d = (yb - ya) * dir;
      const double lo = std::min(xa, xb), hi = std::max(xa, xb);
      float* row = &acc_[static_cast<size_t>(y) * (w_ + 2)];
      const int loI = static_cast<int>(std::floor(lo));
      const int hiI = static_cast<int>(std::ceil(hi));
      int& rowLo = lo_[static_cast<size_t>(y)];
      int& rowHi = hi_[static_cast<size_t>(y)];
      rowLo = std::min(rowLo, loI);
      rowHi = std::max(rowHi, hiI + 1);
      auto add = [&](int x, double v) { row[x] += static_cast<float>(v); };
      if (hiI <= loI + 1) {
        const double mid = 0.5 * (xa + xb) - loI;
        add(loI, d * (1 - mid));
        add(loI + 1, d * mid);
        continue;
      }
      const double s = 1 / (hi - lo);
      const double loF = lo - loI;
      const double a0 = 0.5 * s * (1 - loF) * (1 - loF);
      const double hiF = hi - hiI + 1;
      const double am = 0.5 * s * hiF * hiF;
      add(loI, d * a0);
      if (hiI == loI + 2) {
        add(loI + 1, d * (1 - a0 - am));
      } else {
        const double a1 = s * (1.5 - loF);
        add(loI + 1, d * (a1 - a0));
        for (int x = loI + 2; x < hiI - 1; ++x) add(x, d * s);
        const double a2 = a1 + (hiI - loI - 3) * s;
        add(hiI - 1, d * (1 - a2 - am));
      }
      add(hiI, d * am);
    }
  }

  int w_, h_;
  std::vector<float>& acc_;
  std::vector<int> lo_, hi_;
};

// Three box passes each way come close to a Gaussian of about blur / 2 pixels. Columns are
// summed a whole row at a time, so the pass down the picture walks memory in order.
void softenArea(std::vector<float>& v, int w, int h, double blur) {
  if (blur <= 0 || w <= 0 || h <= 0) return;
  const double sigma = blur / 2;
  const int r =
      std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
  const float norm = 1.f / static_cast<float>(2 * r + 1);
  std::vector<float> line(static_cast<size_t>(w));
  std::vector<float> copy;
  std::vector<float> sum(static_cast<size_t>(w));
  auto at = [w](int y, int x) { return static_cast<size_t>(y) * w + x; };
  for (int p = 0; p < 3; ++p) {
    for (int y = 0; y < h; ++y) {
      float* row = &v[at(y, 0)];
      std::copy(row, row + w, line.begin());
      float acc = 0;
      for (int i = 0; i <= std::min(r, w - 1); ++i) acc += line[static_cast<size_t>(i)];
      for (int x = 0; x < w; ++x) {
        row[x] = acc * norm;
        if (x + r + 1 < w) acc += line[static_cast<size_t>(x + r + 1)];
        if (x - r >= 0) acc -= line[static_cast<size_t>(x - r)];
      }
    }
    copy = v;
    std::fill(sum.begin(), sum.end(), 0.f);
    for (int y = 0; y <= std::min(r, h - 1); ++y)
      for (int x = 0; x < w; ++x) sum[static_cast<size_t>(x)] += copy[at(y, x)];
    for (int y = 0; y < h; ++y) {
      float* row = &v[at(y, 0)];
      for (int x = 0; x < w; ++x) row[x] = sum[static_cast<size_t>(x)] * norm;
      if (y + r + 1 < h) {
        const float* in = &copy[at(y + r + 1, 0)];
        for (int x = 0; x < w; ++x) sum[static_cast<size_t>(x)] += in[x];
      }
      if (y - r >= 0) {
        const float* out = &copy[at(y - r, 0)];
        for (int x = 0; x < w; ++x) sum[static_cast<size_t>(x)] -= out[x];
      }
    }
  }
}

}  // namespace

PixelRect boundsOf(const Affine& m, double w, double h) {
  double xs[4], ys[4];
  m.apply(0, 0, xs[0], ys[0]);
  m.apply(w, 0, xs[1], ys[1]);
  m.apply(w, h, xs[2], ys[2]);
  m.apply(0, h, xs[3], ys[3]);
  auto lo = [](const double* v) {
    return static_cast<int>(std::floor(*std::min_element(v, v + 4) + 1e-6));
  };
  auto hi = [](const double* v) {
    return static_cast<int>(std::ceil(*std::max_element(v, v + 4) - 1e-6));
  };
  return {lo(xs), lo(ys), hi(xs), hi(ys)};
}

namespace {

// The window of a canvas that outlines can reach, grown by margin pixels.
PixelRect reach(const std::vector<Path>& paths, double margin, int w, int h) {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const Path& p : paths)
    for (const Pt& q : p) {
      x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
      x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
  if (x0 > x1) return {};
  return {std::max(0, static_cast<int>(std::floor(x0 - margin))),
          std::max(0, static_cast<int>(std::floor(y0 - margin))),
          std::min(w, static_cast<int>(std::ceil(x1 + margin))),
          std::min(h, static_cast<int>(std::ceil(y1 + margin)))};
}

void addEdges(Coverage& cov, const std::vector<Path>& paths, double ox, double oy) {
  for (const Path& p : paths)
    for (size_t i = 0; i < p.size(); ++i) {
      const Pt& a = p[i];
      const Pt& b = p[(i + 1) % p.size()];
      cov.edge(a.x - ox, a.y - oy, b.x - ox, b.y - oy);
    }
}

}  // namespace

void Canvas::fill(const std::vector<Path>& paths, const Paint& paint, Rows rows) {
  contentKnown_ = false;
  // Each row's coverage comes from the edges crossing that row alone, so a band needs only its
  // own rows.
  const PixelRect r = reach(paths, 1, w_, h_) & rowsOf(rows);
  if (r.empty()) return;
  const int rw = r.width(), rh = r.height();
  static thread_local std::vector<float> scratch;
  Coverage cov(rw, rh, scratch);
  addEdges(cov, paths, r.x0, r.y0);
  const RowPainter painter(paint);
  std::vector<float> line(static_cast<size_t>(rw));
  for (int y = 0; y < rh; ++y) {
    const int first = cov.first(y), last = cov.last(y);
    if (first > last) continue;
    cov.resolveRow(y, line.data());
    painter.row(row(y + r.y0), line.data() + first, y + r.y0, r.x0 + first, r.x0 + last + 1);
  }
}

int softenStep(double blur) {
  return blur >= 12 ? static_cast<int>(blur / 6) : 1;
}

Softened soften(const std::vector<Path>& paths, double blur, int w, int h) {
  Softened soft;
  soft.r = reach(paths, std::ceil(blur * 1.5) + 1, w, h);
  if (soft.r.empty()) return soft;
  // A cell's exact coverage is the mean of its pixels' exact coverage: the outlines are filled
  // on the grid itself.
  const int f = softenStep(blur);
  soft.step = f;
  soft.gridW = (soft.r.width() + f - 1) / f;
  soft.gridH = (soft.r.height() + f - 1) / f;
  std::vector<Path> onGrid = paths;
  for (Path& p : onGrid)
    for (Pt& q : p) q = {(q.x - soft.r.x0) / f, (q.y - soft.r.y0) / f};
  static thread_local std::vector<float> scratch;
  Coverage cov(soft.gridW, soft.gridH, scratch);
  addEdges(cov, onGrid, 0, 0);
  soft.cov = cov.resolve();
  softenArea(soft.cov, soft.gridW, soft.gridH, blur / f);
  // Bilinear between the centres of the cells, the edge cells held beyond them.
  if (f > 1) {
    soft.across.resize(static_cast<size_t>(soft.r.width()));
    for (int x = 0; x < soft.r.width(); ++x) {
      const float sx = (static_cast<float>(x) + 0.5f) / static_cast<float>(f) - 0.5f;
      const int x0 = static_cast<int>(std::floor(sx));
      soft.across[static_cast<size_t>(x)] = {std::clamp(x0, 0, soft.gridW - 1),
                                             std::clamp(x0 + 1, 0, soft.gridW - 1),
                                             sx - static_cast<float>(x0)};
    }
  }
  return soft;
}

const float* Softened::row(int y, std::vector<float>& line) const {
  if (step == 1) return &cov[static_cast<size_t>(y) * gridW];
  // Down between two rows of the grid, then across as worked out once for every row.
  const int w = r.width();
  const float f = static_cast<float>(step);
  const float sy = (static_cast<float>(y) + 0.5f) / f - 0.5f;
  const int y0 = static_cast<int>(std::floor(sy));
  const float fy = sy - static_cast<float>(y0);
  const float* above = &cov[static_cast<size_t>(std::clamp(y0, 0, gridH - 1)) * gridW];
  const float* below = &cov[static_cast<size_t>(std::clamp(y0 + 1, 0, gridH - 1)) * gridW];
  line.resize(static_cast<size_t>(w + gridW));
  float* down = line.data() + w;
  for (int x = 0; x < gridW; ++x) down[x] = above[x] + (below[x] - above[x]) * fy;
  for (int x = 0; x < w; ++x) {
    const Across& a = across[static_cast<size_t>(x)];
    const float left = down[a.left];
    line[static_cast<size_t>(x)] = left + (down[a.right] - left) * a.weight;
  }
  return line.data();
}

void Canvas::fill(const Softened& soft, const Paint& paint, Rows rows) {
  contentKnown_ = false;
  const PixelRect r = soft.r & rowsOf(rows);
  if (r.empty()) return;
  const RowPainter painter(paint);
  static thread_local std::vector<float> line;
  for (int y = r.y0; y < r.y1; ++y)
    painter.row(row(y), soft.row(y - soft.r.y0, line), y, soft.r.x0, soft.r.x1);
}

void Canvas::over(const Canvas& src, const Affine& m, Rows rows) {
  contentKnown_ = false;
  const PixelRect band = rowsOf(rows);
  if (!integerShift(m)) {
    resampleOver(src, m, px_.get(), w_, band);
    return;
  }
  const int ox = static_cast<int>(std::lround(m.tx)), oy = static_cast<int>(std::lround(m.ty));
  const PixelRect r = PixelRect{ox, oy, ox + src.w_, oy + src.h_} & band;
  for (int y = r.y0; y < r.y1; ++y) {
    std::uint32_t* out = row(y);
    const std::uint32_t* in = src.row(y - oy) - ox;
    for (int x = r.x0; x < r.x1; ++x)
      if (in[x] >> 24) out[x] = roleta::over(in[x], out[x]);
  }
}

std::unique_ptr<Canvas> canvasOf(SDL_Surface* surface) {
  SDL_Surface* s = argb(surface);
  if (!s) return nullptr;
  auto c = std::make_unique<Canvas>(s->w, s->h);
  SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    std::uint32_t* out = c->row(y);
    for (int x = 0; x < s->w; ++x) out[x] = premultiplied(pixelOf(s, x, y));
  }
  SDL_UnlockSurface(s);
  if (s != surface) SDL_FreeSurface(s);
  return c;
}

std::unique_ptr<Canvas> maskOf(const Canvas& src, SDL_Color colour, double spread, double blur,
                               int& margin) {
  // Grown and softened in the text's own upright frame, then laid over like a picture, so the
  // rim is as wide all round however the text is turned.
  margin = static_cast<int>(std::ceil(spread + (blur > 0 ? blur * 1.5 : 0))) + 1;
  const int mw = src.width() + 2 * margin, mh = src.height() + 2 * margin;
  std::vector<float> cov(static_cast<size_t>(mw) * mh, 0.f);
  for (int y = 0; y < src.height(); ++y) {
    const std::uint32_t* in = src.row(y);
    for (int x = 0; x < src.width(); ++x)
      cov[static_cast<size_t>(y + margin) * mw + x + margin] =
          static_cast<float>(in[x] >> 24) / 255.f;
  }
  if (spread > 0) {
    // Grown by a pen, a row pass then a column pass: each pixel takes the strongest neighbour
    // within the spread, eased off over the last pixel so the outline's edge stays smooth.
    const int k = static_cast<int>(std::ceil(spread));
    std::vector<float> weight(static_cast<size_t>(2 * k + 1));
    for (int d = -k; d <= k; ++d)
      weight[static_cast<size_t>(d + k)] =
          static_cast<float>(std::clamp(spread + 0.5 - std::abs(d), 0.0, 1.0));
    auto pass = [&](int count, int length, auto index) {
      std::vector<float> line(static_cast<size_t>(length));
      for (int a = 0; a < count; ++a) {
        for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = cov[index(a, i)];
        for (int i = 0; i < length; ++i) {
          float best = 0;
          for (int d = std::max(-k, -i); d <= std::min(k, length - 1 - i); ++d)
            best = std::max(best,
                            line[static_cast<size_t>(i + d)] * weight[static_cast<size_t>(d + k)]);
          cov[index(a, i)] = best;
        }
      }
    };
    pass(mh, mw, [mw](int y, int x) { return static_cast<size_t>(y) * mw + x; });
    pass(mw, mh, [mw](int x, int y) { return static_cast<size_t>(y) * mw + x; });
  }
  softenArea(cov, mw, mh, blur);
  const std::uint32_t rgb = std::uint32_t{colour.r} << 16 | std::uint32_t{colour.g} << 8 | colour.b;
  auto mask = std::make_unique<Canvas>(mw, mh);
  for (int y = 0; y < mh; ++y) {
    std::uint32_t* out = mask->row(y);
    for (int x = 0; x < mw; ++x) {
      const float k = cov[static_cast<size_t>(y) * mw + x];
      if (k <= 1.f / 512) continue;
      const float a = std::min(1.f, k) * colour.a;
      out[x] = premultiplied(static_cast<std::uint32_t>(a + 0.5f) << 24 | rgb);
    }
  }
  return mask;
}

PixelRect Canvas::content() const {
  if (contentKnown_) return content_;
  PixelRect c{w_, h_, 0, 0};
  for (int y = 0; y < h_; ++y) {
    const std::uint32_t* line = px_.get() + static_cast<size_t>(y) * w_;
    int x0 = 0;
    while (x0 < w_ && line[x0] == 0) ++x0;
    if (x0 == w_) continue;
    int x1 = w_;
    while (line[x1 - 1] == 0) --x1;
    c = {std::min(c.x0, x0), std::min(c.y0, y), std::max(c.x1, x1), y + 1};
  }
  content_ = c.empty() ? PixelRect{} : c;
  contentKnown_ = true;
  return content_;
}

Canvas::Canvas(int w, int h)
    : w_(w),
      h_(h),
      px_(static_cast<std::uint32_t*>(
          std::calloc(std::max<size_t>(1, static_cast<size_t>(w) * h), sizeof(std::uint32_t)))) {
  if (!px_) throw std::bad_alloc();
}

double opaqueRadius(const Canvas& canvas, double ox, double oy) {
  // Beyond the canvas's edges every pixel is clear.
  double nearest = std::min({ox, oy, canvas.width() - ox, canvas.height() - oy});
  if (nearest <= 0) return 0;
  // Along each row the nearest pixel that is not opaque is the first one out from the point.
  const int middle = std::clamp(static_cast<int>(std::floor(ox)), 0, canvas.width() - 1);
  for (int y = 0; y < canvas.height(); ++y) {
    const double dy = y + 0.5 - oy;
    if (std::abs(dy) >= nearest) continue;
    const std::uint32_t* row = canvas.row(y);
    auto seen = [&](int x) {
      if (row[x] >> 24 == 255) return false;
      nearest = std::min(nearest, std::hypot(x + 0.5 - ox, dy));
      return true;
    };
    if (seen(middle)) continue;
    for (int x = middle - 1; x >= 0; --x)
      if (seen(x)) break;
    for (int x = middle + 1; x < canvas.width(); ++x)
      if (seen(x)) break;
  }
  return nearest;
}

bool Canvas::opaque() const {
  return std::all_of(px_.get(), px_.get() + static_cast<size_t>(w_) * h_,
                     [](std::uint32_t p) { return (p >> 24) == 255; });
}

SDL_Surface* Canvas::toSurface() const {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_LockSurface(s);
  for (int y = 0; y < h_; ++y) {
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s->pixels) +
                                                 static_cast<size_t>(y) * s->pitch);
    const std::uint32_t* in = row(y);
    for (int x = 0; x < w_; ++x) out[x] = straight(in[x]);
  }
  // A clear pixel next to a painted one takes its colour, alpha still 0: a GPU filtering the
  // texture when it turns or scales it then blends towards that colour, not towards black.
  auto at = [&](int x, int y) -> std::uint32_t& {
    return reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(s->pixels) +
                                            static_cast<size_t>(y) * s->pitch)[x];
  };
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      if (at(x, y) != 0) continue;
      for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w_ || ny >= h_) continue;
        if (const std::uint32_t p = row(ny)[nx]; p >> 24) {
          at(x, y) = straight(p) & 0xFFFFFF;
          break;
        }
      }
    }
  SDL_UnlockSurface(s);
  return s;
}

}  // namespace roleta
