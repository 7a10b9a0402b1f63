// The menu panel and the rate button, through taps.
#include "menu/menu.hpp"

#include "tests/fixture.hpp"

namespace roleta::testing {
namespace {

// Starts each test on the main screen with the menu closed, so a first tap on MenuMas/voltando
// opens it. Frame 1 of the MenuMas view is the closed menu and frame 2 the open one, which is why
// the tests read the frame to tell the state.
class MenuTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    toMainScreen();
  }
  FrameView& menu() { return v("MenuMas"); }
};

TEST_F(MenuTest, EachTapOnTheToggleSwitchesExactlyOnceAndRequestsABanner) {
  // Two full rounds of open and close: the frames after the taps are 2, 1, 2, 1. A tap handled
  // twice would leave the frame where it was.
  for (int i = 0; i < 4; ++i) {
    const size_t banners = count("banner");
    tap("MenuMas/voltando");
    EXPECT_EQ(menu().frame(), i % 2 == 0 ? 2 : 1);
    EXPECT_FALSE(menu().running());
    EXPECT_EQ(count("banner"), banners + 1);
  }
}

TEST_F(MenuTest, OpeningDuringASpinSilencesTheSoundButNotTheWheel) {
  tap("roleta1/bnt_play");
  ticks(3);
  tap("MenuMas/voltando");
  // No tick comes between the tap and this check, so the sound has to stop within the tap itself.
  EXPECT_FALSE(v("som2").running());
  ticks(3);
  EXPECT_TRUE(game->stage().findTimer("rol1_1")->running());
  tap("MenuMas/voltando");
  EXPECT_FALSE(v("som2").running()) << "closing does not restart the sound";
}

TEST_F(MenuTest, LinkButtonsDoNothingButRequestABanner) {
  tap("MenuMas/voltando");
  for (const char* b :
       {"MenuMas/np", "MenuMas/you", "MenuMas/inst", "MenuMas/face", "MenuMas/zap"}) {
    const size_t calls = ads.calls().size();
    tap(b);
    // Counts every recorded ad call, not just banners, so an extra request of another kind would
    // show here too.
    EXPECT_EQ(ads.calls().size(), calls + 3) << b;
    EXPECT_EQ(menu().frame(), 2);
    EXPECT_TRUE(urls.empty());
    EXPECT_FALSE(game->exitRequested());
  }
}

TEST_F(MenuTest, RateButtonOpensTheStorePageAndExitEndsWithCodeZero) {
  tap("MenuMas/voltando");
  tap("MenuMas/avale");
  // Comparing the whole list also proves that one tap opens the page once and nothing else.
  EXPECT_EQ(urls, (std::vector<std::string>{"https://play.google.com/store/apps/details?id=" +
                                            game->packageId()}));
  EXPECT_FALSE(game->exitRequested());
  tap("MenuMas/sairapp");
  EXPECT_EQ(game->exitRequested(), 0);
}

TEST_F(MenuTest, PrivacyButtonShowsWhatTheGameKeepsUntilTheNoteIsTapped) {
  tap("MenuMas/voltando");
  EXPECT_FALSE(v("MenuMas/aviso").shown());
  tap("MenuMas/privacidade");
  EXPECT_TRUE(v("MenuMas/aviso").shown());
  // Taken after the note is up, so the banner from the privacy button's own tap is not counted.
  const size_t banners = count("banner");
  tap("MenuMas/aviso");
  EXPECT_FALSE(v("MenuMas/aviso").shown());
  EXPECT_EQ(count("banner"), banners + 1) << "a tap inside the menu";
  EXPECT_EQ(menu().frame(), 2);
}

class MenuWithLinksTest : public MenuTest {
 protected:
  // The addresses go in before the base set-up, which brings the game up to its main screen.
  void SetUp() override {
    links = {{"you", "https://example.org/videos"}, {"zap", "https://example.org/chat"}};
    MenuTest::SetUp();
  }
};

TEST_F(MenuWithLinksTest, LinkButtonsWithAnAddressOpenIt) {
  tap("MenuMas/voltando");
  // Only "you" and "zap" have addresses, so four taps give two URLs, in the order tapped; "np" and
  // "inst" add none.
  for (const char* b : {"MenuMas/np", "MenuMas/you", "MenuMas/inst", "MenuMas/zap"}) tap(b);
  EXPECT_EQ(urls,
            (std::vector<std::string>{"https://example.org/videos", "https://example.org/chat"}));
  EXPECT_EQ(menu().frame(), 2);
}

TEST_F(MenuTest, ClosedMenuButtonsCannotBeReached) {
  // The menu is still closed here, so a tap where its exit button lies must not ask to exit.
  tap("MenuMas/sairapp");
  EXPECT_FALSE(game->exitRequested());
}

TEST_F(MenuTest, TheSoundSwitchIsKeptShownInItsStateAndOnlyGatesTheSound) {
  FrameView& button = v(std::string(el::kSoundSwitch));
  tap(std::string(el::kMenuToggle));
  EXPECT_EQ(button.frame(), 1);
  EXPECT_TRUE(game->soundOn());
  tap(std::string(el::kSoundSwitch));
  EXPECT_EQ(button.frame(), 2);
  EXPECT_FALSE(game->soundOn());
  EXPECT_EQ(disk.files.at("som"), nlohmann::json({{"ligado", false}})) << "written at once";
  // The spin sound's own view runs as ever; only what is heard follows the switch.
  tap(std::string(el::kMenuToggle));
  // Unlike opening the menu during a spin, which stops this view, the switch leaves it running.
  tap(std::string(el::kSpin1));
  EXPECT_TRUE(v(std::string(el::kSpinSound)).running());

  TwinGame next;  // the next run, on the same disk
  // The files are copied before SetUp so that the second game starts with the saved setting.
  next.disk.files = disk.files;
  next.SetUp();
  next.toMainScreen();
  EXPECT_FALSE(next.game->soundOn());
  EXPECT_EQ(next.v(std::string(el::kSoundSwitch)).frame(), 2);
  // The switch can be reached only while the menu is open.
  next.tap(std::string(el::kMenuToggle));
  next.tap(std::string(el::kSoundSwitch));
  EXPECT_TRUE(next.game->soundOn());
  EXPECT_EQ(next.v(std::string(el::kSoundSwitch)).frame(), 1);
}

}  // namespace
}  // namespace roleta::testing
