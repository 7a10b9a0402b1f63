// The spin sound on SDL's dummy audio device, which mixes in real time as a sound card would.
#include "desktop/sound.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace roleta {
namespace {

// The device runs only while a voice sounds: started by a spin, paused once the stop has faded
// out, so a game at rest leaves the sound card alone, and started again by the next spin.
TEST(SpinSound, TheDeviceRunsOnlyWhileAVoiceSounds) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  SpinSound sound(ROLETA_ASSET_DIR "/sounds/spin.wav");
  ASSERT_TRUE(sound.available());
  EXPECT_FALSE(sound.sounding()) << "nothing plays before a spin";
  sound.update(false);
  EXPECT_FALSE(sound.sounding());
  for (int spin = 0; spin < 2; ++spin) {
    sound.update(true);
    EXPECT_TRUE(sound.sounding());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sound.update(true);
    sound.update(false);
    EXPECT_TRUE(sound.sounding()) << "the stop fades out first";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sound.sounding() && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      sound.update(false);
    }
    EXPECT_FALSE(sound.sounding()) << "paused once faded out, spin " << spin;
  }
}

}  // namespace
}  // namespace roleta
