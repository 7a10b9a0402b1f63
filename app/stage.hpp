// The Stage owns the view tree, stage time, the repeating timers and the per-tick handlers, and
// runs the display tick. It never reads a real clock: whoever drives it says when a tick happens.
//
// One display tick, always in this order:
//   1. input that arrived since the last tick, in arrival order (presses, leaving a field,
//      typed text); the shell hands each in as it arrives, before the tick runs;
//   2. stage time moves one step on; every running timer whose due time has come ticks once, in
//      order of due time (ties: the one started first); a timer started during this step first
//      ticks in a later display tick;
//   3. running views advance one frame, depth first in tree order, a parent before its children;
//      a view that a go-to already moved during this tick (steps 1 and 2) is not moved again, so
//      no view moves more than one frame a tick by running (see advance());
//   4. per-tick handlers run in registration order; one registered during this step first runs
//      on the next tick;
//   5. the shell draws the frame (not the stage's business).
// Lists are never changed while they are walked: timers and handlers are snapshotted or marked
// and purged after the walk.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/frame_view.hpp"
#include "app/scene.hpp"

namespace roleta {

class Stage;

// A per-tick handler's registration: cancel() unregisters it, as unregisterTick does by name.
// A default handle, or one whose handler is gone, cancels nothing.
class TickHandle {
 public:
  TickHandle() = default;
  void cancel();

 private:
  friend class Stage;
  TickHandle(Stage* stage, std::uint64_t id) : stage_(stage), id_(id) {}
  Stage* stage_ = nullptr;
  std::uint64_t id_ = 0;
};

// A repeating timer with a period in milliseconds. It is first due one period after it is started
// and then every period after its last due time, so a late timer keeps its place in the queue.
class RepeatingTimer {
 public:
  RepeatingTimer(Stage& stage, std::string name, int periodMs, Action onTick);
  const std::string& name() const { return name_; }
  int periodMs() const { return periodMs_; }
  bool running() const { return running_; }
  // How many times it has ticked since it was created.
  std::uint64_t tickCount() const { return tickCount_; }
  void start();  // no effect while running
  void stop();

 private:
  friend class Stage;
  Stage& stage_;
  std::string name_;
  int periodMs_;
  Action onTick_;
  bool running_ = false;
  std::int64_t dueUs_ = 0;
  std::uint64_t startSeq_ = 0;
  std::uint64_t tickCount_ = 0;
};

class Stage {
 public:
  static constexpr int kDefaultTicksPerSecond = 60;

  explicit Stage(const Scene& scene, int ticksPerSecond = kDefaultTicksPerSecond);
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  FrameView& root() { return *root_; }
  const Scene& scene() const { return scene_; }
  // A view by its path from the root ("roleta1/textos"); "" or "/" is the root. Views whose
  // path is all names are found in an index built once; any other path is walked.
  FrameView* find(std::string_view path);

  // Brings the root to life on frame 1, with the elements present there.
  void start();
  void tick();
  // At rest: the last two ticks changed nothing that may be drawn, and nothing is waiting to run
  // (no timer running, no one-time handler), and nothing has come in since. The per-tick handlers
  // are checks of the game's state, so while nothing comes in every further tick does nothing too,
  // and a shell may sleep until input comes and then pass over the ticks it slept through with
  // passIdle().
  bool atRest() const;
  // Stage time moves n ticks on at once, as n ticks at rest would move it; nothing runs.
  // Only while atRest().
  void passIdle(std::uint64_t n);
  std::int64_t nowUs() const { return nowUs_; }
  std::uint64_t tickCount() const { return tickCount_; }
  // The display tick that input and steps belong to now: input that arrives between two ticks
  // belongs to the next one.
  std::uint64_t currentTick() const { return tickCount_ + 1; }
  int ticksPerSecond() const { return ticksPerSecond_; }

