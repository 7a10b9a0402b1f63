// The main wheel game: the twelve-slice wheel and its markers and card draws, the spin controller
// of both modes, the result checks and pages, and the mode switch. attachMainWheel wires them all;
// each piece finds its elements by path and binds its handlers, and they meet only through the
// scene's elements (the wheel's positions enable the result checks of their slices).
#pragma once

#include <memory>

namespace roleta {

class Game;
class ResultChecks;

// Rows on the wheel's vertical axis, in the wheel's own coordinates. A marker and a probe meet
// when both are on the pointer row, whatever their shown flags.
inline constexpr double kPointerRow = -312;
inline constexpr double kProbeAwayRow = -10;
inline constexpr double kMarkerAwayRow = 400;

void attachMainWheel(Game& game);

// The wheel's positions enable the result checks of their slices.
void attachWheel(Game& game, std::shared_ptr<ResultChecks> checks);
void attachSpinController(Game& game);
void attachModeSwitch(Game& game);

}  // namespace roleta
