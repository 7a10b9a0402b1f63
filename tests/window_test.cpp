// The game in a real window under Xvfb, played with real input events from xdotool: clicks
// through the start screen, a spin and a stop with the mouse, then with the space bar. The script
// runner drives time and reports what the game shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

namespace roleta {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

bool onPath(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string output(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    ::pclose(p);
  }
  return out;
}

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    // Xvfb picks a free display itself and writes its number once it takes connections.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    xvfb = spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", "1280x1024x24",
                  "-nolisten", "tcp"},
                 false);
    ::close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char number[16] = {};
    const bool started = ::poll(&p, 1, 10000) == 1 && ::read(ready[0], number, 15) > 0;
    ::close(ready[0]);
    ASSERT_TRUE(started) << "Xvfb did not start";
    display = ":";
    display += std::to_string(std::atoi(number));  // GCC 12 sees a false overlap in ":" + ...
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    dataDir = fs::temp_directory_path() / ("roleta-window-" + std::to_string(::getpid()));
    game = spawn({ROLETA_BINARY, "--script", "-", "--seed", "1", "--data-dir", dataDir.string()},
                 true);
    window = output("xdotool search --sync --onlyvisible --name '^Roleta$' | head -1");
    while (!window.empty() && window.back() == '\n') window.pop_back();
    ASSERT_FALSE(window.empty()) << "no window";
    const std::string geometry = output("xdotool getwindowgeometry --shell " + window);
    width = std::stoi(geometry.substr(geometry.find("WIDTH=") + 6));
    height = std::stoi(geometry.substr(geometry.find("HEIGHT=") + 7));
  }
  void TearDown() override {
    if (toGame != nullptr) std::fclose(toGame);
    if (fromGame != nullptr) std::fclose(fromGame);
    for (pid_t p : {game, xvfb})
      if (p > 0) {
        ::kill(p, SIGTERM);
        ::waitpid(p, nullptr, 0);
      }
    fs::remove_all(dataDir);
  }

  pid_t spawn(std::vector<std::string> args, bool piped) {
    int in[2], out[2];
    if (piped && (::pipe(in) != 0 || ::pipe(out) != 0)) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (piped) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::close(in[1]);
        ::close(out[0]);
      } else {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    if (piped) {
      ::close(in[0]);
      ::close(out[1]);
      toGame = ::fdopen(in[1], "w");
      fromGame = ::fdopen(out[0], "r");
    }
    return pid;
  }

  void send(const std::string& line) {
    std::fputs((line + "\n").c_str(), toGame);
    std::fflush(toGame);
  }
  json ask(const std::string& line) {
    send(line);
    char buf[4096] = {};
    if (std::fgets(buf, sizeof buf, fromGame) == nullptr) return json();
    return json::parse(buf);
  }
  // Where a view's centre is in the window: the stage is letterboxed into it.
  void click(double stageX, double stageY) {
    const double scale = std::min(width / 720.0, height / 1280.0);
    const int x = static_cast<int>((width - 720 * scale) / 2 + stageX * scale);
    const int y = static_cast<int>((height - 1280 * scale) / 2 + stageY * scale);
    output("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
           std::to_string(y) + " click 1");
  }
  void key(const std::string& name) { output("xdotool key --window " + window + " " + name); }
  // Ticks until the game shows what is wanted, as real events take a moment to arrive.
  json tickUntil(const std::string& path, const std::function<bool(const json&)>& wanted) {
    json v;
    for (int i = 0; i < 100; ++i) {
      send("tick 1");
      v = ask("dump " + path);
      if (wanted(v)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return v;
  }

  std::string display, window;
  fs::path dataDir;
  pid_t xvfb = -1, game = -1;
  FILE* toGame = nullptr;
  FILE* fromGame = nullptr;
  int width = 0, height = 0;
};

TEST_F(RealWindow, ClicksAndKeysPlayAWholeSpin) {
  json root = tickUntil("/", [](const json& v) { return v["frame"] == 2; });
  ASSERT_EQ(root["frame"], 2) << "the start screen";
  const json start = ask("dump inicio");
  click(start["x"], start["y"]);
  root = tickUntil("/", [](const json& v) { return v["frame"] == 3; });
  ASSERT_EQ(root["frame"], 3) << "a real click starts the game";

  const json wheel = ask("dump roleta1");
  const json play = ask("dump roleta1/bnt_play");
  const json pause = ask("dump roleta1/bnt_pause");
  const double wx = wheel["x"], wy = wheel["y"];
  click(wx + play["x"].get<double>(), wy + play["y"].get<double>());
  json sound = tickUntil("som2", [](const json& v) { return v["running"] == true; });
  ASSERT_TRUE(sound["running"]) << "the spin button was clicked";
  click(wx + pause["x"].get<double>(), wy + pause["y"].get<double>());
  json probe = tickUntil("roleta1/q0", [](const json& v) { return v["y"] == -312; });
  ASSERT_EQ(probe["y"], -312) << "the wheel halted";
  send("tick 2");
  const int page = ask("dump roleta1/textos")["frame"];
  EXPECT_TRUE(page >= 2 && page <= 10) << page;

  // The space bar taps the spin button, then the stop button.
  key("space");
  sound = tickUntil("som2", [](const json& v) { return v["running"] == true; });
  ASSERT_TRUE(sound["running"]) << "space spins";
  key("space");
  probe = tickUntil("roleta1/q0", [](const json& v) { return v["y"] == -312; });
  EXPECT_EQ(probe["y"], -312) << "space stops";

  // An arrow key switches to the party mode, as the arrow at the top does.
  key("Right");
  const json mode = tickUntil("setas01", [](const json& v) { return v["frame"] == 2; });
  EXPECT_EQ(mode["frame"], 2) << "Right switches the mode";
  send("exit");
}

}  // namespace
}  // namespace roleta
