// A slot's picture: one of 35 choices made in the slot's picker panel, kept in the store
// "nem1_{k}" as "highScore1_{k}" (0: none yet). The picture is not set once: on every tick 35
// checks compare the kept choice with their own number and the matching one sets the picture.
// A choice is written to disk the moment it is made, since a phone usually ends a game by
// killing it.
#include <array>
#include <memory>
#include <string>

#include "app/game.hpp"
#include "custom/custom.hpp"

namespace roleta {

namespace {

// Choice n shows frame kPictureFrame[n - 1] of the slot's picture: a one-to-one map onto 2..36.
constexpr std::array<int, kSlotPictures> kPictureFrame{
    23, 26, 20, 27, 21, 31, 22, 18, 8,  28, 10, 19, 24, 36, 12, 35, 16, 9,
    30, 33, 15, 29, 7,  11, 13, 6,  17, 3,  14, 34, 5,  32, 25, 2,  4};

struct SlotPicture {
  SlotPicture(Game& g, int slot)
      : game(g),
        k(std::to_string(slot)),
        key("highScore1_" + k),
        panel(g.view("roletaEdite/bnt1_" + k)),
        picture(g.view("roletaEdite/edite" + k + "/fts" + k, 36)),
        backdrop(g.view("roletaEdite/imgFts")),
        number(g.view("roletaEdite/bnt1_" + k + "/txthighScore1_" + k)) {
    for (int n = 1; n <= kSlotPictures; ++n)
      choices[n - 1] = &g.view("roletaEdite/bnt1_" + k + "/bnt" + std::to_string(n) + "s1_" + k);
  }

  LocalStore& store() {
    if (opened == nullptr) opened = &game.stores().open("nem1_" + k);
    return *opened;
  }

  // The kept choice, read again only when the store's values have changed.
  int choice() {
    LocalStore& s = store();
    if (s.version() != readVersion) {
      const nlohmann::json* v = s.get(key);
      readChoice = v != nullptr && v->is_number_integer() ? v->get<int>() : -1;
      readVersion = s.version();
    }
    return readChoice;
  }

  void setButtonsShown(bool shown) {
    for (FrameView* b : choices) shown ? b->show() : b->hide();
  }

  Game& game;
  std::string k;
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

int pictureFrameOf(int choice) {
  return kPictureFrame[static_cast<size_t>(choice - 1)];
}

void attachSlotPicture(Game& game, int slot) {
  auto s = std::make_shared<SlotPicture>(game, slot);
  Stage& stage = game.stage();
  const std::string& k = s->k;
  s->panel.onEnter(1, [s, &stage, k] {
    s->picture.bindTap("TORNAvisivel1_" + k, [s, &stage, k] {
      stage.registerTick("visivel1_" + k, [s, &stage, k] {
        s->setButtonsShown(true);
        stage.unregisterTick("visivel1_" + k);
      });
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
        stage.registerTick("invisivel1_" + k, [s, &stage, k] {
          s->setButtonsShown(false);
          stage.unregisterTick("invisivel1_" + k);
        });
      });
    }
    for (int n = 1; n <= kSlotPictures; ++n) {
      stage.registerTick("esco" + std::to_string(n) + "lha1_" + k, [s, n] {
        if (s->choice() == n) s->picture.gotoAndStop(pictureFrameOf(n));
      });
    }
  });
}

}  // namespace roleta
