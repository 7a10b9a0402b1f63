// The spin controller drives the main wheel through a spin: a free spin while the players wait,
// then, after the stop tap, a random jump and a relay of ten stages whose timers get 2 ms slower
// each, every tick of stages 2 to 10 moving the wheel one frame on, until stage 11 halts it.
// Each mode has its own chain of eleven timers, buttons and probe; the two chains differ only in
// the names and details of ModeNames.
//
// Timers tick at most once a display tick, and at 60 ticks a second every period of 2 to 20 ms is
// shorter than a tick. Stage 2, started by the stop tap, ticks in the tap's own display tick; a
// stage started by a timer's tick first ticks in the next one; each then ticks every display tick
// until the next stage's first tick stops it, but for ticks its long period lets pass. So the
// display ticks from the stop tap go:
//   display tick:        1   2    3    4    5    6    7    8    9   10   11   12
//   stages that tick:    2  2,3  3,4  4,5  5,6  6,7  7,8  8,9   9   10   10   11
//   frames moved:        1   2    2    2    2    2    2    2    1    1    1   halt
// 18 moves after the jump, so the relay always passes the wrap; the wheel halts 200 ms after the
// tap.
#include <array>
#include <string>

#include "app/elements.hpp"
#include "app/facts.hpp"
#include "app/game.hpp"
#include "wheel/wheel.hpp"

namespace roleta {

namespace {

struct ModeNames {
  const char* timer;    // timers are timer + stage: rol1_3
  const char* handler;  // tick handlers are handler + stage: r1_3
  el::Path playButton;
  const char* playHandler;
  el::Path pauseButton;
  const char* pauseHandler;
  el::Path probe;
  int idlePage;
  bool drawsGiftTrigger;
};

constexpr ModeNames kMode1{"rol1_",    "r1_",       el::kSpin1, "play_01", el::kStop1,
                           "pause_01", el::kProbe1, 1,          false};
constexpr ModeNames kMode2{"rol2_",     "r2_",       el::kSpin2, "play_001", el::kStop2,
                           "pause2_01", el::kProbe2, 19,         true};

// Period of stage s: 1 ms for the free spin, then 2 * (s - 1) ms.
constexpr int periodOf(int stage) {
  return stage == 1 ? 1 : 2 * (stage - 1);
}

struct Elements {
  FrameView& wheel;
  FrameView& lights;
  FrameView& pages;
  FrameView& arrows;
  FrameView& sound;
  FrameView& giftBox;
  FrameView& giftTrigger;
};

class SpinChain {
 public:
  SpinChain(Game& game, const Elements& e, const ModeNames& names)
      : game_(game),
        e_(e),
        names_(names),
        play_(game.view(names.playButton)),
        pause_(game.view(names.pauseButton)),
        probe_(game.view(names.probe)) {}

  FrameView& playButton() { return play_; }
  FrameView& pauseButton() { return pause_; }
  FrameView& probe() { return probe_; }

  // Creates the chain's timers, once; the controller never destroys them.
  void createTimers() {
    if (timers_[0] != nullptr) return;
    for (int s = 1; s <= kSpinStages; ++s) {
      timers_[s - 1] = &game_.stage().createTimer(names_.timer + std::to_string(s), periodOf(s),
                                                  [this, s] { onStageTick(s); });
    }
  }

  void bindButtons() {
    play_.bindTap(names_.playHandler, [this] { onPlay(); });
    bindPause();
  }

  // Space spins while the wheel is not turning freely, and stops it while it is.
  void bindKeys() {
    game_.keys().bind(
        Key::Space, Layer::Screen,
        [this] { return play_.visibleInTree() && !(timers_[0] && timers_[0]->running()); }, play_);
    game_.keys().bind(
        Key::Space, Layer::Screen, [this] { return pause_.visibleInTree(); }, pause_);
  }

 private:
  RepeatingTimer& timer(int stage) { return *timers_[stage - 1]; }
  void bindPause() {
    pause_.bindTap(names_.pauseHandler, [this] { onPause(); });
  }

  void onPlay() {
    timer(1).start();
    e_.arrows.hide();
    e_.sound.run();
    probe_.setY(kProbeAwayRow);
    e_.pages.gotoAndStop(names_.idlePage);
    e_.wheel.gotoAndStop(kWheelRestFrame);
    e_.giftBox.gotoAndStop(1);
    bindPause();
  }

  void onPause() {
    timer(1).stop();
    timer(2).start();
    e_.wheel.gotoAndStop(game_.pick(kSlices));
    e_.giftBox.gotoAndStop(1);
    pause_.unbindTap(names_.pauseHandler);
    mostrarBanner(game_.ads());
  }

  void onStageTick(int stage) {
    if (stage == 1) {
      // Next frame holds the wheel; running it between the two moves lets the wrap carry it on.
      e_.wheel.nextFrame();
      e_.wheel.run();
      e_.wheel.nextFrame();
      e_.lights.run();
    } else if (stage == 2) {
      e_.wheel.nextFrame();
      timer(1).stop();
      timer(3).start();
      pause_.unbindTap(names_.pauseHandler);
    } else if (stage < kSpinStages) {
      e_.wheel.nextFrame();
      timer(stage - 1).stop();
      timer(stage + 1).start();
      if (stage == kSpinStages - 1 && names_.drawsGiftTrigger)
        e_.giftTrigger.gotoAndStop(game_.pick(kGiftFrames));
    } else {
      e_.wheel.hold();
      timer(kSpinStages - 1).stop();
      timer(kSpinStages).stop();
      e_.lights.gotoAndStop(1);
      e_.sound.gotoAndStop(1);
      probe_.setY(kPointerRow);
      e_.arrows.show();
    }
  }

  Game& game_;
  const Elements& e_;
  const ModeNames& names_;
  FrameView& play_;
  FrameView& pause_;
  FrameView& probe_;
  std::array<RepeatingTimer*, kSpinStages> timers_{};
};

struct Controller {
  explicit Controller(Game& game)
      : elements{game.view(el::kWheel),
                 game.view(el::kWheelLights),
                 game.view(el::kPages),
                 game.view(el::kModeSwitch),
                 game.view(el::kSpinSound),
                 game.view(el::kGiftBox, kGiftFrames),
                 game.view(el::kGiftTrigger, kGiftFrames)},
        mode1(game, elements, kMode1),
        mode2(game, elements, kMode2) {}
  Elements elements;
  SpinChain mode1;
  SpinChain mode2;
};

}  // namespace

void attachSpinController(Game& game) {
  FrameView& view = game.rootChildOfKind(el::kSpinControllerKind);
  auto c = std::make_shared<Controller>(game);
  view.onEnter(1, [&view, c] {
    view.hold();
    c->mode1.createTimers();
    c->mode1.probe().setY(kProbeAwayRow);
    c->mode1.bindButtons();
    c->mode2.probe().setY(kProbeAwayRow);
    c->mode2.playButton().hide();
    c->mode2.pauseButton().hide();
    c->mode2.bindButtons();
    c->mode2.createTimers();
  });
  c->mode1.bindKeys();
  c->mode2.bindKeys();
}

}  // namespace roleta
