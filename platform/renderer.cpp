/*
 * Turns the stage's tree of views into triangles for an SDL renderer. draw works out the
 * letterbox, then drawView walks the tree, multiplying each view's placement onto its parent's and
 * handing its look items to the drawing method for their shape. Shapes collect in one vertex list
 * that is flushed before each texture and at the end of the frame, which keeps the paint order.
 * Text and pictures become cached textures that are swept once they go unused. toStage runs the
 * letterbox backwards for presses, with the stage size the latest draw left behind.
 */
#include "platform/renderer.hpp"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/scene.hpp"
#include "app/stage.hpp"
#include "app/texts.hpp"
#include "platform/text_layout.hpp"

namespace roleta {

namespace {

using nlohmann::json;
using Points = std::vector<SDL_FPoint>;

constexpr double kPi = 3.14159265358979323846;
constexpr SDL_Color kBars{0x1a, 0x0b, 0x2e, 255};
constexpr std::uint64_t kKeepFrames = 120;  // an unused texture is dropped after this many frames
constexpr float kFeather = 0.5f;            // half the anti-aliasing ramp at shape edges, pixels

// x' = a*x + c*y + tx, y' = b*x + d*y + ty
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  // The right-hand transform is applied first: in parent * child, a point goes through child and
  // then parent.
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  SDL_FPoint apply(double x, double y) const {
    return {static_cast<float>(a * x + c * y + tx), static_cast<float>(b * x + d * y + ty)};
  }
  // The square root of the area factor, one number even when the axes differ: a view narrowed to
  // 0.25 on a stage drawn at 2 has a = 0.5 and d = 2, which gives 1. Stroke widths and segment
  // counts use it.
  double scale() const { return std::sqrt(std::abs(a * d - b * c)); }
  static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Clockwise on screen, since y points down.
  static Affine rotation(double deg) {
    const double r = deg * kPi / 180;
    return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
  }
};

// Accepts "#" with six or eight hex digits; anything else is no colour, and fillAndStroke and
// drawWedge then leave that part out.
std::optional<SDL_Color> colour(const json& j) {
  if (!j.is_string()) return std::nullopt;
  const auto& s = j.get_ref<const std::string&>();
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
  if (!std::all_of(s.begin() + 1, s.end(), [](char ch) { return std::isxdigit(ch & 0xFF); }))
    return std::nullopt;
  auto byte = [&](size_t k) {
    // Pair k starts at character 2k + 1. With six digits the fourth pair would start at 7, past
    // the end, so alpha becomes 255: "#ff8000" gives 255, 128, 0, 255.
    return k * 2 + 1 < s.size() ? static_cast<Uint8>(std::stoi(s.substr(k * 2 + 1, 2), nullptr, 16))
                                : Uint8{255};
  };
  return SDL_Color{byte(0), byte(1), byte(2), byte(3)};
}

// Reads n finite numbers from the list at key; false when anything is off.
bool numbers(const json& item, const char* key, double* out, size_t n) {
  auto it = item.find(key);
  // A longer list is accepted and its extra values ignored. On a false return, out may already be
  // partly written, so callers must not use it.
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

// An item without "frames" shows on every frame; otherwise "frames" is one frame number or a list
// of them, and a value of another kind hides the item.
bool onFrame(const json& item, int frame) {
  auto it = item.find("frames");
  if (it == item.end()) return true;
  if (it->is_number_integer()) return it->get<int>() == frame;
  if (!it->is_array()) return false;
  return std::any_of(it->begin(), it->end(),
                     [&](const json& f) { return f.is_number_integer() && f.get<int>() == frame; });
}

// Enough segments that a circle of r output pixels strays under a sixth of a pixel from round.
int segments(double r) {
  // The gap between a chord and its arc is about r * pi^2 / (2 * n^2), which this n holds near
  // 0.15 pixels. A radius of 30 gives pi * 10, rounded up to 32 segments.
  return std::clamp(static_cast<int>(std::ceil(kPi * std::sqrt(std::max(r, 0.0) / 0.3))), 12, 360);
}

// The shoelace sum. With y pointing down, a positive result means the corners run clockwise on
// screen: (0,0), (10,0), (10,10), (0,10) gives 100. fillAndStroke takes only the sign, to tell
// outside from inside.
double signedArea(const Points& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const SDL_FPoint& u = p[i];
    const SDL_FPoint& v = p[(i + 1) % p.size()];
    a += static_cast<double>(u.x) * v.y - static_cast<double>(v.x) * u.y;
  }
  return a / 2;
}

// Moves every corner of a closed convex outline d pixels outwards (inwards when negative),
// mitred so straight edges stay parallel; sharp corners are capped.
Points offset(const Points& p, double d, double orient) {
  Points out(p.size());
  const size_t n = p.size();
  auto normal = [&](const SDL_FPoint& u, const SDL_FPoint& v) {
    // Divides by the edge's length, so no two neighbouring corners may coincide; fillAndStroke
    // removes such repeats first. orient is 1 for a clockwise outline and -1 for the other way,
    // which makes the normal point outwards in both.
    double ex = v.x - u.x, ey = v.y - u.y;
    const double len = std::hypot(ex, ey);
    ex /= len;
    ey /= len;
    return std::pair{ey * orient, -ex * orient};
  };
  for (size_t i = 0; i < n; ++i) {
    const auto [n1x, n1y] = normal(p[(i + n - 1) % n], p[i]);
    const auto [n2x, n2y] = normal(p[i], p[(i + 1) % n]);
    double mx = n1x + n2x, my = n1y + n2y;
    const double ml = std::hypot(mx, my);
    // The two edges double back on each other and their normals cancel, so there is no middle
    // direction to scale; the first normal is used instead.
    if (ml < 1e-9) {
      mx = n1x;
      my = n1y;
    } else {
      mx /= ml;
      my /= ml;
    }
    // Dividing by the cosine between the mitre and an edge normal keeps both edges d away. At a
    // square corner that is 0.707, so the corner moves 1.414 * d along the diagonal, which is d on
    // each axis. The floor of 0.25 stops a needle-sharp corner from moving more than 4 * d.
    const double k = d / std::max(0.25, mx * n1x + my * n1y);
    out[i] = {static_cast<float>(p[i].x + mx * k), static_cast<float>(p[i].y + my * k)};
  }
  return out;
}

// Scales alpha alone and keeps the colour, so a ramp down to faded(c, 0) does not darken on its
// way out. Factors above 1 change nothing.
SDL_Color faded(SDL_Color c, double f) {
  c.a = static_cast<Uint8>(std::lround(c.a * std::clamp(f, 0.0, 1.0)));
  return c;
}

}  // namespace

