/*
 * Drives the view tree through display ticks and turns presses and typed text into handler calls.
 * tick() sets the stage time, runs due timers, advances views and runs the per-tick handlers, then
 * decides whether anything drawable differs from before. Changes reported through changing() and
 * touch() raise one counter, which tick() may set back and atRest() compares. A press keeps the
 * chain from the hit view up to the root, and a later press or leavePressed() takes the leave
 * handlers from it. Until start() has run, the root is neither hit nor advanced, since both walks
 * skip uncreated views.
 */
#include "app/stage.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/utf8.hpp"

namespace roleta {

// The period is at least 1 ms, so each tick moves the due time forward.
RepeatingTimer::RepeatingTimer(Stage& stage, std::string name, int periodMs, Action onTick)
    : stage_(stage),
      name_(std::move(name)),
      periodMs_(std::max(1, periodMs)),
      onTick_(std::move(onTick)) {}

void RepeatingTimer::start() {
  if (running_) return;
  running_ = true;
  // Counted from the stage time of the latest tick: at 60 ticks a second, a 100 ms timer started
  // at time 0 is due at 100000 us, which is the sixth tick.
  dueUs_ = stage_.nowUs() + std::int64_t{periodMs_} * 1000;
  // Settles ties between equal due times and lets runTimers() recognise a timer started during its
  // own step.
  startSeq_ = stage_.nextSeq();
}

void RepeatingTimer::stop() {
  running_ = false;
}

Stage::Stage(const Scene& scene, int ticksPerSecond)
    : scene_(scene),
      ticksPerSecond_(std::max(1, ticksPerSecond)),
      root_(std::make_unique<FrameView>(*this, nullptr, scene.root)) {
  dueNow_.reserve(32);
  // Every view reached from the root through named views only, by the path the scene gave it
  // when that is its parent's path and its name: names are unique among siblings, so it is the
  // view a walk by that path finds.
  if (!root_->spec().path.empty()) return;
  // Walks with an explicit stack; a child that fails the path check is not pushed, so nothing
  // below it is indexed either.
  std::vector<FrameView*> named{root_.get()};
  while (!named.empty()) {
    FrameView* v = named.back();
    named.pop_back();
    const std::string_view up = v->spec().path;
    // The key points into the scene's own string, so the scene must outlive the stage and keep its
    // paths unchanged.
    byPath_.emplace(up, v);
    for (const auto& c : v->children()) {
      const std::string_view path = c->spec().path, name = c->name();
      // The root's path is empty, so its children's paths have no slash: "roleta1" is 0 + 0 + 7
      // characters, and "roleta1/textos" below it is 7 + 1 + 6.
      const std::size_t slash = up.empty() ? 0 : 1;
      if (!name.empty() && path.size() == up.size() + slash + name.size() &&
          path.substr(0, up.size()) == up && (slash == 0 || path[up.size()] == '/') &&
          path.substr(up.size() + slash) == name)
        named.push_back(c.get());
    }
  }
}

FrameView* Stage::find(std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (auto it = byPath_.find(path); it != byPath_.end()) return it->second;
  return root_->find(path);
}

void Stage::start() {
  if (root_->created()) return;
  root_->markCreated();
  root_->runCreationEntry();
}

namespace {
// Marks the whole subtree, parents before children, whether or not each descendant is present on
// its parent's current frame.
void collectUncreated(FrameView& v, std::vector<FrameView*>& out) {
  v.markCreated();
  out.push_back(&v);
  for (const auto& c : v.children()) collectUncreated(*c, out);
}
}  // namespace

void Stage::rootEntered(int frame) {
  // The root's children come to life the first time the root enters a screen they are on; all of
  // that screen's new elements exist before any of their frame-1 entry actions runs.
  std::vector<FrameView*> born;
  for (const auto& c : root_->children())
    if (!c->created() && c->presentOn(frame)) collectUncreated(*c, born);
  // A second pass, so an entry action can already reach siblings and descendants that were
  // collected after its own view.
  for (FrameView* v : born) v->runCreationEntry();
}

// Time is worked out from the tick number, not summed, so rounding never builds up: at 60 ticks a
// second, tick 60 gives exactly 1000000 us, where sixty steps of 16666 would give 999960.
void Stage::tick() {
  // 1. input was handled as it arrived. 2. timers
  nowUs_ = static_cast<std::int64_t>(currentTick() * 1'000'000 /
                                     static_cast<std::uint64_t>(ticksPerSecond_));
  const std::uint64_t changesBefore = changes_;
  inTick_ = true;
  runTimers();
  // 3. running views
  advanceTree(*root_);
  // 4. per-tick handlers
  runTickHandlers();
  inTick_ = false;
  const bool same = !otherChangeInTick_ &&
                    std::all_of(changedInTick_.begin(), changedInTick_.end(),
                                [](const Before& b) { return b.view->showing() == b.showing; });
  // Everything changed was put back, so the count returns to its old value and each view gets back
  // the mark it had before its first change in this tick.
  if (same) {
    for (const Before& b : changedInTick_) b.view->restoreEnteredInTick(b.enteredInTick);
    changes_ = changesBefore;
  }
  changedInTick_.clear();
  otherChangeInTick_ = false;
  // Moves on only after all steps, because currentTick() must name this same tick for every
  // callback and for changing().
  ++tickCount_;
  // Input between ticks counts too: it changed what the tick worked on.
  const bool quiet = changes_ == changesAfterTick_ && !waiting();
  quietTicks_ = quiet ? std::min(quietTicks_ + 1, 2) : 0;
  changesAfterTick_ = changes_;
}

// Must be called before the view changes, because the state saved here is what tick() later
// compares with. Only the first note in a tick is kept; a later one would save a half-changed
// state.
void Stage::changing(FrameView& view) {
  ++changes_;
  if (inTick_ && view.firstNoteIn(currentTick()))
    changedInTick_.push_back({&view, view.showing(), view.enteredInTick()});
}

bool Stage::atRest() const {
  return quietTicks_ >= 2 && changes_ == changesAfterTick_ && !waiting();
}

// Handlers that run every tick don't count as waiting; otherwise a stage with one registered could
// never come to rest.
bool Stage::waiting() const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [](const RepeatingTimer& t) { return t.running_; }) ||
         std::any_of(ticks_.begin(), ticks_.end(),
                     [](const TickEntry& e) { return e.live && e.runs == Runs::Once; });
}

