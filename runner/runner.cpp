// The script runner drives the real game from a text file, one command a line, with stage time
// moved only by the script. Each printing command writes exactly one JSON line to standard output
// and flushes it; a line that cannot be run stops the script with "script:LINE: what is wrong" on
// standard error and exit code 2. Its output is a contract: fields are added, never renamed.
#include "runner/runner.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "app/utf8.hpp"
#include "platform/display.hpp"
#include "platform/session.hpp"
#include "runner/script_line.hpp"

namespace roleta {

namespace {

using nlohmann::json;

// The most ticks one tick or wait line may run: about four and a half hours of play.
constexpr long long kMaxTicks = 1'000'000;
// The same bound in stage time: at 60 ticks a second it is 16,666,666 ms, which wait() rounds to
// exactly 1,000,000 ticks.
constexpr long long kMaxWaitMs = kMaxTicks * 1000 / Stage::kDefaultTicksPerSecond;

// Thrown by a command that cannot be run. It carries only the reason; runScript adds the line
// number, which the commands do not know.
struct ScriptError {
  std::string what;
};

// dump() without an indent keeps the object on one line. The flush lets a program at the other end
// of a pipe read each answer before it sends the next command.
void print(const json& line) {
  std::cout << line.dump() << '\n';
  std::cout.flush();
}

// Holds the session and turns each script line into one call of a handler. A handler returns an
// exit code to end the script, nothing to go on to the next line, and throws ScriptError for a
// line it refuses.
class Runner {
 public:
  // The advert service made here is handed to the session and then reached again through
  // session_.ads(), which is why the cast to the recording type holds.
  explicit Runner(const LaunchOptions& options)
      : session_(options, std::make_unique<RecordingAdService>(),
                 [this](const std::string& url) { urls_.push_back(url); }),
        ads_(static_cast<RecordingAdService&>(session_.ads())) {
    // Headless runs leave display_ null, and runTicks then presents nothing; a screenshot may
    // still fill it later.
    if (!options.headless) display_ = displayModule().openWindow(session_);
    session_.game().start();
  }

  // Runs one line; returns an exit code when the script is to end there.
  std::optional<int> run(std::string_view text);

  int shutdown() {
    session_.game().shutdown();
    return 0;
  }

 private:
  using Result = std::optional<int>;
  struct CommandRow {
    std::string_view name;
    Result (Runner::*run)(const ScriptLine&);
  };
  static const CommandRow kCommands[];

  Result tap(const ScriptLine& line) {
    double x = 0, y = 0;
    const auto& a = line.args;
    // Two words count as coordinates only when both are numbers. Since words are parted at blanks,
    // a view path holding a space cannot be tapped.
    if (a.size() == 2 && numberOf(a[0]) && numberOf(a[1])) {
      x = *numberOf(a[0]);
      y = *numberOf(a[1]);
    } else if (a.size() == 1) {
      // Only the centre point is passed on, not the view, so another view lying over that point
      // may take the tap instead.
      stage().centreOf(viewAt(a[0]), x, y);
    } else {
      throw ScriptError{"tap needs a view path or two stage coordinates"};
    }
    session_.game().press(x, y);
    return exitIfAsked();
  }

  Result tick(const ScriptLine& line) {
    // A bare "tick" runs one tick; "tick 0" is accepted and runs none.
    const auto n = line.args.empty()       ? 1
                   : line.args.size() == 1 ? countOf(line.args[0], kMaxTicks)
                                           : std::nullopt;
    if (!n)
      throw ScriptError{"tick needs a whole number of ticks from 0 to " +
                        std::to_string(kMaxTicks)};
    return runTicks(*n);
  }