// Holds the drawing state: the vertices waiting to be sent, the two texture caches, and the scale
// and frame count of the current draw. It borrows the SDL renderer and the texts, so both must
// outlive it.
struct Renderer::Impl {
  struct TtfInit {
    bool ok = TTF_Init() == 0;
    ~TtfInit() {
      if (ok) TTF_Quit();
    }
  };
  struct Cached {
    // Null when the text or picture could not be made.
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    // The value of frame at the last use; sweep measures the entry's age from it.
    std::uint64_t used = 0;
  };

  SDL_Renderer* sdl;
  const GameTexts& texts;
  std::string assetDir;
  // Declared before fonts on purpose: members are built in this order and destroyed in reverse, so
  // the font library is started before fonts is built and shut down after it is gone.
  TtfInit ttf;
  TextFonts fonts;
  double stageW = 720, stageH = 1280;
  double scale = 1;  // stage units to output pixels
  std::uint64_t frame = 0;
  std::unordered_map<std::string, Cached> textCache, imageCache;
  std::vector<SDL_Vertex> verts;

  Impl(SDL_Renderer* r, const GameTexts& t, const FontFiles& f, std::string dir)
      : sdl(r), texts(t), assetDir(std::move(dir)), fonts(f) {}

  ~Impl() {
    for (auto* cache : {&textCache, &imageCache})
      for (auto& [key, entry] : *cache)
        if (entry.tex) SDL_DestroyTexture(entry.tex);
  }

  void letterbox(int ow, int oh, double& s, double& ox, double& oy) const {
    // The smaller ratio makes the whole stage fit. A 720 by 1280 stage in 1920 by 1080 output gets
    // min(2.667, 0.84375) = 0.84375, so it is 607.5 pixels wide and starts at x = 656.25, y = 0.
    s = std::min(ow / stageW, oh / stageH);
    ox = (ow - stageW * s) / 2;
    oy = (oh - stageH * s) / 2;
  }

