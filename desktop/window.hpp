// The desktop shell: a resizable window that letterboxes the portrait stage (high-DPI aware),
// vsync, a fixed 60-tick loop fed by the real clock, mouse and touch input mapped back to stage
// coordinates (one tap each), game keys, text input, the spin sound, and an orderly shutdown
// when the window closes, Escape is pressed or the system sends the app to the background.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "draw/renderer.hpp"
#include "platform/session.hpp"
#include "desktop/sound.hpp"

namespace roleta {

class HouseAdService;

class GameWindow {
 public:
  explicit GameWindow(Session& session);  // throws std::runtime_error without a display
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Draws the current frame, updates the sound and keeps the window answering.
  void present(bool spinSoundOn);
  bool screenshot(const std::string& file);
  // Plays until the window closes or the game asks to end; returns the exit code.
  int play();

 private:
  // Hands one SDL event to the game; false when the app should end.
  bool handle(const SDL_Event& e);
  void pointerDown(int px, int py);
  void draw();
  std::string spinOrStopButton();
  void tapView(const std::string& path);
  void syncTextInput();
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
