// Paints a view's look for one frame into pieces: the look's items are worked out in the view's
// own coordinates scaled to output pixels, items that overlap are painted together on one canvas,
// and items apart from each other get canvases of their own, so a ring of lights never costs a
// canvas the size of the ring. The renderer keeps the pieces until the look changes.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "draw/raster.hpp"

namespace roleta {

class GameTexts;
class TextFonts;

struct LookContext {
  const GameTexts& texts;
  TextFonts& fonts;
  double scale;  // stage units to output pixels
  double limit;  // pieces are cut to this many output pixels either side of the view's origin
  // When set, pieces are cut to this area of the view's output pixels: the part of the stage
  // it can be seen in where it stands now.
  const PixelRect* visible = nullptr;
};

// Which way round a piece is drawn: always, or, for an upright item, only while its text reads
// left to right (Forward) or only while it would read upside down (Flipped), then painted
// turned half round so it still reads.
enum class Upright { Always, Forward, Flipped };

struct LookPiece {
  int x = 0, y = 0;  // top-left, in output pixels from the view's origin
  std::unique_ptr<Canvas> canvas;
  Upright upright = Upright::Always;
  double angle = 0;    // an upright item's own turn, degrees
  bool still = false;  // drawn where the view is but never turned with it
  std::string when;    // when set, drawn only while the view at this path is seen
};

// The pieces of a look for a frame; field is the view's own text, for "field" items. cut tells
// whether the visible area cut any piece short.
std::vector<LookPiece> paintLook(const nlohmann::json& look, int frame, const std::string& field,
                                 const LookContext& context, bool& cut);

}  // namespace roleta
