// Core benchmarks: the headless game on the real scene, with no window, sound or disk.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "app/game.hpp"

// Counts allocations, so a benchmark can show that a tick allocates nothing once running.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> allocations{0};
void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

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

// Display ticks, counting what they allocate, after half a second of settling: a screen's first
// ticks bind its views' handlers, open their stores and grow the queues of go-tos to their size,
// once; that is counted apart.
void tickAndCountAllocations(benchmark::State& state, Bench& b) {
  const long settling = allocations.load();
  for (int i = 0; i < 30; ++i) b.game->tick();
  state.counters["allocs settling"] = static_cast<double>(allocations.load() - settling);
  const long before = allocations.load();
  for (auto _ : state) b.game->tick();
  state.counters["allocs/tick"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

// One display tick of the main screen while the wheel spins freely.
void MainScreenTickWhileSpinning(benchmark::State& state) {
  Bench b;
  b.tap("roleta1/bnt_play");
  tickAndCountAllocations(state, b);
}
BENCHMARK(MainScreenTickWhileSpinning);

// One display tick with the custom wheel open and spinning: ten slot texts copied, ten stores
// checked and 350 picture checks, on top of the main screen.
void CustomWheelTick(benchmark::State& state) {
  Bench b;
  b.tap("vlt");
  b.tap("roletaEdite/playEdite");
  tickAndCountAllocations(state, b);
}
BENCHMARK(CustomWheelTick);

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
