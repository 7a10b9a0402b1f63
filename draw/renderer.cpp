#include "draw/renderer.hpp"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "app/ads.hpp"
#include "app/elements.hpp"
#include "app/scene.hpp"
#include "app/stage.hpp"
#include "app/store.hpp"
#include "app/texts.hpp"
#include "draw/compose.hpp"
#include "draw/house_ads.hpp"
#include "draw/look_cache.hpp"
#include "draw/motion.hpp"
#include "draw/pixels.hpp"
#include "draw/text_layout.hpp"

namespace roleta {

namespace {

constexpr std::uint32_t kBars = 0x1a0b2e;
// Painted pieces are kept while they fit in this many screens' worth of pixels.
constexpr double kBudgetScreens = 5;
// The caret of the field being edited blinks twice a second.
constexpr std::int64_t kCaretUs = 500'000;
// The notice that something could not be saved shows this long, once.
constexpr std::int64_t kNoticeUs = 4'000'000;
// Looks of a view that enters frames often (a deck while the wheel passes it) are painted
// ahead only once it has kept one frame this long.
constexpr std::int64_t kSettledFrameUs = 500'000;
// The walk for looks to paint ahead runs at most this often while the stage keeps changing.
constexpr std::int64_t kAheadWalkUs = 100'000;
// The time a walk wants left in a frame that drew: the first, which meets every look, takes a
// millisecond or two, the others a fraction of one.
constexpr std::chrono::microseconds kWalkRoom{2000};
// The frames of a playing view wanted ahead, by each walk (which keeps them) and as it is drawn:
// more than it plays between two walks; and those it played, kept for it to play again: more
// than the loops it plays.
constexpr int kComingFrames = 7;
constexpr size_t kPlayedFrames = 16;

// Whether a piece is drawn for a view turned by d: an upright text reading leftwards would be
// upside down, so its turned-over twin is drawn instead.
bool facing(const Piece& p, const Affine& d) {
  if (p.upright == Upright::Always) return true;
  const double turn = std::atan2(d.b, d.a) * 180 / kPi;
  const bool over = std::cos((turn + p.angle) * kPi / 180) < -0.02;
  return over == (p.upright == Upright::Flipped);
}

// Whether anything inside a view has a look of its own: a face smeared alone would leave it
// behind.
bool holdsLooks(const FrameView& view) {
  return std::any_of(view.children().begin(), view.children().end(),
                     [](const auto& c) { return !c->spec().look.empty() || holdsLooks(*c); });
}

SDL_Rect sdlRect(const PixelRect& r) {
  return {r.x0, r.y0, r.width(), r.height()};
}

}  // namespace

struct Renderer::Impl {
  struct TtfInit {
    bool ok = TTF_Init() == 0;
    ~TtfInit() {
      if (ok) TTF_Quit();
    }
  };

  Impl(SDL_Renderer* r, const GameTexts& t, const FontFiles& f)
      : sdl(r), texts(t), fonts(f), cache(texts, fonts) {
    if (sdl != nullptr) cache.onPainted([this](Piece& p) { upload(p); });
  }

  SDL_Renderer* sdl;  // null: drawing on the CPU
  const GameTexts& texts;
  TtfInit ttf;
  TextFonts fonts;
  LookCache cache;
  Motion motion;
  const FrameView* wheelFace = nullptr;  // smeared before it first spins, to spin smeared at once
  const AdService* ads = nullptr;
  std::optional<OverlayLooks> overlays;
  const WriteFailures* saves = nullptr;
  std::int64_t saveFailedUntilUs = -1;  // the notice shows until then; -1: not shown yet

