/*
 * Works out where the game's files and saves are, and which languages the environment asks for. In
 * the browser build the places are constants; elsewhere assets and the display module are looked
 * for relative to the executable's folder, while the font paths are fixed by the build.
 */
#include "platform/paths.hpp"

#include <cstdlib>
#include <filesystem>

namespace roleta {

namespace fs = std::filesystem;

std::string executableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, the current folder stands in for the executable's.
  return ec ? std::string(".") : exe.parent_path().string();
}

#ifdef __EMSCRIPTEN__
// The browser version's page packs the game's files at these places and keeps the saves' folder
// on the browser's lasting storage (web/CMakeLists.txt, web/page.js).
std::string assetDir() {
  return "/assets";
}

FontFiles fontFiles() {
  return {"/fonts/body.ttf", "/fonts/title.otf", "/fonts/emoji.ttf"};
}

std::string defaultDataDir() {
  return "/saves/roleta";
}
#else
namespace {
// The first of the installed place and the place beside the executable that holds the file.
fs::path placeHolding(const fs::path& installed, const fs::path& beside, const char* file) {
  std::error_code ec;
  const fs::path exe = executableDir();
  const fs::path place = (exe / installed).lexically_normal();
  // With an error code, exists answers false on failure instead of throwing, so an unreadable
  // place counts as one without the file.
  if (fs::exists(place / file, ec)) return place;
  if (fs::exists(exe / beside / file, ec)) return exe / beside;
  return place;
}
}  // namespace

std::string assetDir() {
  return placeHolding(ROLETA_ASSETS_FROM_BIN, "assets", "scene.json").string();
}

std::string displayModuleFile() {
  return (placeHolding(ROLETA_MODULE_FROM_BIN, ".", ROLETA_MODULE_FILE) / ROLETA_MODULE_FILE)
      .lexically_normal()
      .string();
}

FontFiles fontFiles() {
  return {ROLETA_FONT_BODY, ROLETA_FONT_TITLE, ROLETA_FONT_EMOJI};
}

std::string defaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // An empty XDG_DATA_HOME counts as unset.
  fs::path base = xdg != nullptr && *xdg != '\0' ? fs::path(xdg)
                  : home != nullptr              ? fs::path(home) / ".local" / "share"
                                                 : fs::path(".");
  return (base / "Roleta" / "roleta").string();
}
#endif

namespace {
// "pt_BR.UTF-8@euro" -> "pt-BR"; "C" and "POSIX" say nothing.
std::string tagOf(std::string locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  for (char& c : locale)
    if (c == '_') c = '-';
  return locale == "C" || locale == "POSIX" ? std::string() : locale;
}
}  // namespace

std::vector<std::string> preferredLocales() {
  std::vector<std::string> tags;
  if (const char* list = std::getenv("LANGUAGE")) {
    std::string rest = list;
    // Empty entries between colons are skipped: "pt_BR::en" gives "pt-BR" and "en". The last entry
    // has no colon after it and ends the loop.
    for (size_t start = 0; start <= rest.size();) {
      const size_t colon = rest.find(':', start);
      const std::string tag = tagOf(rest.substr(start, colon - start));
      if (!tag.empty()) tags.push_back(tag);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string tag = tagOf(value);
    if (!tag.empty()) tags.push_back(tag);
    // The first of the three that is set settles it, even when it yields no tag: LC_ALL=C hides
    // LANG.
    break;
  }
  return tags;
}

}  // namespace roleta
