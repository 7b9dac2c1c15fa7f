// The SDL2 window host: the window is the monitor, the host keyboard the
// keyboard, the default sound device the speaker, and time is real.
//
// All of SDL lives on one thread of its own (window, renderer, events,
// audio set-up). The program's thread only hands it a copy of the screen
// (see FrameHandoff). A recording takes its frames on the window's thread
// too, at 60 a second of real time.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pc/host.h"
#include "pc/monitor.h"
#include "pc/recorder.h"
#include "pc/render.h"
#include "pc/window/capture.h"
#include "pc/window/identity.h"
#include "pc/frame_handoff.h"
#include "pc/window/keymap.h"
#include "pc/window/recording.h"
#include "pc/window/speaker.h"
#include "pc/window/title.h"
#include "pc/window_module.h"

namespace pc {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMessageMs = 2500;      // how long a message stays in the title
constexpr int kNoticeMs = 6000;       // how long the run's notices (a file not there) stay
constexpr int kKeysHintMs = 6000;     // how long the window's keys stay in the title at the start
constexpr int kSizeNoteMs = 10000;    // how long the title says why the window opened smaller
constexpr const char* kKeysHint =
    "Ctrl+F1 shows the keys, Ctrl+F5 screenshot, Ctrl+Alt+F5 video, Alt+Enter full screen, "
    "Ctrl+F8 sound off/on, Ctrl+F11/F12 pace, Pause pauses";
constexpr size_t kMaxQueuedKeys = 256;  // a safety net; the machine drains them at every poll

std::atomic<uint64_t> framesShown{0};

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

struct Options {
  std::string title;
  Scale scale = Scale::Sharp;
  bool fullscreen = false;
  std::string captureDir;
  bool capture4By3 = false;
  uint32_t volume = 100;
  std::string help;  // the program's help text
  Speed speed = Speed::Max;  // the pace at the start
};

// Keys that only change the others: they neither hide the list of keys nor reach the PC.
bool IsModifier(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LALT: case SDLK_RALT:
    case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

class WindowHost final : public Host {
 public:
  explicit WindowHost(Options options)
      : options_(std::move(options)),
        baseTitle_(options_.title),
        start_(Clock::now()),
        keysList_(KeysOverlay(options_.title, options_.help)) {
    pace_ = options_.speed;
  }

  ~WindowHost() override {
    stop_ = true;
    Wake();
    if (thread_.joinable()) thread_.join();
  }

  // Records the whole run (PC_VIDEO) from now on.
  bool RecordRun(std::unique_ptr<Recorder>& video, const std::string& name) override {
    recording_.Start(std::move(video), name);
    return true;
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
    if (handoff_.Offer(screen, Clock::now())) Wake();
  }

  uint64_t Ticks() override {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
  }

  // The window's thread keeps the window responsive meanwhile.
  void Sleep(uint32_t ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

  bool NextKey(Key& key) override {
    if (queuedKeys_.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard lock(keyMutex_);
    if (keys_.empty()) return false;
    key = keys_.front();
    keys_.pop_front();
    queuedKeys_.store(keys_.size(), std::memory_order_release);
    return true;
  }

  void Tone(uint32_t hz) override {
    speaker_.Tone(hz);
    recording_.Tone(hz);
  }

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

  void PaceIs(Speed speed) override {
    {
      std::lock_guard lock(titleMutex_);
      pace_ = speed;
      titleChanged_ = true;
    }
    Wake();
  }

  bool PaceAsked(Speed& speed) override {
    if (!paceWanted_.load(std::memory_order_acquire)) return false;
    std::lock_guard lock(titleMutex_);
    paceWanted_.store(false, std::memory_order_release);
    if (!paceAsked_) return false;
    speed = pace_ = *paceAsked_;
    paceAsked_.reset();
    return true;
  }

  void Paused(bool paused) override {
    {
      std::lock_guard lock(titleMutex_);
      paused_ = paused;
      titleChanged_ = true;
    }
    Wake();
  }

  void Notice(const std::string& line) override {
    {
      std::lock_guard lock(titleMutex_);
      notices_.push_back(line);
      titleChanged_ = true;
    }
    Wake();
  }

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
    SDL_SetHint(SDL_HINT_APP_NAME, options_.title.c_str());  // the sound stream's and screen saver's name for it
    if (!DisplayNamed())
      return "PC_DISPLAY=window: no display can be opened (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    ChooseVideoDrivers();
    NameWindowClass(AppId(QUARVEL_ID_PREFIX, options_.title));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      return OneLine(std::string("PC_DISPLAY=window: no display can be opened (") +
                     SDL_GetError() + ")");
    videoUp_ = true;
    if (!RealVideoDriver())
      return "PC_DISPLAY=window: no display can be opened (SDL has only the video driver \"" +
             std::string(SDL_GetCurrentVideoDriver()) + "\")";

    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {};
    const OpeningSize size = ChooseOpeningSize(options_.scale, usable.w, usable.h);
    // The window's own keys, for a few seconds; first why it opened smaller.
    if (!size.note.empty() && !options_.fullscreen) ShowMessage(size.note + "; " + kKeysHint, kSizeNoteMs);
    else ShowMessage(kKeysHint, kKeysHintMs);
    const std::string title = TitleNow(Clock::now());
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
    if (window_ == nullptr)
      return OneLine(std::string("PC_DISPLAY=window: the window cannot be opened (") +
                     SDL_GetError() + ")");
    SDL_SetWindowMinimumSize(window_, 320, 240);
    SetProgramIcon(window_, options_.title);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr)
      return OneLine(std::string("PC_DISPLAY=window: the window cannot be drawn (") +
                     SDL_GetError() + ")");

    SDL_DisplayMode dm;
    if (SDL_GetWindowDisplayMode(window_, &dm) == 0 && dm.refresh_rate >= 20 && dm.refresh_rate <= 500)
      handoff_.SetFrameRate(dm.refresh_rate);

    wakeEvent_ = SDL_RegisterEvents(1);
    speaker_.SetVolume(options_.volume);
    speaker_.Open();
    SDL_StartTextInput();
    return "";
  }

  void Loop() {
    bool dirty = true;
    bool blinkOn = true;
    auto nextBlink = Clock::now() + std::chrono::milliseconds(kCursorBlinkMs);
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
      if (recording_.active()) timeout = std::min(timeout, 1000 / Recorder::kFps);
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, timeout)) {
        dirty |= Handle(e);
        while (SDL_PollEvent(&e)) dirty |= Handle(e);
      }
      if (stop_) break;
      dirty |= handoff_.Take(shown_);
      const auto after = Clock::now();
      if (after >= nextBlink) {
        blinkOn = !blinkOn;
        nextBlink = after + std::chrono::milliseconds(kCursorBlinkMs);
        if (shown_.IsText()) dirty = true;
      }
      recording_.Frames(shown_, shown_.IsText() && blinkOn);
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
        if (keysShown_) {
          // The list of keys is over the monitor: the next key hides it and
          // goes no further, nor does the text it types.
          if (e.key.repeat || IsModifier(e.key.keysym.sym)) return false;
          keysShown_ = false;
          swallowText_ = true;
          return true;
        }
        swallowText_ = false;
        WindowKey k = MapKeyDown(e.key.keysym.sym, e.key.keysym.mod);
        switch (k.action) {
          case WindowKeyAction::Key: Queue(k.key); break;
          case WindowKeyAction::Screenshot:
            if (!e.key.repeat) Screenshot();
            break;
          case WindowKeyAction::ToggleRecording:
            if (!e.key.repeat) ToggleRecording();
            break;
          case WindowKeyAction::ToggleFullscreen:
            if (!e.key.repeat) ToggleFullscreen();
            break;
          case WindowKeyAction::ToggleMute:
            if (!e.key.repeat) ShowMessage(speaker_.ToggleMute() ? "sound off (Ctrl+F8 turns it on)" : "sound on");
            break;
          case WindowKeyAction::ShowKeys:
            if (e.key.repeat) break;
            keysShown_ = true;
            return true;
          case WindowKeyAction::PaceSlower:
          case WindowKeyAction::PaceFaster:
            if (!e.key.repeat) StepPaceBy(k.action == WindowKeyAction::PaceFaster ? 1 : -1);
            break;
          case WindowKeyAction::None: break;
        }
        return false;
      }
      case SDL_KEYUP:
        swallowText_ = false;
        return false;
      case SDL_TEXTINPUT:
        if (swallowText_) return false;
        for (const Key& k : MapTextInput(e.text.text, static_cast<uint16_t>(SDL_GetModState())))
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