  // Sends the waiting triangles in one call and empties the list. All of them share one texture,
  // so the list must be flushed whenever the texture is about to change.
  void flush(SDL_Texture* tex = nullptr) {
    if (!verts.empty())
      SDL_RenderGeometry(sdl, tex, verts.data(), static_cast<int>(verts.size()), nullptr, 0);
    verts.clear();
  }

  void vertex(SDL_FPoint p, SDL_Color c, SDL_FPoint uv = {0, 0}) { verts.push_back({p, c, uv}); }

  // Triangles joining two outlines of the same length, each with its own colour.
  void band(const Points& a, SDL_Color ca, const Points& b, SDL_Color cb, bool closed) {
    // A closed band also joins the last point back to the first; an open one, such as a wedge's
    // rim, stops one step earlier.
    const size_t n = a.size(), last = closed ? n : n - 1;
    for (size_t i = 0; i < last; ++i) {
      const size_t j = (i + 1) % n;
      vertex(a[i], ca), vertex(a[j], ca), vertex(b[i], cb);
      vertex(b[i], cb), vertex(a[j], ca), vertex(b[j], cb);
    }
  }

  // Fills and strokes a convex outline given in output pixels. Edges get a one-pixel ramp so they
  // look smooth; the stroke is centred on the outline and a hairline fades instead of thinning.
  void fillAndStroke(const json& item, const Points& raw, const Affine& m) {
    Points p;
    // Points closer than a thousandth of a pixel are merged, because offset cannot take a normal
    // from an edge without length. They do arise: a fully rounded rectangle ends one corner's arc
    // where the next one starts.
    for (const SDL_FPoint& q : raw)
      if (p.empty() || std::hypot(q.x - p.back().x, q.y - p.back().y) > 1e-3) p.push_back(q);
    while (p.size() > 1 && std::hypot(p[0].x - p.back().x, p[0].y - p.back().y) <= 1e-3)
      p.pop_back();
    const double area = signedArea(p);
    // Fewer than three corners or almost no area leaves nothing to fill, and no direction to tell
    // outside from inside, so the stroke is skipped as well.
    if (p.size() < 3 || std::abs(area) < 1e-6) return;
    const double o = area > 0 ? 1 : -1;
    if (auto c = colour(item.value("fill", json()))) {
      // The solid part stops half a pixel inside the outline and fades to nothing half a pixel
      // outside it, so the shape keeps its apparent size.
      const Points inner = offset(p, -kFeather, o), outer = offset(p, kFeather, o);
      // A fan from the first corner covers the shape only when it is convex, which is why outlines
      // passed here must be.
      for (size_t i = 1; i + 1 < inner.size(); ++i)
        vertex(inner[0], *c), vertex(inner[i], *c), vertex(inner[i + 1], *c);
      band(inner, *c, outer, faded(*c, 0), true);
    }
    const double width = number(item, "strokeWidth", 2) * m.scale();
    if (auto c = colour(item.value("stroke", json())); c && width > 0) {
      // A width of 6 gives half = 3: solid from 2.5 outside to 2.5 inside, with ramps out to 3.5
      // on both sides. A width of 0.4 is held at half = 0.5, where the solid band has no width and
      // only the two ramps remain, at 0.4 of the stroke's alpha.
      const double half = std::max(width / 2, static_cast<double>(kFeather));
      const SDL_Color core = faded(*c, width);
      const Points o0 = offset(p, half + kFeather, o), o1 = offset(p, half - kFeather, o);
      const Points i1 = offset(p, kFeather - half, o), i0 = offset(p, -half - kFeather, o);
      band(o1, core, o0, faded(*c, 0), true);
      band(i1, core, o1, core, true);
      band(i1, core, i0, faded(*c, 0), true);
    }
  }

