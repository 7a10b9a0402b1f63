// A frame drawn only where it changed is the frame drawn whole: a visit through every screen is
// drawn by one renderer that keeps its picture from frame to frame and by one that draws each
// frame from nothing, and the two pictures must be the same, pixel for pixel. The keeping
// renderer draws either every display tick, as a window does, or only now and then, as the
// runner's screenshots do, so its picture has to catch up with many changes at once. The output
// also changes size mid-visit, as a window resized or a phone turned does: the keeping renderer
// then draws its first frame from the frame before, scaled, paints with no time to spare,
// drawing what it painted at the old size scaled meanwhile, and once it has caught up its
// picture must be the new size's drawn whole.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ads.hpp"
#include "app/elements.hpp"
#include "app/keys.hpp"
#include "draw/motion.hpp"
#include "draw/renderer.hpp"
#include "platform/session.hpp"
#include "platform/tick_clock.hpp"

namespace roleta::testing {
namespace {

enum class Drawing { EveryTick, NowAndThen };
// Whether the keeping renderer draws the frame again, with all the time it wants, before its
// picture is compared, or is compared as it stands.
enum class Kept { Drawn, AsItStands };

// Half the stage's size each way: every piece is drawn scaled, and a visit drawn whole every
// tick stays quick.
constexpr int kWidth = 360, kHeight = 640;
// A deadline already past: each frame paints one step of one look.
const Deadline kNoTime{};

class Visit {
 public:
  explicit Visit(Drawing drawing) : drawing_(drawing) {
    LaunchOptions options;
    options.headless = true;
    options.seed = 1;
    options.dataDir = (std::filesystem::temp_directory_path() /
                       ("roleta-drawing-test-" + std::to_string(::getpid())))
                          .string();
    std::filesystem::remove_all(options.dataDir);
    std::filesystem::create_directories(options.dataDir);
    dataDir_ = options.dataDir;
    session_ = std::make_unique<Session>(options, std::make_unique<RecordingAdService>(),
                                         [](const std::string&) {});
    kept_ = std::make_unique<Renderer>(session_->texts(), fontFiles());
    whole_ = std::make_unique<Renderer>(session_->texts(), fontFiles());
    for (auto& r : {kept_.get(), whole_.get()}) r->showAds(&session_->ads());
    resize(kWidth, kHeight);
    session_->preloader().step(0);
    game().start();
  }
  ~Visit() {
    kept_.reset();
    whole_.reset();
    SDL_FreeSurface(keptPicture_);
    SDL_FreeSurface(wholePicture_);
    std::filesystem::remove_all(dataDir_);
  }
  Game& game() { return session_->game(); }

