#include "menu/menu.hpp"

#include <array>

#include "app/elements.hpp"
#include "app/game.hpp"

namespace roleta {

namespace {
struct MenuButton {
  el::Path path;
  const char* handler;
};
// Buttons of the open menu besides the exit, and the handlers it binds them to; none of these
// acts itself. What the rate, privacy and link buttons do is bound by each button (below).
constexpr std::array<MenuButton, 7> kButtons{{{el::kMenuRate, "avaliar"},
                                              {el::kMenuPrivacy, "priBis2"},
                                              {el::kMenuNews, "priBis3"},
                                              {el::kMenuVideo, "youtube"},
                                              {el::kMenuPhotos, "iniciar008"},
                                              {el::kMenuSocial, "priBis6"},
                                              {el::kMenuChat, "priBis7"}}};
// The link buttons, by the name the build settings give their addresses under.
constexpr std::array<el::Path, 5> kLinkButtons{el::kMenuNews, el::kMenuVideo, el::kMenuPhotos,
                                               el::kMenuSocial, el::kMenuChat};

std::string nameOf(el::Path path) {
  return std::string(path.substr(path.rfind('/') + 1));
}
}  // namespace

// The sound switch: kept in a store of its own, written the moment it changes, and shown in its
// state (frame 1 on, frame 2 off). The spin sound plays only while it is on.
void attachSoundSwitch(Game& game) {
  FrameView& button = game.view(el::kSoundSwitch, 2);
  auto stored = [&game] {
    const nlohmann::json* on = game.stores().open(el::kSoundStore).get(el::kSoundKey);
    return on == nullptr || !on->is_boolean() || on->get<bool>();
  };
  auto flip = [&game, &button] {
    const bool on = !game.soundOn();
    LocalStore& store = game.stores().open(el::kSoundStore);
    store.set(el::kSoundKey, on);
    store.write();
    game.setSoundOn(on);
    button.gotoAndStop(on ? 1 : 2);
  };
  button.onEnter(1, [&game, &button, stored, flip] {
    button.hold();
    button.bindTap("alternaSom", flip);
    if (!stored()) {
      game.setSoundOn(false);
      button.gotoAndStop(2);
    }
  });
}

std::string storePageUrl(const std::string& packageId) {
  return "https://play.google.com/store/apps/details?id=" + packageId;
}

void attachMenu(Game& game) {
  FrameView& menu = game.view(el::kMenu, 2);
  FrameView& toggle = game.view(el::kMenuToggle);
  FrameView& exitButton = game.view(el::kMenuExit);
  FrameView& rate = game.view(el::kMenuRate);
  FrameView& sound = game.view(el::kSpinSound);
  FrameView& veil = game.view(el::kMenuVeil);
  std::array<FrameView*, kButtons.size()> buttons{};
  for (size_t i = 0; i < kButtons.size(); ++i) buttons[i] = &game.view(kButtons[i].path);

  auto menuBis = [&menu, &toggle, &sound] {
    menu.nextFrame();
    sound.gotoAndStop(1);
    toggle.unbindTap("MenuBis");
  };
  auto menuBis2 = [&menu, &toggle] {
    menu.prevFrame();
    toggle.unbindTap("MenuBis2");
  };
  // Every tap on the menu, or on anything in it, asks for a banner.
  menu.onEnter(1, [&game, &menu, &toggle, menuBis] {
    menu.hold();
    toggle.bindTap("MenuBis", menuBis);
    menu.bindTap("MENU_001", [&game] { mostrarBanner(game.ads()); });
  });
  menu.onEnter(2, [&game, &menu, &toggle, &veil, &exitButton, buttons, menuBis2] {
    menu.hold();
    toggle.bindTap("MenuBis2", menuBis2);
    // A tap anywhere round the open menu closes it as its button does.
    veil.bindTap("fechaMenu", menuBis2);
    exitButton.bindTap("sairBis2", [&game] { game.requestExit(0); });
    for (size_t i = 0; i < kButtons.size(); ++i) buttons[i]->bindTap(kButtons[i].handler, [] {});
  });
  rate.onEnter(1, [&game, &rate] {
    rate.bindTap("avaliar1", [&game] { game.openUrl(storePageUrl(game.packageId())); });
  });
  // The privacy button shows what the game keeps; a tap on the note puts it away.
  FrameView& privacy = game.view(el::kMenuPrivacy);
  FrameView& note = game.view(el::kPrivacyNote);
  privacy.onEnter(1,
                  [&privacy, &note] { privacy.bindTap("privacidade1", [&note] { note.show(); }); });
  note.onEnter(1, [&note] { note.bindTap("aviso1", [&note] { note.hide(); }); });
  // Link buttons with an address from the build settings open it, each from its own frame 1.
  for (el::Path path : kLinkButtons) {
    FrameView& button = game.view(path);
    const std::string name = nameOf(path);
    const std::string url = game.linkOf(name);
    if (url.empty()) continue;
    button.onEnter(1, [&game, &button, url, name] {
      button.bindTap("abrir_" + name, [&game, url] { game.openUrl(url); });
    });
  }

  attachSoundSwitch(game);

  KeyMap& keys = game.keys();
  keys.bind(
      Key::Back, Layer::PrivacyNote, [&note] { return note.visibleInTree(); }, note);
  keys.bind(
      Key::Back, Layer::Menu, [&menu] { return menu.frame() == 2; }, toggle);
}

}  // namespace roleta
