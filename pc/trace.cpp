#include "pc/trace.h"

namespace pc {

void Trace::Line(const std::string& line) {
  if (line == last_) {
    ++repeats_;
    return;
  }
  Emit();
  last_ = line;
  repeats_ = 1;
}

void Trace::Emit() {
  if (!out_ || last_.empty()) return;
  if (last_ == kPixels) {
    std::fprintf(out_, "pixels %llu\n", static_cast<unsigned long long>(repeats_));
  } else if (repeats_ > 1) {
    std::fprintf(out_, "%s (x%llu)\n", last_.c_str(), static_cast<unsigned long long>(repeats_));
  } else {
    std::fprintf(out_, "%s\n", last_.c_str());
  }
  last_.clear();
  repeats_ = 0;
}

void Trace::Close() {
  Emit();
  if (out_) std::fclose(out_);
  out_ = nullptr;
}

}  // namespace pc
