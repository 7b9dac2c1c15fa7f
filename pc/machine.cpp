#include "pc/machine.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iostream>

#include "pc/files.h"
#include "pc/graph/graph_internal.h"
#include "pc/render.h"
#include "pc/sound.h"
#include "pc/trace.h"

namespace pc {

Machine* currentMachine = nullptr;

namespace {

Screen lastScreen;

constexpr uint32_t kBeepHz = 800;
constexpr uint32_t kBeepMs = 100;
constexpr size_t kTypeAhead = 15;

std::string Hex(uint8_t v) {
  const char* d = "0123456789ABCDEF";
  std::string s;
  s += d[v >> 4];
  s += d[v & 15];
  return s + "h";
}

}  // namespace

std::atomic<bool> Machine::interrupted{false};

const Screen& LastScreen() { return lastScreen; }
bool HaveMachine() { return currentMachine != nullptr; }

Machine::Machine(Config config, std::unique_ptr<Host> host, std::string programName,
                 std::vector<std::string> args)
    : config_(std::move(config)),
      host_(std::move(host)),
      live_(host_->Live()),
      programName_(std::move(programName)),
      args_(std::move(args)),
      sound_(std::make_unique<Sound>()),
      files_(std::make_unique<OpenFiles>()),
      graph_(std::make_unique<graph::detail::State>()) {
  std::string error;
  if (auto items = ParseKeyScript(config_.keys, error)) script_ = std::move(*items);
  if (!config_.tracePath.empty()) {
    if (FILE* f = std::fopen(config_.tracePath.c_str(), "w")) trace_ = std::make_unique<Trace>(f);
  }
  // Machine start: the colour text screen, blank, light grey on black.
  screen_.mode = kModeText;
  screen_.text.fill(static_cast<uint16_t>(' ' | 7 << 8));
  screen_.dac = kDefaultDac;
  currentMachine = this;
  TraceEvent("start ", programName_);
  host_->Title(programName_);
  host_->Present(screen_);
}

Machine::~Machine() {
  if (currentMachine == this) currentMachine = nullptr;
}

void Machine::TraceLine(const std::string& line) {
  if (!trace_) return;
  FlushPixelRun();
  trace_->Line(line);
}

void Machine::FlushPixelRun() {
  pixelsTraced_ += pixelRun_;
  pixelRun_ = 0;
  if (trace_ && pixelsTraced_) {
    trace_->Pixels(pixelsTraced_);
    pixelsTraced_ = 0;
  }
}

void Machine::PixelBatch() {
  if (trace_) pixelsTraced_ += pixelRun_;
  pixelRun_ = 0;
  host_->Present(screen_);
  if (live_) TakeHostKeys();
  Service();
}

// --- video ---

void Machine::SetMode(uint8_t mode) {
  int w, h;
  switch (mode) {
    case kModeText: w = 0; h = 0; break;
    case kMode640x200: w = 640; h = 200; break;
    case kMode640x350: w = 640; h = 350; break;
    case kMode640x480: w = 640; h = 480; break;
    case kMode38h: w = 1024; h = 768; break;
    default:
      TraceEvent("mode ", Hex(mode), " (not supported)");
      return;
  }
  TraceEvent("mode ", Hex(mode));
  screen_.mode = mode;
  screen_.width = w;
  screen_.height = h;
  std::fill(screen_.pixels.begin(), screen_.pixels.end(), uint8_t{0});
  screen_.dac = kDefaultDac;
  screen_.text.fill(static_cast<uint16_t>(' ' | 7 << 8));
  screen_.cursorX = screen_.cursorY = 0;
  host_->Present(screen_);
  Service();
}

void Machine::SetDac(int first, int count, const uint8_t* rgb) {
  TraceEvent("upload ", first, " ", count);
  for (int i = 0; i < count && first + i < 256; ++i) {
    if (first + i < 0) continue;
    for (int c = 0; c < 3; ++c) screen_.dac[first + i][c] = rgb[3 * i + c] & 63;
  }
  host_->Present(screen_);
  if (live_ && config_.uploadMs > 0) {
    // Each upload takes its time, so runs of uploads show as the animations they were.
    uint64_t due = host_->Ticks() + pacer_.SleepFor(host_->Ticks(), config_.uploadMs);
    for (uint64_t now; (now = host_->Ticks()) < due;) {
      host_->Sleep(static_cast<uint32_t>(due - now));
      Service();
    }
    TakeHostKeys();
  }
  Service();
}

void Machine::TextChanged() { host_->Present(screen_); }

// --- keyboard ---

void Machine::Type(Keystroke k) {
  if (buffer_.size() >= kTypeAhead) {
    TraceLine("key lost (buffer full)");
    Beep();
    return;
  }
  buffer_.push_back(k);
}

void Machine::TypeScriptKey(const ScriptKey& key) {
  switch (key.kind) {
    case ScriptKey::Char: Type({key.code, 0}); break;
    case ScriptKey::TwoCode: Type({0, key.code}); break;
    case ScriptKey::Break: breakPending_ = true; break;
  }
}

void Machine::TypeScriptItem() {
  const ScriptItem& item = script_[scriptPos_++];
  for (const auto& k : item.keys) TypeScriptKey(k);
}

void Machine::TakeHostKeys() {
  HostKey k;
  while (host_->NextKey(k)) {
    switch (k.kind) {
      case HostKey::Char: Type({k.code, 0}); break;
      case HostKey::TwoCode: Type({0, k.code}); break;
      case HostKey::Break: breakPending_ = true; break;
    }
  }
}

bool Machine::Poll() {
  ++polls_;
  while (scriptPos_ < script_.size() && script_[scriptPos_].poll != 0 && script_[scriptPos_].poll <= polls_)
    TypeScriptItem();
  if (live_) {
    TakeHostKeys();
    host_->Present(screen_);
  }
  if ((polls_ & 1023) == 0) Service();
  bool ready = !buffer_.empty();
  if (ready) TraceEvent("poll ", static_cast<long long>(polls_), " -> key");
  return ready;
}

bool Machine::TakeBreak() {
  if (interrupted.load(std::memory_order_relaxed) && interrupted.exchange(false)) breakPending_ = true;
  bool b = breakPending_;
  breakPending_ = false;
  return b;
}

Keystroke Machine::Read() {
  Service();
  if (live_) TakeHostKeys();
  if (buffer_.empty() && !breakPending_) {
    // The program starts to wait with nothing pending.
    char name[16];
    std::snprintf(name, sizeof name, "%04d", ++shotCount_);
    Shot(name);
    for (;;) {
      if (live_) TakeHostKeys();
      if (!buffer_.empty() || breakPending_ || interrupted.load()) break;
      if (scriptPos_ < script_.size()) {
        TypeScriptItem();
        continue;
      }
      if (!live_) {
        std::cerr << programName_ << ": the key script is used up while the program waits for a key\n";
        throw ProgramEnd{3};
      }
      host_->Present(screen_);
      host_->Sleep(5);
      Service();
      if (host_->Closed()) throw ProgramEnd{255};  // no keyboard is left to answer
    }
  }
  if (buffer_.empty()) return {0, 0xFF};  // woken by Ctrl-Break: the console acts on it
  Keystroke k = buffer_.front();
  buffer_.pop_front();
  return k;
}

// --- speaker and clock ---

void Machine::Tone(uint32_t hz) {
  if (hz) TraceEvent("tone ", hz); else TraceEvent("nosound");
  sound_->Tone(host_->Ticks(), hz);
  host_->Tone(hz);
  tone_ = hz;
}

void Machine::Delay(uint32_t ms) {
  TraceEvent("delay ", ms);
  if (!live_) {
    host_->Sleep(ms);
    return;
  }
  uint64_t end = host_->Ticks() + ms;
  for (;;) {
    host_->Present(screen_);
    TakeHostKeys();
    Service();
    uint64_t now = host_->Ticks();
    if (now >= end) break;
    host_->Sleep(static_cast<uint32_t>(std::min<uint64_t>(end - now, 10)));
  }
}

void Machine::Beep() {
  TraceLine("beep");
  uint32_t before = tone_;
  sound_->Tone(host_->Ticks(), kBeepHz);
  host_->Tone(kBeepHz);
  host_->Sleep(kBeepMs);
  sound_->Tone(host_->Ticks(), before);
  host_->Tone(before);
}

void Machine::Service() {
  // Once: the exit handlers that run after it may still use the machine.
  if (!closeTaken_ && host_->Closed()) {
    closeTaken_ = true;
    TraceLine("window closed");
    throw ProgramEnd{255};
  }
}

// --- shots and the end ---

void Machine::Shot(const std::string& name) {
  if (config_.shotsDir.empty()) return;
  TraceEvent("shot ", name);
  std::string base = config_.shotsDir + "/" + name;
  SavePng(RenderScreen(screen_), base + ".png");
  if (screen_.IsText()) {
    if (FILE* f = std::fopen((base + ".txt").c_str(), "w")) {
      std::string dump = TextDump(screen_);
      std::fwrite(dump.data(), 1, dump.size(), f);
      std::fclose(f);
    }
  }
}

void Machine::Finish(int code) {
  if (finished_) return;
  finished_ = true;
  files_->CloseAll();
  Shot("end");
  if (tone_) host_->Tone(0);
  if (!config_.wavPath.empty()) sound_->Write(config_.wavPath, host_->Ticks());
  TraceEvent("exit ", code);
  if (trace_) trace_->Close();
  host_->Present(screen_);
  lastScreen = screen_;
}

}  // namespace pc
