// End to end: the built game driven by scripts through its script runner, as a tool outside the
// game sees it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

namespace roleta {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One finished run of the game. The code stays -1 when the process did not exit by itself with a
// code. line() parses output line i as JSON and throws when there is no such line or it is not
// JSON, which fails the test that asked.
struct GameRun {
  int code = -1;
  std::vector<std::string> lines;  // standard output
  std::string err;
  json line(size_t i) const { return json::parse(lines.at(i)); }
};

// Gives each test its own folder, named by process and test, and runs the game in it as a separate
// process. All runs of one test share the same data folder, so a later run finds what an earlier
// one saved; a test that wants a fresh start must remove that folder itself.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("roleta-e2e-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Cleared first, since a test process that died may have left a folder under the same name,
    // and its stores would change what the game shows. Making the inner data folder makes the
    // outer one too.
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes the script to a file, runs the binary through the shell and waits for its end. Standard
  // output comes back through the pipe and standard error through a file, so the two never mix. A
  // caller that gives its own extra replaces the default options whole, so it has to repeat
  // --headless.
  GameRun run(const std::string& script, const std::string& binary = ROLETA_BINARY,
              const std::string& extra = "--headless --seed 3") {
    // The unnamed stream is closed at the end of this statement, so the script is fully on disk
    // before the game starts.
    std::ofstream(dir / "script.txt") << script;
    // The paths are quoted for the shell, but extra is not, because it has to split into separate
    // options.
    const std::string cmd = "SDL_AUDIODRIVER=dummy '" + binary + "' --script '" +
                            (dir / "script.txt").string() + "' " + extra + " --data-dir '" +
                            (dir / "data").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    GameRun r;
    FILE* out = ::popen(cmd.c_str(), "r");
    std::string all;
    char buf[4096];
    // The pipe is read to its end before pclose waits for the process: a game with more output
    // than the pipe holds would otherwise block on writing and never exit.
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) all.append(buf, n);
    const int status = ::pclose(out);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A newline at the end of the output makes no empty last line, so the number of lines is the
    // number of answers printed, and a silent run gives an empty list.
    std::istringstream lines(all);
    for (std::string l; std::getline(lines, l);) r.lines.push_back(l);
    std::ifstream err(dir / "err.txt");
    r.err.assign(std::istreambuf_iterator<char>(err), {});
    return r;
  }
  fs::path dir;
};

constexpr const char* kToMainScreen = "tick 2\ntap inicio\n";

// Ticks, taps, waits and the # line print nothing, so the eleven commands and one remark leave six
// lines: five dumps and one ads, indexed below in script order.
TEST_F(EndToEnd, ASpinHaltsOnAResultAndPrintsOneJsonLinePerCommand) {
  const GameRun r = run(std::string(kToMainScreen) +
                        "# spin and stop\n"
                        "tap roleta1/bnt_play\n"
                        "wait 100\n"
                        "dump roleta1/textos\n"
                        "tap roleta1/bnt_pause\n"
                        "tick 30\n"
                        "dump roleta1/q0\n"
                        "dump roleta1\n"
                        "dump roleta1/textos\n"
                        "ads\n"
                        "dump loader_txt\n");
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 6u);
  EXPECT_EQ(r.line(0)["frame"], 1) << "the idle page while it spins";
  EXPECT_EQ(r.line(1)["y"], -312);
  const json wheel = r.line(2);
  EXPECT_EQ(wheel["path"], "roleta1");
  // The wheel has 14 frames, and a halt must land on 2 to 13, neither the first nor the last.
  EXPECT_EQ(wheel["frames"], 14);
  EXPECT_FALSE(wheel["running"]);
  EXPECT_GE(wheel["frame"], 2);
  EXPECT_LE(wheel["frame"], 13);
  for (const char* key :
       {"path", "frame", "frames", "running", "shown", "x", "y", "rotation", "scaleX", "taps"})
    EXPECT_TRUE(wheel.contains(key)) << key;
  EXPECT_FALSE(wheel.contains("text"));
  // Page 1 was the one shown during the spin, so a page from 2 to 10 proves the panel turned to a
  // result.
  const int page = r.line(3)["frame"];
  EXPECT_TRUE(page >= 2 && page <= 10) << page;
  EXPECT_EQ(
      r.line(4)["ads"],
      json::parse(R"(["supported","unit:banner","banner","supported","unit:banner","banner"])"));
  EXPECT_EQ(r.line(5)["text"], "100%");
}

