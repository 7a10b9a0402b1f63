/*
 * Builds one run of the game from its parts: scene and texts are loaded, services are gathered and
 * the game is made from them. Members initialise in the order the header declares them, so
 * dataDir_ is set before backend_ takes it and backend_ before stores_. The layout texts can be
 * filled in only once the game's stage exists.
 */
#include "platform/session.hpp"

#include <filesystem>
#include <random>

#include "app/elements.hpp"
#include "build_settings.hpp"
#include "platform/packed_scene.hpp"

namespace roleta {

// Text fields whose layout text comes from the game's texts show it in the player's language.
void Session::useLayoutTexts(FrameView& view) {
  if (!view.spec().textRef.empty()) {
    const std::string& t = texts_.at(view.spec().textRef);
    // An empty entry leaves the field with the text it already had.
    if (!t.empty()) view.setLayoutText(t);
  }
  for (const auto& c : view.children()) useLayoutTexts(*c);
}

namespace {

std::uint64_t seedOf(const LaunchOptions& o) {
  // A given seed is used as it is, zero included, since the test is for presence and not for
  // value.
  if (o.seed) return *o.seed;
  std::random_device device;
  return (std::uint64_t{device()} << 32) ^ device();
}

}  // namespace

Session::Session(const LaunchOptions& options, std::unique_ptr<AdService> ads,
                 std::function<void(const std::string&)> openUrl, FileLayer& files)
    : scene_(loadScene(assetDir() + "/scene.json", packedScene())),
      texts_(GameTexts::load(textsFileFor(assetDir() + "/texts", preferredLocales()))),
      ads_(std::move(ads)),
      random_(seedOf(options)),
      dataDir_(options.dataDir.empty() ? defaultDataDir() : options.dataDir),
      backend_(dataDir_, files),
      stores_(backend_),
      preloader_(
          contentFiles(assetDir(), {fontFiles().body, fontFiles().title, fontFiles().emoji})) {
  checkTextRefs(scene_, texts_);
  GameServices services(*ads_, random_, stores_, preloader_);
  services.openUrl = std::move(openUrl);
  services.packageId = settings::kPackageId;
  services.links = {{"np", settings::kLinkNews},
                    {"you", settings::kLinkVideo},
                    {"inst", settings::kLinkPhotos},
                    {"face", settings::kLinkSocial},
                    {"zap", settings::kLinkChat}};
  game_ = std::make_unique<Game>(scene_, std::move(services));
  useLayoutTexts(game_->stage().root());
  // A scene without this view leaves the pointer null, which spinSoundOn() reads as silence.
  sound_ = game_->stage().find(el::kSpinSound);
}

}  // namespace roleta
