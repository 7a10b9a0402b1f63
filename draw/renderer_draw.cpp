
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/scene.hpp"
#include "app/stage.hpp"
#include "draw/pixels.hpp"
#include "draw/renderer_impl.hpp"

namespace roleta {

namespace {

constexpr std::uint32_t kBars = 0x1a0b2e;
// Painted pieces are kept while they fit in this many screens' worth of pixels.
constexpr double kBudgetScreens = 5;
// The notice that something could not be saved shows this long, once.
constexpr std::int64_t kNoticeUs = 4'000'000;

SDL_Rect sdlRect(const PixelRect& r) {
  return {r.x0, r.y0, r.width(), r.height()};
}

}  // namespace

// The parts of the output that differ from the last frame; changed[i] comes to tell whether
// items[i] is new. A piece that stayed lies where it lay, or up to offBy pixels from there.
std::vector<PixelRect> Renderer::Impl::changedAreas(double offBy) {
  if (whole) {
    changed.assign(items.size(), 1);
    return {PixelRect{0, 0, outW, outH}};
  }
  return roleta::changedAreas(items, previous, clip, offBy, changed, parts);
}

// The first frame at a new size, drawn from the frame kept before: the parts of the output
// that differ from that frame scaled, where the pieces of the frame before lie now.
std::vector<PixelRect> Renderer::Impl::changedSinceKept() {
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

void Renderer::Impl::drawCpu(SDL_Surface* target, const std::vector<PixelRect>& areas) {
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
  const auto largest = std::max_element(
      areas.begin(), areas.end(), [](const auto& a, const auto& b) { return a.area() < b.area(); });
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

void Renderer::Impl::upload(Piece& p) {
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

void Renderer::Impl::drawGpu() {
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

bool Renderer::Impl::measure(const Stage& stage, SDL_Surface* target) {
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

const std::vector<SDL_Rect>& Renderer::Impl::draw(Stage& stage, SDL_Surface* target,
                                                  Deadline deadline) {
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
    const bool early = budget.count() <= 0 || std::chrono::steady_clock::now() - began < budget / 2;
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

bool Renderer::Impl::stale(const Stage& stage) const {
  return whole || stage.changes() != drawnChanges || cache.paintedCount() != drawnPainted ||
         cache.needing() || caretOn(stage) != drawnCaret || bannerOn() != drawnBanner ||
         coverOn() != drawnCover || noticeOn(stage) != drawnNotice || noticeDue() ||
         motion.moving(stage);
}

std::int64_t Renderer::Impl::restUs(const Stage& stage) const {
  if (stale(stage)) return 0;
  std::int64_t at = stage.nowUs() + kLongestRestUs;
  if (stage.editing() != nullptr) at = std::min(at, (stage.nowUs() / kCaretUs + 1) * kCaretUs);
  if (noticeOn(stage)) at = std::min(at, saveFailedUntilUs);
  return std::max<std::int64_t>(0, at - stage.nowUs());
}

void Renderer::Impl::keepFrame(SDL_Surface* picture) {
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

}  // namespace roleta
