// The SDL2 window host: the window is the monitor, the host keyboard the
// keyboard, the default sound device the speaker, and time is real.
//
// All of SDL lives on one thread of its own (window, renderer, events,
// audio set-up). The program's thread only hands it a copy of the screen,
// at most once a display frame and only when something changed, so that a
// program drawing pixel by pixel is not slowed down by showing it.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "pc/host.h"
#include "pc/render.h"
#include "pc/window/keymap.h"
#include "pc/window/layout.h"
#include "pc/window/window_stats.h"

namespace pc {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBlinkMs = 228;         // VGA text cursor: 16 of 70 frames a second on, 16 off
constexpr int kMessageMs = 2500;      // how long a message stays in the title
constexpr size_t kMaxQueuedKeys = 256;  // a safety net; the machine drains them at every poll
constexpr int kAudioRate = 44100;
constexpr int16_t kAmplitude = 6000;

std::atomic<uint64_t> framesShown{0};

// --- what a frame is made of ---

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

// ALSA's library reports a missing sound card on standard error while SDL
// looks for a sound device; a run without one is meant to be silent, so its
// messages are turned off (the library is the one SDL loads, by the same name).
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsaErrors() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  static void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set != nullptr) set(&IgnoreAlsaError);
}

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0;
}

// A graphical display is named (SDL asked for a driver of its own is let try it).
bool DisplayNamed() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("SDL_VIDEODRIVER"); }

