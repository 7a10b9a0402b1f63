// The screen flow: preloader progress, the start button and the main screen's wiring.
#include "tests/fixture.hpp"

namespace roleta::testing {
namespace {

using ScreensTest = GameTest;

TEST_F(ScreensTest, PreloaderShowsTheLoadedFractionRoundedDown) {
  struct Case {
    std::uint64_t loaded, total;
    double bar;
    const char* text;
  };
  // 575 of 1000 is 57.5 percent and shows as "57%", while the bar keeps the exact 0.575. Rounding
  // to the nearest would show 999 of 1000 as "100%" too early.
  const Case cases[] = {{0, 1000, 0.0, "0%"}, {575, 1000, 0.575, "57%"}, {999, 1000, 0.999, "99%"}};
  for (const Case& c : cases) {
    progress.loadedAmount = c.loaded;
    progress.totalAmount = c.total;
    ticks();
    EXPECT_DOUBLE_EQ(v("bar_mc").scaleX(), c.bar);
    EXPECT_EQ(v("loader_txt").text(), c.text);
  }
  // The amounts still stand at 999 of 1000 from the last case.
  ticks(5);
  EXPECT_EQ(game->stage().root().frame(), 1) << "the preloader waits until loading is complete";
}

// The progress is left as the fixture sets it, already complete. The move takes a second tick,
// which is why the next test reaches the start button with ticks(2).
TEST_F(ScreensTest, CompleteOnTheFirstTickShowsFullForThatTickThenMovesOn) {
  ticks();
  EXPECT_EQ(v("loader_txt").text(), "100%");
  EXPECT_DOUBLE_EQ(v("bar_mc").scaleX(), 1.0);
  EXPECT_EQ(game->stage().root().frame(), 1);
  EXPECT_TRUE(game->stage().root().running());
  ticks();
  EXPECT_EQ(game->stage().root().frame(), 2);
  EXPECT_FALSE(game->stage().root().running());
  EXPECT_FALSE(game->stage().tickRegistered("loading"));
}

TEST_F(ScreensTest, StartButtonOpensTheMainScreenAndRequestsOneBanner) {
  ticks(2);
  EXPECT_TRUE(ads.calls().empty());
  tap("inicio");
  EXPECT_EQ(game->stage().root().frame(), 3);
  EXPECT_EQ(ads.calls(), (std::vector<std::string>{"supported", "unit:banner", "banner"}));
  // Idle ticks on the main screen must not ask for a second banner.
  ticks(30);
  EXPECT_EQ(game->stage().root().frame(), 3);
  EXPECT_EQ(count("banner"), 1u);
}

TEST_F(ScreensTest, MainScreenHoldsTheCustomWheelAndRoutesItsSlots) {
  toMainScreen();
  FrameView& custom = v("roletaEdite");
  EXPECT_FALSE(custom.running());
  EXPECT_FALSE(custom.shown());
  EXPECT_EQ(custom.frame(), 1);
  // The frames run against the slot numbers: slot 1 gives frame 1 and a later slot k gives 12 - k,
  // so slot 2 gives 10 and slot 10 gives 2.
  const int expected[] = {1, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  for (int k = 1; k <= 10; ++k) {
    const auto& taps = v("roletaEdite/edite" + std::to_string(k)).taps();
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].name, "EditarLetras" + std::to_string(k));
    taps[0].fn();
    EXPECT_EQ(custom.frame(), expected[k - 1]);
    EXPECT_FALSE(custom.running());
  }
}

}  // namespace
}  // namespace roleta::testing
