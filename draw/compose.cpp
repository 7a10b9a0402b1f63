#include "draw/compose.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "draw/pixels.hpp"

namespace roleta {

namespace {

// The same scale and turn, to within rounding, and a place at most px pixels off.
bool nearlyAlike(const Affine& a, const Affine& b, double px) {
  constexpr double kRounding = 1e-6;
  return std::abs(a.a - b.a) < kRounding && std::abs(a.b - b.b) < kRounding &&
         std::abs(a.c - b.c) < kRounding && std::abs(a.d - b.d) < kRounding &&
         std::abs(a.tx - b.tx) <= px + kRounding && std::abs(a.ty - b.ty) <= px + kRounding;
}

}  // namespace

bool Drawn::near(const Drawn& o, double px) const {
  return serial == o.serial && tint == o.tint && nearlyAlike(m, o.m, px);
}

bool wholeShift(const Affine& m) {
  return m.a == 1 && m.d == 1 && m.b == 0 && m.c == 0 && m.tx == std::floor(m.tx) &&
         m.ty == std::floor(m.ty);
}

bool enlargedTurn(const Affine& m) {
  return (m.b != 0 || m.c != 0) && std::abs(m.a * m.d - m.b * m.c) >= 4 - 1e-9;
}

namespace {

void fillSolid(std::uint32_t* pixels, std::ptrdiff_t stride, const PixelRect& r,
               std::uint32_t colour) {
  if ((colour >> 24) == 0) return;
  for (int y = r.y0; y < r.y1; ++y) {
    std::uint32_t* line = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    if ((colour >> 24) == 255) {
      std::fill(line + r.x0, line + r.x1, colour);
    } else {
      for (int x = r.x0; x < r.x1; ++x) line[x] = over(colour, line[x]);
    }
  }
}

#if defined(ROLETA_AVX2)
// overRow eight at a time; gives the pixel it stopped at.
__attribute__((target("avx2"))) int overRowEight(const std::uint32_t* in, std::uint32_t* out, int x,
                                                 int x1) {
  for (; x + 8 <= x1; x += 8)
    layEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x)), out + x);
  return x;
}
#endif

// Pixels x to x1 of a row laid over out: opaque ones copied, clear ones skipped, the rest over().
void overRow(const std::uint32_t* in, std::uint32_t* out, int x, int x1) {
#if defined(ROLETA_AVX2)
  if (hasWideLanes()) x = overRowEight(in, out, x, x1);
#endif
#if defined(__SSE2__)
  for (; x + 4 <= x1; x += 4)
    layFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)), out + x);
#endif
  for (; x < x1; ++x)
    if (in[x] >> 24 != 0) out[x] = over(in[x], out[x]);
}

// A piece moved by whole pixels: opaque rows are copied, others laid over, skipping what is clear.
void blit(std::uint32_t* pixels, std::ptrdiff_t stride, const PixelRect& r, const Piece& p, int ox,
          int oy) {
  const Canvas& c = *p.canvas;
  for (int y = r.y0; y < r.y1; ++y) {
    std::uint32_t* out = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    const std::uint32_t* in = c.row(y - oy) - ox;
    if (p.opaque)
      std::memcpy(out + r.x0, in + r.x0, static_cast<size_t>(r.width()) * 4);
    else
      overRow(in, out, r.x0, r.x1);
  }
}

// The pieces of a piece turned at twice its size or more, turned at half the output's size over
// the half pixels half (from one in, so that half may begin at -1).
void turnHalf(const Canvas& src, const Affine& m, std::vector<std::uint32_t>& out,
              const PixelRect& half) {
  const int w = half.width();
  out.assign(static_cast<size_t>(w) * static_cast<size_t>(half.height()), 0);
  std::uint32_t* at = out.data() - static_cast<std::ptrdiff_t>(half.y0 + 1) * w - (half.x0 + 1);
  resampleOver(src, Affine::translate(1, 1) * Affine::scaling(0.5, 0.5) * m, at, w,
               {half.x0 + 1, half.y0 + 1, half.x1 + 1, half.y1 + 1});
}

// The half pixels enlargedTwiceOver reads for the output pixels r.
PixelRect halfFor(const PixelRect& r) {
  return {(r.x0 - 1) >> 1, (r.y0 - 1) >> 1, ((r.x1 - 2) >> 1) + 2, ((r.y1 - 2) >> 1) + 2};
}

