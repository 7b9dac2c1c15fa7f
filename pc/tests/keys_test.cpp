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

// Most polls only count; a key scripted for a poll must still be seen at
// exactly its poll, however far between services, and the host's request to
// end (a signal) by the next service at the latest.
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
      {.keys = "a[poll 500]b[poll 1023]c[poll 1024]d[poll 1025]e[poll 3000]f[poll 3001]g[poll 5000]h"});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(at, (std::vector<int>{500, 1023, 1024, 1025, 3000, 3001, 5000}));
  EXPECT_TRUE(r.trace.HasRun({"poll 5000 -> key", "key 104"}));

  static int polls;
  polls = 0;
  r = RunOnPc([] {
    for (;; ++polls) {
      if (polls == 2500) pc::Keyboard::interrupted = true;  // as the signal handler does
      crt::KeyPressed();
    }
  });
  pc::Keyboard::interrupted = false;
  EXPECT_EQ(r.code, pc::kExitAborted);
  EXPECT_GE(polls, 2500);
  EXPECT_LE(polls, 3072);
  EXPECT_TRUE(r.trace.Has("break"));
}

// Keys typed at a wait, between runs of polls that find nothing: the next
// poll finds what the wait left (a second code, a key typed ahead).
TEST(Keys, WhatAWaitLeavesIsFoundByTheNextPoll) {
  std::string seen;
  RunResult r = RunOnPc(
      [&] {
        for (int round = 0; round < 2; ++round) {
          for (int i = 0; i < 100; ++i)
            if (crt::KeyPressed()) seen += "early ";
          seen += std::to_string(crt::ReadKey());
          while (crt::KeyPressed()) seen += " " + std::to_string(crt::ReadKey());
          seen += "; ";
        }
      },
      {.keys = "<f1>{ab}"});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(seen, "0 59; 97 98; ");
  EXPECT_TRUE(r.trace.HasRun({"key 0", "poll 101 -> key", "key 59"}));
  EXPECT_TRUE(r.trace.HasRun({"key 97", "poll 203 -> key", "key 98"}));
}

// A long upload pace in a window is a wait that a closed window or a
// signal ends within a few milliseconds, not after the whole pace.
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
    if (!close) pc::Keyboard::interrupted = true;
    m.video().SetDac(0, 1, rgb);
    EXPECT_LE(host.now - start, 60u);
    // The end acts at the next poll, where a key script can name it.
    if (close) {
      EXPECT_THROW(m.keyboard().PollNow(), pc::ProgramEnd);
    } else {
      m.keyboard().PollNow();
      EXPECT_TRUE(m.keyboard().TakeBreak());
    }
    pc::Keyboard::interrupted = false;
  }
}

// The host's request to end (a signal) wakes a key wait in a window as a
// Ctrl-Break does: the console writes ^C and the run ends with 255.
TEST(Keys, TheHostsRequestToEndWakesAWaitInAWindow) {
  FakeHost host;
  host.closeAt = 60000;  // a window that stays open for a minute
  RunResult r = RunOnPc(
      [&] {
        pc::Keyboard::interrupted = true;
        crt::ReadKey();
      },
      {.host = &host});
  pc::Keyboard::interrupted = false;
  EXPECT_EQ(r.code, 255);
  EXPECT_LT(host.now, 100u) << "not after the window closed";
  EXPECT_TRUE(r.trace.HasRun({"break", "out \"^C\\x0D\\x0A\""}));
}

}  // namespace
