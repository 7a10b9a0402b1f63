// Draws the stage's view tree: every shown, present view with its frame's look from the scene,
// its children on top, last child topmost, letterboxed into the output. A look is painted once,
// at the output's pixel size, into pieces (draw/look.hpp, draw/look_cache.hpp) kept until the
// look, its text or the output size changes; a frame is then only pieces laid where their views
// stand. Each frame is compared with the one before, piece by piece: a frame with nothing new
// draws nothing, and on the CPU only the parts of the picture that changed are drawn again.
//
// Two outputs, one drawing: on the CPU into a picture that keeps its pixels from frame to frame
// (a window's framebuffer, an offscreen surface), or through an SDL renderer on a GPU, where the
// whole frame is drawn whenever anything in it changed. Painting never holds up a frame: it
// stops at the frame's deadline, a look not painted yet is drawn in a later frame, one painted at
// another size is drawn scaled meanwhile, and looks likely to be wanted soon are painted ahead
// while frames have time to spare. What is drawn but not played (a turning view's eased angle,
// its smear, a pressed button) comes from draw/motion.hpp. The house adverts and the notice that
// a save failed are drawn from draw/house_ads.hpp.
//
// A view's look is the list of items described and checked in app/look_items.hpp; the scene
// loader has checked every item, so the drawing takes them as they are.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "draw/look.hpp"
#include "platform/letterbox.hpp"
#include "platform/paths.hpp"

namespace roleta {

class AdService;
class Stage;
class GameTexts;
struct WriteFailures;
struct Scene;

class Renderer {
 public:
  // Draws on the CPU into 32-bit pictures (ARGB8888 or RGB888) that keep their pixels.
  Renderer(const GameTexts& texts, FontFiles fonts);
  // Draws through an SDL renderer, on a GPU.
  Renderer(SDL_Renderer* sdl, const GameTexts& texts, FontFiles fonts);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The advertising service whose house adverts are drawn; none by default.
  void showAds(const AdService* ads);
  // The writes that failed, counted by the stores; none by default. At the first frame after
  // the first failure a small notice that something could not be saved shows for a few
  // seconds over the game, taking no presses; later failures show it no more.
  void showSaveFailures(const WriteFailures* failures);

  // Moves what is drawn but not played on to the stage's time; draw() does it too, and a shell
  // calls it after every tick it runs, so that frames several ticks apart still follow a wheel
  // turning a sixth of a turn a tick.
  void follow(const Stage& stage);
  // Whether a frame drawn now could differ from the last one drawn.
  bool stale(const Stage& stage) const;
  // How long a shell whose stage is at rest may sleep before a frame could differ while the stage
  // itself stays as it is (the caret blinking, a notice going away, a view settling): none when
  // it is stale already, and at most kLongestRestUs, as a shell at rest still looks round that
  // often.
  static constexpr std::int64_t kLongestRestUs = 10'000'000;
  std::int64_t restUs(const Stage& stage) const;
  // Draws the frame: on the CPU into target, on a GPU into the SDL renderer (target unused).
  // Returns the parts of the output drawn anew, empty when nothing changed; does not present.
  const std::vector<SDL_Rect>& draw(Stage& stage, SDL_Surface* target, Deadline deadline);
  // Paints what later frames are likely to want, until the deadline; true while more is left.
  bool workAhead(Stage& stage, Deadline deadline);
  // The output lost its pixels (a window exposed, resized or given a new surface): the next
  // frame is drawn whole.
  void invalidate();
  // The picture drawn into on the CPU is about to go, for one of another size: the frame it
  // holds is kept, and the next frame is that frame scaled with only what changed since drawn
  // anew, which costs about one screen resampled where drawing whole costs several. A picture
  // not holding the last frame whole is not kept. Call it before invalidate().
  void keepFrame(SDL_Surface* picture);
  // Lets go of every painted piece (SDL lost its textures).
  void forget();
  // The bytes of pixels its painted pieces hold now.
  size_t paintedBytes() const;
  // Of those, the bytes held in the program's own memory: all of them on the CPU, few on a GPU.
  size_t paintedBytesInMemory() const;
  // How many layers of looks frames have waited for since the start: painted when a frame
  // first showed them rather than ahead of time.
  std::uint64_t layersWaitedFor() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Where the stage sits in an output of this many pixels.
Letterbox letterboxFor(int outW, int outH, const Scene& scene);

// Writes a picture (a CPU renderer's target) or what an SDL renderer last drew as a PNG; false
// when it could not.
bool writeScreenshot(SDL_Surface* picture, const std::string& file);
bool writeScreenshot(SDL_Renderer* sdl, const std::string& file);

}  // namespace roleta