// Both runs with seed 3 use one data folder, so the second starts from whatever the first saved;
// the equal output also shows that this does not sway the game.
TEST_F(EndToEnd, TheSameSeedPlaysTheSameGame) {
  std::string script = kToMainScreen;
  // Twenty spins make twenty dumped halts: one halt alone could well agree between two seeds by
  // chance, while a single differing line among twenty is enough for the last check.
  for (int i = 0; i < 20; ++i)
    script += "tap roleta1/bnt_play\ntick 3\ntap roleta1/bnt_pause\ntick 25\ndump roleta1\n";
  const GameRun a = run(script), b = run(script);
  ASSERT_EQ(a.code, 0) << a.err;
  EXPECT_EQ(a.lines, b.lines);
  const GameRun c = run(script, ROLETA_BINARY, "--headless --seed 4");
  EXPECT_NE(a.lines, c.lines);
}

TEST_F(EndToEnd, BadLinesStopTheScriptWithTheirLineNumber) {
  // The limits belong together: at 60 ticks a second, 16666666 milliseconds are just under 1000000
  // ticks. The large counts sit where arithmetic would wrap: 2147483648 is one more than a 32-bit
  // int holds, and 153722867280912931 times 60 is 9223372036854775860, just past the largest
  // signed 64-bit number. In the UTF-8 cases, the byte ff occurs in no valid text, and c3 opens a
  // two-byte character that the line's end cuts short.
  const std::pair<const char*, const char*> cases[] = {
      {"dance\n", "script:3: unknown command dance"},
      {"tap roleta1/nothing\n", "script:3: no view at roleta1/nothing"},
      {"tick two\n", "script:3: tick needs a whole number of ticks from 0 to 1000000"},
      {"wait\n", "script:3: wait needs a whole number of milliseconds from 0 to 16666666"},
      {"key Tab\n",
       "script:3: unknown key Tab (Return, Backspace, Escape, Back, Space, Left, Right)"},
      // Counts past their bound, negative or not plain numbers never run for ever or wrap.
      {"tick 999999999999\n", "script:3: tick needs a whole number of ticks from 0 to 1000000"},
      {"tick 2147483648\n", "script:3: tick needs a whole number of ticks from 0 to 1000000"},
      {"tick -1\n", "script:3: tick needs a whole number of ticks from 0 to 1000000"},
      {"tick +5\n", "script:3: tick needs a whole number of ticks from 0 to 1000000"},
      {"tick -0\n", "script:3: tick needs a whole number of ticks from 0 to 1000000"},
      {"wait 153722867280912931\n",
       "script:3: wait needs a whole number of milliseconds from 0 to 16666666"},
      {"wait 1e3\n", "script:3: wait needs a whole number of milliseconds from 0 to 16666666"},
      {"type \xff\xfe\n", "script:3: type needs UTF-8 text"},
      {"type caf\xc3\n", "script:3: type needs UTF-8 text"},
      {"adsready maybe\n", "script:3: adsready needs on or off"},
      {"store ../../etc/passwd\n", "script:3: no store can be named ../../etc/passwd"},
  };
  for (auto [line, message] : cases) {
    const GameRun r = run(std::string(kToMainScreen) + line + "dump /\n");
    EXPECT_EQ(r.code, 2) << line;
    // The whole of standard error is compared, so the message must be the only thing printed
    // there. The dump added after each bad line would have printed an answer had the script gone
    // on.
    EXPECT_EQ(r.err, std::string(message) + "\n") << line;
    EXPECT_TRUE(r.lines.empty()) << "nothing after the bad line runs";
  }
}

// The dump after exit or kill must stay unanswered. 137 is 128 + 9, the code a shell reports for a
// process ended by SIGKILL, which tells the abrupt end from an ordinary one. A script that simply
// runs out also ends with 0, and with no tick run the root is still on frame 1.
TEST_F(EndToEnd, ExitEndsWithCodeZeroAndKillEndsAtOnce) {
  GameRun r = run("tick 1\nexit\ndump /\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.lines.empty());
  r = run("tick 1\nkill\ndump /\n");
  EXPECT_EQ(r.code, 137);
  EXPECT_TRUE(r.lines.empty());
  r = run("dump /\n");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.line(0)["path"], "/");
  EXPECT_EQ(r.line(0)["frame"], 1);
}

