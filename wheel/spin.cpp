// The spin controller drives the main wheel through a spin: a free spin while the players wait,
// then, after the stop tap, a random jump and a relay of ten ever slower timers that hands the
// wheel from stage to stage until the halt. Each mode has its own chain of eleven timers, buttons
// and probe; the two chains differ only in the names and details of ModeNames.
#include <array>
#include <memory>
#include <string>

#include "app/game.hpp"
#include "wheel/wheel.hpp"

namespace roleta {

namespace {

constexpr int kStages = 11;
constexpr int kGiftTriggerFrames = 15;

struct ModeNames {
  const char* timer;    // timers are timer + stage: rol1_3
  const char* handler;  // tick handlers are handler + stage: r1_3
  const char* playButton;
  const char* playHandler;
  const char* pauseButton;
  const char* pauseHandler;
  const char* probe;
  int idlePage;
  bool drawsGiftTrigger;
};

constexpr ModeNames kMode1{
    "rol1_", "r1_", "roleta1/bnt_play", "play_01", "roleta1/bnt_pause", "pause_01", "roleta1/q0",
    1,       false};
constexpr ModeNames kMode2{"rol2_",
                           "r2_",
                           "roleta1/bnt_play2",
                           "play_001",
                           "roleta1/bnt_pause2",
                           "pause2_01",
                           "roleta1/q01",
                           19,
                           true};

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
    for (int s = 1; s <= kStages; ++s) {
      timers_[s - 1] = &game_.stage().createTimer(names_.timer + std::to_string(s), periodOf(s),
                                                  [this, s] { onStageTick(s); });
    }
  }

  void bindButtons() {
    play_.bindTap(names_.playHandler, [this] { onPlay(); });
    bindPause();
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
    e_.wheel.gotoAndStop(1);
    e_.giftBox.gotoAndStop(1);
    bindPause();
  }

  void onPause() {
    timer(1).stop();
    timer(2).start();
    e_.wheel.gotoAndStop(game_.pick(12));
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
    } else if (stage < kStages) {
      e_.wheel.nextFrame();
      timer(stage - 1).stop();
      timer(stage + 1).start();
      if (stage == 10 && names_.drawsGiftTrigger)
        e_.giftTrigger.gotoAndStop(game_.pick(kGiftTriggerFrames));
    } else {
      e_.wheel.hold();
      timer(10).stop();
      timer(11).stop();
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
  std::array<RepeatingTimer*, kStages> timers_{};
};

struct Controller {
  Controller(Game& game)
      : elements{game.view("roleta1"),
                 game.view("roleta1/pisque"),
                 game.view("roleta1/textos"),
                 game.view("setas01"),
                 game.view(kSpinSound),
                 game.view("presente", 15),
                 game.view("CHpresente", kGiftTriggerFrames)},
        mode1(game, elements, kMode1),
        mode2(game, elements, kMode2),
        menu(game.view("MenuMas")) {}
  Elements elements;
  SpinChain mode1;
  SpinChain mode2;
  FrameView& menu;
};

}  // namespace

void attachSpinController(Game& game) {
  FrameView& view = game.rootChildOfKind("Mov_roleta1_16");
  auto c = std::make_shared<Controller>(game);
  view.onEnter(1, [&game, &view, c] {
    view.hold();
    c->mode1.createTimers();
    c->mode1.probe().setY(kProbeAwayRow);
    c->mode1.bindButtons();
    c->mode2.probe().setY(kProbeAwayRow);
    c->mode2.playButton().hide();
    c->mode2.pauseButton().hide();
    c->menu.bindTap("MENU_001", [&game] { mostrarBanner(game.ads()); });
    c->mode2.bindButtons();
    c->mode2.createTimers();
  });
}

}  // namespace roleta