  int outW = 0, outH = 0;
  Letterbox box;
  double scale = 0;
  PixelRect clip;
  bool whole = true;
  std::uint64_t frame = 0;
  std::uint64_t drawnChanges = ~std::uint64_t{0};
  std::uint64_t drawnPainted = 0;
  bool drawnCaret = false, drawnBanner = false, drawnCover = false, drawnNotice = false;
  bool drewSinceAhead = false;  // a frame was drawn since looks were last painted ahead
  std::vector<Drawn> items, previous;
  std::vector<ChangedPart> parts;  // what the frame's new and gone pieces cover
  // Views are counted in the order they are drawn. Those counted before coverOrdinal lay under a
  // piece that covered the whole stage, opaque, in the last frame (the custom wheel over the
  // main screen): while it still does, their looks are neither drawn nor kept as drawn, so the
  // painted pieces under it may go when the budget is passed.
  int ordinal = 0, coverOrdinal = 0, drawing = 0;
  std::vector<int> ordinals;  // the count of the view each item belongs to
  std::vector<char> changed;
  Backdrop backdrop;
  // A wheel turning two slices a tick is drawn at six angles.
  KeptTurns turns{6};
  KeptFrame kept;
  std::vector<SDL_Rect> rects;
  LookCache::Found found;
  std::uint64_t aheadChanges = ~std::uint64_t{0};
  std::int64_t aheadAtUs = -(1 << 30);
  double aheadScale = 0;
  // What a view of many frames has shown lately, for the walk ahead: the frames it settled on,
  // the latest first (a panel's idle page comes back after every result), and while it plays,
  // the frames it played (a box waiting in a loop).
  struct Lately {
    std::array<int, 2> settled{};
    std::vector<int> played;
  };
  std::unordered_map<const FrameView*, Lately> lately;

  // ---- what a frame shows

  bool caretOn(const Stage& stage) const {
    return stage.editing() != nullptr && (stage.nowUs() / kCaretUs) % 2 == 0;
  }
  bool bannerOn() const { return ads != nullptr && ads->bannerShown(); }
  bool coverOn() const { return ads != nullptr && ads->coversGame(); }
  bool noticeOn(const Stage& stage) const { return stage.nowUs() < saveFailedUntilUs; }
  bool noticeDue() const { return saves != nullptr && saves->count > 0 && saveFailedUntilUs < 0; }

  std::string fieldOf(const FrameView& view, const Stage& stage) const {
    if (!view.isTextField()) return {};
    return &view == stage.editing() && caretOn(stage) ? view.text() + "|" : view.text();
  }

  LookCache::Place placeOf(const Affine& d) const {
    LookCache::Place place;
    place.atX = d.tx;
    place.atY = d.ty;
    place.upright = d.upright();
    if (place.upright)
      place.visible =
          boundsOf(d.inverse() * Affine::translate(clip.x0, clip.y0), clip.width(), clip.height());
    return place;
  }

  void add(const Piece& p, const Affine& d, Tint tint) {
    Affine m = d * p.placed();
    // Unscaled and unturned, a piece lands on whole pixels and is copied as it is.
    if (std::abs(m.a - 1) < 1e-9 && std::abs(m.d - 1) < 1e-9 && std::abs(m.b) < 1e-9 &&
        std::abs(m.c) < 1e-9)
      m = Affine::translate(std::round(m.tx), std::round(m.ty));
    // Enlarged at last, a piece's edge is softer by a little.
    const int soft = enlargedTurn(m) ? kEnlargedSoftening : 0;
    PixelRect bounds = boundsOf(m, p.w, p.h);
    bounds =
        PixelRect{bounds.x0 - soft, bounds.y0 - soft, bounds.x1 + soft, bounds.y1 + soft} & clip;
    double ox = 0, oy = 0, r = 0;
    if (m.b != 0 || m.c != 0) {
      // Turned, a piece stays within the circle its pixels reach round its view's origin.
      d.apply(0, 0, ox, oy);
      r = p.reach * d.scale() + 1 + soft;
      bounds = bounds &
               PixelRect{static_cast<int>(std::floor(ox - r)), static_cast<int>(std::floor(oy - r)),
                         static_cast<int>(std::ceil(ox + r)), static_cast<int>(std::ceil(oy + r))};
    }
    if (bounds.empty()) return;
    items.push_back({&p, p.serial, m, tint, bounds, ox, oy, r});
    ordinals.push_back(drawing);
  }

