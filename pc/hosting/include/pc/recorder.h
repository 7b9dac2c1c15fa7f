// A video of what the monitor shows: 60 frames a second of the 4:3 picture,
// scaled as the window scales it, and the speaker's sound, on a clock the
// host gives (virtual when headless, real in a window). FFmpeg does the
// encoding, in the video module, loaded by the first recording.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pc/monitor.h"
#include "pc/screen.h"

struct QuarvelVideo;

namespace pc {

class Recorder {
 public:
  static constexpr int kWidth = 1024;  // frames of 1024 x 768: mode 38h pixel for pixel
  static constexpr int kHeight = 768;
  static constexpr int kFps = 60;
  // How long the picture holds when a key script types a key at a wait.
  static constexpr uint32_t kKeyHoldMs = 1000;

  // Records into fd, an empty regular file open for writing, which it then
  // owns; name (ending .webm or .mp4) chooses the format and names the file
  // in messages. Writes nothing until the first frame; null with one line in
  // error when it cannot record.
  static std::unique_ptr<Recorder> Open(int fd, const std::string& name, Scale scale, std::string& error);
  // Records into path, made anew (a new name or a regular file, emptied).
  static std::unique_ptr<Recorder> Create(const std::string& path, Scale scale, std::string& error);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // From atMs on the speaker plays hz (0: silence). From any thread.
  void Tone(uint64_t atMs, uint32_t hz);
  // The clock reached ms with screen on the monitor: the frames due before
  // ms show it. From one thread at a time.
  void Advance(uint64_t ms, const Screen& screen, bool cursor = false);
  // Records up to endMs (the last picture in one frame at least) and
  // finishes the file; false with one line in error when it failed.
  bool Close(uint64_t endMs, const Screen& screen, std::string& error);

 private:
  struct Job {
    std::shared_ptr<const std::vector<uint32_t>> frame;  // null: sound
    int repeat = 0;
    std::vector<int16_t> sound;
  };
  struct Change {
    uint64_t atMs;
    uint32_t hz;
  };

  Recorder() = default;
  void Push(Job job);
  void Work();
  void SoundUntil(uint64_t ms);
  bool Finish(std::string& error);

  QuarvelVideo* video_ = nullptr;
  int fd_ = -1;
  Scale scale_ = Scale::Sharp;
  int rate_ = 48000;
  int64_t framesDue_ = 0;  // frames handed to the encoder
  uint64_t samplesDone_ = 0;
  double phase_ = 0;
  uint32_t playing_ = 0;
  bool closed_ = false;

  std::mutex toneMutex_;
  std::vector<Change> changes_;  // not yet turned into samples

  std::mutex jobMutex_;
  std::condition_variable jobReady_, jobTaken_;
  std::deque<Job> jobs_;
  bool stop_ = false;
  bool failed_ = false;
  std::thread worker_;
};


}  // namespace pc
