/*
 * Builds a real game over recorded adverts and in-memory stores, then drives it as a player would,
 * by taps and ticks. SetUp has to run first, because the helpers that tap, tick or look up a view
 * go through the game it creates. The scene is loaded once and shared.
 */
#include "tests/fixture.hpp"

#include <algorithm>

#include "wheel/wheel.hpp"

namespace roleta::testing {

const Scene& realScene() {
  static const Scene scene = loadScene(std::string(ROLETA_ASSET_DIR) + "/scene.json");
  return scene;
}

void GameTest::SetUp() {
  GameServices services(ads, random, stores, progress);
  services.openUrl = [this](const std::string& url) { urls.push_back(url); };
  services.links = links;
  game = std::make_unique<Game>(realScene(), std::move(services));
  game->start();
}

void GameTest::tap(const std::string& path) {
  double x = 0, y = 0;
  game->stage().centreOf(v(path), x, y);
  game->stage().press(x, y);
}

void GameTest::ticks(int n) {
  for (int i = 0; i < n; ++i) game->tick();
}

FrameView& GameTest::v(const std::string& path) {
  return game->view(path);
}

void GameTest::toMainScreen() {
  ticks(2);
  tap("inicio");
  ASSERT_EQ(game->stage().root().frame(), static_cast<int>(Screen::Main));
}

void GameTest::runToHalt(const std::string& probe) {
  // Gives up after 60 ticks, so a wheel that never stops fails the check below instead of hanging
  // the test.
  for (int i = 0; i < 60 && v(probe).y() != kPointerRow; ++i) ticks();
  ASSERT_EQ(v(probe).y(), kPointerRow) << "the wheel never halted";
}

size_t GameTest::count(const std::string& call) const {
  const std::vector<std::string> calls = ads.calls();
  return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
}

}  // namespace roleta::testing
