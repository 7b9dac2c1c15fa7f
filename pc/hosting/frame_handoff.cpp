#include "pc/frame_handoff.h"

#include <cstring>
#include <utility>

namespace pc {
namespace {

size_t PixelCount(const Screen& s) {
  return s.IsGraphics() ? static_cast<size_t>(s.width) * static_cast<size_t>(s.height) : 0;
}

bool SameFrame(const Screen& a, const Screen& b) {
  if (a.mode != b.mode || a.width != b.width || a.height != b.height) return false;
  if (a.IsText()) return a.text == b.text && a.cursorX == b.cursorX && a.cursorY == b.cursorY;
  if (a.mode == kMode38h && a.dac != b.dac) return false;
  return std::memcmp(a.pixels.data(), b.pixels.data(), PixelCount(a)) == 0;
}

// Copies what shows on the monitor (the pixels of a graphics mode only as far
// as the mode has them).
void CopyFrame(const Screen& from, Screen& to) {
  to.mode = from.mode;
  to.width = from.width;
  to.height = from.height;
  to.dac = from.dac;
  to.text = from.text;
  to.cursorX = from.cursorX;
  to.cursorY = from.cursorY;
  to.pixels.resize(from.pixels.size());
  std::memcpy(to.pixels.data(), from.pixels.data(), PixelCount(from));
}

}  // namespace

bool FrameHandoff::Offer(const Screen& screen, Clock::time_point now) {
  if (now < nextFrame_) return false;
  // Frames keep the display's cadence; after a pause the cadence starts anew.
  const auto frame = std::chrono::nanoseconds(frameNs_.load(std::memory_order_relaxed));
  nextFrame_ += frame;
  if (nextFrame_ <= now) nextFrame_ = now + frame;
  if (SameFrame(screen, sent_)) return false;
  CopyFrame(screen, sent_);
  std::lock_guard lock(mutex_);
  CopyFrame(sent_, pending_);
  const bool wake = !pendingNew_;
  pendingNew_ = true;
  return wake;
}

bool FrameHandoff::Take(Screen& shown) {
  std::lock_guard lock(mutex_);
  if (!pendingNew_) return false;
  std::swap(pending_, shown);
  pendingNew_ = false;
  return true;
}

}  // namespace pc
