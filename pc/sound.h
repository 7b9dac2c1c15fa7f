// What the speaker played, kept on the run's clock and written as a WAV file
// (PCM, mono, 16-bit, 44,100 samples a second, square waves).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class Sound {
 public:
  // From atMs on the speaker plays hz (0: silence).
  void Tone(uint64_t atMs, uint32_t hz);
  // Writes everything up to endMs; false when the file cannot be written.
  bool Write(const std::string& path, uint64_t endMs) const;

 private:
  struct Change {
    uint64_t atMs;
    uint32_t hz;
  };
  std::vector<Change> changes_;
};

}  // namespace pc
