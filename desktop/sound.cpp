#include "desktop/sound.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <iostream>

namespace roleta {

namespace {

constexpr int kRate = 22050;
constexpr int kBuffer = 512;  // samples; small so the loop starts and stops with the wheel
constexpr int kFadeInMs = 30;
constexpr int kFadeOutMs = 60;

Mix_Chunk* chunkOf(void* p) {
  return static_cast<Mix_Chunk*>(p);
}

// ALSA writes screens of errors when there is no sound card: its error handler is made quiet,
// through the library SDL loads anyway, and the game says it once, in one line, instead.
#ifdef __linux__
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

void quietAlsa() {
#ifdef __linux__
  static void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
    set(ignoreAlsaError);
#endif
}

void noSound(const char* why) {
  std::cerr << "roleta: no sound device (" << why << "); playing silently\n";
}

}  // namespace

SpinSound::SpinSound(const std::string& wavFile) {
  quietAlsa();
  // Holds its own reference on the audio subsystem so the shell need not have opened it.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    noSound(SDL_GetError());
    return;
  }
  if (Mix_OpenAudio(kRate, MIX_DEFAULT_FORMAT, 2, kBuffer) != 0) {
    noSound(Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  chunk_ = Mix_LoadWAV(wavFile.c_str());
  if (!chunk_) {
    // Without the loop there is nothing to play, so the device is given back at once.
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  opened_ = true;
}

SpinSound::~SpinSound() {
  if (chunk_) {
    // Every channel still playing the loop, fading ones included, lets go of it first.
    const int channels = Mix_AllocateChannels(-1);
    for (int c = 0; c < channels; ++c)
      if (Mix_GetChunk(c) == chunkOf(chunk_)) Mix_HaltChannel(c);
    Mix_FreeChunk(chunkOf(chunk_));
    chunk_ = nullptr;
  }
  if (opened_) {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SpinSound::update(bool playing) {
  if (!chunk_) return;
  // A channel that stopped by itself (halted elsewhere) counts as not playing.
  const bool sounding = channel_ >= 0 && Mix_Playing(channel_) &&
                        Mix_FadingChannel(channel_) != MIX_FADING_OUT &&
                        Mix_GetChunk(channel_) == chunkOf(chunk_);
  if (playing && (!playing_ || !sounding)) {
    // A loop still fading out finishes on its own channel while a fresh one fades in.
    channel_ = Mix_FadeInChannel(-1, chunkOf(chunk_), -1, kFadeInMs);
    playing_ = channel_ >= 0;
  } else if (!playing && playing_) {
    if (channel_ >= 0) Mix_FadeOutChannel(channel_, kFadeOutMs);
    playing_ = false;
  }
}

}  // namespace roleta
