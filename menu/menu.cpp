#include "menu/menu.hpp"

#include <array>

#include "app/game.hpp"

namespace roleta {

namespace {
struct LinkButton {
  const char* path;
  const char* handler;
};
// Buttons of the open menu and the handlers it binds them to; only the exit acts here.
constexpr std::array<LinkButton, 7> kLinks{{{"MenuMas/avale", "avaliar"},
                                            {"MenuMas/privacidade", "priBis2"},
                                            {"MenuMas/np", "priBis3"},
                                            {"MenuMas/you", "youtube"},
                                            {"MenuMas/inst", "iniciar008"},
                                            {"MenuMas/face", "priBis6"},
                                            {"MenuMas/zap", "priBis7"}}};
}  // namespace

std::string storePageUrl(const std::string& packageId) {
  return "https://play.google.com/store/apps/details?id=" + packageId;
}

void attachMenu(Game& game) {
  FrameView& menu = game.view("MenuMas", 2);
  FrameView& toggle = game.view("MenuMas/voltando");
  FrameView& exitButton = game.view("MenuMas/sairapp");
  FrameView& rate = game.view("MenuMas/avale");
  FrameView& sound = game.view(kSpinSound);
  std::array<FrameView*, kLinks.size()> links{};
  for (size_t i = 0; i < kLinks.size(); ++i) links[i] = &game.view(kLinks[i].path);

  auto menuBis = [&menu, &toggle, &sound] {
    menu.nextFrame();
    sound.gotoAndStop(1);
    toggle.unbindTap("MenuBis");
  };
  auto menuBis2 = [&menu, &toggle] {
    menu.prevFrame();
    toggle.unbindTap("MenuBis2");
  };
  menu.onEnter(1, [&menu, &toggle, menuBis] {
    menu.hold();
    toggle.bindTap("MenuBis", menuBis);
  });
  menu.onEnter(2, [&game, &menu, &toggle, &exitButton, links, menuBis2] {
    menu.hold();
    toggle.bindTap("MenuBis2", menuBis2);
    exitButton.bindTap("sairBis2", [&game] { game.requestExit(0); });
    for (size_t i = 0; i < kLinks.size(); ++i) links[i]->bindTap(kLinks[i].handler, [] {});
  });
  rate.onEnter(1, [&game, &rate] {
    rate.bindTap("avaliar1", [&game] { game.openUrl(storePageUrl(game.packageId())); });
  });
  // The privacy button shows what the game keeps; a tap on the note puts it away.
  FrameView& privacy = game.view("MenuMas/privacidade");
  FrameView& note = game.view("MenuMas/aviso");
  privacy.onEnter(1,
                  [&privacy, &note] { privacy.bindTap("privacidade1", [&note] { note.show(); }); });
  note.onEnter(1, [&note] { note.bindTap("aviso1", [&note] { note.hide(); }); });
  // Link buttons with an address from the build settings open it, each from its own frame 1.
  for (const char* name : {"np", "you", "inst", "face", "zap"}) {
    FrameView& button = game.view(std::string("MenuMas/") + name);
    const std::string url = game.linkOf(name);
    if (url.empty()) continue;
    button.onEnter(1, [&game, &button, url, name] {
      button.bindTap(std::string("abrir_") + name, [&game, url] { game.openUrl(url); });
    });
  }
}

}  // namespace roleta