void Stage::passIdle(std::uint64_t n) {
  if (!atRest() || n == 0) return;
  tickCount_ += n;
  // The same formula as in tick(), so time after a sleep matches time after n real ticks. No timer
  // runs at rest, so none falls overdue by the jump.
  nowUs_ = static_cast<std::int64_t>(tickCount_ * 1'000'000 /
                                     static_cast<std::uint64_t>(ticksPerSecond_));
}

void Stage::runTimers() {
  dueNow_.clear();
  for (RepeatingTimer& t : timers_)
    if (t.running_ && t.dueUs_ <= nowUs_) dueNow_.push_back(&t);
  std::sort(dueNow_.begin(), dueNow_.end(), [](const RepeatingTimer* a, const RepeatingTimer* b) {
    return a->dueUs_ != b->dueUs_ ? a->dueUs_ < b->dueUs_ : a->startSeq_ < b->startSeq_;
  });
  // Each start takes a higher number than this, so a timer (re)started by a callback below is told
  // apart from those already running.
  const std::uint64_t stepSeq = seq_;
  for (RepeatingTimer* t : dueNow_) {
    // Stopped meanwhile, or stopped and started again during this step: not this tick.
    if (!t->running_ || t->startSeq_ > stepSeq) continue;
    // Moved on before the callback, so a callback that stops and restarts its timer keeps the
    // fresh due time. Only one period is added: a 10 ms timer first ticks at 16666 us and is then
    // due at 20000.
    t->dueUs_ += std::int64_t{t->periodMs_} * 1000;
    ++t->tickCount_;
    t->onTick_();
  }
}

// The parent moves first, so each child's presence is judged on the frame the parent has just
// reached. A view that fails the check holds back its whole subtree.
void Stage::advanceTree(FrameView& view) {
  if (!view.canAdvance() || !view.created() || !view.present()) return;
  view.advance();
  // The children list never changes after the tree is built, so walking it is safe.
  for (const auto& c : view.children()) advanceTree(*c);
}

void Stage::runTickHandlers() {
  // Fixing the count here leaves handlers added during the walk for the next tick.
  const size_t n = ticks_.size();
  for (size_t i = 0; i < n; ++i) {
    // A deque keeps references while handlers append to it.
    TickEntry& e = ticks_[i];
    if (!e.live) continue;
    if (e.runs == Runs::Once) {
      // Cleared before the call, so a one-time handler can register its own name again for the
      // next tick; addTick() would otherwise find it still live.
      e.live = false;
      ticksDirty_ = true;
    }
    e.fn();
  }
  if (ticksDirty_) {
    // Entries are only marked dead elsewhere, so a handler that unregisters itself is not
    // destroyed while it runs.
    std::erase_if(ticks_, [](const TickEntry& e) { return !e.live; });
    ticksDirty_ = false;
  }
}

