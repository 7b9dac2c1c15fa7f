// The speaker's record: tone changes on the run's clock, written as a WAV file.
#include "pc/sound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "pc/io.h"

namespace pc {
namespace {

constexpr uint32_t kRate = 44100;
constexpr int16_t kAmplitude = 8000;
constexpr size_t kHeaderBytes = 44;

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

std::vector<uint8_t> Header(uint64_t samples) {
  const auto dataBytes = static_cast<uint32_t>(samples * 2);
  std::vector<uint8_t> header;
  header.insert(header.end(), {'R', 'I', 'F', 'F'});
  Put32(header, 36 + dataBytes);
  header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(header, 16);             // format chunk size
  Put16(header, 1);              // PCM
  Put16(header, 1);              // mono
  Put32(header, kRate);          // samples a second
  Put32(header, kRate * 2);      // bytes a second
  Put16(header, 2);              // bytes a sample frame
  Put16(header, 16);             // bits a sample
  header.insert(header.end(), {'d', 'a', 't', 'a'});
  Put32(header, dataBytes);
  return header;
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

Sound::Written Sound::WriteTo(int fd, uint64_t endMs, uint64_t maxDataBytes) const {
  Written result;
  uint64_t total = SampleAt(endMs);
  maxDataBytes = std::min(maxDataBytes, kMaxWavDataBytes);
  if (total * 2 > maxDataBytes) {
    total = maxDataBytes / 2;
    result.cut = true;
  }
  result.samples = total;

  uint64_t landed = 0;  // bytes of the file written so far
  auto put = [&](const std::vector<uint8_t>& bytes) {
    if (!result.ok) return;
    landed += io::WriteAll(fd, bytes.data(), bytes.size(), result.error);
    result.ok = result.error == 0;
  };
  put(Header(total));

  // Samples are produced a block at a time, little-endian 16-bit.
  std::vector<uint8_t> block;
  block.reserve(1 << 16);
  uint64_t sample = 0;
  uint32_t hz = 0;
  uint64_t toneStart = 0;
  size_t next = 0;
  while (result.ok && sample < total) {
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
      if (block.size() >= (1 << 16)) {
        put(block);
        block.clear();
        if (!result.ok) break;
      }
    }
  }
  put(block);

  struct stat st;
  if (!result.ok && landed >= kHeaderBytes && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // The samples that landed, whole, and a header that counts them: still a
    // valid WAV of the sound's start.
    result.samples = (landed - kHeaderBytes) / 2;
    if (::ftruncate(fd, static_cast<off_t>(kHeaderBytes + 2 * result.samples)) == 0) {
      const std::vector<uint8_t> header = Header(result.samples);
      if (io::PWrite(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
        result.samples = 0;
    }
  } else if (!result.ok) {
    result.samples = 0;
  }
  return result;
}

bool Sound::Write(const std::string& path, uint64_t endMs) const {
  int fd = io::Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteTo(fd, endMs).ok;
  if (io::Close(fd) != 0) ok = false;
  return ok;
}

}  // namespace pc
