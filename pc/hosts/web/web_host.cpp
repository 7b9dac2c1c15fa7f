// The web host: a page is the monitor, the page's keyboard the keyboard, Web
// Audio the speaker, and time is real. The program runs in a Web Worker (the
// page's runner): on a thread of its own when the build has threads, else on
// the worker's own thread, whose waits then give way to the worker's events.
//
// The program's thread hands frames over as the window's does (at most one a
// display frame, only when the picture changed); the worker's main thread
// scales them to the canvas, as the window draws them, and posts them to the
// page. Everything that leaves the program goes through host_library.js;
// what comes back from the page (keys, stop, the canvas size, a screenshot)
// the runner hands to the quarvel_web_* functions below, on the worker's
// main thread.
#include <emscripten.h>
#ifdef __EMSCRIPTEN_PTHREADS__
#include <emscripten/threading.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "pc/config.h"
#include "pc/host.h"
#include "pc/monitor.h"
#include "pc/render.h"
#include "pc/web/keymap.h"
#include "pc/frame_handoff.h"

extern "C" {
// host_library.js
void quarvel_web_frame_ready();
void quarvel_web_tone(uint32_t hz);
void quarvel_web_title(const char* title);
void quarvel_web_wait(uint32_t count);
void quarvel_web_show();
}

namespace pc {

namespace {

constexpr uint32_t kKeyRing = 256;
// The longest side of a frame, in canvas pixels: a larger canvas (an 8K
// screen in full screen) gets a frame of its shape at this size, which the
// browser scales up; the page's canvas keeps to it too. One frame of 4096 x
// 3072 is 48 MiB, within the threads build's fixed memory.
constexpr int kFrameMost = 4096;
constexpr uint32_t kClockEvery = 64;  // presentations between two looks at the clock
#ifndef __EMSCRIPTEN_PTHREADS__
// The one-thread build gives way to the worker's events (keys, stop) this
// often while the program computes; each time costs a timer's few
// milliseconds. Its frames, drawn on the program's own thread, come at most
// kFramesPerSecond a second.
constexpr double kYieldMs = 100;
constexpr int kFramesPerSecond = 20;
#endif

// Keys from the worker's main thread to the program: put at tail, taken at head.
struct KeyRing {
  std::atomic<uint32_t> head{0};
  std::atomic<uint32_t> tail{0};
  uint32_t keys[kKeyRing] = {};  // kind << 8 | code
};

KeyRing ring;
// Keys put into the ring so far, and the stop: the machine's polls look at
// this count, and ask for keys only after it moved (and at their services,
// one poll in 1024). In the one-thread build keys come in only while the
// program gives way.
std::atomic<uint32_t> arrivals{0};
std::atomic<bool> closed{false};  // the page stopped the program
// The page asks for the open files to be written out; the program's thread
// counts each time it did.
std::atomic<bool> filesWanted{false};
std::atomic<uint32_t> filesWritten{0};
std::mutex recordMutex;
std::string record;  // the run's keys so far, as the key script that replays it
FrameHandoff handoff;
std::atomic<int> scaleMode{static_cast<int>(Scale::Sharp)};

// The worker's main thread: what the page shows, and the frame made of it.
struct Shown {
  Screen screen;
  bool any = false;
  bool cursor = false;
  int canvasW = 0, canvasH = 0;
  std::vector<uint32_t> rgba;
  int32_t frame[5] = {};  // address of rgba, width, height, x, y: read by the runner
} shown;

// The program's thread, at a key wait and at the end: the screen as it stands
// (the worker's main thread reads it while the program waits for it).
Screen nowScreen;

uint32_t ToRgba(uint32_t xrgb) {  // 0x00RRGGBB to the bytes R, G, B, 255
  return 0xFF000000u | (xrgb & 0xFF) << 16 | (xrgb & 0xFF00) | (xrgb >> 16 & 0xFF);
}

double NowMs() { return emscripten_get_now(); }

// Draws shown.screen as the monitor shows it in the canvas's 4:3 rectangle.
int32_t* Draw(bool cursor) {
  if (!shown.any || shown.canvasW <= 0 || shown.canvasH <= 0) return nullptr;
  const ViewRect view = Fit4By3(shown.canvasW, shown.canvasH);
  if (view.w <= 0 || view.h <= 0) return nullptr;
  shown.rgba.resize(static_cast<size_t>(view.w) * view.h);
  DrawScaled(RenderScreen(shown.screen, cursor), static_cast<Scale>(scaleMode.load()), view.w, view.h,
             shown.rgba.data(), static_cast<size_t>(view.w));
  for (uint32_t& p : shown.rgba) p = ToRgba(p);
  shown.cursor = cursor;
  shown.frame[0] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(shown.rgba.data()));
  shown.frame[1] = view.w;
  shown.frame[2] = view.h;
  shown.frame[3] = view.x;
  shown.frame[4] = view.y;
  return shown.frame;
}

bool CursorPhase() { return static_cast<uint64_t>(NowMs()) / kCursorBlinkMs % 2 == 0; }

class WebHost final : public Host {
 public:
  explicit WebHost(const Config& config) : start_(NowMs()) {
    scaleMode.store(static_cast<int>(config.scale));
#ifndef __EMSCRIPTEN_PTHREADS__
    handoff.SetFrameRate(kFramesPerSecond);
#endif
    std::lock_guard lock(recordMutex);
    record.clear();
  }