  void tap(std::string_view path) {
    double x = 0, y = 0;
    game().stage().centreOf(game().view(std::string(path)), x, y);
    game().press(x, y);
  }
  // The start screen shown a second, then the main screen once the start button is tapped.
  void toMainScreen() {
    ticks(60);
    tap(el::kStart);
    ticks(30);
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      game().tick();
      if (drawing_ == Drawing::EveryTick) {
        kept_->draw(game().stage(), keptPicture_, Deadline::max());
        drawWhole();
      } else {
        kept_->follow(game().stage());
        whole_->follow(game().stage());
      }
    }
  }
  // Ticks with the keeping renderer drawing as a shell does with no time to spare: each frame
  // paints one part of what it lacks, and nothing ahead.
  void ticksWithNoTime(int n) {
    for (int i = 0; i < n; ++i) {
      game().tick();
      kept_->draw(game().stage(), keptPicture_, kNoTime);
      kept_->workAhead(game().stage(), kNoTime);
      whole_->follow(game().stage());
    }
  }
  // Ticks with the keeping renderer drawing as a shell does with time to spare, painting ahead
  // after each frame.
  void ticksWithTime(int n) {
    for (int i = 0; i < n; ++i) {
      game().tick();
      const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
      kept_->draw(game().stage(), keptPicture_, deadline);
      kept_->workAhead(game().stage(), deadline);
      whole_->follow(game().stage());
    }
  }
  // Ticks until the wheel has halted and its drawn angle is where the stage says in both:
  // only the keeping renderer draws them.
  void untilHalted() {
    for (int i = 0; i < 200; ++i) {
      game().tick();
      kept_->draw(game().stage(), keptPicture_, Deadline::max());
      whole_->follow(game().stage());
    }
  }
  // A new output size for both, as a window gives it: new pictures, the keeping renderer's
  // drawn from the frame before, the other's drawn whole.
  void resize(int w, int h) {
    kept_->keepFrame(keptPicture_);
    for (auto& s : {&keptPicture_, &wholePicture_}) {
      SDL_FreeSurface(*s);
      *s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    }
    kept_->invalidate();
  }
  // A spin whole with time to spare: SPIN, the wheel turning for some ticks, STOP, and ticks
  // while it halts and shows its result.
  void spinWithTime(int turning, int halting) {
    tap(el::kSpin1);
    ticksWithTime(turning);
    tap(el::kStop1);
    ticksWithTime(halting);
  }
  // The keeping renderer drawing as a shell does with no time to spare, painting ahead between
  // frames, the stage standing still, until it has nothing more to draw; false if it never gets
  // there.
  bool catchUp() {
    Stage& stage = game().stage();
    for (int frame = 0; frame < 2000 && kept_->stale(stage); ++frame) {
      kept_->draw(stage, keptPicture_, kNoTime);
      kept_->workAhead(stage, kNoTime);
    }
    return !kept_->stale(stage);
  }
  // The main screen at the stage's own size, drawn and with all it may want next painted ahead,
  // as a shell leaves it while the stage stands still; false if it never gets there.
  bool mainScreenAtRest() {
    resize(720, 1280);
    toMainScreen();
    return catchUp() && paintAheadUntilDone();
  }
  // One frame that draws nothing and paints ahead with no time to spare.
  void aheadWithNoTime() { kept_->workAhead(game().stage(), kNoTime); }
  // Paints ahead with no time to spare in frames that draw nothing, as a shell does while the
  // stage stands still; false if it never comes to rest.
  bool paintAheadUntilDone() {
    // A second of ticks, for the looks of what may come next to be asked for.
    for (int i = 0; i < 60; ++i) {
      game().tick();
      kept_->workAhead(game().stage(), kNoTime);
    }
    for (int frame = 0; frame < 20000; ++frame)
      if (!kept_->workAhead(game().stage(), kNoTime)) return true;
    return false;
  }
  // The keeping renderer's picture as it stands beside the frame drawn whole with no time to
  // spare, every piece drawn as it was painted, scaled: the mean difference of a channel, and
  // the share of pixels with a channel off by much.
  void expectNear(const std::string& where) {
    whole_->invalidate();
    whole_->draw(game().stage(), wholePicture_, kNoTime);
    const int w = keptPicture_->w, h = keptPicture_->h;
    const auto* a = static_cast<const std::uint32_t*>(keptPicture_->pixels);
    const auto* b = static_cast<const std::uint32_t*>(wholePicture_->pixels);
    double sum = 0;
    long far = 0;
    for (int i = 0; i < w * h; ++i) {
      int most = 0;
      for (int shift : {0, 8, 16}) {
        const int d = std::abs(static_cast<int>((a[i] >> shift) & 255) -
                               static_cast<int>((b[i] >> shift) & 255));
        sum += d;
        most = std::max(most, d);
      }
      far += most > 48;
    }
    EXPECT_LT(sum / (3.0 * w * h), 3.0) << where;
    EXPECT_LT(static_cast<double>(far) / (w * h), 0.03) << where;
  }
  // How much the keeping renderer's picture changes from one pixel to the next, across, on
  // average over the square of side 2 r stage units whose centre lies above a view's by up,
  // and scaled to a change per stage unit: sharp labels on a face make it high, a smeared face
  // low, at any size.
  double roughness(std::string_view path, double up, double r) {
    const PixelRect square = squareAbove(path, up, r);
    const auto* px = static_cast<const std::uint32_t*>(keptPicture_->pixels);
    const int w = keptPicture_->w;
    double sum = 0;
    long n = 0;
    for (int y = square.y0; y < square.y1; ++y)
      for (int x = square.x0; x + 1 < square.x1; ++x, ++n)
        for (int shift : {0, 8, 16})
          sum += std::abs(static_cast<int>((px[y * w + x] >> shift) & 255) -
                          static_cast<int>((px[y * w + x + 1] >> shift) & 255));
    const Letterbox box = letterboxFor(keptPicture_->w, keptPicture_->h, game().stage().scene());
    return sum / static_cast<double>(std::max(1L, n)) * box.scale;
  }
  // The square of side 2 r stage units whose centre lies above a view's by up, in the pixels of
  // the keeping renderer's picture, within it.
  PixelRect squareAbove(std::string_view path, double up, double r) {
    double cx = 0, cy = 0, x0, y0, x1, y1;
    game().stage().centreOf(game().view(std::string(path)), cx, cy);
    const Letterbox box = letterboxFor(keptPicture_->w, keptPicture_->h, game().stage().scene());
    box.toOutput(cx - r, cy - up - r, x0, y0);
    box.toOutput(cx + r, cy - up + r, x1, y1);
    return PixelRect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                     static_cast<int>(y1)} &
           PixelRect{0, 0, keptPicture_->w, keptPicture_->h};
  }
  // The keeping renderer's picture as it stands beside the frame drawn by a renderer that has
  // drawn nothing before; where they differ, the first pixel that does.
  void expectSameAsFresh(const std::string& where) {
    SDL_Surface* picture = drawnFresh();
    expectPixelsSame(where, keptPicture_, picture);
    SDL_FreeSurface(picture);
  }
  // The frame now as a renderer that has drawn nothing before draws it with all the time it
  // wants, at the keeping renderer's size; the caller frees it.
  SDL_Surface* drawnFresh() {
    Renderer fresh(session_->texts(), fontFiles());
    fresh.showAds(&session_->ads());
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, keptPicture_->w, keptPicture_->h, 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    fresh.draw(game().stage(), picture, Deadline::max());
    return picture;
  }
  // The share of the pixels within r stage units of a view's centre, each way, that have a
  // channel far off in the keeping renderer's picture as it stands, beside the frame a renderer
  // that has drawn nothing before draws with all the time it wants.
  double shareOffFresh(std::string_view path, double r) {
    SDL_Surface* picture = drawnFresh();
    const PixelRect square = squareAbove(path, 0, r);
    const auto* a = static_cast<const std::uint32_t*>(keptPicture_->pixels);
    const auto* b = static_cast<const std::uint32_t*>(picture->pixels);
    long far = 0;
    for (int y = square.y0; y < square.y1; ++y)
      for (int x = square.x0; x < square.x1; ++x) {
        const std::uint32_t p = a[y * picture->w + x], q = b[y * picture->w + x];
        int most = 0;
        for (int shift : {0, 8, 16})
          most = std::max(most, std::abs(static_cast<int>((p >> shift) & 255) -
                                         static_cast<int>((q >> shift) & 255)));
        far += most > 48;
      }
    SDL_FreeSurface(picture);
    return static_cast<double>(far) / static_cast<double>(std::max(1LL, square.area()));
  }
  // The layers the keeping renderer's frames have waited for, painted when first shown.
  std::uint64_t waited() const { return kept_->layersWaitedFor(); }
  // What the keeping renderer's painted pieces hold.
  size_t paintedBytes() const { return kept_->paintedBytes(); }
  // Both pictures of the frame now; where they differ, the first pixel that does.
  void expectSame(const std::string& where, Kept kept = Kept::Drawn) {
    if (kept == Kept::Drawn) kept_->draw(game().stage(), keptPicture_, Deadline::max());
    drawWhole();
    expectPixelsSame(where, keptPicture_, wholePicture_);
  }