// A piece turned at twice its size or more is turned at half the output's size and then
// enlarged twice: a quarter of the samples go through the turn, and each pixel is then blended from
// its four nearest. The half samples lie where the output's pixels put them, whatever the area, so
// any part of the area comes out as the whole does. A turn kept is of all the piece's bounds.
void turnedEnlarged(const Drawn& d, std::uint32_t* pixels, std::ptrdiff_t stride,
                    const PixelRect& r, KeptTurns* turns) {
  KeptTurns::Turn* kept = turns ? turns->find(d) : nullptr;
  if (kept == nullptr && turns != nullptr) {
    kept = turns->add(d, halfFor(d.bounds));
    if (kept != nullptr) turnHalf(*d.piece->canvas, d.m, kept->pixels, kept->half);
  }
  static thread_local std::vector<std::uint32_t> scratch;
  PixelRect half = halfFor(r);
  const std::uint32_t* turned = nullptr;
  if (kept != nullptr) {
    half = kept->half;
    turned = kept->pixels.data();
  } else {
    turnHalf(*d.piece->canvas, d.m, scratch, half);
    turned = scratch.data();
  }
  const int w = half.width();
  const std::uint32_t* at = turned - static_cast<std::ptrdiff_t>(half.y0 + 1) * w - (half.x0 + 1);
  enlargedTwiceOver(at, w, pixels, stride, r, d.tint);
}

}  // namespace

void composeArea(std::uint32_t* pixels, std::ptrdiff_t stride, const PixelRect& area,
                 const std::vector<Drawn>& items, size_t first, size_t to, std::uint32_t background,
                 KeptTurns* turns) {
  if (area.empty()) return;
  // Below the last opaque piece that covers the whole area nothing shows.
  size_t from = first;
  bool covered = first > 0;
  for (size_t i = to; i-- > first && !covered;) {
    const Drawn& d = items[i];
    if ((d.bounds & area) == area && d.tint.none() && d.piece->opaque &&
        (!d.piece->canvas || wholeShift(d.m))) {
      from = i;
      covered = true;
    }
  }
  if (!covered) fillSolid(pixels, stride, area, background | 0xFF000000u);
  for (size_t i = from; i < to; ++i) {
    const Drawn& d = items[i];
    const PixelRect r = d.bounds & area;
    if (r.empty()) continue;
    const Piece& p = *d.piece;
    if (!p.canvas) {
      const std::uint32_t c =
          d.tint.none() ? p.solid
                        : tinted(p.solid, static_cast<std::uint32_t>(d.tint.alpha),
                                 static_cast<std::uint32_t>(d.tint.shade * d.tint.alpha >> 8));
      fillSolid(pixels, stride, r, c);
    } else if (d.tint.none() && wholeShift(d.m)) {
      blit(pixels, stride, r, p, static_cast<int>(d.m.tx), static_cast<int>(d.m.ty));
    } else if (enlargedTurn(d.m)) {
      turnedEnlarged(d, pixels, stride, r, turns);
    } else {
      resampleOver(*p.canvas, d.m, pixels, stride, r, d.tint);
    }
  }
}

namespace {

// A frame with more changed areas than this is drawn again in one.
constexpr size_t kMostAreas = 8;

// Areas that change together are drawn as one when that costs little more.
void merge(std::vector<PixelRect>& areas) {
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < areas.size() && !merged; ++i)
      for (size_t k = i + 1; k < areas.size() && !merged; ++k) {
        const PixelRect both = areas[i] | areas[k];
        if (both.area() <= (areas[i].area() + areas[k].area()) * 5 / 4 + 4096) {
          areas[i] = both;
          areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(k));
          merged = true;
        }
      }
  }
  if (areas.size() > kMostAreas) {
    PixelRect all;
    for (const PixelRect& r : areas) all = all | r;
    areas = {all};
  }
}

}  // namespace

std::vector<PixelRect> changedAreas(const std::vector<Drawn>& items,
                                    const std::vector<Drawn>& previous, const PixelRect& clip,
                                    double offBy, std::vector<char>& changed,
                                    std::vector<ChangedPart>& parts) {
  std::vector<PixelRect> areas;
  changed.assign(items.size(), 1);
  parts.clear();
  auto same = [offBy](const Drawn& a, const Drawn& b) {
    return offBy == 0 ? a.same(b) : a.near(b, offBy);
  };
  if (items.size() == previous.size() &&
      std::equal(items.begin(), items.end(), previous.begin(), same))
    return areas;
  // The frame before's pieces by serial, kept from frame to frame so that a frame allocates
  // nothing to find them.
  static thread_local std::vector<std::pair<std::uint64_t, size_t>> before;
  static thread_local std::vector<char> matched;
  before.clear();
  for (size_t i = 0; i < previous.size(); ++i) before.emplace_back(previous[i].serial, i);
  std::sort(before.begin(), before.end());
  matched.assign(previous.size(), 0);
  for (size_t i = 0; i < items.size(); ++i) {
    const Drawn& d = items[i];
    bool stayed = false;
    for (auto it = std::lower_bound(before.begin(), before.end(), std::pair{d.serial, size_t{0}});
         it != before.end() && it->first == d.serial && !stayed; ++it)
      if (!matched[it->second] && same(previous[it->second], d))
        matched[it->second] = stayed = true;
    changed[i] = !stayed;
    if (stayed) continue;
    areas.push_back(d.bounds);
    parts.emplace_back(d);
  }
  for (size_t i = 0; i < previous.size(); ++i) {
    if (matched[i]) continue;
    areas.push_back(previous[i].bounds);
    parts.emplace_back(previous[i]);
  }
  merge(areas);
  long long total = 0;
  for (const PixelRect& r : areas) total += r.area();
  if (total * 10 > clip.area() * 7) areas = {clip};
  return areas;
}

