// Drawing a frame on the CPU: the pieces a frame shows, laid one over the other into 32-bit
// pixels (0xAARRGGBB words, as SDL's ARGB8888 and RGB888 surfaces hold them), only within an
// area, so a frame that changed in one place is drawn again only there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "draw/look_cache.hpp"

namespace roleta {

// One thing a frame draws: a piece where it lands in the output.
struct Drawn {
  const Piece* piece = nullptr;
  std::uint64_t serial = 0;
  Affine m;  // the piece's pixels to output pixels
  Tint tint;
  PixelRect bounds;  // the output pixels it touches
  // Drawn turned, its pixels stay within this circle round its view's origin; none when 0.
  double reachX = 0, reachY = 0, reach = 0;
  bool same(const Drawn& o) const {
    return serial == o.serial && tint == o.tint && m.a == o.m.a && m.b == o.m.b && m.c == o.m.c &&
           m.d == o.m.d && m.tx == o.m.tx && m.ty == o.m.ty;
  }
  // The same piece drawn the same way but for a place up to px pixels off, and rounding.
  bool near(const Drawn& o, double px) const;
};

// Whether m only moves a piece by whole pixels.
bool wholeShift(const Affine& m);
// Whether m turns a piece and draws it at twice its size or more (a spinning face's smear,
// painted at half the face's size): such a piece is turned at half the output's size and then
// enlarged twice, which softens its edge by up to two pixels more than resampling does.
bool enlargedTurn(const Affine& m);
constexpr int kEnlargedSoftening = 2;

// What a piece new in a frame, or gone from it, covers: its bounds, and within them, for one
// drawn turned, the circle its pixels reach (the corners of a turning face's square are not).
struct ChangedPart {
  PixelRect bounds;
  double x = 0, y = 0, r = 0;  // the circle; none when r is 0
  explicit ChangedPart(const Drawn& d) : bounds(d.bounds), x(d.reachX), y(d.reachY), r(d.reach) {}
};

// The parts of the output where a frame's items differ from the frame before's; changed[i]
// comes to tell whether items[i] is new, and parts what each new or gone piece covers. A piece
// that stayed lies where it lay, or up to offBy pixels from there. Areas close together are
// drawn as one, and all of clip once they cover most of it.
std::vector<PixelRect> changedAreas(const std::vector<Drawn>& items,
                                    const std::vector<Drawn>& previous, const PixelRect& clip,
                                    double offBy, std::vector<char>& changed,
                                    std::vector<ChangedPart>& parts);

// A spinning face's smear as turned at half the output's size, kept for the angles it comes back
// to: a wheel turning a whole number of slices a tick is drawn at the same few angles over and
// over, and a face at a kept angle is only enlarged. At most mostTurns are kept, within a budget
// of pixels, the least recently drawn going first; one not drawn for kFramesKept frames goes.
class KeptTurns {
 public:
  explicit KeptTurns(size_t mostTurns) : mostTurns_(mostTurns) {}
  static constexpr std::uint64_t kFramesKept = 12;

  // A piece turned at half size over the half pixels half, one in from half's corner.
  struct Turn {
    std::uint64_t serial = 0;
    Affine m;
    PixelRect half;
    std::vector<std::uint32_t> pixels;
    std::uint64_t frame = 0, use = 0;
  };
  // The turn kept for d, if any.
  Turn* find(const Drawn& d);
  // A turn for d over half, kept from now on, for its pixels to be filled; none when it would
  // not fit the budget.
  Turn* add(const Drawn& d, const PixelRect& half);
  void endFrame();
  void setBudget(long long pixels) { budget_ = pixels; }
  void clear() { turns_.clear(); }
  size_t count() const { return turns_.size(); }
  long long pixels() const;

 private:
  std::vector<Turn> turns_;
  size_t mostTurns_;
  std::uint64_t frame_ = 0, uses_ = 0;
  long long budget_ = 0;
};

// Draws the items [from, to) touching area, in order; from the first, over a fill of background.
// A turned smear is kept in turns, when given, and taken from there at an angle kept.
void composeArea(std::uint32_t* pixels, std::ptrdiff_t stride, const PixelRect& area,
                 const std::vector<Drawn>& items, size_t from, size_t to, std::uint32_t background,
                 KeptTurns* turns = nullptr);

// What lies under the part of a frame that keeps changing (a turning wheel on a still
// background), kept from one frame to the next: a frame that changes there again draws only
// from the first piece that changed, over a copy of what was under it, and only in bands of
// rows round the parts that changed (a turning face's circle, not the corners of its square):
// the rest of the area still holds the frame before, as the picture drawn into keeps it.
class Backdrop {
 public:
  // Draws items into area, which holds the frame before; changed[i] tells whether items[i] is
  // new in this frame, and parts what changed.
  void compose(std::uint32_t* pixels, std::ptrdiff_t stride, const PixelRect& area,
               const std::vector<Drawn>& items, const std::vector<char>& changed,
               const std::vector<ChangedPart>& parts, std::uint32_t background,
               KeptTurns* turns = nullptr);
  void clear() { *this = Backdrop(); }

 private:
  PixelRect area_;
  size_t count_ = 0;
  std::uint64_t signature_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// The stage as an output showed it before the output changed size, kept for one frame: the
// first frame at the new size is that picture scaled, which costs about one resampled screen,
// with only what changed since drawn anew over it, while the looks are painted again at the
// new size. Without it that frame lays every piece scaled, several screens' worth.
class KeptFrame {
 public:
  // Keeps the pixels of area, where the stage lay; to is what took stage units to them.
  void keep(const std::uint32_t* pixels, std::ptrdiff_t stride, const PixelRect& area,
            const Affine& to);
  bool held() const { return picture_ != nullptr; }
  // What takes the pixels of the output before to where they lie when stage units go through to.
  Affine moved(const Affine& to) const;
  // Lays the picture into area, scaled as to says, and lets go of it.
  void lay(std::uint32_t* pixels, std::ptrdiff_t stride, const PixelRect& area, const Affine& to);
  void clear() { picture_.reset(); }

 private:
  std::unique_ptr<Canvas> picture_;
  PixelRect area_;
  Affine to_;
};

}  // namespace roleta