  // The machine presents its screen often (at every batch of pixels and at
  // the polls that ask for keys); asking the clock is a call out of
  // WebAssembly, so only every kClockEvery-th presentation asks whether a
  // frame is due.
  void Present(const Screen& screen) override {
    last_ = &screen;
    if (++presents_ % kClockEvery != 0 && &screen == lastPresented_) return;
    lastPresented_ = &screen;
    if (handoff.Offer(screen, FrameHandoff::Clock::now())) quarvel_web_frame_ready();
  }

  uint64_t Ticks() override { return static_cast<uint64_t>(NowMs() - start_); }

  void Sleep(uint32_t ms) override {
#ifdef __EMSCRIPTEN_PTHREADS__
    emscripten_thread_sleep(ms);
#else
    emscripten_sleep(ms);  // the runner takes its messages (keys, stop) meanwhile
    lastYield_ = NowMs();
#endif
  }

  bool NextKey(Key& key) override {
#ifndef __EMSCRIPTEN_PTHREADS__
    // A program that polls without waiting still lets the runner take keys
    // now and then (the machine asks at its services, one poll in 1024, and
    // every batch of pixels); each time costs a timer's few milliseconds.
    if (NowMs() - lastYield_ >= kYieldMs) Sleep(0);
#endif
    const uint32_t head = ring.head.load(std::memory_order_relaxed);
    if (head == ring.tail.load(std::memory_order_acquire)) return false;
    const uint32_t k = ring.keys[head % kKeyRing];
    ring.head.store(head + 1, std::memory_order_release);
    key.kind = static_cast<Key::Kind>(k >> 8);
    key.code = static_cast<uint8_t>(k & 0xFF);
    return true;
  }

  void Tone(uint32_t hz) override { quarvel_web_tone(hz); }
  void Title(const std::string& title) override { quarvel_web_title(title.c_str()); }
  bool Closed() override { return closed.load(std::memory_order_acquire); }
  const std::atomic<uint32_t>* KeyArrivals() const override { return &arrivals; }
  bool HasLiveKeyboard() const override { return true; }
  void KeysRecorded(const std::string& text) override {
    std::lock_guard lock(recordMutex);
    record += text;
  }
  bool WantsFilesWritten() override {
    return filesWanted.load(std::memory_order_relaxed) && filesWanted.exchange(false, std::memory_order_acquire);
  }
  void FilesWritten() override { filesWritten.fetch_add(1, std::memory_order_release); }

  void WaitsForKey(const Screen& screen) override {
    nowScreen = screen;
    quarvel_web_wait(++waits_);  // returns once the page has the frame
  }

  // The last frame may not have been due yet: the page shows how the run left the screen.
  void End() override {
    if (last_ == nullptr) return;
    nowScreen = *last_;
    quarvel_web_show();
  }

 private:
  const double start_;
#ifndef __EMSCRIPTEN_PTHREADS__
  double lastYield_ = 0;
#endif
  uint32_t waits_ = 0;
  uint32_t presents_ = 0;
  const Screen* lastPresented_ = nullptr;
  const Screen* last_ = nullptr;  // the machine's screen, which outlives the host's End
};

}  // namespace

