#include "pc/speaker.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "pc/io.h"
#include "pc/pacer.h"
#include "pc/tracer.h"

namespace pc {

Speaker* currentSpeaker = nullptr;

namespace {

constexpr uint32_t kBeepHz = 800;
constexpr uint32_t kBeepMs = 100;

}  // namespace

Speaker::Speaker(Host& host, Pacer& pacer, Tracer& tracer, std::string who)
    : host_(host), pacer_(pacer), tracer_(tracer), who_(std::move(who)) {}

Speaker::~Speaker() {
  if (wavFd_ >= 0) io::Close(wavFd_);
}

void Speaker::Attach(int wavFd, std::string wavPath) {
  wavFd_ = wavFd;
  wavPath_ = std::move(wavPath);
}

void Speaker::Tone(uint32_t hz) {
  pacer_.Settle();
  if (hz) tracer_.Event("tone ", hz); else tracer_.Event("nosound");
  sound_.Tone(pacer_.SoundMs(), hz);
  host_.Tone(hz);
  tone_ = hz;
}

void Speaker::Beep() {
  pacer_.Settle();
  tracer_.Line("beep");
  uint32_t before = tone_;
  sound_.Tone(pacer_.SoundMs(), kBeepHz);
  host_.Tone(kBeepHz);
  host_.Sleep(kBeepMs);
  sound_.Tone(pacer_.SoundMs(), before);
  host_.Tone(before);
}

void Speaker::Finish() {
  if (tone_) host_.Tone(0);
  if (wavFd_ < 0) return;
  const Sound::Written w = sound_.WriteTo(wavFd_, pacer_.SoundMs());
  const int closeError = io::Close(wavFd_) == 0 ? 0 : errno;
  wavFd_ = -1;
  const std::string what = who_ + ": PC_WAV: \"" + wavPath_ + "\": ";
  const std::string held = std::to_string(w.samples / 44100) + " s of sound";
  if (w.cut)
    std::cerr << what << "the sound is longer than a WAV file holds; its first " << held << " are written\n";
  else if (!w.ok || closeError)
    std::cerr << what << "cannot write (" << std::strerror(w.ok ? closeError : w.error) << "); "
              << (w.samples ? "its first " + held + " are written" : "it holds no whole sound") << "\n";
}

}  // namespace pc