  // A view's look into the frame, when shown; false while it is not painted.
  bool addLook(const FrameView& view, const nlohmann::json& look, const Affine& m, Tint tint,
               const Stage& stage, bool shown = true) {
    const Affine d = m * Affine::scaling(1 / scale, 1 / scale);
    const std::string field = fieldOf(view, stage);
    // A fast face is drawn smeared, faded in over its sharp pieces as it speeds up. The wheel's
    // face, and any face that has spun, asks for the smear of the look it shows now all the same
    // (a new mode's, a new size's), so that its next spin is smeared from the start.
    const bool smearable = (!d.upright() || &view == wheelFace) && !holdsLooks(view);
    const double smear = smearable ? motion.smear(view) : 0;
    const bool smears = smearable && (smear > 0 || &view == wheelFace || motion.spins(view));
    if (smears) cache.smearsFrom(look);
    const LookCache::Place place = placeOf(d);
    cache.find(view, look, view.frame(), field, scale, place, Need::Now, found);
    if (!found.complete) return false;
    if (!shown) return true;
    const Painted* made =
        smears ? cache.smear(view, look, view.frame(), field, scale, place) : nullptr;
    const Painted* smeared = smear > 0 ? made : nullptr;
    const bool sharp = smeared == nullptr || smear < 0.999;
    for (const Piece* p : found.pieces) {
      const Affine pd = p->scale == scale ? d : m * Affine::scaling(1 / p->scale, 1 / p->scale);
      if (p->when != nullptr && !p->when->visibleInTree()) continue;
      if (p->still) {
        // Still pieces keep their place but not the turn, under everything else of the look.
        add(*p, Affine::translate(pd.tx, pd.ty) * Affine::scaling(pd.scale(), pd.scale()), tint);
      }
    }
    for (const Piece* p : found.pieces) {
      if (p->still || (p->when != nullptr && !p->when->visibleInTree())) continue;
      const Affine pd = p->scale == scale ? d : m * Affine::scaling(1 / p->scale, 1 / p->scale);
      if (sharp && facing(*p, pd)) add(*p, pd, tint);
    }
    if (smeared != nullptr) {
      Tint faded = tint;
      faded.alpha = static_cast<int>(std::lround(tint.alpha * std::min(1.0, smear)));
      const double at = smeared->scale;
      const Affine sd = at == scale ? d : m * Affine::scaling(1 / at, 1 / at);
      for (const Piece& p : smeared->pieces) add(p, sd, sharp ? faded : tint);
    }
    return true;
  }

  // A view and all it holds into the frame. A view whose look is not painted yet is left out
  // with everything it holds, but what they need is asked for all the same.
  void walk(const FrameView& view, const Affine& parent, Tint tint, const Stage& stage,
            const FrameView* bannerView, bool shown) {
    if (!view.created() || !view.shown() || !view.present()) return;
    const int counted = ++ordinal;
    const double turn = motion.turn(view, view.placedRotation());
    Affine m = parent * Affine::translate(view.x(), view.y()) * Affine::rotation(turn) *
               Affine::scaling(view.scaleX(), 1);
    if (const Motion::Pressed p = motion.pressed(view, stage); p.scale < 1) {
      const Rect& hit = *view.hitArea();
      const double cx = hit.x + hit.w / 2, cy = hit.y + hit.h / 2;
      m = m * Affine::translate(cx, cy) * Affine::scaling(p.scale, p.scale) *
          Affine::translate(-cx, -cy);
      tint.shade = tint.shade * p.shade / 256;
    }
    // Squeezed to nothing (a loading bar at 0%), it and all it holds have no area to draw.
    if (std::abs(m.a * m.d - m.b * m.c) < 1e-12) return;
    const nlohmann::json* look = &view.spec().look.items();
    if (&view == bannerView) look = bannerOn() ? &overlays->banner : nullptr;
    if (look != nullptr && look->is_array() && !look->empty() && counted >= coverOrdinal) {
      drawing = counted;
      if (!addLook(view, *look, m, tint, stage, shown)) shown = false;
      if (view.running() && view.frameCount() > 2) played(view, *look, m);
    }
    for (const auto& child : view.children()) walk(*child, m, tint, stage, bannerView, shown);
  }

