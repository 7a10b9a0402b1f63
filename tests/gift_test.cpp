// The gift trigger and the gift box, through taps and ticks.
#include <set>

#include "tests/fixture.hpp"
#include "wheel/wheel.hpp"

namespace roleta::testing {
namespace {

class GiftTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    toMainScreen();
    tap("setas01/prox");  // mode 2
  }
  FrameView& box() { return v("presente"); }
  // One mode-2 spin to its halt; returns the trigger frames the spin's draws changed it to.
  std::vector<int> modeTwoSpin() {
    // Holds changes only: a draw that lands on the frame already showing leaves no entry, so the
    // list can be empty after a full spin.
    std::vector<int> changes;
    tap("roleta1/bnt_play2");
    ticks(2);
    tap("roleta1/bnt_pause2");
    // Ends quietly after 60 ticks even if the wheel has not reached the pointer row; callers judge
    // the box, not the halt.
    for (int i = 0; i < 60 && v("roleta1/q01").y() != kPointerRow; ++i) {
      const int before = v("CHpresente").frame();
      ticks();
      if (v("CHpresente").frame() != before) changes.push_back(v("CHpresente").frame());
    }
    return changes;
  }
  // Frame 1 is idle, 14 the offer and 15 the revealed gift, so the range takes in only the box's
  // arrival and its waiting loop.
  bool boxShowsUp() { return box().frame() >= 2 && box().frame() <= 13 && box().running(); }
  void spinUntilABox() {
    // At about one box in five spins, 200 spins without one are practically impossible; the cap
    // only keeps a broken trigger from looping forever.
    for (int i = 0; i < 200 && !boxShowsUp(); ++i) modeTwoSpin();
    ASSERT_TRUE(boxShowsUp());
  }
  void toWaiting() {
    spinUntilABox();
    for (int i = 0; i < 20 && !v("presente/preExit").shown(); ++i) ticks();
    ASSERT_EQ(box().frame(), 8);
  }
  void toOffer() {
    toWaiting();
    tap("presente/preExit");
    ASSERT_EQ(box().frame(), 14);
  }
  std::vector<std::string> callsSince(size_t from) {
    const std::vector<std::string> calls = ads.calls();
    // Expects from to be an earlier size of the call list, so the result is what was recorded
    // after that moment.
    return {calls.begin() + static_cast<long>(from), calls.end()};
  }
};

TEST_F(GiftTest, TheLastFrameChangingDrawDecidesAndAboutOneSpinInFiveBringsABox) {
  int boxes = 0;
  const int spins = 400;
  for (int s = 0; s < spins; ++s) {
    const std::vector<int> changes = modeTwoSpin();
    // Only a last change to frame 4, 8 or 12 brings a box: changes 3, 8 do, while 8, 5 do not, and
    // neither does an empty list.
    const bool gift = !changes.empty() && changes.back() % 4 == 0 && changes.back() <= 12;
    ASSERT_EQ(boxShowsUp(), gift) << "spin " << s;
    if (!gift) {
      ASSERT_EQ(box().frame(), 1);
    }
    boxes += gift;
  }
  // With 400 spins the count must lie between 41 and 119, a wide band around the expected 80 or
  // so.
  EXPECT_GT(boxes, spins / 10);
  EXPECT_LT(boxes, spins * 3 / 10);
}

TEST_F(GiftTest, TheBoxShowsUpThenWaitsLoopingOnFramesEightToTwelve) {
  toWaiting();
  std::set<int> seen;
  // Forty ticks are eight rounds of the five frames at one frame a tick, enough to show a stray
  // frame outside the loop.
  for (int i = 0; i < 40; ++i) {
    ticks();
    seen.insert(box().frame());
  }
  EXPECT_EQ(seen, (std::set<int>{8, 9, 10, 11, 12}));
  EXPECT_TRUE(v("presente/preExit").shown());
}

TEST_F(GiftTest, TheNextSpinStartRemovesABoxAnOfferOrAGift) {
  // Round 0 spins away a box just arrived, round 1 an open offer and round 2 a revealed gift. Each
  // round ends with the wheel halted so that the next can spin.
  for (int stage = 0; stage < 3; ++stage) {
    if (stage == 0) spinUntilABox();
    if (stage >= 1) toOffer();
    if (stage == 2) tap("presente/anuncio1");
    tap("roleta1/bnt_play2");
    EXPECT_EQ(box().frame(), 1) << stage;
    EXPECT_FALSE(box().running());
    tap("roleta1/bnt_pause2");
    runToHalt("roleta1/q01");
  }
}

TEST_F(GiftTest, TakingTheOfferRevealsAGiftWhateverTheAdvertDoes) {
  for (bool ready : {false, true}) {
    SCOPED_TRACE(ready ? "an advert is ready" : "no advert is ready");
    toWaiting();
    // Marked before the tap that opens the offer, so that tap's own advert calls are checked apart
    // from those of taking it.
    size_t from = ads.calls().size();
    tap("presente/preExit");
    EXPECT_EQ(callsSince(from), (std::vector<std::string>{"unit:interstitial"}));
    EXPECT_TRUE(v("presente/anuncio1").shown());
    ads.setReady(ready);
    from = ads.calls().size();
    tap("presente/anuncio1");
    EXPECT_EQ(box().frame(), 15);
    EXPECT_FALSE(box().running());
    std::vector<std::string> expected{"unit:interstitial", "load", "ready"};
    if (ready) expected.push_back("show");
    EXPECT_EQ(callsSince(from), expected);
    const int gift = v("presente/presentes").frame();
    // A second tap on the revealed gift draws nothing and asks for no second advert.
    from = ads.calls().size();
    tap("presente/anuncio1");
    EXPECT_EQ(v("presente/presentes").frame(), gift);
    EXPECT_TRUE(callsSince(from).empty());
    tap("presente/preExit2");
    EXPECT_EQ(box().frame(), 1);
  }
}

TEST_F(GiftTest, LeavingSendsTheOfferBackToIdle) {
  toOffer();
  tap("presente/preExit2");
  EXPECT_EQ(box().frame(), 1);
  EXPECT_FALSE(v("presente/anuncio1").shown());
  EXPECT_TRUE(v("presente/preExit2").taps().empty());
}

}  // namespace
}  // namespace roleta::testing
