#include "pc/tracer.h"

#include "pc/trace.h"

namespace pc {

Tracer* currentTracer = nullptr;

void Tracer::Line(const std::string& line) {
  if (!trace_) return;
  FlushPixelRun();
  trace_->Line(line);
}

void Tracer::FlushPixelRun() {
  if (room_) {
    pixels_ += batch_ - *room_;
    *room_ = batch_;
  }
  if (trace_ && pixels_) {
    trace_->Pixels(pixels_);
    pixels_ = 0;
  }
}

void Tracer::Close() {
  if (trace_) trace_->Close();
}

}  // namespace pc
