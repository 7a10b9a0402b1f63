// Core benchmarks: the headless game on the real scene, with no window, sound or disk.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/game.hpp"

namespace roleta {
namespace {

class Complete : public ContentProgress {
 public:
  std::uint64_t loaded() const override { return 1; }
  std::uint64_t total() const override { return 1; }
};

struct Bench {
  Bench()
      : scene(loadScene(std::string(ROLETA_ASSET_DIR) + "/scene.json")), random(1), stores(disk) {
    game = std::make_unique<Game>(scene, GameServices(ads, random, stores, progress));
    game->start();
    game->tick();
    game->tick();
    tap("inicio");
  }
  void tap(const char* path) {
    double x = 0, y = 0;
    game->stage().centreOf(game->view(path), x, y);
    game->stage().press(x, y);
  }
  Scene scene;
  RandomSource random;
  MemoryStoreBackend disk;
  StoreRegistry stores;
  RecordingAdService ads;
  Complete progress;
  std::unique_ptr<Game> game;
};

// One display tick of the main screen while the wheel spins freely.
void MainScreenTickWhileSpinning(benchmark::State& state) {
  Bench b;
  b.tap("roleta1/bnt_play");
  for (auto _ : state) b.game->tick();
}
BENCHMARK(MainScreenTickWhileSpinning);

// A whole spin: spin tap, a second of free spin, stop tap, the slow-down and the halt.
void WholeSpin(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.tap("roleta1/bnt_play");
    for (int i = 0; i < 60; ++i) b.game->tick();
    b.tap("roleta1/bnt_pause");
    for (int i = 0; i < 20; ++i) b.game->tick();
  }
}
BENCHMARK(WholeSpin)->Unit(benchmark::kMicrosecond);

// The runner's 10,000-spin script without the runner: spin tap, 2 ticks, stop tap, 20 ticks.
void TenThousandSpins(benchmark::State& state) {
  for (auto _ : state) {
    Bench b;
    for (int s = 0; s < 10000; ++s) {
      b.tap("roleta1/bnt_play");
      b.game->tick();
      b.game->tick();
      b.tap("roleta1/bnt_pause");
      for (int i = 0; i < 20; ++i) b.game->tick();
    }
  }
}
BENCHMARK(TenThousandSpins)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace roleta

BENCHMARK_MAIN();
