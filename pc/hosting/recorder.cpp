#include "pc/recorder.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/modules.h"
#include "pc/monitor.h"
#include "pc/render.h"
#include "pc/video_module.h"

namespace pc {
namespace {

constexpr int16_t kAmplitude = 8000;
constexpr size_t kMaxJobs = 16;  // frames waiting for the encoder before the run waits for it

struct VideoModule {
  std::string error;
  QuarvelVideoOpen open = nullptr;
  QuarvelVideoFrame frame = nullptr;
  QuarvelVideoSound sound = nullptr;
  QuarvelVideoClose close = nullptr;
};

const VideoModule& Module() {
  static const VideoModule m = [] {
    VideoModule v;
    const std::string name = QUARVEL_VIDEO_MODULE;
    void* handle = LoadModule(name, v.error);
    if (handle == nullptr) return v;
    v.open = reinterpret_cast<QuarvelVideoOpen>(dlsym(handle, "quarvel_video_open"));
    v.frame = reinterpret_cast<QuarvelVideoFrame>(dlsym(handle, "quarvel_video_frame"));
    v.sound = reinterpret_cast<QuarvelVideoSound>(dlsym(handle, "quarvel_video_sound"));
    v.close = reinterpret_cast<QuarvelVideoClose>(dlsym(handle, "quarvel_video_close"));
    if (!v.open || !v.frame || !v.sound || !v.close) {
      v.error = name + " lacks its entry points";
      v.open = nullptr;
    }
    return v;
  }();
  return m;
}

// Frames that start before ms: frame n starts at n / 60 s.
int64_t FramesBefore(uint64_t ms) { return static_cast<int64_t>((ms * Recorder::kFps + 999) / 1000); }

}  // namespace

std::unique_ptr<Recorder> Recorder::Open(int fd, const std::string& name, Scale scale, std::string& error) {
  const VideoModule& m = Module();
  if (m.open == nullptr) {
    error = "cannot record: the video module cannot be loaded: " + m.error;
    if (m.error.ends_with(" is not installed")) error += " (the package quarvel-video has it)";
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<Recorder> r(new Recorder);
  char message[512] = {};
  const bool mp4 = name.size() > 4 && name.compare(name.size() - 4, 4, ".mp4") == 0;
  r->video_ = m.open(fd, mp4 ? 1 : 0, kWidth, kHeight, kFps, &r->rate_, message, sizeof message);
  if (r->video_ == nullptr) {
    error = "cannot record \"" + name + "\": " + message;
    ::close(fd);
    return nullptr;
  }
  r->fd_ = fd;
  r->scale_ = scale;
  r->worker_ = std::thread([p = r.get()] { p->Work(); });
  return r;
}

std::unique_ptr<Recorder> Recorder::Create(const std::string& path, Scale scale, std::string& error) {
  // A new name, or a regular file: never a link, a FIFO or a device.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
    error = "cannot record \"" + path + "\": " + (fd < 0 || errno != 0 ? std::strerror(errno) : "not a regular file");
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return Open(fd, path, scale, error);
}

Recorder::~Recorder() {
  std::string ignored;
  Finish(ignored);
}

void Recorder::Tone(uint64_t atMs, uint32_t hz) {
  std::lock_guard lock(toneMutex_);
  changes_.push_back({atMs, hz});
}

void Recorder::SoundUntil(uint64_t ms) {
  const uint64_t end = ms * static_cast<uint64_t>(rate_) / 1000;
  if (end <= samplesDone_) return;
  std::vector<Change> changes;
  {
    std::lock_guard lock(toneMutex_);
    size_t n = 0;
    while (n < changes_.size() && changes_[n].atMs <= ms) ++n;
    changes.assign(changes_.begin(), changes_.begin() + static_cast<long>(n));
    changes_.erase(changes_.begin(), changes_.begin() + static_cast<long>(n));
  }
  Job job;
  job.sound.resize(static_cast<size_t>(end - samplesDone_));
  size_t next = 0;
  for (uint64_t s = samplesDone_; s < end; ++s) {
    // Changes take effect at the sample where their millisecond begins.
    while (next < changes.size() && changes[next].atMs * static_cast<uint64_t>(rate_) / 1000 <= s) {
      if (changes[next].hz != playing_) phase_ = 0;
      playing_ = changes[next++].hz;
    }
    int16_t v = 0;
    if (playing_ != 0 && playing_ < static_cast<uint32_t>(rate_ / 2)) {
      v = phase_ < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
      phase_ += static_cast<double>(playing_) / rate_;
      if (phase_ >= 1.0) phase_ -= 1.0;
    }
    job.sound[static_cast<size_t>(s - samplesDone_)] = v;
  }
  while (next < changes.size()) playing_ = changes[next++].hz;
  samplesDone_ = end;
  Push(std::move(job));
}

void Recorder::Advance(uint64_t ms, const Screen& screen, bool cursor) {
  if (closed_) return;
  const int64_t due = FramesBefore(ms);
  if (due > framesDue_) {
    auto pixels = std::make_shared<std::vector<uint32_t>>(static_cast<size_t>(kWidth) * kHeight);
    const ViewRect view = Fit4By3(kWidth, kHeight);
    DrawScaled(RenderScreen(screen, cursor), scale_, view.w, view.h, pixels->data(), kWidth);
    Job job;
    job.frame = std::move(pixels);
    job.repeat = static_cast<int>(due - framesDue_);
    framesDue_ = due;
    Push(std::move(job));
  }
  SoundUntil(ms);
}

void Recorder::Push(Job job) {
  std::unique_lock lock(jobMutex_);
  jobTaken_.wait(lock, [&] { return jobs_.size() < kMaxJobs || failed_; });
  if (failed_) return;  // given up: nothing more is encoded
  jobs_.push_back(std::move(job));
  jobReady_.notify_one();
}

void Recorder::Work() {
  const VideoModule& m = Module();
  for (;;) {
    Job job;
    {
      std::unique_lock lock(jobMutex_);
      jobReady_.wait(lock, [&] { return !jobs_.empty() || stop_; });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    jobTaken_.notify_one();
    const int ok = job.frame ? m.frame(video_, job.frame->data(), job.repeat)
                             : m.sound(video_, job.sound.data(), static_cast<int>(job.sound.size()));
    if (!ok) {
      std::lock_guard lock(jobMutex_);
      failed_ = true;
      jobs_.clear();
      jobTaken_.notify_all();
    }
  }
}

bool Recorder::Close(uint64_t endMs, const Screen& screen, std::string& error) {
  if (closed_) return true;
  // The end picture shows in one frame at least.
  Advance(std::max<uint64_t>(endMs, static_cast<uint64_t>(framesDue_) * 1000 / kFps + 1), screen);
  return Finish(error);
}

bool Recorder::Finish(std::string& error) {
  if (closed_ || video_ == nullptr) return true;
  closed_ = true;
  {
    std::lock_guard lock(jobMutex_);
    stop_ = true;
  }
  jobReady_.notify_one();
  worker_.join();
  char message[512] = {};
  bool ok = Module().close(video_, message, sizeof message) != 0;
  video_ = nullptr;
  if (::close(fd_) != 0 && ok) {
    std::snprintf(message, sizeof message, "cannot finish the video file (%s)", std::strerror(errno));
    ok = false;
  }
  fd_ = -1;
  if (!ok) error = message;
  return ok;
}

}  // namespace pc