  void drawRect(const json& item, const Affine& m) {
    double r[4];
    if (!numbers(item, "rect", r, 4) || r[2] <= 0 || r[3] <= 0) return;
    // The radius cannot exceed half the shorter side, or the corner arcs would overlap.
    const double rad = std::clamp(number(item, "radius", 0), 0.0, std::min(r[2], r[3]) / 2);
    Points p;
    if (rad <= 0) {
      p = {m.apply(r[0], r[1]), m.apply(r[0] + r[2], r[1]), m.apply(r[0] + r[2], r[1] + r[3]),
           m.apply(r[0], r[1] + r[3])};
    } else {
      // Each corner gets a quarter of a full circle's segments, at least two: a radius of 30
      // pixels has 32, so 8 steps and 9 points.
      const int n = std::max(2, segments(rad * m.scale()) / 4);
      const double cx[4] = {r[0] + rad, r[0] + r[2] - rad, r[0] + r[2] - rad, r[0] + rad};
      const double cy[4] = {r[1] + rad, r[1] + rad, r[1] + r[3] - rad, r[1] + r[3] - rad};
      for (int corner = 0; corner < 4; ++corner)
        for (int k = 0; k <= n; ++k) {
          // Corner 0 is the top left and sweeps from pointing left to pointing up; each later
          // corner starts a quarter turn further on. The straight sides need no points of their
          // own, since they join one arc's end to the next one's start.
          const double a = kPi * (1 + corner * 0.5 + 0.5 * k / n);
          p.push_back(m.apply(cx[corner] + rad * std::cos(a), cy[corner] + rad * std::sin(a)));
        }
    }
    fillAndStroke(item, p, m);
  }

  void drawCircle(const json& item, const Affine& m) {
    double c[3];
    if (!numbers(item, "circle", c, 3) || c[2] <= 0) return;
    const int n = segments(c[2] * m.scale());
    Points p;
    // Stops before a full turn, because the outline closes itself and a repeated first point would
    // add an empty edge.
    for (int k = 0; k < n; ++k) {
      const double a = 2 * kPi * k / n;
      p.push_back(m.apply(c[0] + c[2] * std::cos(a), c[1] + c[2] * std::sin(a)));
    }
    fillAndStroke(item, p, m);
  }

  // A slice fanned from the centre; only the rim is smoothed, so neighbouring slices meet
  // without a seam.
  void drawWedge(const json& item, const Affine& m) {
    double w[5];
    if (!numbers(item, "wedge", w, 5) || w[2] <= 0) return;
    auto fill = colour(item.value("fill", json()));
    if (!fill) return;
    // Clockwise from the first angle to the second, going past straight up when it must.
    const double from = w[3];
    // Brings the difference into 0 to 360. From 350 to 10 it is -340, which becomes 20. A
    // difference of 360 or more is a full circle, tested first because the remainder would turn it
    // into 0; equal angles draw nothing.
    const double span =
        w[4] - w[3] >= 360 ? 360 : std::fmod(std::fmod(w[4] - w[3], 360) + 360, 360);
    if (span <= 0) return;
    const int n = std::max(2, static_cast<int>(std::ceil(segments(w[2] * m.scale()) * span / 360)));
    const SDL_FPoint centre = m.apply(w[0], w[1]);
    Points inner, outer;
    for (int k = 0; k <= n; ++k) {
      const double a = (from + span * k / n) * kPi / 180;
      // Angles count from straight up and grow clockwise, hence sine for x and minus cosine for y.
      const SDL_FPoint rim = m.apply(w[0] + w[2] * std::sin(a), w[1] - w[2] * std::cos(a));
      const float dx = rim.x - centre.x, dy = rim.y - centre.y;
      const float len = std::max(1e-3f, std::hypot(dx, dy));
      inner.push_back({rim.x - dx / len * kFeather, rim.y - dy / len * kFeather});
      outer.push_back({rim.x + dx / len * kFeather, rim.y + dy / len * kFeather});
    }
    for (int k = 0; k < n; ++k)
      vertex(centre, *fill), vertex(inner[k], *fill), vertex(inner[k + 1], *fill);
    band(inner, *fill, outer, faded(*fill, 0), false);
    if (span < 360) {
      // The leading spoke fades out over the slice drawn before it, so a ring of slices gets
      // smooth spokes without a seam.
      const SDL_FPoint tip = inner[0], mid = inner[static_cast<size_t>(n / 2)];
      const float ex = tip.x - centre.x, ey = tip.y - centre.y;
      const float len = std::max(1e-3f, std::hypot(ex, ey));
      // A one-pixel step at right angles to the spoke. It has to point away from the slice, so it
      // is turned round when it leans towards mid, a rim point halfway through the span.
      float nx = -ey / len * 2 * kFeather, ny = ex / len * 2 * kFeather;
      if (nx * (mid.x - centre.x) + ny * (mid.y - centre.y) > 0) nx = -nx, ny = -ny;
      band({centre, tip}, *fill, {{centre.x + nx, centre.y + ny}, {tip.x + nx, tip.y + ny}},
           faded(*fill, 0), false);
    }
  }

