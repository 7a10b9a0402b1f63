#include "draw/look.hpp"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <optional>
#include <unordered_map>

#include "app/texts.hpp"
#include "draw/text_layout.hpp"

namespace roleta {

namespace {

using nlohmann::json;

std::optional<SDL_Color> colour(const json& j) {
  if (!j.is_string()) return std::nullopt;
  const auto& s = j.get_ref<const std::string&>();
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
  if (!std::all_of(s.begin() + 1, s.end(), [](char ch) { return std::isxdigit(ch & 0xFF); }))
    return std::nullopt;
  auto byte = [&](size_t k) {
    return k * 2 + 1 < s.size() ? static_cast<Uint8>(std::stoi(s.substr(k * 2 + 1, 2), nullptr, 16))
                                : Uint8{255};
  };
  return SDL_Color{byte(0), byte(1), byte(2), byte(3)};
}

// Reads n finite numbers from the list at key; false when anything is off.
bool numbers(const json& item, const char* key, double* out, size_t n) {
  auto it = item.find(key);
  if (it == item.end() || !it->is_array() || it->size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!(*it)[i].is_number()) return false;
    out[i] = (*it)[i].get<double>();
    if (!std::isfinite(out[i])) return false;
  }
  return true;
}

double number(const json& item, const char* key, double fallback) {
  auto it = item.find(key);
  return it != item.end() && it->is_number() ? it->get<double>() : fallback;
}

std::string word(const json& item, const char* key, const char* fallback) {
  auto it = item.find(key);
  return it != item.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool onFrame(const json& item, int frame) {
  auto it = item.find("frames");
  if (it == item.end()) return true;
  if (it->is_number_integer()) return it->get<int>() == frame;
  if (!it->is_array()) return false;
  return std::any_of(it->begin(), it->end(),
                     [&](const json& f) { return f.is_number_integer() && f.get<int>() == frame; });
}

// Enough segments that a circle of r output pixels strays under a tenth of a pixel from round.
int segments(double r) {
  return std::clamp(static_cast<int>(std::ceil(kPi * std::sqrt(std::max(r, 0.0) / 0.2))), 8, 720);
}

Pt at(const Affine& m, double x, double y) {
  Pt p;
  m.apply(x, y, p.x, p.y);
  return p;
}

double signedArea(const Path& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Pt& u = p[i];
    const Pt& v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

// Every corner of a closed convex outline moved d pixels outwards (inwards when negative),
// mitred so straight edges stay parallel; sharp corners are capped.
Path offset(const Path& p, double d) {
  const size_t n = p.size();
  const double orient = signedArea(p) > 0 ? 1 : -1;
  Path out(n);
  auto normal = [&](const Pt& u, const Pt& v) {
    double ex = v.x - u.x, ey = v.y - u.y;
    const double len = std::max(1e-12, std::hypot(ex, ey));
    ex /= len;
    ey /= len;
    return Pt{ey * orient, -ex * orient};
  };
  for (size_t i = 0; i < n; ++i) {
    const Pt n1 = normal(p[(i + n - 1) % n], p[i]);
    const Pt n2 = normal(p[i], p[(i + 1) % n]);
    double mx = n1.x + n2.x, my = n1.y + n2.y;
    const double ml = std::hypot(mx, my);
    if (ml < 1e-9) {
      mx = n1.x, my = n1.y;
    } else {
      mx /= ml, my /= ml;
    }
    const double k = d / std::max(0.25, mx * n1.x + my * n1.y);
    out[i] = {p[i].x + mx * k, p[i].y + my * k};
  }
  return out;
}

// Drops repeated corners, which would give the offset no direction.
Path cleaned(Path p) {
  Path out;
  for (const Pt& q : p)
    if (out.empty() || std::hypot(q.x - out.back().x, q.y - out.back().y) > 1e-6) out.push_back(q);
  while (out.size() > 1 && std::hypot(out[0].x - out.back().x, out[0].y - out.back().y) <= 1e-6)
    out.pop_back();
  return out;
}

Path circlePath(const Affine& t, double cx, double cy, double r) {
  const int n = segments(r * t.scale());
  Path p;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * kPi * k / n;
    p.push_back(at(t, cx + r * std::cos(a), cy + r * std::sin(a)));
  }
  return p;
}

Path roundRectPath(const Affine& t, double x, double y, double w, double h, double rad) {
  rad = std::clamp(rad, 0.0, std::min(w, h) / 2);
  if (rad <= 0) return {at(t, x, y), at(t, x + w, y), at(t, x + w, y + h), at(t, x, y + h)};
  const int n = std::max(2, segments(rad * t.scale()) / 4);
  const double cx[4] = {x + rad, x + w - rad, x + w - rad, x + rad};
  const double cy[4] = {y + rad, y + rad, y + h - rad, y + h - rad};
  Path p;
  for (int corner = 0; corner < 4; ++corner)
    for (int k = 0; k <= n; ++k) {
      const double a = kPi * (1 + corner * 0.5 + 0.5 * k / n);
      p.push_back(at(t, cx[corner] + rad * std::cos(a), cy[corner] + rad * std::sin(a)));
    }
  return cleaned(p);
}

// Stroke of an outline: the ring between it grown and shrunk by half the width.
std::vector<Path> ring(const Path& outer, const Path& inner) {
  std::vector<Path> paths{outer};
  if (inner.size() >= 3 && std::abs(signedArea(inner)) > 1e-6) {
    Path in = inner;
    if ((signedArea(in) > 0) == (signedArea(outer) > 0)) std::reverse(in.begin(), in.end());
    paths.push_back(in);
  }
  return paths;
}

std::optional<Paint> paintOf(const json& fill, const Affine& t) {
  if (auto c = colour(fill)) {
    Paint p;
    p.colors = {*c};
    return p;
  }
  if (!fill.is_object()) return std::nullopt;
  Paint p;
  p.colors.clear();
  if (auto it = fill.find("colors"); it != fill.end() && it->is_array())
    for (const json& c : *it)
      if (auto sc = colour(c)) p.colors.push_back(*sc);
  if (p.colors.empty()) return std::nullopt;
  double g[4];
  if (numbers(fill, "linear", g, 4)) {
    p.kind = Paint::Kind::Linear;
    t.apply(g[0], g[1], p.x0, p.y0);
    t.apply(g[2], g[3], p.x1, p.y1);
  } else if (numbers(fill, "radial", g, 3)) {
    p.kind = Paint::Kind::Radial;
    t.apply(g[0], g[1], p.x0, p.y0);
    p.x1 = g[2] * t.scale();
  }
  return p;
}

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::shared_ptr<SDL_Surface>;

struct Op {
  enum class Kind { Fill, Picture, Mask } kind = Kind::Fill;
  std::vector<Path> paths;
  Paint paint;
  double blur = 0;
  Surface surface;
  Affine m;
  SDL_Color colour{};
  double spread = 0;
};

struct Item {
  std::vector<Op> ops;
  Upright upright = Upright::Always;
  double angle = 0;
  bool still = false;
  std::string when;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void grow(double ax, double ay, double bx, double by) {
    x0 = std::min(x0, ax), y0 = std::min(y0, ay), x1 = std::max(x1, bx), y1 = std::max(y1, by);
  }
  void growPaths(const std::vector<Path>& paths, double margin) {
    for (const Path& p : paths)
      for (const Pt& q : p) grow(q.x - margin, q.y - margin, q.x + margin, q.y + margin);
  }
  void growPicture(const SDL_Surface* s, const Affine& m, double margin) {
    const PixelRect r = boundsOf(m, s->w, s->h);
    grow(r.x0 - margin, r.y0 - margin, r.x1 + margin, r.y1 + margin);
  }
  bool touches(const Item& o) const {
    if (upright != Upright::Always || o.upright != Upright::Always || still != o.still ||
        when != o.when)
      return false;
    return x0 <= o.x1 + 1 && o.x0 <= x1 + 1 && y0 <= o.y1 + 1 && o.y0 <= y1 + 1;
  }
};

class Painter {
 public:
  Painter(const LookContext& c, const std::string& field) : c_(c), field_(field) {}

  std::optional<Item> item(const json& j) {
    const Affine t = Affine::scaling(c_.scale, c_.scale) * Affine::rotation(number(j, "rotate", 0));
    Item it;
    if (j.contains("rect")) {
      double r[4];
      if (!numbers(j, "rect", r, 4) || r[2] <= 0 || r[3] <= 0) return std::nullopt;
      const double rad = number(j, "radius", 0);
      shape(it, j, t, roundRectPath(t, r[0], r[1], r[2], r[3], rad), [&](double d) {
        return roundRectPath(t, r[0] - d, r[1] - d, r[2] + 2 * d, r[3] + 2 * d,
                             rad > 0 ? std::max(0.0, rad + d) : 0);
      });
    } else if (j.contains("circle")) {
      double r[3];
      if (!numbers(j, "circle", r, 3) || r[2] <= 0) return std::nullopt;
      shape(it, j, t, circlePath(t, r[0], r[1], r[2]),
            [&](double d) { return r[2] + d > 0 ? circlePath(t, r[0], r[1], r[2] + d) : Path{}; });
    } else if (j.contains("wedge")) {
      Path p = wedgePath(j, t);
      if (p.empty()) return std::nullopt;
      shape(it, j, t, p, [&](double d) { return offset(p, d * t.scale()); });
    } else if (j.contains("poly")) {
      Path p;
      for (const json& pt : j["poly"]) {
        if (!pt.is_array() || pt.size() < 2 || !pt[0].is_number() || !pt[1].is_number())
          return std::nullopt;
        p.push_back(at(t, pt[0].get<double>(), pt[1].get<double>()));
      }
      p = cleaned(p);
      if (p.size() < 3) return std::nullopt;
      shape(it, j, t, p, [&](double d) { return offset(p, d * t.scale()); });
    } else if (auto s = j.find("text"); s != j.end() && s->is_string()) {
      text(it, j, t, s->get<std::string>());
    } else if (auto r = j.find("textRef"); r != j.end() && r->is_string()) {
      text(it, j, t, c_.texts.at(r->get<std::string>(), frame_));
    } else if (auto f = j.find("field"); f != j.end() && *f == true) {
      text(it, j, t, field_);
    }
    if (it.ops.empty()) return std::nullopt;
    return it;
  }

  int frame_ = 1;

 private:
  template <class Grown>
  void shape(Item& it, const json& j, const Affine& t, const Path& outline, Grown grown) {
    const double blur = number(j, "blur", 0) * t.scale();
    if (auto p = paintOf(j.value("fill", json()), t)) {
      Op op;
      op.paths = {outline};
      op.paint = *p;
      op.blur = blur;
      it.growPaths(op.paths, blur * 1.5 + 1);
      it.ops.push_back(std::move(op));
    }
    const double width = number(j, "strokeWidth", 2);
    if (auto p = paintOf(j.value("stroke", json()), t); p && width > 0) {
      Op op;
      op.paths = ring(grown(width / 2), grown(-width / 2));
      op.paint = *p;
      op.blur = blur;
      it.growPaths(op.paths, blur * 1.5 + 1);
      it.ops.push_back(std::move(op));
    }
  }

  // A slice from the centre, or from an inner radius; angles clockwise from straight up. Each
  // end reaches a little under its neighbour so a ring of slices shows no seams.
  Path wedgePath(const json& j, const Affine& t) {
    double w[5];
    if (!numbers(j, "wedge", w, 5) || w[2] <= 0) return {};
    const double inner = j["wedge"].size() > 5 && j["wedge"][5].is_number()
                             ? std::clamp(j["wedge"][5].get<double>(), 0.0, w[2])
                             : 0;
    const double span =
        w[4] - w[3] >= 360 ? 360 : std::fmod(std::fmod(w[4] - w[3], 360) + 360, 360);
    if (span <= 0) return {};
    const double tuck = span < 360 ? 0.75 / (w[2] * t.scale()) * 180 / kPi : 0;
    const double from = w[3] - tuck, to = w[3] + std::min(360.0, span + 2 * tuck) - tuck;
    const int n = std::max(2, static_cast<int>(std::ceil(segments(w[2] * t.scale()) * span / 360)));
    auto arc = [&](double r, bool back, Path& p) {
      for (int k = 0; k <= n; ++k) {
        const double a = (back ? to - (to - from) * k / n : from + (to - from) * k / n) * kPi / 180;
        p.push_back(at(t, w[0] + r * std::sin(a), w[1] - r * std::cos(a)));
      }
    };
    Path p;
    arc(w[2], false, p);
    if (inner > 0)
      arc(inner, true, p);
    else if (span < 360)
      p.push_back(at(t, w[0], w[1]));
    return cleaned(p);
  }

  void text(Item& it, const json& j, const Affine& t, const std::string& s) {
    double box[4];
    if (s.empty() || !numbers(j, "box", box, 4) || box[2] <= 0 || box[3] <= 0) return;
    const double scale = c_.scale;
    const std::string font = word(j, "font", "body");
    const std::string align = word(j, "align", "center");
    const std::string valign = word(j, "valign", "middle");
    TextStyle style;
    style.font = font == "title"   ? FontRole::Title
                 : font == "emoji" ? FontRole::Emoji
                                   : FontRole::Body;
    style.sizePx = std::clamp(number(j, "size", 32), 1.0, 2048.0) * scale;
    style.minPx = std::min(style.sizePx, 10 * scale);
    style.boxW = static_cast<int>(std::clamp(std::lround(box[2] * scale), 1L, 16384L));
    style.boxH = static_cast<int>(std::clamp(std::lround(box[3] * scale), 1L, 16384L));
    style.align = align == "left" ? -1 : align == "right" ? 1 : 0;
    style.color = colour(j.value("color", json())).value_or(SDL_Color{255, 255, 255, 255});
    // An upright text and its turned-over twin are laid out once.
    std::string key = s;
    for (double v : {style.sizePx, static_cast<double>(style.boxW), static_cast<double>(style.boxH),
                     static_cast<double>(style.font), static_cast<double>(style.align)})
      key += "|" + std::to_string(v);
    key += "|" + std::to_string(style.color.r) + "," + std::to_string(style.color.g) + "," +
           std::to_string(style.color.b) + "," + std::to_string(style.color.a);
    Surface& surface = laidOut_[key];
    if (!surface) surface.reset(c_.fonts.render(s, style), SurfaceFree{});
    if (!surface) return;
    const double w = surface->w / scale, h = surface->h / scale;
    const double x = box[0] + (style.align < 0   ? 0
                               : style.align > 0 ? box[2] - w
                                                 : (box[2] - w) / 2);
    const double y = box[1] + (valign == "top"      ? 0
                               : valign == "bottom" ? box[3] - h
                                                    : (box[3] - h) / 2);
    auto place = [&](double dx, double dy) {
      Affine m = t * Affine::translate(x + dx, y + dy) * Affine::scaling(1 / scale, 1 / scale);
      // Unturned text lands on whole pixels, so it stays crisp.
      if (t.upright()) m.tx = std::round(m.tx), m.ty = std::round(m.ty);
      return m;
    };
    if (auto c = colour(j.value("shadow", json()))) {
      double off[2] = {0, 3};
      numbers(j, "shadowOffset", off, 2);
      decorate(it, surface, place(off[0], off[1]), *c, 0, number(j, "shadowBlur", 4) * scale);
    }
    if (auto c = colour(j.value("outline", json())))
      decorate(it, surface, place(0, 0), *c, number(j, "outlineWidth", 3) * scale, 0);
    Op op;
    op.kind = Op::Kind::Picture;
    op.surface = surface;
    op.m = place(0, 0);
    it.growPicture(surface.get(), op.m, 1);
    it.ops.push_back(std::move(op));
  }

  void decorate(Item& it, const Surface& s, const Affine& m, SDL_Color c, double spread,
                double blur) {
    Op op;
    op.kind = Op::Kind::Mask;
    op.surface = s;
    op.m = m;
    op.colour = c;
    op.spread = spread;
    op.blur = blur;
    it.growPicture(s.get(), m, spread + blur * 1.5 + 2);
    it.ops.push_back(std::move(op));
  }

  const LookContext& c_;
  const std::string& field_;
  std::unordered_map<std::string, Surface> laidOut_;
};

// The same text turned half round about its box's centre and aligned the other way, so it sits
// where it did and reads the right way up when its view has turned it over.
json flippedText(const json& j) {
  json f = j;
  f["rotate"] = number(j, "rotate", 0) + 180;
  double box[4];
  if (numbers(j, "box", box, 4)) f["box"] = {-box[0] - box[2], -box[1] - box[3], box[2], box[3]};
  const std::string align = word(j, "align", "center");
  f["align"] = align == "left" ? "right" : align == "right" ? "left" : align;
  const std::string valign = word(j, "valign", "middle");
  f["valign"] = valign == "top" ? "bottom" : valign == "bottom" ? "top" : valign;
  if (double off[2]; numbers(j, "shadowOffset", off, 2)) f["shadowOffset"] = {-off[0], -off[1]};
  return f;
}

void paintOp(Canvas& canvas, const Op& op, double gx, double gy) {
  const Affine shift = Affine::translate(-gx, -gy);
  switch (op.kind) {
    case Op::Kind::Fill: {
      std::vector<Path> paths = op.paths;
      for (Path& p : paths)
        for (Pt& q : p) q = {q.x - gx, q.y - gy};
      Paint paint = op.paint;
      paint.x0 -= gx, paint.y0 -= gy;
      if (paint.kind == Paint::Kind::Linear) paint.x1 -= gx, paint.y1 -= gy;
      canvas.fill(paths, paint, op.blur);
      break;
    }
    case Op::Kind::Picture:
      canvas.draw(op.surface.get(), shift * op.m);
      break;
    case Op::Kind::Mask:
      canvas.drawMask(op.surface.get(), shift * op.m, op.colour, op.spread, op.blur);
      break;
  }
}

}  // namespace

std::vector<LookPiece> paintLook(const json& look, int frame, const std::string& field,
                                 const LookContext& context, bool& cut) {
  cut = false;
  std::vector<LookPiece> pieces;
  if (!look.is_array()) return pieces;
  Painter painter(context, field);
  painter.frame_ = frame;
  std::vector<Item> items;
  for (const json& j : look) {
    if (!j.is_object() || !onFrame(j, frame)) continue;
    try {
      if (j.value("upright", false)) {
        for (Upright way : {Upright::Forward, Upright::Flipped}) {
          if (auto it = painter.item(way == Upright::Flipped ? flippedText(j) : j)) {
            it->upright = way;
            it->angle = number(j, "rotate", 0);
            items.push_back(std::move(*it));
          }
        }
      } else if (auto it = painter.item(j)) {
        it->still = j.value("still", false);
        it->when = word(j, "while", "");
        items.push_back(std::move(*it));
      }
    } catch (const std::exception&) {
      // A look item of the wrong shape is left out.
    }
  }
  // Items that touch, directly or through others, share a canvas; order within it is kept.
  std::vector<size_t> group(items.size());
  std::iota(group.begin(), group.end(), 0);
  auto root = [&](size_t i) {
    while (group[i] != i) i = group[i] = group[group[i]];
    return i;
  };
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t k = 0; k < i; ++k)
      if (items[i].touches(items[k])) group[root(i)] = root(k);
  for (size_t g = 0; g < items.size(); ++g) {
    if (root(g) != g) continue;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (size_t i = 0; i < items.size(); ++i)
      if (root(i) == g) {
        x0 = std::min(x0, items[i].x0), y0 = std::min(y0, items[i].y0);
        x1 = std::max(x1, items[i].x1), y1 = std::max(y1, items[i].y1);
      }
    const double lim = context.limit;
    int gx = static_cast<int>(std::floor(std::clamp(x0, -lim, lim)));
    int gy = static_cast<int>(std::floor(std::clamp(y0, -lim, lim)));
    int gx1 = static_cast<int>(std::ceil(std::clamp(x1, -lim, lim)));
    int gy1 = static_cast<int>(std::ceil(std::clamp(y1, -lim, lim)));
    if (const PixelRect* v = context.visible) {
      if (gx < v->x0 || gy < v->y0 || gx1 > v->x1 || gy1 > v->y1) cut = true;
      gx = std::max(gx, v->x0), gy = std::max(gy, v->y0);
      gx1 = std::min(gx1, v->x1), gy1 = std::min(gy1, v->y1);
    }
    const int gw = gx1 - gx, gh = gy1 - gy;
    if (gw <= 0 || gh <= 0) continue;
    LookPiece piece;
    piece.x = gx;
    piece.y = gy;
    piece.upright = items[g].upright;
    piece.angle = items[g].angle;
    piece.still = items[g].still;
    piece.when = items[g].when;
    piece.canvas = std::make_unique<Canvas>(gw, gh);
    for (size_t i = 0; i < items.size(); ++i)
      if (root(i) == g)
        for (const Op& op : items[i].ops) paintOp(*piece.canvas, op, gx, gy);
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

}  // namespace roleta