extern "C" {

// The worker's main thread, told that a frame was handed over (or that the
// cursor's blink is due): the frame to post, null when there is none.
EMSCRIPTEN_KEEPALIVE int32_t* quarvel_web_take_frame() {
  const bool cursor = CursorPhase();
  if (handoff.Take(shown.screen)) {
    shown.any = true;
    return Draw(shown.screen.IsText() && cursor);
  }
  if (shown.any && shown.screen.IsText() && cursor != shown.cursor) return Draw(cursor);
  return nullptr;
}

// The screen as it stood when the program started to wait for a key, or ended.
EMSCRIPTEN_KEEPALIVE int32_t* quarvel_web_take_now() {
  Screen stale;
  handoff.Take(stale);  // anything handed over before is older
  shown.screen = nowScreen;
  shown.any = true;
  return Draw(shown.screen.IsText() && CursorPhase());
}

// The canvas's size in device pixels (at most kFrameMost on its long side);
// the frame drawn again to fit it.
EMSCRIPTEN_KEEPALIVE int32_t* quarvel_web_size(int width, int height) {
  const int longest = std::max(width, height);
  if (longest > kFrameMost) {
    width = static_cast<int>(static_cast<int64_t>(width) * kFrameMost / longest);
    height = static_cast<int>(static_cast<int64_t>(height) * kFrameMost / longest);
  }
  shown.canvasW = width;
  shown.canvasH = height;
  return Draw(shown.cursor);
}

// The scaling chosen on the page, by its name as PC_SCALE takes it; the frame
// drawn again with it. Another name is refused with a line on standard error
// (the page's log), the scaling kept.
EMSCRIPTEN_KEEPALIVE int32_t* quarvel_web_scale(const char* name) {
  Config config;
  std::string error;
  if (!ApplySetting(config, "PC_SCALE", name, error)) {
    std::fprintf(stderr, "the page's scaling refused: %s\n", error.c_str());
    return nullptr;
  }
  scaleMode.store(static_cast<int>(config.scale));
  return Draw(shown.cursor);
}

// The screen the page shows, unscaled, for a screenshot (as shots are).
EMSCRIPTEN_KEEPALIVE int32_t* quarvel_web_take_shot() {
  if (!shown.any) return nullptr;
  static std::vector<uint32_t> raw;
  static int32_t frame[5];
  const Image image = RenderScreen(shown.screen);
  raw.resize(image.index.size());
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = ToRgba(Xrgb(image.palette[image.index[i]]));
  frame[0] = static_cast<int32_t>(reinterpret_cast<uintptr_t>(raw.data()));
  frame[1] = image.width;
  frame[2] = image.height;
  return frame;
}

// A key pressed on the page (see MapWebKey); true when it is one of the PC's.
EMSCRIPTEN_KEEPALIVE int quarvel_web_key(const char* name, uint32_t ch, uint32_t mods) {
  const auto key = MapWebKey(name, static_cast<char32_t>(ch), mods);
  if (!key) return 0;
  const uint32_t tail = ring.tail.load(std::memory_order_relaxed);
  if (tail - ring.head.load(std::memory_order_acquire) >= kKeyRing) return 1;  // the machine drains it at every poll
  ring.keys[tail % kKeyRing] = static_cast<uint32_t>(key->kind) << 8 | key->code;
  ring.tail.store(tail + 1, std::memory_order_release);
  arrivals.fetch_add(1, std::memory_order_release);
  return 1;
}

// The keys of the run so far, as the key script that replays it (what
// PC_KEYS_OUT writes): UTF-8, ending with a zero byte, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quarvel_web_keys() {
  static std::string text;
  std::lock_guard lock(recordMutex);
  text = record;
  return text.c_str();
}

// The page stopped the program, as closing the window does.
EMSCRIPTEN_KEEPALIVE void quarvel_web_close() {
  closed.store(true, std::memory_order_release);
  arrivals.fetch_add(1, std::memory_order_release);  // the next poll takes it
}

// The page asks for what the program wrote to its open files to reach the
// file system (at the program's next service), to save drive C: with it;
// quarvel_web_files_written counts the times that was done.
EMSCRIPTEN_KEEPALIVE void quarvel_web_write_files() { filesWanted.store(true, std::memory_order_release); }
EMSCRIPTEN_KEEPALIVE uint32_t quarvel_web_files_written() { return filesWritten.load(std::memory_order_acquire); }

}  // extern "C"

std::unique_ptr<Host> MakeWindowHost(const std::string&, const Config& config, std::string&, const char*) {
  return std::make_unique<WebHost>(config);
}

bool WindowAvailable(std::string&) { return true; }

}  // namespace pc
