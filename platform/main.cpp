// roleta: plays the game in a window, or drives it from a script:
//   roleta [--seed N] [--data-dir DIR]
//   roleta --script FILE|- [--headless] [--seed N] [--data-dir DIR]
#include <charconv>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/display.hpp"
#include "runner/runner.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr const char* kUsage =
    "usage: roleta [--seed N] [--data-dir DIR]\n"
    "       roleta --script FILE|- [--headless] [--seed N] [--data-dir DIR]\n";

// A command line that cannot be run: what is wrong with it, then how it goes.
int usage(std::string_view fault) {
  std::cerr << "roleta: " << fault << '\n' << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Painted pictures as large as a screen come and go within the looks' budget. Blocks this
  // large go back to the system when they are freed; by default the C library raises the bound
  // past the largest block freed and keeps them all for later, so the game would hold more
  // than its budget says.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
  roleta::LaunchOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool valued = arg == "--script" || arg == "--seed" || arg == "--data-dir";
    if (valued && i + 1 >= argc) return usage(std::string(arg) + " needs a value");
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--script") {
      options.script = argv[++i];
      if (options.script.empty())
        return usage("--script needs a file name, or - for standard input");
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--seed") {
      const std::string_view v = argv[++i];
      std::uint64_t seed = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
      if (v.empty() || ec != std::errc() || end != v.data() + v.size())
        return usage("--seed needs a whole number from 0 to 18446744073709551615, not \"" +
                     std::string(v) + "\"");
      options.seed = seed;
    } else if (arg == "--data-dir") {
      options.dataDir = argv[++i];
      // An empty name, as an unset variable gives, would quietly mean the player's own folder.
      if (options.dataDir.empty()) return usage("--data-dir needs a folder name");
    } else {
      return usage("unknown option \"" + std::string(arg) + "\"");
    }
  }
  if (options.headless && options.script.empty()) return usage("--headless needs --script");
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
