// Keys through Game::pressKey, as every shell and the runner send them: Back closes the topmost
// overlay first and ends the game only on a bare screen; Space and the arrow tap what a finger
// could.
#include "tests/fixture.hpp"
#include "wheel/wheel.hpp"

namespace roleta::testing {
namespace {

class KeysTest : public GameTest {
 protected:
  void key(Key k) { game->pressKey(k); }
  // The request is an optional exit code, so a request with code 0 still counts as an exit.
  bool exited() const { return game->exitRequested().has_value(); }
};

TEST_F(KeysTest, BackOnTheStartAndBareMainScreenEndsTheGame) {
  ticks(2);
  key(Key::Back);
  EXPECT_EQ(game->exitRequested(), 0);
  // The first game has already asked to exit, so the main screen needs a fresh one. The test
  // framework sets up only the running test's own fixture, hence the SetUp call by hand.
  TwinGame twin;
  twin.SetUp();
  twin.toMainScreen();
  twin.game->pressKey(Key::Back);
  EXPECT_EQ(twin.game->exitRequested(), 0);
}

TEST_F(KeysTest, BackClosesTheMenuAndItsNoteOneAtATime) {
  toMainScreen();
  tap(std::string(el::kMenuToggle));
  tap(std::string(el::kMenuPrivacy));
  ASSERT_TRUE(v(std::string(el::kPrivacyNote)).shown());
  // Taken after the menu and note are open, so the difference below counts only what the two Back
  // presses add.
  const size_t banners = count("banner");
  key(Key::Back);
  EXPECT_FALSE(v(std::string(el::kPrivacyNote)).shown());
  EXPECT_EQ(v(std::string(el::kMenu)).frame(), 2);
  key(Key::Back);
  EXPECT_EQ(v(std::string(el::kMenu)).frame(), 1);
  EXPECT_EQ(count("banner"), banners + 2) << "each is a tap on the menu";
  EXPECT_FALSE(exited());
  key(Key::Back);
  EXPECT_TRUE(exited());
}

TEST_F(KeysTest, BackClosesThePickerThenTheCustomWheel) {
  toMainScreen();
  tap(std::string(el::kOpenCustom));
  tap(el::slotPicture(2));
  ticks();
  ASSERT_TRUE(v(std::string(el::kPickerBackdrop)).shown());
  key(Key::Back);
  EXPECT_FALSE(v(std::string(el::kPickerBackdrop)).shown());
  EXPECT_FALSE(v(el::pickerChoice(2, 1)).shown());
  EXPECT_TRUE(v(std::string(el::kCustom)).shown());
  // The stored picture of slot 2 is still 0, so closing the picker with Back wrote no choice.
  EXPECT_EQ(game->stores().open(el::pictureStore(2)).get(el::pictureKey(2))->get<int>(), 0)
      << "closed without a choice";
  key(Key::Back);
  EXPECT_FALSE(v(std::string(el::kCustom)).shown());
  EXPECT_FALSE(exited());
}

TEST_F(KeysTest, BackWhileTypingEndsTheTypingAndKeepsTheText) {
  toMainScreen();
  tap(std::string(el::kOpenCustom));
  ticks();
  tap(el::slotText(3));
  game->stage().typeText("!");
  key(Key::Back);
  EXPECT_EQ(game->stage().editing(), nullptr);
  EXPECT_TRUE(v(std::string(el::kCustom)).shown());
  // Compares the store with the text on screen, not with a fixed string, so the test holds
  // whatever text the slot began with.
  EXPECT_EQ(game->stores().open(el::textStore(3)).get(el::textKey(3))->get<std::string>(),
            v(el::slotText(3)).text());
}

TEST_F(KeysTest, SpaceSpinsAndStopsTheWheelInViewAndTheArrowSwitchesModes) {
  toMainScreen();
  key(Key::Space);
  EXPECT_TRUE(game->stage().findTimer("rol1_1")->running());
  ticks(3);
  key(Key::Space);
  EXPECT_FALSE(game->stage().findTimer("rol1_1")->running());
  // The arrow is hidden while a wheel spins, so the wheel must halt before the mode can be
  // switched.
  runToHalt();
  key(Key::Arrow);
  EXPECT_EQ(v(std::string(el::kModeSwitch)).frame(), 2);
  key(Key::Space);
  // The same key now starts the other mode's timer, which shows that Space follows the wheel in
  // view.
  EXPECT_TRUE(game->stage().findTimer("rol2_1")->running());
  key(Key::Arrow);
  EXPECT_EQ(v(std::string(el::kModeSwitch)).frame(), 2) << "the arrow is hidden while it spins";
}

// A full-screen advert over the game takes every press and the Back key first.
class CoveringAds : public RecordingAdService {
 public:
  // Covers the game from construction until close is called, and counts the presses it receives
  // meanwhile.
  bool coversGame() const override { return covering; }
  void press(double, double) override { ++presses; }
  void close() override { covering = false; }
  bool covering = true;
  int presses = 0;
};

// Builds the game by hand because the shared fixture always uses its own recording adverts. The
// services are declared before the game, so they are destroyed after it.
TEST(KeysAndAdverts, AFullScreenAdvertTakesPressesAndBackClosesItFirst) {
  CoveringAds ads;
  RandomSource random(1);
  MemoryStoreBackend disk;
  StoreRegistry stores(disk);
  FakeProgress progress;
  Game game(realScene(), GameServices(ads, random, stores, progress));
  game.start();
  game.tick();
  game.tick();
  double x = 0, y = 0;
  game.stage().centreOf(game.view(el::kStart), x, y);
  // Goes through the game's own press, where the covering advert gets its turn; the fixture's tap
  // presses the stage directly and would pass the advert by.
  game.press(x, y);
  EXPECT_EQ(ads.presses, 1);
  EXPECT_EQ(game.stage().root().frame(), static_cast<int>(Screen::Start)) << "nothing behind";
  game.pressKey(Key::Back);
  EXPECT_FALSE(ads.covering);
  EXPECT_FALSE(game.exitRequested());
  // The same point as before now reaches the start button, so it was the advert alone that held
  // the first press back.
  game.press(x, y);
  EXPECT_EQ(game.stage().root().frame(), static_cast<int>(Screen::Main));
}

}  // namespace
}  // namespace roleta::testing
