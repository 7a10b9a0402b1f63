// What is drawn but never played: the angle a turning view is drawn at follows its rotation
// smoothly, so a wheel's jumps read as a turn and its halt eases into the slice over about 300 ms
// instead of snapping; a face turning fast is drawn smeared; a tapped button is drawn pressed for
// a moment. The stage's own state is never touched, and everything follows stage time, so a
// script's screenshots come out the same on every run.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace roleta {

class FrameView;
class Stage;

class Motion {
 public:
  // Moves every followed view on to the stage's time.
  void follow(const Stage& stage);
  // The angle a view is drawn at, given the rotation the stage gives it now.
  double turn(const FrameView& view, double rotation);
  // How much of a view's face is drawn smeared, 0 to 1, by how fast it is drawn turning.
  double smear(const FrameView& view) const;
  // Whether a view has ever turned fast enough to be drawn smeared: a wheel, whose smeared face
  // is worth having before it turns again.
  bool spins(const FrameView& view) const { return spinning_.contains(&view); }
  // How a view is drawn while it shows being pressed: scaled about its hit area's centre and
  // darkened; scale 1 when it is not pressed.
  struct Pressed {
    double scale = 1;
    int shade = 256;
  };
  Pressed pressed(const FrameView& view, const Stage& stage) const;
  // Whether what is drawn still moves with no change in the stage: a view settling, a button
  // coming back up.
  bool moving(const Stage& stage) const;

 private:
  struct Follower {
    double target = 0;  // the stage's rotation, unwound so that turning on never jumps back
    double drawn = 0;
    double rotation = 0;  // the stage's rotation when last seen
    double speed = 0;     // of the drawn angle, degrees a second
    std::int64_t atUs = 0;
    std::int64_t seenUs = 0;
  };
  std::unordered_map<const FrameView*, Follower> followers_;
  std::unordered_set<const FrameView*> spinning_;
  std::int64_t nowUs_ = 0;
};

}  // namespace roleta
