// Drawing through an SDL renderer, as on a GPU, with SDL's own software renderer on a picture
// standing in for one: the frames are the frames drawn on the CPU, and once the renderer holds a
// painted piece the piece's own pixels go, but for those a turning face's smear is painted from,
// until it is, so the wheel spinning fast is still drawn smeared, in both modes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/ads.hpp"
#include "app/elements.hpp"
#include "draw/renderer.hpp"
#include "platform/session.hpp"

namespace roleta {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 720, kHeight = 1280;

SDL_Surface* newPicture() {
  return SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
}

class ThroughSdl : public ::testing::Test {
 protected:
  ThroughSdl() {
    dataDir = fs::temp_directory_path() / ("roleta-gpu-test-" + std::to_string(::getpid()));
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);
    LaunchOptions options;
    options.headless = true;
    options.seed = 1;
    options.dataDir = dataDir.string();
    session = std::make_unique<Session>(options, std::make_unique<RecordingAdService>(),
                                        [](const std::string&) {});
    sdl = SDL_CreateSoftwareRenderer(sdlPicture);
    onSdl = std::make_unique<Renderer>(sdl, session->texts(), fontFiles());
    onCpu = std::make_unique<Renderer>(session->texts(), fontFiles());
    session->preloader().step(0);
    game().start();
    ticks(60);
    tap(el::kStart);
    ticks(30);
  }
  ~ThroughSdl() override {
    onSdl.reset();
    onCpu.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(sdlPicture);
    SDL_FreeSurface(cpuPicture);
    fs::remove_all(dataDir);
  }
  Game& game() { return session->game(); }
  // Ticks, each drawn by both with all the time they want, as a window with time to spare.
  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      game().tick();
      for (Renderer* r : {onSdl.get(), onCpu.get()}) {
        r->draw(game().stage(), r == onCpu.get() ? cpuPicture : nullptr, Deadline::max());
        r->workAhead(game().stage(), Deadline::max());
      }
      SDL_RenderFlush(sdl);
    }
  }
  void tap(std::string_view path) {
    double x = 0, y = 0;
    game().stage().centreOf(game().view(path), x, y);
    game().press(x, y);
  }
  // The mean difference of a channel between the two pictures over a part of them.
  double meanDifference(const PixelRect& r) const {
    double sum = 0;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x)
        for (int shift : {0, 8, 16})
          sum += std::abs(static_cast<int>((pixel(sdlPicture, x, y) >> shift) & 255) -
                          static_cast<int>((pixel(cpuPicture, x, y) >> shift) & 255));
    return sum / (3.0 * static_cast<double>(r.area()));
  }
  // How much a picture changes from one pixel to the next, across, over a square above the
  // wheel's centre: sharp labels on its face make it high, a smeared face low.
  double roughness(SDL_Surface* picture) const {
    const PixelRect r = labels();
    double sum = 0;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x + 1 < r.x1; ++x)
        for (int shift : {0, 8, 16})
          sum += std::abs(static_cast<int>((pixel(picture, x, y) >> shift) & 255) -
                          static_cast<int>((pixel(picture, x + 1, y) >> shift) & 255));
    return sum / static_cast<double>(r.area());
  }
  // Where the face's labels turn, in the pictures' pixels (the stage's own, at this size).
  PixelRect labels() const {
    double cx = 0, cy = 0;
    session->game().stage().centreOf(session->game().view(el::kWheelFace), cx, cy);
    const int x = static_cast<int>(cx), y = static_cast<int>(cy) - 170;
    return {x - 80, y - 80, x + 80, y + 80};
  }
  static std::uint32_t pixel(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(static_cast<const char*>(s->pixels) +
                                                  y * s->pitch)[x];
  }

  fs::path dataDir;
  std::unique_ptr<Session> session;
  SDL_Surface* sdlPicture = newPicture();
  SDL_Surface* cpuPicture = newPicture();
  SDL_Renderer* sdl = nullptr;
  std::unique_ptr<Renderer> onSdl, onCpu;
};

TEST_F(ThroughSdl, PaintedPiecesLeaveTheirPixelsToTheRenderer) {
  ASSERT_NE(sdl, nullptr) << SDL_GetError();
  EXPECT_LT(meanDifference({0, 0, kWidth, kHeight}), 2.0) << "the main screen";
  EXPECT_EQ(onCpu->paintedBytesInMemory(), onCpu->paintedBytes());
  // At most the other mode's face, kept for its smear: a MiB or two of a budget ten times that.
  EXPECT_LT(onSdl->paintedBytesInMemory() * 5, onSdl->paintedBytes());
}

TEST_F(ThroughSdl, TheWheelSpinningFastIsDrawnSmearedInBothModes) {
  ASSERT_NE(sdl, nullptr) << SDL_GetError();
  const double sharp = roughness(sdlPicture);
  tap(el::kSpin1);
  ticks(150);
  EXPECT_LT(roughness(sdlPicture) * 2, sharp) << "the first mode";
  EXPECT_LT(roughness(sdlPicture), roughness(cpuPicture) * 1.5);
  tap(el::kStop1);
  ticks(400);
  tap(el::kModeArrow);
  ticks(60);
  tap(el::kSpin2);
  ticks(150);
  EXPECT_LT(roughness(sdlPicture) * 2, sharp) << "the second mode";
  EXPECT_LT(roughness(sdlPicture), roughness(cpuPicture) * 1.5);
}

}  // namespace
}  // namespace roleta
