// A slot's text: kept in the store "dax1_{k}" as "usuario1_{k}" and copied into the field on every
// tick while it holds a non-empty text. A tap on the field or the edit button starts editing: the
// copying stops so typing is not undone, but the last saved text stays on disk until the field is
// left, so a kill or a crash while editing loses nothing the players saw. Leaving the field saves
// what it shows; so does an orderly shutdown while editing.
#include <memory>
#include <string>
#include <vector>

#include "app/elements.hpp"
#include "app/facts.hpp"
#include "app/game.hpp"
#include "custom/custom.hpp"

namespace roleta {

namespace {

struct SlotText {
  SlotText(Game& g, int slot)
      : game(g),
        k(std::to_string(slot)),
        slotView(g.view(el::slot(slot))),
        field(g.view(el::slotText(slot))),
        editButton(g.view(el::slotEdit(slot))),
        picture(g.view(el::slotPicture(slot))),
        panel(g.view(el::picker(slot))),
        backdrop(g.view(el::kPickerBackdrop)),
        storeName(el::textStore(slot)),
        key(el::textKey(slot)) {
    for (int j = 1; j <= kCustomSlots; ++j)
      if (j != slot) otherPanels.push_back(&g.view(el::picker(j)));
  }

  LocalStore& store() {
    if (opened == nullptr) opened = &game.stores().open(storeName);
    return *opened;
  }

  // Every tick: the saved text, when there is one, is what the field shows, no longer than the
  // field takes.
  void copyIntoField() {
    const std::string_view saved = store().text(key, field.spec().maxChars);
    if (!saved.empty()) field.setText(saved);
  }

  void save() {
    store().set(key, field.text());
    store().write();
    editing = false;
  }

  void startEditing() {
    store().forget();
    editing = true;
  }

  void openPicker() {
    backdrop.show();
    panel.show();
    for (FrameView* p : otherPanels) p->hide();
  }

  Game& game;
  std::string k;
  FrameView& slotView;
  FrameView& field;
  FrameView& editButton;
  FrameView& picture;
  FrameView& panel;
  FrameView& backdrop;
  std::vector<FrameView*> otherPanels;
  std::string storeName;
  std::string key;
  LocalStore* opened = nullptr;
  bool editing = false;
};

}  // namespace

void attachSlotText(Game& game, int slot) {
  auto s = std::make_shared<SlotText>(game, slot);
  Stage& stage = game.stage();
  const std::string& k = s->k;
  s->slotView.onEnter(1, [s, &stage, k] {
    stage.nextTick("ativa01_" + k, [s, &stage, k] {
      stage.registerTick("GravarTexto1_" + k, [s] { s->copyIntoField(); });
      s->field.bindLeave("SalveTexto1_" + k, [s] { s->save(); });
      s->field.bindTap("apaga1_" + k, [s] { s->startEditing(); });
      // The pencil erases the store as a tap on the name does, and puts the name in editing.
      s->editButton.bindTap("ap1g1_" + k, [s, &stage] {
        s->startEditing();
        stage.beginEditing(s->field);
      });
    });
    s->picture.bindTap("img1_" + k, [s] { s->openPicker(); });
  });
  // An orderly shutdown while editing keeps what the field shows, on disk only: if the game
  // goes on (a phone back from the background), the players keep typing undisturbed.
  game.onShutdown([s] {
    if (s->editing) s->store().writeAs({{s->key, s->field.text()}});
  });
}

}  // namespace roleta