  void drawPoly(const json& item, const Affine& m) {
    auto it = item.find("poly");
    if (it == item.end() || !it->is_array()) return;
    Points p;
    for (const json& pt : *it) {
      // One malformed point drops the whole polygon, since leaving out just that corner would draw
      // another shape.
      if (!pt.is_array() || pt.size() < 2 || !pt[0].is_number() || !pt[1].is_number()) return;
      p.push_back(m.apply(pt[0].get<double>(), pt[1].get<double>()));
    }
    fillAndStroke(item, p, m);
  }

  // A texture over the local rectangle; snapped to whole pixels when it is drawn unturned at its
  // own size, so text stays crisp.
  void drawTexture(SDL_Texture* tex, const Affine& m, double x, double y, double w, double h,
                   bool snap) {
    SDL_FPoint p[4] = {m.apply(x, y), m.apply(x + w, y), m.apply(x + w, y + h), m.apply(x, y + h)};
    if (snap && std::abs(m.b) < 1e-9 && std::abs(m.c) < 1e-9 && m.a > 0 && m.d > 0) {
      // Only the top-left corner is rounded and the whole quad moves by that same shift, so its
      // size does not change. Turned or mirrored quads stay where they are.
      const float dx = std::round(p[0].x) - p[0].x, dy = std::round(p[0].y) - p[0].y;
      for (SDL_FPoint& q : p) q = {q.x + dx, q.y + dy};
    }
    flush();  // shapes before it stay below it
    const SDL_Color white{255, 255, 255, 255};
    const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i : {0, 1, 2, 0, 2, 3}) vertex(p[i], white, uv[i]);
    flush(tex);
  }

  // The cached texture for key, made from make()'s surface the first time; a failure is cached
  // too, so it is not retried every frame.
  template <class Make>
  Cached& remember(std::unordered_map<std::string, Cached>& cache, const std::string& key,
                   Make make) {
    // make runs only for a new key. When it or the upload fails, the entry stays with a null tex,
    // which callers test before drawing; it is tried again only after sweep has dropped the entry.
    auto [it, fresh] = cache.try_emplace(key);
    Cached& entry = it->second;
    if (fresh) {
      if (SDL_Surface* s = make()) {
        entry.tex = SDL_CreateTextureFromSurface(sdl, s);
        entry.w = s->w;
        entry.h = s->h;
        SDL_FreeSurface(s);
        if (entry.tex) {
          SDL_SetTextureBlendMode(entry.tex, SDL_BLENDMODE_BLEND);
          SDL_SetTextureScaleMode(entry.tex, SDL_ScaleModeLinear);
        }
      }
    }
    entry.used = frame;
    return entry;
  }

  void drawText(const json& item, const Affine& m, const std::string& text) {
    double box[4];
    if (text.empty() || !numbers(item, "box", box, 4) || box[2] <= 0 || box[3] <= 0) return;
    const std::string font = word(item, "font", "body");
    const std::string align = word(item, "align", "center");
    const std::string valign = word(item, "valign", "middle");
    TextStyle style;
    style.font = font == "title"   ? FontRole::Title
                 : font == "emoji" ? FontRole::Emoji
                                   : FontRole::Body;
    // Text is laid out in output pixels, so size, minimum and box are all multiplied by scale:
    // size 32 at scale 1.5 renders at 48 pixels.
    style.sizePx = std::clamp(number(item, "size", 32), 1.0, 2048.0) * scale;
    style.minPx = 10 * scale;
    style.boxW = static_cast<int>(std::clamp(std::lround(box[2] * scale), 1L, 16384L));
    style.boxH = static_cast<int>(std::clamp(std::lround(box[3] * scale), 1L, 16384L));
    style.align = align == "left" ? -1 : align == "right" ? 1 : 0;
    style.color = colour(item.value("color", json())).value_or(SDL_Color{255, 255, 255, 255});
    const Uint32 rgba = Uint32{style.color.r} << 24 | Uint32{style.color.g} << 16 |
                        Uint32{style.color.b} << 8 | style.color.a;
    // Everything here that can change the rendered picture goes into the cache key, so a resized
    // window or a new colour gets a texture of its own. A 32-bit colour fits a double exactly.
    const double parts[] = {style.sizePx,      1.0 * style.boxW,
                            1.0 * style.boxH,  1.0 * static_cast<int>(style.font),
                            1.0 * style.align, 1.0 * rgba};
    std::string key = text;
    // Appends the raw bytes with an explicit length, so zero bytes are kept. The tail has a fixed
    // size, which keeps texts of different lengths from running into the style values.
    key.append(reinterpret_cast<const char*>(parts), sizeof parts);
    Cached& e = remember(textCache, key, [&] { return fonts.render(text, style); });
    if (!e.tex) return;
    // Back to stage units, since m already contains the stage scale; without this the text would
    // be scaled twice.
    const double w = e.w / scale, h = e.h / scale;
    const double x = box[0] + (style.align < 0   ? 0
                               : style.align > 0 ? box[2] - w
                                                 : (box[2] - w) / 2);
    const double y = box[1] + (valign == "top"      ? 0
                               : valign == "bottom" ? box[3] - h
                                                    : (box[3] - h) / 2);
    drawTexture(e.tex, m, x, y, w, h, true);
  }

  void drawImage(const json& item, const Affine& m) {
    double box[4];
    const std::string path = word(item, "image", "");
    if (path.empty() || !numbers(item, "box", box, 4) || box[2] <= 0 || box[3] <= 0) return;
    // Pictures are rasterised at the size they are shown, so vector art stays sharp.
    const int pw = std::clamp(static_cast<int>(std::lround(box[2] * scale)), 1, 4096);
    const int ph = std::clamp(static_cast<int>(std::lround(box[3] * scale)), 1, 4096);
    const std::string file = assetDir + "/" + path;
    const std::string key = path + "|" + std::to_string(pw) + "x" + std::to_string(ph);
    Cached& e = remember(imageCache, key, [&]() -> SDL_Surface* {
      if (file.size() < 4 || file.compare(file.size() - 4, 4, ".svg") != 0)
        return IMG_Load(file.c_str());
      SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
      if (!rw) return nullptr;
      SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, pw, ph);
      // The sized SVG loader leaves the stream open, so it is closed here whether or not loading
      // worked.
      SDL_RWclose(rw);
      return s;
    });
    if (e.tex) drawTexture(e.tex, m, box[0], box[1], box[2], box[3], false);
  }

  void drawItem(const FrameView& view, const json& item, const Affine& m) {
    // The first key found decides, in this order: an item with both "rect" and "text" draws only
    // the rectangle.
    if (item.contains("rect")) return drawRect(item, m);
    if (item.contains("circle")) return drawCircle(item, m);
    if (item.contains("wedge")) return drawWedge(item, m);
    if (item.contains("poly")) return drawPoly(item, m);
    if (item.contains("image")) return drawImage(item, m);
    if (auto it = item.find("text"); it != item.end() && it->is_string())
      return drawText(item, m, it->get<std::string>());
    if (auto it = item.find("textRef"); it != item.end() && it->is_string())
      return drawText(item, m, texts.at(it->get<std::string>(), view.frame()));
    // The text comes from the view itself and not from the look, so it can change while the look
    // stays the same.
    if (auto it = item.find("field"); it != item.end() && *it == true)
      return drawText(item, m, view.text());
  }

  void drawView(const FrameView& view, const Affine& parent) {
    // A hidden view takes its whole subtree with it, because the children are drawn at the end of
    // this call.
    if (!view.shown() || !view.present()) return;
    // Read from right to left: the look is scaled across its width, turned, moved to its place and
    // then put through the parent. The children get the same m, so they turn and narrow with their
    // parent.
    const Affine m = parent * Affine::translate(view.x(), view.y()) *
                     Affine::rotation(view.placedRotation()) * Affine::scaling(view.scaleX(), 1);
    if (const json& look = view.spec().look; look.is_array()) {
      for (const json& item : look) {
        if (!item.is_object() || !onFrame(item, view.frame())) continue;
        // Marks where this item's triangles start, so a failure halfway through removes only
        // those. A texture may have flushed the list in the meantime and left it shorter than this
        // mark; resizing would then add blank vertices, hence the check.
        const size_t before = verts.size();
        try {
          drawItem(view, item, m);
        } catch (const std::exception&) {
          // A look item of the wrong shape is left out.
          if (verts.size() > before) verts.resize(before);
        }
      }
    }
    // Children come after the view's own look and so paint over it, later ones over earlier ones.
    for (const auto& child : view.children()) drawView(*child, m);
  }

  // draw runs this every 30 frames, so an entry goes 121 to 150 frames after its last use. It must
  // run after the tree is drawn, when no reference from remember is still in use.
  static void sweep(std::unordered_map<std::string, Cached>& cache, std::uint64_t now) {
    for (auto it = cache.begin(); it != cache.end();) {
      if (now - it->second.used > kKeepFrames) {
        if (it->second.tex) SDL_DestroyTexture(it->second.tex);
        it = cache.erase(it);
      } else {
        ++it;
      }
    }
  }

  void draw(Stage& stage) {
    ++frame;
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(sdl, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
    if (stage.scene().width > 0 && stage.scene().height > 0) {
      // Kept in the members because toStage needs the same size between draws; a scene without a
      // size leaves the previous one in place.
      stageW = stage.scene().width;
      stageH = stage.scene().height;
    }
    double ox = 0, oy = 0;
    letterbox(ow, oh, scale, ox, oy);
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(sdl, kBars.r, kBars.g, kBars.b, kBars.a);
    SDL_RenderClear(sdl);
    // Rounded outwards so that part-covered edge pixels are kept: a stage from 656.25 to 1263.75
    // gets x = 656 and a width of 608. Views that reach past the stage are cut off here and do not
    // paint over the bars.
    const SDL_Rect clip{static_cast<int>(std::floor(ox)), static_cast<int>(std::floor(oy)),
                        static_cast<int>(std::ceil(stageW * scale)),
                        static_cast<int>(std::ceil(stageH * scale))};
    SDL_RenderSetClipRect(sdl, &clip);
    drawView(stage.root(), Affine::translate(ox, oy) * Affine::scaling(scale, scale));
    // Sends the shapes queued since the last texture, which nothing else would flush.
    flush();
    SDL_RenderSetClipRect(sdl, nullptr);
    if (frame % 30 == 0) {
      sweep(textCache, frame);
      sweep(imageCache, frame);
    }
  }
};

