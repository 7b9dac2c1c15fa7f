// The PC speaker through the host's default sound device: a square wave of
// the tone's frequency, at the window's volume (PC_VOLUME), which a mute key
// turns off and on. Without a sound device the run is silent and goes on.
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
  // Loudness 0 to 100 (more is 100).
  void SetVolume(uint32_t volume) { volume_.store(volume, std::memory_order_relaxed); }
  // Mutes or unmutes (on the window's thread); returns whether it is muted now.
  bool ToggleMute() {
    const bool muted = !muted_.load(std::memory_order_relaxed);
    muted_.store(muted, std::memory_order_relaxed);
    return muted;
  }

 private:
  static void Fill(void* self, Uint8* stream, int len);

  std::atomic<uint32_t> hz_{0};
  std::atomic<uint32_t> volume_{100};
  std::atomic<bool> muted_{false};
  double phase_ = 0;  // on SDL's audio thread
  SDL_AudioDeviceID device_ = 0;
  bool up_ = false;
};

// n samples of a square wave of hz at 44.1 kHz, at volume (0 to 100) of
// the speaker's full level, continuing from phase (0 to 1, updated). hz 0,
// or too high for the rate, is silence, and starts the next tone afresh.
void SquareWave(int16_t* out, int n, uint32_t hz, uint32_t volume, double& phase);

}  // namespace pc
