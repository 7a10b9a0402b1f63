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

// Draws with the software renderer into a picture, for screenshots without a window.
class OffscreenDisplay : public Display {
 public:
  explicit OffscreenDisplay(Session& session) : session_(session) {
    const Scene& scene = session.game().stage().scene();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(scene.width),
                                              static_cast<int>(scene.height), 32,
                                              SDL_PIXELFORMAT_ARGB8888);
    if (surface_ != nullptr) sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (sdl_ != nullptr) renderer_ = std::make_unique<Renderer>(sdl_, session.texts(), fontFiles());
  }
  ~OffscreenDisplay() override {
    renderer_.reset();
    if (sdl_ != nullptr) SDL_DestroyRenderer(sdl_);
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
  }
  void present() override {}
  bool screenshot(const std::string& file) override {
    if (renderer_ == nullptr) return false;
    renderer_->draw(session_.game().stage());
    return writeScreenshot(sdl_, file);
  }
  int play() override { return 1; }

 private:
  Session& session_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

const DisplayModule kModule{
    [] {
      return std::unique_ptr<AdService>(std::make_unique<HouseAdService>(
          AdSettings{settings::kBannerUnit, settings::kInterstitialUnit}, fontFiles().body));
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