 private:
  static void expectPixelsSame(const std::string& where, SDL_Surface* kept, SDL_Surface* whole) {
    const int w = kept->w, h = kept->h;
    const auto* a = static_cast<const std::uint32_t*>(kept->pixels);
    const auto* b = static_cast<const std::uint32_t*>(whole->pixels);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (a[y * w + x] != b[y * w + x]) {
          ADD_FAILURE() << where << ": pixel " << x << "," << y << " is " << std::hex
                        << a[y * w + x] << ", drawn whole " << b[y * w + x];
          return;
        }
  }

  // The same frames, each drawn from nothing: the angle a wheel is drawn at depends on which
  // frames were drawn, so this one draws the same frames as the other.
  void drawWhole() {
    whole_->invalidate();
    whole_->draw(game().stage(), wholePicture_, Deadline::max());
  }

  Drawing drawing_;
  std::string dataDir_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<Renderer> kept_, whole_;
  SDL_Surface* keptPicture_ = nullptr;
  SDL_Surface* wholePicture_ = nullptr;
};

class DrawingTest : public ::testing::TestWithParam<Drawing> {};

TEST_P(DrawingTest, AFrameDrawnWhereItChangedIsTheFrameDrawnWhole) {
  Visit v(GetParam());
  struct Step {
    const char* name;
    std::function<void()> act;
    int ticks;
  };
  const std::vector<Step> steps = {
      {"start screen", [] {}, 60},
      {"family mode", [&] { v.tap(el::kStart); }, 30},
      {"family spinning", [&] { v.tap(el::kSpin1); }, 20},
      {"family card", [&] { v.tap(el::kStop1); }, 200},
      {"party mode", [&] { v.tap(el::kModeArrow); }, 20},
      {"party spinning", [&] { v.tap(el::kSpin2); }, 30},
      {"party card", [&] { v.tap(el::kStop2); }, 200},
      {"menu", [&] { v.tap(el::kMenuToggle); }, 30},
      {"privacy note", [&] { v.tap(el::kMenuPrivacy); }, 30},
      {"note closed", [&] { v.tap(el::kPrivacyNote); }, 10},
      {"menu closed", [&] { v.tap(el::kMenuToggle); }, 30},
      {"custom wheel", [&] { v.tap(el::kOpenCustom); }, 30},
      {"typing a name",
       [&] {
         v.tap(el::slotText(3));
         v.ticks(5);
         v.game().stage().typeText("Ana");
       },
       5},
      {"picker",
       [&] {
         v.game().pressKey(Key::Return);
         v.tap(el::slotPicture(3));
       },
       30},
      {"picture chosen", [&] { v.tap(el::pickerChoice(3, 12)); }, 30},
      {"custom spinning", [&] { v.tap(el::kCustomSpin); }, 30},
      {"custom halted", [&] { v.tap(el::kCustomStop); }, 200},
      {"custom closed", [&] { v.tap(el::kCustomClose); }, 30},
  };
  for (const Step& step : steps) {
    step.act();
    v.ticks(step.ticks);
    v.expectSame(step.name);
  }
}

