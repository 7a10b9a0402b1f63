// The desktop shell: a resizable window that letterboxes the portrait stage (high-DPI aware),
// vsync, a fixed 60-tick loop fed by the real clock, mouse and touch input mapped back to stage
// coordinates (one tap each), keys, text input, the spin sound, and an orderly shutdown when the
// window closes or the system sends the app to the background. It knows nothing of the game's
// elements: presses and keys go to the game as they are, and what a key does is the game's.
//
// The loop, once a frame:
//   1. events: presses, keys and typed text go to the game; closing the window ends the loop;
//   2. the content loading goes on a slice;
//   3. the ticks the real clock asks for run (a few at most; a stall drops the rest);
//   4. the sound follows the game; the frame is drawn and presented.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "desktop/sound.hpp"
#include "draw/renderer.hpp"
#include "platform/session.hpp"

namespace roleta {

class HouseAdService;

class GameWindow {
 public:
  explicit GameWindow(Session& session);  // throws std::runtime_error without a display
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Plays until the window closes or the game asks to end; returns the exit code.
  int play();
  // Between script commands: events and a frame, with no tick of the game's own.
  void present();
  bool screenshot(const std::string& file);

 private:
  enum class Events { GoOn, Close };
  Events pumpEvents();
  void handle(const SDL_Event& e, Events& outcome);
  void pointerDown(double px, double py);
  void syncTextInput();
  void show();
  void draw();
  static int watchApp(void* self, SDL_Event* e);

  Session& session_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<SpinSound> sound_;
  const FrameView* textInputFor_ = nullptr;  // the field text input was started for
  HouseAdService* houseAds_ = nullptr;       // the desktop's adverts, drawn over the game
};

}  // namespace roleta