// A store that was never written is answered with empty values and not as a fault. The adsready
// command prints nothing, so the ads answer is the third line.
TEST_F(EndToEnd, StoresAndUrlsPrintWhatTheGameHolds) {
  const GameRun r = run("store dax1_4\nurls\nadsready on\nads\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.line(0), json::parse(R"({"store": "dax1_4", "values": {}})"));
  EXPECT_EQ(r.line(1), json::parse(R"({"urls": []})"));
  EXPECT_EQ(r.line(2), json::parse(R"({"ads": []})"));
}

// The first tap opens the menu that holds the rate button. The address is read back from the
// game's own list of asked-for pages, so the check needs no browser.
TEST_F(EndToEnd, TheRateButtonAsksForTheStorePage) {
  const GameRun r =
      run(std::string(kToMainScreen) + "tap MenuMas/voltando\ntap MenuMas/avale\nurls\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.line(0)["urls"],
            json::parse(R"(["https://play.google.com/store/apps/details?id=com.roleta.party"])"));
}

// The menu is on frame 2 when open and 1 when closed. Back only closes it, so the second dump
// still answers; Escape then finds nothing left to close and ends the game with code 0, so the
// third dump never prints.
TEST_F(EndToEnd, BlanksBetweenWordsAreAlikeAndBackIsEscape) {
  GameRun r = run(std::string(kToMainScreen) + "tap\tMenuMas/voltando\ndump\tMenuMas\n" +
                  "key\tBack\ndump MenuMas\nkey Escape\ndump MenuMas\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.line(0)["frame"], 2);
  EXPECT_EQ(r.line(1)["frame"], 1) << "Back closes the open menu";
  EXPECT_TRUE(r.lines.size() == 2) << "Escape on the bare main screen ends the game";
}

// A command line that cannot be run says what is wrong with it and exits with 2 before the game
// touches any folder; an empty folder name never means the player's own folder.
TEST_F(EndToEnd, ACommandLineThatCannotBeRunSaysWhatIsWrong) {
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"--script s.txt --headless --data-dir ''", "--data-dir needs a folder name"},
      {"--script s.txt --headless --seed abc", "--seed needs a whole number"},
      {"--script s.txt --headless --seed", "--seed needs a value"},
      {"--script '' --headless", "--script needs a file name"},
      {"--bogus", "unknown option \"--bogus\""},
      {"--headless", "--headless needs --script"},
  };
  // This script is valid and would end with 0, so a code of 2 can come only from the command line.
  std::ofstream(dir / "s.txt") << "exit\n";
  for (const auto& c : cases) {
    // Running inside the test folder lets the relative s.txt be found, and pointing HOME there
    // means a player's folder made by mistake would appear where the check after the loop looks.
    // Standard error joins the pipe so that the complaint can be searched for.
    const std::string cmd = "cd '" + dir.string() + "' && HOME='" + dir.string() + "' '" +
                            ROLETA_BINARY + "' " + c.args + " 2>&1";
    FILE* out = ::popen(cmd.c_str(), "r");
    std::string all;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) all.append(buf, n);
    const int status = ::pclose(out);
    EXPECT_EQ(WEXITSTATUS(status), 2) << c.args;
    EXPECT_NE(all.find(c.says), std::string::npos) << c.args << " said: " << all;
  }
  EXPECT_FALSE(fs::exists(dir / ".local")) << "no folder of the player's was made";
  FILE* help = ::popen(("'" + std::string(ROLETA_BINARY) + "' --help >/dev/null").c_str(), "r");
  EXPECT_EQ(WEXITSTATUS(::pclose(help)), 0) << "--help is not a fault";
}

// A script name of - reads the commands from standard input. The only output is the dump's line,
// with the root on frame 2 after two ticks, and the input's end closes the game with code 0.
TEST_F(EndToEnd, ScriptFromStandardInputAnswersLineByLine) {
  std::ofstream(dir / "in.txt") << "tick 2\ndump /\n";
  const std::string cmd = std::string("SDL_AUDIODRIVER=dummy '") + ROLETA_BINARY +
                          "' --script - --headless < '" + (dir / "in.txt").string() + "'";
  FILE* out = ::popen(cmd.c_str(), "r");
  char buf[1024] = {};
  ASSERT_NE(std::fgets(buf, sizeof buf, out), nullptr);
  EXPECT_EQ(json::parse(buf)["frame"], 2);
  EXPECT_EQ(WEXITSTATUS(::pclose(out)), 0);
}

TEST_F(EndToEnd, HeadlessScreenshotWritesAPicture) {
  const GameRun r =
      run(std::string(kToMainScreen) + "screenshot " + (dir / "shot.png").string() + "\n");
  ASSERT_EQ(r.code, 0) << r.err;
  std::ifstream png(dir / "shot.png", std::ios::binary);
  char magic[4] = {};
  // A PNG file starts with a byte that is not a letter, followed by the letters PNG, so the
  // comparison skips the first one. If the file is missing the buffer stays zeros and the check
  // fails.
  png.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

// A broken scene or texts file stops start-up with one message naming the file, the element and
// the fault, in the game's own words.
TEST_F(EndToEnd, BrokenSceneStopsStartUpWithOneClearMessage) {
  // The binary is copied next to an assets folder of its own, so each broken file is read by this
  // copy and the shipped assets stay untouched.
  const fs::path game = dir / "game";
  fs::create_directories(game / "assets");
  fs::copy_file(ROLETA_BINARY, game / "roleta");
  fs::copy(fs::path(ROLETA_ASSET_DIR) / "texts", game / "assets" / "texts");
  std::ifstream real(fs::path(ROLETA_ASSET_DIR) / "scene.json");
  const json scene = json::parse(real);
  std::ifstream realTexts(fs::path(ROLETA_ASSET_DIR) / "texts" / "pt-BR.json");
  const json texts = json::parse(realTexts);
  struct Case {
    std::string content;
    std::string message;
    std::string texts = {};  // empty: the shipped ones
  };
  // Changes roleta1's child name, or adds it when it has none.
  auto changed = [&](const std::string& name, const std::function<void(json&)>& change) {
    // Works on a copy, so every case starts from the shipped scene and carries just one fault.
    // Only direct children of roleta1 are searched. The pointer stays valid because nothing is
    // added to the array between taking it and calling change.
    json s = scene;
    for (json& c : s["root"]["children"])
      if (c["name"] == "roleta1") {
        json* found = nullptr;
        for (json& v : c["children"])
          if (v["name"] == name) found = &v;
        if (found == nullptr) found = &c["children"].emplace_back(json{{"name", name}});
        change(*found);
      }
    return s;
  };
  json noTextos = scene;
  for (json& c : noTextos["root"]["children"])
    if (c["name"] == "roleta1") {
      json kept = json::array();
      for (const json& v : c["children"])
        if (v["name"] != "textos") kept.push_back(v);
      c["children"] = kept;
    }
  // Counted from 1, as the message counts, with 0 meaning none found yet: a textRef in look[2]
  // gives item 3. Only the first such item is changed. The cases below use the number, so badRef
  // must be built before them.
  int pagesItem = 0;
  const json badRef = changed("textos", [&](json& v) {
    for (size_t i = 0; i < v["look"].size() && pagesItem == 0; ++i)
      if (v["look"][i].contains("textRef"))
        pagesItem = static_cast<int>(i) + 1, v["look"][i]["textRef"] = "pagez";
  });
  // The deep nest and the oversized number are put in as text over a placeholder, since 1e400 is
  // beyond what a double can hold and could not be set as a value. The replaced lengths, 7 and 3,
  // are those of "x":"X" and "X", and the search relies on dump() writing no blanks.
  std::string deep, deepEnd;
  for (int i = 0; i < 11'000; ++i) deep += R"({"children": [)", deepEnd += "]}";
  std::string nested = changed("deep", [](json& v) { v["x"] = "X"; }).dump();
  nested.replace(nested.find(R"("x":"X")"), 7, R"("children": [)" + deep + "{}" + deepEnd + "]");
  std::string huge = changed("conseq", [](json& v) { v["x"] = "X"; }).dump();
  huge.replace(huge.find(R"("X")"), 3, "1e400");
  json badLanguage = texts;
  badLanguage["language"] = 5;
  // Each message is a part of the expected one, so paths and columns may vary. 4294967327 is 2^32
  // + 31: cut to 32 bits it would pass for 31 frames, so the range has to be checked on the full
  // number.
  const Case cases[] = {
      {"{\"root\": ", "scene.json: malformed JSON"},
      {noTextos.dump(), "scene.json: roleta1/textos: element is missing"},
      {changed("conseq", [](json& v) { v["frames"] = 40; }).dump(),
       "scene.json: roleta1/conseq: has 40 frames, needs 41"},
      {changed("conseq", [](json& v) { v["frames"] = 2000000000; }).dump(),
       "scene.json: roleta1/conseq: 'frames' must be a whole number from 1 to 10000"},
      {changed("conseq", [](json& v) { v["frames"] = 4294967327u; }).dump(),
       "scene.json: roleta1/conseq: 'frames' must be a whole number from 1 to 10000"},
      {huge, "scene.json: malformed JSON at line 1, column"},
      {nested, ": views nest deeper than 32"},
      {badRef.dump(), "scene.json: roleta1/textos: look item " + std::to_string(pagesItem) +
                          ": 'textRef' \"pagez\" names no text or list in"},
      {scene.dump(), ".json: language: must be a text", badLanguage.dump()},
  };
  // Both files are written anew for each case, so no fault carries over to the next, and both
  // languages get the same texts, so the outcome does not depend on which one the game picks.
  // Start-up faults end with 1, unlike the 2 of a bad script or command line.
  for (const Case& c : cases) {
    std::ofstream(game / "assets" / "scene.json") << c.content;
    for (const char* lang : {"pt-BR.json", "en.json"})
      std::ofstream(game / "assets" / "texts" / lang) << (c.texts.empty() ? texts.dump() : c.texts);
    const GameRun r = run("dump /\n", (game / "roleta").string());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.find("exception"), std::string::npos) << r.err;
    EXPECT_TRUE(r.lines.empty());
  }
}

}  // namespace
}  // namespace roleta