// The output's size changed at the screens where it happens: a phone turned to landscape and
// back on a result card and on the custom wheel, turned while the wheel turns, and a window made
// a little narrower while the wheel turns (what was kept under the wheel at the old size is no
// longer where the wheel is). Each time, once the picture has caught up (the wheel stopped), it
// is the one drawn whole.
TEST(DrawingResized, APictureCaughtUpAfterANewSizeIsTheFrameDrawnWhole) {
  Visit v(Drawing::EveryTick);
  struct Size {
    int w, h;
  };
  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<Size> sizes;
    std::function<void()> thenAct;  // at each size, before the picture catches up
  };
  const std::vector<Size> turned = {{kHeight, kWidth}, {kWidth, kHeight}};
  const auto stop = [&] {
    v.tap(el::kStop1);
    v.untilHalted();
  };
  const std::vector<Step> steps = {
      {"result card",
       [&] {
         v.toMainScreen();
         v.tap(el::kSpin1);
         v.ticks(20);
         stop();
       },
       turned, [] {}},
      {"wheel turning",
       [&] {
         v.tap(el::kSpin1);
         v.ticks(20);
       },
       {{kHeight, kWidth}},
       stop},
      {"wheel turning, the window narrowed",
       [&] {
         v.resize(720, 1280);
         v.tap(el::kSpin1);
         v.ticks(20);
       },
       {{1000, 1920}},
       stop},
      {"custom wheel",
       [&] {
         v.resize(kWidth, kHeight);
         v.tap(el::kOpenCustom);
         v.ticks(30);
       },
       turned, [] {}},
  };
  for (const Step& step : steps) {
    step.act();
    for (const Size& size : step.sizes) {
      const std::string where =
          std::string(step.name) + " at " + std::to_string(size.w) + "x" + std::to_string(size.h);
      v.resize(size.w, size.h);
      v.ticksWithNoTime(5);
      step.thenAct();
      ASSERT_TRUE(v.catchUp()) << where << ": still drawing";
      v.expectSame(where, Kept::AsItStands);
    }
  }
}

