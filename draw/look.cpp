#include "draw/look.hpp"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>

#include "app/texts.hpp"
#include "draw/pixels.hpp"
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

struct Op {
  enum class Kind { Fill, Picture, Mask } kind = Kind::Fill;
  std::vector<Path> paths;
  Paint paint;
  double blur = 0;
  std::shared_ptr<const Canvas> picture;  // a laid-out text, premultiplied
  Affine m;                               // picture pixels to output pixels
  SDL_Color colour{};
  double spread = 0;
  // Worked out when the op is first painted.
  std::optional<Softened> soft;
  std::unique_ptr<Canvas> mask;
  int margin = 0;

  bool ready() const {
    return kind == Kind::Picture || (kind == Kind::Fill && (blur <= 0 || soft)) ||
           (kind == Kind::Mask && mask);
  }
  void prepare(int w, int h) {
    if (kind == Kind::Fill) soft = soften(paths, blur, w, h);
    if (kind == Kind::Mask) mask = maskOf(*picture, colour, spread, blur, margin);
  }
  // Moves the op into the coordinates of a canvas whose top-left is (gx, gy).
  void shift(double gx, double gy) {
    for (Path& p : paths)
      for (Pt& q : p) q = {q.x - gx, q.y - gy};
    paint.x0 -= gx, paint.y0 -= gy;
    if (paint.kind == Paint::Kind::Linear) paint.x1 -= gx, paint.y1 -= gy;
    m = Affine::translate(-gx, -gy) * m;
  }
  void paintInto(Canvas& canvas, Rows rows) const {
    switch (kind) {
      case Kind::Fill:
        if (blur > 0)
          canvas.fill(*soft, paint, rows);
        else
          canvas.fill(paths, paint, rows);
        break;
      case Kind::Picture:
        canvas.over(*picture, m, rows);
        break;
      case Kind::Mask:
        canvas.over(*mask, m * Affine::translate(-margin, -margin), rows);
        break;
    }
  }
};

struct Item {
  std::vector<Op> ops;
  Upright upright = Upright::Always;
  double angle = 0;
  double turn = 0;
  bool still = false;
  std::string when;
  int layer = 0;
  // A plain rectangle of one colour: painted as a solid piece when it stands alone.
  bool solid = false;
  std::uint32_t solidColour = 0;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void grow(double ax, double ay, double bx, double by) {
    x0 = std::min(x0, ax), y0 = std::min(y0, ay), x1 = std::max(x1, bx), y1 = std::max(y1, by);
  }
  void growPaths(const std::vector<Path>& paths, double margin) {
    for (const Path& p : paths)
      for (const Pt& q : p) grow(q.x - margin, q.y - margin, q.x + margin, q.y + margin);
  }
  void growPicture(const Canvas& c, const Affine& m, double margin) {
    const PixelRect r = boundsOf(m, c.width(), c.height());
    grow(r.x0 - margin, r.y0 - margin, r.x1 + margin, r.y1 + margin);
  }
  bool touches(const Item& o) const {
    if (upright != Upright::Always || o.upright != Upright::Always || still != o.still ||
        when != o.when || layer != o.layer)
      return false;
    return x0 <= o.x1 + 1 && o.x0 <= x1 + 1 && y0 <= o.y1 + 1 && o.y0 <= y1 + 1;
  }
};

bool fixedItem(const json& j, const GameTexts& texts) {
  if (!j.is_object() || j.contains("frames")) return false;
  if (auto f = j.find("field"); f != j.end() && *f == true) return false;
  if (auto r = j.find("textRef"); r != j.end() && r->is_string())
    // A list (a deck, the pages) is one text a frame.
    return texts.names(r->get_ref<const std::string&>()) != GameTexts::Names::List;
  return true;
}

class Painter {
 public:
  Painter(const LookContext& c, const std::string& field, int frame)
      : c_(c), field_(field), frame_(frame) {}