  // A view playing its frames, as it is drawn: the frame is kept among those it played, and its
  // next few are asked for at once, so that a box that has just begun to play does not wait for
  // them a frame at a time until the next walk. A view of shapes by frame (the lights) has
  // every frame wanted anyway.
  void played(const FrameView& view, const nlohmann::json& look, const Affine& m) {
    if (cache.shapesByFrame(look)) return;
    std::vector<int>& frames = lately[&view].played;
    if (std::find(frames.begin(), frames.end(), view.frame()) == frames.end()) {
      if (frames.size() == kPlayedFrames) frames.erase(frames.begin());
      frames.push_back(view.frame());
    }
    const Affine d = m * Affine::scaling(1 / scale, 1 / scale);
    const std::string field = view.isTextField() ? view.text() : std::string();
    for (int k = 1; k <= kComingFrames; ++k)
      askFor(view, look, (view.frame() - 1 + k) % view.frameCount() + 1, field, d, Need::Soon);
  }

  // Asks for a frame of a view's look, drawn through d, unless it is painted at this scale.
  void askFor(const FrameView& view, const nlohmann::json& look, int f, const std::string& field,
              const Affine& d, Need need, Layered layered = Layered::Every) {
    if (!cache.ready(look, f, field, scale, layered))
      cache.find(view, look, f, field, scale, placeOf(d), need, found, layered);
  }

  // The count of the view whose piece is the last to cover the whole stage, opaque; 0 for none.
  int lastCover() const {
    for (size_t i = items.size(); i-- > 0;) {
      const Drawn& d = items[i];
      if ((d.bounds & clip) == clip && d.tint.none() && d.piece->opaque &&
          ((!d.piece->canvas && !d.piece->texture) || wholeShift(d.m)))
        return ordinals[i];
    }
    return 0;
  }

  Affine stageToOutput() const {
    return Affine::translate(box.left, box.top) * Affine::scaling(scale, scale);
  }

  void build(Stage& stage) {
    FrameView& root = stage.root();
    const FrameView* bannerView = root.child(kBannerView);
    wheelFace = stage.find(el::kWheelFace);
    const Affine at = stageToOutput();
    for (;;) {
      items.clear();
      ordinals.clear();
      ordinal = 0;
      walk(root, at, {}, stage, bannerView, true);
      drawing = std::numeric_limits<int>::max();
      if (bannerView == nullptr && bannerOn()) addLook(root, overlays->banner, at, {}, stage);
      if (noticeOn(stage)) addLook(root, overlays->notice, at, {}, stage);
      if (coverOn()) addLook(root, overlays->fullScreen, at, {}, stage);
      const int cover = lastCover();
      if (cover >= coverOrdinal) {
        coverOrdinal = cover;
        return;
      }
      // What covered the stage no longer does: the frame is made again with nothing left out.
      coverOrdinal = 0;
    }
  }

  // ---- what changed, and drawing it

  // The parts of the output that differ from the last frame; changed[i] comes to tell whether
  // items[i] is new. A piece that stayed lies where it lay, or up to offBy pixels from there.
  std::vector<PixelRect> changedAreas(double offBy = 0) {
    if (whole) {
      changed.assign(items.size(), 1);
      return {PixelRect{0, 0, outW, outH}};
    }
    return roleta::changedAreas(items, previous, clip, offBy, changed, parts);
  }

  // The first frame at a new size, drawn from the frame kept before: the parts of the output
  // that differ from that frame scaled, where the pieces of the frame before lie now.
  std::vector<PixelRect> changedSinceKept() {
    const Affine moved = kept.moved(stageToOutput());
    for (Drawn& d : previous) {
      d.m = moved * d.m;
      const PixelRect& b = d.bounds;
      const PixelRect now = boundsOf(moved * Affine::translate(b.x0, b.y0), b.width(), b.height());
      d.bounds = PixelRect{now.x0 - 1, now.y0 - 1, now.x1 + 1, now.y1 + 1} & clip;
      d.reach = 0;
    }
    whole = false;
    // Pieces lay on whole pixels at the size before, so one that stayed may lie up to half of
    // such a pixel off, scaled.
    return changedAreas(std::max(1.0, moved.scale()));
  }

