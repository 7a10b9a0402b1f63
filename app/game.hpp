// Game builds the stage from the scene and wires every part of the game onto it. Parts find their
// elements by path (app/elements.hpp) and bind their handlers by name; they meet only through
// those elements. A missing element or a wrong frame count found while wiring is a SceneError,
// so a broken scene stops start-up before anything runs.
//
// Time, chance, storage, loading progress, adverts and the outside world are handed in, so a test
// or a script drives the whole game exactly and repeatably. Input comes in through press() and
// pressKey(), which every shell and the script runner use alike.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/ads.hpp"
#include "app/keys.hpp"
#include "app/random.hpp"
#include "app/scene.hpp"
#include "app/stage.hpp"
#include "app/store.hpp"

namespace roleta {

// Loading progress of the game's own content, in any unit, as long as both use the same.
class ContentProgress {
 public:
  virtual ~ContentProgress() = default;
  virtual std::uint64_t loaded() const = 0;
  virtual std::uint64_t total() const = 0;
};

struct GameServices {
  GameServices(AdService& a, RandomSource& r, StoreRegistry& s, ContentProgress& c)
      : ads(a), random(r), stores(s), content(c) {}
  AdService& ads;
  RandomSource& random;
  StoreRegistry& stores;
  ContentProgress& content;
  std::function<void(const std::string&)> openUrl = [](const std::string&) {};
  std::string packageId = "com.roleta.party";
  // Where the menu's link buttons lead, by button name; a button with none only requests a banner.
  std::map<std::string, std::string> links;
};

class Game {
 public:
  Game(const Scene& scene, GameServices services,
       int ticksPerSecond = Stage::kDefaultTicksPerSecond);

  Stage& stage() { return stage_; }
  // The view at a path from the root; frames > 0 also checks its frame count.
  FrameView& view(std::string_view path, int frames = 0);
  // A child of the root known only by its kind (the spin controller has no name).
  FrameView& rootChildOfKind(std::string_view kind);

  int pick(int n) { return services_.random.pick(n); }
  AdService& ads() { return services_.ads; }
  StoreRegistry& stores() { return services_.stores; }
  const ContentProgress& content() const { return services_.content; }
  const std::string& packageId() const { return services_.packageId; }
  // The address a link button opens, or an empty text.
  const std::string& linkOf(const std::string& button) const;
  void openUrl(const std::string& url) { services_.openUrl(url); }

  void start() { stage_.start(); }
  void tick() { stage_.tick(); }

  // A press at stage coordinates: a full-screen advert takes it first, else the stage's taps.
  void press(double x, double y);
  // A key, as the parts' key bindings say. Back with nothing left to close, on the bare screen,
  // asks for the orderly exit.
  void pressKey(Key key);
  KeyMap& keys() { return keys_; }

  // Whether the players let the game play its sounds (the menu's switch); the shells ask.
  bool soundOn() const { return soundOn_; }
  void setSoundOn(bool on) { soundOn_ = on; }

  // Asked for by the game's exit; the shell ends the app with this code after shutdown().
  void requestExit(int code) { exitCode_ = code; }
  std::optional<int> exitRequested() const { return exitCode_; }
  // The orderly shutdown: the parts' shutdown steps run, then every store is written. It may
  // come more than once (a phone going to the background), and the game goes on after it.
  void shutdown();
  void onShutdown(Action step) { shutdownSteps_.push_back(std::move(step)); }

 private:
  const Scene& scene_;
  GameServices services_;
  Stage stage_;
  KeyMap keys_;
  bool soundOn_ = true;
  std::optional<int> exitCode_;
  std::vector<Action> shutdownSteps_;
};

}  // namespace roleta
