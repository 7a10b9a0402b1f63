// Draws the stage's view tree with SDL2: every shown, present view with its frame's look from the
// scene, its children on top, last child topmost. Shapes become triangles transformed by the
// view's place, rotation and horizontal scale; texts are rasterised once per (text, font, size,
// box) at the output's pixel size and kept until they change.
//
// The look of a view is a list of items in its own coordinates; an item with "frames" is drawn
// only on those frames of the view. Items:
//   {"rect": [x, y, w, h], "fill": "#rrggbb[aa]", "radius": r, "stroke": "#..", "strokeWidth": w}
//   {"circle": [cx, cy, r], "fill", "stroke", "strokeWidth"}
//   {"wedge": [cx, cy, r, fromDeg, toDeg], "fill"}   angles clockwise from straight up
//   {"poly": [[x, y], ...], "fill"}                  convex
//   {"text": "literal"} or {"textRef": "decks/verdade"} or {"field": true}, with
//       "box": [x, y, w, h], "size": px, "color": "#..", "font": "body" | "title" | "emoji",
//       "align": "center" | "left" | "right", "valign": "middle" | "top" | "bottom"
//     textRef reads the game's texts, a list indexed by the view's frame; field draws the view's
//     own text (a text field). Texts wrap within the box and shrink to fit, never cut mid-word.
//   {"image": "pictures/name.svg", "box": [x, y, w, h]}
#pragma once

#include <SDL.h>

#include "platform/paths.hpp"

#include <memory>
#include <string>

namespace roleta {

class Stage;
class GameTexts;

class Renderer {
 public:
  Renderer(SDL_Renderer* sdl, const GameTexts& texts, FontFiles fonts, std::string assetDir);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws one frame of the stage, letterboxed into the current output; does not present.
  void draw(Stage& stage);
  // Maps a point in output pixels back to stage coordinates; false when it falls outside the stage.
  bool toStage(int px, int py, double& sx, double& sy) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes what the renderer last drew as a PNG; false when it could not.
bool writeScreenshot(SDL_Renderer* sdl, const std::string& file);

}  // namespace roleta