namespace roleta {
namespace {

// The custom wheel's texts and pictures across real runs of the game, ended in every way.
class KeptAcrossRuns : public EndToEnd {
 protected:
  // Goes on from the main screen to the custom wheel, where the slots' fields can be tapped.
  static std::string open() { return "tick 2\ntap inicio\ntap vlt\ntick 2\n"; }
  static std::string field(int k) {
    const std::string s = std::to_string(k);
    return "roletaEdite/edite" + s + "/txtusuario1_" + s;
  }
  // Taps the field, empties it and types the text, leaving the field with Return when asked.
  static std::string edit(int k, const std::string& text, bool leave) {
    // Backspace is pressed 24 times whatever the field holds, so it is emptied only if its text is
    // no longer than that; the presses left over must do nothing. Without Return the field is
    // still being edited when the next command comes.
    std::string script = "tap " + field(k) + "\n";
    for (int i = 0; i < 24; ++i) script += "key Backspace\n";
    if (!text.empty()) script += "type " + text + "\n";
    return script + (leave ? "key Return\n" : "");
  }
  // Reads the field in a new process, so it shows only what earlier runs saved, or the initial
  // text when nothing was. A run that printed nothing gives an empty string and a failed check
  // instead of an exception.
  std::string shownText(int k) {
    const GameRun r = run(open() + "dump " + field(k) + "\n");
    EXPECT_EQ(r.code, 0) << r.err;
    return r.lines.empty() ? "" : r.line(0)["text"].get<std::string>();
  }
};

TEST_F(KeptAcrossRuns, ATypedTextSurvivesExitKillAndTheEndOfTheScript) {
  const std::string initial = shownText(3);
  EXPECT_FALSE(initial.empty());
  for (const char* end : {"exit\n", "kill\n", ""}) {
    // Without this, a text saved under one ending would still be there for the next and hide its
    // loss. The game has to make the folder again itself.
    fs::remove_all(dir / "data");
    run(open() + edit(3, "Ana 💃", true) + end);
    EXPECT_EQ(shownText(3), "Ana 💃") << end;
  }
}

// The field is never left with Return, so the menu's exit itself has to save what was typed.
TEST_F(KeptAcrossRuns, TheMenusExitEndsWithCodeZeroAndKeepsATextTypedJustBefore) {
  const GameRun r =
      run(open() + edit(3, "Ana", false) + "tap MenuMas/voltando\ntap MenuMas/sairapp\ndump /\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.lines.empty()) << "nothing runs after the exit";
  EXPECT_EQ(shownText(3), "Ana");
}

// Return had saved Ana, while Zé was still being typed when the kill came, so only Ana is found
// again. The next test ends the same edit with exit, which does save it.
TEST_F(KeptAcrossRuns, EditingThenKillKeepsTheTextSavedBefore) {
  run(open() + edit(3, "Ana", true) + "exit\n");
  run(open() + edit(3, "Zé", false) + "kill\n");
  EXPECT_EQ(shownText(3), "Ana");
  run(open() + "tap roletaEdite/edite3/ed1_3\nkill\n");
  EXPECT_EQ(shownText(3), "Ana") << "an edit-button tap alone loses nothing";
}

TEST_F(KeptAcrossRuns, EditingThenExitKeepsWhatTheFieldShows) {
  run(open() + edit(3, "Ana", true) + "exit\n");
  run(open() + edit(3, "Zé", false) + "exit\n");
  EXPECT_EQ(shownText(3), "Zé");
}

// The name is saved and then emptied within one run, so the empty field must undo a stored text
// and not merely leave an unused slot alone.
TEST_F(KeptAcrossRuns, AnEmptiedFieldShowsTheInitialTextNextRun) {
  const std::string initial = shownText(5);
  run(open() + edit(5, "Davi", true) + edit(5, "", true) + "exit\n");
  EXPECT_EQ(shownText(5), initial);
}

// Both could be mistaken for no text at all. For the single space the script line has two blanks
// after type: the first ends the command's name and the second is the text.
TEST_F(KeptAcrossRuns, ZeroAndASingleSpaceAreRestored) {
  for (const char* text : {"0", " "}) {
    fs::remove_all(dir / "data");
    run(open() + edit(2, text, true) + "exit\n");
    EXPECT_EQ(shownText(2), text);
  }
}

// Slot 3's store is read in the same run, after slot 4 was both filled and emptied, and then once
// more through the field in a new run.
TEST_F(KeptAcrossRuns, EditsOfSlotFourNeverTouchSlotThreesStore) {
  run(open() + edit(3, "three", true) + "exit\n");
  const GameRun r =
      run(open() + edit(4, "four", true) + edit(4, "", false) + "store dax1_3\nkill\n");
  EXPECT_EQ(r.line(0)["values"], json::parse(R"({"usuario1_3": "three"})"));
  EXPECT_EQ(shownText(3), "three");
}

// The first tap opens slot 2's pictures and the second chooses one. No exit follows, so the choice
// must be saved at the tap. The store holds the choice's number, 5, while the view shows it as
// frame 21.
TEST_F(KeptAcrossRuns, APictureChoiceSurvivesKill) {
  run(open() + "tap roletaEdite/edite2/fts2\ntick 1\ntap roletaEdite/bnt1_2/bnt5s1_2\nkill\n");
  const GameRun r = run(open() + "dump roletaEdite/edite2/fts2\nstore nem1_2\n");
  EXPECT_EQ(r.line(0)["frame"], 21);
  EXPECT_EQ(r.line(1)["values"], json::parse(R"({"highScore1_2": 5})"));
}

// The store is cut off in the middle of a text, as an interrupted write would leave it. The game
// must still run to a normal end, show the initial text, keep the damaged file under a new name
// and say so in exactly one line that names it.
TEST_F(KeptAcrossRuns, ACorruptStoreIsMovedAsideAndTheSlotStartsEmpty) {
  const std::string initial = shownText(3);
  fs::remove_all(dir / "data");
  fs::create_directories(dir / "data");
  std::ofstream(dir / "data" / "dax1_3.json") << "{\"usuario1_3\": \"An";
  const GameRun r = run(open() + "dump " + field(3) + "\n");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.line(0)["text"], initial);
  EXPECT_TRUE(fs::exists(dir / "data" / "dax1_3.json.bad-1"));
  EXPECT_NE(r.err.find("dax1_3.json"), std::string::npos);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
}  // namespace roleta
