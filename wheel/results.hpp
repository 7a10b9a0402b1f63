// Result checks: two per slice, one reading each mode's probe. A slice's checks are enabled the
// first time the wheel enters its position and stay enabled; on every display tick the enabled
// checks run in slice order, each slice's mode-1 check just before its mode-2 check, whatever
// order they were enabled in. A check whose probe and marker both sit on the pointer row sets its
// result page, so the last match in slice order decides what is shown.
#pragma once

#include <array>
#include <memory>

#include "wheel/cards.hpp"

namespace roleta {

class FrameView;
class Game;

class ResultChecks {
 public:
  explicit ResultChecks(Game& game);
  // Registers rolete{k} and rolete0{k}; enabling them again changes nothing.
  void enable(int slice);
  void runAll();

 private:
  Game& game_;
  std::array<bool, 12> enabled_{};
  std::array<FrameView*, 12> markers_{};
  FrameView* probe1_;
  FrameView* probe2_;
  FrameView* pages_;
  CardViews cards_;
  bool registered_ = false;
};

}  // namespace roleta
