// The display ticks a shell owes the game by its own clock. Each frame the time since the last
// one is counted in ticks and those ticks run at once, but never more than a few: after a stall
// what could not be caught up is dropped, so the wheel never races to make up for lost time.
// The clock counts in whatever unit the shell's counter has (SDL's performance counter). A shell
// may sleep while the stage is at rest and wake with wake(), which passes the ticks slept
// through at once.
#pragma once

#include <cstdint>

#include "app/game.hpp"

namespace roleta {

class TickClock {
 public:
  static constexpr int kMaxCatchUpTicks = 4;

  TickClock(std::uint64_t countsPerSecond, int ticksPerSecond)
      : step_(countsPerSecond / static_cast<std::uint64_t>(ticksPerSecond)) {}

  // The counts until the next tick is due (0 when it is due now).
  std::uint64_t untilDue() const { return behind_ >= step_ ? 0 : step_ - behind_; }
  // Starts counting from now with one tick due (the first frame ticks at once), or none (a
  // page back from the background, whose time away is no time of the game's).
  enum class Due { OneTick, Nothing };
  void restart(std::uint64_t now, Due due) {
    last_ = now;
    behind_ = due == Due::OneTick ? step_ : 0;
  }
  // Runs the ticks due by now, stopping early when the game asks to end, each followed by
  // afterTick (the drawing following the stage: a wheel turning a sixth of a turn a tick is
  // followed tick by tick, not in jumps of frames too slow to tell from turning back); how many
  // ran.
  template <typename AfterTick>
  int catchUp(Game& game, std::uint64_t now, AfterTick afterTick) {
    behind_ += now - last_;
    last_ = now;
    int ticks = 0;
    while (behind_ >= step_ && ticks < kMaxCatchUpTicks && !game.exitRequested()) {
      game.tick();
      afterTick();
      behind_ -= step_;
      ++ticks;
    }
    if (ticks == kMaxCatchUpTicks) behind_ = 0;
    return ticks;
  }
  // After a sleep at rest: the ticks slept through did nothing, so stage time moves over them at
  // once, and the next tick is due now, before any input that woke the shell is handed on.
  void wake(Stage& stage, std::uint64_t now) {
    const std::uint64_t slept = (now - last_) / step_;
    if (slept > 1) stage.passIdle(slept - 1);
    restart(now, Due::OneTick);
  }

 private:
  std::uint64_t step_;
  std::uint64_t last_ = 0;
  std::uint64_t behind_ = 0;
};

}  // namespace roleta
