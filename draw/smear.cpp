#include "draw/smear.hpp"

#include <algorithm>
#include <cmath>

#include "draw/pixels.hpp"

namespace roleta {

namespace {

// Samples round each ring: enough that the rim is sampled about every two pixels, which the
// smear over tens of degrees hides.
constexpr int kAround = 1024;

// Rows of the face laid into the composite in one part.
constexpr int kCompositeRows = 32;

// A call paints at least this long, however late, and longer for a bigger smear (this long for
// each kSlicePixels of it), so that it is done within about as many frames at any size: a face
// turning fast draws several times quicker smeared than sharp, so a frame too busy to leave any
// time would keep it sharp, and the frames busy, for good.
constexpr auto kLeastSlice = std::chrono::microseconds(1000);
constexpr long long kSlicePixels = 80'000;

// A premultiplied pixel of c at (x, y), bilinearly, as four channels.
struct Channels {
  float a = 0, r = 0, g = 0, b = 0;
};

// atan2 to within a few thousandths of a radian, a good deal quicker: the smear hides the rest.
inline float quickAtan2(float y, float x) {
  const float ax = std::abs(x), ay = std::abs(y);
  const float lo = std::min(ax, ay), hi = std::max(ax, ay);
  if (hi == 0) return 0;
  const float t = lo / hi, t2 = t * t;
  float a = ((-0.0464964749f * t2 + 0.15931422f) * t2 - 0.327622764f) * t2 * t + t;
  if (ay > ax) a = 1.57079637f - a;
  if (x < 0) a = 3.14159274f - a;
  return y < 0 ? -a : a;
}

Channels sample(const Canvas& c, double x, double y) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
  Channels out;
  for (int k = 0; k < 4; ++k) {
    const int tx = x0 + (k & 1), ty = y0 + (k >> 1);
    if (tx < 0 || ty < 0 || tx >= c.width() || ty >= c.height()) continue;
    const std::uint32_t p = c.row(ty)[tx];
    if (p == 0) continue;
    const float w = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
    out.a += w * static_cast<float>(p >> 24);
    out.r += w * static_cast<float>((p >> 16) & 255);
    out.g += w * static_cast<float>((p >> 8) & 255);
    out.b += w * static_cast<float>(p & 255);
  }
  return out;
}

std::uint32_t pack(const Channels& c) {
  auto byte = [](float v) { return static_cast<std::uint32_t>(std::clamp(v + 0.5f, 0.f, 255.f)); };
  const std::uint32_t a = byte(c.a);
  return a << 24 | std::min(a, byte(c.r)) << 16 | std::min(a, byte(c.g)) << 8 |
         std::min(a, byte(c.b));
}

}  // namespace

struct SmearPainter::State {
  enum class Phase { Begin, Composite, Ring, Back, Done };
  std::vector<const Piece*> pieces;
  std::vector<std::shared_ptr<const Painted>> sources;
  double arc;
  Phase phase = Phase::Begin;
  PixelRect r;  // the face's pixels, from the view's origin
  std::unique_ptr<Canvas> face, out;
  int radius = 0, around = 0;        // the rings: one a pixel of radius, `around` samples each
  std::vector<std::uint32_t> rings;  // premultiplied, a ring a row
  std::vector<double> cosines, sines;
  int row = 0;

  bool past(Deadline d) const {
    return d != Deadline::max() && std::chrono::steady_clock::now() >= d;
  }

  // The face's bounds, the canvas it is laid in and the rings' room: the composite itself is
  // laid a band at a time after.
  void begin() {
    constexpr double k = SmearPainter::kScale;
    for (const Piece* p : pieces) r = r | boundsOf(Affine::scaling(k, k) * p->placed(), p->w, p->h);
    if (r.empty()) return;
    face = std::make_unique<Canvas>(r.width(), r.height());
    double far = 0;
    for (int x : {r.x0, r.x1})
      for (int y : {r.y0, r.y1}) far = std::max(far, std::hypot(x, y));
    radius = static_cast<int>(std::ceil(far)) + 1;
    around = kAround;
    rings.assign(static_cast<size_t>(radius + 1) * around, 0u);
    for (int i = 0; i < around; ++i) {
      cosines.push_back(std::cos(2 * kPi * i / around));
      sines.push_back(std::sin(2 * kPi * i / around));
    }
  }

  void composite(int y0, int y1) {
    for (const Piece* p : pieces)
      face->over(*p->canvas,
                 Affine::translate(-r.x0, -r.y0) *
                     Affine::scaling(SmearPainter::kScale, SmearPainter::kScale) * p->placed(),
                 Rows{y0, y1});
  }

