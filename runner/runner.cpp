// The script runner drives the real game from a text file, one command a line, with stage time
// moved only by the script. Each printing command writes exactly one JSON line to standard output
// and flushes it; a line that cannot be run stops the script with "script:LINE: what is wrong" on
// standard error and exit code 2. Its output is a contract: fields are added, never renamed.
#include "runner/runner.hpp"

#include <charconv>
#include <cmath>
#include <csignal>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/display.hpp"
#include "platform/session.hpp"

namespace roleta {

namespace {

using nlohmann::json;

struct ScriptError {
  std::string what;
};

bool parseInt(std::string_view s, long long& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool parseNumber(std::string_view s, double& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

void print(const json& line) {
  std::cout << line.dump() << '\n';
  std::cout.flush();
}

class Runner {
 public:
  Runner(const LaunchOptions& options)
      : session_(options, std::make_unique<RecordingAdService>(),
                 [this](const std::string& url) { urls_.push_back(url); }),
        ads_(static_cast<RecordingAdService&>(session_.ads())) {
    if (!options.headless) display_ = displayModule().openWindow(session_);
    session_.game().start();
  }

  // Runs one line; returns an exit code when the script is to end there.
  std::optional<int> run(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    std::string_view trimmed = line;
    while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
      trimmed.remove_prefix(1);
    if (trimmed.empty() || trimmed.front() == '#') return std::nullopt;
    const size_t space = trimmed.find(' ');
    const std::string_view command = trimmed.substr(0, space);
    const std::string_view rest =
        space == std::string_view::npos ? std::string_view{} : trimmed.substr(space + 1);
    const std::vector<std::string_view> args = words(rest);
    Game& game = session_.game();
    Stage& stage = game.stage();

    if (command == "tap") {
      double x = 0, y = 0;
      if (args.size() == 2 && parseNumber(args[0], x) && parseNumber(args[1], y)) {
      } else if (args.size() == 1) {
        FrameView& v = viewAt(args[0]);
        stage.centreOf(v, x, y);
      } else {
        throw ScriptError{"tap needs a view path or two stage coordinates"};
      }
      stage.press(x, y);
      return exitIfAsked();
    }
    if (command == "tick" || command == "wait") {
      long long n = 1;
      if (args.size() > 1 || (args.size() == 1 && (!parseInt(args[0], n) || n < 0)))
        throw ScriptError{command == "tick" ? "tick needs a whole number of ticks"
                                            : "wait needs a whole number of milliseconds"};
      if (command == "wait") {
        if (args.empty()) throw ScriptError{"wait needs a whole number of milliseconds"};
        n = (n * stage.ticksPerSecond() + 999) / 1000;
      }
      for (long long i = 0; i < n; ++i) {
        tick();
        if (auto code = exitIfAsked()) return code;
      }
      return std::nullopt;
    }
    if (command == "type") {
      stage.typeText(rest);
      return std::nullopt;
    }
    if (command == "key") {
      if (args.size() != 1) throw ScriptError{"key needs one key name"};
      if (args[0] == "Return")
        stage.endEditing();
      else if (args[0] == "Backspace")
        stage.backspace();
      else if (args[0] == "Escape")
        return shutdown();
      else
        throw ScriptError{"unknown key " + std::string(args[0]) + " (Return, Backspace, Escape)"};
      return std::nullopt;
    }
    if (command == "dump") {
      if (args.size() != 1) throw ScriptError{"dump needs a view path"};
      print(dumpOf(viewAt(args[0])));
      return std::nullopt;
    }
    if (command == "store") {
      if (args.size() != 1) throw ScriptError{"store needs a store name"};
      if (!FileStoreBackend::validName(args[0]))
        throw ScriptError{"no store can be named " + std::string(args[0])};
      print({{"store", args[0]}, {"values", game.stores().open(args[0]).values()}});
      return std::nullopt;
    }
    if (command == "ads") {
      noArgs(args, command);
      print({{"ads", ads_.calls()}});
      return std::nullopt;
    }
    if (command == "adsready") {
      if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
        throw ScriptError{"adsready needs on or off"};
      ads_.setReady(args[0] == "on");
      return std::nullopt;
    }
    if (command == "urls") {
      noArgs(args, command);
      print({{"urls", urls_}});
      return std::nullopt;
    }
    if (command == "screenshot") {
      if (rest.empty()) throw ScriptError{"screenshot needs a file name"};
      if (!screenshot(std::string(rest)))
        throw ScriptError{"could not write the screenshot " + std::string(rest)};
      return std::nullopt;
    }
    if (command == "exit") {
      noArgs(args, command);
      return shutdown();
    }
    if (command == "kill") {
      noArgs(args, command);
      std::cout.flush();
      // As the system ends an app: nothing more runs, no store is written.
      std::_Exit(137);
    }
    throw ScriptError{"unknown command " + std::string(command)};
  }

  int shutdown() {
    session_.game().shutdown();
    return 0;
  }

 private:
  static void noArgs(const std::vector<std::string_view>& args, std::string_view command) {
    if (!args.empty()) throw ScriptError{std::string(command) + " takes nothing after it"};
  }

  FrameView& viewAt(std::string_view path) {
    FrameView* v = session_.game().stage().find(path);
    if (v == nullptr) throw ScriptError{"no view at " + std::string(path)};
    return *v;
  }

  void tick() {
    session_.preloader().step(0);
    session_.game().tick();
    if (display_) display_->present(session_.spinSoundOn());
  }

  std::optional<int> exitIfAsked() {
    if (auto code = session_.game().exitRequested()) {
      session_.game().shutdown();
      return *code;
    }
    return std::nullopt;
  }

  static json dumpOf(FrameView& v) {
    json taps = json::array();
    for (const NamedAction& b : v.taps()) taps.push_back(b.name);
    json out = {{"path", v.path().empty() ? "/" : v.path()},
                {"frame", v.frame()},
                {"frames", v.frameCount()},
                {"running", v.running()},
                {"shown", v.shown()},
                {"x", v.x()},
                {"y", v.y()},
                {"rotation", v.rotation()},
                {"scaleX", v.scaleX()},
                {"taps", taps}};
    if (v.isTextField()) out["text"] = v.text();
    return out;
  }

  bool screenshot(const std::string& file) {
    // Without a window the display module is loaded for the first screenshot only.
    try {
      if (!display_) display_ = displayModule().openOffscreen(session_);
    } catch (const std::exception& e) {
      throw ScriptError{e.what()};
    }
    return display_->screenshot(file);
  }

  std::vector<std::string> urls_;
  Session session_;
  RecordingAdService& ads_;
  std::unique_ptr<Display> display_;
};

}  // namespace

int runScript(const LaunchOptions& options) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (options.script != "-") {
    file.open(options.script, std::ios::binary);
    if (!file) {
      std::cerr << "script:0: cannot read " << options.script << '\n';
      return 2;
    }
    in = &file;
  }
  Runner runner(options);
  std::string line;
  long lineNo = 0;
  while (std::getline(*in, line)) {
    ++lineNo;
    try {
      if (auto code = runner.run(line)) return *code;
    } catch (const ScriptError& e) {
      std::cerr << "script:" << lineNo << ": " << e.what << '\n';
      return 2;
    }
  }
  return runner.shutdown();
}

}  // namespace roleta
