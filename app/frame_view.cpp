/*
 * Runs each element of the scene tree as a small timeline of frames. Go-tos and ticks both end in
 * enter, which changes the frame and runs that frame's entry action; a go-to an element makes from
 * its own action waits in pending_ until that action is over. Setters tell the stage before they
 * write, and stay silent when the value is the same. Lookups and visibility tests walk the tree
 * through children_ and parent_.
 */
#include "app/frame_view.hpp"

#include <algorithm>

#include "app/scene.hpp"
#include "app/stage.hpp"

namespace roleta {

FrameView::FrameView(Stage& stage, FrameView* parent, const ViewSpec& spec)
    : stage_(stage),
      parent_(parent),
      spec_(spec),
      name_(spec.name),
      kind_(spec.kind),
      frames_(std::max(1, spec.frames)),
      running_(spec.start == Play::Run),
      shown_(spec.shown),
      x_(spec.x),
      y_(spec.y),
      rotation_(spec.rotation),
      scaleX_(spec.scaleX),
      textField_(spec.text.has_value()),
      text_(spec.text.value_or("")),
      layoutText_(text_),
      hit_(spec.hit),
      entry_(static_cast<size_t>(frames_)) {
  // Indexed by the parent's frame number itself, so slot 0 is spare: a parent of 3 frames and a
  // spec.on of 1 and 3 give 0, 1, 0, 1. An empty table means present on every frame.
  if (!spec.on.empty() && parent != nullptr) {
    presentOn_.assign(static_cast<size_t>(parent->frames_) + 1, 0);
    for (int f : spec.on) presentOn_[static_cast<size_t>(f)] = 1;
  }
  children_.reserve(spec.children.size());
  canAdvance_ = frames_ > 1;
  for (const ViewSpec& c : spec.children) {
    children_.push_back(std::make_unique<FrameView>(stage, this, c));
    // True when this element or one anywhere below it has more than one frame; the child's
    // constructor has already settled its own subtree.
    canAdvance_ = canAdvance_ || children_.back()->canAdvance_;
  }
}

std::string FrameView::path() const {
  return spec_.path;
}

double FrameView::placedRotation() const {
  if (spec_.turn.empty() || parent_ == nullptr) return rotation_;
  return rotation_ + spec_.turn[static_cast<size_t>(parent_->frame_ - 1)];
}

void FrameView::setText(std::string_view t) {
  if (text_ == t) return;
  stage_.changing(*this);
  text_.assign(t);
  ++textVersion_;
}

void FrameView::setShown(bool shown) {
  if (shown_ == shown) return;
  stage_.changing(*this);
  shown_ = shown;
}

void FrameView::changeTo(double& field, double v) {
  if (field == v) return;
  stage_.changing(*this);
  field = v;
}

// The layout text is replaced even when the shown text already equals t and setText returns early.
void FrameView::setLayoutText(std::string_view t) {
  layoutText_.assign(t);
  setText(t);
}

void FrameView::onEnter(int frame, Action action) {
  if (frame < 1 || frame > frames_) return;
  entry_[static_cast<size_t>(frame - 1)] = std::move(action);
}

void FrameView::gotoFrame(int n, Play play) {
  request({PendingGoto::Kind::To, n, play});
}
void FrameView::nextFrame() {
  request({PendingGoto::Kind::Next, 0, Play::Hold});
}
void FrameView::prevFrame() {
  request({PendingGoto::Kind::Prev, 0, Play::Hold});
}

// Only the innermost running action counts as the owner, so a go-to sent here by another element's
// action is applied at once.
void FrameView::request(PendingGoto g) {
  if (stage_.entryOwner() == this) {
    // Our own entry action is running: the go-to waits until it has returned.
    pending_.push_back(g);
    return;
  }
  apply(g);
}

void FrameView::apply(PendingGoto g) {
  int target = frame_;
  switch (g.kind) {
    case PendingGoto::Kind::To:
      target = std::clamp(g.frame, 1, frames_);
      break;
    case PendingGoto::Kind::Next:
      target = std::min(frame_ + 1, frames_);
      break;
    case PendingGoto::Kind::Prev:
      target = std::max(frame_ - 1, 1);
      break;
  }
  // Set before entering, because entering can run further go-tos on this element, and the play
  // state of the last one must stand. A go-to to the current frame changes only this.
  running_ = g.play == Play::Run;
  if (target != frame_) enter(target);
}

void FrameView::enter(int n) {
  stage_.changing(*this);
  frame_ = n;
  enteredInTick_ = stage_.currentTick();
  runEntryAction();
}

void FrameView::runEntryAction() {
  // Elements of a screen come to life before the screen's own entry action runs.
  if (parent_ == nullptr) stage_.rootEntered(frame_);
  const Action& action = entry_[static_cast<size_t>(frame_ - 1)];
  if (action) {
    // Actions nest when one sends another element to a new frame, so the outer owner is put back
    // afterwards.
    FrameView* outer = stage_.entryOwner();
    stage_.setEntryOwner(this);
    ++entriesRunning_;
    action();
    --entriesRunning_;
    stage_.setEntryOwner(outer);
  }
  // Go-tos our entry actions queued for us run once none of them is running any more, one after
  // the other; any that their own entry actions queue join the back of the same queue, so
  // deferred calls never nest. A vector walked by index keeps its room between turns, so going
  // round the wheel allocates nothing.
  if (entriesRunning_ > 0 || draining_) return;
  draining_ = true;
  // If frame 1's action asks for frame 3 and then the next frame, frame 3 is entered first, then
  // 4. The size is read anew each round and the entry copied, since apply can grow pending_.
  for (size_t next = 0; next < pending_.size(); ++next) apply(PendingGoto(pending_[next]));
  pending_.clear();
  draining_ = false;
}

void FrameView::runCreationEntry() {
  runEntryAction();
}

// An element that entered a frame during this tick keeps it until a later one. The last frame
// wraps to 1.
void FrameView::advance() {
  if (!running_ || frames_ == 1 || enteredInTick_ == stage_.currentTick()) return;
  enter(frame_ == frames_ ? 1 : frame_ + 1);
}

namespace {
void unbindFrom(std::vector<NamedAction>& list, std::string_view name) {
  std::erase_if(list, [&](const NamedAction& b) { return b.name == name; });
}
}  // namespace

void FrameView::unbindTap(std::string_view name) {
  unbindFrom(taps_, name);
}
void FrameView::unbindLeave(std::string_view name) {
  unbindFrom(leaves_, name);
}

FrameView* FrameView::child(std::string_view name) const {
  for (const auto& c : children_)
    if (!c->name_.empty() && c->name_ == name) return c.get();
  return nullptr;
}

// An empty path gives this element, and empty steps are skipped, so "a//b" finds the same as
// "a/b".
FrameView* FrameView::find(std::string_view path) {
  FrameView* v = this;
  while (!path.empty() && v != nullptr) {
    size_t slash = path.find('/');
    std::string_view step = path.substr(0, slash);
    if (!step.empty()) v = v->child(step);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return v;
}

bool FrameView::presentOn(int parentFrame) const {
  return presentOn_.empty() ||
         (parentFrame >= 0 && static_cast<size_t>(parentFrame) < presentOn_.size() &&
          presentOn_[static_cast<size_t>(parentFrame)] != 0);
}

bool FrameView::present() const {
  return parent_ == nullptr || presentOn(parent_->frame_);
}

bool FrameView::visibleInTree() const {
  for (const FrameView* v = this; v != nullptr; v = v->parent_)
    if (!v->shown_ || !v->present()) return false;
  return true;
}

}  // namespace roleta
