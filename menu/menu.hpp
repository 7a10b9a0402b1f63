// The menu panel: one button opens and closes it; the open menu holds the exit, the rate button
// and the link buttons. Opening it silences the spin sound.
#pragma once

#include <string>

namespace roleta {
class Game;
void attachMenu(Game& game);
// The store page of the game: https, the store's web site, "/store/apps/details", key "id".
std::string storePageUrl(const std::string& packageId);
}  // namespace roleta
