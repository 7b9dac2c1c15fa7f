// The key path: scripts and the host keyboard into the one type-ahead
// buffer, two-code keys, Ctrl-Break, and the waits a key or a close must end.
#include <gtest/gtest.h>

#include "pc/crt.h"
#include "pc/machine.h"
#include "pc/testing.h"

using namespace pc::testing;

namespace {

TEST(Keys, APollThatFindsThePendingSecondCodeIsTraced) {
  std::string codes;
  RunResult r = RunOnPc(
      [&] {
        for (int i = 0; i < 5; ++i) {
          codes += std::to_string(crt::ReadKey());
          codes += crt::KeyPressed() ? "+ " : " ";
        }
      },
      {.keys = "<f1><#0>x"});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(codes, "0+ 59 0+ 0 120 ");
  EXPECT_TRUE(r.trace.HasRun({"key 0", "poll 1 -> key", "key 59"}));
  EXPECT_TRUE(r.trace.HasRun({"key 0", "poll 3 -> key", "key 0"}));
}

// Most polls only count; a key scripted for a poll, or the host's request to
// end, must still be seen at exactly its poll, however far between services.
TEST(Keys, ScriptedKeysAndTheRequestToEndAreSeenAtTheirPoll) {
  std::vector<int> at;
  RunResult r = RunOnPc(
      [&at] {
        crt::KeyPressed();
        crt::ReadKey();  // the wait types a; the poll keys come after it
        for (int poll = 2; poll <= 6000; ++poll)
          if (crt::KeyPressed()) {
            at.push_back(poll);
            crt::ReadKey();
          }
      },
      {.keys = "a[poll 500]b[poll 3000]c[poll 3001]d[poll 5000]e"});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(at, (std::vector<int>{500, 3000, 3001, 5000}));
  EXPECT_TRUE(r.trace.HasRun({"poll 5000 -> key", "key 101"}));

  static int polls;
  polls = 0;
  r = RunOnPc([] {
    for (;; ++polls) {
      if (polls == 2500) pc::Machine::interrupted = true;  // as the signal handler does
      crt::KeyPressed();
    }
  });
  pc::Machine::interrupted = false;
  EXPECT_EQ(r.code, pc::kExitAborted);
  EXPECT_EQ(polls, 2500);
  EXPECT_TRUE(r.trace.Has("break"));
}

// A long upload pace in a window is a wait that a closed window or a
// Ctrl-Break ends within a few milliseconds, not after the whole pace.
TEST(Keys, UploadPacingEndsAtACloseOrABreak) {
  TempDir dir;
  for (bool close : {true, false}) {
    SCOPED_TRACE(close ? "window closed" : "Ctrl-Break");
    pc::Config c = Headless(dir.path());
    c.uploadMs = 1000;
    FakeHost host;
    host.now = 5000;
    if (close) host.closeAt = 5050;
    pc::Machine m(c, host, "pace", {});
    const uint8_t rgb[3] = {1, 2, 3};
    const uint64_t start = host.now;
    if (!close) pc::Machine::interrupted = true;
    if (close) {
      EXPECT_THROW(m.SetDac(0, 1, rgb), pc::ProgramEnd);
    } else {
      m.SetDac(0, 1, rgb);
      EXPECT_TRUE(m.TakeBreak());
    }
    EXPECT_LE(host.now - start, 60u);
    pc::Machine::interrupted = false;
  }
}

// The host's request to end (a signal) wakes a key wait in a window as a
// Ctrl-Break does: the console writes ^C and the run ends with 255.
TEST(Keys, TheHostsRequestToEndWakesAWaitInAWindow) {
  FakeHost host;
  host.closeAt = 60000;  // a window that stays open for a minute
  RunResult r = RunOnPc(
      [&] {
        pc::Machine::interrupted = true;
        crt::ReadKey();
      },
      {.host = &host});
  pc::Machine::interrupted = false;
  EXPECT_EQ(r.code, 255);
  EXPECT_LT(host.now, 100u) << "not after the window closed";
  EXPECT_TRUE(r.trace.HasRun({"break", "out \"^C\\x0D\\x0A\""}));
}

}  // namespace
