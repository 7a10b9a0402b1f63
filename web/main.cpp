// The browser version's entry: once the saves are loaded from the browser's lasting storage, the
// game starts on the page and the browser runs its loop (web/page.hpp). Everything the page
// calls into the game is here, by the names web/page.js knows.
#include <emscripten.h>

#include <iostream>
#include <memory>

#include "build_settings.hpp"
#include "draw/house_ads.hpp"
#include "web/page.hpp"
#include "web/saves.hpp"

extern "C" {
// web/page.js
void page_open_url(const char* url);
void page_failed(const char* why);
}

namespace {

roleta::LastingFolder saves;
std::unique_ptr<roleta::Session> session;
std::unique_ptr<roleta::BrowserPage> page;

void start() {
  try {
    session = std::make_unique<roleta::Session>(
        roleta::LaunchOptions{},
        std::make_unique<roleta::HouseAdService>(
            roleta::AdSettings{roleta::settings::kBannerUnit, roleta::settings::kInterstitialUnit}),
        [](const std::string& url) { page_open_url(url.c_str()); }, saves);
    page = std::make_unique<roleta::BrowserPage>(*session, saves);
    session->game().start();
    page->run();
  } catch (const std::exception& e) {
    std::cerr << "roleta: " << e.what() << '\n';
    page_failed(e.what());
  }
}

}  // namespace

int main() {
  roleta::LastingFolder::load(roleta::defaultDataDir(), start);
  return 0;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE void roleta_press(double x, double y) {
  if (page) page->press(x, y);
}

EMSCRIPTEN_KEEPALIVE int roleta_key(const char* name, int repeat) {
  return page && page->key(name, repeat != 0) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* roleta_typed(const char* text) {
  return page ? page->typed(text).c_str() : "";
}

EMSCRIPTEN_KEEPALIVE void roleta_typing_blurred() {
  if (page) page->typingBlurred();
}

EMSCRIPTEN_KEEPALIVE void roleta_hide() {
  if (page) page->hide();
}

EMSCRIPTEN_KEEPALIVE void roleta_show() {
  if (page) page->show();
}

EMSCRIPTEN_KEEPALIVE void roleta_wake() {
  if (page) page->wake();
}

EMSCRIPTEN_KEEPALIVE const char* roleta_describe(const char* path) {
  static std::string out;
  out = page ? page->describe(path) : "null";
  return out.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* roleta_drawing() {
  static std::string out;
  out = page ? page->drawing() : "null";
  return out.c_str();
}

}  // extern "C"
