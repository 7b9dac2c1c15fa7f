// The headless host: no window, no live keyboard, a virtual clock that only
// delays advance, and a silent speaker (the WAV file records it).
#include "pc/host.h"

namespace pc {

namespace {

class HeadlessHost final : public Host {
 public:
  void Present(const Screen&) override {}
  uint64_t Ticks() override { return now_; }
  void Sleep(uint32_t ms) override { now_ += ms; }
  bool NextKey(HostKey&) override { return false; }
  void Tone(uint32_t) override {}
  void Title(const std::string&) override {}
  bool Closed() override { return false; }
  bool HasLiveKeyboard() const override { return false; }

 private:
  uint64_t now_ = 0;
};

}  // namespace

std::unique_ptr<Host> MakeHeadlessHost() { return std::make_unique<HeadlessHost>(); }

}  // namespace pc