  std::optional<Item> item(const json& j) {
    const double turn = number(j, "rotate", 0);
    const Affine t = Affine::scaling(c_.scale, c_.scale) * Affine::rotation(turn);
    Item it;
    if (j.contains("rect")) {
      double r[4];
      if (!numbers(j, "rect", r, 4) || r[2] <= 0 || r[3] <= 0) return std::nullopt;
      const double rad = number(j, "radius", 0);
      shape(it, j, t, roundRectPath(t, r[0], r[1], r[2], r[3], rad), [&](double d) {
        return roundRectPath(t, r[0] - d, r[1] - d, r[2] + 2 * d, r[3] + 2 * d,
                             rad > 0 ? std::max(0.0, rad + d) : 0);
      });
      const auto fill = colour(j.value("fill", json()));
      if (fill && rad <= 0 && turn == 0 && number(j, "blur", 0) <= 0 && !j.contains("stroke")) {
        it.solid = true;
        const std::uint32_t c = std::uint32_t{fill->a} << 24 | std::uint32_t{fill->r} << 16 |
                                std::uint32_t{fill->g} << 8 | fill->b;
        it.solidColour = premultiplied(c);
        it.x0 = std::round(r[0] * c_.scale), it.y0 = std::round(r[1] * c_.scale);
        it.x1 = std::round((r[0] + r[2]) * c_.scale), it.y1 = std::round((r[1] + r[3]) * c_.scale);
      }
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
    // Appended a part at a time: GCC 12 sees a false overlap in "|" + std::to_string(v).
    for (double v : {style.sizePx, static_cast<double>(style.boxW), static_cast<double>(style.boxH),
                     static_cast<double>(style.font), static_cast<double>(style.align)}) {
      key += '|';
      key += std::to_string(v);
    }
    for (int c : {style.color.r, style.color.g, style.color.b, style.color.a}) {
      key += ',';
      key += std::to_string(c);
    }
    std::shared_ptr<const Canvas>& laid = laidOut_[key];
    if (!laid) {
      if (SDL_Surface* surface = c_.fonts.render(s, style)) {
        laid = canvasOf(surface);
        SDL_FreeSurface(surface);
      }
    }
    if (!laid) return;
    const double w = laid->width() / scale, h = laid->height() / scale;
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
      decorate(it, laid, place(off[0], off[1]), *c, 0, number(j, "shadowBlur", 4) * scale);
    }
    if (auto c = colour(j.value("outline", json())))
      decorate(it, laid, place(0, 0), *c, number(j, "outlineWidth", 3) * scale, 0);
    Op op;
    op.kind = Op::Kind::Picture;
    op.picture = laid;
    op.m = place(0, 0);
    it.growPicture(*laid, op.m, 1);
    it.ops.push_back(std::move(op));
  }

  void decorate(Item& it, const std::shared_ptr<const Canvas>& picture, const Affine& m,
                SDL_Color c, double spread, double blur) {
    Op op;
    op.kind = Op::Kind::Mask;
    op.picture = picture;
    op.m = m;
    op.colour = c;
    op.spread = spread;
    op.blur = blur;
    it.growPicture(*picture, m, spread + blur * 1.5 + 2);
    it.ops.push_back(std::move(op));
  }

  const LookContext& c_;
  const std::string& field_;
  int frame_;
  std::unordered_map<std::string, std::shared_ptr<const Canvas>> laidOut_;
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

// What the parts that cannot stop half-way have cost on this machine lately, in nanoseconds:
// a unit of a text item worked out (laid out and shaped; see textUnits), a pixel of a shadow
// softened or of a text's outline grown, and a pixel of a band of rows painted by one of its
// items (a wheel's face lays two dozen over each other). One set for the process: looks are
// painted on one thread.
struct PartCosts {
  double textUnit = 4e4;
  double softenPixel = 8;
  double maskPixel = 10;
  double bandPixel = 2;
};
PartCosts partCosts;

// A text item's work goes with the length of its text, as much again as this many bytes for the
// item itself: a result's page of three lines costs several times a slice's label.
constexpr double kTextItemBytes = 16;

// Each new measure moves the figure a quarter of the way.
void learn(double& cost, std::chrono::steady_clock::duration took, double units) {
  if (units <= 0) return;
  const double ns =
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count());
  cost += (ns / units - cost) / 4;
}

bool textItem(const json& j) {
  return j.contains("text") || j.contains("textRef") || j.contains("field");
}