  Result wait(const ScriptLine& line) {
    const auto ms = line.args.size() == 1 ? countOf(line.args[0], kMaxWaitMs) : std::nullopt;
    if (!ms)
      throw ScriptError{"wait needs a whole number of milliseconds from 0 to " +
                        std::to_string(kMaxWaitMs)};
    // Rounds up, so that at least the asked time passes: at 60 ticks a second 50 ms gives 3999 /
    // 1000 = 3 ticks, 51 ms gives 4059 / 1000 = 4, and 0 ms gives none.
    return runTicks((*ms * stage().ticksPerSecond() + 999) / 1000);
  }

  Result type(const ScriptLine& line) {
    // Takes the raw rest of the line rather than its words, so blanks inside and after the text
    // are typed too.
    if (!validUtf8(line.rest)) throw ScriptError{"type needs UTF-8 text"};
    stage().typeText(line.rest);
    return std::nullopt;
  }

  Result key(const ScriptLine& line) {
    // Names are matched exactly, capitals included. Several share one key: Escape and Back are
    // both Key::Back, and Left and Right are both Key::Arrow.
    static constexpr std::pair<std::string_view, Key> kKeys[] = {
        {"Return", Key::Return}, {"Backspace", Key::Backspace}, {"Escape", Key::Back},
        {"Back", Key::Back},     {"Space", Key::Space},         {"Left", Key::Arrow},
        {"Right", Key::Arrow}};
    if (line.args.size() != 1) throw ScriptError{"key needs one key name"};
    for (const auto& [name, key] : kKeys)
      if (name == line.args[0]) {
        session_.game().pressKey(key);
        return exitIfAsked();
      }
    throw ScriptError{"unknown key " + std::string(line.args[0]) +
                      " (Return, Backspace, Escape, Back, Space, Left, Right)"};
  }

  Result dump(const ScriptLine& line) {
    if (line.args.size() != 1) throw ScriptError{"dump needs a view path"};
    print(dumpOf(viewAt(line.args[0])));
    return std::nullopt;
  }

  Result store(const ScriptLine& line) {
    if (line.args.size() != 1) throw ScriptError{"store needs a store name"};
    if (!FileStoreBackend::validName(line.args[0]))
      throw ScriptError{"no store can be named " + std::string(line.args[0])};
    print({{"store", line.args[0]},
           {"values", session_.game().stores().open(line.args[0]).values()}});
    return std::nullopt;
  }

  Result ads(const ScriptLine& line) {
    noArgs(line);
    json calls = json::array();
    // Replays the log call by call, so the array has one name for each call made, repeats
    // included, however compactly the log holds them.
    ads_.log().each([&](AdCall c) { calls.push_back(nameOf(c)); });
    print({{"ads", std::move(calls)}});
    return std::nullopt;
  }

  Result adsReady(const ScriptLine& line) {
    if (line.args.size() != 1 || (line.args[0] != "on" && line.args[0] != "off"))
      throw ScriptError{"adsready needs on or off"};
    ads_.setReady(line.args[0] == "on");
    return std::nullopt;
  }

  Result urls(const ScriptLine& line) {
    noArgs(line);
    print({{"urls", urls_}});
    return std::nullopt;
  }

  // For debugging: the per-tick handlers in the order they run, and the timers. Not part of the
  // runner's fixed output.
  Result ticks(const ScriptLine& line) {
    noArgs(line);
    json timers = json::array();
    for (const RepeatingTimer& t : stage().timers())
      timers.push_back({{"name", t.name()}, {"periodMs", t.periodMs()}, {"running", t.running()}});
    print({{"ticks", stage().tickNames()}, {"timers", std::move(timers)}});
    return std::nullopt;
  }

  Result screenshot(const ScriptLine& line) {
    if (line.rest.empty()) throw ScriptError{"screenshot needs a file name"};
    const std::string file(line.rest);
    // Without a window the display module is loaded for the first screenshot only.
    try {
      // Once opened, the display stays, so later ticks are presented on it as well. A failure to
      // open becomes a ScriptError because that is the one type runScript catches.
      if (!display_) display_ = displayModule().openOffscreen(session_);
    } catch (const std::exception& e) {
      throw ScriptError{e.what()};
    }
    if (!display_->screenshot(file)) throw ScriptError{"could not write the screenshot " + file};
    return std::nullopt;
  }

