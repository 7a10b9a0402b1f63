// The stores through the built game: data folders that cannot be written, a folder two games
// share, and store files far larger than anything the game writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/elements.hpp"

namespace roleta {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct GameRun {
  int code = -1;
  std::vector<std::string> lines;   // standard output
  std::vector<std::string> errors;  // standard error
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string quoted(const std::string& s) {
  return "'" + s + "'";
}

class StoresThroughTheGame : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("roleta-store-e2e-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir / "ro", fs::perms::owner_all, ec);
    fs::remove_all(dir);
  }

  // Runs the game on `data` with the script; `wrap` goes before the command (a shell prefix).
  GameRun run(const fs::path& data, const std::string& script, const std::string& wrap = "") {
    std::ofstream(dir / "script.txt") << script;
    const std::string cmd = wrap + quoted(ROLETA_BINARY) + " --script " +
                            quoted((dir / "script.txt").string()) +
                            " --headless --seed 3 --data-dir " + quoted(data.string()) + " 2>" +
                            quoted((dir / "err.txt").string());
    GameRun r;
    FILE* out = ::popen(cmd.c_str(), "r");
    std::string all;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) all.append(buf, n);
    const int status = ::pclose(out);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.lines = linesOf(all);
    std::ifstream err(dir / "err.txt");
    r.errors = linesOf(std::string(std::istreambuf_iterator<char>(err), {}));
    return r;
  }

  // A folder the game cannot write, and the reason it will be given; empty when none can be
  // made here (root, who may write anywhere, without a mount namespace to make one read-only).
  std::pair<std::string, std::string> readOnlyFolder() {
    const fs::path ro = dir / "ro";
    fs::create_directory(ro);
    if (::geteuid() != 0) {
      fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
      return {"", std::strerror(EACCES)};
    }
    const std::string mount =
        "unshare -m sh -c 'mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"' " +
        quoted(ro.string()) + " ";
    if (std::system((mount + "true").c_str()) != 0) return {"-", ""};
    return {mount, std::strerror(EROFS)};
  }

  fs::path dir;
};

const std::string kOpenCustomWheel = "tick 2\ntap " + std::string(el::kStart) + "\ntap " +
                                     std::string(el::kOpenCustom) + "\ntick 2\n";

std::string typeInto(int slot, const std::string& text) {
  return "tap " + el::slotText(slot) + "\ntype " + text + "\nkey Return\n";
}

// Edits slot 3's text and chooses its picture, each written at once, then ends in order.
const std::string kEditAndExit = kOpenCustomWheel + typeInto(3, "Ana") + "tap " +
                                 el::slotPicture(3) + "\ntick 1\ntap " + el::pickerChoice(3, 5) +
                                 "\ntick 2\nstore dax1_3\nstore nem1_3\nexit\n";

TEST_F(StoresThroughTheGame, AFolderThatCannotBeWrittenIsSaidEachWriteAndTheGameEndsWithZero) {
  std::ofstream(dir / "plain") << "a plain file";
  auto [wrap, readOnlyReason] = readOnlyFolder();
  const struct {
    std::string what;
    fs::path data;
    std::string wrap;
    std::string reason;
  } folders[] = {
      {"a plain file", dir / "plain", "", std::strerror(ENOTDIR)},
      {"missing, under a plain file", dir / "plain" / "roleta", "", std::strerror(ENOTDIR)},
      {"read-only", dir / "ro", wrap, readOnlyReason},
  };
  for (const auto& f : folders) {
    SCOPED_TRACE(f.what);
    if (f.wrap == "-") {
      std::cerr << "skipped: no read-only folder can be made here as root\n";
      continue;
    }
    const GameRun r = run(f.data, kEditAndExit, f.wrap);
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_NE(json::parse(r.lines[0])["values"]["usuario1_3"].get<std::string>().find("Ana"),
              std::string::npos)
        << "kept in memory";
    EXPECT_EQ(json::parse(r.lines[1])["values"], json::parse(R"({"highScore1_3": 5})"));
    // The text's write, the picture's write, and both again at the shutdown, among the others
    // the shutdown tries; every line is a failed write that names its store and the reason.
    std::map<std::string, int> perStore;
    for (const std::string& line : r.errors) {
      const std::string head = "roleta: could not save store ";
      ASSERT_EQ(line.rfind(head, 0), 0u) << line;
      EXPECT_NE(line.find(f.reason), std::string::npos) << line;
      perStore[line.substr(head.size(), line.find(':', head.size()) - head.size())] += 1;
    }
    EXPECT_EQ(perStore["dax1_3"], 2);
    EXPECT_EQ(perStore["nem1_3"], 2);
    std::ifstream plain(dir / "plain");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(plain), {}), "a plain file");
    EXPECT_TRUE(fs::is_empty(dir / "ro")) << "nothing written";
  }
}