  // Input is handed in between ticks and handled at once, in arrival order: that is step 1 of
  // the next tick. A press runs the leave handlers of the views it misses, then the taps.
  void press(double x, double y);
  // Editing ended without a press (Enter, focus lost): the views under the last press are left.
  void leavePressed();
  // Text editing: a press on an editable text field starts editing it; a press elsewhere or
  // endEditing() leaves it. A field that shows its layout text ("Player 1") takes what is typed
  // first in place of it, as a phone's field does with a placeholder.
  FrameView* editing() const { return editing_; }
  // Starts editing a field that a press elsewhere asked for (an edit button beside it): it is
  // left, and its leave handlers run, as if the press had been on it.
  void beginEditing(FrameView& field);
  void typeText(std::string_view utf8);
  void backspace();  // removes the last character a reader sees, a whole emoji too
  void endEditing() { leavePressed(); }
  // The button a press reached last (the innermost view under it with a tap bound) and the stage
  // time it came, so a renderer can show it pressed for a moment.
  struct Press {
    const FrameView* view = nullptr;
    std::int64_t atUs = 0;
  };
  const Press& lastPress() const { return lastPress_; }
  // Counts every change to what may be drawn: a frame entered, a view shown, hidden, moved or
  // turned, a text changed, editing moved, a press. A shell that sees the same count as at its
  // last frame need not draw again.
  // A display tick that leaves every view it changed as it found it (a result set again each
  // tick, through the pages before it) changes nothing: the count is as it was before the tick.
  std::uint64_t changes() const { return changes_; }
  void touch() {
    ++changes_;
    otherChangeInTick_ = otherChangeInTick_ || inTick_;
  }
  // A view is about to change what may be drawn of it.
  void changing(FrameView& view);
  // The innermost shown view whose hit area holds the point, or nullptr.
  FrameView* hitTest(double x, double y);
  // Stage coordinates of a view's hit-area centre (its origin when it has none).
  void centreOf(const FrameView& view, double& x, double& y) const;

  RepeatingTimer& createTimer(std::string name, int periodMs, Action onTick);
  RepeatingTimer* findTimer(std::string_view name);

  // Per-tick handlers run in registration order; registering a name that is registered already
  // has no effect (the handle then names the one in place).
  TickHandle registerTick(std::string_view name, Action fn);
  // A handler that runs once, on the next tick, and is then unregistered.
  TickHandle nextTick(std::string_view name, Action fn);
  void unregisterTick(std::string_view name);
  bool tickRegistered(std::string_view name) const;
  // Names of the registered handlers in the order they run, and the timers, for debugging.
  std::vector<std::string> tickNames() const;
  const std::deque<RepeatingTimer>& timers() const { return timers_; }

  // Called by FrameView.
  FrameView* entryOwner() const { return entryOwner_; }
  void setEntryOwner(FrameView* v) { entryOwner_ = v; }
  void rootEntered(int frame);
  std::uint64_t nextSeq() { return ++seq_; }

 private:
  friend class TickHandle;
  enum class Runs { EveryTick, Once };
  struct TickEntry {
    std::string name;
    Action fn;
    bool live;
    Runs runs;
    std::uint64_t id;
  };
  TickHandle addTick(std::string_view name, Action fn, Runs runs);
  void cancelTick(std::uint64_t id);
  void runTimers();
  void advanceTree(FrameView& view);
  void runTickHandlers();
  bool waiting() const;
  std::vector<FrameView*> chainAt(double x, double y);
  FrameView* hitIn(FrameView& view, double x, double y);

  const Scene& scene_;
  int ticksPerSecond_;
  std::unique_ptr<FrameView> root_;
  std::unordered_map<std::string_view, FrameView*> byPath_;  // keys are the scene's paths
  std::int64_t nowUs_ = 0;
  std::uint64_t tickCount_ = 0;
  std::uint64_t seq_ = 0;
  FrameView* entryOwner_ = nullptr;
  std::deque<RepeatingTimer> timers_;
  std::vector<RepeatingTimer*> dueNow_;
  std::deque<TickEntry> ticks_;
  bool ticksDirty_ = false;
  std::uint64_t nextTickId_ = 0;
  std::vector<FrameView*> lastPressChain_;
  FrameView* editing_ = nullptr;
  bool typingReplaces_ = false;  // the field being edited still shows its layout text
  Press lastPress_;
  std::uint64_t changes_ = 0;
  // Within a tick: the views it changed as they were before it, and whether anything else changed.
  struct Before {
    FrameView* view;
    FrameView::Showing showing;
    std::uint64_t enteredInTick;
  };
  std::vector<Before> changedInTick_;
  bool inTick_ = false;
  bool otherChangeInTick_ = false;
  std::uint64_t changesAfterTick_ = ~std::uint64_t{0};
  int quietTicks_ = 0;
};

}  // namespace roleta
