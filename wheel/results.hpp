// Result checks and pages. Two checks a slice, one reading each mode's probe. A slice's checks are
// enabled the first time the wheel enters its position and stay enabled; on every display tick the
// enabled checks run in slice order, each slice's mode-1 check just before its mode-2 check,
// whatever order they were enabled in. A check whose probe and marker both sit on the pointer row
// sets its result page, so the last match in slice order decides what is shown. The page entry
// actions show or hide the cards.
#pragma once

#include <array>
#include <memory>

#include "app/facts.hpp"
#include "wheel/cards.hpp"

namespace roleta {

class FrameView;
class Game;

class ResultChecks {
 public:
  explicit ResultChecks(Game& game);
  // Enables the checks of a slice (rolete{k} and rolete0{k}); enabling them again changes nothing.
  void enable(int slice);

 private:
  void runAll();
  Game& game_;
  std::array<bool, kSlices> enabled_{};
  std::array<FrameView*, kSlices> markers_{};
  std::array<FrameView*, 2> probes_{};
  FrameView& pages_;
  CardViews cards_;
  bool registered_ = false;
};

// The pages' entry actions; the checks, for the wheel to enable.
std::shared_ptr<ResultChecks> attachResults(Game& game);

}  // namespace roleta