// What working a text item out is weighed by: its text's bytes and the item's share, twice over
// for an upright text, which is laid out again as its turned-over twin.
double textUnits(const json& j, const GameTexts& texts, const std::string& field, int frame) {
  size_t bytes = field.size();
  if (auto s = j.find("text"); s != j.end() && s->is_string())
    bytes = s->get_ref<const std::string&>().size();
  else if (auto r = j.find("textRef"); r != j.end() && r->is_string())
    bytes = texts.at(r->get_ref<const std::string&>(), frame).size();
  return (static_cast<double>(bytes) + kTextItemBytes) * (j.value("upright", false) ? 2 : 1);
}

}  // namespace

LookLayers layersOf(const json& look, const GameTexts& texts) {
  LookLayers l;
  if (!look.is_array()) return l;
  for (const json& j : look) {
    if (!j.is_object()) continue;
    (fixedItem(j, texts) ? l.fixed : l.perFrame) = true;
    if (auto f = j.find("field"); f != j.end() && *f == true) l.field = true;
  }
  return l;
}

std::vector<int> framesAlike(const json& look, const GameTexts& texts) {
  // Past this many frames, a look is not worth comparing frame by frame.
  constexpr int kMostFrames = 64;
  if (!look.is_array()) return {};
  std::vector<const json*> chosen;  // the items that only some frames show
  int last = 0;
  for (const json& j : look) {
    if (!j.is_object() || fixedItem(j, texts)) continue;
    if (textItem(j)) return {};
    const json& frames = *j.find("frames");  // what else is not the same on every frame
    for (const json& f : frames.is_array() ? frames : json::array({frames}))
      if (f.is_number_integer())
        last = std::max(last, std::clamp(f.get<int>(), 0, kMostFrames + 1));
    chosen.push_back(&j);
  }
  if (chosen.empty() || last > kMostFrames) return {};
  std::vector<int> alike(static_cast<size_t>(last) + 1);
  for (int f = 1; f <= last + 1; ++f) {
    int first = 1;
    while (first < f && !std::all_of(chosen.begin(), chosen.end(), [&](const json* j) {
             return onFrame(*j, f) == onFrame(*j, first);
           }))
      ++first;
    alike[static_cast<size_t>(f) - 1] = first;
  }
  return alike;
}

struct LookPainter::State {
  State(const json& l, int f, std::string text, const LookContext& c, Layers which)
      : look(l),
        frame(f),
        field(std::move(text)),
        context(c),
        layers(which),
        painter(context, field, frame) {}

  struct Group {
    std::vector<Op*> ops;
    const Item* first = nullptr;
    PixelRect r;
    bool solid = false;
    std::unique_ptr<Canvas> canvas;
    int y = 0;           // the next band starts on this row
    double rowCost = 0;  // nanoseconds a row of its last band took
  };

  // Items of the look, one a step.
  bool makeItems() {
    if (!look.is_array()) return true;
    while (next < look.size()) {
      const json& j = look[next];
      const bool fixed = j.is_object() && fixedItem(j, context.texts);
      const bool wanted = j.is_object() && fixed == (layers == Layers::Fixed) && onFrame(j, frame);
      const double units = wanted && textItem(j) ? textUnits(j, context.texts, field, frame) : 0;
      if (!mayBegin(units * partCosts.textUnit)) return false;
      const auto began = std::chrono::steady_clock::now();
      const size_t index = next++;
      if (!j.is_object()) continue;
      layer += index > 0 && fixed != lastFixed ? 1 : 0;
      lastFixed = fixed;
      if (!wanted) continue;
      if (j.value("upright", false)) {
        for (Upright way : {Upright::Forward, Upright::Flipped}) {
          json unturned = way == Upright::Flipped ? flippedText(j) : j;
          const double turn = number(unturned, "rotate", 0);
          unturned.erase("rotate");
          if (auto it = painter.item(unturned)) {
            it->upright = way;
            it->angle = number(j, "rotate", 0);
            it->turn = turn;
            it->layer = layer;
            items.push_back(std::move(*it));
          }
        }
      } else if (auto it = painter.item(j)) {
        it->still = j.value("still", false);
        it->when = word(j, "while", "");
        it->layer = layer;
        items.push_back(std::move(*it));
      }
      if (units > 0) learn(partCosts.textUnit, std::chrono::steady_clock::now() - began, units);
    }
    return true;
  }

