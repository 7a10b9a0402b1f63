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
  std::cerr << "roleta: no sound device";
  if (why != nullptr && *why != '\0') std::cerr << " (" << why << ")";
  std::cerr << "; playing silently\n";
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

SpinSound::SpinSound(const std::string& wavFile, WhenSilent whenSilent) : whenSilent_(whenSilent) {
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
  // Opened once here, so that a game with no sound device says so as it starts.
  device_ = openDevice();
  if (device_ == 0) {
    noSound(SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  available_ = true;
  // The keeper closes it at once: nothing plays before a spin. Until then it runs, so that a
  // spin that comes first (a script's) is heard and its stop fades out.
  if (whenSilent_ == WhenSilent::Close) {
    SDL_PauseAudioDevice(device_, 0);
    keeper_ = std::thread(&SpinSound::keepDevice, this);
  }
}

SpinSound::~SpinSound() {
  if (!available_) return;
  if (keeper_.joinable()) {
    {
      std::lock_guard lock(deviceLock_);
      quit_ = true;
    }
    deviceAsked_.notify_one();
    keeper_.join();
  }
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SDL_AudioDeviceID SpinSound::openDevice() {
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = kBuffer;
  want.callback = &SpinSound::mix;
  want.userdata = this;
  // SDL converts to whatever the device takes.
  return SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
}

bool SpinSound::deviceOpen() const {
  std::lock_guard lock(deviceLock_);
  return device_ != 0;
}

void SpinSound::keepDevice() {
  std::unique_lock lock(deviceLock_);
  for (;;) {
    deviceAsked_.wait(lock, [this] { return quit_ || wantOpen_ != (device_ != 0); });
    if (quit_) return;
    // Opening and closing wait on the sound system and on SDL's thread: done unlocked, so
    // that update() never waits for them.
    SDL_AudioDeviceID device = device_;
    const bool opening = device == 0;
    lock.unlock();
    if (opening) {
      device = openDevice();
      if (device != 0) SDL_PauseAudioDevice(device, 0);
    } else {
      SDL_CloseAudioDevice(device);
      device = 0;
    }
    lock.lock();
    device_ = device;
    // A spin that began while the device closed has it opened again, round the loop.
    if (opening && wantOpen_ && device_ == 0) {
      // Gone since the start (unplugged): silent until the next spin tries again.
      if (!saidFailed_) noSound(SDL_GetError());
      saidFailed_ = true;
      wantOpen_ = false;
      // Nothing mixes them now: they are gone as if faded.
      std::lock_guard voices(voicesLock_);
      voices_.clear();
    }
  }
}

void SpinSound::run(bool on) {
  running_ = on;
  if (whenSilent_ == WhenSilent::Pause) {
    SDL_PauseAudioDevice(device_, on ? 0 : 1);
    return;
  }
  {
    std::lock_guard lock(deviceLock_);
    wantOpen_ = on;
  }
  deviceAsked_.notify_one();
}

void SpinSound::update(bool playing) {
  if (!available_) return;
  if (playing == playing_) {
    if (playing_ || !running_) return;
    bool faded = false;
    {
      std::lock_guard lock(voicesLock_);
      faded = voices_.empty();
    }
    if (faded) run(false);
    return;
  }
  playing_ = playing;
  {
    std::lock_guard lock(voicesLock_);
    if (playing) {
      // A loop still fading out finishes while a fresh one fades in.
      if (voices_.size() == kMostVoices) voices_.erase(voices_.begin());
      voices_.push_back({0, 0, std::max(1, kUnity / (kRate * kFadeInMs / 1000))});
    } else if (!voices_.empty()) {
      voices_.back().step = -std::max(1, kUnity / (kRate * kFadeOutMs / 1000));
    }
  }
  if (playing && !running_) run(true);
}

// On the device's thread.
void SpinSound::mix(void* self, Uint8* stream, int bytes) {
  auto& sound = *static_cast<SpinSound*>(self);
  std::lock_guard lock(sound.voicesLock_);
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
