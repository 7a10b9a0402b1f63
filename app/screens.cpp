#include "app/screens.hpp"

#include <string>

#include "app/game.hpp"

namespace roleta {

namespace {
constexpr int kSlots = 10;

// The custom wheel frame that brings slot k to the front.
int slotFrame(int k) {
  return k == 1 ? 1 : 12 - k;
}

void bindSlotRouting(FrameView& custom, FrameView& slot, int k) {
  slot.bindTap("EditarLetras" + std::to_string(k),
               [&custom, k] { custom.gotoAndStop(slotFrame(k)); });
}
}  // namespace

void attachScreens(Game& game) {
  Stage& stage = game.stage();
  FrameView& root = game.view("", 3);
  FrameView& bar = game.view("bar_mc");
  FrameView& percent = game.view("loader_txt");
  FrameView& startButton = game.view("inicio");
  FrameView& custom = game.view("roletaEdite");
  std::vector<FrameView*> slots;
  for (int k = 1; k <= kSlots; ++k)
    slots.push_back(&game.view("roletaEdite/edite" + std::to_string(k)));

  auto loading = [&game, &stage, &root, &bar, &percent] {
    const std::uint64_t total = game.content().total();
    const std::uint64_t loaded = total == 0 ? 0 : std::min(game.content().loaded(), total);
    const bool complete = total == 0 || loaded == total;
    bar.setScaleX(complete ? 1.0 : static_cast<double>(loaded) / static_cast<double>(total));
    // Whole percent, rounded down, in integers so 0.999 never shows as 100.
    const std::uint64_t whole = complete ? 100 : loaded * 100 / total;
    percent.setText(std::to_string(whole) + "%");
    if (complete) {
      root.run();
      stage.unregisterTick("loading");
    }
  };
  root.onEnter(1, [&root, &stage, loading] {
    root.hold();
    stage.registerTick("loading", loading);
  });
  root.onEnter(2, [&game, &root, &startButton] {
    root.hold();
    startButton.bindTap("iniciar", [&game, &root] {
      root.nextFrame();
      mostrarBanner(game.ads());
    });
  });
  root.onEnter(3, [&root, &custom, slots] {
    root.hold();
    custom.hold();
    for (int k = 1; k <= kSlots; ++k) bindSlotRouting(custom, *slots[k - 1], k);
  });
}

}  // namespace roleta
