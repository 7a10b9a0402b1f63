// What a finger can reach in every screen state a player can get to: each shown button with a
// handler, tapped at its centre, reaches its own handler and no other's, and nothing behind a
// modal overlay can be reached. Keys follow the same rules.
#include <functional>

#include "tests/fixture.hpp"
#include "wheel/wheel.hpp"

namespace roleta::testing {
namespace {

bool within(const FrameView* v, const FrameView& outer) {
  for (; v != nullptr; v = v->parent())
    if (v == &outer) return true;
  return false;
}

// Puts a game in a state by the players' own taps and ticks.
void modeTwo(GameTest& g) {
  g.tap(std::string(el::kModeArrow));
}
void openCustom(GameTest& g) {
  g.tap(std::string(el::kOpenCustom));
  g.ticks();
}
void openPicker(GameTest& g) {
  openCustom(g);
  g.tap(el::slotPicture(4));
  g.ticks();
}
void openMenu(GameTest& g) {
  g.tap(std::string(el::kMenuToggle));
}
void openNote(GameTest& g) {
  openMenu(g);
  g.tap(std::string(el::kMenuPrivacy));
}
void waitingBox(GameTest& g) {
  modeTwo(g);
  FrameView& box = g.v(std::string(el::kGiftBox));
  for (int i = 0; i < 300 && !(box.frame() >= 2 && box.running()); ++i) {
    g.tap(std::string(el::kSpin2));
    g.ticks(2);
    g.tap(std::string(el::kStop2));
    g.runToHalt(std::string(el::kProbe2));
  }
  for (int i = 0; i < 20 && box.frame() < 8; ++i) g.ticks();
  ASSERT_GE(box.frame(), 8);
}
void offer(GameTest& g) {
  waitingBox(g);
  g.tap(std::string(el::kGiftOpen));
}
void revealed(GameTest& g) {
  offer(g);
  g.tap(std::string(el::kGiftTake));
}

// The shown, present views with a bound tap handler and a hit area smaller than the stage (a
// view over the whole stage catches taps outside an overlay; it is not a button).
std::vector<FrameView*> buttons(Game& game) {
  std::vector<FrameView*> out;
  const Scene& scene = game.stage().scene();
  std::function<void(FrameView&)> walk = [&](FrameView& view) {
    if (!view.created() || !view.shown() || !view.present()) return;
    const auto& hit = view.hitArea();
    if (!view.taps().empty() && hit && (hit->w < scene.width || hit->h < scene.height))
      out.push_back(&view);
    for (const auto& c : view.children()) walk(*c);
  };
  walk(game.stage().root());
  return out;
}

FrameView* hitAtCentreOf(Game& game, FrameView& view) {
  double x = 0, y = 0;
  game.stage().centreOf(view, x, y);
  return game.stage().hitTest(x, y);
}

// A game of its own for each state.
struct Fresh {
  Fresh() {
    run.SetUp();
    run.toMainScreen();
  }
  TwinGame run;
};

using ReachTest = GameTest;

struct State {
  const char* name;
  void (*enter)(GameTest&);
  // The overlay on top, if any: buttons outside it (but for the menu button, which stays on
  // top of everything) cannot be reached.
  el::Path overlay;
  // Buttons outside the overlay that still take taps while it shows.
  std::vector<el::Path> free;
};

const State kStates[] = {
    {"main screen, mode 1", nullptr, "", {}},
    {"main screen, mode 2", modeTwo, "", {}},
    {"custom wheel", openCustom, el::kCustom, {}},
    {"picker", openPicker, el::kPickerBackdrop, {}},
    {"menu", openMenu, el::kMenu, {}},
    {"privacy note", openNote, el::kPrivacyNote, {}},
    {"gift box", waitingBox, "", {}},
    {"gift offer", offer, el::kGiftBox, {el::kSpin2, el::kStop2}},
    {"revealed gift", revealed, el::kGiftBox, {el::kSpin2, el::kStop2}},
};

TEST_F(ReachTest, EveryButtonInFrontTakesItsOwnTapsAndNothingBehindAnOverlayDoes) {
  for (const State& state : kStates) {
    SCOPED_TRACE(state.name);
    Fresh fresh;
    TwinGame& run = fresh.run;
    if (state.enter) state.enter(run);
    const FrameView* overlay = state.overlay.empty() ? nullptr : &run.v(std::string(state.overlay));
    FrameView& menuButton = run.v(std::string(el::kMenuToggle));
    // In the picker the overlay is the backdrop and the open panel above it.
    const FrameView* panel = state.overlay == el::kPickerBackdrop ? &run.v(el::picker(4)) : nullptr;
    size_t inFront = 0, behind = 0;
    for (FrameView* button : buttons(*run.game)) {
      bool front = overlay == nullptr || within(button, *overlay) || button == &menuButton ||
                   (panel != nullptr && within(button, *panel));
      for (el::Path p : state.free) front = front || button == &run.v(std::string(p));
      const FrameView* hit = hitAtCentreOf(*run.game, *button);
      if (front) {
        ++inFront;
        EXPECT_TRUE(within(hit, *button))
            << button->path() << " is covered by " << (hit ? hit->path() : "nothing");
      } else {
        ++behind;
        EXPECT_FALSE(within(hit, *button)) << button->path() << " is reached behind the overlay";
        EXPECT_TRUE(within(hit, *overlay) || (panel && within(hit, *panel)))
            << "a tap behind the overlay lands on " << (hit ? hit->path() : "nothing");
      }
    }
    EXPECT_GT(inFront, 0u);
    if (overlay != nullptr) {
      EXPECT_GT(behind, 0u) << "the overlay hides something";
    }
  }
}

TEST_F(ReachTest, OutsideTheOpenMenuOrPickerATapClosesItAndReachesNothingBehind) {
  toMainScreen();
  openMenu(*this);
  const size_t banners = count("banner");
  tap(std::string(el::kSpin1));  // dimmed behind the menu
  EXPECT_EQ(v(std::string(el::kMenu)).frame(), 1) << "the tap closed the menu";
  EXPECT_FALSE(game->stage().findTimer("rol1_1")->running()) << "and spun nothing";
  EXPECT_EQ(count("banner"), banners + 1) << "a tap on the menu asks for a banner";

  openPicker(*this);
  game->stage().press(20, 1200);  // far from the picker's card
  EXPECT_FALSE(v(std::string(el::kPickerBackdrop)).shown());
  EXPECT_FALSE(v(el::pickerChoice(4, 1)).shown());
  EXPECT_TRUE(v(std::string(el::kCustom)).shown()) << "the wheel stays open";
}

TEST_F(ReachTest, TheSpinButtonRemovesTheOfferAndTheGiftAtOnce) {
  for (void (*state)(GameTest&) : {offer, revealed}) {
    Fresh fresh;
    TwinGame& run = fresh.run;
    state(run);
    run.tap(std::string(el::kSpin2));
    EXPECT_EQ(run.v(std::string(el::kGiftBox)).frame(), 1);
    EXPECT_TRUE(run.game->stage().findTimer("rol2_1")->running());
  }
}

TEST_F(ReachTest, KeysReachOnlyWhatAFingerCould) {
  toMainScreen();
  openMenu(*this);
  game->pressKey(Key::Space);
  EXPECT_FALSE(game->stage().findTimer("rol1_1")->running()) << "the spin button is behind";
  game->pressKey(Key::Arrow);
  EXPECT_EQ(v(std::string(el::kModeSwitch)).frame(), 1);
  game->pressKey(Key::Back);
  offer(*this);
  game->pressKey(Key::Arrow);
  EXPECT_EQ(v(std::string(el::kModeSwitch)).frame(), 2) << "the arrow is under the offer";
  game->pressKey(Key::Back);
  EXPECT_EQ(v(std::string(el::kGiftBox)).frame(), 1) << "Back leaves the offer";
  EXPECT_FALSE(game->exitRequested());
}

}  // namespace
}  // namespace roleta::testing