// The first frame at a new size is the frame before it scaled, but for what changed since: the
// wheel turning on, and the menu closed after the frame was kept.
TEST(DrawingResized, TheFirstFrameAtANewSizeIsTheFrameBeforeScaledWithWhatChangedSince) {
  Visit v(Drawing::EveryTick);
  v.toMainScreen();
  v.tap(el::kSpin1);
  v.ticks(20);
  v.resize(720, 1280);
  v.ticksWithNoTime(1);
  v.expectNear("the wheel turning, the window made larger");
  v.ticks(30);
  v.tap(el::kMenuToggle);
  v.ticks(30);
  v.resize(kWidth, kHeight);
  v.tap(el::kMenuToggle);
  v.ticksWithNoTime(1);
  v.expectNear("the menu closed, the window made smaller");
  v.ticks(30);
  v.resize(kHeight, kWidth);
  v.ticksWithNoTime(1);
  v.expectNear("the wheel turning, the phone turned");
}

// A face spinning fast is drawn smeared, and stays smeared through a new size: the smear
// painted at the size before is drawn scaled until it is painted again, not the sharp face.
TEST(DrawingResized, AFaceSpinningFastStaysSmearedAtANewSize) {
  Visit v(Drawing::EveryTick);
  v.toMainScreen();
  const double sharp = v.roughness(el::kWheelFace, 170, 80);
  v.tap(el::kSpin1);
  v.ticksWithTime(150);
  const double smeared = v.roughness(el::kWheelFace, 170, 80);
  ASSERT_LT(smeared * 2, sharp);
  for (const auto& [w, h] : {std::pair{720, 1280}, std::pair{kHeight, kWidth}}) {
    v.resize(w, h);
    v.ticksWithNoTime(1);
    EXPECT_LT(v.roughness(el::kWheelFace, 170, 80), smeared * 1.5) << w << "x" << h;
    v.ticksWithTime(5);
  }
}

// A face spinning fast gets smeared even where every frame runs out of time: smeared it draws
// several times quicker, so a frame too busy to paint the smear would stay busy for good.
TEST(DrawingSmeared, AFaceSpinningFastGetsSmearedWithNoTimeToSpare) {
  Visit v(Drawing::EveryTick);
  v.toMainScreen();
  const double sharp = v.roughness(el::kWheelFace, 170, 80);
  v.tap(el::kSpin1);
  double smeared = sharp;
  for (int tick = 0; tick < 3000 && smeared * 2 >= sharp; tick += 10) {
    v.ticksWithNoTime(10);
    smeared = v.roughness(el::kWheelFace, 170, 80);
  }
  EXPECT_LT(smeared * 2, sharp);
}

