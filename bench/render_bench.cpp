// Drawing benchmarks: one frame of the main screen with SDL's software renderer, offscreen at the
// stage's own size, the way a phone without a GPU path (or the headless runner) draws it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ads.hpp"
#include "draw/renderer.hpp"
#include "platform/session.hpp"

namespace roleta {
namespace {

class Screen {
 public:
  Screen() {
    LaunchOptions options;
    options.headless = true;
    options.seed = 5;
    options.dataDir = (std::filesystem::temp_directory_path() / "roleta-render-bench").string();
    std::filesystem::create_directories(options.dataDir);
    session_ = std::make_unique<Session>(options, std::make_unique<RecordingAdService>(),
                                         [](const std::string&) {});
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888);
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    renderer_ = std::make_unique<Renderer>(sdl_, session_->texts(), fontFiles());
    session_->preloader().step(0);
    game().start();
    tick(2);
    tap("inicio");
    tick(2);
  }
  ~Screen() {
    renderer_.reset();
    SDL_DestroyRenderer(sdl_);
    SDL_FreeSurface(surface_);
  }
  Game& game() { return session_->game(); }
  void tick(int n) {
    for (int i = 0; i < n; ++i) game().tick();
  }
  void tap(const char* path) {
    double x = 0, y = 0;
    game().stage().centreOf(game().view(path), x, y);
    game().stage().press(x, y);
  }
  void draw() { renderer_->draw(game().stage()); }
  void forget() { renderer_->forget(); }
  // Frames drawn before timing, so every look the loop meets is already painted.
  void warmUp() {
    for (int i = 0; i < 30; ++i) {
      tick(1);
      draw();
    }
  }

 private:
  std::unique_ptr<Session> session_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

// A frame while the wheel spins freely: the face turns and the lights blink every tick.
void DrawMainScreenWhileSpinning(benchmark::State& state) {
  Screen s;
  s.tap("roleta1/bnt_play");
  s.warmUp();
  for (auto _ : state) {
    s.tick(1);
    s.draw();
  }
}
BENCHMARK(DrawMainScreenWhileSpinning)->Unit(benchmark::kMillisecond);

// The same with a dare card shown over the page. Cards only show once the wheel halts, so this
// one is put up by hand on every frame, on the same dare, since the positions the wheel passes
// hide it and draw it new ones.
void DrawMainScreenWhileSpinningWithACard(benchmark::State& state) {
  Screen s;
  FrameView& card = s.game().view("roleta1/conseq");
  card.gotoAndStop(7);
  s.tap("roleta1/bnt_play");
  s.warmUp();
  for (auto _ : state) {
    s.tick(1);
    card.gotoAndStop(7);
    card.show();
    s.draw();
  }
}
BENCHMARK(DrawMainScreenWhileSpinningWithACard)->Unit(benchmark::kMillisecond);

// A frame that shows a card not drawn lately: its text is laid out and rasterised. The five
// decks hold more cards than the renderer keeps, so every card comes round unpainted.
void DrawANewCard(benchmark::State& state) {
  Screen s;
  std::vector<std::pair<FrameView*, int>> cards;
  for (const char* path : {"roleta1/verdade", "roleta1/conseq", "roleta1/conhece",
                           "roleta1/verdade2", "roleta1/conseq2"}) {
    FrameView& card = s.game().view(path);
    for (int f = 1; f <= card.frameCount(); ++f) cards.push_back({&card, f});
  }
  size_t next = 0;
  s.draw();
  for (auto _ : state) {
    auto [card, frame] = cards[next++ % cards.size()];
    for (auto& c : cards) c.first->hide();
    card->gotoAndStop(frame);
    card->show();
    s.draw();
  }
}
BENCHMARK(DrawANewCard)->Unit(benchmark::kMillisecond);

// The first frame after the window changes size: every look is painted anew.
void DrawEverythingAnew(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    s.forget();
    s.draw();
  }
}
BENCHMARK(DrawEverythingAnew)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace roleta

BENCHMARK_MAIN();
