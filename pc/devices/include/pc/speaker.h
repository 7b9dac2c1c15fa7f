// The PC's speaker: tones and the bell, to the host as they sound and kept
// on the run's clock for the WAV file written at the end.
#pragma once
#include <cstdint>
#include <string>

#include "pc/host.h"
#include "pc/sound.h"

namespace pc {

class Pacer;
class Tracer;

class Speaker {
 public:
  // who: the program, in messages.
  Speaker(Host& host, Pacer& pacer, Tracer& tracer, std::string who);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // The WAV file from now on: the descriptor (which it closes) and its
  // name for messages; -1: none.
  void Attach(int wavFd, std::string wavPath);

  void Tone(uint32_t hz);  // 0: silence
  void Beep();             // the bell
  // The machine halts (the host falls silent) and goes on (what played plays on).
  void Halt(bool halted) {
    if (tone_) host_.Tone(halted ? 0 : tone_);
  }
  // The run's end: silence, and the WAV file written and closed.
  void Finish();

 private:
  Host& host_;
  Pacer& pacer_;
  Tracer& tracer_;
  std::string who_;
  Sound sound_;
  uint32_t tone_ = 0;
  int wavFd_ = -1;
  std::string wavPath_;
};

extern Speaker* currentSpeaker;
// The speaker of this run's machine.
inline Speaker& TheSpeaker() { return *currentSpeaker; }

}  // namespace pc
