// A look's item worked out for one frame at one scale, into the ops that paint it in output
// pixels: the outlines a shape fills or strokes, with their paints; a laid-out text; a shadow or
// outline grown from that text. An item also says what it covers and how its view draws it
// (turned, upright, still, while another view is seen), so the painter can lay items that touch
// on one canvas. An item that is off (no size, no text, a number that is not one) gives nothing.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "draw/look.hpp"
#include "draw/raster.hpp"

namespace roleta::item {

using nlohmann::json;

// An item's fields. A list of n finite numbers at key: false when anything is off.
bool numbers(const json& item, const char* key, double* out, size_t n);
// A number or a word at key, or the fallback when there is none.
double number(const json& item, const char* key, double fallback);
std::string word(const json& item, const char* key, const char* fallback);
// Whether the item is drawn on this frame of its view.
bool onFrame(const json& item, int frame);
// Whether the item is the same on every frame of its view.
bool fixedItem(const json& j, const GameTexts& texts);
// The same text turned half round about its box's centre and aligned the other way, so it sits
// where it did and reads the right way up when its view has turned it over.
json flippedText(const json& j);

// One thing an item paints: outlines filled, a laid-out text laid over, or a mask grown from a
// text (its shadow or outline) in a colour.
struct Op {
  enum class Kind { Fill, Picture, Mask } kind = Kind::Fill;
  std::vector<Path> paths;
  Paint paint;
  double blur = 0;
  std::shared_ptr<const Canvas> picture;  // a laid-out text, premultiplied
  Affine m;                               // picture pixels to output pixels
  SDL_Color colour{};
  double spread = 0;
  // Worked out when the op is first painted.
  std::optional<Softened> soft;
  std::unique_ptr<Canvas> mask;
  int margin = 0;

  // Whether what the op lays is worked out: a blurred fill's coverage, a mask.
  bool ready() const;
  void prepare(int w, int h);
  // Moves the op into the coordinates of a canvas whose top-left is (gx, gy).
  void shift(double gx, double gy);
  void paintInto(Canvas& canvas, Rows rows) const;
};

// An item worked out: its ops, how its view draws it and the output pixels it covers.
struct Item {
  std::vector<Op> ops;
  Upright upright = Upright::Always;
  double angle = 0;
  double turn = 0;
  bool still = false;
  std::string when;
  int layer = 0;
  // A plain rectangle of one colour: painted as a solid piece when it stands alone.
  bool solid = false;
  std::uint32_t solidColour = 0;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  void grow(double ax, double ay, double bx, double by) {
    x0 = std::min(x0, ax), y0 = std::min(y0, ay), x1 = std::max(x1, bx), y1 = std::max(y1, by);
  }
  void growPaths(const std::vector<Path>& paths, double margin) {
    for (const Path& p : paths)
      for (const Pt& q : p) grow(q.x - margin, q.y - margin, q.x + margin, q.y + margin);
  }
  void growPicture(const Canvas& c, const Affine& m, double margin) {
    const PixelRect r = boundsOf(m, c.width(), c.height());
    grow(r.x0 - margin, r.y0 - margin, r.x1 + margin, r.y1 + margin);
  }
  bool touches(const Item& o) const {
    if (upright != Upright::Always || o.upright != Upright::Always || still != o.still ||
        when != o.when || layer != o.layer)
      return false;
    return x0 <= o.x1 + 1 && o.x0 <= x1 + 1 && y0 <= o.y1 + 1 && o.y0 <= y1 + 1;
  }
};

// Works a look's items out for one frame of a view, at the context's scale. A text laid out once
// is kept for the items after it (an upright text and its turned-over twin).
class Reader {
 public:
  Reader(const LookContext& c, const std::string& field, int frame)
      : c_(c), field_(field), frame_(frame) {}
  std::optional<Item> item(const json& j);

 private:
  template <class Grown>
  void shape(Item& it, const json& j, const Affine& t, const Path& outline, Grown grown);
  // A slice from the centre, or from an inner radius; angles clockwise from straight up. Each
  // end reaches a little under its neighbour so a ring of slices shows no seams.
  Path wedgePath(const json& j, const Affine& t);
  void text(Item& it, const json& j, const Affine& t, const std::string& s);
  void decorate(Item& it, const std::shared_ptr<const Canvas>& picture, const Affine& m,
                SDL_Color c, double spread, double blur);

  const LookContext& c_;
  const std::string& field_;
  int frame_;
  std::unordered_map<std::string, std::shared_ptr<const Canvas>> laidOut_;
};

}  // namespace roleta::item