  void drawCpu(SDL_Surface* target, const std::vector<PixelRect>& areas) {
    const Uint32 format = target->format->format;
    if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) return;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    auto* pixels = static_cast<std::uint32_t*>(target->pixels);
    const std::ptrdiff_t stride = target->pitch / 4;
    const PixelRect output{0, 0, target->w, target->h};
    const bool fromKept = kept.held();
    if (fromKept) {
      // The frame before, scaled, beside the bars, under what changed since.
      composeArea(pixels, stride, output, {}, 0, 0, kBars);
      kept.lay(pixels, stride, clip, stageToOutput());
      rects.push_back(sdlRect(output));
    }
    // The largest area keeps what lies under its changes for the next frame, unless it is the
    // whole stage: that is drawn once (a card shown, a screen changed), and a copy of all of it
    // would cost a screen's worth of memory for nothing.
    const auto largest =
        std::max_element(areas.begin(), areas.end(),
                         [](const auto& a, const auto& b) { return a.area() < b.area(); });
    for (auto r = areas.begin(); r != areas.end(); ++r) {
      // The bars beside the stage, then the stage.
      const PixelRect all = *r & output;
      if ((all & clip) != all) composeArea(pixels, stride, all, {}, 0, 0, kBars);
      if (r == largest && !whole && (all & clip) != clip)
        backdrop.compose(pixels, stride, all & clip, items, changed, parts, kBars, &turns);
      else
        composeArea(pixels, stride, all & clip, items, 0, items.size(), kBars, &turns);
      if (!fromKept) rects.push_back(sdlRect(all));
    }
    turns.endFrame();
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  }

