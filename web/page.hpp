// The browser shell: the game on a canvas that fills the page, the portrait stage letterboxed into
// it at the device's pixel ratio (crisp on any phone, in either orientation, following every
// resize and turn), drawn with WebGL, or with SDL's software renderer where there is none; the
// spin sound; house adverts; links opened in a new tab; saves kept in the browser's lasting
// storage. It knows nothing of the game's elements: presses, keys and typed text go to the game
// as they are, and what a key does is the game's.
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
//   1. the content loading goes on a slice;
//   2. the ticks the real clock asks for run (a few at most; a stall drops the rest);
//   3. the sound follows the game; the frame is drawn and presented;
//   4. what the game changed in the data folder goes to lasting storage (as after every input).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/sound.hpp"
#include "draw/renderer.hpp"
#include "platform/session.hpp"
#include "web/saves.hpp"

namespace roleta {

class HouseAdService;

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

  // For the page's tests: a view's frame, whether it is shown, its turn, its text, and where its
  // centre is on the page in CSS pixels, as one JSON object.
  std::string describe(std::string_view path);

 private:
  void frame();
  void afterInput();
  void followEditing();
  double cssToOutput() const;
  Letterbox letterbox() const;

  Session& session_;
  LastingFolder& saves_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<SpinSound> sound_;
  HouseAdService* houseAds_ = nullptr;
  const FrameView* typingFor_ = nullptr;  // the field the typing input was focused for
  std::string shown_;                     // what the edited field shows, for typed()
  std::uint64_t step_ = 1, last_ = 0, behind_ = 0;
  bool hidden_ = false;
  bool drawnOnce_ = false;
};

}  // namespace roleta
