#include "draw/renderer.hpp"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/scene.hpp"
#include "app/stage.hpp"
#include "app/texts.hpp"
#include "draw/look.hpp"
#include "draw/raster.hpp"
#include "draw/text_layout.hpp"

namespace roleta {

namespace {

constexpr SDL_Color kBars{0x1a, 0x0b, 0x2e, 255};
// Looks are kept while they fit in this many screens' worth of pixels, the longest unused let
// go first, so a face that is costly to paint survives a while off screen.
constexpr size_t kLookScreens = 6;

struct TextureFree {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using Texture = std::unique_ptr<SDL_Texture, TextureFree>;

// A painted piece of a look, as a texture; in software drawing it also keeps its canvas when
// its view is drawn turned.
struct Piece {
  int x = 0, y = 0, w = 0, h = 0;
  Upright upright = Upright::Always;
  double angle = 0;
  bool still = false;
  const FrameView* when = nullptr;  // drawn only while this view is seen
  Texture tex;
  std::unique_ptr<Canvas> canvas;
};

// In software drawing a turned view is resampled on the CPU, every piece of it into one texture
// of the screen area it covers, since SDL's software renderer turns textures slowly and
// coarsely. A few such copies are kept: a wheel halts in only a dozen places.
struct Turned {
  Texture tex;
  int texW = 0, texH = 0;  // the texture's size, which may exceed the area in use
  PixelRect at;            // the screen area it covers
  Affine m;
  std::uint64_t used = 0;
  size_t bytes() const { return static_cast<size_t>(texW) * texH * 4; }
};

struct Look {
  double scale = 0;
  unsigned version = 0;  // of the view's text, for a field
  bool caret = false;    // painted with the caret of the field being edited
  bool keepCanvas = false;
  // Painted cut to the part of the stage the view covered from where it stood then; a view
  // that has moved since is painted again.
  bool cut = false;
  Affine paintedAt;
  std::vector<Piece> pieces;
  std::vector<Turned> turned;
  std::uint64_t used = 0;
  size_t bytes() const {
    size_t n = 0;
    for (const Piece& p : pieces) n += static_cast<size_t>(p.w) * p.h * 4 * (p.canvas ? 2 : 1);
    return n;
  }
};

struct LookKey {
  const FrameView* view;
  int frame;
  bool operator==(const LookKey& o) const { return view == o.view && frame == o.frame; }
};

struct LookKeyHash {
  size_t operator()(const LookKey& k) const {
    return std::hash<const void*>()(k.view) ^ (static_cast<size_t>(k.frame) * 0x9E3779B97F4A7C15u);
  }
};

bool same(const Affine& p, const Affine& q) {
  return std::abs(p.a - q.a) < 1e-9 && std::abs(p.b - q.b) < 1e-9 && std::abs(p.c - q.c) < 1e-9 &&
         std::abs(p.d - q.d) < 1e-9 && std::abs(p.tx - q.tx) < 1e-6 && std::abs(p.ty - q.ty) < 1e-6;
}

}  // namespace

struct Renderer::Impl {
  struct TtfInit {
    bool ok = TTF_Init() == 0;
    ~TtfInit() {
      if (ok) TTF_Quit();
    }
  };

  SDL_Renderer* sdl;
  const GameTexts& texts;
  TtfInit ttf;
  TextFonts fonts;
  bool software = false;
  double stageW = 720, stageH = 1280;
  double scale = 1;  // stage units to output pixels
  SDL_Rect clip{0, 0, 0, 0};
  std::uint64_t frame = 0;
  const FrameView* editing = nullptr;  // the field being edited, if any
  Stage* stage = nullptr;              // the stage being drawn
  std::unordered_map<LookKey, Look, LookKeyHash> looks;
  size_t turnedBytes = 0;  // held by every look's turned copies
  std::vector<std::uint32_t> scratch;