  void upload(Piece& p) {
    if (!p.canvas) return;
    SDL_Surface* s = p.canvas->toSurface();
    if (!s) return;
    p.texture.reset(SDL_CreateTextureFromSurface(sdl, s));
    SDL_FreeSurface(s);
    if (!p.texture) return;
    // An opaque piece is copied, not blended.
    SDL_SetTextureBlendMode(p.texture.get(), p.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(p.texture.get(), SDL_ScaleModeLinear);
  }

  void drawGpu() {
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, (kBars >> 16) & 255, (kBars >> 8) & 255, kBars & 255, 255);
    SDL_RenderClear(sdl);
    const SDL_Rect stage = sdlRect(clip);
    SDL_RenderSetClipRect(sdl, &stage);
    for (const Drawn& d : items) {
      const Piece& p = *d.piece;
      const auto alpha = static_cast<Uint8>(std::min(255, d.tint.alpha * 255 / 256));
      const auto shade = static_cast<Uint8>(std::min(255, d.tint.shade * 255 / 256));
      if (!p.canvas && !p.texture) {
        const std::uint32_t c = straight(p.solid);
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl, static_cast<Uint8>(((c >> 16) & 255) * shade / 255),
                               static_cast<Uint8>(((c >> 8) & 255) * shade / 255),
                               static_cast<Uint8>((c & 255) * shade / 255),
                               static_cast<Uint8>((c >> 24) * alpha / 255));
        const SDL_FRect r{static_cast<float>(d.m.tx), static_cast<float>(d.m.ty),
                          static_cast<float>(d.m.a * p.w), static_cast<float>(d.m.d * p.h)};
        SDL_RenderFillRectF(sdl, &r);
        continue;
      }
      if (!p.texture) upload(const_cast<Piece&>(p));
      SDL_Texture* tex = p.texture.get();
      if (tex == nullptr) continue;
      SDL_SetTextureAlphaMod(tex, alpha);
      SDL_SetTextureColorMod(tex, shade, shade, shade);
      if (alpha < 255) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
      if (std::abs(d.m.b) < 1e-9 && std::abs(d.m.c) < 1e-9) {
        const SDL_FRect dst{static_cast<float>(d.m.tx), static_cast<float>(d.m.ty),
                            static_cast<float>(d.m.a * p.w), static_cast<float>(d.m.d * p.h)};
        SDL_RenderCopyF(sdl, tex, nullptr, &dst);
      } else {
        SDL_Vertex v[4];
        const double corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
          double x, y;
          d.m.apply(corner[i][0] * p.w, corner[i][1] * p.h, x, y);
          v[i] = {{static_cast<float>(x), static_cast<float>(y)},
                  {shade, shade, shade, alpha},
                  {static_cast<float>(corner[i][0]), static_cast<float>(corner[i][1])}};
        }
        const int order[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(sdl, tex, v, 4, order, 6);
      }
      if (alpha < 255 && p.opaque) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    }
    SDL_RenderSetClipRect(sdl, nullptr);
    rects.push_back({0, 0, outW, outH});
  }

  bool measure(const Stage& stage, SDL_Surface* target) {
    int w = 0, h = 0;
    if (sdl != nullptr) {
      if (SDL_GetRendererOutputSize(sdl, &w, &h) != 0) return false;
    } else if (target != nullptr) {
      w = target->w, h = target->h;
    }
    if (w <= 0 || h <= 0) return false;
    if (w != outW || h != outH) {
      // What was kept under a changing part lay where the old size drew it, and may reach
      // past the new picture's edges.
      outW = w, outH = h;
      whole = true;
      backdrop.clear();
      turns.clear();
    }
    box = letterboxFor(outW, outH, stage.scene());
    scale = box.scale;
    clip = {static_cast<int>(box.left), static_cast<int>(box.top),
            static_cast<int>(box.left) + box.outputW(), static_cast<int>(box.top) + box.outputH()};
    if (!overlays) overlays.emplace(box.stageW, box.stageH);
    cache.setBudget(static_cast<size_t>(kBudgetScreens * static_cast<double>(clip.area()) * 4));
    // The turns of a spinning face kept: a screen's worth of pixels at the most.
    turns.setBudget(clip.area());
    return true;
  }

  const std::vector<SDL_Rect>& draw(Stage& stage, SDL_Surface* target, Deadline deadline) {
    const auto began = std::chrono::steady_clock::now();
    rects.clear();
    if (!measure(stage, target)) return rects;
    if (noticeDue()) saveFailedUntilUs = stage.nowUs() + kNoticeUs;
    cache.beginFrame(++frame);
    motion.follow(stage);
    build(stage);
    // A frame with all the time it wants (a screenshot) waits for every look it shows.
    for (int round = 0; deadline == Deadline::max() && round < 4 && cache.needing(); ++round) {
      cache.work(deadline, Need::Now, FirstPart::Anyway);
      build(stage);
    }
    // The frame kept from before a change of size is drawn from, when the frame has a deadline:
    // one without (a screenshot) is drawn whole.
    if (deadline == Deadline::max() || target == nullptr) kept.clear();
    const std::vector<PixelRect> areas = kept.held() ? changedSinceKept() : changedAreas();
    if (!areas.empty() || kept.held()) {
      if (sdl != nullptr)
        drawGpu();
      else if (target != nullptr)
        drawCpu(target, areas);
    }
    kept.clear();
    // Counted before the looks this frame lacks are painted, so that the next frame shows them.
    drawnPainted = cache.paintedCount();
    // Looks this frame lacks are painted while its time lasts, and shown in the next one. One
    // part of them is painted anyway while half the frame's time is left, or when it had none
    // to begin with, so what the screen waits for always gets on; a frame that used more has
    // changed so much that the next, drawing less, has the time.
    if (cache.needing()) {
      const auto budget = deadline - began;
      const bool early =
          budget.count() <= 0 || std::chrono::steady_clock::now() - began < budget / 2;
      cache.work(deadline, Need::Now, early ? FirstPart::Anyway : FirstPart::IfItFits);
    }
    whole = false;
    std::swap(items, previous);
    drawnChanges = stage.changes();
    drawnCaret = caretOn(stage);
    drawnBanner = bannerOn();
    drawnCover = coverOn();
    drawnNotice = noticeOn(stage);
    drewSinceAhead = true;
    cache.endFrame();
    return rects;
  }

  bool stale(const Stage& stage) const {
    return whole || stage.changes() != drawnChanges || cache.paintedCount() != drawnPainted ||
           cache.needing() || caretOn(stage) != drawnCaret || bannerOn() != drawnBanner ||
           coverOn() != drawnCover || noticeOn(stage) != drawnNotice || noticeDue() ||
           motion.moving(stage);
  }

  std::int64_t restUs(const Stage& stage) const {
    if (stale(stage)) return 0;
    std::int64_t at = stage.nowUs() + kLongestRestUs;
    if (stage.editing() != nullptr) at = std::min(at, (stage.nowUs() / kCaretUs + 1) * kCaretUs);
    if (noticeOn(stage)) at = std::min(at, saveFailedUntilUs);
    return std::max<std::int64_t>(0, at - stage.nowUs());
  }

  void keepFrame(SDL_Surface* picture) {
    // Only a whole frame this renderer drew on the CPU, at the picture's size.
    if (sdl != nullptr || picture == nullptr || whole || picture->w != outW || picture->h != outH ||
        clip.empty())
      return;
    const Uint32 format = picture->format->format;
    if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) return;
    if (SDL_MUSTLOCK(picture) && SDL_LockSurface(picture) != 0) return;
    kept.keep(static_cast<const std::uint32_t*>(picture->pixels), picture->pitch / 4, clip,
              stageToOutput());
    if (SDL_MUSTLOCK(picture)) SDL_UnlockSurface(picture);
  }

  // ---- painting ahead

  // Every view's look for its frame, and every frame of a view that has two (the faces of the
  // two modes) or whose frames differ only in their shapes (its lights), wherever it is and
  // whether or not it shows now: the views shown first, whose looks are kept longest, what they
  // show now and next (the lights' coming frames) before their other frames (a face of the other
  // mode, asked for once the views shown are walked), then the others. A frame entered lately may
  // soon give way to another (a card shuffled while the wheel turns): only the layers all its
  // frames share are wanted until it settles.
  enum class Shown { Now, Not };
  struct Later {
    const FrameView* view;
    const nlohmann::json* look;
    int frame;
    std::string field;
    Affine d;
    Layered layered;
  };
  std::vector<Later> later;
  void askAhead(const FrameView& view, const Affine& parent, const Stage& stage, Shown pass) {
    if (!view.created()) return;
    const Affine m = parent * Affine::translate(view.x(), view.y()) *
                     Affine::rotation(view.placedRotation()) * Affine::scaling(view.scaleX(), 1);
    const nlohmann::json& look = view.spec().look.items();
    if (look.is_array() && !look.empty() && std::abs(m.a * m.d - m.b * m.c) > 1e-12 &&
        view.visibleInTree() == (pass == Shown::Now)) {
      const Affine d = m * Affine::scaling(1 / scale, 1 / scale);
      const bool shapes = view.frameCount() > 2 && cache.shapesByFrame(look);
      const bool every = view.frameCount() <= 2 || shapes;
      // A shown view's frames of shapes are what it shows next, wanted before anything ahead.
      const Need need = shapes && view.visibleInTree() ? Need::Soon : Need::Ahead;
      const bool settled =
          every || static_cast<std::int64_t>(stage.tickCount() -
                                             std::min(stage.tickCount(), view.enteredInTick())) *
                           1'000'000 / stage.ticksPerSecond() >=
                       kSettledFrameUs;
      const std::string field = view.isTextField() ? view.text() : std::string();
      // Besides the frame it shows, one it settled on before, and while it plays, the next few
      // and those it played.
      int before = 0, coming = 0;
      const std::vector<int>* played = nullptr;
      if (!every) {
        Lately& seen = lately[&view];
        if (settled && seen.settled[0] != view.frame())
          seen.settled = {view.frame(), seen.settled[0]};
        before = seen.settled[seen.settled[0] == view.frame() ? 1 : 0];
        if (view.running()) {
          coming = kComingFrames;
          played = &seen.played;
        } else {
          seen.played.clear();
        }
      }
      for (int f = 1; f <= view.frameCount(); ++f) {
        const int after = (f - view.frame() + view.frameCount()) % view.frameCount();
        const bool playing =
            (after > 0 && after <= coming) ||
            (played && std::find(played->begin(), played->end(), f) != played->end());
        if (f != view.frame() && f != before && !playing && !every) continue;
        const Layered layered = f == view.frame() && !settled ? Layered::Shared : Layered::Every;
        const Need asked = playing && view.visibleInTree() ? Need::Soon : need;
        if (pass == Shown::Now && f != view.frame() && asked == Need::Ahead)
          later.push_back({&view, &look, f, field, d, layered});
        else
          askFor(view, look, f, field, d, asked, layered);
      }
    }
    for (const auto& child : view.children())
      if (view.parent() != nullptr || stillToCome(*child, view)) askAhead(*child, m, stage, pass);
  }

  // The root's frames are the game's screens, which only go forward: what only a screen left
  // behind shows (the start screen's button) is not wanted again.
  static bool stillToCome(const FrameView& child, const FrameView& root) {
    for (int f = root.frame(); f <= root.frameCount(); ++f)
      if (child.presentOn(f)) return true;
    return false;
  }

  bool workAhead(Stage& stage, Deadline deadline) {
    if (scale <= 0) return false;
    const bool moved = stage.changes() != aheadChanges || scale != aheadScale;
    // A frame that drew with little of its time left leaves the walk to the next.
    const bool room = !drewSinceAhead || deadline == Deadline::max() ||
                      std::chrono::steady_clock::now() + kWalkRoom <= deadline;
    if (moved && room && stage.nowUs() - aheadAtUs >= kAheadWalkUs) {
      cache.beginWalk();
      aheadChanges = stage.changes();
      aheadScale = scale;
      aheadAtUs = stage.nowUs();
      const Affine at = Affine::translate(box.left, box.top) * Affine::scaling(scale, scale);
      later.clear();
      askAhead(stage.root(), at, stage, Shown::Now);
      for (const Later& l : later)
        askFor(*l.view, *l.look, l.frame, l.field, l.d, Need::Ahead, l.layered);
      cache.beginHiddenViews();
      askAhead(stage.root(), at, stage, Shown::Not);
      cache.endWalk();
    }
    // A frame that drew nothing has all its time for this: one part begins anyway, so that a
    // part longer than a busy frame's time is painted all the same and the cache comes to rest.
    const FirstPart first =
        std::exchange(drewSinceAhead, false) ? FirstPart::IfItFits : FirstPart::Anyway;
    return cache.work(deadline, Need::Ahead, first) || moved;
  }
};

