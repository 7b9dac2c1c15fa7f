#include "pc/window/recording.h"

namespace pc {

uint64_t WindowRecording::Ms() const {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
}

bool WindowRecording::Start(const std::string& file, Scale scale, std::string& error) {
  auto video = Recorder::Create(file, scale, error);
  if (!video) return false;
  Start(std::move(video), file);
  return true;
}

void WindowRecording::Start(std::unique_ptr<Recorder> video, const std::string& file) {
  std::lock_guard lock(mutex_);
  video_ = std::move(video);
  active_.store(true, std::memory_order_release);
  start_ = Clock::now();
  file_ = file;
  if (hz_ != 0) video_->Tone(0, hz_);
}

bool WindowRecording::Stop(const Screen& shown, std::string& error) {
  std::unique_ptr<Recorder> video;
  uint64_t end;
  {
    std::lock_guard lock(mutex_);
    video = std::move(video_);
    active_.store(false, std::memory_order_release);
    end = Ms();
  }
  return !video || video->Close(end, shown, error);
}

void WindowRecording::Frames(const Screen& shown, bool cursor) {
  std::lock_guard lock(mutex_);
  if (video_) video_->Advance(Ms(), shown, cursor);
}

void WindowRecording::Tone(uint32_t hz) {
  std::lock_guard lock(mutex_);
  hz_ = hz;
  if (video_) video_->Tone(Ms(), hz);
}

}  // namespace pc
