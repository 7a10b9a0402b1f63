// The spin sound: a loop that plays while the spin-sound view runs and stops when it is held,
// fading in and out so it never clicks. Without a working sound device the game says so in one
// line and stays silent.
#pragma once

#include <string>

namespace roleta {

class SpinSound {
 public:
  explicit SpinSound(const std::string& wavFile);
  ~SpinSound();
  SpinSound(const SpinSound&) = delete;
  SpinSound& operator=(const SpinSound&) = delete;

  // Called once a display tick with whether the spin sound should be heard.
  void update(bool playing);
  bool available() const { return chunk_ != nullptr; }

 private:
  void* chunk_ = nullptr;  // Mix_Chunk
  int channel_ = -1;
  bool playing_ = false;
  bool opened_ = false;
};

}  // namespace roleta
