// The root's three screens: the preloader with its progress bar, the start screen with its start
// button, and the main screen, whose entry holds the custom wheel.
#pragma once

namespace roleta {
class Game;
void attachScreens(Game& game);
}  // namespace roleta
