// The window's video (PC_VIDEO for the whole run, Ctrl+Alt+F5 on and off):
// frames at 60 a second of real time, taken on the window's thread, and the
// speaker's tones as the program's thread plays them.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "pc/monitor.h"
#include "pc/recorder.h"

namespace pc {

class WindowRecording {
 public:
  using Clock = std::chrono::steady_clock;

  // Window's thread (or before it starts): starts recording into file.
  bool Start(const std::string& file, Scale scale, std::string& error);
  // Any thread: starts recording into video (the whole run's, PC_VIDEO).
  void Start(std::unique_ptr<Recorder> video, const std::string& file);
  // Window's thread: ends the recording with shown as its last picture.
  bool Stop(const Screen& shown, std::string& error);
  // Window's thread: the frames due by now show shown.
  void Frames(const Screen& shown, bool cursor);
  // Program's thread: the speaker plays hz from now on.
  void Tone(uint32_t hz);
  // Window's thread: whether it records, and into which file.
  bool active() const { return active_.load(std::memory_order_acquire); }
  const std::string& file() const { return file_; }

 private:
  uint64_t Ms() const;

  std::mutex mutex_;  // the video and its start, against the program's thread
  std::unique_ptr<Recorder> video_;
  std::atomic<bool> active_{false};
  Clock::time_point start_{};
  uint32_t hz_ = 0;  // the tone playing, for a recording started during it
  std::string file_;
};

}  // namespace pc
