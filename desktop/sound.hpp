// The spin sound: a loop that plays while the spin-sound view runs and stops when it is held,
// fading in and out so it never clicks. Without a working sound device the game says so in one
// line and stays silent.
//
// It is mixed on SDL's own audio device: the loop is converted once to the device's samples,
// and each start is a voice that fades in from the loop's beginning, each stop fades the
// sounding voice out while a new start may already fade in over it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace roleta {

class SpinSound {
 public:
  explicit SpinSound(const std::string& wavFile);
  ~SpinSound();
  SpinSound(const SpinSound&) = delete;
  SpinSound& operator=(const SpinSound&) = delete;

  // Called once a display tick with whether the spin sound should be heard. The device runs only
  // while a voice sounds: once the last has faded out it is paused, and a shell may stop its own
  // audio with it (a page suspends its audio context).
  void update(bool playing);
  bool available() const { return device_ != 0; }
  // Whether the device runs, a voice sounding or fading out.
  bool sounding() const { return running_; }

 private:
  struct Voice {
    size_t at = 0;          // the next sample of the loop
    std::int32_t gain = 0;  // out of kUnity
    std::int32_t step = 0;  // added to the gain each frame of samples
  };
  static void mix(void* self, Uint8* stream, int bytes);

  SDL_AudioDeviceID device_ = 0;
  std::vector<std::int16_t> loop_;  // stereo, at the device's rate
  std::vector<Voice> voices_;       // the device's thread mixes them: changed under its lock
  bool playing_ = false;
  bool running_ = false;
};

}  // namespace roleta