  void Queue(const Key& key) {
    std::lock_guard lock(keyMutex_);
    if (keys_.size() >= kMaxQueuedKeys) return;
    keys_.push_back(key);
    queuedKeys_.store(keys_.size(), std::memory_order_release);
  }

  // Ctrl+F11 and Ctrl+F12: the pace the machine takes at its next service.
  void StepPaceBy(int steps) {
    Speed from, to;
    {
      std::lock_guard lock(titleMutex_);
      from = paceAsked_.value_or(pace_);
      to = StepPace(from, steps);
      if (to != from) {
        paceAsked_ = to;
        paceWanted_.store(true, std::memory_order_release);
        titleChanged_ = true;
      }
    }
    if (to == from) ShowMessage(std::string(PaceName(to)) + (steps > 0 ? " is the fastest pace" : " is the slowest pace"));
  }

  void ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

  std::string Program() {
    std::lock_guard lock(titleMutex_);
    return baseTitle_;
  }

  // The screen as the window shows it, unscaled (or at 4:3), as shots are.
  void Screenshot() {
    const std::string file = CaptureName(options_.captureDir, Program(), "png");
    const bool ok = SaveScreenshot(shown_, options_.capture4By3, file);
    ShowMessage(ok ? "saved " + file : "screenshot not saved: cannot write " + file);
  }

