#include "desktop/sound.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <iostream>

namespace roleta {

namespace {

constexpr int kRate = 22050;
constexpr int kChannels = 2;
constexpr Uint16 kBuffer = 512;  // samples; small so the loop starts and stops with the wheel
constexpr int kFadeInMs = 30;
constexpr int kFadeOutMs = 60;
constexpr std::int32_t kUnity = 1 << 16;
// A start and a stop or two may overlap while they fade; more than that only blurs the sound.
constexpr size_t kMostVoices = 4;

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

// The WAV file's samples as signed 16-bit stereo at kRate; empty when it cannot be read.
std::vector<std::int16_t> loadLoop(const std::string& wavFile) {
  SDL_AudioSpec spec;
  Uint8* wav = nullptr;
  Uint32 bytes = 0;
  if (SDL_LoadWAV(wavFile.c_str(), &spec, &wav, &bytes) == nullptr) return {};
  std::vector<std::int16_t> out;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, kChannels,
                        kRate) >= 0) {
    std::vector<Uint8> work(static_cast<size_t>(bytes) * static_cast<size_t>(cvt.len_mult));
    std::copy(wav, wav + bytes, work.begin());
    cvt.buf = work.data();
    cvt.len = static_cast<int>(bytes);
    if (SDL_ConvertAudio(&cvt) == 0) {
      out.resize(static_cast<size_t>(cvt.len_cvt) / sizeof(std::int16_t));
      std::copy_n(reinterpret_cast<const std::int16_t*>(work.data()), out.size(), out.begin());
    }
  }
  SDL_FreeWAV(wav);
  out.resize(out.size() - out.size() % kChannels);
  return out;
}

}  // namespace

SpinSound::SpinSound(const std::string& wavFile) {
  quietAlsa();
  // Holds its own reference on the audio subsystem so the shell need not have opened it.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    noSound(SDL_GetError());
    return;
  }
  loop_ = loadLoop(wavFile);
  if (loop_.empty()) {
    // Without the loop there is nothing to play, so the device is never opened.
    std::cerr << "roleta: the spin sound " << wavFile << " cannot be read (" << SDL_GetError()
              << "); playing silently\n";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  voices_.reserve(kMostVoices);
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = kBuffer;
  want.callback = &SpinSound::mix;
  want.userdata = this;
  // SDL converts to whatever the device takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) {
    noSound(SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
}

SpinSound::~SpinSound() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SpinSound::update(bool playing) {
  if (device_ == 0) return;
  if (playing == playing_) {
    if (playing_ || !running_) return;
    SDL_LockAudioDevice(device_);
    const bool faded = voices_.empty();
    SDL_UnlockAudioDevice(device_);
    if (faded) {
      SDL_PauseAudioDevice(device_, 1);
      running_ = false;
    }
    return;
  }
  playing_ = playing;
  SDL_LockAudioDevice(device_);
  if (playing) {
    // A loop still fading out finishes while a fresh one fades in.
    if (voices_.size() == kMostVoices) voices_.erase(voices_.begin());
    voices_.push_back({0, 0, std::max(1, kUnity / (kRate * kFadeInMs / 1000))});
  } else if (!voices_.empty()) {
    voices_.back().step = -std::max(1, kUnity / (kRate * kFadeOutMs / 1000));
  }
  SDL_UnlockAudioDevice(device_);
  if (playing && !running_) {
    SDL_PauseAudioDevice(device_, 0);
    running_ = true;
  }
}

// On the device's thread, under its lock.
void SpinSound::mix(void* self, Uint8* stream, int bytes) {
  auto& sound = *static_cast<SpinSound*>(self);
  auto* out = reinterpret_cast<std::int16_t*>(stream);
  const size_t frames = static_cast<size_t>(bytes) / (sizeof(std::int16_t) * kChannels);
  std::fill_n(out, frames * kChannels, std::int16_t{0});
  const std::vector<std::int16_t>& loop = sound.loop_;
  for (Voice& v : sound.voices_) {
    for (size_t f = 0; f < frames; ++f) {
      v.gain = std::clamp(v.gain + v.step, 0, kUnity);
      for (int c = 0; c < kChannels; ++c) {
        std::int16_t& s = out[f * kChannels + c];
        const std::int32_t sum = s + (loop[v.at + c] * v.gain >> 16);
        s = static_cast<std::int16_t>(std::clamp(sum, -32768, 32767));
      }
      v.at += kChannels;
      if (v.at == loop.size()) v.at = 0;
    }
  }
  // Voices faded out all the way go once the walk is over.
  std::erase_if(sound.voices_, [](const Voice& v) { return v.step < 0 && v.gain == 0; });
}

}  // namespace roleta
