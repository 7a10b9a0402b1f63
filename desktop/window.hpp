// The desktop shell: a resizable window that letterboxes the portrait stage (high-DPI aware), a
// fixed 60-tick loop fed by the real clock, mouse and touch input mapped back to stage
// coordinates (one tap each), keys, text input, the spin sound, and an orderly shutdown when the
// window closes or the system sends the app to the background. It knows nothing of the game's
// elements: presses and keys go to the game as they are, and what a key does is the game's.
//
// Where the only OpenGL is a CPU rasteriser (Mesa's llvmpipe or softpipe, or no GPU at all) the
// game draws on the CPU straight into the window's framebuffer and shows only the parts that
// changed; a real GPU keeps SDL's accelerated renderer, with vsync.
//
// The loop, once a display tick:
//   1. events: presses, keys and typed text go to the game; closing the window ends the loop;
//   2. the content loading goes on a slice;
//   3. the ticks the real clock asks for run (a few at most; a stall drops the rest), what is
//      drawn following each (a wheel is followed tick by tick, however slow the frames);
//   4. the sound follows the game; the frame is drawn and shown only if something in it changed,
//      then looks wanted later are painted ahead while the frame's time lasts;
//   5. it sleeps until the next tick is due, or an event comes; when the stage is at rest, the
//      frame is whole and the sound has faded out, until an event comes or the frame would
//      change by itself (a caret's blink), passing over the ticks slept through at once.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/sound.hpp"
#include "draw/renderer.hpp"
#include "platform/session.hpp"

namespace roleta {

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
  enum class Ahead { Done, More };  // looks left to paint ahead
  Events pumpEvents(int waitMs);
  void handle(const SDL_Event& e, Events& outcome);
  void pointerDown(double px, double py);
  void syncTextInput();
  void openOutput();
  Ahead frame();
  void outputSize(int& w, int& h) const;
  static int watchApp(void* self, SDL_Event* e);

  Session& session_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;     // on a GPU
  SDL_Surface* surface_ = nullptr;  // on the CPU: the window's framebuffer
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<SpinSound> sound_;
  const FrameView* textInputFor_ = nullptr;  // the field text input was started for
  bool showWhole_ = false;                   // the window was exposed: show all of it again
};

}  // namespace roleta