  Impl(SDL_Renderer* r, const GameTexts& t, const FontFiles& f) : sdl(r), texts(t), fonts(f) {
    SDL_RendererInfo info;
    software = SDL_GetRendererInfo(sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }

  Texture upload(const Canvas& c) {
    SDL_Surface* s = c.toSurface();
    if (!s) return nullptr;
    Texture tex(SDL_CreateTextureFromSurface(sdl, s));
    SDL_FreeSurface(s);
    if (tex) {
      // An opaque piece is copied, not blended, which software drawing does far faster.
      SDL_SetTextureBlendMode(tex.get(), c.opaque() ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(tex.get(), SDL_ScaleModeLinear);
    }
    return tex;
  }

  Look& lookOf(const FrameView& view, const Affine& d) {
    Look& look = looks[{&view, view.frame()}];
    look.used = frame;
    // The field being edited shows a caret that blinks twice a second.
    const bool caret = &view == editing && (SDL_GetTicks64() / 500) % 2 == 0;
    // A field's text is compared by its version, so setting the same text again every tick
    // costs nothing.
    if (look.scale != scale || (view.isTextField() && look.version != view.textVersion()) ||
        look.caret != caret || (look.cut && !same(look.paintedAt, d))) {
      look.caret = caret;
      paint(view, look, d);
    }
    return look;
  }

  void paint(const FrameView& view, Look& look, const Affine& d) {
    look.scale = scale;
    look.version = view.textVersion();
    look.paintedAt = d;
    release(look);
    // An upright view is painted only as far as the stage shows it; a turned one whole.
    PixelRect visible;
    if (d.upright())
      visible = boundsOf(d.inverse() * Affine::translate(clip.x, clip.y), clip.w, clip.h);
    const LookContext context{texts, fonts, scale, 2 * (stageW + stageH) * scale,
                              d.upright() ? &visible : nullptr};
    const std::string field = !view.isTextField() ? std::string()
                              : look.caret        ? view.text() + "|"
                                                  : view.text();
    for (LookPiece& p : paintLook(view.spec().look, view.frame(), field, context, look.cut)) {
      Piece piece;
      piece.x = p.x;
      piece.y = p.y;
      piece.w = p.canvas->width();
      piece.h = p.canvas->height();
      piece.upright = p.upright;
      piece.angle = p.angle;
      piece.still = p.still;
      if (!p.when.empty()) piece.when = stage->find(p.when);
      piece.tex = upload(*p.canvas);
      if (look.keepCanvas) piece.canvas = std::move(p.canvas);
      if (piece.tex) look.pieces.push_back(std::move(piece));
    }
  }

  // Whether a piece is drawn for a view turned by d: an upright text reading leftwards would be
  // upside down, so its turned-over twin is drawn instead.
  static bool drawn(const Piece& p, const Affine& d) {
    if (p.when != nullptr && !p.when->visibleInTree()) return false;
    if (p.upright == Upright::Always) return true;
    const double turn = std::atan2(d.b, d.a) * 180 / kPi;
    const bool over = std::cos((turn + p.angle) * kPi / 180) < -0.02;
    return over == (p.upright == Upright::Flipped);
  }

  // d takes the view's output-pixel coordinates to the screen.
  void drawPiece(Piece& p, const Affine& d) {
    if (d.upright()) {
      if (std::abs(d.a - 1) < 1e-6 && std::abs(d.d - 1) < 1e-6) {
        const SDL_Rect dst{static_cast<int>(std::lround(d.tx)) + p.x,
                           static_cast<int>(std::lround(d.ty)) + p.y, p.w, p.h};
        SDL_RenderCopy(sdl, p.tex.get(), nullptr, &dst);
      } else {
        const SDL_FRect dst{static_cast<float>(d.tx + d.a * p.x),
                            static_cast<float>(d.ty + d.d * p.y), static_cast<float>(d.a * p.w),
                            static_cast<float>(d.d * p.h)};
        if (dst.w >= 0.5f && dst.h >= 0.5f) SDL_RenderCopyF(sdl, p.tex.get(), nullptr, &dst);
      }
      return;
    }
    const Affine m = d * Affine::translate(p.x, p.y);
    SDL_Vertex v[4];
    const double corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
      double x, y;
      m.apply(corner[i][0] * p.w, corner[i][1] * p.h, x, y);
      v[i] = {{static_cast<float>(x), static_cast<float>(y)},
              {255, 255, 255, 255},
              {static_cast<float>(corner[i][0]), static_cast<float>(corner[i][1])}};
    }
    const int order[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(sdl, p.tex.get(), v, 4, order, 6);
  }

  // Software drawing of a turned view: every piece it shows resampled on the CPU into one
  // texture of the screen area they cover, kept for the next frames in that place.
  void drawTurned(Look& look, const Affine& d) {
    PixelRect r{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (const Piece& p : look.pieces) {
      if (!drawn(p, d) || !p.canvas || p.still) continue;
      const PixelRect b = boundsOf(d * Affine::translate(p.x, p.y), p.w, p.h);
      r = {std::min(r.x0, b.x0), std::min(r.y0, b.y0), std::max(r.x1, b.x1), std::max(r.y1, b.y1)};
    }
    r = {std::max(r.x0, clip.x), std::max(r.y0, clip.y), std::min(r.x1, clip.x + clip.w),
         std::min(r.y1, clip.y + clip.h)};
    if (r.empty()) return;
    Turned* hit = nullptr;
    for (Turned& t : look.turned)
      if (same(d, t.m) && t.at.x0 == r.x0 && t.at.y0 == r.y0 && t.at.x1 == r.x1 && t.at.y1 == r.y1)
        hit = &t;
    if (!hit) hit = makeTurned(look, d, r);
    if (!hit) return;
    hit->used = frame;
    const SDL_Rect src{0, 0, r.x1 - r.x0, r.y1 - r.y0};
    const SDL_Rect dst{r.x0, r.y0, src.w, src.h};
    SDL_RenderCopy(sdl, hit->tex.get(), &src, &dst);
  }

  Turned* makeTurned(Look& look, const Affine& d, const PixelRect& r) {
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    evictTurned(bytes);
    Turned* slot = nullptr;
    for (Turned& t : look.turned)
      if (t.used != frame && (!slot || t.used < slot->used)) slot = &t;
    if (!slot || turnedBytes + bytes <= turnedBudget()) {
      look.turned.emplace_back();
      slot = &look.turned.back();
    }
    if (!slot->tex || w > slot->texW || h > slot->texH) {
      turnedBytes -= slot->bytes();
      slot->tex.reset(
          SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h));
      slot->texW = slot->tex ? w : 0;
      slot->texH = slot->tex ? h : 0;
      turnedBytes += slot->bytes();
      if (!slot->tex) return nullptr;
      SDL_SetTextureBlendMode(slot->tex.get(), SDL_BLENDMODE_BLEND);
    }
    scratch.assign(static_cast<size_t>(w) * h, 0u);
    for (const Piece& p : look.pieces)
      if (drawn(p, d) && p.canvas && !p.still)
        resampleOver(*p.canvas, d * Affine::translate(p.x, p.y), scratch.data(), w, h, r.x0, r.y0);
    void* pixels = nullptr;
    int pitch = 0;
    const SDL_Rect area{0, 0, w, h};
    if (SDL_LockTexture(slot->tex.get(), &area, &pixels, &pitch) != 0) return nullptr;
    toStraight(scratch.data(), w, h, static_cast<std::uint32_t*>(pixels), pitch);
    SDL_UnlockTexture(slot->tex.get());
    slot->m = d;
    slot->at = r;
    return slot;
  }

  // Turned copies may take as much memory as a few screens; the copies unused longest go
  // first, never one drawn in this frame.
  size_t turnedBudget() const { return static_cast<size_t>(clip.w) * clip.h * 4 * 8; }

  void evictTurned(size_t wanted) {
    while (turnedBytes + wanted > turnedBudget()) {
      Look* owner = nullptr;
      size_t index = 0;
      for (auto& [key, look] : looks)
        for (size_t i = 0; i < look.turned.size(); ++i)
          if (look.turned[i].used != frame &&
              (!owner || look.turned[i].used < owner->turned[index].used))
            owner = &look, index = i;
      if (!owner) return;
      turnedBytes -= owner->turned[index].bytes();
      owner->turned.erase(owner->turned.begin() + static_cast<std::ptrdiff_t>(index));
    }
  }

  void drawView(const FrameView& view, const Affine& parent) {
    if (!view.shown() || !view.present()) return;
    const Affine m = parent * Affine::translate(view.x(), view.y()) *
                     Affine::rotation(view.placedRotation()) * Affine::scaling(view.scaleX(), 1);
    // Squeezed to nothing (a loading bar at 0%), it and all it holds have no area to draw.
    if (std::abs(m.a * m.d - m.b * m.c) < 1e-12) return;
    if (const nlohmann::json& items = view.spec().look; items.is_array() && !items.empty()) {
      const Affine d = m * Affine::scaling(1 / scale, 1 / scale);
      Look& look = lookOf(view, d);
      // Still pieces keep their place but not the turn, under everything else of the look.
      const Affine still = Affine::translate(d.tx, d.ty) * Affine::scaling(d.scale(), d.scale());
      for (Piece& p : look.pieces)
        if (p.still && drawn(p, still)) drawPiece(p, still);
      if (software && !d.upright()) {
        if (!look.keepCanvas) {
          // First drawn turned: painted again, keeping canvases to turn.
          look.keepCanvas = true;
          paint(view, look, d);
        }
        drawTurned(look, d);
      } else {
        for (Piece& p : look.pieces)
          if (!p.still && drawn(p, d)) drawPiece(p, d);
      }
    }
    for (const auto& child : view.children()) drawView(*child, m);
  }

  void release(Look& look) {
    for (const Turned& t : look.turned) turnedBytes -= t.bytes();
    look.turned.clear();
    look.pieces.clear();
  }

  void sweep() {
    const size_t budget = static_cast<size_t>(clip.w) * clip.h * 4 * kLookScreens;
    std::vector<std::pair<std::uint64_t, LookKey>> idle;
    size_t total = 0;
    for (auto& [key, look] : looks) {
      total += look.bytes();
      if (look.used != frame) idle.push_back({look.used, key});
    }
    if (total <= budget) return;
    std::sort(idle.begin(), idle.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [used, key] : idle) {
      if (total <= budget) break;
      auto it = looks.find(key);
      total -= it->second.bytes();
      release(it->second);
      looks.erase(it);
    }
  }

  void draw(Stage& drawn) {
    ++frame;
    stage = &drawn;
    editing = drawn.editing();
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(sdl, &ow, &oh) != 0 || ow <= 0 || oh <= 0) return;
    const Letterbox box = letterboxOf(sdl, drawn.scene());
    stageW = box.stageW;
    stageH = box.stageH;
    scale = box.scale;
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, kBars.r, kBars.g, kBars.b, kBars.a);
    SDL_RenderClear(sdl);
    clip = {static_cast<int>(box.left), static_cast<int>(box.top), box.outputW(), box.outputH()};
    SDL_RenderSetClipRect(sdl, &clip);
    drawView(drawn.root(), Affine::translate(box.left, box.top) * Affine::scaling(scale, scale));
    SDL_RenderSetClipRect(sdl, nullptr);
    if (frame % 30 == 0) sweep();
  }
};

Renderer::Renderer(SDL_Renderer* sdl, const GameTexts& texts, FontFiles fonts)
    : impl_(std::make_unique<Impl>(sdl, texts, fonts)) {
  IMG_Init(IMG_INIT_PNG);
}

Renderer::~Renderer() = default;

void Renderer::draw(Stage& stage) {
  impl_->draw(stage);
}

void Renderer::forget() {
  impl_->looks.clear();
  impl_->turnedBytes = 0;
}

Letterbox letterboxOf(SDL_Renderer* sdl, const Scene& scene) {
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(sdl, &ow, &oh) != 0 || ow <= 0 || oh <= 0) ow = oh = 1;
  return Letterbox::fit(ow, oh, scene.width > 0 ? scene.width : 720,
                        scene.height > 0 ? scene.height : 1280);
}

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
