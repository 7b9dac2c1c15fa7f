// Frames from the program's thread to the window's: at most one a display
// frame, and only when what the monitor shows changed, so that a program
// drawing pixel by pixel is not slowed down by showing it.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "pc/screen.h"

namespace pc {

class FrameHandoff {
 public:
  using Clock = std::chrono::steady_clock;

  // Program's thread: hands screen over when a frame is due and it changed.
  // True when the window's thread must be woken to take it.
  bool Offer(const Screen& screen, Clock::time_point now);
  // Window's thread: the newest frame into shown, if one came since.
  bool Take(Screen& shown);
  void SetFrameRate(int hz) { frameNs_.store(1'000'000'000LL / hz, std::memory_order_relaxed); }

 private:
  // Program's thread.
  Screen sent_;                    // the last frame handed over
  Clock::time_point nextFrame_{};  // no frame before this
  // Shared.
  std::mutex mutex_;
  Screen pending_;
  bool pendingNew_ = false;
  std::atomic<int64_t> frameNs_{1'000'000'000LL / 60};
};

}  // namespace pc
