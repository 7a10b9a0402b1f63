// Draws the stage's view tree with SDL2: every shown, present view with its frame's look from the
// scene, its children on top, last child topmost. A view's look for a frame is painted once, at
// the output's pixel size, into pieces (draw/look.hpp) that are kept as textures until the
// look, its text or the output size changes; a frame is then only copies of textures, a turned
// view's pieces drawn as turned quads. Texts are laid out when their piece is painted, so a text
// that does not change is never rasterised again.
//
// The look of a view is a list of items in its own coordinates; an item with "frames" is drawn
// only on those frames of the view, and an item with "rotate": degrees is drawn turned that far
// clockwise about the view's origin (a label on a wheel's slice). A text item with "upright": true
// is never seen upside down: while its view's turn would make it read leftwards, a twin turned
// half round about the box's centre, aligned the other way, is drawn instead. An item with
// "still": true keeps its place on the view but never turns with it (a wheel's round rim and
// glow, which then need not be turned pixel by pixel); still items are drawn under the view's
// other items. An item with "while": "path" is drawn only while the view at that path from the
// root is seen (a picker's number, on the picker's card). Items:
//   {"rect": [x, y, w, h], "fill": PAINT, "radius": r, "stroke": PAINT, "strokeWidth": w}
//   {"circle": [cx, cy, r], "fill", "stroke", "strokeWidth"}
//   {"wedge": [cx, cy, r, fromDeg, toDeg(, innerR)], "fill", "stroke", "strokeWidth"}
//       angles clockwise from straight up; with innerR a band of a ring
//   {"poly": [[x, y], ...], "fill", "stroke", "strokeWidth"}   any simple outline (stars too);
//       its stroke assumes it is convex
//   any of the shapes above may have "blur": px, which softens its edge over about that many
//   units: soft shadows and glows.
//   PAINT is "#rrggbb[aa]", or a gradient through evenly spaced colours:
//       {"linear": [x0, y0, x1, y1], "colors": ["#..", "#..", ...]}   along the line
//       {"radial": [cx, cy, r], "colors": [centre, ..., rim]}          outwards from the centre
//   {"text": "literal"} or {"textRef": "decks/verdade"} or {"field": true}, with
//       "box": [x, y, w, h], "size": px, "color": "#..", "font": "body" | "title" | "emoji",
//       "align": "center" | "left" | "right", "valign": "middle" | "top" | "bottom",
//       "outline": "#..", "outlineWidth": px     a rim round every letter
//       "shadow": "#..", "shadowOffset": [dx, dy], "shadowBlur": px   a soft shadow under it
//     textRef reads the game's texts, a list indexed by the view's frame; field draws the view's
//     own text (a text field). Texts wrap within the box and shrink to fit, never cut mid-word.
// Stroke and strokeWidth (default 2) are centred on the outline. A malformed item is left out.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/letterbox.hpp"
#include "platform/paths.hpp"

namespace roleta {

class Stage;
class GameTexts;
struct Scene;

class Renderer {
 public:
  Renderer(SDL_Renderer* sdl, const GameTexts& texts, FontFiles fonts);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws one frame of the stage, letterboxed into the current output; does not present.
  void draw(Stage& stage);
  // Lets go of every painted piece: after SDL lost its textures (a device reset).
  void forget();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Where the stage sits in the renderer's output now.
Letterbox letterboxOf(SDL_Renderer* sdl, const Scene& scene);

// Writes what the renderer last drew as a PNG; false when it could not.
bool writeScreenshot(SDL_Renderer* sdl, const std::string& file);

}  // namespace roleta
