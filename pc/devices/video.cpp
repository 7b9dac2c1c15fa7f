#include "pc/video.h"

#include <algorithm>
#include <string>

#include "pc/service.h"
#include "pc/tracer.h"

namespace pc {

Video* currentVideo = nullptr;

namespace {

std::string Hex(uint8_t v) {
  const char* d = "0123456789ABCDEF";
  std::string s;
  s += d[v >> 4];
  s += d[v & 15];
  return s + "h";
}

}  // namespace

Video::Video(Host& host, GraphicsHw graphics, uint32_t uploadMs, bool liveKeyboard, Pacer& pacer, Tracer& tracer,
             Service& service)
    : host_(host),
      graphics_(graphics),
      uploadMs_(uploadMs),
      liveKeyboard_(liveKeyboard),
      pacer_(pacer),
      tracer_(tracer),
      service_(service) {
  screen_.mode = kModeText;
  screen_.text.fill(static_cast<uint16_t>(' ' | 7 << 8));
  screen_.dac = kDefaultDac;
  tracer_.CountPixelsIn(pixelRoom_, kPixelBatch);
}

void Video::PixelBatch() {
  tracer_.AddPixels(kPixelBatch - pixelRoom_);
  pixelRoom_ = kPixelBatch;
  host_.Present(screen_);
  if (liveKeyboard_) service_.TakeHostKeys();
  service_.Serve();
}

void Video::ChargeBiosPixel(int x, int y) {
  pacer_.Busy(pacer_.costs().biosPixel);
  const int bank = static_cast<int>((int64_t{y} * screen_.width + x) >> 16);
  if (bank != bank_) {
    bank_ = bank;
    pacer_.Busy(pacer_.costs().bankSwitch);
  }
}

void Video::SetMode(uint8_t mode) {
  int w, h;
  switch (mode) {
    case kModeText: w = 0; h = 0; break;
    case kMode640x200: w = 640; h = 200; break;
    case kMode640x350: w = 640; h = 350; break;
    case kMode640x480: w = 640; h = 480; break;
    case kMode38h: w = 1024; h = 768; break;
    default:
      tracer_.Event("mode ", Hex(mode), " (not supported)");
      return;
  }
  tracer_.Event("mode ", Hex(mode));
  screen_.mode = mode;
  screen_.width = w;
  screen_.height = h;
  std::fill(screen_.pixels.begin(), screen_.pixels.end(), uint8_t{0});
  screen_.dac = kDefaultDac;
  screen_.text.fill(static_cast<uint16_t>(' ' | 7 << 8));
  screen_.cursorX = screen_.cursorY = 0;
  bank_ = -1;
  host_.Present(screen_);
  service_.Serve();
}

void Video::SetDac(int first, int count, const uint8_t* rgb) {
  pacer_.Settle();
  tracer_.Event("upload ", first, " ", count);
  for (int i = 0; i < count && first + i < 256; ++i) {
    if (first + i < 0) continue;
    for (int c = 0; c < 3; ++c) screen_.dac[first + i][c] = rgb[3 * i + c] & 63;
  }
  host_.Present(screen_);
  if (uploadMs_ > 0 && host_.ShowsTime()) {
    // Each upload takes its time, so runs of uploads show as the animations
    // they were; in short steps, so that a closed window or a Ctrl-Break
    // ends the wait at once.
    uint64_t due = pacer_.Ticks() + uploads_.SleepFor(pacer_.Ticks(), uploadMs_);
    for (uint64_t now; (now = pacer_.Ticks()) < due && !service_.WaitEnds();) {
      host_.Sleep(static_cast<uint32_t>(std::min<uint64_t>(due - now, 10)));
      service_.TakeHostKeys();
      service_.Serve();
    }
  }
  service_.Serve();
}

}  // namespace pc
