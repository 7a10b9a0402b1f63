/*
 * Turns one JSON item of a look into paint operations in output pixels, then paints them.
 * Reader::item picks the shape or text the item names, builds its outline or laid-out picture
 * under one scale-and-turn transform, and appends ops to the Item while growing its covered
 * bounds. Shapes give a fill and a stroke; text gives a shadow, an outline and the picture itself.
 * An op moved with shift must be moved before prepare, and prepare must have run before paintInto
 * wherever ready is false. Malformed fields mostly yield an empty result instead of an error, so
 * callers test for nothing.
 */
#include "draw/look_item.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/texts.hpp"
#include "draw/pixels.hpp"
#include "draw/text_layout.hpp"

namespace roleta::item {

namespace {

// Takes "#rrggbb" or "#rrggbbaa" and gives nothing for anything else. "#ff8000" becomes 255, 128,
// 0 with alpha 255.
std::optional<SDL_Color> colour(const json& j) {
  if (!j.is_string()) return std::nullopt;
  const auto& s = j.get_ref<const std::string&>();
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
  // Masking with 0xFF keeps a negative char out of isxdigit, where it would be undefined. Checking
  // every digit here also means stoi below cannot throw.
  if (!std::all_of(s.begin() + 1, s.end(), [](char ch) { return std::isxdigit(ch & 0xFF); }))
    return std::nullopt;
  auto byte = [&](size_t k) {
    // With seven characters, k = 3 asks for index 7, past the end, so the alpha falls back to
    // opaque.
    return k * 2 + 1 < s.size() ? static_cast<Uint8>(std::stoi(s.substr(k * 2 + 1, 2), nullptr, 16))
                                : Uint8{255};
  };
  return SDL_Color{byte(0), byte(1), byte(2), byte(3)};
}

// Enough segments that a circle of r output pixels strays under a tenth of a pixel from round.
int segments(double r) {
  // The gap between chord and arc is about r·π²/(2n²), which this n makes 0.1. A radius of 20
  // gives 31.4, so 32 segments; the cap of 720 takes over near a radius of 10,500.
  return std::clamp(static_cast<int>(std::ceil(kPi * std::sqrt(std::max(r, 0.0) / 0.2))), 8, 720);
}

Pt at(const Affine& m, double x, double y) {
  Pt p;
  m.apply(x, y, p.x, p.y);
  return p;
}

// Shoelace sum. With y pointing down, a positive result means the corners run clockwise on screen;
// offset and ring rely on the sign.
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
  // Flips the normals for an outline that runs the other way, so a positive d means outwards for
  // either winding.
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
    // Opposite normals cancel out when the outline doubles straight back, leaving no mitre
    // direction, so the first edge's normal stands in.
    if (ml < 1e-9) {
      mx = n1.x, my = n1.y;
    } else {
      mx /= ml, my /= ml;
    }
    // Dividing by the cosine of half the turn keeps the edges d away: at a square corner it is
    // 0.707, so d = 2 moves the corner 2.83 along the diagonal, 2 on each axis. The floor of 0.25
    // limits any corner to four times d.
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
  // The outline closes itself, so the last corner is also a neighbour of the first and must differ
  // from it.
  while (out.size() > 1 && std::hypot(out[0].x - out.back().x, out[0].y - out.back().y) <= 1e-6)
    out.pop_back();
  return out;
}

Path circlePath(const Affine& t, double cx, double cy, double r) {
  // Segments are counted from the radius in output pixels, while the points are built in item
  // units and then transformed.
  const int n = segments(r * t.scale());
  Path p;
  for (int k = 0; k < n; ++k) {
    const double a = 2 * kPi * k / n;
    p.push_back(at(t, cx + r * std::cos(a), cy + r * std::sin(a)));
  }
  return p;
}

Path roundRectPath(const Affine& t, double x, double y, double w, double h, double rad) {
  // A radius over half the shorter side is cut to it: a 40 by 20 box with radius 15 gets 10 and
  // ends in half circles.
  rad = std::clamp(rad, 0.0, std::min(w, h) / 2);
  if (rad <= 0) return {at(t, x, y), at(t, x + w, y), at(t, x + w, y + h), at(t, x, y + h)};
  const int n = std::max(2, segments(rad * t.scale()) / 4);
  const double cx[4] = {x + rad, x + w - rad, x + w - rad, x + rad};
  const double cy[4] = {y + rad, y + rad, y + h - rad, y + h - rad};
  Path p;
  for (int corner = 0; corner < 4; ++corner)
    for (int k = 0; k <= n; ++k) {
      // Corner 0 sweeps from left to top, and each next corner starts a quarter turn on, so the
      // arcs run clockwise from the top left in the order of cx and cy.
      const double a = kPi * (1 + corner * 0.5 + 0.5 * k / n);
      p.push_back(at(t, cx[corner] + rad * std::cos(a), cy[corner] + rad * std::sin(a)));
    }
  // Neighbouring arcs meet in the same point when the radius is half a side; those repeats go
  // here.
  return cleaned(p);
}

// Stroke of an outline: the ring between it grown and shrunk by half the width.
std::vector<Path> ring(const Path& outer, const Path& inner) {
  std::vector<Path> paths{outer};
  // An inner outline that has vanished adds no hole, so a stroke too wide for its shape covers it
  // whole.
  if (inner.size() >= 3 && std::abs(signedArea(inner)) > 1e-6) {
    Path in = inner;
    // The hole has to run against the outer outline, so that the windings cancel inside it.
    if ((signedArea(in) > 0) == (signedArea(outer) > 0)) std::reverse(in.begin(), in.end());
    paths.push_back(in);
  }
  return paths;
}

// A fill is either a colour string or an object with "colors" and a "linear" or "radial" axis.
// Unreadable colours in the list are skipped; only a list with none left gives no paint.
std::optional<Paint> paintOf(const json& fill, const Affine& t) {
  if (auto c = colour(fill)) {
    Paint p;
    p.colors = {*c};
    return p;
  }
  if (!fill.is_object()) return std::nullopt;
  Paint p;
  // Emptied so that only colours read from the item count in the check below.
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
    // For a radial paint x1 holds the radius in output pixels, not a position, which is why
    // Op::shift leaves it alone.
    p.x1 = g[2] * t.scale();
  }
  return p;
}

}  // namespace

