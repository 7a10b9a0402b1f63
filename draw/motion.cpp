#include "draw/motion.hpp"

#include <algorithm>
#include <cmath>

#include "app/stage.hpp"

namespace roleta {

namespace {

// The drawn angle closes this share of its distance to the stage's rotation each second, as
// exp(-kFollow t): a halted wheel is within half a degree of its slice about 300 ms later.
constexpr double kFollow = 20;
// It never trails by more than this, so a jump while turning fast stays a turn.
constexpr double kMostBehind = 150;
// Within this it is where the stage says, exactly.
constexpr double kSettled = 0.25;
// Faster than this a view turns on across a jump instead of going back.
constexpr double kTurning = 30;
// A view followed that has not been drawn for this long starts afresh where the stage says.
constexpr std::int64_t kForgetUs = 250'000;
// A face is smeared from this speed on, fully at the second (degrees a second).
constexpr double kSmearFrom = 600, kSmearFull = 2400;
// A press shows fully for this long, then comes back up by this time.
constexpr std::int64_t kPressHoldUs = 90'000, kPressEndUs = 220'000;
// Only buttons are drawn pressed: a view whose hit area is a small part of the stage.
constexpr double kButtonShare = 1.0 / 6;

double wrapped(double degrees) {
  return degrees - 360 * std::floor((degrees + 180) / 360);
}

}  // namespace

void Motion::follow(const Stage& stage) {
  const std::int64_t now = stage.nowUs();
  if (now == nowUs_) return;
  nowUs_ = now;
  std::erase_if(followers_, [now](const auto& kv) { return now - kv.second.seenUs > 4 * kForgetUs; });
  for (auto& [view, f] : followers_) {
    const double rotation = view->placedRotation();
    // Most views stand still where the stage puts them, and stay so.
    if (rotation == f.rotation && f.drawn == f.target && f.speed == 0) {
      f.atUs = now;
      continue;
    }
    double step = wrapped(rotation - f.rotation);
    if (f.speed > kTurning && step < 0) step += 360;
    if (f.speed < -kTurning && step > 0) step -= 360;
    f.rotation = rotation;
    f.target += step;
    const double dt = static_cast<double>(now - f.atUs) / 1e6;
    f.atUs = now;
    const double before = f.drawn;
    if (dt <= 0 || now - f.seenUs > kForgetUs) {
      f.drawn = f.target;
      f.speed = 0;
      continue;
    }
    f.drawn += (f.target - f.drawn) * (1 - std::exp(-kFollow * dt));
    f.drawn = std::clamp(f.drawn, f.target - kMostBehind, f.target + kMostBehind);
    if (std::abs(f.target - f.drawn) < kSettled) f.drawn = f.target;
    f.speed = (f.drawn - before) / dt;
    if (std::abs(f.speed) > kSmearFrom) spinning_.insert(view);
  }
}

double Motion::turn(const FrameView& view, double rotation) {
  auto [it, added] = followers_.try_emplace(&view);
  Follower& f = it->second;
  if (added || nowUs_ - f.seenUs > kForgetUs) {
    f = Follower{rotation, rotation, rotation, 0, nowUs_, nowUs_};
    return rotation;
  }
  f.seenUs = nowUs_;
  // The stage's rotation plus how far the drawn angle trails it.
  return rotation + (f.drawn - f.target);
}

double Motion::smear(const FrameView& view) const {
  auto it = followers_.find(&view);
  if (it == followers_.end()) return 0;
  return std::clamp((std::abs(it->second.speed) - kSmearFrom) / (kSmearFull - kSmearFrom), 0.0, 1.0);
}

Motion::Pressed Motion::pressed(const FrameView& view, const Stage& stage) const {
  const Stage::Press& press = stage.lastPress();
  if (press.view != &view || !view.hitArea()) return {};
  const std::int64_t t = stage.nowUs() - press.atUs;
  if (t < 0 || t >= kPressEndUs) return {};
  const auto& hit = *view.hitArea();
  if (hit.w * hit.h > stage.scene().width * stage.scene().height * kButtonShare) return {};
  const double f =
      t <= kPressHoldUs ? 1.0 : 1.0 - static_cast<double>(t - kPressHoldUs) / (kPressEndUs - kPressHoldUs);
  return {1 - 0.06 * f, 256 - static_cast<int>(std::lround(44 * f))};
}

bool Motion::moving(const Stage& stage) const {
  const Stage::Press& press = stage.lastPress();
  if (press.view != nullptr && stage.nowUs() - press.atUs < kPressEndUs) return true;
  return std::any_of(followers_.begin(), followers_.end(), [this](const auto& kv) {
    return kv.second.drawn != kv.second.target && nowUs_ - kv.second.seenUs <= kForgetUs;
  });
}

}  // namespace roleta
