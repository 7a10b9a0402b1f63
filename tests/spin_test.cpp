// The spin controller, through taps and ticks as a player reaches it: free spin, stop tap,
// the deceleration relay, the halt, banners and the gift trigger draw.
#include <array>
#include <cmath>
#include <set>

#include "tests/fixture.hpp"
#include "wheel/wheel.hpp"

namespace roleta::testing {
namespace {

// Starts each test on the main screen. Tests there begin in mode 1, whose timers are named "rol1_"
// and whose probe is q0; mode 2 uses "rol2_" and q01.
class SpinTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    toMainScreen();
  }
  FrameView& wheel() { return v("roleta1"); }
  // Adds up the ticks of timers 2 to 10 of one mode, leaving out timer 1, which drives the free
  // spin, and timer 11. The counts run on from spin to spin, so a caller takes the difference
  // between two readings.
  std::uint64_t relayTicks(const char* prefix = "rol1_") {
    std::uint64_t n = 0;
    for (int s = 2; s <= 10; ++s)
      n += game->stage().findTimer(prefix + std::to_string(s))->tickCount();
    return n;
  }
  // Spin, let it turn for some ticks, stop; returns the frame the stop tap jumped to.
  int spinAndStop(int freeTicks, const std::string& play = "roleta1/bnt_play",
                  const std::string& pause = "roleta1/bnt_pause",
                  const std::string& probe = "roleta1/q0") {
    // The frame is read straight after the stop tap, before a tick can move the wheel on. The
    // probe tells runToHalt which mode to wait for, so it must belong to the same mode as the two
    // buttons.
    tap(play);
    ticks(freeTicks);
    tap(pause);
    const int jumped = wheel().frame();
    runToHalt(probe);
    return jumped;
  }
};

TEST_F(SpinTest, MainScreenEntryWiresBothModes) {
  EXPECT_EQ(v("roleta1/q0").y(), kProbeAwayRow);
  EXPECT_EQ(v("roleta1/q01").y(), kProbeAwayRow);
  EXPECT_FALSE(v("roleta1/bnt_play2").shown());
  EXPECT_FALSE(v("roleta1/bnt_pause2").shown());
  auto names = [&](const char* path) {
    std::vector<std::string> out;
    for (const auto& b : v(path).taps()) out.push_back(b.name);
    return out;
  };
  EXPECT_EQ(names("roleta1/bnt_play"), (std::vector<std::string>{"play_01"}));
  EXPECT_EQ(names("roleta1/bnt_pause"), (std::vector<std::string>{"pause_01"}));
  EXPECT_EQ(names("roleta1/bnt_play2"), (std::vector<std::string>{"play_001"}));
  EXPECT_EQ(names("roleta1/bnt_pause2"), (std::vector<std::string>{"pause2_01"}));
  EXPECT_EQ(names("MenuMas"), (std::vector<std::string>{"MENU_001"}));
  for (const char* mode : {"rol1_", "rol2_"})
    for (int s = 1; s <= 11; ++s) {
      RepeatingTimer* t = game->stage().findTimer(mode + std::to_string(s));
      ASSERT_NE(t, nullptr);
      // Timer s has a period of 2 * (s - 1) ms, so timer 2 has 2 and timer 11 has 20. Timer 1 is
      // the exception, as the formula would give it 0.
      EXPECT_EQ(t->periodMs(), s == 1 ? 1 : 2 * (s - 1));
      EXPECT_FALSE(t->running());
    }
}

TEST_F(SpinTest, SpinTapStartsTheFreeSpinWithSoundAndNoBanner) {
  // Entering the main screen has already asked for a banner, so the test compares with the count
  // at this point and not with zero.
  const size_t before = ads.calls().size();
  tap("roleta1/bnt_play");
  EXPECT_FALSE(v("setas01").shown());
  EXPECT_TRUE(v("som2").running());
  EXPECT_EQ(v("roleta1/textos").frame(), 1);
  EXPECT_EQ(wheel().frame(), 1);
  ticks();
  EXPECT_EQ(wheel().frame(), 3) << "each free-spin tick moves the wheel two frames on";
  EXPECT_FALSE(wheel().running());
  EXPECT_TRUE(v("roleta1/pisque").running());
  ticks(5);
  EXPECT_EQ(ads.calls().size(), before);
}

TEST_F(SpinTest, FreeSpinEndingOnTheWrapLeavesTheWheelRunningOnPositionOne) {
  tap("roleta1/bnt_play");
  // From rest: 1 -> 3 -> 5 ... -> 13, then 14 (wrap, on to 2) and 3.
  ticks(6);
  EXPECT_EQ(wheel().frame(), 13);
  ticks();
  EXPECT_EQ(wheel().frame(), 3);
}