Renderer::Renderer(SDL_Renderer* sdl, const GameTexts& texts, FontFiles fonts, std::string assetDir)
    : impl_(std::make_unique<Impl>(sdl, texts, fonts, std::move(assetDir))) {
  IMG_Init(IMG_INIT_PNG);
}

// Defined here, where Impl is complete, because destroying the unique_ptr needs its full type.
Renderer::~Renderer() = default;

void Renderer::draw(Stage& stage) {
  impl_->draw(stage);
}

// Takes renderer output pixels, which can differ from window units on dense screens. In 1920 by
// 1080 output with a 720 by 1280 stage, (960, 540) gives (360, 640), the centre. A press on the
// bars still sets sx and sy but returns false; without an output size they are left untouched.
bool Renderer::toStage(int px, int py, double& sx, double& sy) const {
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(impl_->sdl, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return false;
  double s = 1, ox = 0, oy = 0;
  impl_->letterbox(ow, oh, s, ox, oy);
  sx = (px - ox) / s;
  sy = (py - oy) / s;
  return sx >= 0 && sy >= 0 && sx < impl_->stageW && sy < impl_->stageH;
}

// Reads back what has been drawn so far, so it belongs after draw and before the frame is
// presented, since SDL does not keep the back buffer's contents after that. The picture has no
// alpha channel.
bool writeScreenshot(SDL_Renderer* sdl, const std::string& file) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(sdl, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
  if (!shot) return false;
  const bool ok =
      SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGB24, shot->pixels, shot->pitch) == 0 &&
      IMG_SavePNG(shot, file.c_str()) == 0;
  SDL_FreeSurface(shot);
  return ok;
}

}  // namespace roleta
