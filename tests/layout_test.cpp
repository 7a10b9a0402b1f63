// Every text of the game, in both languages, laid out in its box at the stage's own size with the
// game's fonts: none overflows its box or shrinks below a size a player reads at arm's length,
// none runs into another drawn item, and the texts on the wheels and cards stand out from what
// is behind them. The scene is read as the renderer reads it: each view with its children, each
// frame of it, each look item with its place. And the emoji font keeps no more glyphs than the
// game's own.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/elements.hpp"
#include "app/scene.hpp"
#include "app/texts.hpp"
#include "draw/raster.hpp"
#include "draw/text_layout.hpp"
#include "platform/paths.hpp"

namespace roleta::testing {
namespace {

using nlohmann::json;

// A text shrinks to fit its box, but never under this many stage pixels, nor under this share
// of the size it was laid out for.
constexpr double kLeastPx = 20;
constexpr double kLeastShare = 0.7;
constexpr double kLegible = 4.5;

struct Colour {
  double r, g, b, a;
};

std::optional<Colour> colourOf(const json& j) {
  if (!j.is_string()) return std::nullopt;
  const std::string s = j.get<std::string>();
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return std::nullopt;
  auto byte = [&](size_t i) { return std::stoi(s.substr(1 + 2 * i, 2), nullptr, 16) / 255.0; };
  return Colour{byte(0), byte(1), byte(2), s.size() == 9 ? byte(3) : 1.0};
}

// A fill's colours: one for a solid paint, every stop of a gradient.
std::vector<Colour> coloursOf(const json& fill) {
  if (auto c = colourOf(fill)) return {*c};
  std::vector<Colour> out;
  if (fill.is_object() && fill.contains("colors"))
    for (const json& c : fill["colors"])
      if (auto cc = colourOf(c)) out.push_back(*cc);
  return out;
}

Colour over(const Colour& top, const Colour& under) {
  auto mix = [&](double a, double b) { return a * top.a + b * (1 - top.a); };
  return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 1};
}

double luminance(const Colour& c) {
  auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrast(const Colour& a, const Colour& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// ---- geometry: outlines in the coordinates of the view a check is made for

Path transformed(const Affine& m, const Path& p) {
  Path out;
  for (const Pt& q : p) {
    Pt r;
    m.apply(q.x, q.y, r.x, r.y);
    out.push_back(r);
  }
  return out;
}

Path box(double x, double y, double w, double h) {
  return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

bool inside(const Pt& p, const Path& poly) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      in = !in;
  return in;
}

bool crosses(const Pt& a, const Pt& b, const Pt& c, const Pt& d) {
  auto side = [](const Pt& p, const Pt& q, const Pt& r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  const double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

bool edgesCross(const Path& p, const Path& q) {
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = 0; j < q.size(); ++j)
      if (crosses(p[i], p[(i + 1) % p.size()], q[j], q[(j + 1) % q.size()])) return true;
  return false;
}

bool contains(const Path& outer, const Path& inner) {
  return std::all_of(inner.begin(), inner.end(), [&](const Pt& p) { return inside(p, outer); }) &&
         !edgesCross(outer, inner);
}

bool overlaps(const Path& p, const Path& q) {
  return edgesCross(p, q) || inside(p[0], q) || inside(q[0], p);
}

Pt centreOf(const Path& p) {
  Pt c{0, 0};
  for (const Pt& q : p)
    c = {c.x + q.x / static_cast<double>(p.size()), c.y + q.y / static_cast<double>(p.size())};
  return c;
}

// ---- what a look draws

struct Drawn {
  enum class Kind { Text, Shape } kind = Kind::Shape;
  Path outline;                 // a text's laid-out lines, or a shape's outline
  std::vector<Colour> colours;  // a shape's fill, or a text's colour
  bool solid = false;           // a shape opaque enough to hide what it covers
  bool emoji = false;
  std::string what;  // for messages: the view path, the frame and the text
};

Path shapeOutline(const json& j) {
  double v[6] = {0, 0, 0, 0, 0, 0};
  auto read = [&](const char* key, size_t n) {
    if (!j.contains(key) || !j[key].is_array() || j[key].size() < n) return false;
    for (size_t i = 0; i < n; ++i) v[i] = j[key][i].get<double>();
    return true;
  };
  Path p;
  if (read("rect", 4)) return box(v[0], v[1], v[2], v[3]);
  if (read("circle", 3)) {
    for (int k = 0; k < 32; ++k)
      p.push_back({v[0] + v[2] * std::cos(k * kPi / 16), v[1] + v[2] * std::sin(k * kPi / 16)});
    return p;
  }
  if (read("wedge", 5)) {
    const double inner = j["wedge"].size() > 5 ? j["wedge"][5].get<double>() : 0;
    for (int k = 0; k <= 16; ++k) {
      const double a = (v[3] + (v[4] - v[3]) * k / 16) * kPi / 180;
      p.push_back({v[0] + v[2] * std::sin(a), v[1] - v[2] * std::cos(a)});
    }
    if (inner <= 0) p.push_back({v[0], v[1]});
    for (int k = 16; inner > 0 && k >= 0; --k) {
      const double a = (v[3] + (v[4] - v[3]) * k / 16) * kPi / 180;
      p.push_back({v[0] + inner * std::sin(a), v[1] - inner * std::cos(a)});
    }
    return p;
  }
  if (j.contains("poly"))
    for (const json& q : j["poly"]) p.push_back({q[0].get<double>(), q[1].get<double>()});
  return p;
}

bool onFrame(const json& item, int frame) {
  if (!item.contains("frames")) return true;
  const json& f = item["frames"];
  if (f.is_number_integer()) return f.get<int>() == frame;
  return std::any_of(f.begin(), f.end(), [&](const json& n) { return n.get<int>() == frame; });
}

class LayoutChecks {
 public:
  LayoutChecks(const Scene& scene, const GameTexts& texts)
      : scene_(scene), texts_(texts), fonts_(fontFiles()) {}

  // Every look item a view draws on one of its frames, placed by m, in draw order.
  void collect(const ViewSpec& view, int frame, const Affine& m, std::vector<Drawn>& out) {
    for (const json& item : view.look.items()) {
      if (!onFrame(item, frame) || item.value("blur", 0.0) > 0) continue;
      const Affine t = m * Affine::rotation(item.value("rotate", 0.0));
      if (item.contains("text") || item.contains("textRef") || item.contains("field")) {
        text(view, frame, item, t, out);
      } else if (item.contains("fill")) {
        Drawn d;
        d.kind = Drawn::Kind::Shape;
        d.outline = transformed(t, shapeOutline(item));
        d.colours = coloursOf(item["fill"]);
        if (d.outline.size() < 3 || d.colours.empty()) continue;
        d.solid = std::all_of(d.colours.begin(), d.colours.end(),
                              [](const Colour& c) { return c.a >= 0.5; });
        d.what = view.path + " frame " + std::to_string(frame);
        out.push_back(std::move(d));
      }
    }
  }

  std::string wordsOf(const ViewSpec& view, int frame, const json& item) {
    if (item.contains("text")) return item["text"].get<std::string>();
    if (item.contains("textRef")) return texts_.at(item["textRef"].get<std::string>(), frame);
    if (!view.textRef.empty()) return texts_.at(view.textRef);
    // Fields that show a number or a share: the widest they get.
    if (view.name == "loader_txt") return "100%";
    return view.text.value_or("");
  }

  void text(const ViewSpec& view, int frame, const json& item, const Affine& t,
            std::vector<Drawn>& out) {
    const std::string words = wordsOf(view, frame, item);
    if (words.empty()) return;
    const json& b = item["box"];
    const double bx = b[0].get<double>(), by = b[1].get<double>(), bw = b[2].get<double>(),
                 bh = b[3].get<double>();
    TextStyle style;
    const std::string font = item.value("font", "body");
    style.font = font == "title"   ? FontRole::Title
                 : font == "emoji" ? FontRole::Emoji
                                   : FontRole::Body;
    style.sizePx = item.value("size", 32.0);
    style.minPx = 1;
    style.boxW = static_cast<int>(std::lround(bw));
    style.boxH = static_cast<int>(std::lround(bh));
    const TextFit fit = fonts_.fit(words, style);
    const std::string what = view.path + " frame " + std::to_string(frame) + " \"" + words + "\"";
    ++laidOut;
    EXPECT_TRUE(fit.fits) << what << " overflows its box";
    const double least = std::min(style.sizePx, std::max(kLeastPx, kLeastShare * style.sizePx));
    EXPECT_GE(fit.px, least) << what << " shrinks to " << fit.px << " px from " << style.sizePx;
    const std::string align = item.value("align", "center"),
                      valign = item.value("valign", "middle");
    const double x = bx + (align == "left"    ? 0
                           : align == "right" ? bw - fit.width
                                              : (bw - fit.width) / 2);
    const double y = by + (valign == "top"      ? 0
                           : valign == "bottom" ? bh - fit.height
                                                : (bh - fit.height) / 2);
    // An emoji's picture is about as tall as its size; its line is taller.
    const double h =
        style.font == FontRole::Emoji ? std::min(fit.height, 1.0 * fit.px) : fit.height;
    const double top = y + (fit.height - h) / 2;
    Drawn d;
    d.kind = Drawn::Kind::Text;
    d.outline = transformed(t, box(x, top, fit.width, h));
    if (auto c = colourOf(item.value("color", json("#ffffff")))) d.colours = {*c};
    d.emoji = style.font == FontRole::Emoji;
    d.what = what;
    out.push_back(std::move(d));
  }

  // Checks a view on each of its frames, with its children present on that frame at each of
  // their own frames in turn (the others at their first).
  void check(const ViewSpec& view, bool needsContrast) {
    for (int f = 1; f <= view.frames; ++f) {
      std::vector<Drawn> own;
      collect(view, f, Affine{}, own);
      std::vector<std::pair<const ViewSpec*, Affine>> kids;
      for (const ViewSpec& c : view.children) {
        // A child hidden at first (a card, the privacy note) is a layer of its own, checked
        // with its own children.
        if (!c.shown) continue;
        if (!c.on.empty() && std::find(c.on.begin(), c.on.end(), f) == c.on.end()) continue;
        const double turn = c.turn.empty() ? 0 : c.turn[static_cast<size_t>(f - 1)];
        kids.push_back({&c, Affine::translate(c.x, c.y) * Affine::rotation(c.rotation + turn) *
                                Affine::scaling(c.scaleX, 1)});
      }
      const size_t varying = std::max<size_t>(1, kids.size());
      for (size_t vary = 0; vary < varying; ++vary) {
        const int frames = kids.empty() ? 1 : kids[vary].first->frames;
        for (int cf = 1; cf <= frames; ++cf) {
          std::vector<Drawn> all = own;
          for (size_t k = 0; k < kids.size(); ++k)
            collect(*kids[k].first, k == vary ? cf : 1, kids[k].second, all);
          inspect(all, needsContrast);
        }
      }
    }
  }

  // A text stands on the topmost solid shape under it that holds it whole; what lies under that
  // is hidden and does not matter. Shapes over the whole stage are backdrops and dimming
  // overlays, not things a text can run into.
  void inspect(const std::vector<Drawn>& all, bool needsContrast) {
    const Path stage = box(1, 1, scene_.width - 2, scene_.height - 2);
    for (size_t i = 0; i < all.size(); ++i) {
      const Drawn& t = all[i];
      if (t.kind != Drawn::Kind::Text || t.outline.empty()) continue;
      size_t ground = 0;
      for (size_t j = 0; j < i; ++j)
        if (all[j].kind == Drawn::Kind::Shape && all[j].solid &&
            contains(all[j].outline, t.outline))
          ground = j;
      for (size_t j = ground; j < all.size(); ++j) {
        const Drawn& o = all[j];
        if (j == i || o.outline.empty() || !overlaps(t.outline, o.outline)) continue;
        if (o.kind == Drawn::Kind::Shape && contains(o.outline, stage)) continue;
        if (o.kind == Drawn::Kind::Text) {
          if (j > i) ADD_FAILURE() << t.what << " runs into " << o.what;
        } else if (o.solid && (j > i || !contains(o.outline, t.outline))) {
          ADD_FAILURE() << t.what
                        << (j > i ? " is covered by a shape of "
                                  : " crosses the edge of a shape of ")
                        << o.what;
        }
      }
      if (!needsContrast || t.emoji || t.colours.empty()) continue;
      std::vector<Colour> behind = backgroundOf(all, i);
      ASSERT_FALSE(behind.empty()) << t.what << " has nothing behind it";
      for (const Colour& b : behind)
        EXPECT_GE(contrast(over(t.colours[0], b), b), kLegible) << t.what << " is hard to read";
    }
  }

  // The colours under a text's centre: the topmost shape there, laid over those under it while
  // it lets them through.
  static std::vector<Colour> backgroundOf(const std::vector<Drawn>& all, size_t text) {
    const Pt c = centreOf(all[text].outline);
    std::vector<const Drawn*> stack;
    for (size_t j = 0; j < text; ++j)
      if (all[j].kind == Drawn::Kind::Shape && inside(c, all[j].outline)) stack.push_back(&all[j]);
    std::vector<Colour> colours;
    for (const Drawn* s : stack) {
      std::vector<Colour> next;
      for (const Colour& top : s->colours) {
        if (colours.empty() || top.a >= 1)
          next.push_back({top.r, top.g, top.b, 1});
        else
          for (const Colour& under : colours) next.push_back(over(top, under));
      }
      colours = std::move(next);
    }
    return colours;
  }

  int laidOut = 0;

 private:
  const Scene& scene_;
  const GameTexts& texts_;
  TextFonts fonts_;
};

void walk(const ViewSpec& v, const std::function<void(const ViewSpec&)>& fn) {
  fn(v);
  for (const ViewSpec& c : v.children) walk(c, fn);
}

class Layout : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { TTF_Init(); }
  static void TearDownTestSuite() { TTF_Quit(); }
};

TEST_P(Layout, EveryTextFitsItsBoxAtAReadableSizeClearOfEverythingElse) {
  const Scene scene = loadScene(std::string(ROLETA_ASSET_DIR) + "/scene.json");
  const GameTexts texts =
      GameTexts::load(std::string(ROLETA_ASSET_DIR) + "/texts/" + GetParam() + ".json");
  LayoutChecks checks(scene, texts);
  // The wheels, the cards and the menu's rows are checked for contrast as well.
  std::vector<std::string> legible{std::string(el::kWheelFace),   std::string(el::kTruth1),
                                   std::string(el::kDare1),       std::string(el::kKnow),
                                   std::string(el::kTruth2),      std::string(el::kDare2),
                                   std::string(el::kMenuExit),    std::string(el::kMenuRate),
                                   std::string(el::kMenuPrivacy), std::string(el::kSoundSwitch)};
  for (int k = 1; k <= 10; ++k) legible.push_back(el::slot(k));
  walk(scene.root, [&](const ViewSpec& v) {
    if (v.look.empty() && v.children.empty()) return;
    checks.check(v, std::find(legible.begin(), legible.end(), v.path) != legible.end());
  });
  EXPECT_GT(checks.laidOut, 1000) << "every deck's cards are laid out";
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, Layout, ::testing::Values("pt-BR", "en"),
                         [](const auto& language) {
                           return std::string(language.param) == "en" ? "English" : "Portuguese";
                         });

// What SDL and the libraries on it hold in its allocations, counted as they come and go.
std::atomic<long long> sdlHeld{0};
void* countedMalloc(size_t n) {
  void* p = std::malloc(n);
  if (p) sdlHeld += static_cast<long long>(malloc_usable_size(p));
  return p;
}
void* countedCalloc(size_t n, size_t size) {
  void* p = std::calloc(n, size);
  if (p) sdlHeld += static_cast<long long>(malloc_usable_size(p));
  return p;
}
void* countedRealloc(void* p, size_t n) {
  const auto was = static_cast<long long>(p ? malloc_usable_size(p) : 0);
  void* q = std::realloc(p, n);
  if (q) sdlHeld += static_cast<long long>(malloc_usable_size(q)) - was;
  return q;
}
void countedFree(void* p) {
  if (p) sdlHeld -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}

// A hundred and twenty emoji, one character each: the first 80 faces, then 40 vehicles.
std::vector<char32_t> emojiFaces() {
  std::vector<char32_t> all;
  for (char32_t cp = 0x1F600; cp < 0x1F650; ++cp) all.push_back(cp);
  for (char32_t cp = 0x1F680; cp < 0x1F6A8; ++cp) all.push_back(cp);
  return all;
}

// The emoji font keeps the glyphs it drew, each a colour picture of some 60 KiB, only as many as
// the game's own: names typed with an emoji each, a hundred and twenty of them, never have it
// hold many more.
TEST(Fonts, TheEmojiFontKeepsNoMoreGlyphsThanTheGamesOwn) {
  ASSERT_EQ(TTF_Init(), 0);
  bool emoji = false;
  long long grew = 0;
  {
    TextFonts fonts(fontFiles());
    TextStyle style;
    style.sizePx = 40;
    style.boxW = 600;
    style.boxH = 60;
    auto draw = [&](const std::string& text) {
      SDL_Surface* s = fonts.render(text, style);
      ASSERT_NE(s, nullptr) << text;
      SDL_FreeSurface(s);
    };
    draw("\xF0\x9F\x8E\x89 Ana");  // the fonts opened
    emoji = fonts.font(FontRole::Emoji, 40) != nullptr;
    if (emoji) {
      SDL_malloc_func malloc0;
      SDL_calloc_func calloc0;
      SDL_realloc_func realloc0;
      SDL_free_func free0;
      SDL_GetMemoryFunctions(&malloc0, &calloc0, &realloc0, &free0);
      SDL_SetMemoryFunctions(countedMalloc, countedCalloc, countedRealloc, countedFree);
      const long long before = sdlHeld;
      for (char32_t cp : emojiFaces()) {
        const std::string face{static_cast<char>(0xF0), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
                               static_cast<char>(0x80 | (cp >> 6 & 0x3F)),
                               static_cast<char>(0x80 | (cp & 0x3F))};
        draw(face + " Ana");
      }
      grew = sdlHeld - before;
      SDL_SetMemoryFunctions(malloc0, calloc0, realloc0, free0);
    }
  }
  TTF_Quit();
  if (!emoji) GTEST_SKIP() << "no emoji font";
  // Sixty-four of them take about 4.6 MB, all hundred and twenty 8.5.
  EXPECT_LT(grew, 5 << 20);
}

}  // namespace
}  // namespace roleta::testing
