// Paints a view's look for one frame into pieces: the look's items are worked out in the view's
// own coordinates scaled to output pixels, items that overlap are painted together on one canvas,
// and items apart from each other get canvases of their own, so a ring of lights never costs a
// canvas the size of the ring. A plain rectangle of one colour on its own is a solid piece, with
// no pixels at all (the veils that dim the game).
//
// A look's items fall into layers: runs of items that are the same on every frame (a card's
// frame and its header) and runs of items that are not (the card's text). A painter paints one
// kind or the other, so the renderer paints the layers that are the same once for every frame.
//
// Painting goes in parts that cannot stop half-way (an item worked out, a shadow softened, a band
// of rows), and a call paints parts until the next would end past its deadline, as what such
// parts have cost so far on this machine says; the next call goes on where it stopped. A look
// painted in many calls comes out exactly as one painted in one go.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "draw/raster.hpp"

namespace roleta {

class GameTexts;
class TextFonts;

using Deadline = std::chrono::steady_clock::time_point;

// Whether a call's first part begins even when it would end past the deadline: so that a look
// the screen waits for always gets on, however little time a frame has left.
enum class FirstPart { Anyway, IfItFits };

struct LookContext {
  const GameTexts& texts;
  TextFonts& fonts;
  double scale;  // stage units to output pixels
  double limit;  // pieces are cut to this many output pixels either side of the view's origin
  // When set, pieces are cut to this area of the view's output pixels: the part of the stage
  // it can be seen in where it stands now.
  bool cutToVisible = false;
  PixelRect visible;
  // Whether a lone plain rectangle may be a solid piece: only where its view stands upright.
  bool solids = true;
};

// Which way round a piece is drawn: always, or, for an upright item, only while its text reads
// left to right (Forward) or only while it would read upside down (Flipped), then painted
// turned half round so it still reads.
enum class Upright { Always, Forward, Flipped };

struct LookPiece {
  int x = 0, y = 0;  // top-left, in output pixels from the view's origin
  int w = 0, h = 0;
  std::unique_ptr<Canvas> canvas;  // none for a solid piece
  std::uint32_t solid = 0;         // a solid piece's premultiplied colour
  Upright upright = Upright::Always;
  double angle = 0;  // an upright item's own turn, degrees
  // An upright text is painted unturned, and turned this far about the view's origin as it is
  // drawn: a label on a turning face is sampled once, not twice, and its canvas holds the text's
  // box, not the box its turn spans.
  double turn = 0;
  bool still = false;  // drawn where the view is but never turned with it
  std::string when;    // when set, drawn only while the view at this path is seen
  int layer = 0;       // the look's layers are drawn in order
};

// The items a painter takes: the layers the same on every frame, or the others.
enum class Layers { Fixed, PerFrame };

// What kinds of layers a look has, and whether it shows its view's own text.
struct LookLayers {
  bool fixed = false;
  bool perFrame = false;
  bool field = false;
};
LookLayers layersOf(const nlohmann::json& look, const GameTexts& texts);
// For a look whose frames differ only in which shapes they show (bulbs chasing round a rim): for
// each frame from 1 on, the first frame that shows the same, the frames past the end showing what
// the last one does. None for any other look, each of whose frames is its own.
std::vector<int> framesAlike(const nlohmann::json& look, const GameTexts& texts);

class LookPainter {
 public:
  // field is the view's own text, for "field" items.
  LookPainter(const nlohmann::json& look, int frame, std::string field, const LookContext& context,
              Layers layers);
  ~LookPainter();
  LookPainter(const LookPainter&) = delete;
  LookPainter& operator=(const LookPainter&) = delete;

  // Paints parts while each is expected to end by the deadline; true once done.
  bool step(Deadline deadline, FirstPart first);
  bool done() const;
  // The pieces, once done.
  std::vector<LookPiece> take();
  // Whether the visible area cut any piece short.
  bool cut() const;
  // Called with the bytes the look's canvases will take once they are worked out, before any is
  // made, so that room can be made for them first; false stops the painting, never to be done.
  void onSized(std::function<bool(size_t bytes)> sized);
  // Whether that stopped it.
  bool stopped() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// A look painted in one go, for tests and tools.
std::vector<LookPiece> paintWhole(const nlohmann::json& look, int frame, const std::string& field,
                                  const LookContext& context, Layers layers);

}  // namespace roleta
