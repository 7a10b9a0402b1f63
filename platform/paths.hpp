// Where the game finds its own files and keeps the players' ones, and which languages the
// player prefers, read without SDL so that a headless run never loads it. In the browser the
// game's files and the saves' folder are at fixed places in the page's own file system.
#pragma once

#include <string>
#include <vector>

namespace roleta {

struct FontFiles {
  std::string body;
  std::string title;
  std::string emoji;
};

// The folder of the running executable.
std::string executableDir();
// The game's own files are found from the executable, never from where it was built, so the
// game runs from any prefix: installed, they are where the install put them (share/roleta and
// lib/roleta beside its bin/ or games/); in a build folder or a game folder, beside the executable
// (assets/ and the module). When neither place holds them, the installed place is named, so the
// error says what is missing.
std::string assetDir();
std::string displayModuleFile();
FontFiles fontFiles();
// The player's folder for this game's data: $XDG_DATA_HOME/Roleta/roleta, as SDL names it.
std::string defaultDataDir();
// The preferred locales from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) as tags
// such as "pt-BR", most preferred first.
std::vector<std::string> preferredLocales();

}  // namespace roleta