// The timer starts stopped. The reference stays valid as long as the stage, since timers are only
// ever appended to the deque.
RepeatingTimer& Stage::createTimer(std::string name, int periodMs, Action onTick) {
  return timers_.emplace_back(*this, std::move(name), periodMs, std::move(onTick));
}

RepeatingTimer* Stage::findTimer(std::string_view name) {
  for (RepeatingTimer& t : timers_)
    if (t.name() == name) return &t;
  return nullptr;
}

// A live entry of the same name wins whole: the new function is dropped and the old mode stays, so
// nextTick() on an every-tick name leaves that handler running every tick.
TickHandle Stage::addTick(std::string_view name, Action fn, Runs runs) {
  for (const TickEntry& e : ticks_)
    if (e.live && e.name == name) return TickHandle(this, e.id);
  ticks_.push_back({std::string(name), std::move(fn), true, runs, ++nextTickId_});
  return TickHandle(this, nextTickId_);
}

TickHandle Stage::registerTick(std::string_view name, Action fn) {
  return addTick(name, std::move(fn), Runs::EveryTick);
}

TickHandle Stage::nextTick(std::string_view name, Action fn) {
  return addTick(name, std::move(fn), Runs::Once);
}

void Stage::unregisterTick(std::string_view name) {
  for (TickEntry& e : ticks_)
    if (e.live && e.name == name) {
      e.live = false;
      ticksDirty_ = true;
    }
}

// Matching by id keeps an old handle from cancelling a later registration that reuses the name.
void Stage::cancelTick(std::uint64_t id) {
  for (TickEntry& e : ticks_)
    if (e.live && e.id == id) {
      e.live = false;
      ticksDirty_ = true;
    }
}

void TickHandle::cancel() {
  if (stage_ != nullptr) stage_->cancelTick(id_);
}

std::vector<std::string> Stage::tickNames() const {
  std::vector<std::string> names;
  for (const TickEntry& e : ticks_)
    if (e.live) names.push_back(e.name);
  return names;
}

bool Stage::tickRegistered(std::string_view name) const {
  return std::any_of(ticks_.begin(), ticks_.end(),
                     [&](const TickEntry& e) { return e.live && e.name == name; });
}

namespace {
// Maps a point from a view's parent coordinates into the view's own.
void toLocal(const FrameView& v, double& x, double& y) {
  // Undoes toParent() in reverse order: shift, rotation, then horizontal scale. With a view at
  // (100, 50), turned 90 degrees and scaleX 2, the point (100, 70) becomes (10, 0). A zero scale
  // skips the division.
  double dx = x - v.x(), dy = y - v.y();
  double a = -v.placedRotation() * std::numbers::pi / 180.0;
  double c = std::cos(a), s = std::sin(a);
  double lx = dx * c - dy * s, ly = dx * s + dy * c;
  x = v.scaleX() != 0 ? lx / v.scaleX() : lx;
  y = ly;
}
void toParent(const FrameView& v, double& x, double& y) {
  double a = v.placedRotation() * std::numbers::pi / 180.0;
  double c = std::cos(a), s = std::sin(a);
  double lx = x * v.scaleX(), ly = y;
  x = v.x() + lx * c - ly * s;
  y = v.y() + lx * s + ly * c;
}
}  // namespace

FrameView* Stage::hitIn(FrameView& view, double x, double y) {
  if (!view.created() || !view.shown() || !view.present()) return nullptr;
  toLocal(view, x, y);
  const auto& kids = view.children();
  // Later children are tried first, and all children before the view's own area, so a child
  // reaching outside its parent's area can still be hit.
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (FrameView* hit = hitIn(**it, x, y)) return hit;
  if (view.hitArea() && view.hitArea()->contains(x, y)) return &view;
  return nullptr;
}

FrameView* Stage::hitTest(double x, double y) {
  return hitIn(*root_, x, y);
}

std::vector<FrameView*> Stage::chainAt(double x, double y) {
  std::vector<FrameView*> chain;
  for (FrameView* v = hitTest(x, y); v != nullptr; v = v->parent()) chain.push_back(v);
  return chain;
}