// A longer list passes, which lets wedgePath read its optional sixth value separately. On false,
// out may already hold the leading numbers.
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

// No "frames" means every frame; an integer names one, a list names several, and any other type
// hides the item.
bool onFrame(const json& item, int frame) {
  auto it = item.find("frames");
  if (it == item.end()) return true;
  if (it->is_number_integer()) return it->get<int>() == frame;
  if (!it->is_array()) return false;
  return std::any_of(it->begin(), it->end(),
                     [&](const json& f) { return f.is_number_integer() && f.get<int>() == frame; });
}

bool fixedItem(const json& j, const GameTexts& texts) {
  if (!j.is_object() || j.contains("frames")) return false;
  // Text from "field" belongs to the view's frame, so it cannot be taken as fixed.
  if (auto f = j.find("field"); f != j.end() && *f == true) return false;
  if (auto r = j.find("textRef"); r != j.end() && r->is_string())
    // A list (a deck, the pages) is one text a frame.
    return texts.names(r->get_ref<const std::string&>()) != GameTexts::Names::List;
  return true;
}

json flippedText(const json& j) {
  json f = j;
  f["rotate"] = number(j, "rotate", 0) + 180;
  double box[4];
  // Rotation is about the origin, so the box is mirrored through it to compensate. A box at 10, 20
  // sized 100 by 30 moves to -110, -50, and the half turn brings it back over 10 to 110 and 20 to
  // 50.
  if (numbers(j, "box", box, 4)) f["box"] = {-box[0] - box[2], -box[1] - box[3], box[2], box[3]};
  const std::string align = word(j, "align", "center");
  f["align"] = align == "left" ? "right" : align == "right" ? "left" : align;
  const std::string valign = word(j, "valign", "middle");
  f["valign"] = valign == "top" ? "bottom" : valign == "bottom" ? "top" : valign;
  // The offset turns with the text, so negating it keeps the shadow on the side where it was.
  if (double off[2]; numbers(j, "shadowOffset", off, 2)) f["shadowOffset"] = {-off[0], -off[1]};
  return f;
}

