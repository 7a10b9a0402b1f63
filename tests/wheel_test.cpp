// The main wheel's positions: face rotation, markers on the pointer row, card draws, the wrap.
#include "wheel/wheel.hpp"

#include <set>

#include "tests/fixture.hpp"

namespace roleta::testing {
namespace {

// The order matters to the test of the card actions, which keeps the cards' frames by index and
// compares them by the same index.
const char* const kCards[] = {"roleta1/conhece", "roleta1/verdade", "roleta1/conseq",
                              "roleta1/conseq2", "roleta1/verdade2"};

// Starts each test on the main screen with the real wheel. The tests move it by frame: frame 1 is
// rest, frame k + 1 is position k, and what a position does happens on entering its frame.
class WheelTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    toMainScreen();
  }
  FrameView& wheel() { return v("roleta1"); }
  // Gives the positions whose marker is at the height of the pointer, in rising order, so that
  // tests can compare the whole set with a plain list.
  std::vector<int> markersOnRow() {
    std::vector<int> on;
    for (int k = 1; k <= kSlices; ++k)
      if (v("roleta1/q" + std::to_string(k)).y() == kPointerRow) on.push_back(k);
    return on;
  }
};

TEST_F(WheelTest, RestsWithMarkersAwayAndCardsHidden) {
  EXPECT_EQ(wheel().frame(), 1);
  EXPECT_FALSE(wheel().running());
  EXPECT_TRUE(markersOnRow().empty());
  for (const char* c : kCards) EXPECT_FALSE(v(c).shown()) << c;
}

TEST_F(WheelTest, EachPositionTurnsTheFaceAndPlacesItsMarker) {
  for (int k = 1; k <= kSlices; ++k) {
    // Position k lies one frame later because frame 1 is the resting one, so position 12 is frame
    // 13.
    wheel().gotoAndStop(k + 1);
    EXPECT_DOUBLE_EQ(v("roleta1/rol1").rotation(), sliceAngle(k));
    FrameView& marker = v("roleta1/q" + std::to_string(k));
    EXPECT_EQ(marker.y(), kPointerRow);
    EXPECT_TRUE(marker.shown());
  }
  // Markers stay on the row once placed. A position adds its own and takes none away, so a full
  // turn leaves all twelve there.
  EXPECT_EQ(markersOnRow().size(), 12u);
}

TEST_F(WheelTest, WrapLeavesOnlyTheFirstMarkerAndTheWheelRunning) {
  // Places all twelve markers first, so that the wrap has something to clear.
  for (int f = 2; f <= 13; ++f) wheel().gotoAndStop(f);
  // Some positions have hidden cards on the way, so all are shown again; those found hidden
  // afterwards were hidden by the wrap.
  for (const char* c : kCards) v(c).show();
  wheel().nextFrame();  // into the wrap frame
  // The wrap leads straight on to frame 2, the first position, which is why its marker is back on
  // the row while the others are away.
  EXPECT_EQ(wheel().frame(), 2);
  EXPECT_TRUE(wheel().running());
  EXPECT_EQ(markersOnRow(), (std::vector<int>{1}));
  for (int k = 2; k <= kSlices; ++k) EXPECT_FALSE(v("roleta1/q" + std::to_string(k)).shown());
  for (const char* c : kCards) EXPECT_FALSE(v(c).shown()) << c;
}

TEST_F(WheelTest, JumpingRunsOnlyTheTargetPositionAndSameFrameDoesNothing) {
  // Frame 3 is position 2, so its marker joins that of position 8 in the list below.
  wheel().gotoAndStop(3);
  wheel().gotoAndStop(9);  // jump to position 8: positions 3 to 7 keep their markers away
  EXPECT_EQ(markersOnRow(), (std::vector<int>{2, 8}));
  const int redrawn = v("roleta1/verdade").frame();
  // Position 8 draws this card when it is entered. Going to the frame the wheel is already on must
  // not count as entering, or the card would change under the players.
  for (int i = 0; i < 20; ++i) wheel().gotoAndStop(9);
  EXPECT_EQ(v("roleta1/verdade").frame(), redrawn);
}

TEST_F(WheelTest, CardActionsDrawAndHideByPosition) {
  struct Case {
    int position;
    std::vector<std::string> drawn;
    std::vector<std::string> hidden;
  };
  // Six positions draw cards and hide the rest, the two lists together naming all five. The other
  // six do neither, which their empty lists express.
  const Case cases[] = {
      {2,
       {"roleta1/verdade", "roleta1/verdade2"},
       {"roleta1/conseq2", "roleta1/conhece", "roleta1/conseq"}},
      {4,
       {"roleta1/conseq", "roleta1/conseq2"},
       {"roleta1/conhece", "roleta1/verdade", "roleta1/verdade2"}},
      {5,
       {"roleta1/conhece"},
       {"roleta1/conseq", "roleta1/verdade", "roleta1/conseq2", "roleta1/verdade2"}},
      {8,
       {"roleta1/verdade", "roleta1/verdade2"},
       {"roleta1/conhece", "roleta1/conseq", "roleta1/conseq2"}},
      {10,
       {"roleta1/conseq", "roleta1/conseq2"},
       {"roleta1/conhece", "roleta1/verdade", "roleta1/verdade2"}},
      {11,
       {"roleta1/conhece"},
       {"roleta1/conseq", "roleta1/verdade", "roleta1/conseq2", "roleta1/verdade2"}},
      {1, {}, {}},
      {3, {}, {}},
      {6, {}, {}},
      {7, {}, {}},
      {9, {}, {}},
      {12, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("position " + std::to_string(c.position));
    wheel().gotoAndStop(1);
    for (const char* card : kCards) v(card).show();
    // Each entry into the position draws afresh: over many entries the drawn cards change.
    std::vector<std::set<int>> seen(c.drawn.size());
    for (int pass = 0; pass < 30; ++pass) {
      // The wheel has to leave the position before each pass, since going to the same frame again
      // does nothing.
      wheel().gotoAndStop(1);
      // Shown again each time, so that a hidden card was hidden by this entry and a shown one was
      // left alone by the draw.
      for (const char* card : kCards) v(card).show();
      std::vector<int> before;
      for (const char* card : kCards) before.push_back(v(card).frame());
      wheel().gotoAndStop(c.position + 1);
      for (size_t i = 0; i < c.drawn.size(); ++i) {
        EXPECT_FALSE(v(c.drawn[i]).running());
        EXPECT_TRUE(v(c.drawn[i]).shown()) << "drawing never changes whether a card is shown";
        seen[i].insert(v(c.drawn[i]).frame());
      }
      for (const std::string& h : c.hidden) EXPECT_FALSE(v(h).shown()) << h;
      if (c.drawn.empty()) {
        // A position that draws nothing must leave each card on the frame it had before the entry.
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(v(kCards[i]).frame(), before[i]);
      }
    }
    // Draws are random, so the test asks only for more than five different cards in 30 entries,
    // which a draw that is stuck or nearly so can't reach. Positions that draw nothing have no
    // sets to check.
    for (const auto& s : seen) EXPECT_GT(s.size(), 5u);
  }
}

TEST_F(WheelTest, ArrowTapHidesEveryCard) {
  // All five are shown first, as they rest hidden and the tap would otherwise have nothing to
  // change.
  for (const char* c : kCards) v(c).show();
  tap("setas01/prox");
  for (const char* c : kCards) EXPECT_FALSE(v(c).shown()) << c;
}

}  // namespace
}  // namespace roleta::testing