void Stage::centreOf(const FrameView& view, double& x, double& y) const {
  x = 0;
  y = 0;
  if (view.hitArea()) {
    x = view.hitArea()->x + view.hitArea()->w / 2;
    y = view.hitArea()->y + view.hitArea()->h / 2;
  }
  // Starts with the view itself, because the hit area is in its own coordinates, and ends with the
  // root's placement.
  for (const FrameView* v = &view; v != nullptr; v = v->parent()) toParent(*v, x, y);
}

namespace {
// Copies the functions, so handlers may bind or unbind while the lists run.
std::vector<Action> snapshot(const std::vector<NamedAction>& list) {
  std::vector<Action> out;
  out.reserve(list.size());
  for (const NamedAction& b : list) out.push_back(b.fn);
  return out;
}
void runAll(const std::vector<std::vector<Action>>& lists) {
  for (const auto& list : lists)
    for (const Action& fn : list) fn();
}
}  // namespace

void Stage::press(double x, double y) {
  std::vector<FrameView*> chain = chainAt(x, y);
  // Views under the last press that this one misses are left first, as a touch screen sees it.
  std::vector<std::vector<Action>> leaving;
  for (FrameView* v : lastPressChain_)
    if (std::find(chain.begin(), chain.end(), v) == chain.end())
      leaving.push_back(snapshot(v->leaves()));
  // The chain, editing state and last press are all updated before any handler runs, so handlers
  // see the new press and a beginEditing() call from one is not overwritten.
  lastPressChain_ = chain;
  if (editing_ != nullptr && std::find(chain.begin(), chain.end(), editing_) == chain.end())
    editing_ = nullptr;
  if (!chain.empty() && chain.front()->isTextField() && chain.front()->spec().editable)
    editing_ = chain.front();
  typingReplaces_ = editing_ != nullptr && editing_->text() == editing_->layoutText();
  const auto button = std::find_if(chain.begin(), chain.end(),
                                   [](const FrameView* v) { return !v->taps().empty(); });
  lastPress_ = {button == chain.end() ? nullptr : *button, nowUs_};
  touch();
  runAll(leaving);
  // Every view in the chain runs the handlers that were bound when the tap arrived.
  std::vector<std::vector<Action>> tapping;
  tapping.reserve(chain.size());
  // Gathered after the leave handlers ran, so a tap bound by one of those runs in this press.
  // Order is from the innermost view out to the root.
  for (FrameView* v : chain) tapping.push_back(snapshot(v->taps()));
  runAll(tapping);
}

void Stage::leavePressed() {
  std::vector<std::vector<Action>> leaving;
  for (FrameView* v : lastPressChain_) leaving.push_back(snapshot(v->leaves()));
  // Emptied before the handlers run, so a nested call does not run them a second time.
  lastPressChain_.clear();
  if (editing_ != nullptr) touch();
  editing_ = nullptr;
  typingReplaces_ = false;
  runAll(leaving);
}

void Stage::beginEditing(FrameView& field) {
  if (!field.isTextField() || !field.spec().editable) return;
  editing_ = &field;
  typingReplaces_ = field.text() == field.layoutText();
  // Joining the chain is what makes the next press elsewhere run this field's leave handlers; the
  // check avoids running them twice.
  if (std::find(lastPressChain_.begin(), lastPressChain_.end(), &field) == lastPressChain_.end())
    lastPressChain_.insert(lastPressChain_.begin(), &field);
  touch();
}

namespace {
size_t characters(std::string_view utf8) {
  // Counts every byte that does not continue a UTF-8 sequence, so "é", two bytes long, counts as
  // one.
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}
}  // namespace

void Stage::typeText(std::string_view utf8) {
  // Input that is not well-formed UTF-8 is refused whole, so no field ever holds a broken text.
  if (editing_ == nullptr || utf8.empty() || !validUtf8(utf8)) return;
  // Input that would not fit is refused whole, never cut inside a character.
  const std::string_view kept = typingReplaces_ ? std::string_view{} : editing_->text();
  const int limit = editing_->spec().maxChars;
  if (limit > 0 && characters(kept) + characters(utf8) > static_cast<size_t>(limit)) return;
  editing_->setText(std::string(kept) + std::string(utf8));
  typingReplaces_ = false;
}

void Stage::backspace() {
  if (editing_ == nullptr || editing_->text().empty()) return;
  // An untouched layout text goes in one stroke; after that, typing appends.
  if (typingReplaces_) {
    typingReplaces_ = false;
    return editing_->setText("");
  }
  std::string t = editing_->text();
  t.erase(lastCharacterStart(t));
  editing_->setText(t);
}

}  // namespace roleta