  void ToggleRecording() {
    std::string error;
    if (recording_.active()) {
      const std::string file = recording_.file();
      ShowMessage(recording_.Stop(shown_, error) ? "saved " + file : "video not saved: " + error);
    } else if (recording_.Start(CaptureName(options_.captureDir, Program(), "webm"), options_.scale, error)) {
      recording_.Frames(shown_, false);
      std::lock_guard lock(titleMutex_);
      titleChanged_ = true;  // says so while it records
    } else {
      ShowMessage("cannot record: " + error);
    }
  }

  void ShowMessage(const std::string& message, int ms = kMessageMs) {
    messageIsNotice_ = false;
    message_ = message;
    messageUntil_ = Clock::now() + std::chrono::milliseconds(ms);
    std::lock_guard lock(titleMutex_);
    titleChanged_ = true;
  }

  std::string TitleNow(Clock::time_point now) {
    std::lock_guard lock(titleMutex_);
    if (messageUntil_ && now >= *messageUntil_) messageUntil_.reset(), messageIsNotice_ = false;
    titleChanged_ = false;
    return WindowTitle({baseTitle_, paceAsked_.value_or(pace_), paused_,
                        recording_.active() ? recording_.file() : std::string(),
                        messageUntil_ ? message_ : std::string()});
  }

  // The run's notices since the last look, in the title for a few seconds
  // (after those still shown).
  void TakeNotices() {
    std::vector<std::string> lines;
    {
      std::lock_guard lock(titleMutex_);
      lines.swap(notices_);
    }
    if (lines.empty()) return;
    std::string text = messageIsNotice_ && messageUntil_ ? message_ : std::string();
    for (const std::string& line : lines) text += (text.empty() ? "" : "; ") + line;
    ShowMessage(text, kNoticeMs);
    messageIsNotice_ = true;
  }

  void UpdateTitle(Clock::time_point now) {
    TakeNotices();
    {
      std::lock_guard lock(titleMutex_);
      if (messageUntil_ && now >= *messageUntil_) titleChanged_ = true;
      if (!titleChanged_) return;
    }
    SDL_SetWindowTitle(window_, TitleNow(now).c_str());
  }

