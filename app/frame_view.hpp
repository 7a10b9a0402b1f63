// FrameView is the one kind of element the game is made of: a picture with numbered frames,
// a current frame, a running flag and a shown flag, a place in its parent and children drawn in
// order, last on top. All game logic hangs off views as entry actions of frames, tap handlers and
// leave handlers, each bound by name.
//
// Promises:
// - Entering a frame runs its entry action every time, however it is reached; a go-to the frame
//   the view is already on enters nothing and only sets it held or running.
// - A go-to first sets held or running, then enters the frame, so an entry action that holds or
//   runs its own view has the last word.
// - A go-to (or next/previous frame) that an entry action issues to its own view is queued and
//   runs when that entry action returns; every other go-to enters its frame at once.
// - Binding a name that is already bound has no effect; the view keeps the first binding.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace roleta {

class Stage;
struct ViewSpec;

using Action = std::function<void()>;

enum class Play { Hold, Run };

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
  bool contains(double px, double py) const {
    return px >= x && px < x + w && py >= y && py < y + h;
  }
};

struct NamedAction {
  std::string name;
  Action fn;
};

class FrameView {
 public:
  FrameView(Stage& stage, FrameView* parent, const ViewSpec& spec);
  FrameView(const FrameView&) = delete;
  FrameView& operator=(const FrameView&) = delete;

  const std::string& name() const { return name_; }
  const std::string& kind() const { return kind_; }
  const ViewSpec& spec() const { return spec_; }
  FrameView* parent() const { return parent_; }
  Stage& stage() const { return stage_; }
  std::string path() const;

  int frame() const { return frame_; }
  int frameCount() const { return frames_; }
  bool running() const { return running_; }
  bool shown() const { return shown_; }

  // Frame operations. Frames outside 1..frameCount are clamped.
  void gotoFrame(int n, Play play);
  void gotoAndStop(int n) { gotoFrame(n, Play::Hold); }
  void gotoAndPlay(int n) { gotoFrame(n, Play::Run); }
  void hold() { running_ = false; }
  void run() { running_ = true; }
  void nextFrame();  // one frame on and hold; stays on the last frame
  void prevFrame();  // one frame back and hold; stays on frame 1

  void show() { setShown(true); }
  void hide() { setShown(false); }

  double x() const { return x_; }
  double y() const { return y_; }
  double rotation() const { return rotation_; }
  double scaleX() const { return scaleX_; }
  // The rotation as drawn: the rotation plus the turn the scene gives for the parent's frame.
  double placedRotation() const;
  void setX(double v) { changeTo(x_, v); }
  void setY(double v) { changeTo(y_, v); }
  void setRotation(double degrees) { changeTo(rotation_, degrees); }
  void setScaleX(double v) { changeTo(scaleX_, v); }

  // Text of a text field (read-only or editable); empty for other views.
  bool isTextField() const { return textField_; }
  const std::string& text() const { return text_; }
  void setText(std::string_view t);
  // Bumped whenever the text really changes, so a renderer can keep what it drew.
  unsigned textVersion() const { return textVersion_; }
  // The text the layout gives the field (in the players' language), shown while nothing else
  // is; setting it shows it.
  const std::string& layoutText() const { return layoutText_; }
  void setLayoutText(std::string_view t);

  // The entry action of a frame. Setting it again replaces it.
  void onEnter(int frame, Action action);

  // The handler is made only when the name is not bound yet, so binding again costs nothing.
  template <class F>
  void bindTap(std::string_view name, F&& fn) {
    bindInto(taps_, name, std::forward<F>(fn));
  }
  void unbindTap(std::string_view name);
  template <class F>
  void bindLeave(std::string_view name, F&& fn) {
    bindInto(leaves_, name, std::forward<F>(fn));
  }
  void unbindLeave(std::string_view name);
  const std::vector<NamedAction>& taps() const { return taps_; }
  const std::vector<NamedAction>& leaves() const { return leaves_; }

  const std::vector<std::unique_ptr<FrameView>>& children() const { return children_; }
  FrameView* child(std::string_view name) const;
  // Names from this view down joined by '/'; empty path names this view.
  FrameView* find(std::string_view path);

  // Whether this view is present on its parent's current frame (a root is always present).
  bool present() const;
  bool presentOn(int parentFrame) const;
  // Shown and present, and so is every view that contains it.
  bool visibleInTree() const;
  const std::optional<Rect>& hitArea() const { return hit_; }

  // Called by the stage.
  // A running view moves one frame on, wrapping to frame 1, unless a go-to has already moved it
  // during this display tick.
  void advance();
  void runCreationEntry();  // the frame-1 entry action a view runs when it comes to life
  bool created() const { return created_; }
  // The display tick it last entered a frame in.
  std::uint64_t enteredInTick() const { return enteredInTick_; }
  // What may be drawn of it: a display tick that leaves it so, however it went on the way, has
  // not changed it.
  struct Showing {
    int frame;
    bool shown;
    double x, y, rotation, scaleX;
    unsigned textVersion;
    bool operator==(const Showing&) const = default;
  };
  Showing showing() const { return {frame_, shown_, x_, y_, rotation_, scaleX_, textVersion_}; }
  // True the first time it is asked for a tick, so the stage notes each view once a tick.
  bool firstNoteIn(std::uint64_t tick) { return std::exchange(notedIn_, tick) != tick; }
  // A tick that entered its frame again and left every view as it found it entered nothing.
  void restoreEnteredInTick(std::uint64_t tick) { enteredInTick_ = tick; }
  // Whether this view or one inside it has more than one frame, so that running moves it.
  bool canAdvance() const { return canAdvance_; }
  void markCreated() { created_ = true; }

 private:
  struct PendingGoto {
    enum class Kind { To, Next, Prev } kind;
    int frame;
    Play play;
  };
  template <class F>
  static void bindInto(std::vector<NamedAction>& list, std::string_view name, F&& fn) {
    for (const NamedAction& b : list)
      if (b.name == name) return;
    list.push_back({std::string(name), Action(std::forward<F>(fn))});
  }
  // What is drawn may change: the stage counts it, so a shell can skip an unchanged frame.
  void setShown(bool shown);
  void changeTo(double& field, double v);
  void request(PendingGoto g);
  void apply(PendingGoto g);
  void enter(int n);
  void runEntryAction();

  Stage& stage_;
  FrameView* parent_;
  const ViewSpec& spec_;
  std::string name_;
  std::string kind_;
  int frames_;
  int frame_ = 1;
  bool running_ = true;
  bool shown_ = true;
  bool created_ = false;
  bool canAdvance_ = false;
  std::uint64_t enteredInTick_ = 0;
  std::uint64_t notedIn_ = 0;
  double x_, y_, rotation_, scaleX_;
  bool textField_ = false;
  std::string text_;
  std::string layoutText_;
  unsigned textVersion_ = 0;
  std::optional<Rect> hit_;
  std::vector<char> presentOn_;  // by the parent's frame; empty: present on all
  std::vector<Action> entry_;    // index frame-1
  std::vector<NamedAction> taps_;
  std::vector<NamedAction> leaves_;
  std::vector<PendingGoto> pending_;
  bool draining_ = false;
  int entriesRunning_ = 0;
  std::vector<std::unique_ptr<FrameView>> children_;
};

}  // namespace roleta