  // One ring: sampled round the origin, then softened along itself by two box passes.
  void ring(int rr) {
    const int half = std::max(1, static_cast<int>(std::lround(arc / 360 * around / 4)));
    // The ring with `half` samples of wrap-round either side, so no pass needs a modulo.
    std::vector<Channels> line(static_cast<size_t>(around + 2 * half));
    for (int i = 0; i < around; ++i) {
      line[static_cast<size_t>(i + half)] =
          sample(*face, rr * cosines[static_cast<size_t>(i)] - r.x0 - 0.5,
                 rr * sines[static_cast<size_t>(i)] - r.y0 - 0.5);
    }
    std::vector<Channels> blurred(static_cast<size_t>(around));
    const float norm = 1.f / static_cast<float>(2 * half + 1);
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < half; ++i) {
        line[static_cast<size_t>(i)] = line[static_cast<size_t>(i + around)];
        line[static_cast<size_t>(i + half + around)] = line[static_cast<size_t>(i + half)];
      }
      Channels sum;
      auto add = [&](const Channels& c, float k) {
        sum.a += k * c.a, sum.r += k * c.r, sum.g += k * c.g, sum.b += k * c.b;
      };
      for (int i = 0; i <= 2 * half; ++i) add(line[static_cast<size_t>(i)], 1);
      for (int i = 0; i < around; ++i) {
        blurred[static_cast<size_t>(i)] = {sum.a * norm, sum.r * norm, sum.g * norm, sum.b * norm};
        if (i + 1 < around) {
          add(line[static_cast<size_t>(i + 2 * half + 1)], 1);
          add(line[static_cast<size_t>(i)], -1);
        }
      }
      std::copy(blurred.begin(), blurred.end(), line.begin() + half);
    }
    std::uint32_t* packed = &rings[static_cast<size_t>(rr) * around];
    for (int i = 0; i < around; ++i) packed[i] = pack(blurred[static_cast<size_t>(i)]);
  }

  // One row of the smeared face, read back from the rings.
  void back(int y) {
    std::uint32_t* o = out->row(y);
    const double py = r.y0 + y + 0.5;
    for (int x = 0; x < out->width(); ++x) {
      const double px = r.x0 + x + 0.5;
      const double rr = std::sqrt(px * px + py * py);
      if (rr >= radius) continue;
      double t = quickAtan2(static_cast<float>(py), static_cast<float>(px)) / (2 * kPi) * around;
      if (t < 0) t += around;
      const int r0 = static_cast<int>(rr), t0 = static_cast<int>(t);
      const float fr = static_cast<float>(rr - r0), ft = static_cast<float>(t - t0);
      auto at = [&](int ri, int ti) {
        return rings[static_cast<size_t>(std::min(ri, radius)) * around + ti % around];
      };
      Channels c;
      for (int k = 0; k < 4; ++k) {
        const std::uint32_t s = at(r0 + (k >> 1), t0 + (k & 1));
        const float w = ((k >> 1) ? fr : 1 - fr) * ((k & 1) ? ft : 1 - ft);
        c.a += w * static_cast<float>(s >> 24), c.r += w * static_cast<float>((s >> 16) & 255);
        c.g += w * static_cast<float>((s >> 8) & 255), c.b += w * static_cast<float>(s & 255);
      }
      o[x] = pack(c);
    }
  }

  bool step(Deadline deadline) {
    if (phase == Phase::Begin) {
      begin();
      phase = face ? Phase::Composite : Phase::Done;
    }
    for (; phase == Phase::Composite && row < face->height(); row += kCompositeRows) {
      if (past(deadline)) return false;
      composite(row, std::min(face->height(), row + kCompositeRows));
    }
    if (phase == Phase::Composite) {
      phase = Phase::Ring;
      row = 0;
    }
    for (; phase == Phase::Ring && row <= radius; ++row) {
      ring(row);
      if (row % 4 == 3 && past(deadline)) {
        ++row;
        return false;
      }
    }
    if (phase == Phase::Ring) {
      phase = Phase::Back;
      row = 0;
      face.reset();
      out = std::make_unique<Canvas>(r.width(), r.height());
    }
    for (; phase == Phase::Back && row < out->height(); ++row) {
      back(row);
      if (row % 8 == 7 && past(deadline)) {
        ++row;
        return false;
      }
    }
    if (phase == Phase::Back) {
      phase = Phase::Done;
      rings = {};
      sources.clear();
    }
    return true;
  }
};

SmearPainter::SmearPainter(std::vector<const Piece*> pieces,
                           std::vector<std::shared_ptr<const Painted>> sources, double arcDegrees)
    : s_(std::make_unique<State>()) {
  s_->pieces = std::move(pieces);
  s_->sources = std::move(sources);
  s_->arc = arcDegrees;
}

SmearPainter::~SmearPainter() = default;

bool SmearPainter::step(Deadline deadline) {
  const long long pixels = std::max(s_->r.area(), kSlicePixels);
  const auto slice = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      kLeastSlice * pixels / kSlicePixels);
  return s_->step(std::max(deadline, std::chrono::steady_clock::now() + slice));
}

std::unique_ptr<Piece> SmearPainter::take() {
  if (!s_->out) return nullptr;
  auto p = std::make_unique<Piece>();
  p->x = s_->r.x0;
  p->y = s_->r.y0;
  p->w = s_->r.width();
  p->h = s_->r.height();
  p->canvas = std::move(s_->out);
  p->solidWithin = opaqueRadius(*p->canvas, -p->x, -p->y);
  return p;
}

}  // namespace roleta
