// The machine's trace: what the devices and the PC's software did, one line
// per event, into the run's trace file (pc/trace.h) when there is one. The
// video's pixel writes are counted in runs, written before the next line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

class Trace;

class Tracer {
 public:
  // The trace file of the run from now on (null: none; nothing is traced).
  void Attach(Trace* trace) { trace_ = trace; }
  // Where the video counts down the pixel writes left in its batch of batch:
  // a line first writes the run of pixels so far, and the batch starts anew.
  void CountPixelsIn(uint32_t& room, uint32_t batch) {
    room_ = &room;
    batch_ = batch;
  }

  bool on() const { return trace_ != nullptr; }
  void Line(const std::string& line);  // no-op when not tracing
  // A line from its parts (texts and numbers), built only when tracing.
  template <typename... Parts>
  void Event(const Parts&... parts) {
    if (!trace_) return;
    std::string line;
    (Append(line, parts), ...);
    Line(line);
  }
  // A batch of n pixel writes is done (the video's room counts anew).
  void AddPixels(uint64_t n) {
    if (trace_) pixels_ += n;
  }
  // The run's end: the last line written, the file closed.
  void Close();

 private:
  static void Append(std::string& s, std::string_view v) { s += v; }
  static void Append(std::string& s, long long v) { s += std::to_string(v); }
  void FlushPixelRun();
  Trace* trace_ = nullptr;
  uint32_t* room_ = nullptr;
  uint32_t batch_ = 0;
  uint64_t pixels_ = 0;  // pixel writes not yet in the trace
};

extern Tracer* currentTracer;
// The trace of this run's machine.
inline Tracer& TheTracer() { return *currentTracer; }

}  // namespace pc
