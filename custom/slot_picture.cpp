// A slot's picture: one of 35 choices made in the slot's picker panel, kept in the store
// "nem1_{k}" as "highScore1_{k}" (0: none yet). The picture is not set once: on every tick the
// kept choice is compared with the 35 choice numbers and the matching one sets the picture. The
// 35 comparisons are one handler, escolha1_{k}, in the place the panel gives them; at most one
// of them can match, so one look-up does the work of all. A choice is written to disk the moment
// it is made, since a phone usually ends a game by killing it.
#include <array>
#include <memory>
#include <string>

#include "app/elements.hpp"
#include "app/facts.hpp"
#include "app/game.hpp"
#include "custom/custom.hpp"

namespace roleta {

namespace {

struct SlotPicture {
  SlotPicture(Game& g, int slot)
      : game(g),
        k(std::to_string(slot)),
        storeName(el::pictureStore(slot)),
        key(el::pictureKey(slot)),
        panel(g.view(el::picker(slot))),
        picture(g.view(el::slotPicture(slot), kSlotPictureFrames)),
        backdrop(g.view(el::kPickerBackdrop)),
        number(g.view(el::pickerNumber(slot))) {
    for (int n = 1; n <= kSlotPictures; ++n) choices[n - 1] = &g.view(el::pickerChoice(slot, n));
  }

  LocalStore& store() {
    if (opened == nullptr) opened = &game.stores().open(storeName);
    return *opened;
  }

  // The kept choice, read again only when the store's values have changed.
  int choice() {
    LocalStore& s = store();
    if (s.version() != readVersion) {
      const nlohmann::json* v = s.get(key);
      // Read whole, never cut to an int: a kept number outside 0 to 35 is no choice.
      readChoice = -1;
      if (v != nullptr && v->is_number_integer()) {
        const auto n = v->get<std::int64_t>();  // one past the int64 range reads below 0
        if (n >= 0 && n <= kSlotPictures) readChoice = static_cast<int>(n);
      }
      readVersion = s.version();
    }
    return readChoice;
  }

  void setButtonsShown(bool shown) {
    for (FrameView* b : choices) shown ? b->show() : b->hide();
  }

  Game& game;
  std::string k;
  std::string storeName;
  std::string key;
  FrameView& panel;
  FrameView& picture;
  FrameView& backdrop;
  FrameView& number;
  std::array<FrameView*, kSlotPictures> choices{};
  LocalStore* opened = nullptr;
  std::uint64_t readVersion = ~std::uint64_t{0};  // no store version yet: read on first use
  int readChoice = -1;
};

}  // namespace

void attachSlotPicture(Game& game, int slot) {
  auto s = std::make_shared<SlotPicture>(game, slot);
  Stage& stage = game.stage();
  const std::string& k = s->k;
  s->panel.onEnter(1, [s, &stage, k] {
    s->picture.bindTap("TORNAvisivel1_" + k, [s, &stage, k] {
      stage.nextTick("visivel1_" + k, [s] { s->setButtonsShown(true); });
    });
    stage.registerTick("GravarFoto1_" + k, [s] {
      if (s->store().get(s->key) == nullptr) s->store().set(s->key, 0);
    });
    for (int n = 1; n <= kSlotPictures; ++n) {
      s->choices[n - 1]->bindTap("salv" + std::to_string(n) + "e1_" + k, [s, &stage, k, n] {
        s->store().set(s->key, n);
        s->store().write();
        s->backdrop.hide();
        s->number.setText(std::to_string(n));
        stage.nextTick("invisivel1_" + k, [s] { s->setButtonsShown(false); });
      });
    }
    stage.registerTick("escolha1_" + k, [s] {
      const int n = s->choice();
      if (n >= 1 && n <= kSlotPictures) s->picture.gotoAndStop(pictureFrameOf(n));
    });
  });
}

}  // namespace roleta
