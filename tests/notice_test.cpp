// The notice that something could not be saved, drawn as the window draws it: on a data folder
// that is a plain file every write fails; the notice shows once, for a few seconds, near the top,
// and presses reach the game meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ads.hpp"
#include "app/elements.hpp"
#include "draw/renderer.hpp"
#include "platform/session.hpp"

namespace roleta {
namespace {

namespace fs = std::filesystem;

class SaveNotice : public ::testing::Test {
 protected:
  SaveNotice() {
    notAFolder = fs::temp_directory_path() / ("roleta-notice-" + std::to_string(::getpid()));
    std::ofstream(notAFolder) << "a plain file";
    LaunchOptions options;
    options.headless = true;
    options.seed = 1;
    options.dataDir = notAFolder.string();
    session = std::make_unique<Session>(options, std::make_unique<RecordingAdService>(),
                                        [](const std::string&) {});
    surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = std::make_unique<Renderer>(session->texts(), fontFiles());
    renderer->showSaveFailures(&game().stores().writeFailures());
    session->preloader().step(0);
    game().start();
    ticks(2);
    tap(el::kStart);
    ticks(120);
  }
  ~SaveNotice() override {
    renderer.reset();
    SDL_FreeSurface(surface);
    fs::remove(notAFolder);
  }
  Game& game() { return session->game(); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      game().tick();
      renderer->draw(game().stage(), surface, Deadline::max());
    }
  }
  void tap(std::string_view path) {
    double x = 0, y = 0;
    game().stage().centreOf(game().view(path), x, y);
    game().press(x, y);
  }
  void failAWrite() {
    LocalStore& store = game().stores().open(el::pictureStore(3));
    store.set(el::pictureKey(3), 7);
    store.write();
  }
  // The band near the top where the notice shows, as it is drawn now.
  std::vector<std::uint32_t> band() const {
    std::vector<std::uint32_t> out;
    for (int y = 150; y < 214; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          static_cast<const char*>(surface->pixels) + y * surface->pitch);
      out.insert(out.end(), row + 110, row + 610);
    }
    return out;
  }
  static double differing(const std::vector<std::uint32_t>& a,
                          const std::vector<std::uint32_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return static_cast<double>(n) / static_cast<double>(a.size());
  }

  fs::path notAFolder;
  std::unique_ptr<Session> session;
  SDL_Surface* surface = nullptr;
  std::unique_ptr<Renderer> renderer;
};

TEST_F(SaveNotice, ShowsOnceForAFewSecondsAndTakesNoPresses) {
  const std::vector<std::uint32_t> plain = band();
  failAWrite();
  ASSERT_EQ(game().stores().writeFailures().count, 1u);
  EXPECT_TRUE(renderer->stale(game().stage())) << "a failure asks for a frame";
  ticks(1);
  EXPECT_GT(differing(band(), plain), 0.5) << "the notice shows";
  // Presses go to the game under it: the menu opens and closes.
  tap(el::kMenuToggle);
  ticks(30);
  EXPECT_EQ(game().view(el::kMenu).frame(), 2);
  tap(el::kMenuToggle);
  ticks(30);
  EXPECT_GT(differing(band(), plain), 0.5) << "still showing after a second";
  ticks(4 * 60);
  EXPECT_LT(differing(band(), plain), 0.01) << "gone after a few seconds";
  // Later failures are not told again.
  failAWrite();
  EXPECT_EQ(game().stores().writeFailures().count, 2u);
  ticks(30);
  EXPECT_LT(differing(band(), plain), 0.01);
}

}  // namespace
}  // namespace roleta