// A face spinning fast on a phone whose frames each take four ticks is followed tick by tick, as
// the shells' clock runs the ticks: its turn of 240 degrees a frame is not taken for 120 back,
// which would draw its sharp face turning backwards, smeared only two thirds.
TEST(DrawingSmeared, AFaceDrawnEveryFourthTickIsFollowedTurningOnAndSmearedWholly) {
  Visit v(Drawing::NowAndThen);
  v.toMainScreen();
  v.tap(el::kSpin1);
  v.ticks(60);
  Stage& stage = v.game().stage();
  const FrameView& face = v.game().view(std::string(el::kWheelFace));
  Motion motion;
  TickClock clock(60, 60);
  std::uint64_t now = 0;
  clock.restart(now, TickClock::Due::Nothing);
  for (int frame = 0; frame < 30; ++frame) {
    clock.catchUp(v.game(), now += TickClock::kMaxCatchUpTicks, [&] { motion.follow(stage); });
    // As a frame draws it.
    motion.follow(stage);
    motion.turn(face, face.placedRotation());
  }
  EXPECT_DOUBLE_EQ(motion.smear(face), 1.0);
}

// A face that has spun is smeared ahead for its new look (the other mode's), so its next spin
// is smeared as soon as it is fast, even with no time to spare.
TEST(DrawingSmeared, AFaceThatSpunIsSmearedFromTheStartOfItsNextSpin) {
  Visit v(Drawing::EveryTick);
  v.toMainScreen();
  v.spinWithTime(150, 300);
  v.tap(el::kModeArrow);
  v.ticksWithTime(200);
  const double sharp = v.roughness(el::kWheelFace, 170, 80);
  v.tap(el::kSpin2);
  v.ticksWithNoTime(10);
  EXPECT_LT(v.roughness(el::kWheelFace, 170, 80) * 2, sharp);
}

// Once the main screen has painted ahead, the wheel spins as it will every time, even with no
// time to spare: its face smeared as soon as it is fast, and each frame of its chasing lights
// drawn the moment the lights go to it.
TEST(DrawingAhead, TheWheelIsSmearedFromTheStartOfItsFirstSpin) {
  Visit v(Drawing::EveryTick);
  v.toMainScreen();
  ASSERT_TRUE(v.paintAheadUntilDone());
  const double sharp = v.roughness(el::kWheelFace, 170, 80);
  v.tap(el::kSpin1);
  // Smeared by its fifth frame: a smear painted only once the face is fast comes frames later.
  v.ticksWithNoTime(5);
  EXPECT_LT(v.roughness(el::kWheelFace, 170, 80) * 2, sharp);
}

TEST(DrawingAhead, EveryFrameOfTheLightsIsDrawnAtOnce) {
  Visit v(Drawing::EveryTick);
  v.toMainScreen();
  ASSERT_TRUE(v.paintAheadUntilDone());
  FrameView& lights = v.game().view(std::string(el::kWheelLights));
  for (int frame = 1; frame <= lights.frameCount(); ++frame) {
    lights.gotoAndStop(frame);
    v.ticksWithNoTime(1);
    v.expectSameAsFresh("the lights on frame " + std::to_string(frame));
  }
}

// What the start screen painted goes once it is left, as soon as the room is wanted for looks
// to paint ahead: its backdrop alone is a whole stage's worth of pixels. The walk that lets it
// go waits for a frame with time left for it, or one that draws nothing.
TEST(DrawingAhead, WhatTheStartScreenPaintedGoesOnceItIsLeft) {
  Visit v(Drawing::EveryTick);
  v.toMainScreen();
  const size_t held = v.paintedBytes();
  v.ticksWithNoTime(1);
  EXPECT_EQ(v.paintedBytes(), held);
  v.aheadWithNoTime();
  EXPECT_LT(v.paintedBytes() + kWidth * kHeight * 4 / 2, held);
}

