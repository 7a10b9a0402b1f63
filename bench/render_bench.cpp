// Drawing benchmarks: the game drawn on the CPU into an offscreen picture at the stage's own size,
// 720 x 1280, the way a window without a GPU draws it. A frame here is what the window does once a
// display tick: a tick, the frame drawn (only where it changed) within its deadline, then looks
// painted ahead with the time left. Each figure is printed beside its reference from the same
// run: a bare copy of a whole 720 x 1280 frame, what the simplest SDL program does every frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ads.hpp"
#include "app/elements.hpp"
#include "draw/compose.hpp"
#include "draw/raster.hpp"
#include "draw/renderer.hpp"
#include "platform/session.hpp"

namespace roleta {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrameBudget = std::chrono::microseconds(6000);

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

class Screen {
 public:
  explicit Screen(int w = 720, int h = 1280) {
    LaunchOptions options;
    options.headless = true;
    options.seed = 5;
    options.dataDir = (std::filesystem::temp_directory_path() / "roleta-render-bench").string();
    std::filesystem::remove_all(options.dataDir);
    std::filesystem::create_directories(options.dataDir);
    auto ads = std::make_unique<RecordingAdService>();
    ads->setReady(true);
    session_ = std::make_unique<Session>(options, std::move(ads), [](const std::string&) {});
    resize(w, h);
    renderer_ = std::make_unique<Renderer>(session_->texts(), fontFiles());
    renderer_->showAds(&session_->ads());
    session_->preloader().step(0);
    game().start();
  }
  ~Screen() {
    renderer_.reset();
    SDL_FreeSurface(surface_);
  }
  Game& game() { return session_->game(); }
  Renderer& renderer() { return *renderer_; }
  void resize(int w, int h) {
    if (renderer_) renderer_->keepFrame(surface_);
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (renderer_) renderer_->invalidate();
  }
  void tap(const std::string& path) {
    double x = 0, y = 0;
    game().stage().centreOf(game().view(path), x, y);
    game().press(x, y);
  }
  // One display tick as the window runs it; returns how long it took, in milliseconds.
  double frame() {
    const auto start = Clock::now();
    game().tick();
    const Deadline deadline = start + kFrameBudget;
    if (renderer_->stale(game().stage())) renderer_->draw(game().stage(), surface_, deadline);
    renderer_->workAhead(game().stage(), deadline);
    return msSince(start);
  }
  double frames(int n) {
    double worst = 0;
    for (int i = 0; i < n; ++i) worst = std::max(worst, frame());
    return worst;
  }
  // Frames until nothing is left to paint, at most n.
  void settle(int n = 600) {
    for (int i = 0; i < n; ++i) {
      frame();
      if (!renderer_->stale(game().stage()) && !renderer_->workAhead(game().stage(), Clock::now()))
        break;
    }
  }
  void toMainScreen() {
    frames(2);
    tap(std::string(el::kStart));
    settle();
  }