  Result exit(const ScriptLine& line) {
    noArgs(line);
    return shutdown();
  }

  Result kill(const ScriptLine& line) {
    noArgs(line);
    // std::_Exit runs no destructors and need not flush streams, so whatever is still buffered has
    // to go out first.
    std::cout.flush();
    // As the system ends an app: nothing more runs, no store is written.
    std::_Exit(137);
  }

  static void noArgs(const ScriptLine& line) {
    if (!line.args.empty())
      throw ScriptError{std::string(line.command) + " takes nothing after it"};
  }

  Stage& stage() { return session_.game().stage(); }

  FrameView& viewAt(std::string_view path) {
    FrameView* v = stage().find(path);
    if (v == nullptr) throw ScriptError{"no view at " + std::string(path)};
    return *v;
  }

  // Each round steps the preloader, ticks the game, presents the result if there is a display, and
  // then looks for an exit request. An exit asked for in tick 3 of 100 therefore ends the script
  // there, with that tick still shown.
  Result runTicks(long long n) {
    for (long long i = 0; i < n; ++i) {
      session_.preloader().step(0);
      session_.game().tick();
      if (display_) display_->present();
      if (auto code = exitIfAsked()) return code;
    }
    return std::nullopt;
  }

  // Shuts the game down here, because runScript returns on the code at once and does not reach its
  // own shutdown() call.
  Result exitIfAsked() {
    if (auto code = session_.game().exitRequested()) {
      session_.game().shutdown();
      return *code;
    }
    return std::nullopt;
  }

  static json dumpOf(FrameView& v) {
    json taps = json::array();
    for (const NamedAction& b : v.taps()) taps.push_back(b.name);
    // The root's own path is empty; it is printed as "/" so that the field is not blank.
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
    // Only text fields carry "text", so a reader has to allow for its absence.
    if (v.isTextField()) out["text"] = v.text();
    return out;
  }

  // The order of these members matters. The session's URL callback appends to urls_, so that is
  // built before the session and destroyed after it; ads_ refers to an object the session owns;
  // display_ comes last, so that it goes before the session it was opened on.
  std::vector<std::string> urls_;
  Session session_;
  RecordingAdService& ads_;
  std::unique_ptr<Display> display_;
};

const Runner::CommandRow Runner::kCommands[] = {
    {"tap", &Runner::tap},     {"tick", &Runner::tick},   {"wait", &Runner::wait},
    {"type", &Runner::type},   {"key", &Runner::key},     {"dump", &Runner::dump},
    {"store", &Runner::store}, {"ads", &Runner::ads},     {"adsready", &Runner::adsReady},
    {"urls", &Runner::urls},   {"ticks", &Runner::ticks}, {"screenshot", &Runner::screenshot},
    {"exit", &Runner::exit},   {"kill", &Runner::kill},
};

std::optional<int> Runner::run(std::string_view text) {
  const std::optional<ScriptLine> parsed = parseScriptLine(text);
  // A blank or comment line gives the same "go on" result as a command that ended normally.
  if (!parsed) return std::nullopt;
  const ScriptLine& line = *parsed;
  for (const CommandRow& row : kCommands)
    if (row.name == line.command) return (this->*row.run)(line);
  throw ScriptError{"unknown command " + std::string(line.command)};
}

}  // namespace

// Reaching the end of the script shuts the game down just as "exit" does, with code 0. A refused
// line returns 2 without that shutdown, and what earlier lines printed has already been flushed.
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
  // Made only after the script could be opened, so an unreadable file costs no session. Errors
  // thrown while the session loads are not caught here and go on to the caller.
  Runner runner(options);
  std::string line;
  long lineNo = 0;
  while (std::getline(*in, line)) {
    // Counts blank and comment lines too, so the number in a message matches the line in the file.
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
