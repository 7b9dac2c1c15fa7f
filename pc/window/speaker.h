// The PC speaker through the host's default sound device: a square wave of
// the tone's frequency. Without a sound device the run is silent and goes on.
#pragma once
#include <SDL.h>

#include <atomic>
#include <cstdint>

namespace pc {

class Speaker {
 public:
  // On the window's thread, after SDL's video is up.
  void Open();
  void Close();
  // From any thread: the tone to play from now on, 0 for silence.
  void Tone(uint32_t hz) { hz_.store(hz, std::memory_order_relaxed); }

 private:
  static void Fill(void* self, Uint8* stream, int len);

  std::atomic<uint32_t> hz_{0};
  double phase_ = 0;  // on SDL's audio thread
  SDL_AudioDeviceID device_ = 0;
  bool up_ = false;
};

}  // namespace pc