namespace {

// Areas smaller than this are drawn whole: keeping them would save little.
constexpr long long kSmallestBackdrop = 64 * 1024;

// Rows a band of a kept area is drawn again in: a circle's spans in bands this tall cover a few
// hundredths more than the circle, and each band costs a walk over the pieces.
constexpr int kBandRows = 16;
// Spans of a band nearer than this are drawn as one, for the same reason.
constexpr int kSpansApart = 16;

}  // namespace

void Backdrop::compose(std::uint32_t* pixels, std::ptrdiff_t stride, const PixelRect& area,
                       const std::vector<Drawn>& items, const std::vector<char>& changed,
                       const std::vector<ChangedPart>& parts, std::uint32_t background,
                       KeptTurns* turns) {
  // The kept area grows to hold the areas that change together from frame to frame (a wheel,
  // then the wheel and its lights), so long as it stays near their size.
  PixelRect keep = area;
  if (!pixels_.empty() && !(area_ & area).empty() &&
      (area_ | area).area() * 2 <= (area_.area() + area.area()) * 3 / 2 + 2 * kSmallestBackdrop)
    keep = area_ | area;
  // The pieces under the first new one that touches the kept area, and what they are.
  size_t count = 0;
  std::uint64_t signature = 1469598103934665603ull;
  auto mix = [&](std::uint64_t v) { signature = (signature ^ v) * 1099511628211ull; };
  for (; count < items.size(); ++count) {
    const Drawn& d = items[count];
    if ((d.bounds & keep).empty()) continue;
    if (changed[count]) break;
    mix(d.serial);
    for (double v : {d.m.a, d.m.b, d.m.c, d.m.d, d.m.tx, d.m.ty}) {
      std::uint64_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      mix(bits);
    }
    mix(static_cast<std::uint64_t>(d.tint.alpha) << 16 | static_cast<std::uint64_t>(d.tint.shade));
  }
  if (count == 0 || keep.area() < kSmallestBackdrop) {
    composeArea(pixels, stride, area, items, 0, items.size(), background, turns);
    return;
  }
  if (keep != area_ || count != count_ || signature != signature_) {
    // Worked out once over the whole kept area, then kept; the pieces over it are then laid
    // again over all of that area, not only over the part that changed.
    composeArea(pixels, stride, keep, items, 0, count, background, turns);
    area_ = keep;
    count_ = count;
    signature_ = signature;
    // Grown to just the area it keeps, not the double a vector grows to, and made smaller once
    // that area shrinks to half: a screen's worth of pixels is a lot to keep for nothing.
    const auto size = static_cast<size_t>(keep.area());
    if (pixels_.capacity() < size || pixels_.capacity() > size * 2) {
      pixels_ = {};
      pixels_.reserve(size);
    }
    pixels_.resize(size);
    for (int y = keep.y0; y < keep.y1; ++y)
      std::memcpy(&pixels_[static_cast<size_t>(y - keep.y0) * keep.width()],
                  pixels + static_cast<std::ptrdiff_t>(y) * stride + keep.x0,
                  static_cast<size_t>(keep.width()) * 4);
    composeArea(pixels, stride, keep, items, count, items.size(), background, turns);
    return;
  }
  // What an opaque round piece drawn over it hides (a spinning face's smear) is not copied:
  // every pixel there is the piece's own. Its samples' taps lie within two of its pixels of
  // where they are taken, so the disc is that much smaller.
  double cx = 0, cy = 0, r = 0;
  for (size_t i = count; i < items.size() && r <= 0; ++i) {
    const Drawn& d = items[i];
    if (d.piece->solidWithin <= 2 || !d.tint.none() || !d.piece->canvas) continue;
    d.m.apply(-d.piece->x, -d.piece->y, cx, cy);
    r = (d.piece->solidWithin - 2) * d.m.scale();
  }
  const auto copy = [&](int y, int x0, int x1) {
    if (x0 >= x1) return;
    std::memcpy(pixels + static_cast<std::ptrdiff_t>(y) * stride + x0,
                &pixels_[static_cast<size_t>(y - keep.y0) * keep.width() + (x0 - keep.x0)],
                static_cast<size_t>(x1 - x0) * 4);
  };
  const auto restore = [&](const PixelRect& part) {
    for (int y = part.y0; y < part.y1; ++y) {
      const double dy = y + 0.5 - cy;
      int h0 = part.x1, h1 = part.x1;
      if (dy * dy < r * r) {
        const double half = std::sqrt(r * r - dy * dy);
        h0 = std::clamp(static_cast<int>(std::ceil(cx - half - 0.5)), part.x0, part.x1);
        h1 = std::clamp(static_cast<int>(std::floor(cx + half - 0.5)) + 1, h0, part.x1);
      }
      copy(y, part.x0, h0);
      copy(y, h1, part.x1);
    }
    composeArea(pixels, stride, part, items, count, items.size(), background, turns);
  };
  // Band by band, the spans of the parts that changed, joined where they come close.
  static thread_local std::vector<std::pair<int, int>> spans;
  for (int y0 = area.y0; y0 < area.y1; y0 += kBandRows) {
    const int y1 = std::min(area.y1, y0 + kBandRows);
    spans.clear();
    for (const ChangedPart& c : parts) {
      const PixelRect b = c.bounds & PixelRect{area.x0, y0, area.x1, y1};
      if (b.empty()) continue;
      int x0 = b.x0, x1 = b.x1;
      if (c.r > 0) {
        // The circle's widest across these rows.
        const double dy = std::max({0.0, b.y0 - c.y, c.y - b.y1});
        if (dy >= c.r) continue;
        const double half = std::sqrt(c.r * c.r - dy * dy);
        x0 = std::max(x0, static_cast<int>(std::floor(c.x - half)));
        x1 = std::min(x1, static_cast<int>(std::ceil(c.x + half)));
      }
      if (x0 < x1) spans.emplace_back(x0, x1);
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 0; i < spans.size();) {
      auto [x0, x1] = spans[i];
      for (++i; i < spans.size() && spans[i].first <= x1 + kSpansApart; ++i)
        x1 = std::max(x1, spans[i].second);
      restore({x0, y0, x1, y1});
    }
  }
}