TEST_F(StoresThroughTheGame, ASecondGameOnAFolderSaysSoAndBothKeepTheirTexts) {
  const fs::path data = dir / "data";
  // The first game reads its script from a pipe held open until the second has run; a game that
  // ends early makes a failed test, not a test killed by the pipe.
  ::signal(SIGPIPE, SIG_IGN);
  FILE* first =
      ::popen((quoted(ROLETA_BINARY) + " --script - --headless --data-dir " +
               quoted(data.string()) + " >/dev/null 2>" + quoted((dir / "first-err.txt").string()))
                  .c_str(),
              "w");
  std::fputs((kOpenCustomWheel + typeInto(2, "Bia") + "dump /\n").c_str(), first);
  std::fflush(first);
  for (int i = 0; i < 500 && !fs::exists(data / "dax1_2.json"); ++i) ::usleep(10000);
  const GameRun second = run(data, kOpenCustomWheel + typeInto(4, "Caio"));
  EXPECT_EQ(std::fputs("exit\n", first) >= 0 && ::pclose(first) == 0, true);
  EXPECT_EQ(second.code, 0);
  ASSERT_EQ(second.errors.size(), 1u);
  EXPECT_NE(second.errors[0].find("another game is using the data folder"), std::string::npos)
      << second.errors[0];
  const GameRun after = run(data, "store dax1_2\nstore dax1_4\n");
  EXPECT_TRUE(after.errors.empty());
  EXPECT_NE(after.lines.at(0).find("Bia"), std::string::npos);
  EXPECT_NE(after.lines.at(1).find("Caio"), std::string::npos);
}

TEST_F(StoresThroughTheGame, HugeStoreFilesNeitherStallTheStartNorReachTheField) {
  const fs::path data = dir / "data";
  const std::string showField4 = kOpenCustomWheel + "dump " + el::slotText(4) + "\n";
  const json initial = json::parse(run(data, showField4).lines.at(0))["text"];
  fs::remove_all(data);
  fs::create_directories(data);
  std::string text;
  while (text.size() < 900'000) text += "Ana 💃 ";
  std::ofstream(data / "dax1_3.json") << json{{"usuario1_3", text}}.dump();
  std::ofstream(data / "dax1_4.json") << json{{"usuario1_4", std::string(3'000'000, 'x')}}.dump();
  const GameRun r = run(data, kOpenCustomWheel + "dump " + el::slotText(3) + "\ndump " +
                                  el::slotText(4) + "\nexit\n");
  EXPECT_EQ(r.code, 0);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(json::parse(r.lines[0])["text"], "Ana 💃 Ana 💃 Ana ");
  EXPECT_EQ(json::parse(r.lines[1])["text"], initial) << "too large to be a store: set aside";
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find("dax1_4.json"), std::string::npos);
  EXPECT_TRUE(fs::exists(data / "dax1_4.json.bad-1"));
}

}  // namespace
}  // namespace roleta
