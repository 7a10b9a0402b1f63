// The drawing half of the desktop shell lives in a module of its own (libroleta_sdl.so) that the
// game loads only when it draws: a window, or a screenshot. A headless script run never loads
// SDL and its many libraries, so it stays small and quick to start.
#pragma once

#include <memory>
#include <string>

#include "app/ads.hpp"

namespace roleta {

class Session;

// A place the game is drawn: a window, or an offscreen picture for screenshots.
class Display {
 public:
  virtual ~Display() = default;
  // Draws the current frame, updates the sound and keeps a window answering.
  virtual void present() = 0;
  virtual bool screenshot(const std::string& file) = 0;
  // Plays until the window closes or the game asks to end; returns the exit code.
  virtual int play() = 0;
};

struct DisplayModule {
  std::unique_ptr<AdService> (*houseAds)();
  std::unique_ptr<Display> (*openWindow)(Session& session);  // throws std::runtime_error
  std::unique_ptr<Display> (*openOffscreen)(Session& session);
  void (*openUrl)(const std::string& url);
  void (*quit)();
};

// Loads the module (displayModuleFile() in paths.hpp); throws std::runtime_error when it cannot.
const DisplayModule& displayModule();

}  // namespace roleta

extern "C" const roleta::DisplayModule* roleta_display_module();