Renderer::Renderer(const GameTexts& texts, FontFiles fonts)
    : impl_(std::make_unique<Impl>(nullptr, texts, fonts)) {
  IMG_Init(IMG_INIT_PNG);
}

Renderer::Renderer(SDL_Renderer* sdl, const GameTexts& texts, FontFiles fonts)
    : impl_(std::make_unique<Impl>(sdl, texts, fonts)) {
  IMG_Init(IMG_INIT_PNG);
}

Renderer::~Renderer() = default;

void Renderer::showAds(const AdService* ads) {
  impl_->ads = ads;
}

void Renderer::showSaveFailures(const WriteFailures* failures) {
  impl_->saves = failures;
}

void Renderer::follow(const Stage& stage) {
  impl_->motion.follow(stage);
}

bool Renderer::stale(const Stage& stage) const {
  return impl_->stale(stage);
}

std::int64_t Renderer::restUs(const Stage& stage) const {
  return impl_->restUs(stage);
}

const std::vector<SDL_Rect>& Renderer::draw(Stage& stage, SDL_Surface* target, Deadline deadline) {
  return impl_->draw(stage, target, deadline);
}

bool Renderer::workAhead(Stage& stage, Deadline deadline) {
  return impl_->workAhead(stage, deadline);
}

void Renderer::invalidate() {
  impl_->whole = true;
}

void Renderer::keepFrame(SDL_Surface* picture) {
  impl_->keepFrame(picture);
}

void Renderer::forget() {
  impl_->kept.clear();
  impl_->cache.clear();
  impl_->backdrop.clear();
  impl_->turns.clear();
  impl_->previous.clear();
  impl_->whole = true;
}

size_t Renderer::paintedBytes() const {
  return impl_->cache.bytes();
}

size_t Renderer::paintedBytesInMemory() const {
  return impl_->cache.bytesInMemory();
}

std::uint64_t Renderer::layersWaitedFor() const {
  return impl_->cache.waitedFor();
}

Letterbox letterboxFor(int outW, int outH, const Scene& scene) {
  return Letterbox::fit(std::max(1, outW), std::max(1, outH), scene.width > 0 ? scene.width : 720,
                        scene.height > 0 ? scene.height : 1280);
}

bool writeScreenshot(SDL_Surface* picture, const std::string& file) {
  if (picture == nullptr) return false;
  SDL_Surface* shot = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGB24, 0);
  if (!shot) return false;
  const bool ok = IMG_SavePNG(shot, file.c_str()) == 0;
  SDL_FreeSurface(shot);
  return ok;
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
