// Where the game finds its own files and keeps the players' ones, and which languages the
// player prefers, read without SDL so that a headless run never loads it.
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
// assets/ beside the executable when it is there (an installed game), else the source tree's.
std::string assetDir();
FontFiles fontFiles();
// The player's folder for this game's data: $XDG_DATA_HOME/Roleta/roleta, as SDL names it.
std::string defaultDataDir();
// The preferred locales from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) as tags
// such as "pt-BR", most preferred first.
std::vector<std::string> preferredLocales();

}  // namespace roleta