  // Items that touch, directly or through others, share a canvas; order within it is kept.
  void makeGroups() {
    std::vector<size_t> group(items.size());
    std::iota(group.begin(), group.end(), 0);
    auto root = [&](size_t i) {
      while (group[i] != i) i = group[i] = group[group[i]];
      return i;
    };
    for (size_t i = 0; i < items.size(); ++i)
      for (size_t k = 0; k < i; ++k)
        if (items[i].touches(items[k])) group[root(i)] = root(k);
    std::vector<std::vector<size_t>> members(items.size());
    for (size_t i = 0; i < items.size(); ++i) members[root(i)].push_back(i);
    for (const std::vector<size_t>& all : members) {
      if (all.empty()) continue;
      // A solid first item (a screen dimmed under a panel) is a piece of its own, filled as it
      // is drawn: in one canvas with what lies over it, it would take a pixel for each of its own.
      if (all.size() > 1 && items[all[0]].solid && context.solids) {
        addGroup({all[0]});
        addGroup({all.begin() + 1, all.end()});
      } else {
        addGroup(all);
      }
    }
  }

  // A canvas for these items, in the look's order; a solid item alone needs none.
  void addGroup(const std::vector<size_t>& members) {
    Group out;
    out.first = &items[members[0]];
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (size_t i : members) {
      x0 = std::min(x0, items[i].x0), y0 = std::min(y0, items[i].y0);
      x1 = std::max(x1, items[i].x1), y1 = std::max(y1, items[i].y1);
      for (Op& op : items[i].ops) out.ops.push_back(&op);
    }
    out.solid = members.size() == 1 && out.first->solid && context.solids;
    const double lim = context.limit;
    int gx = static_cast<int>(std::floor(std::clamp(x0, -lim, lim)));
    int gy = static_cast<int>(std::floor(std::clamp(y0, -lim, lim)));
    int gx1 = static_cast<int>(std::ceil(std::clamp(x1, -lim, lim)));
    int gy1 = static_cast<int>(std::ceil(std::clamp(y1, -lim, lim)));
    // The visible area lies in the view's pixels, which a piece painted unturned does not.
    if (context.cutToVisible && !out.solid && out.first->turn == 0) {
      const PixelRect& v = context.visible;
      if (gx < v.x0 || gy < v.y0 || gx1 > v.x1 || gy1 > v.y1) cut = true;
      gx = std::max(gx, v.x0), gy = std::max(gy, v.y0);
      gx1 = std::min(gx1, v.x1), gy1 = std::min(gy1, v.y1);
    }
    out.r = {gx, gy, gx1, gy1};
    if (out.r.empty()) return;
    for (Op* op : out.ops) op->shift(gx, gy);
    groups.push_back(std::move(out));
  }

  size_t canvasBytes() const {
    size_t bytes = 0;
    for (const Group& g : groups)
      if (!g.solid) bytes += static_cast<size_t>(g.r.width()) * g.r.height() * 4;
    return bytes;
  }

