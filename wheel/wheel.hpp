// The main wheel game: the twelve-slice wheel and its markers and card draws, the spin controller
// of both modes, the result checks and pages, and the mode switch. Each attach function finds its
// elements by path and binds its handlers; they meet only through the scene's elements.
#pragma once

namespace roleta {

class Game;

// Rows on the wheel's vertical axis, in the wheel's own coordinates. A marker and a probe meet
// when both are on the pointer row, whatever their shown flags.
inline constexpr double kPointerRow = -312;
inline constexpr double kProbeAwayRow = -10;
inline constexpr double kMarkerAwayRow = 400;

inline constexpr int kSlices = 12;

void attachWheel(Game& game);
void attachSpinController(Game& game);
void attachResults(Game& game);
void attachModeSwitch(Game& game);

}  // namespace roleta
