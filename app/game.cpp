/*
 * Wires the parts onto the stage and then routes input. A press goes to the advert while it covers
 * the game, else to the stage; a key is offered to text editing, then to the advert, then to the
 * key bindings, and a bound target is pressed through the stage like a finger's tap.
 */
#include "app/game.hpp"

#include "app/screens.hpp"
#include "custom/custom.hpp"
#include "gift/gift.hpp"
#include "menu/menu.hpp"
#include "wheel/wheel.hpp"

namespace roleta {

Game::Game(const Scene& scene, GameServices services, int ticksPerSecond)
    : scene_(scene), services_(std::move(services)), stage_(scene, ticksPerSecond) {
  // Runs after every member exists, since the parts get the whole Game. The order can matter:
  // bindTap keeps a name's first binding, and KeyMap prefers the earlier one on a layer.
  attachScreens(*this);
  attachMainWheel(*this);
  attachGift(*this);
  attachMenu(*this);
  attachCustomWheel(*this);
}

const std::string& Game::linkOf(const std::string& button) const {
  // Static, so that the reference returned for an unknown button stays valid.
  static const std::string none;
  auto it = services_.links.find(button);
  return it == services_.links.end() ? none : it->second;
}

void Game::press(double x, double y) {
  if (services_.ads.coversGame())
    services_.ads.press(x, y);
  else
    stage_.press(x, y);
}

namespace {
// Climbs the parents from v; a view counts as inside itself, and null is inside nothing.
bool inside(const FrameView* v, const FrameView& outer) {
  for (; v != nullptr; v = v->parent())
    if (v == &outer) return true;
  return false;
}
}  // namespace

void Game::pressKey(Key key) {
  if (key == Key::Return) return stage_.endEditing();
  if (key == Key::Backspace) return stage_.backspace();
  // While a name is typed the other keys belong to the typing; Back puts the keyboard away.
  if (stage_.editing() != nullptr) {
    if (key == Key::Back) stage_.endEditing();
    return;
  }
  // Comes before the bindings, so Back closes an advert before any overlay under it.
  if (key == Key::Back && services_.ads.coversGame()) return services_.ads.close();
  const KeyMap::Binding* binding = keys_.find(key);
  if (binding == nullptr) {
    if (key == Key::Back) requestExit(0);
    return;
  }
  if (binding->target == nullptr) return binding->act();
  double x = 0, y = 0;
  stage_.centreOf(*binding->target, x, y);
  // The hit may be a child of the target, hence the climb through its parents.
  if (inside(stage_.hitTest(x, y), *binding->target)) stage_.press(x, y);
}

void Game::shutdown() {
  // Steps come before writeAll so that what they put in the stores is written too; they stay
  // listed and run again at the next shutdown.
  for (const Action& step : shutdownSteps_) step();
  services_.stores.writeAll();
}

FrameView& Game::view(std::string_view path, int frames) {
  FrameView* v = stage_.find(path);
  if (v == nullptr)
    throw SceneError(scene_.file + ": " + std::string(path) + ": element is missing");
  // With frames left at 0 the count is not checked.
  if (frames > 0 && v->frameCount() != frames)
    throw SceneError(scene_.file + ": " + std::string(path) + ": has " +
                     std::to_string(v->frameCount()) + " frames, needs " + std::to_string(frames));
  return *v;
}

FrameView& Game::rootChildOfKind(std::string_view kind) {
  for (const auto& c : stage_.root().children())
    if (c->kind() == kind) return *c;
  throw SceneError(scene_.file + ": no element of kind " + std::string(kind) + " on the root");
}

}  // namespace roleta
