
#include <algorithm>
#include <utility>

#include "app/stage.hpp"
#include "draw/renderer_impl.hpp"

namespace roleta {

namespace {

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

}  // namespace

// A view playing its frames, as it is drawn: the frame is kept among those it played, and its
// next few are asked for at once, so that a box that has just begun to play does not wait for
// them a frame at a time until the next walk. A view of shapes by frame (the lights) has
// every frame wanted anyway.
void Renderer::Impl::played(const FrameView& view, const nlohmann::json& look, const Affine& m) {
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
void Renderer::Impl::askFor(const FrameView& view, const nlohmann::json& look, int f,
                            const std::string& field, const Affine& d, Need need, Layered layered) {
  if (!cache.ready(look, f, field, scale, layered))
    cache.find(view, look, f, field, scale, placeOf(d), need, found, layered);
}

void Renderer::Impl::askAhead(const FrameView& view, const Affine& parent, const Stage& stage,
                              Shown pass) {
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
bool Renderer::Impl::stillToCome(const FrameView& child, const FrameView& root) {
  for (int f = root.frame(); f <= root.frameCount(); ++f)
    if (child.presentOn(f)) return true;
  return false;
}

bool Renderer::Impl::workAhead(Stage& stage, Deadline deadline) {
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

}  // namespace roleta
