// roleta: plays the game in a window, or drives it from a script:
//   roleta [--seed N] [--data-dir DIR]
//   roleta --script FILE|- [--headless] [--seed N] [--data-dir DIR]
#include <charconv>
#include <cstring>
#include <iostream>
#include <string_view>

#include "platform/display.hpp"
#include "runner/runner.hpp"

namespace {

int usage() {
  std::cerr << "usage: roleta [--seed N] [--data-dir DIR]\n"
               "       roleta --script FILE|- [--headless] [--seed N] [--data-dir DIR]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  roleta::LaunchOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--script" && hasValue) {
      options.script = argv[++i];
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--seed" && hasValue) {
      const std::string_view v = argv[++i];
      std::uint64_t seed = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
      if (ec != std::errc() || end != v.data() + v.size()) return usage();
      options.seed = seed;
    } else if (arg == "--data-dir" && hasValue) {
      options.dataDir = argv[++i];
    } else {
      return usage();
    }
  }
  if (options.headless && options.script.empty()) return usage();
  try {
    if (!options.script.empty()) return roleta::runScript(options);
    const roleta::DisplayModule& display = roleta::displayModule();
    int code = 0;
    {
      roleta::Session session(options, display.houseAds(), display.openUrl);
      std::unique_ptr<roleta::Display> window = display.openWindow(session);
      session.game().start();
      code = window->play();
    }
    display.quit();
    return code;
  } catch (const std::exception& e) {
    std::cerr << "roleta: " << e.what() << '\n';
    return 1;
  }
}
