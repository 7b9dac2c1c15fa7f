// The video adapter and its BIOS: the screen (text cells or pixels), the
// modes, the pixel writes (the BIOS's in their time, with its 64 KiB banks
// in mode 38h), the colour registers, and the frames shown to the host.
#pragma once
#include <cstdint>

#include "pc/config.h"
#include "pc/host.h"
#include "pc/pacer.h"
#include "pc/pacing.h"
#include "pc/screen.h"

namespace pc {

class Service;
class Tracer;

class Video {
 public:
  // At power-on: the colour text screen, blank, light grey on black.
  // pacer: what the BIOS's pixels cost; service: what a batch of pixels and
  // an upload's pace look after (the host's keys and requests).
  Video(Host& host, GraphicsHw graphics, uint32_t uploadMs, bool liveKeyboard, Pacer& pacer, Tracer& tracer,
        Service& service);
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  // The adapter the machine has (PC_GRAPHICS).
  GraphicsHw graphics() const { return graphics_; }

  void SetMode(uint8_t mode);
  void PutPixel(int x, int y, uint8_t colour) {
    if (static_cast<unsigned>(x) < static_cast<unsigned>(screen_.width) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(screen_.height))
      screen_.pixels[static_cast<size_t>(y) * screen_.width + x] = colour;
    if (--pixelRoom_ == 0) PixelBatch();
  }
  // Interrupt 10h, AH = 0Ch: the BIOS writes one pixel, in its time.
  void BiosPixel(int x, int y, uint8_t colour) {
    if (pacer_.costs().biosPixel) ChargeBiosPixel(x, y);
    PutPixel(x, y, colour);
  }
  uint8_t GetPixel(int x, int y) const {
    if (static_cast<unsigned>(x) < static_cast<unsigned>(screen_.width) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(screen_.height))
      return screen_.pixels[static_cast<size_t>(y) * screen_.width + x];
    return 0;
  }
  // Loads count colour registers from first on, three bytes each (6 bits kept).
  void SetDac(int first, int count, const uint8_t* rgb);
  // A text-mode change (cells or cursor) that the host should show.
  void TextChanged() { host_.Present(screen_); }

 private:
  static constexpr uint32_t kPixelBatch = 1024;
  // Every kPixelBatch pixel writes: the screen shown, the host looked at.
  void PixelBatch();
  void ChargeBiosPixel(int x, int y);

  Host& host_;
  GraphicsHw graphics_;
  uint32_t uploadMs_;
  bool liveKeyboard_;
  Pacer& pacer_;
  Tracer& tracer_;
  Service& service_;
  Screen screen_;
  uint32_t pixelRoom_ = kPixelBatch;  // pixel writes left in this batch
  int bank_ = -1;                     // mode 38h: the 64 KiB bank the BIOS last wrote in
  UploadPacer uploads_;
};

extern Video* currentVideo;
// The video of this run's machine.
inline Video& TheVideo() { return *currentVideo; }

}  // namespace pc
