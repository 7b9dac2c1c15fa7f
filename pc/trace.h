// The trace: one line per event; identical lines in a row are merged into
// one with a count, and a run of pixel writes is one line with its count.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace pc {

class Trace {
 public:
  explicit Trace(FILE* out) : out_(out) {}
  ~Trace() { Close(); }
  void Line(const std::string& line);
  void Pixels(uint64_t n) {
    if (n == 0) return;
    if (last_ != kPixels) Emit(), last_ = kPixels, repeats_ = 0;
    repeats_ += n;
  }
  void Close();

 private:
  static constexpr const char* kPixels = "\x01pixels";
  void Emit();
  FILE* out_;
  std::string last_;
  uint64_t repeats_ = 0;
};

}  // namespace pc
