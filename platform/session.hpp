// Everything one run of the game holds: the scene, the texts, the services handed to the core
// and the core itself, built the same way for a window and for a script.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ads.hpp"
#include "app/file_layer.hpp"
#include "app/game.hpp"
#include "app/random.hpp"
#include "app/scene.hpp"
#include "app/store.hpp"
#include "app/texts.hpp"
#include "platform/assets.hpp"
#include "platform/paths.hpp"

namespace roleta {

struct LaunchOptions {
  std::string script;  // empty: play in a window; "-": standard input
  bool headless = false;
  std::optional<std::uint64_t> seed;
  std::string dataDir;  // empty: the system's folder for this app's data
};

class Session {
 public:
  // Throws SceneError or TextsError when the game's own files are broken. The stores reach the
  // data folder through `files` (a shell whose storage needs telling after a change wraps it).
  Session(const LaunchOptions& options, std::unique_ptr<AdService> ads,
          std::function<void(const std::string&)> openUrl, FileLayer& files = systemFiles());

  Game& game() { return *game_; }
  const GameTexts& texts() const { return texts_; }
  AssetPreloader& preloader() { return preloader_; }
  AdService& ads() { return *ads_; }
  const std::string& dataDir() const { return dataDir_; }
  // Whether the spin sound should be heard now.
  bool spinSoundOn() const { return sound_ != nullptr && sound_->running() && game_->soundOn(); }

 private:
  void useLayoutTexts(FrameView& view);
  Scene scene_;
  GameTexts texts_;
  std::unique_ptr<AdService> ads_;
  RandomSource random_;
  std::string dataDir_;
  FileStoreBackend backend_;
  StoreRegistry stores_;
  AssetPreloader preloader_;
  std::unique_ptr<Game> game_;
  FrameView* sound_ = nullptr;
};

}  // namespace roleta