KeptTurns::Turn* KeptTurns::find(const Drawn& d) {
  // A turn back at an angle it was drawn at, to within rounding.
  for (Turn& t : turns_)
    if (t.serial == d.serial && nearlyAlike(t.m, d.m, 0)) {
      t.frame = frame_;
      t.use = ++uses_;
      return &t;
    }
  return nullptr;
}

KeptTurns::Turn* KeptTurns::add(const Drawn& d, const PixelRect& half) {
  const long long size = half.area();
  if (size > budget_) return nullptr;
  auto oldest = [this] {
    return std::min_element(turns_.begin(), turns_.end(),
                            [](const Turn& a, const Turn& b) { return a.use < b.use; });
  };
  while (!turns_.empty() && (turns_.size() >= mostTurns_ || pixels() + size > budget_))
    turns_.erase(oldest());
  Turn& t = turns_.emplace_back();
  t.serial = d.serial;
  t.m = d.m;
  t.half = half;
  t.frame = frame_;
  t.use = ++uses_;
  return &t;
}

void KeptTurns::endFrame() {
  ++frame_;
  std::erase_if(turns_, [this](const Turn& t) { return frame_ - t.frame > kFramesKept; });
}

long long KeptTurns::pixels() const {
  long long total = 0;
  for (const Turn& t : turns_) total += t.half.area();
  return total;
}

void KeptFrame::keep(const std::uint32_t* pixels, std::ptrdiff_t stride, const PixelRect& area,
                     const Affine& to) {
  picture_ = std::make_unique<Canvas>(area.width(), area.height());
  for (int y = area.y0; y < area.y1; ++y) {
    const std::uint32_t* in = pixels + static_cast<std::ptrdiff_t>(y) * stride + area.x0;
    std::uint32_t* out = picture_->row(y - area.y0);
    // An RGB888 picture's top byte is not alpha: the stage is opaque throughout.
    for (int x = 0; x < area.width(); ++x) out[x] = in[x] | 0xFF000000u;
  }
  area_ = area;
  to_ = to;
}

Affine KeptFrame::moved(const Affine& to) const {
  return to * to_.inverse();
}

void KeptFrame::lay(std::uint32_t* pixels, std::ptrdiff_t stride, const PixelRect& area,
                    const Affine& to) {
  if (picture_ == nullptr) return;
  resampleOver(*picture_, moved(to) * Affine::translate(area_.x0, area_.y0), pixels, stride, area,
               {});
  picture_.reset();
}

}  // namespace roleta