  void Draw(bool cursor) {
    // The whole window is drawn, bars included: a whole-pixel picture may be
    // a little wider or taller than the window's 4:3 rectangle.
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    if (outW <= 0 || outH <= 0) return;
    if (texture_ == nullptr || textureW_ != outW || textureH_ != outH) {
      DestroyTexture();
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, outW, outH);
      if (texture_ == nullptr) return;
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);  // scaled already, drawn 1:1
      textureW_ = outW;
      textureH_ = outH;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    DrawScaled(RenderScreen(shown_, cursor), options_.scale, outW, outH, static_cast<uint32_t*>(pixels),
               static_cast<size_t>(pitch) / sizeof(uint32_t));
    if (keysShown_)
      DrawOverlay(keysList_, outW, outH, static_cast<uint32_t*>(pixels), static_cast<size_t>(pitch) / sizeof(uint32_t));
    SDL_UnlockTexture(texture_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    framesShown.fetch_add(1, std::memory_order_relaxed);
  }

  void DestroyTexture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    textureW_ = textureH_ = 0;
  }

  void Shutdown() {
    if (recording_.active()) {
      // The end of the run ends its recording, with the last picture handed over.
      handoff_.Take(shown_);
      const std::string file = recording_.file();
      std::string error;
      if (!recording_.Stop(shown_, error)) std::cerr << options_.title << ": PC_VIDEO: " << file << ": " << error << "\n";
    }
    wakeEvent_ = 0;
    speaker_.Close();
    DestroyTexture();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoUp_ = false;
    SDL_Quit();
  }

  // Wakes the window's thread from its wait for events.
  void Wake() {
    if (wakeEvent_ == static_cast<uint32_t>(-1) || wakeEvent_ == 0) return;
    SDL_Event e{};
    e.type = wakeEvent_;
    SDL_PushEvent(&e);
  }

  const Options options_;
  FrameHandoff handoff_;
  Speaker speaker_;

  // Shared.
  std::mutex keyMutex_;
  std::deque<Key> keys_;
  std::atomic<size_t> queuedKeys_{0};
  std::atomic<bool> closed_{false};
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> wakeEvent_{0};
  std::mutex titleMutex_;
  std::string baseTitle_;
  bool titleChanged_ = false;  // under titleMutex_, as are the four below
  Speed pace_ = Speed::Max;            // the machine's, as it said
  std::optional<Speed> paceAsked_;     // by the window's keys, not yet taken
  bool paused_ = false;
  std::vector<std::string> notices_;   // not yet in the title
  std::atomic<bool> paceWanted_{false};  // paceAsked_ may be set
  const Clock::time_point start_;
  WindowRecording recording_;

  // Window thread.
  std::thread thread_;
  Screen shown_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0, textureH_ = 0;
  bool videoUp_ = false;
  std::string message_;
  std::optional<Clock::time_point> messageUntil_;
  bool messageIsNotice_ = false;
  const std::vector<std::string> keysList_;  // what Ctrl+F1 shows
  bool keysShown_ = false;
  bool swallowText_ = false;  // the key that hid the list types no text either
};

void CopyLine(const std::string& s, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  const size_t n = std::min(s.size(), size - 1);
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

}  // namespace

// The module's entry points, the only names it shows (see window_module.h).
extern "C" __attribute__((visibility("default"))) void* quarvel_window_open(const QuarvelWindowOptions* o,
                                                                           char* error, size_t errorSize) {
  Options options;
  options.title = o->title;
  options.scale = static_cast<Scale>(o->scale);
  options.fullscreen = o->fullscreen != 0;
  options.captureDir = o->captureDir;
  options.capture4By3 = o->capture4By3 != 0;
  options.volume = static_cast<uint32_t>(std::clamp(o->volume, 0, 100));
  options.help = o->help != nullptr ? o->help : "";
  options.speed = static_cast<Speed>(o->speed);
  auto host = std::make_unique<WindowHost>(options);
  std::string message;
  if (!host->Open(message)) {
    CopyLine(message, error, errorSize);
    return nullptr;
  }
  return static_cast<Host*>(host.release());
}

extern "C" __attribute__((visibility("default"))) int quarvel_window_available() {
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) return 0;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  ChooseVideoDrivers();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
  const bool real = RealVideoDriver();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
  return real ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) uint64_t quarvel_window_frames() {
  return framesShown.load(std::memory_order_relaxed);
}

}  // namespace pc
