// The headless host: no window, no live keyboard, a virtual clock that only
// delays advance, and a silent speaker (the WAV file records it). With a
// recorder, the video follows the virtual clock: whatever the screen shows
// when time passes is what the frames of that time show.
#include <iostream>

#include "pc/host.h"
#include "pc/recorder.h"

namespace pc {

namespace {

class HeadlessHost final : public Host {
 public:
  explicit HeadlessHost(std::string programName) : programName_(std::move(programName)) {}

  // The screen handed over is the machine's own, the same every time.
  void Present(const Screen& screen) override { screen_ = &screen; }
  uint64_t Ticks() override { return now_; }
  void Sleep(uint32_t ms) override {
    if (video_ && screen_) video_->Advance(now_ + ms, *screen_);
    now_ += ms;
  }
  bool NextKey(Key&) override { return false; }
  void Tone(uint32_t hz) override {
    if (video_) video_->Tone(now_, hz);
  }
  void Title(const std::string&) override {}
  bool Closed() override { return false; }
  bool HasLiveKeyboard() const override { return false; }
  bool ShowsTime() const override { return video_ != nullptr; }
  void ScriptKeyAtWait() override {
    if (video_) Sleep(Recorder::kKeyHoldMs);
  }
  bool RecordRun(std::unique_ptr<Recorder>& video, const std::string&) override {
    video_ = std::move(video);
    return true;
  }
  void End() override {
    if (!video_ || !screen_) return;
    std::string error;
    if (!video_->Close(now_, *screen_, error)) std::cerr << programName_ << ": PC_VIDEO: " << error << "\n";
    video_.reset();
  }

 private:
  uint64_t now_ = 0;
  const Screen* screen_ = nullptr;
  std::unique_ptr<Recorder> video_;
  std::string programName_;
};

}  // namespace

std::unique_ptr<Host> MakeHeadlessHost(const std::string& programName) {
  return std::make_unique<HeadlessHost>(programName);
}

}  // namespace pc
