// The entry point of the display module: windows, offscreen pictures, house adverts and web
// addresses, all through SDL.
#include <SDL.h>

#include "build_settings.hpp"
#include "desktop/window.hpp"
#include "draw/house_ads.hpp"
#include "draw/renderer.hpp"
#include "platform/display.hpp"
#include "platform/paths.hpp"
#include "platform/session.hpp"

namespace roleta {

namespace {

class WindowDisplay : public Display {
 public:
  explicit WindowDisplay(Session& session) : window_(session) {}
  void present() override { window_.present(); }
  bool screenshot(const std::string& file) override { return window_.screenshot(file); }
  int play() override { return window_.play(); }

 private:
  GameWindow window_;
};

// Draws on the CPU into a picture, for screenshots without a window. Between screenshots each
// display tick moves on what is drawn but not played, so a screenshot in the middle of a spin
// shows the wheel as a window would.
class OffscreenDisplay : public Display {
 public:
  explicit OffscreenDisplay(Session& session) : session_(session) {
    const Scene& scene = session.game().stage().scene();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(scene.width),
                                              static_cast<int>(scene.height), 32,
                                              SDL_PIXELFORMAT_ARGB8888);
    if (surface_ != nullptr) {
      renderer_ = std::make_unique<Renderer>(session.texts(), fontFiles());
      renderer_->showAds(&session.ads());
      renderer_->showSaveFailures(&session.game().stores().writeFailures());
    }
  }
  ~OffscreenDisplay() override {
    renderer_.reset();
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
  }
  void present() override {
    if (renderer_ != nullptr) renderer_->follow(session_.game().stage());
  }
  bool screenshot(const std::string& file) override {
    if (renderer_ == nullptr) return false;
    renderer_->draw(session_.game().stage(), surface_, Deadline::max());
    return writeScreenshot(surface_, file);
  }
  int play() override { return 1; }

 private:
  Session& session_;
  SDL_Surface* surface_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

const DisplayModule kModule{
    [] {
      return std::unique_ptr<AdService>(std::make_unique<HouseAdService>(
          AdSettings{settings::kBannerUnit, settings::kInterstitialUnit}));
    },
    [](Session& s) { return std::unique_ptr<Display>(std::make_unique<WindowDisplay>(s)); },
    [](Session& s) { return std::unique_ptr<Display>(std::make_unique<OffscreenDisplay>(s)); },
    [](const std::string& url) { SDL_OpenURL(url.c_str()); },
    [] { SDL_Quit(); },
};

}  // namespace

}  // namespace roleta

extern "C" const roleta::DisplayModule* roleta_display_module() {
  return &roleta::kModule;
}