  // Each group's canvas, a band of rows at a time.
  bool paintGroups() {
    for (; current < groups.size(); ++current) {
      Group& g = groups[current];
      if (!g.solid) {
        const int w = g.r.width(), h = g.r.height();
        const int band = std::max(8, (1 << 16) / std::max(1, w));
        if (!g.canvas) g.canvas = std::make_unique<Canvas>(w, h);
        while (g.y < h) {
          // Ops are made ready before the band, each a part of its own.
          for (Op* op : g.ops) {
            if (op->ready()) continue;
            const double step = op->kind == Op::Kind::Fill ? softenStep(op->blur) : 1;
            const double pixels =
                op->kind == Op::Kind::Mask
                    ? static_cast<double>(op->picture->width()) * op->picture->height()
                    : static_cast<double>(w) * h / (step * step);
            double& cost = op->kind == Op::Kind::Mask ? partCosts.maskPixel : partCosts.softenPixel;
            if (!mayBegin(cost * pixels)) return false;
            const auto began = std::chrono::steady_clock::now();
            op->prepare(w, h);
            learn(cost, std::chrono::steady_clock::now() - began, pixels);
          }
          // As many rows as are expected to fit in the time left, by what a row of this
          // group's last band cost, at least eight; a whole band when it begins anyway.
          const double opPixels = static_cast<double>(w) * static_cast<double>(g.ops.size());
          const double rowCost =
              std::max(1.0, g.rowCost > 0 ? g.rowCost : partCosts.bandPixel * opPixels);
          int rows = std::min(h - g.y, band);
          if (deadline != Deadline::max() && !firstAnyway) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                deadline - std::chrono::steady_clock::now());
            const double fit = static_cast<double>(left.count()) / rowCost;
            rows = std::clamp(static_cast<int>(std::clamp(fit, 0.0, 1e9)), std::min(rows, 8), rows);
          }
          if (!mayBegin(rowCost * rows)) return false;
          const Rows span{g.y, g.y + rows};
          const auto began = std::chrono::steady_clock::now();
          for (Op* op : g.ops) op->paintInto(*g.canvas, span);
          const auto took = std::chrono::steady_clock::now() - began;
          g.rowCost = static_cast<double>(
                          std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()) /
                      rows;
          learn(partCosts.bandPixel, took, opPixels * rows);
          g.y = span.y1;
        }
      }
      LookPiece piece;
      piece.x = g.r.x0;
      piece.y = g.r.y0;
      piece.w = g.r.width();
      piece.h = g.r.height();
      piece.canvas = std::move(g.canvas);
      piece.solid = g.solid ? g.first->solidColour : 0;
      piece.upright = g.first->upright;
      piece.angle = g.first->angle;
      piece.turn = g.first->turn;
      piece.still = g.first->still;
      piece.when = g.first->when;
      piece.layer = g.first->layer;
      pieces.push_back(std::move(piece));
    }
    return true;
  }

  // Whether a part expected to take this many nanoseconds may begin now.
  bool mayBegin(double ns) {
    if (std::exchange(firstAnyway, false) || deadline == Deadline::max()) return true;
    return std::chrono::steady_clock::now() + std::chrono::nanoseconds(std::llround(ns)) <=
           deadline;
  }

  bool step(Deadline until, FirstPart first) {
    deadline = until;
    firstAnyway = first == FirstPart::Anyway;
    if (phase == Phase::Stopped) return false;
    if (phase == Phase::Items) {
      if (!makeItems()) return false;
      makeGroups();
      if (sized && !sized(canvasBytes())) {
        phase = Phase::Stopped;
        return false;
      }
      phase = Phase::Paint;
    }
    if (phase == Phase::Paint) {
      if (!paintGroups()) return false;
      phase = Phase::Done;
      items.clear();
      groups.clear();
    }
    return true;
  }

  enum class Phase { Items, Paint, Done, Stopped };
  const json& look;
  int frame;
  std::string field;
  LookContext context;
  Layers layers;
  Painter painter;
  Phase phase = Phase::Items;
  Deadline deadline;
  bool firstAnyway = false;
  size_t next = 0;
  int layer = 0;
  bool lastFixed = false;
  std::vector<Item> items;
  std::vector<Group> groups;
  size_t current = 0;
  std::vector<LookPiece> pieces;
  bool cut = false;
  std::function<bool(size_t)> sized;
};

LookPainter::LookPainter(const json& look, int frame, std::string field, const LookContext& context,
                         Layers layers)
    : s_(std::make_unique<State>(look, frame, std::move(field), context, layers)) {}

LookPainter::~LookPainter() = default;

bool LookPainter::step(Deadline deadline, FirstPart first) {
  return s_->step(deadline, first);
}

bool LookPainter::done() const {
  return s_->phase == State::Phase::Done;
}

std::vector<LookPiece> LookPainter::take() {
  return std::move(s_->pieces);
}

bool LookPainter::cut() const {
  return s_->cut;
}

void LookPainter::onSized(std::function<bool(size_t bytes)> sized) {
  s_->sized = std::move(sized);
}

bool LookPainter::stopped() const {
  return s_->phase == State::Phase::Stopped;
}

std::vector<LookPiece> paintWhole(const json& look, int frame, const std::string& field,
                                  const LookContext& context, Layers layers) {
  LookPainter painter(look, frame, field, context, layers);
  painter.step(Deadline::max(), FirstPart::Anyway);
  return painter.take();
}

}  // namespace roleta