TEST_F(SpinTest, StopTapJumpsToAFrameFromOneToTwelveAndRequestsOneBanner) {
  // Indexed by the frame itself, so it needs 13 places for frames 1 to 12 and place 0 stays
  // unused.
  std::array<int, 13> jumps{};
  for (int spin = 0; spin < 300; ++spin) {
    const size_t banners = count("banner");
    tap("roleta1/bnt_play");
    // Runs through 1 to 5 free ticks, so the stop tap meets the wheel at different frames.
    ticks(1 + spin % 5);
    EXPECT_EQ(count("banner"), banners) << "no banner at the spin tap";
    tap("roleta1/bnt_pause");
    EXPECT_EQ(count("banner"), banners + 1);
    const int f = wheel().frame();
    ASSERT_GE(f, 1);
    ASSERT_LE(f, 12);
    ++jumps[static_cast<size_t>(f)];
    runToHalt();
    EXPECT_EQ(count("banner"), banners + 1) << "exactly one banner per complete spin";
  }
  for (int f = 1; f <= 12; ++f) EXPECT_GT(jumps[static_cast<size_t>(f)], 0) << f;
}

TEST_F(SpinTest, RelayMakesAtLeastThirteenMovesAndHaltsOnAPosition) {
  for (int spin = 0; spin < 40; ++spin) {
    // Taken before the spin because the timers' counts are never reset between the spins of this
    // loop.
    const std::uint64_t before = relayTicks();
    spinAndStop(1 + spin % 7);
    EXPECT_GE(relayTicks() - before, 13u);
    EXPECT_GE(wheel().frame(), 2);
    EXPECT_LE(wheel().frame(), 13);
    EXPECT_FALSE(wheel().running());
    EXPECT_EQ(v("roleta1/q0").y(), kPointerRow);
    EXPECT_TRUE(v("setas01").shown());
    EXPECT_FALSE(v("som2").running());
    EXPECT_EQ(v("som2").frame(), 1);
    EXPECT_FALSE(v("roleta1/pisque").running());
    // Frames 2 to 13 stand for slices 1 to 12. A halt on frame 5 is position 4, so q1 to q4 must
    // be on the pointer's row and q5 onwards off it.
    EXPECT_EQ(v("roleta1/pisque").frame(), 1);
    // The wrap was passed: the markers on the row run from slice 1 to the slice at the pointer.
    const int position = wheel().frame() - 1;
    for (int k = 1; k <= kSlices; ++k)
      EXPECT_EQ(v("roleta1/q" + std::to_string(k)).y() == kPointerRow, k <= position) << k;
    for (int s = 1; s <= 11; ++s)
      EXPECT_FALSE(game->stage().findTimer("rol1_" + std::to_string(s))->running());
  }
}

TEST_F(SpinTest, SecondStopTapDuringTheSlowDownDoesNothing) {
  TwinGame twin;  // the same seed, without the second tap
  twin.SetUp();
  twin.toMainScreen();
  // Both games get the same taps and ticks, so from the same seed they stand at the same point of
  // the slow-down. The casts give the list one element type, which the loop needs.
  for (GameTest* g : {static_cast<GameTest*>(this), static_cast<GameTest*>(&twin)}) {
    g->tap("roleta1/bnt_play");
    g->ticks(4);
    g->tap("roleta1/bnt_pause");
    g->ticks(2);
  }
  // Only this game gets the extra tap. After equal ticks, a difference in the frame or in the ad
  // calls could come only from it.
  tap("roleta1/bnt_pause");
  ticks(30);
  twin.ticks(30);
  EXPECT_EQ(wheel().frame(), twin.v("roleta1").frame());
  EXPECT_EQ(ads.calls(), twin.ads.calls());
  EXPECT_EQ(count("banner"), 2u);  // start screen and the one stop tap
}

TEST_F(SpinTest, SpinTapWhileStageTwoRunsEndsInAnOrdinaryHalt) {
  tap("roleta1/bnt_play");
  ticks(3);
  tap("roleta1/bnt_pause");
  tap("roleta1/bnt_play");  // before the relay's first tick
  EXPECT_EQ(wheel().frame(), 1);
  EXPECT_FALSE(v("roleta1/bnt_pause").taps().empty());
  ticks();  // stage 2 stops the free spin and unbinds the stop button again
  EXPECT_FALSE(game->stage().findTimer("rol1_1")->running());
  EXPECT_TRUE(v("roleta1/bnt_pause").taps().empty());
  runToHalt();
  // Ten more ticks must leave the frame alone, which shows that no free spin was left turning
  // beside the halted relay.
  const int halted = wheel().frame();
  ticks(10);
  EXPECT_EQ(wheel().frame(), halted);
}

