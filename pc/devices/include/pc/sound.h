// What the speaker played, kept on the run's clock and written as a WAV file
// (PCM, mono, 16-bit, 44,100 samples a second, square waves).
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace pc {

// The most sample bytes a WAV file can hold (its sizes are 32-bit, the RIFF
// size counting 36 header bytes too), in whole samples.
constexpr uint64_t kMaxWavDataBytes = (uint64_t{std::numeric_limits<uint32_t>::max()} - 36) & ~uint64_t{1};

class Sound {
 public:
  // From atMs on the speaker plays hz (0: silence).
  void Tone(uint64_t atMs, uint32_t hz);

  struct Written {
    bool ok = true;      // everything asked for landed
    bool cut = false;    // the sound was longer than a WAV file holds: its start was written
    int error = 0;       // errno of a failed write
    uint64_t samples = 0;  // samples the file's header counts
  };
  // Writes everything up to endMs to fd, at its start (a new or emptied file,
  // or a pipe), at most maxDataBytes of samples. When a write fails in a
  // regular file, the header is rewritten to count the samples that landed.
  Written WriteTo(int fd, uint64_t endMs, uint64_t maxDataBytes = kMaxWavDataBytes) const;
  // The same into a file made at path; false when it cannot be written.
  bool Write(const std::string& path, uint64_t endMs) const;

 private:
  struct Change {
    uint64_t atMs;
    uint32_t hz;
  };
  std::vector<Change> changes_;
};

}  // namespace pc
