// The spin sound on SDL's dummy audio device, which mixes in real time as a sound card would.
#include "desktop/sound.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace roleta {
namespace {

// Waits up to a few seconds for done(), updating the sound as a shell does each tick.
template <typename Done>
bool within(SpinSound& sound, bool playing, Done done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sound.update(playing);
  }
  return done();
}

// The device runs only while a voice sounds: started by a spin, paused or closed once the stop
// has faded out, so a game at rest leaves the sound card alone (a device paused still has SDL's
// thread play silence to it), and started again by the next spin.
TEST(SpinSound, TheDeviceRunsOnlyWhileAVoiceSounds) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  using enum SpinSound::WhenSilent;
  for (const SpinSound::WhenSilent whenSilent : {Pause, Close}) {
    SCOPED_TRACE(whenSilent == Pause ? "paused" : "closed");
    SpinSound sound(ROLETA_ASSET_DIR "/sounds/spin.wav", whenSilent);
    ASSERT_TRUE(sound.available());
    EXPECT_FALSE(sound.sounding()) << "nothing plays before a spin";
    sound.update(false);
    EXPECT_FALSE(sound.sounding());
    auto closed = [&] { return whenSilent == Pause ? sound.deviceOpen() : !sound.deviceOpen(); };
    EXPECT_TRUE(within(sound, false, closed)) << "kept open only when paused";
    for (int spin = 0; spin < 2; ++spin) {
      sound.update(true);
      EXPECT_TRUE(sound.sounding());
      EXPECT_TRUE(within(sound, true, [&] { return sound.deviceOpen(); }));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      sound.update(true);
      sound.update(false);
      EXPECT_TRUE(sound.sounding()) << "the stop fades out first";
      EXPECT_TRUE(within(sound, false, [&] { return !sound.sounding(); }))
          << "silent once faded out, spin " << spin;
      EXPECT_TRUE(within(sound, false, closed)) << "spin " << spin;
    }
    // A spin at once after another's stop: the device is wanted again before it is closed.
    sound.update(true);
    sound.update(false);
    EXPECT_TRUE(within(sound, false, [&] { return !sound.sounding(); }));
    EXPECT_TRUE(within(sound, false, closed));
  }
}

// A spin as the sound starts, before the device it opened to try it is closed, is heard and
// fades out; a spin that begins while the device is being closed, after the last stop faded
// out, has it opened again: it is not taken for a device gone, silent with a line saying so.
TEST(SpinSound, ASpinWhileTheDeviceClosesOpensItAgain) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::testing::internal::CaptureStderr();
  [] {
    SpinSound sound(ROLETA_ASSET_DIR "/sounds/spin.wav", SpinSound::WhenSilent::Close);
    ASSERT_TRUE(sound.available());
    for (int spin = 0; spin < 5; ++spin) {
      sound.update(true);
      ASSERT_TRUE(within(sound, true, [&] { return sound.deviceOpen(); })) << "spin " << spin;
      sound.update(false);
      ASSERT_TRUE(within(sound, false, [&] { return !sound.sounding(); })) << "spin " << spin;
      // Closing waits for SDL's thread to end its buffer, some 20 ms on this device.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      sound.update(true);
      EXPECT_TRUE(within(sound, true, [&] { return sound.deviceOpen(); })) << "spin " << spin;
      sound.update(false);
      ASSERT_TRUE(within(sound, false, [&] { return !sound.sounding(); }));
      ASSERT_TRUE(within(sound, false, [&] { return !sound.deviceOpen(); }));
    }
  }();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace roleta
