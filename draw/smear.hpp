// A turning face as a camera sees it turning fast: its pieces smeared round the view's origin
// over an arc, worked out in steps (a composite, then a ring of samples per radius blurred along
// the ring, then back to pixels) so it never holds up a frame. Smearing round the origin and
// turning commute, so the one smeared face serves every angle the face is drawn at.
#pragma once

#include <memory>
#include <vector>

#include "draw/look_cache.hpp"

namespace roleta {

class SmearPainter {
 public:
  // The smear is painted at this part of its face's scale: blurred round its rings it has little
  // detail to lose, and a quarter of the pixels stays close at hand while it is turned each frame.
  static constexpr double kScale = 0.5;

  // The pieces are a look's turning pieces as drawn unturned, in drawing order; sources keeps
  // what holds them alive while the smear is made.
  SmearPainter(std::vector<const Piece*> pieces,
               std::vector<std::shared_ptr<const Painted>> sources, double arcDegrees);
  ~SmearPainter();
  // Paints on until done or past the deadline, and for a little while in any case (its parts
  // are short); true once done.
  bool step(Deadline deadline);
  // The smeared face as one piece, once done; none when there was nothing to smear.
  std::unique_ptr<Piece> take();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace roleta
