#include <memory>
#include <string>
#include <vector>

#include "app/elements.hpp"
#include "app/facts.hpp"
#include "app/game.hpp"
#include "custom/custom.hpp"

namespace roleta {

namespace {

struct CustomWheel {
  explicit CustomWheel(Game& g)
      : game(g),
        wheel(g.view(el::kCustom, kCustomSlots)),
        backdrop(g.view(el::kPickerBackdrop)),
        blocker(g.view(el::kCustomBlocker)),
        play(g.view(el::kCustomSpin)),
        pause(g.view(el::kCustomStop)),
        close(g.view(el::kCustomClose)),
        lights(g.view(el::kCustomLights)),
        sound(g.view(el::kSpinSound)) {
    for (int k = 1; k <= kCustomSlots; ++k) {
      panels.push_back(&g.view(el::picker(k)));
      slots.push_back(&g.view(el::slot(k)));
      routes.push_back("EditarLetras" + std::to_string(k));
      for (int n = 1; n <= kSlotPictures; ++n) choices.push_back(&g.view(el::pickerChoice(k, n)));
    }
  }

  void spin() {
    wheel.run();
    sound.gotoAndPlay(2);
    lights.run();
    blocker.show();
  }
  void stop() {
    wheel.hold();
    sound.gotoAndStop(1);
    lights.gotoAndStop(1);
    blocker.hide();
    mostrarBanner(game.ads());
  }
  void closeWheel() {
    sound.gotoAndStop(1);
    lights.gotoAndStop(1);
    wheel.hide();
  }
  // A tap on the backdrop, outside the picker's grid, puts the picker away without a choice.
  void closePicker() {
    backdrop.hide();
    for (FrameView* c : choices) c->hide();
  }

  // Frame 1 does not hold the wheel: a spinning wheel runs on through it, and each pass closes
  // an open picker and lowers the blocker. Binding again what is bound changes nothing, so the
  // slot routing is bound here once, however often the wheel comes round.
  void enterFrameOne(const std::shared_ptr<CustomWheel>& self) {
    backdrop.hide();
    for (FrameView* p : panels) p->hide();
    blocker.hide();
    play.bindTap("playEditavel", [self] { self->spin(); });
    pause.bindTap("paraEditavel", [self] { self->stop(); });
    close.bindTap("setaEditeEditavel", [self] { self->closeWheel(); });
    backdrop.bindTap("fechaFotos", [self] { self->closePicker(); });
    for (int k = 1; k <= kCustomSlots; ++k)
      slots[k - 1]->bindTap(routes[k - 1], [self, k] { self->wheel.gotoAndStop(slotFrame(k)); });
  }

  void bindKeys(const std::shared_ptr<CustomWheel>& self) {
    KeyMap& keys = game.keys();
    auto open = [self] { return self->wheel.visibleInTree(); };
    keys.bind(
        Key::Back, Layer::Picker, [self] { return self->backdrop.visibleInTree(); },
        [self] { self->closePicker(); });
    keys.bind(Key::Back, Layer::CustomWheel, open, close);
    keys.bind(
        Key::Space, Layer::CustomWheel,
        [self] { return self->wheel.visibleInTree() && self->wheel.running(); }, pause);
    keys.bind(Key::Space, Layer::CustomWheel, open, play);
  }

  Game& game;
  FrameView &wheel, &backdrop, &blocker, &play, &pause, &close, &lights, &sound;
  std::vector<FrameView*> panels, slots;
  std::vector<FrameView*> choices;  // every panel's choice buttons
  std::vector<std::string> routes;  // the slots' routing handlers, EditarLetras{k}
};

}  // namespace

void attachCustomWheel(Game& game) {
  auto c = std::make_shared<CustomWheel>(game);
  c->wheel.onEnter(1, [c] { c->enterFrameOne(c); });
  c->bindKeys(c);
  for (int k = 1; k <= kCustomSlots; ++k) {
    attachSlotText(game, k);
    attachSlotPicture(game, k);
  }
}

}  // namespace roleta