// A screen that covers the whole stage (the custom wheel) leaves out what lies under it, and
// once it goes, all of that is drawn again: the picture is the one a renderer that never saw
// the cover draws.
TEST(DrawingCovered, WhatAScreenCoveredIsDrawnAgainOnceItGoes) {
  Visit v(Drawing::EveryTick);
  v.toMainScreen();
  v.tap(el::kOpenCustom);
  v.ticks(30);
  v.expectSameAsFresh("custom wheel open");
  v.tap(el::kCustomClose);
  for (int tick = 1; tick <= 30; ++tick) {
    v.ticks(1);
    v.expectSameAsFresh("custom wheel closed, tick " + std::to_string(tick));
  }
}

// Looks asked for ahead get painted even where no part of them fits in a frame's time, so the
// renderer comes to rest and the window may sleep.
TEST(DrawingAhead, LooksAskedForAheadArePaintedWithNoTimeToSpare) {
  Visit v(Drawing::NowAndThen);
  v.resize(720, 1280);
  v.toMainScreen();
  ASSERT_TRUE(v.catchUp());
  EXPECT_TRUE(v.paintAheadUntilDone());
}

// The result panel's page for a spinning wheel comes back at every spin, after the result's page:
// it stays painted, and the spin tap waits for nothing.
TEST(DrawingAhead, ThePageOfASpinComesBackPainted) {
  Visit v(Drawing::NowAndThen);
  ASSERT_TRUE(v.mainScreenAtRest());
  for (int spin = 1; spin <= 4; ++spin) {
    const std::uint64_t before = v.waited();
    v.tap(el::kSpin1);
    v.ticksWithTime(40);
    if (spin > 1) {
      EXPECT_EQ(v.waited(), before) << "spin " << spin;
    }
    v.tap(el::kStop1);
    v.ticksWithTime(60);
  }
}

// A playing view's coming frames are painted ahead, and a loop it plays stays painted: the gift
// box waits only for the first frame it shows, which it entered before any walk saw it play.
TEST(DrawingAhead, APlayingViewsFramesArePaintedAhead) {
  Visit v(Drawing::NowAndThen);
  ASSERT_TRUE(v.mainScreenAtRest());
  const std::uint64_t before = v.waited();
  v.game().view(std::string(el::kGiftBox)).gotoAndPlay(2);
  v.ticksWithTime(60);
  EXPECT_LE(v.waited(), before + 1);
}

// What the views shown now want is kept before what those hidden want, whatever was drawn
// lately: after the custom wheel and the menu have been shown and spins' results and cards fill
// the budget, the other mode's face is still painted, and the switch to it shows the wheel at
// once, not a frame without it (what only the other mode's hidden views show, its buttons and
// its panel's page, may follow a frame later).
TEST(DrawingAhead, TheOtherModesFaceStaysPainted) {
  Visit v(Drawing::NowAndThen);
  ASSERT_TRUE(v.mainScreenAtRest());
  for (std::string_view path :
       {el::kOpenCustom, el::kCustomClose, el::kMenuToggle, el::kMenuToggle}) {
    v.tap(path);
    v.ticksWithTime(40);
  }
  for (int k = 0; k < 4; ++k) v.spinWithTime(40, 60);
  v.tap(el::kModeArrow);
  v.ticksWithNoTime(1);
  EXPECT_LT(v.shareOffFresh(el::kWheelFace, 280), 0.02);
}

INSTANTIATE_TEST_SUITE_P(Drawing, DrawingTest,
                         ::testing::Values(Drawing::EveryTick, Drawing::NowAndThen),
                         [](const auto& param) {
                           return param.param == Drawing::EveryTick ? std::string("EveryTick")
                                                                    : std::string("NowAndThen");
                         });

}  // namespace
}  // namespace roleta::testing
