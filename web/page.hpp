// The browser shell: the game on a canvas that fills the page, the portrait stage letterboxed into
// it at the device's pixel ratio (crisp on any phone, in either orientation, following every
// resize and turn); the spin sound; house adverts; links opened in a new tab; saves kept in the
// browser's lasting storage. It knows nothing of the game's elements: presses, keys and typed
// text go to the game as they are, and what a key does is the game's.
//
// It draws as the desktop does. Where the browser's WebGL runs on a GPU, through SDL's renderer;
// where it would run on the CPU (a software WebGL, which a browser reports as a "major
// performance caveat") or there is none, the game draws on the CPU into a picture of the
// canvas's size, and only the parts of it that changed are put on the canvas. SDL_RENDER_DRIVER
// ("software" for the CPU), which the page may set, picks one instead.
//
// Input comes from the page (web/page.js) as it arrives, not once a frame, so that what needs a
// player's gesture (the phone's keyboard, a new tab) can happen inside the very touch:
//   - a touch or a mouse press is one press, at the stage point under it;
//   - keys go to the game; while a field is edited, the keys that edit text are the typing's;
//   - a field being edited has a hidden input element of the page focused (the phone's keyboard
//     comes up), whose text is mirrored into the field; editing ended blurs it (keyboard down),
//     and the input losing focus ends editing, as a window losing focus does.
// Going to the background (the page hidden or left) is the orderly shutdown, as on a phone: every
// store is written and kept, and nothing runs or draws until the page shows again.
//
// The loop, once an animation frame of the browser (there are none while the page is hidden):
//   1. SDL's events: a new canvas size or a lost GPU;
//   2. the content loading goes on a slice;
//   3. the ticks the real clock asks for run (a few at most; a stall drops the rest), what is
//      drawn following each (a wheel is followed tick by tick, however slow the frames);
//   4. the sound follows the game (the browser's audio context runs only while it sounds); the
//      frame is drawn and shown only if something in it changed, then looks wanted later are
//      painted ahead while the frame's time lasts;
//   5. what the game changed in the data folder goes to lasting storage (as after every input);
//   6. when the stage is at rest, the frame is whole and the sound has faded out, the loop
//      stops: no animation frame runs until input comes, the page changes size or the frame
//      would change by itself (a caret's blink), and the ticks it rested through are passed
//      over at once.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/sound.hpp"
#include "draw/renderer.hpp"
#include "platform/session.hpp"
#include "platform/tick_clock.hpp"
#include "web/saves.hpp"

namespace roleta {

class BrowserPage {
 public:
  BrowserPage(Session& session, LastingFolder& saves);  // throws std::runtime_error
  ~BrowserPage();
  BrowserPage(const BrowserPage&) = delete;
  BrowserPage& operator=(const BrowserPage&) = delete;

  // Starts the loop and returns; the browser then calls it once an animation frame.
  void run();

  // From the page. Points are CSS pixels from the canvas's top-left corner; keys are the names
  // the browser gives them (KeyboardEvent.key). key() says whether the game took the key.
  void press(double x, double y);
  bool key(std::string_view name, bool repeat);
  // The typing input now holds `text`: the field follows it. Returns what the field shows.
  const std::string& typed(std::string_view text);
  void typingBlurred();
  void hide();
  void show();
  // The page changed size, or anything else the next frame should see: a page at rest goes on.
  void wake();

  // For the page's tests: a view's frame, whether it is shown, its turn, its text, and where its
  // centre is on the page in CSS pixels, as one JSON object.
  std::string describe(std::string_view path);
  // For the same: the frames shown so far, whether the last one is all there is to draw (every
  // look painted, nothing moving), the animation frames the loop has run and whether it rests,
  // the output's size in pixels when it was drawn (a canvas of another size has not been drawn
  // yet), and on what it draws ("cpu" or "gpu"), as one JSON object.
  std::string drawing() const;

 private:
  void openOutput();
  void newPicture();
  void frame();
  bool draw();  // whether looks are left to paint ahead
  void rest();
  void afterInput();
  void followEditing();
  void followSound(bool playing);
  void outputSize(int& w, int& h) const;
  double cssToOutput() const;
  Letterbox letterbox() const;

  Session& session_;
  LastingFolder& saves_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;             // on a GPU
  SDL_Surface* picture_ = nullptr;          // on the CPU: the frame, drawn in 0xAARRGGBB words
  std::vector<std::uint32_t> canvasBytes_;  // the frame in the canvas's byte order, R G B A
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<SpinSound> sound_;
  const FrameView* typingFor_ = nullptr;  // the field the typing input was focused for
  std::string shown_;                     // what the edited field shows, for typed()
  TickClock clock_;
  std::uint64_t shownFrames_ = 0;
  std::uint64_t loops_ = 0;      // animation frames run
  int shownW_ = 0, shownH_ = 0;  // the output's size at the last frame shown
  bool hidden_ = false;
  bool resting_ = false;
  bool soundOn_ = false;  // the browser's audio context is asked to run
  long wakeTimer_ = 0;    // the timeout that ends a rest
  bool drawnWhole_ = false;
};

}  // namespace roleta
