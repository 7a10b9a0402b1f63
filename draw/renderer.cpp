#include "draw/renderer.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/elements.hpp"
#include "app/scene.hpp"
#include "app/stage.hpp"
#include "app/texts.hpp"
#include "draw/pixels.hpp"
#include "draw/renderer_impl.hpp"

namespace roleta {

namespace {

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

}  // namespace

std::string Renderer::Impl::fieldOf(const FrameView& view, const Stage& stage) const {
  if (!view.isTextField()) return {};
  return &view == stage.editing() && caretOn(stage) ? view.text() + "|" : view.text();
}

LookCache::Place Renderer::Impl::placeOf(const Affine& d) const {
  LookCache::Place place;
  place.atX = d.tx;
  place.atY = d.ty;
  place.upright = d.upright();
  if (place.upright)
    place.visible =
        boundsOf(d.inverse() * Affine::translate(clip.x0, clip.y0), clip.width(), clip.height());
  return place;
}

void Renderer::Impl::add(const Piece& p, const Affine& d, Tint tint) {
  Affine m = d * p.placed();
  // Unscaled and unturned, a piece lands on whole pixels and is copied as it is.
  if (std::abs(m.a - 1) < 1e-9 && std::abs(m.d - 1) < 1e-9 && std::abs(m.b) < 1e-9 &&
      std::abs(m.c) < 1e-9)
    m = Affine::translate(std::round(m.tx), std::round(m.ty));
  // Enlarged at last, a piece's edge is softer by a little.
  const int soft = enlargedTurn(m) ? kEnlargedSoftening : 0;
  PixelRect bounds = boundsOf(m, p.w, p.h);
  bounds = PixelRect{bounds.x0 - soft, bounds.y0 - soft, bounds.x1 + soft, bounds.y1 + soft} & clip;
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
bool Renderer::Impl::addLook(const FrameView& view, const nlohmann::json& look, const Affine& m,
                             Tint tint, const Stage& stage, bool shown) {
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
void Renderer::Impl::walk(const FrameView& view, const Affine& parent, Tint tint,
                          const Stage& stage, const FrameView* bannerView, bool shown) {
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

// The count of the view whose piece is the last to cover the whole stage, opaque; 0 for none.
int Renderer::Impl::lastCover() const {
  for (size_t i = items.size(); i-- > 0;) {
    const Drawn& d = items[i];
    if ((d.bounds & clip) == clip && d.tint.none() && d.piece->opaque &&
        ((!d.piece->canvas && !d.piece->texture) || wholeShift(d.m)))
      return ordinals[i];
  }
  return 0;
}

void Renderer::Impl::build(Stage& stage) {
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
