#include <string>
#include <vector>

#include "app/elements.hpp"
#include "app/facts.hpp"
#include "app/game.hpp"
#include "custom/custom.hpp"

namespace roleta {

void attachCustomWheel(Game& game) {
  FrameView& wheel = game.view(el::kCustom, kCustomSlots);
  FrameView& backdrop = game.view(el::kPickerBackdrop);
  FrameView& blocker = game.view(el::kCustomBlocker);
  FrameView& play = game.view(el::kCustomSpin);
  FrameView& pause = game.view(el::kCustomStop);
  FrameView& close = game.view(el::kCustomClose);
  FrameView& lights = game.view(el::kCustomLights);
  FrameView& sound = game.view(el::kSpinSound);
  std::vector<FrameView*> panels, slots;
  std::vector<FrameView*> choices;  // every panel's choice buttons
  std::vector<std::string> routes;  // the slots' routing handlers, EditarLetras{k}
  for (int k = 1; k <= kCustomSlots; ++k) {
    panels.push_back(&game.view(el::picker(k)));
    slots.push_back(&game.view(el::slot(k)));
    routes.push_back("EditarLetras" + std::to_string(k));
    for (int n = 1; n <= kSlotPictures; ++n) choices.push_back(&game.view(el::pickerChoice(k, n)));
  }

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
  // A tap on the backdrop, outside the picker's grid, puts the picker away without a choice.
  auto closePicker = [&backdrop, choices] {
    backdrop.hide();
    for (FrameView* c : choices) c->hide();
  };
  // Frame 1 does not hold the wheel: a spinning wheel runs on through it, and each pass closes an
  // open picker and lowers the blocker. Binding again what is bound changes nothing, so the slot
  // routing is bound here once, however often the wheel comes round.
  wheel.onEnter(1, [=, &wheel, &backdrop, &blocker, &play, &pause, &close] {
    backdrop.hide();
    for (FrameView* p : panels) p->hide();
    blocker.hide();
    play.bindTap("playEditavel", spin);
    pause.bindTap("paraEditavel", stop);
    close.bindTap("setaEditeEditavel", closeWheel);
    backdrop.bindTap("fechaFotos", closePicker);
    for (int k = 1; k <= kCustomSlots; ++k)
      slots[k - 1]->bindTap(routes[k - 1], [&wheel, k] { wheel.gotoAndStop(slotFrame(k)); });
  });

  KeyMap& keys = game.keys();
  keys.bind(
      Key::Back, Layer::Picker, [&backdrop] { return backdrop.visibleInTree(); }, closePicker);
  keys.bind(
      Key::Back, Layer::CustomWheel, [&wheel] { return wheel.visibleInTree(); }, close);
  keys.bind(
      Key::Space, Layer::CustomWheel, [&wheel] { return wheel.visibleInTree() && wheel.running(); },
      pause);
  keys.bind(
      Key::Space, Layer::CustomWheel, [&wheel] { return wheel.visibleInTree(); }, play);

  for (int k = 1; k <= kCustomSlots; ++k) {
    attachSlotText(game, k);
    attachSlotPicture(game, k);
  }
}

}  // namespace roleta
