#include "pc/window/speaker.h"

#include <dlfcn.h>

#include <algorithm>

namespace pc {
namespace {

constexpr int kAudioRate = 44100;
constexpr int16_t kAmplitude = 6000;

// ALSA's library reports a missing sound card on standard error while SDL
// looks for a sound device; a run without one is meant to be silent, so its
// messages are turned off (the library is the one SDL loads, by the same name).
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsaErrors() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  static void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set != nullptr) set(&IgnoreAlsaError);
}

}  // namespace

void Speaker::Open() {
  QuietAlsaErrors();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  up_ = true;
  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;  // about 12 ms: a tone starts and stops in real time
  want.callback = &Speaker::Fill;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void Speaker::Close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (up_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  up_ = false;
}

void Speaker::Fill(void* user, Uint8* stream, int len) {
  auto* self = static_cast<Speaker*>(user);
  const uint32_t volume = self->muted_.load(std::memory_order_relaxed) ? 0 : self->volume_.load(std::memory_order_relaxed);
  SquareWave(reinterpret_cast<int16_t*>(stream), len / static_cast<int>(sizeof(int16_t)),
             self->hz_.load(std::memory_order_relaxed), volume, self->phase_);
}

void SquareWave(int16_t* out, int n, uint32_t hz, uint32_t volume, double& phase) {
  if (hz == 0 || hz >= kAudioRate / 2) {  // silence, or above what the device can play
    std::fill(out, out + n, int16_t{0});
    phase = 0;
    return;
  }
  // The phase runs on while muted, so that sound comes back in step.
  const auto level = static_cast<int16_t>(kAmplitude * std::min<uint32_t>(volume, 100) / 100);
  const double step = static_cast<double>(hz) / kAudioRate;
  for (int i = 0; i < n; ++i) {
    out[i] = phase < 0.5 ? level : static_cast<int16_t>(-level);
    phase += step;
    if (phase >= 1.0) phase -= 1.0;
  }
}

}  // namespace pc