bool Op::ready() const {
  return kind == Kind::Picture || (kind == Kind::Fill && (blur <= 0 || soft)) ||
         (kind == Kind::Mask && mask);
}
// Fills are softened from the paths as they stand, and shift does not move the result, so shift
// has to come first.
void Op::prepare(int w, int h) {
  if (kind == Kind::Fill) soft = soften(paths, blur, w, h);
  if (kind == Kind::Mask) mask = maskOf(*picture, colour, spread, blur, margin);
}
void Op::shift(double gx, double gy) {
  for (Path& p : paths)
    for (Pt& q : p) q = {q.x - gx, q.y - gy};
  paint.x0 -= gx, paint.y0 -= gy;
  // Both ends of a linear axis are positions and move; a radial x1 is a length.
  if (paint.kind == Paint::Kind::Linear) paint.x1 -= gx, paint.y1 -= gy;
  // Multiplying on the left applies the move last, in output pixels, after the picture has been
  // placed.
  m = Affine::translate(-gx, -gy) * m;
}
void Op::paintInto(Canvas& canvas, Rows rows) const {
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
      // The mask reaches margin pixels beyond the picture on each side, so its corner is set back
      // by that much in picture pixels, before m applies.
      canvas.over(*mask, m * Affine::translate(-margin, -margin), rows);
      break;
  }
}

