// The custom wheel, its slot texts and slot pictures, through taps, typing and ticks.
#include "custom/custom.hpp"

#include <set>

#include "tests/fixture.hpp"

namespace roleta::testing {
namespace {

class CustomTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    toMainScreen();
    tap("vlt");
    ticks();
  }
  FrameView& wheel() { return v("roletaEdite"); }
  std::string slot(int k) { return "roletaEdite/edite" + std::to_string(k); }
  std::string field(int k) { return slot(k) + "/txtusuario1_" + std::to_string(k); }
  std::string picture(int k) { return slot(k) + "/fts" + std::to_string(k); }
  std::string panel(int k) { return "roletaEdite/bnt1_" + std::to_string(k); }
  std::string choice(int k, int n) {
    return panel(k) + "/bnt" + std::to_string(n) + "s1_" + std::to_string(k);
  }
  const nlohmann::json* onDisk(const std::string& store, const std::string& key) {
    auto it = disk.files.find(store);
    if (it == disk.files.end() || !it->second.contains(key)) return nullptr;
    return &it->second[key];
  }
  // Types a text into slot k's field and leaves it, as a player does.
  void write(int k, const std::string& text) {
    tap(field(k));
    ASSERT_EQ(game->stage().editing(), &v(field(k)));
    FrameView& f = v(field(k));
    while (!f.text().empty()) game->stage().backspace();
    game->stage().typeText(text);
    game->stage().endEditing();
    ticks();
  }
  void spinPastFrameOne() {
    tap("roletaEdite/playEdite");
    ticks();
    for (int i = 0; i < 12 && wheel().frame() != 1; ++i) ticks();
    ticks(3);
  }
};

TEST_F(CustomTest, SpinsWithSoundAndLightsAndStopsWithABannerEachTap) {
  tap("roletaEdite/playEdite");
  EXPECT_TRUE(v("roletaEdite/impede").shown());
  ticks(4);
  EXPECT_EQ(wheel().frame(), 5);
  EXPECT_TRUE(v("som2").running());
  EXPECT_TRUE(v("roletaEdite/pisque2").running());
  for (int i = 0; i < 2; ++i) {  // also when the wheel is already held
    const size_t banners = count("banner");
    tap("roletaEdite/pauseEdite");
    EXPECT_EQ(count("banner"), banners + 1);
    EXPECT_FALSE(wheel().running());
    EXPECT_FALSE(v("som2").running());
    EXPECT_EQ(v("roletaEdite/pisque2").frame(), 1);
    EXPECT_FALSE(v("roletaEdite/impede").shown());
  }
}

TEST_F(CustomTest, TapOnASlotAfterThePassHoldsItInFrontAndLeavesSoundAndLights) {
  spinPastFrameOne();
  EXPECT_FALSE(v("roletaEdite/impede").shown());
  const size_t banners = count("banner");
  tap(slot(4));
  EXPECT_EQ(wheel().frame(), 8);
  EXPECT_FALSE(wheel().running());
  ticks(3);
  EXPECT_EQ(wheel().frame(), 8);
  EXPECT_TRUE(v("som2").running());
  EXPECT_TRUE(v("roletaEdite/pisque2").running());
  EXPECT_EQ(count("banner"), banners);
}

TEST_F(CustomTest, BlockerKeepsSlotsFromTapsUntilTheWheelComesBackToFrameOne) {
  tap("roletaEdite/playEdite");
  ticks(2);
  tap(slot(4));
  EXPECT_TRUE(wheel().running()) << "the blocker took the tap";
}

TEST_F(CustomTest, PassingFrameOneClosesAnOpenPicker) {
  tap(picture(5));
  EXPECT_TRUE(v(panel(5)).shown());
  EXPECT_TRUE(v("roletaEdite/imgFts").shown());
  // The picker's backdrop covers the spin button; its handler is what the button would run.
  game->view("roletaEdite/playEdite").taps().front().fn();
  for (int i = 0; i < 12 && wheel().frame() != 1; ++i) ticks();
  EXPECT_FALSE(v(panel(5)).shown());
  EXPECT_FALSE(v("roletaEdite/imgFts").shown());
}

TEST_F(CustomTest, ClosingLeavesAnOpenPickerForTheNextOpening) {
  tap(picture(1));  // slot 1 is in front: one tap opens its picker
  ASSERT_TRUE(v(panel(1)).shown());
  // The picker's backdrop covers the close arrow; its handler is what the arrow would run.
  game->view("roletaEdite/setaEdite").taps().front().fn();
  EXPECT_FALSE(wheel().shown());
  tap("vlt");
  EXPECT_TRUE(v(panel(1)).shown());
  EXPECT_TRUE(v("roletaEdite/imgFts").shown());
}

