// What a view looks like: its "look" in the scene, a list of items in the view's own coordinates,
// checked here when the scene loads, so a broken item stops start-up (headless too) with a line
// saying which item and what is wrong, and the drawing code takes every item as it is written.
//
// An item with "frames" (a frame number or a list of them) is drawn only on those frames of the
// view, and an item with "rotate": degrees is drawn turned that far clockwise about the view's
// origin (a label on a wheel's slice). A text item with "upright": true is never seen upside down:
// while its view's turn would make it read leftwards, a twin turned half round about the box's
// centre, aligned the other way, is drawn instead. An item with "still": true keeps its place on
// the view but never turns with it (a wheel's round rim and glow, which then need not be turned
// pixel by pixel); still items are drawn under the view's other items. An item with
// "while": "path" is drawn only while the view at that path from the root is seen (a picker's
// number, on the picker's card). Items:
//   {"rect": [x, y, w, h], "fill": PAINT, "radius": r, "stroke": PAINT, "strokeWidth": w}
//   {"circle": [cx, cy, r], "fill", "stroke", "strokeWidth"}
//   {"wedge": [cx, cy, r, fromDeg, toDeg(, innerR)], "fill", "stroke", "strokeWidth"}
//       angles clockwise from straight up, fromDeg < toDeg; with innerR (0 <= innerR < r) a band
//       of a ring
//   {"poly": [[x, y], ...], "fill", "stroke", "strokeWidth"}   any simple outline (stars too) of
//       3 to kMaxPolyPoints corners; its stroke assumes it is convex
//   a shape has a fill, a stroke or both, and may have "blur": px, which softens its edge over
//   about that many units: soft shadows and glows.
//   PAINT is "#rrggbb[aa]", or a gradient through evenly spaced colours (1 to kMaxGradientColours):
//       {"linear": [x0, y0, x1, y1], "colors": ["#..", "#..", ...]}   along the line
//       {"radial": [cx, cy, r], "colors": [centre, ..., rim]}          outwards from the centre
//   {"text": "literal"} or {"textRef": "decks/verdade"} or {"field": true}, with
//       "box": [x, y, w, h], "size": px, "color": "#..", "font": "body" | "title" | "emoji",
//       "align": "center" | "left" | "right", "valign": "middle" | "top" | "bottom",
//       "outline": "#..", "outlineWidth": px     a rim round every letter
//       "shadow": "#..", "shadowOffset": [dx, dy], "shadowBlur": px   a soft shadow under it
//     textRef reads the game's texts, a list indexed by the view's frame; field draws the view's
//     own text (a text field). Texts wrap within the box and shrink to fit, never cut mid-word.
// Stroke and strokeWidth (default 2) are centred on the outline. Widths, sizes and radii are
// positive (blurs at least 0), boxes and rectangles have a positive width and height, and every
// number lies within kMaxCoordinate of 0. A key not named here is an error, so a misspelt one
// never goes unseen.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/json_file.hpp"

namespace roleta {

inline constexpr std::size_t kMaxPolyPoints = 1'000;
inline constexpr std::size_t kMaxGradientColours = 16;
inline constexpr double kMaxCoordinate = 1'000'000;

// What a look refers to outside itself, for the loader to check once the whole scene is read.
struct LookRefs {
  struct Ref {
    int item;  // from 1
    std::string ref;
  };
  std::vector<Ref> texts;  // "textRef": a text or a list of the game's texts
  std::vector<Ref> views;  // "while": a view's path from the root
};

// Checks a view's look for a view of the given frame count. Returns what is wrong, one line
// starting with the item ("look item 3: 'fill' must be a colour or a gradient"), or nothing.
std::string checkLook(const JsonValue& look, int frames, LookRefs& refs);
// The same in parts, for a look whose items are read one at a time: the list itself (that it is
// one, of at most so many items), then its n-th item (from 1).
std::string checkLookList(const JsonValue& look);
std::string checkLookItem(const JsonValue& item, int n, int frames, LookRefs& refs);

}  // namespace roleta
