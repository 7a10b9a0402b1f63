/*
 * Switches the wheel between its two modes by moving a two-frame view. A tap on the arrow runs
 * prox1 or prox2, which changes the frame; the entry action of the new frame shows that mode's
 * buttons, hides the other's and binds the opposite tap handler. Each handler unbinds itself, so
 * the taps alternate.
 */
#include "app/elements.hpp"
#include "app/game.hpp"
#include "wheel/wheel.hpp"

namespace roleta {

void attachModeSwitch(Game& game) {
  FrameView& arrows = game.view(el::kModeSwitch, 2);
  FrameView& arrow = game.view(el::kModeArrow);
  FrameView& openCustom = game.view(el::kOpenCustom);
  FrameView& custom = game.view(el::kCustom);
  FrameView& face = game.view(el::kWheelFace, 2);
  FrameView& pages = game.view(el::kPages);
  FrameView& probe1 = game.view(el::kProbe1);
  FrameView& probe2 = game.view(el::kProbe2);
  FrameView& play1 = game.view(el::kSpin1);
  FrameView& pause1 = game.view(el::kStop1);
  FrameView& play2 = game.view(el::kSpin2);
  FrameView& pause2 = game.view(el::kStop2);

  auto prox1 = [&arrows, &arrow, &face, &probe1, &pages] {
    arrows.nextFrame();
    face.gotoAndStop(2);
    // Left on the pointer row, this probe would go on matching the marked slices at each tick, and
    // their result pages would replace page 19.
    probe1.setY(kProbeAwayRow);
    pages.gotoAndStop(19);
    arrow.unbindTap("prox1");
  };
  auto prox2 = [&arrows, &arrow, &face, &probe2, &pages] {
    arrows.prevFrame();
    face.gotoAndStop(1);
    probe2.setY(kProbeAwayRow);
    pages.gotoAndStop(1);
    arrow.unbindTap("prox2");
  };

  arrows.onEnter(1, [=, &arrows, &arrow, &openCustom, &custom, &play1, &pause1, &play2, &pause2] {
    arrows.hold();
    openCustom.show();
    arrow.bindTap("prox1", prox1);
    pause1.show();
    play1.show();
    pause2.hide();
    play2.hide();
    openCustom.bindTap("vlt1", [&custom] { custom.show(); });
  });
  arrows.onEnter(2, [=, &arrows, &arrow, &openCustom, &play1, &pause1, &play2, &pause2] {
    arrows.hold();
    arrow.bindTap("prox2", prox2);
    openCustom.hide();
    pause1.hide();
    play1.hide();
    pause2.show();
    play2.show();
  });
  game.keys().bind(
      Key::Arrow, Layer::Screen, [&arrow] { return arrow.visibleInTree(); }, arrow);
}

}  // namespace roleta
