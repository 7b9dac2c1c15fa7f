// The key path: scripts and the host keyboard into the one type-ahead
// buffer, two-code keys, Ctrl-Break, and the waits a key or a close must end.
#include <gtest/gtest.h>

#include "pc/crt.h"
#include "pc/machine.h"
#include "pc/testing.h"

using namespace pc::testing;

namespace {

// A live host on a virtual clock: keys typed at given moments, the window
// closed at a given moment.
class LiveHost final : public pc::Host {
 public:
  uint64_t now = 0;
  uint64_t closeAt = UINT64_MAX;
  void Present(const pc::Screen&) override {}
  uint64_t Ticks() override { return now; }
  void Sleep(uint32_t ms) override { now += ms; }
  bool NextKey(pc::Key&) override { return false; }
  void Tone(uint32_t) override {}
  void Title(const std::string&) override {}
  bool Closed() override { return now >= closeAt; }
  bool Live() const override { return true; }
};

TEST(Keys, APollThatFindsThePendingSecondCodeIsTraced) {
  TempDir dir;
  pc::Config c = Headless(dir.path(), "<f1><#0>x");
  c.tracePath = dir / "trace";
  std::string codes;
  ASSERT_EQ(rt::RunWith({"keys", false,
                         [&] {
                           for (int i = 0; i < 5; ++i) {
                             codes += std::to_string(crt::ReadKey());
                             codes += crt::KeyPressed() ? "+ " : " ";
                           }
                         }},
                        c),
            0);
  EXPECT_EQ(codes, "0+ 59 0+ 0 120 ");
  const std::string trace = ReadFile(dir / "trace");
  EXPECT_NE(trace.find("key 0\npoll 1 -> key\nkey 59\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("key 0\npoll 3 -> key\nkey 0\n"), std::string::npos) << trace;
}

// A long upload pace in a window is a wait that a closed window or a
// Ctrl-Break ends within a few milliseconds, not after the whole pace.
TEST(Keys, UploadPacingEndsAtACloseOrABreak) {
  TempDir dir;
  for (bool close : {true, false}) {
    SCOPED_TRACE(close ? "window closed" : "Ctrl-Break");
    pc::Config c = Headless(dir.path());
    c.uploadMs = 1000;
    auto host = std::make_unique<LiveHost>();
    LiveHost* h = host.get();
    h->now = 5000;
    if (close) h->closeAt = 5050;
    pc::Machine m(c, std::move(host), "pace", {});
    const uint8_t rgb[3] = {1, 2, 3};
    const uint64_t start = h->now;
    if (!close) pc::Machine::interrupted = true;
    if (close) {
      EXPECT_THROW(m.SetDac(0, 1, rgb), pc::ProgramEnd);
    } else {
      m.SetDac(0, 1, rgb);
      EXPECT_TRUE(m.TakeBreak());
    }
    EXPECT_LE(h->now - start, 60u);
    pc::Machine::interrupted = false;
  }
}

}  // namespace