// SDL tries only the drivers for the displays named, so that a display that
// cannot be reached does not make other drivers print messages of their own.
void ChooseVideoDrivers() {
  if (Set("SDL_VIDEODRIVER")) return;
  if (Set("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, Set("DISPLAY") ? "wayland,x11" : "wayland");
  else if (Set("DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
}

bool RealVideoDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "dummy") != 0 &&
         std::strcmp(driver, "offscreen") != 0;
}

std::string OneLine(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  std::replace(s.begin(), s.end(), '\r', ' ');
  return s;
}

// quarvel-<program>-<n>.png in the current directory, the first n not taken.
std::string ScreenshotName(const std::string& program) {
  std::string name;
  for (char c : program)
    name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  for (int n = 1;; ++n) {
    std::string file = "quarvel-" + name + "-" + std::to_string(n) + ".png";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !ec) return file;
    if (n > 100000) return file;
  }
}

class WindowHost final : public Host {
 public:
  explicit WindowHost(std::string title) : baseTitle_(std::move(title)), start_(Clock::now()) {}

  ~WindowHost() override {
    stop_ = true;
    Wake();
    if (thread_.joinable()) thread_.join();
  }

  // Starts the window's thread and waits until the window is open or failed.
  bool Open(std::string& error) {
    std::promise<std::string> started;
    auto result = started.get_future();
    thread_ = std::thread([this, &started] { Run(started); });
    error = result.get();
    if (error.empty()) return true;
    thread_.join();
    return false;
  }

  void Present(const Screen& screen) override {
    const auto now = Clock::now();
    if (now < nextFrame_) return;
    // Frames keep the display's cadence; after a pause the cadence starts anew.
    const auto frame = std::chrono::nanoseconds(frameNs_.load(std::memory_order_relaxed));
    nextFrame_ += frame;
    if (nextFrame_ <= now) nextFrame_ = now + frame;
    if (SameFrame(screen, sent_)) return;
    CopyFrame(screen, sent_);
    bool wake;
    {
      std::lock_guard lock(frameMutex_);
      CopyFrame(sent_, pending_);
      wake = !pendingNew_;
      pendingNew_ = true;
    }
    if (wake) Wake();
  }

  uint64_t Ticks() override {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
  }

  // The window's thread keeps the window responsive meanwhile.
  void Sleep(uint32_t ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

  bool NextKey(HostKey& key) override {
    if (queuedKeys_.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard lock(keyMutex_);
    if (keys_.empty()) return false;
    key = keys_.front();
    keys_.pop_front();
    queuedKeys_.store(keys_.size(), std::memory_order_release);
    return true;
  }

  void Tone(uint32_t hz) override { toneHz_.store(hz, std::memory_order_relaxed); }

  void Title(const std::string& title) override {
    {
      std::lock_guard lock(titleMutex_);
      baseTitle_ = title;
      titleChanged_ = true;
    }
    Wake();
  }

  bool Closed() override { return closed_.load(std::memory_order_acquire); }
  bool HasLiveKeyboard() const override { return true; }

 private:
  // --- the window's thread ---

  void Run(std::promise<std::string>& started) {
    std::string error = Init();
    if (!error.empty()) {
      Shutdown();
      started.set_value(error);
      return;
    }
    started.set_value("");
    Loop();
    Shutdown();
  }

  std::string Init() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C in the terminal is the machine's
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (!DisplayNamed())
      return "PC_DISPLAY=window: no display can be opened (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    ChooseVideoDrivers();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      return OneLine(std::string("PC_DISPLAY=window: no display can be opened (") +
                     SDL_GetError() + ")");
    videoUp_ = true;
    if (!RealVideoDriver())
      return "PC_DISPLAY=window: no display can be opened (SDL has only the video driver \"" +
             std::string(SDL_GetCurrentVideoDriver()) + "\")";

    int w = 1024, h = 768;  // mode 38h at one screen pixel per PC pixel
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
      double fit = std::min((usable.w - 32) / 1024.0, (usable.h - 64) / 768.0);
      if (fit < 1.0) {
        w = std::max(320, static_cast<int>(1024 * fit));
        h = w * 3 / 4;
      }
    }
    std::string title;
    {
      std::lock_guard lock(titleMutex_);
      title = baseTitle_;
      titleChanged_ = false;
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                               h, SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr)
      return OneLine(std::string("PC_DISPLAY=window: the window cannot be opened (") +
                     SDL_GetError() + ")");
    SDL_SetWindowMinimumSize(window_, 320, 240);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr)
      return OneLine(std::string("PC_DISPLAY=window: the window cannot be drawn (") +
                     SDL_GetError() + ")");

    SDL_DisplayMode dm;
    int hz = 60;
    if (SDL_GetWindowDisplayMode(window_, &dm) == 0 && dm.refresh_rate >= 20 &&
        dm.refresh_rate <= 500)
      hz = dm.refresh_rate;
    frameNs_ = 1'000'000'000LL / hz;

    wakeEvent_ = SDL_RegisterEvents(1);
    OpenAudio();
    SDL_StartTextInput();
    return "";
  }

  // The speaker. Without a sound device the run is silent and goes on.
  void OpenAudio() {
    QuietAlsaErrors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    audioUp_ = true;
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;  // about 12 ms: a tone starts and stops in real time
    want.callback = &WindowHost::AudioCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_ != 0) SDL_PauseAudioDevice(audio_, 0);
  }

  static void AudioCallback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<WindowHost*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const int n = len / static_cast<int>(sizeof(int16_t));
    const uint32_t hz = self->toneHz_.load(std::memory_order_relaxed);
    if (hz == 0 || hz >= kAudioRate / 2) {  // silence, or above what the device can play
      std::fill(out, out + n, int16_t{0});
      self->phase_ = 0;
      return;
    }
    const double step = static_cast<double>(hz) / kAudioRate;
    double phase = self->phase_;
    for (int i = 0; i < n; ++i) {
      out[i] = phase < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
      phase += step;
      if (phase >= 1.0) phase -= 1.0;
    }
    self->phase_ = phase;
  }

  void Loop() {
    bool dirty = true;
    bool blinkOn = true;
    auto nextBlink = Clock::now() + std::chrono::milliseconds(kBlinkMs);
    while (!stop_) {
      const auto now = Clock::now();
      int timeout = 100;
      if (shown_.IsText())
        timeout = static_cast<int>(std::clamp<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(nextBlink - now).count() + 1,
            1, 100));
      if (messageUntil_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*messageUntil_ - now);
        timeout = std::clamp(static_cast<int>(left.count()) + 1, 1, timeout);
      }
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, timeout)) {
        dirty |= Handle(e);
        while (SDL_PollEvent(&e)) dirty |= Handle(e);
      }
      if (stop_) break;
      {
        std::lock_guard lock(frameMutex_);
        if (pendingNew_) {
          std::swap(pending_, shown_);
          pendingNew_ = false;
          dirty = true;
        }
      }
      const auto after = Clock::now();
      if (after >= nextBlink) {
        blinkOn = !blinkOn;
        nextBlink = after + std::chrono::milliseconds(kBlinkMs);
        if (shown_.IsText()) dirty = true;
      }
      UpdateTitle(after);
      if (dirty) {
        Draw(shown_.IsText() && blinkOn);
        dirty = false;
      }
    }
  }

  // Handles one event; true when the window must be drawn again.
  bool Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        closed_.store(true, std::memory_order_release);
        return false;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed_.store(true, std::memory_order_release);
        return true;
      case SDL_KEYDOWN: {
        WindowKey k = MapKeyDown(e.key.keysym.sym, e.key.keysym.mod);
        switch (k.action) {
          case WindowKeyAction::Key: Queue(k.key); break;
          case WindowKeyAction::Screenshot:
            if (!e.key.repeat) Screenshot();
            break;
          case WindowKeyAction::ToggleFullscreen:
            if (!e.key.repeat) ToggleFullscreen();
            break;
          case WindowKeyAction::None: break;
        }
        return false;
      }
      case SDL_TEXTINPUT:
        for (const HostKey& k : MapTextInput(e.text.text, static_cast<uint16_t>(SDL_GetModState())))
          Queue(k);
        return false;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        DestroyTexture();
        return true;
      default:
        return false;
    }
  }

  void Queue(const HostKey& key) {
    std::lock_guard lock(keyMutex_);
    if (keys_.size() >= kMaxQueuedKeys) return;
    keys_.push_back(key);
    queuedKeys_.store(keys_.size(), std::memory_order_release);
  }

  void ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

  // The screen as the window shows it, unscaled, as shots are.
  void Screenshot() {
    std::string base;
    {
      std::lock_guard lock(titleMutex_);
      base = baseTitle_;
    }
    const std::string file = ScreenshotName(base);
    // Written under a temporary name, so that the file appears whole or not at all.
    const std::string part = file + ".part";
    bool ok = SavePng(RenderScreen(shown_), part);
    std::error_code ec;
    if (ok) std::filesystem::rename(part, file, ec);
    if (!ok || ec) {
      std::filesystem::remove(part, ec);
      ok = false;
    }
    ShowMessage(ok ? "saved " + file : "screenshot not saved: cannot write " + file);
  }

  void ShowMessage(const std::string& message) {
    message_ = message;
    messageUntil_ = Clock::now() + std::chrono::milliseconds(kMessageMs);
    std::lock_guard lock(titleMutex_);
    titleChanged_ = true;
  }

  void UpdateTitle(Clock::time_point now) {
    std::lock_guard lock(titleMutex_);
    if (messageUntil_ && now >= *messageUntil_) {
      messageUntil_.reset();
      titleChanged_ = true;
    }
    if (!titleChanged_) return;
    titleChanged_ = false;
    std::string title = messageUntil_ ? baseTitle_ + " - " + message_ : baseTitle_;
    SDL_SetWindowTitle(window_, title.c_str());
  }

  void Draw(bool cursor) {
    const Image image = RenderScreen(shown_, cursor);
    if (image.width <= 0 || image.height <= 0) return;
    if (texture_ == nullptr || textureW_ != image.width || textureH_ != image.height) {
      DestroyTexture();
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, image.width, image.height);
      if (texture_ == nullptr) return;
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
      textureW_ = image.width;
      textureH_ = image.height;
    }
    uint32_t lut[256];
    const size_t colours = std::max<size_t>(image.palette.size(), 1);
    for (size_t i = 0; i < 256; ++i) {
      Rgb6 c = i < image.palette.size() ? image.palette[i] : image.palette.empty()
                                                              ? Rgb6{}
                                                              : image.palette[i % colours];
      auto up = [](uint8_t v) -> uint32_t {
        v &= 63;
        return static_cast<uint32_t>(v * 4 + v / 16);
      };
      lut[i] = 0xFF000000u | up(c[0]) << 16 | up(c[1]) << 8 | up(c[2]);
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < image.height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                              static_cast<ptrdiff_t>(y) * pitch);
      const uint8_t* src = image.index.data() + static_cast<size_t>(y) * image.width;
      for (int x = 0; x < image.width; ++x) row[x] = lut[src[x]];
    }
    SDL_UnlockTexture(texture_);

    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    const ViewRect view = Fit4By3(outW, outH);
    const SDL_Rect dest{view.x, view.y, view.w, view.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
    framesShown.fetch_add(1, std::memory_order_relaxed);
  }

  void DestroyTexture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    textureW_ = textureH_ = 0;
  }

  void Shutdown() {
    wakeEvent_ = 0;
    if (audio_ != 0) SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    DestroyTexture();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (audioUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    audioUp_ = videoUp_ = false;
    SDL_Quit();
  }

  // Wakes the window's thread from its wait for events.
  void Wake() {
    if (wakeEvent_ == static_cast<uint32_t>(-1) || wakeEvent_ == 0) return;
    SDL_Event e{};
    e.type = wakeEvent_;
    SDL_PushEvent(&e);
  }

  // Program thread.
  Screen sent_;                    // the last frame handed over
  Clock::time_point nextFrame_{};  // no frame before this

  // Shared.
  std::mutex frameMutex_;
  Screen pending_;
  bool pendingNew_ = false;
  std::atomic<int64_t> frameNs_{1'000'000'000LL / 60};
  std::mutex keyMutex_;
  std::deque<HostKey> keys_;
  std::atomic<size_t> queuedKeys_{0};
  std::atomic<uint32_t> toneHz_{0};
  std::atomic<bool> closed_{false};
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> wakeEvent_{0};
  std::mutex titleMutex_;
  std::string baseTitle_;
  bool titleChanged_ = false;  // under titleMutex_
  const Clock::time_point start_;

  // Window thread.
  std::thread thread_;
  Screen shown_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0, textureH_ = 0;
  SDL_AudioDeviceID audio_ = 0;
  double phase_ = 0;  // audio thread
  bool videoUp_ = false, audioUp_ = false;
  std::string message_;
  std::optional<Clock::time_point> messageUntil_;
};

}  // namespace

// The module's entry points, the only names it shows (see window_loader.cpp).
extern "C" __attribute__((visibility("default"))) Host* quarvel_window_open(const std::string& title,
                                                                           std::string& error) {
  auto host = std::make_unique<WindowHost>(title);
  if (!host->Open(error)) return nullptr;
  return host.release();
}

extern "C" __attribute__((visibility("default"))) bool quarvel_window_available() {
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) return false;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  ChooseVideoDrivers();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const bool real = RealVideoDriver();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
  return real;
}

extern "C" __attribute__((visibility("default"))) uint64_t quarvel_window_frames() {
  return framesShown.load(std::memory_order_relaxed);
}

}  // namespace pc
