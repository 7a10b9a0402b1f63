// The spin sound: a loop that plays while the spin-sound view runs and stops when it is held,
// fading in and out so it never clicks. Without a working sound device the game says so in one
// line and stays silent.
//
// It is mixed on SDL's own audio device: the loop is converted once to the device's samples,
// and each start is a voice that fades in from the loop's beginning, each stop fades the
// sounding voice out while a new start may already fade in over it.
//
// SDL's audio thread plays to the sound card for as long as its device is open, silence while it
// is paused. Where nothing else needs the device kept (a window), it is closed once the loop has
// faded out and opened again at the next start, both on a thread of the sound's own, so neither
// holds up a frame; a page keeps it open and paused, and suspends its audio context, which a
// browser lets start again only from a tap.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace roleta {

class SpinSound {
 public:
  enum class WhenSilent { Pause, Close };
  SpinSound(const std::string& wavFile, WhenSilent whenSilent);
  ~SpinSound();
  SpinSound(const SpinSound&) = delete;
  SpinSound& operator=(const SpinSound&) = delete;

  // Called once a display tick with whether the spin sound should be heard. The device runs only
  // while a voice sounds: once the last has faded out it is paused or closed, and a shell may
  // stop its own audio with it (a page suspends its audio context).
  void update(bool playing);
  // Whether a sound device opened at the start.
  bool available() const { return available_; }
  // Whether the device runs, a voice sounding or fading out.
  bool sounding() const { return running_; }
  // Whether a device is open now: closed a moment after the loop faded out when the sound closes
  // it, open and paused otherwise.
  bool deviceOpen() const;

 private:
  struct Voice {
    size_t at = 0;          // the next sample of the loop
    std::int32_t gain = 0;  // out of kUnity
    std::int32_t step = 0;  // added to the gain each frame of samples
  };
  static void mix(void* self, Uint8* stream, int bytes);
  SDL_AudioDeviceID openDevice();
  // Runs the device: started as a voice sounds, paused or closed once none does.
  void run(bool on);
  // The sound's own thread: opens and closes the device as asked.
  void keepDevice();

  WhenSilent whenSilent_;
  bool available_ = false;
  std::vector<std::int16_t> loop_;  // stereo, at the device's rate
  std::mutex voicesLock_;
  std::vector<Voice> voices_;  // the device's thread mixes them: changed under voicesLock_
  bool playing_ = false;
  bool running_ = false;

  mutable std::mutex deviceLock_;  // over what follows
  std::condition_variable deviceAsked_;
  SDL_AudioDeviceID device_ = 0;
  bool wantOpen_ = false, quit_ = false, saidFailed_ = false;
  std::thread keeper_;
};

}  // namespace roleta
