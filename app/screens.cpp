/*
 * Drives the root view from screen to screen. Entering a screen holds the root there: on the
 * preloader a per-tick handler updates the bar and percentage until the content is loaded, then
 * sets the root running again, and on the start screen a tap on the button moves it one frame on.
 */
#include "app/screens.hpp"

#include <string>

#include "app/elements.hpp"
#include "app/facts.hpp"
#include "app/game.hpp"

namespace roleta {

void attachScreens(Game& game) {
  Stage& stage = game.stage();
  FrameView& root = game.view(el::kRoot, kScreens);
  FrameView& bar = game.view(el::kLoadBar);
  FrameView& percent = game.view(el::kLoadPercent);
  FrameView& startButton = game.view(el::kStart);
  FrameView& custom = game.view(el::kCustom);

  auto loading = [&game, &stage, &root, &bar, &percent] {
    // A total of 0 counts as complete, which also keeps it out of both divisions.
    const std::uint64_t total = game.content().total();
    const std::uint64_t loaded = total == 0 ? 0 : std::min(game.content().loaded(), total);
    const bool complete = total == 0 || loaded == total;
    bar.setScaleX(complete ? 1.0 : static_cast<double>(loaded) / static_cast<double>(total));
    // Whole percent, rounded down, in integers so 0.999 never shows as 100.
    const std::uint64_t whole = complete ? 100 : loaded * 100 / total;
    // 999 of 1000 shows 99%.
    percent.setText(std::to_string(whole) + "%");
    if (complete) {
      root.run();
      // Allowed from inside the handler itself: the stage only marks the entry dead and erases it
      // after the handlers have run.
      stage.unregisterTick("loading");
    }
  };
  root.onEnter(static_cast<int>(Screen::Preloader), [&root, &stage, loading] {
    root.hold();
    stage.registerTick("loading", loading);
  });
  root.onEnter(static_cast<int>(Screen::Start), [&game, &root, &startButton] {
    root.hold();
    startButton.bindTap("iniciar", [&game, &root] {
      root.nextFrame();
      mostrarBanner(game.ads());
    });
  });
  // The custom wheel's slots are routed by the custom wheel itself (custom/custom_wheel.cpp).
  root.onEnter(static_cast<int>(Screen::Main), [&root, &custom] {
    root.hold();
    custom.hold();
  });
  game.keys().bind(
      Key::Space, Layer::Screen,
      [&root] { return root.frame() == static_cast<int>(Screen::Start); }, startButton);
}

}  // namespace roleta
