#include <string>
#include <vector>

#include "app/game.hpp"
#include "custom/custom.hpp"

namespace roleta {

void attachCustomWheel(Game& game) {
  FrameView& wheel = game.view("roletaEdite", kCustomSlots);
  FrameView& backdrop = game.view("roletaEdite/imgFts");
  FrameView& blocker = game.view("roletaEdite/impede");
  FrameView& play = game.view("roletaEdite/playEdite");
  FrameView& pause = game.view("roletaEdite/pauseEdite");
  FrameView& close = game.view("roletaEdite/setaEdite");
  FrameView& lights = game.view("roletaEdite/pisque2");
  FrameView& sound = game.view(kSpinSound);
  std::vector<FrameView*> panels;
  for (int k = 1; k <= kCustomSlots; ++k)
    panels.push_back(&game.view("roletaEdite/bnt1_" + std::to_string(k)));

  auto spin = [&wheel, &sound, &lights, &blocker] {
    wheel.run();
    sound.gotoAndPlay(2);
    lights.run();
    blocker.show();
  };
  auto stop = [&game, &wheel, &sound, &lights, &blocker] {
    wheel.hold();
    sound.gotoAndStop(1);
    lights.gotoAndStop(1);
    blocker.hide();
    mostrarBanner(game.ads());
  };
  auto closeWheel = [&wheel, &sound, &lights] {
    sound.gotoAndStop(1);
    lights.gotoAndStop(1);
    wheel.hide();
  };
  // Frame 1 does not hold the wheel: a spinning wheel runs on through it, and each pass closes an
  // open picker and lowers the blocker.
  wheel.onEnter(1, [=, &backdrop, &blocker, &play, &pause, &close] {
    backdrop.hide();
    for (FrameView* p : panels) p->hide();
    blocker.hide();
    play.bindTap("playEditavel", spin);
    pause.bindTap("paraEditavel", stop);
    close.bindTap("setaEditeEditavel", closeWheel);
  });

  for (int k = 1; k <= kCustomSlots; ++k) {
    attachSlotText(game, k);
    attachSlotPicture(game, k);
  }
}

}  // namespace roleta