TEST_F(SpinTest, SpinTapLaterInTheRelayKeepsTheWheelTurningAfterTheHalt) {
  tap("roleta1/bnt_play");
  ticks(3);
  tap("roleta1/bnt_pause");
  // Stage 2 is what stops the free spin, and it has already run by now. A spin tap from here on
  // starts timer 1 with nothing left in this relay to stop it, unlike in the test above.
  ticks(3);  // the relay is past stage 2
  tap("roleta1/bnt_play");
  runToHalt();
  EXPECT_TRUE(game->stage().findTimer("rol1_1")->running());
  EXPECT_TRUE(v("setas01").shown());
  const int f = wheel().frame();
  ticks();
  EXPECT_NE(wheel().frame(), f) << "the free spin goes on beside the halted relay";
  EXPECT_EQ(v("roleta1/q0").y(), kPointerRow);
  tap("roleta1/bnt_pause");  // bound again by the spin tap: a new deceleration
  EXPECT_FALSE(game->stage().findTimer("rol1_1")->running());
}

TEST_F(SpinTest, SpinTapDuringTheFreeSpinSendsTheWheelBackToRest) {
  tap("roleta1/bnt_play");
  ticks(3);
  tap("roleta1/bnt_play");
  EXPECT_EQ(wheel().frame(), 1);
  // The new spin tap also takes the slice markers off the pointer's row, so the next spin does not
  // begin with marks from the last.
  for (int k = 1; k <= kSlices; ++k) EXPECT_NE(v("roleta1/q" + std::to_string(k)).y(), kPointerRow);
  ticks();
  EXPECT_EQ(wheel().frame(), 3);
}

// The relay needs no free spin before it. The sound and the hiding of setas01 come with the spin
// tap, so neither happens here.
TEST_F(SpinTest, StopTapBeforeAnySpinSlowsDownWithoutSound) {
  tap("roleta1/bnt_pause");
  EXPECT_FALSE(v("som2").running());
  EXPECT_TRUE(v("setas01").shown());
  runToHalt();
  EXPECT_GE(wheel().frame(), 2);
}

TEST_F(SpinTest, ModeOneNeverDrawsTheGiftTrigger) {
  for (int spin = 0; spin < 100; ++spin) {
    spinAndStop(1 + spin % 4);
    ASSERT_EQ(v("CHpresente").frame(), 1);
  }
}

TEST_F(SpinTest, ModeTwoDrawsTheGiftTriggerOnEachStageTenTick) {
  // Switches to mode 2, whose own buttons, probe and timers the loop then uses.
  tap("setas01/prox");
  std::set<int> seen;
  for (int spin = 0; spin < 60; ++spin) {
    const std::uint64_t before = game->stage().findTimer("rol2_10")->tickCount();
    spinAndStop(1 + spin % 4, "roleta1/bnt_play2", "roleta1/bnt_pause2", "roleta1/q01");
    EXPECT_GE(game->stage().findTimer("rol2_10")->tickCount() - before, 1u);
    EXPECT_FALSE(v("CHpresente").running());
    seen.insert(v("CHpresente").frame());
  }
  // Over 60 spins at least 9 different frames must come up, so a draw stuck on a few values fails.
  EXPECT_GT(seen.size(), 8u);
}

// Every slice can be reached and none is favoured beyond chance: a chi-square test over many
// seeded spins of varying length. The seed is fixed, so the outcome never changes between runs.
TEST_F(SpinTest, EverySliceIsReachedAndNoneIsFavoured) {
  std::array<int, 12> halts{};
  const int spins = 1200;
  for (int spin = 0; spin < spins; ++spin) {
    // As 7 and 11 share no factor, each run of eleven spins uses every length from 1 to 11 ticks
    // once, starting 1, 8, 4, 11.
    spinAndStop(1 + (spin * 7) % 11);
    // A halt on frames 2 to 13 maps to places 0 to 11. The range is not checked here, so this
    // relies on the wheel having halted on a position.
    ++halts[static_cast<size_t>(wheel().frame() - 2)];
  }
  const double expected = spins / 12.0;
  double chi2 = 0;
  // With 1200 spins each slice is expected 100 times. A slice hit 120 times adds 20 * 20 / 100 = 4
  // to the sum, and one never hit adds 100, which alone is past the limit.
  for (int n : halts) chi2 += (n - expected) * (n - expected) / expected;
  EXPECT_LT(chi2, 31.26) << "chi-square with 11 degrees of freedom beyond p = 0.001";
  for (int n : halts) EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace roleta::testing
