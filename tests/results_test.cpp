// Result pages and cards after a halt, and the mode switch, through taps and ticks.
#include <set>

#include "tests/fixture.hpp"
#include "wheel/wheel.hpp"

namespace roleta::testing {
namespace {

const char* const kCards[] = {"roleta1/conhece", "roleta1/verdade", "roleta1/conseq",
                              "roleta1/conseq2", "roleta1/verdade2"};

struct Expected {
  int page;
  const char* card;  // the one card shown, or nullptr
};
// Slice 1 to 12: mode 1, then mode 2.
const Expected kMode1[] = {{2, nullptr},          {3, "roleta1/verdade"}, {4, nullptr},
                           {5, "roleta1/conseq"}, {6, "roleta1/conhece"}, {7, nullptr},
                           {8, nullptr},          {3, "roleta1/verdade"}, {9, nullptr},
                           {5, "roleta1/conseq"}, {6, "roleta1/conhece"}, {10, nullptr}};
const Expected kMode2[] = {{27, nullptr}, {24, "roleta1/verdade2"},
                           {29, nullptr}, {22, "roleta1/conseq2"},
                           {21, nullptr}, {26, nullptr},
                           {25, nullptr}, {30, "roleta1/verdade2"},
                           {23, nullptr}, {28, "roleta1/conseq2"},
                           {21, nullptr}, {20, nullptr}};

struct Mode {
  const char* play;
  const char* pause;
  const char* probe;
  int idlePage;
  const Expected* results;
};
const Mode kModeOne{"roleta1/bnt_play", "roleta1/bnt_pause", "roleta1/q0", 1, kMode1};
const Mode kModeTwo{"roleta1/bnt_play2", "roleta1/bnt_pause2", "roleta1/q01", 19, kMode2};

class ResultsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    toMainScreen();
    game->stage().registerTick("test:pages",
                               [this] { pagesSeen.insert(v("roleta1/textos").frame()); });
  }
  FrameView& wheel() { return v("roleta1"); }
  int slice() { return wheel().frame() - 1; }
  // One spin to its halt, plus the tick on which the checks read it.
  void spin(const Mode& m, int freeTicks) {
    tap(m.play);
    ticks(freeTicks);
    EXPECT_EQ(v("roleta1/textos").frame(), m.idlePage) << "the idle page stays while it spins";
    tap(m.pause);
    runToHalt(m.probe);
    ticks();
  }
  void spinUntil(const Mode& m, int wanted) {
    for (int i = 0; i < 300 && !(slice() == wanted && v(m.probe).y() == kPointerRow); ++i)
      spin(m, 1 + i % 5);
    ASSERT_EQ(slice(), wanted);
  }
  void expectShown(const Expected& e) {
    EXPECT_EQ(v("roleta1/textos").frame(), e.page);
    for (const char* c : kCards)
      EXPECT_EQ(v(c).shown(), e.card != nullptr && std::string(c) == e.card) << c;
  }
  std::set<int> pagesSeen;
};

TEST_F(ResultsTest, ModeOneSliceOneShowsPageTwoWithEveryCardHidden) {
  spinUntil(kModeOne, 1);
  expectShown({2, nullptr});
}

TEST_F(ResultsTest, ModeOneSliceEightShowsTheTruthCardOnly) {
  spinUntil(kModeOne, 8);
  expectShown({3, "roleta1/verdade"});
}

TEST_F(ResultsTest, ModeTwoSlicesFiveAndElevenShowPageTwentyOneWithNoCard) {
  tap("setas01/prox");
  for (int s : {5, 11}) {
    spinUntil(kModeTwo, s);
    expectShown({21, nullptr});
  }
}

