// Pacing of colour-register uploads in a window: each upload takes a fixed
// time, so that a run of uploads (a palette rotation) plays at the speed it
// had on the real adapter. The slots are counted from the start of the run,
// so late wake-ups are made up by the next sleeps instead of adding up.
#pragma once
#include <cstdint>

namespace pc {

class UploadPacer {
 public:
  // An upload happens at nowMs; returns how long to wait until its slot ends.
  // A program that fell behind by more than one slot (it waited for a key,
  // computed, or this is its first upload) starts a new run at nowMs rather
  // than rushing through the slots it missed.
  uint32_t SleepFor(uint64_t nowMs, uint32_t uploadMs) {
    if (uploadMs == 0) {
      due_ = nowMs;
      return 0;
    }
    if (due_ + uploadMs < nowMs) due_ = nowMs;
    due_ += uploadMs;
    return due_ > nowMs ? static_cast<uint32_t>(due_ - nowMs) : 0;
  }

 private:
  uint64_t due_ = 0;  // end of the last upload's slot
};

}  // namespace pc