 private:
  std::unique_ptr<Session> session_;
  SDL_Surface* surface_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

// Frames drawn one straight after another (argument 0), or each 16 ms after the last (16), as the
// window draws them at 60 Hz: a process that sleeps between frames wakes to find little of what
// they read and write still in the caches. The sleep is not counted.
void sleepUncounted(benchmark::State& state) {
  if (state.range(0) == 0) return;
  state.PauseTiming();
  std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
  state.ResumeTiming();
}

// The reference: a whole 720 x 1280 frame copied, as a bare SDL program shows one.
void CopyAWholeFrame(benchmark::State& state) {
  std::vector<std::uint32_t> from(720 * 1280, 0xFF336699u), to(720 * 1280);
  for (auto _ : state) {
    sleepUncounted(state);
    std::memcpy(to.data(), from.data(), to.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(CopyAWholeFrame)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyAWholeFrame)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(300);

// A frame while the wheel spins freely: the face turns, smeared, and the lights blink.
void MainScreenSpinning(benchmark::State& state) {
  Screen s;
  s.toMainScreen();
  s.tap(std::string(el::kSpin1));
  s.frames(120);
  double worst = 0;
  for (auto _ : state) {
    sleepUncounted(state);
    worst = std::max(worst, s.frame());
  }
  state.counters["worst_ms"] = worst;
}
BENCHMARK(MainScreenSpinning)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(MainScreenSpinning)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(300);

// What a spinning frame spends most on: a smeared face, painted at half its pixels across,
// turned and enlarged twice over the frame, at a new angle each time. Per output pixel.
void TurnASmearedFace(benchmark::State& state) {
  constexpr int kSide = 283, kW = 720, kH = 1280;
  Piece piece;
  piece.w = piece.h = kSide;
  piece.canvas = std::make_unique<Canvas>(kSide, kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double dx = x - kSide / 2.0 + 0.5, dy = y - kSide / 2.0 + 0.5;
      const bool inside = dx * dx + dy * dy < kSide * kSide / 4.0;
      piece.canvas->row(y)[x] =
          inside ? 0xFF000000u | static_cast<std::uint32_t>(x * 255 / kSide) << 16 |
                       static_cast<std::uint32_t>(y * 255 / kSide) << 8 | 0x60u
                 : 0u;
    }
  std::vector<std::uint32_t> frame(static_cast<size_t>(kW) * kH, 0xFF204060u);
  std::vector<Drawn> items(1);
  items[0].piece = &piece;
  double angle = 0;
  for (auto _ : state) {
    angle += 37.3;
    items[0].m = Affine::translate(kW / 2.0, 500) * Affine::rotation(angle) *
                 Affine::scaling(2, 2) * Affine::translate(-kSide / 2.0, -kSide / 2.0);
    // Where the round face reaches, as the renderer bounds a piece.
    items[0].bounds = PixelRect{kW / 2 - kSide, 500 - kSide, kW / 2 + kSide, 500 + kSide};
    composeArea(frame.data(), kW, items[0].bounds, items, 0, 1, 0x204060u);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(3.14159 * kSide * kSide));
}
BENCHMARK(TurnASmearedFace)->Unit(benchmark::kMicrosecond);

// The main screen standing still: a frame that has nothing new to draw.
void MainScreenIdle(benchmark::State& state) {
  Screen s;
  s.toMainScreen();
  for (auto _ : state) s.frame();
}
BENCHMARK(MainScreenIdle)->Unit(benchmark::kMicrosecond);

// Whole spins, stop to halt and the wheel settling in, with their cards shown: the worst frame.
void WholeSpins(benchmark::State& state) {
  Screen s;
  s.toMainScreen();
  double worst = 0;
  int frames = 0;
  for (auto _ : state) {
    s.tap(std::string(el::kSpin1));
    worst = std::max(worst, s.frames(40));
    s.tap(std::string(el::kStop1));
    worst = std::max(worst, s.frames(40));
    frames += 80;
  }
  state.counters["worst_ms"] = worst;
  state.SetItemsProcessed(frames);
}
BENCHMARK(WholeSpins)->Unit(benchmark::kMillisecond)->Iterations(20);

// The output changes size: the first frame shows what is painted, scaled, and the looks are
// painted again over the frames after. Worst frame, and frames until all is painted anew.
void Resize(benchmark::State& state) {
  Screen s;
  s.toMainScreen();
  bool wide = false;
  double worst = 0, first = 0;
  int frames = 0;
  for (auto _ : state) {
    wide = !wide;
    s.resize(wide ? 900 : 720, wide ? 1600 : 1280);
    first = std::max(first, s.frame());
    worst = std::max(worst, first);
    for (int i = 0; i < 600; ++i) {
      worst = std::max(worst, s.frame());
      ++frames;
      if (!s.renderer().stale(s.game().stage()) &&
          !s.renderer().workAhead(s.game().stage(), Clock::now()))
        break;
    }
  }
  state.counters["first_ms"] = first;
  state.counters["worst_ms"] = worst;
  state.counters["frames_to_repaint"] =
      static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(Resize)->Unit(benchmark::kMillisecond)->Iterations(6);

// A visit of 200 spins in both modes with their cards, mode switches, the custom wheel with a
// name typed and pictures chosen, the menu and its privacy note, and the gifts that come: every
// frame timed. The goal: none over 8 ms, none at all over 16.7 ms.
void ScriptedSession(benchmark::State& state) {
  for (auto _ : state) {
    Screen s;
    std::vector<double> times;
    auto run = [&](int n) {
      for (int i = 0; i < n; ++i) times.push_back(s.frame());
    };
    run(2);
    s.tap(std::string(el::kStart));
    run(30);
    FrameView& gift = s.game().view(el::kGiftBox);
    FrameView& mode = s.game().view(el::kModeSwitch);
    // The frames each mode switch shows before the last layer it waits for is painted.
    int switchFrames = 0;
    auto switchModes = [&] {
      s.tap(std::string(el::kModeArrow));
      int last = 0;
      for (int i = 1; i <= 20; ++i) {
        const std::uint64_t waited = s.renderer().layersWaitedFor();
        times.push_back(s.frame());
        if (s.renderer().layersWaitedFor() > waited) last = i;
      }
      switchFrames += last;
    };
    for (int spin = 0; spin < 200; ++spin) {
      if (spin % 25 == 0 && spin > 0) switchModes();
      const bool party = mode.frame() == 2;
      s.tap(std::string(party ? el::kSpin2 : el::kSpin1));
      run(30);
      s.tap(std::string(party ? el::kStop2 : el::kStop1));
      run(40);
      if (gift.frame() >= 8 && gift.frame() <= 13) {
        // A gift: the box, its offer, the gift revealed, and away.
        s.tap(std::string(el::kGiftOpen));
        run(30);
        s.tap(std::string(el::kGiftTake));
        run(30);
        s.tap(std::string(el::kGiftLeave));
        run(20);
      }
      if (spin == 60) {
        // The custom wheel: a name typed, a picture chosen, a spin, closed.
        if (mode.frame() == 2) switchModes();
        s.tap(std::string(el::kOpenCustom));
        run(30);
        s.tap(el::slotText(3));
        run(10);
        s.game().stage().typeText("Ana");
        run(40);
        s.game().pressKey(Key::Return);
        run(10);
        s.tap(el::slotPicture(3));
        run(30);
        s.tap(el::pickerChoice(3, 12));
        run(30);
        s.tap(std::string(el::kCustomSpin));
        run(60);
        s.tap(std::string(el::kCustomStop));
        run(60);
        s.tap(std::string(el::kCustomClose));
        run(30);
      }
      if (spin == 120) {
        s.tap(std::string(el::kMenuToggle));
        run(30);
        s.tap(std::string(el::kMenuPrivacy));
        run(30);
        s.tap(std::string(el::kPrivacyNote));
        run(20);
        s.tap(std::string(el::kMenuToggle));
        run(30);
      }
    }
    const double worst = *std::max_element(times.begin(), times.end());
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    state.counters["frames"] = static_cast<double>(times.size());
    state.counters["worst_ms"] = worst;
    state.counters["median_ms"] = sorted[sorted.size() / 2];
    state.counters["over_8ms"] = static_cast<double>(
        std::count_if(times.begin(), times.end(), [](double t) { return t > 8; }));
    state.counters["over_16.7ms"] = static_cast<double>(
        std::count_if(times.begin(), times.end(), [](double t) { return t > 16.7; }));
    // The layers frames had to paint before they could show them, the cause of slow frames:
    // painting stops at deadlines, so the count moves a little with the machine, but far less
    // than the frames' times.
    state.counters["layers_waited_for"] = static_cast<double>(s.renderer().layersWaitedFor());
    state.counters["mode_switch_frames_waiting"] = switchFrames;
  }
}
BENCHMARK(ScriptedSession)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace roleta

BENCHMARK_MAIN();