TEST_F(CustomTest, FirstTapOnSlotOnesPictureOnlyTurnsItToTheFront) {
  tap(slot(3));
  ASSERT_EQ(wheel().frame(), 9);
  tap(picture(1));
  EXPECT_EQ(wheel().frame(), 1);
  EXPECT_FALSE(v(panel(1)).shown());
  tap(picture(1));
  EXPECT_TRUE(v(panel(1)).shown());
}

TEST_F(CustomTest, OneTapOnAnotherSlotsPictureTurnsItAndOpensItsPicker) {
  tap(picture(3));
  EXPECT_EQ(wheel().frame(), 9);
  EXPECT_TRUE(v(panel(3)).shown());
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(v(panel(k)).shown(), k == 3) << k;
  ticks();
  EXPECT_TRUE(v(choice(3, 35)).shown()) << "the choices show from the next tick";
}

TEST_F(CustomTest, AChoiceShowsItsPictureFromTheNextTickAndIsWrittenAtOnce) {
  EXPECT_EQ(v(picture(2)).frame(), 1);
  EXPECT_EQ(*stores.open("nem1_2").get("highScore1_2"), 0);
  const std::pair<int, int> cases[] = {{34, 2}, {1, 23}, {14, 36}};
  for (auto [n, frame] : cases) {
    tap(picture(2));
    ticks();
    tap(choice(2, n));
    EXPECT_EQ(*onDisk("nem1_2", "highScore1_2"), n) << "on disk the moment it is chosen";
    EXPECT_EQ(v(panel(2) + "/txthighScore1_2").text(), std::to_string(n));
    EXPECT_FALSE(v("roletaEdite/imgFts").shown());
    EXPECT_NE(v(picture(2)).frame(), frame) << "not at the tap";
    ticks();
    EXPECT_EQ(v(picture(2)).frame(), frame);
    EXPECT_FALSE(v(choice(2, n)).shown());
  }
}

// A kept picture is read whole: a number past 0 to 35 is no choice, never one cut down to fit.
TEST_F(CustomTest, AKeptPictureOutsideTheChoicesShowsNone) {
  const std::pair<nlohmann::json, int> cases[] = {
      {4294967303u, 1}, {4294967296u + 35, 1},    {18446744073709551615u, 1}, {-1, 1},
      {36, 1},          {35, pictureFrameOf(35)}, {7, pictureFrameOf(7)}};
  for (const auto& [kept, frame] : cases) {
    v(picture(2)).gotoAndStop(1);
    stores.open("nem1_2").set("highScore1_2", kept);
    ticks();
    EXPECT_EQ(v(picture(2)).frame(), frame) << kept;
  }
}

TEST_F(CustomTest, ChoiceToPictureIsOneToOne) {
  std::set<int> frames;
  for (int n = 1; n <= kSlotPictures; ++n) frames.insert(pictureFrameOf(n));
  EXPECT_EQ(frames.size(), 35u);
  EXPECT_EQ(*frames.begin(), 2);
  EXPECT_EQ(*frames.rbegin(), 36);
}

TEST_F(CustomTest, LeavingTheFieldSavesItsTextAndTheStoreFollowsIt) {
  write(3, "Ana 💃 é");
  EXPECT_EQ(*onDisk("dax1_3", "usuario1_3"), "Ana 💃 é");
  // Saved: the store is copied into the field on every tick.
  v(field(3)).setText("changed");
  ticks();
  EXPECT_EQ(v(field(3)).text(), "Ana 💃 é");
}

TEST_F(CustomTest, EditingKeepsTheSavedTextOnDiskUntilTheFieldIsLeft) {
  write(4, "Bia");
  tap(field(4));
  EXPECT_TRUE(stores.open("dax1_4").values().empty()) << "erased in memory: typing is not undone";
  EXPECT_EQ(*onDisk("dax1_4", "usuario1_4"), "Bia");
  game->stage().typeText("!");
  ticks();
  EXPECT_EQ(v(field(4)).text(), "Bia!");
  // The edit button alone does the same.
  game->stage().endEditing();
  tap(slot(4) + "/ed1_4");
  EXPECT_TRUE(stores.open("dax1_4").values().empty());
  EXPECT_EQ(*onDisk("dax1_4", "usuario1_4"), "Bia!");
  // ... and puts the name in editing: what is typed goes in, and a press elsewhere saves it.
  EXPECT_EQ(game->stage().editing(), &v(field(4)));
  game->stage().typeText("?");
  tap(field(5));
  EXPECT_EQ(*onDisk("dax1_4", "usuario1_4"), "Bia!?");
}