// The first kind found wins, in the order below. A rect, circle, wedge or poly with bad values
// drops the item without trying the later kinds.
std::optional<Item> Reader::item(const json& j) {
  const double turn = number(j, "rotate", 0);
  // The turn comes first and is about the view's origin, not the item's own centre.
  const Affine t = Affine::scaling(c_.scale, c_.scale) * Affine::rotation(turn);
  Item it;
  if (j.contains("rect")) {
    double r[4];
    if (!numbers(j, "rect", r, 4) || r[2] <= 0 || r[3] <= 0) return std::nullopt;
    const double rad = number(j, "radius", 0);
    // The callback takes its growth in item units. Rounded corners grow with the box, while square
    // ones stay square.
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
      // Edges are rounded rather than the size, so rectangles sharing an edge still meet: at scale
      // 1.5, one spanning 1 to 2 covers 2 to 3 and its neighbour starts at 3. This replaces the
      // wider bounds that shape has set.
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
    // The path is already in output pixels, so the growth, given in item units, is scaled here.
    shape(it, j, t, p, [&](double d) { return offset(p, d * t.scale()); });
  } else if (j.contains("poly")) {
    Path p;
    for (const json& pt : j["poly"]) {
      // One bad point drops the whole polygon, rather than drawing a different shape without it.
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

// Appends the fill before the stroke. The stroke straddles the outline, half its width on each
// side, and grown supplies both edges.
template <class Grown>
void Reader::shape(Item& it, const json& j, const Affine& t, const Path& outline, Grown grown) {
  const double blur = number(j, "blur", 0) * t.scale();
  if (auto p = paintOf(j.value("fill", json()), t)) {
    Op op;
    op.paths = {outline};
    op.paint = *p;
    op.blur = blur;
    // The bounds leave room for the blur to spread: a blur of 4 pixels reserves 7 around the
    // outline.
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

Path Reader::wedgePath(const json& j, const Affine& t) {
  double w[5];
  if (!numbers(j, "wedge", w, 5) || w[2] <= 0) return {};
  const double inner = j["wedge"].size() > 5 && j["wedge"][5].is_number()
                           ? std::clamp(j["wedge"][5].get<double>(), 0.0, w[2])
                           : 0;
  // Wraps the sweep into one turn, so 350 to 10 gives 20 degrees. Equal ends give 0 and no slice,
  // while a difference of 360 or more is a full circle.
  const double span = w[4] - w[3] >= 360 ? 360 : std::fmod(std::fmod(w[4] - w[3], 360) + 360, 360);
  if (span <= 0) return {};
  // Three quarters of an output pixel along the rim, as degrees: about 0.43 at a radius of 100
  // pixels. A full circle has no neighbour to reach under.
  const double tuck = span < 360 ? 0.75 / (w[2] * t.scale()) * 180 / kPi : 0;
  // Capped at 360 so that a nearly full slice does not overlap itself.
  const double from = w[3] - tuck, to = w[3] + std::min(360.0, span + 2 * tuck) - tuck;
  const int n = std::max(2, static_cast<int>(std::ceil(segments(w[2] * t.scale()) * span / 360)));
  auto arc = [&](double r, bool back, Path& p) {
    for (int k = 0; k <= n; ++k) {
      const double a = (back ? to - (to - from) * k / n : from + (to - from) * k / n) * kPi / 180;
      p.push_back(at(t, w[0] + r * std::sin(a), w[1] - r * std::cos(a)));
    }
  };
  Path p;
  // The outer arc runs forward and the inner one back, making a single closed outline. Without an
  // inner radius the centre point closes the slice, and a full disc needs neither.
  arc(w[2], false, p);
  if (inner > 0)
    arc(inner, true, p);
  else if (span < 360)
    p.push_back(at(t, w[0], w[1]));
  return cleaned(p);
}

void Reader::text(Item& it, const json& j, const Affine& t, const std::string& s) {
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
  // The smallest size is 10 item units, or the asked size when that is already smaller, so the
  // minimum does not exceed the size.
  style.minPx = std::min(style.sizePx, 10 * scale);
  // lround returns long, so the limits are long too; std::clamp needs all three of one type.
  style.boxW = static_cast<int>(std::clamp(std::lround(box[2] * scale), 1L, 16384L));
  style.boxH = static_cast<int>(std::clamp(std::lround(box[3] * scale), 1L, 16384L));
  style.align = align == "left" ? -1 : align == "right" ? 1 : 0;
  style.color = colour(j.value("color", json())).value_or(SDL_Color{255, 255, 255, 255});
  // An upright text and its turned-over twin are laid out once.
  std::string key = s;
  // Appended a part at a time: GCC 12 sees a false overlap in "|" + std::to_string(v).
  for (double v : {style.sizePx, static_cast<double>(style.boxW), static_cast<double>(style.boxH),
                   static_cast<double>(style.font), static_cast<double>(style.align)}) {
    // The key holds what shapes the picture itself. Vertical alignment, shadow and outline are
    // left out because they only place or decorate it.
    key += '|';
    key += std::to_string(v);
  }
  for (int c : {style.color.r, style.color.g, style.color.b, style.color.a}) {
    key += ',';
    key += std::to_string(c);
  }
  // This refers to the map's own slot, so filling it stores the layout for later items. After a
  // failed render it stays null and the next request tries again.
  std::shared_ptr<const Canvas>& laid = laidOut_[key];
  if (!laid) {
    if (SDL_Surface* surface = c_.fonts.render(s, style)) {
      laid = canvasOf(surface);
      SDL_FreeSurface(surface);
    }
  }
  if (!laid) return;
  // Back to item units, since the box is in them and place scales the result up again.
  const double w = laid->width() / scale, h = laid->height() / scale;
  const double x = box[0] + (style.align < 0 ? 0 : style.align > 0 ? box[2] - w : (box[2] - w) / 2);
  const double y = box[1] + (valign == "top"      ? 0
                             : valign == "bottom" ? box[3] - h
                                                  : (box[3] - h) / 2);
  auto place = [&](double dx, double dy) {
    // Picture pixels shrink to item units, move to their spot, then go through t. Without a turn
    // the two scales cancel and one picture pixel covers one output pixel.
    Affine m = t * Affine::translate(x + dx, y + dy) * Affine::scaling(1 / scale, 1 / scale);
    // Unturned text lands on whole pixels, so it stays crisp.
    if (t.upright()) m.tx = std::round(m.tx), m.ty = std::round(m.ty);
    return m;
  };
  if (auto c = colour(j.value("shadow", json()))) {
    // Used when the item lists no offset of its own. The offset is in item units and passes
    // through t, so it turns with the text.
    double off[2] = {0, 3};
    numbers(j, "shadowOffset", off, 2);
    decorate(it, laid, place(off[0], off[1]), *c, 0, number(j, "shadowBlur", 4) * scale);
  }
  if (auto c = colour(j.value("outline", json())))
    decorate(it, laid, place(0, 0), *c, number(j, "outlineWidth", 3) * scale, 0);
  // The text goes in after its shadow and outline, so that in list order it lies on top of them.
  Op op;
  op.kind = Op::Kind::Picture;
  op.picture = laid;
  op.m = place(0, 0);
  it.growPicture(*laid, op.m, 1);
  it.ops.push_back(std::move(op));
}

// Only records what to grow; the mask itself waits for Op::prepare. Spread and blur arrive in
// output pixels, and the bounds reserve room for both: a spread of 3 without blur takes 5.
void Reader::decorate(Item& it, const std::shared_ptr<const Canvas>& picture, const Affine& m,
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

}  // namespace roleta::item
