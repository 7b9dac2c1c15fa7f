// The speaker's record: tone changes on the run's clock, written as a WAV file.
#include "pc/sound.h"

#include <cstdio>
#include <limits>

namespace pc {
namespace {

constexpr uint32_t kRate = 44100;
constexpr int16_t kAmplitude = 8000;

// The sample at which millisecond ms begins, rounded to the nearest.
uint64_t SampleAt(uint64_t ms) { return (ms * (kRate / 10) + 50) / 100; }

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

void Sound::Tone(uint64_t atMs, uint32_t hz) {
  // The clock never runs backwards; a late report counts from the last change.
  if (!changes_.empty() && atMs < changes_.back().atMs) atMs = changes_.back().atMs;
  // Changes within one millisecond: the last one wins.
  while (!changes_.empty() && changes_.back().atMs == atMs) changes_.pop_back();
  const uint32_t current = changes_.empty() ? 0 : changes_.back().hz;
  if (hz == current) return;
  changes_.push_back({atMs, hz});
}

bool Sound::Write(const std::string& path, uint64_t endMs) const {
  const uint64_t total = SampleAt(endMs);
  const uint64_t dataBytes = total * 2;
  if (dataBytes > std::numeric_limits<uint32_t>::max() - 36) return false;  // beyond what RIFF can hold

  std::vector<uint8_t> header;
  header.insert(header.end(), {'R', 'I', 'F', 'F'});
  Put32(header, static_cast<uint32_t>(36 + dataBytes));
  header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(header, 16);             // format chunk size
  Put16(header, 1);              // PCM
  Put16(header, 1);              // mono
  Put32(header, kRate);          // samples a second
  Put32(header, kRate * 2);      // bytes a second
  Put16(header, 2);              // bytes a sample frame
  Put16(header, 16);             // bits a sample
  header.insert(header.end(), {'d', 'a', 't', 'a'});
  Put32(header, static_cast<uint32_t>(dataBytes));

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();

  // Samples are produced a block at a time, little-endian 16-bit.
  std::vector<uint8_t> block;
  block.reserve(1 << 16);
  auto flush = [&] {
    if (ok && !block.empty()) ok = std::fwrite(block.data(), 1, block.size(), file) == block.size();
    block.clear();
  };
  uint64_t sample = 0;
  uint32_t hz = 0;
  uint64_t toneStart = 0;
  size_t next = 0;
  while (ok && sample < total) {
    while (next < changes_.size() && SampleAt(changes_[next].atMs) <= sample) {
      hz = changes_[next].hz;
      toneStart = SampleAt(changes_[next].atMs);
      ++next;
    }
    uint64_t until = next < changes_.size() ? std::min(total, SampleAt(changes_[next].atMs)) : total;
    for (; sample < until; ++sample) {
      int16_t v = 0;
      if (hz != 0) {
        // The wave's phase counts from the tone's first sample: high for the
        // first half of each period, low for the second.
        const uint64_t pos = ((sample - toneStart) * hz) % kRate;
        v = 2 * pos < kRate ? kAmplitude : static_cast<int16_t>(-kAmplitude);
      }
      const auto u = static_cast<uint16_t>(v);
      block.push_back(static_cast<uint8_t>(u));
      block.push_back(static_cast<uint8_t>(u >> 8));
      if (block.size() >= (1 << 16)) flush();
    }
  }
  flush();
  if (std::fclose(file) != 0) ok = false;
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace pc
