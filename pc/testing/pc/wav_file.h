// A WAV file as the speaker's record writes it, read back for tests: the
// 44-byte header of a PCM file (each field from its fixed place) and the
// 16-bit samples after it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/testing.h"

namespace pc::testing {

struct WavFile {
  std::string bytes;  // the whole file
  // The header's fields, from their places in it; left empty (tags) and 0
  // where the file is shorter than the header.
  std::string riff, wave, fmt, data;  // the tags at 0, 8, 12 and 36
  uint32_t riffSize = 0;              // at 4: the bytes after it
  uint32_t fmtSize = 0;               // at 16
  uint16_t format = 0;                // at 20: 1 for PCM
  uint16_t channels = 0;              // at 22
  uint32_t rate = 0;                  // at 24: samples a second
  uint32_t byteRate = 0;              // at 28
  uint16_t blockAlign = 0;            // at 32
  uint16_t bitsPerSample = 0;         // at 34
  uint32_t dataSize = 0;              // at 40: the bytes of the samples

  static constexpr size_t kHeaderBytes = 44;
  bool HasHeader() const { return bytes.size() >= kHeaderBytes; }
  // The whole samples after the header.
  size_t Samples() const { return HasHeader() ? (bytes.size() - kHeaderBytes) / 2 : 0; }
  int16_t Sample(size_t i) const { return static_cast<int16_t>(U16(kHeaderBytes + 2 * i)); }
  // True when the header counts exactly the whole samples that follow it:
  // its tags where they belong, the RIFF size and the data size those of
  // the file.
  bool CountsItsData() const {
    return HasHeader() && riff == "RIFF" && data == "data" && riffSize == bytes.size() - 8 &&
           dataSize == bytes.size() - kHeaderBytes && bytes.size() % 2 == 0;
  }

  uint16_t U16(size_t at) const {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  }
  uint32_t U32(size_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
};

// The WAV file of these bytes.
inline WavFile ParseWav(std::string bytes) {
  WavFile w;
  w.bytes = std::move(bytes);
  if (!w.HasHeader()) return w;
  auto tag = [&](size_t at) { return w.bytes.substr(at, 4); };
  w.riff = tag(0);
  w.riffSize = w.U32(4);
  w.wave = tag(8);
  w.fmt = tag(12);
  w.fmtSize = w.U32(16);
  w.format = w.U16(20);
  w.channels = w.U16(22);
  w.rate = w.U32(24);
  w.byteRate = w.U32(28);
  w.blockAlign = w.U16(32);
  w.bitsPerSample = w.U16(34);
  w.data = tag(36);
  w.dataSize = w.U32(40);
  return w;
}

// The WAV file at path (none there: no bytes).
inline WavFile ReadWav(const std::string& path) { return ParseWav(ReadFile(path)); }

}  // namespace pc::testing