// After every halt the page is the one of the slice at the pointer, which is the slice whose
// marker the probe meets last, and the card shown is that slice's card or none.
TEST_F(ResultsTest, ManySeededSpinsInEachModeShowTheSliceAtThePointer) {
  for (const Mode* m : {&kModeOne, &kModeTwo}) {
    if (m == &kModeTwo) tap("setas01/prox");
    std::set<int> slices;
    for (int i = 0; i < 250; ++i) {
      spin(*m, 1 + (i * 5) % 9);
      int lastMet = 0;
      for (int k = 1; k <= kSlices; ++k)
        if (v("roleta1/q" + std::to_string(k)).y() == kPointerRow) lastMet = k;
      ASSERT_EQ(lastMet, slice());
      SCOPED_TRACE("slice " + std::to_string(lastMet));
      expectShown(m->results[lastMet - 1]);
      slices.insert(lastMet);
      ticks(3);
      expectShown(m->results[lastMet - 1]);  // re-established every tick
    }
    EXPECT_EQ(slices.size(), 12u);
  }
  for (int p = 11; p <= 18; ++p) EXPECT_FALSE(pagesSeen.count(p)) << p;
  EXPECT_FALSE(pagesSeen.count(31));
}

TEST_F(ResultsTest, SwitchingAfterAResultClearsItButKeepsTheWheel) {
  spinUntil(kModeOne, 8);
  const int frame = wheel().frame();
  tap("setas01/prox");
  EXPECT_EQ(v("setas01").frame(), 2);
  EXPECT_EQ(v("roleta1/rol1").frame(), 2);
  EXPECT_EQ(v("roleta1/q0").y(), kProbeAwayRow);
  ticks(2);
  expectShown({19, nullptr});
  EXPECT_EQ(wheel().frame(), frame);
  EXPECT_EQ(v("roleta1/q8").y(), kPointerRow);
  EXPECT_FALSE(v("vlt").shown());
  // And back: one tap switches exactly once.
  spinUntil(kModeTwo, 2);
  tap("setas01/prox");
  EXPECT_EQ(v("setas01").frame(), 1);
  EXPECT_EQ(v("roleta1/q01").y(), kProbeAwayRow);
  ticks();
  expectShown({1, nullptr});
  EXPECT_TRUE(v("vlt").shown());
}

TEST_F(ResultsTest, OnlyTheCurrentModesButtonsTakeTaps) {
  double x, y;
  for (const char* b : {"roleta1/bnt_play", "roleta1/bnt_pause"}) {
    game->stage().centreOf(v(b), x, y);
    EXPECT_EQ(game->stage().hitTest(x, y), &v(b));
  }
  tap("setas01/prox");
  for (const char* b : {"roleta1/bnt_play2", "roleta1/bnt_pause2"}) {
    game->stage().centreOf(v(b), x, y);
    EXPECT_EQ(game->stage().hitTest(x, y), &v(b));
  }
  EXPECT_FALSE(v("roleta1/bnt_play").shown());
  EXPECT_FALSE(v("roleta1/bnt_pause").shown());
  tap("roleta1/bnt_play2");
  EXPECT_FALSE(game->stage().findTimer("rol1_1")->running());
  EXPECT_TRUE(game->stage().findTimer("rol2_1")->running());
}

TEST_F(ResultsTest, CustomWheelButtonShowsTheOverlayInModeOne) {
  EXPECT_FALSE(v("roletaEdite").shown());
  tap("vlt");
  EXPECT_TRUE(v("roletaEdite").shown());
}

// A stop tap without a spin leaves the switch shown, so the mode can change while the wheel slows
// down; the halt then puts the other mode's probe on the row, and with both probes there the
// mode-2 result is the one left.
TEST_F(ResultsTest, BothProbesOnTheRowLeaveTheModeTwoResult) {
  tap("roleta1/bnt_pause");
  ticks(2);
  tap("setas01/prox");  // to mode 2 while mode 1 slows down
  runToHalt("roleta1/q0");
  ticks();
  EXPECT_EQ(v("roleta1/textos").frame(), kMode1[slice() - 1].page) << "mode-1 checks read q0";
  tap("roleta1/bnt_pause2");
  runToHalt("roleta1/q01");
  ticks();
  EXPECT_EQ(v("roleta1/q0").y(), kPointerRow);
  expectShown(kMode2[slice() - 1]);
}

}  // namespace
}  // namespace roleta::testing