TEST_F(CustomTest, OrderlyShutdownWhileEditingSavesWhatTheFieldShowsAndTypingGoesOn) {
  write(6, "Caio");
  tap(field(6));
  game->stage().typeText("!");
  game->shutdown();
  EXPECT_EQ(*onDisk("dax1_6", "usuario1_6"), "Caio!");
  game->stage().typeText("?");
  ticks();
  EXPECT_EQ(v(field(6)).text(), "Caio!?") << "a phone back from the background keeps typing";
}

TEST_F(CustomTest, AnEmptiedFieldSavesNothingAndIsNotCopiedInto) {
  write(5, "Davi");
  write(5, "");
  EXPECT_EQ(*onDisk("dax1_5", "usuario1_5"), "");
  ticks(3);
  EXPECT_EQ(v(field(5)).text(), "");
}

TEST_F(CustomTest, EachSlotHasItsOwnStore) {
  write(3, "three");
  write(4, "four");
  tap(field(4));
  game->stage().endEditing();
  EXPECT_EQ(*onDisk("dax1_3", "usuario1_3"), "three");
  EXPECT_EQ(v(field(3)).text(), "three");
}

TEST_F(CustomTest, TypingBeyondTheFieldsLimitIsRefusedWholeAndBackspaceKeepsCharactersWhole) {
  tap(field(7));
  FrameView& f = v(field(7));
  ASSERT_EQ(game->stage().editing(), &f);
  while (!f.text().empty()) game->stage().backspace();
  const int limit = f.spec().maxChars;
  ASSERT_GT(limit, 0);
  for (int i = 0; i < limit - 1; ++i) game->stage().typeText("é");
  // Bytes that are not UTF-8 are refused whole too: no field ever holds a broken text.
  for (const char* broken : {"\xff", "caf\xc3", "\xed\xa0\x80", "\xc0\xaf"})
    game->stage().typeText(broken);
  EXPECT_EQ(f.text().size(), static_cast<size_t>(2 * (limit - 1)));
  game->stage().typeText("ab");  // one character too many: refused whole
  EXPECT_EQ(f.text().size(), static_cast<size_t>(2 * (limit - 1)));
  game->stage().typeText("🎉");
  game->stage().typeText("x");
  EXPECT_EQ(f.text().substr(f.text().size() - 4), "🎉");
  game->stage().backspace();
  game->stage().backspace();
  EXPECT_EQ(f.text().size(), static_cast<size_t>(2 * (limit - 2)));
}

// One Backspace takes away what a reader sees as one character, however many code points it is.
TEST_F(CustomTest, BackspaceTakesAWholeEmojiOrAccentedLetter) {
  const struct {
    const char* typed;
    const char* left;
  } cases[] = {
      {"Ana", "An"},
      {"Ze\u0301", "Z"},                                     // e and a combining accent
      {"Oi\U0001F44D\U0001F3FD", "Oi"},                      // a thumb with a skin tone
      {"a\U0001F469\u200D\U0001F469\u200D\U0001F467", "a"},  // a family of three
      {"\U0001F1E7\U0001F1F7\U0001F1F5\U0001F1F9", "\U0001F1E7\U0001F1F7"},  // two flags
      {"\U0001F1F7\U0001F1E7\U0001F1F7", "\U0001F1F7\U0001F1E7"},  // a flag and a lone letter
      {"n1\uFE0F\u20E3", "n"},                                     // a keycap
      {"\U0001F3F3\uFE0F\u200D\U0001F308", ""},                    // a rainbow flag
  };
  tap(field(6));
  FrameView& f = v(field(6));
  for (const auto& c : cases) {
    while (!f.text().empty()) game->stage().backspace();
    game->stage().typeText(c.typed);
    game->stage().backspace();
    EXPECT_EQ(f.text(), c.left) << c.typed;
  }
}

TEST_F(CustomTest, TypingIntoAFieldThatShowsItsLayoutTextReplacesItAndElseAddsToIt) {
  FrameView& f = v(field(2));
  const std::string layout = f.text();
  tap(field(2));
  game->stage().typeText("Ana");
  EXPECT_EQ(f.text(), "Ana") << "the layout text is a placeholder";
  game->stage().typeText("!");
  EXPECT_EQ(f.text(), "Ana!");
  game->stage().endEditing();
  ticks();
  tap(field(2));
  game->stage().typeText("?");
  EXPECT_EQ(f.text(), "Ana!?") << "a name the players wrote is added to";
  game->stage().endEditing();
  ticks();
  tap(field(5));
  game->stage().backspace();
  EXPECT_EQ(v(field(5)).text(), "") << "Backspace on the layout text clears it";
}

}  // namespace
}  // namespace roleta::testing
