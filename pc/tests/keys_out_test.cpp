// The Pause key and the record of a run's keys: a pause halts the machine and
// its clock until the next key, which it takes; every key the program could
// see is written as a key script that replays the run exactly.
#include <gtest/gtest.h>

#include "pc/crt.h"
#include "pc/keys_out.h"
#include "pc/machine.h"
#include "pc/testing.h"
#include "pc/replay_expect.h"

using namespace pc::testing;

namespace {

pc::Key C(uint8_t code) { return {pc::Key::Char, code}; }
const pc::Key kPause{pc::Key::Pause, 0};
const pc::Key kBreak{pc::Key::Break, 0};

// A program of waits, polls, delays and colour uploads, which writes what it read.
void Probe() {
  std::string got;
  for (int round = 0; round < 4; ++round) {
    got += static_cast<char>(crt::ReadKey());
    for (int i = 0; i < 200; ++i) {
      if (crt::KeyPressed()) got += static_cast<char>(crt::ReadKey());
      if (i % 50 == 0) crt::Delay(20);
      if (i % 50 == 25) {
        const uint8_t rgb[3] = {static_cast<uint8_t>(i), 1, 2};
        pc::M().SetDac(round, 1, rgb);
      }
    }
    crt::Write(got);
  }
}

TEST(Pause, AScriptsPauseTakesTheNextKey) {
  struct Case {
    const char* keys;
    int code;
    const char* read;  // what the program read, before it ended
  } cases[] = {
      {"a<pause>xbcd", 0, "abcd"},
      {"{a<pause>xb}cd", 0, "abcd"},
      {"<pause><pause>abcd", 0, "abcd"},        // a pause takes a pause
      {"[poll 3]{<pause>x}abcd", 0, "abcd"},
      {"ab<pause>", pc::kExitKeysUsedUp, "ab"},  // halted for good: no key is left to end it
      {"a<pause><break>", pc::kExitAborted, "a"},  // Ctrl-Break ends the pause and acts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    std::string read;
    ::testing::internal::CaptureStderr();
    RunResult r = RunOnPc(
        [&] {
          for (int i = 0; i < 5; ++i) crt::KeyPressed();
          for (int i = 0; i < 4; ++i) read += static_cast<char>(crt::ReadKey());
        },
        {.keys = c.keys});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(read, c.read);
    if (c.code == pc::kExitKeysUsedUp) {
      EXPECT_NE(err.find("used up while the machine is paused"), std::string::npos) << err;
    }
  }
}

// In a window the machine stands still until the next key: a delay that the
// pause fell into lasts its own time on the program's clock, the speaker is
// silent meanwhile, and the key that ended the pause is never read.
TEST(Pause, ALivePauseStopsTheProgramsClockAndTakesTheKeyThatEndsIt) {
  FakeHost host;
  host.keys = {{30, kPause}, {5000, C('x')}, {6000, C('y')}};
  uint64_t took = 0;
  uint8_t read = 0;
  RunResult r = RunOnPc(
      [&] {
        crt::Sound(440);
        const uint64_t t0 = pc::M().Ticks();
        crt::Delay(100);
        took = pc::M().Ticks() - t0;
        crt::NoSound();
        read = crt::ReadKey();
      },
      {.host = &host});
  ASSERT_EQ(r.code, 0);
  EXPECT_GE(host.now, 6000u);
  EXPECT_GE(took, 100u);
  EXPECT_LE(took, 110u);
  EXPECT_EQ(read, 'y');
  EXPECT_EQ(host.tones, (std::vector<uint32_t>{440, 0, 440, 0}));
  EXPECT_EQ(host.pausesSaid, (std::vector<bool>{true, false})) << "the window says it is paused, and no longer";
}

// Headless, the record is the script normalised: each key where the program
// found it, a key meant for a poll after a wait as a key at that wait.
TEST(KeysOut, RecordsEachKeyWhereTheProgramFoundIt) {
  struct Case {
    const char* keys;
    const char* written;
  } cases[] = {
      {"abcd", "abcd\n"},
      {"a[poll 3]x<ret><^r>c", "a\n[poll 3]x\n<ret>\n<^r>c\n"},
      {"a[poll 3]x[poll 3]{yz}bcd", "a\n[poll 3]{xyz}\nbcd\n"},
      {"a[poll 900000]xbc", "axbc\n"},  // the program waits before that poll
      {"{ab}[poll 105]<esc>cd", "{ab}\n[poll 105]<esc>\ncd\n"},
      {"{ab}[poll 205]<#27>cd", "{ab}<esc>\ncd\n"},
      {"a<pause>xbcd", "a{<pause>x}bcd\n"},
      {"a[poll 7]<break>", "a\n[poll 7]<break>\n"},
      {"ab<close>cd", "ab<close>\n"},  // the run ends there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    RunResult r = RunOnPc(Probe, {.keys = c.keys, .recordKeys = true});
    EXPECT_EQ(r.keys, c.written);
    EXPECT_EQ(pc::RecordedKeys(), c.written);  // what a web page asks for
  }
}

// Live sessions on a test host: keys at waits, keys that arrive during
// polls, delays and uploads, more keys at once than the type-ahead buffer
// holds, Ctrl-Break, Pause, the window closed and a signal. Each replays
// headless exactly; a host that counts the keys that arrived (so that the
// polls in between do not ask it) gives the same record.
TEST(KeysOut, ALiveSessionReplaysExactly) {
  constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
  struct Case {
    const char* what;
    std::vector<FakeHost::TimedKey> keys;
    int code;
    const char* written;
    uint64_t closeAt = 60000;  // a session that runs out of keys ends, and fails
    uint64_t signalAt = kNever;
  } cases[] = {
      {"at waits", {{0, C('a')}, {1000, C('b')}, {2000, C('c')}, {3000, C('d')}}, 0, "abcd\n"},
      {"during delays and uploads",
       {{0, C('a')}, {15, C('1')}, {35, C('2')}, {36, C('3')}, {1000, C('b')}, {1000, C('c')}, {2000, C('d')},
        {3000, C('e')}},
       0, "a\n[poll 2]1\n[poll 52]{23}\n{bc}de\n"},
      {"typed ahead beyond the buffer",
       {{0, C('a')},
        {30, C('0')}, {30, C('1')}, {30, C('2')}, {30, C('3')}, {30, C('4')}, {30, C('5')}, {30, C('6')},
        {30, C('7')}, {30, C('8')}, {30, C('9')}, {30, C('A')}, {30, C('B')}, {30, C('C')}, {30, C('D')},
        {30, C('E')}, {30, C('F')}, {30, C('G')}, {30, C('H')}, {2000, C('c')}, {3000, C('d')}, {4000, C('e')}},
       0, "a\n[poll 52]{0123456789ABCDEFGH}\ncde\n"},
      {"Ctrl-Break during polls", {{0, C('a')}, {45, kBreak}}, pc::kExitAborted, "a\n[poll 102]<break>\n"},
      {"Ctrl-Break at a wait", {{0, C('a')}, {1000, C('b')}, {2000, kBreak}}, pc::kExitAborted, "ab<break>\n"},
      {"Pause during a delay and at a wait",
       {{0, C('a')}, {30, kPause}, {900, C('x')}, {1000, kPause}, {1200, C('y')}, {1300, C('b')},
        {2000, C('c')}, {3000, C('d')}},
       0, "a\n[poll 52]{<pause>x}\n{<pause>y}bcd\n"},
      {"the window closed during a delay", {{0, C('a')}}, pc::kExitAborted, "a\n[poll 2]<close>\n", 10},
      {"the window closed while colours upload", {{0, C('a')}, {1000, C('b')}}, pc::kExitAborted,
       "ab\n[poll 377]<close>\n", 1090},
      {"the window closed at a wait", {{0, C('a')}, {1000, C('b')}}, pc::kExitAborted, "ab<close>\n", 3000},
      {"the window closed during a pause", {{0, C('a')}, {30, kPause}}, pc::kExitAborted,
       "a\n[poll 52]{<pause><close>}\n", 500},
      {"a signal during a delay", {{0, C('a')}, {1000, C('b')}}, pc::kExitAborted, "ab\n[poll 202]<break>\n",
       60000, 1010},
      {"a signal at a wait", {{0, C('a')}}, pc::kExitAborted, "a<break>\n", 60000, 2000},
  };
  for (const auto& c : cases)
  for (const bool counts : {false, true}) {
    SCOPED_TRACE(std::string(c.what) + (counts ? ", a host that counts arrivals" : ""));
    FakeHost host;
    host.keys = c.keys;
    host.closeAt = c.closeAt;
    host.signalAt = c.signalAt;
    host.countsArrivals = counts;
    ::testing::internal::CaptureStderr();
    const Replayed r = RecordAndReplay(Probe, [] {}, host, {});
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.live.run.code, c.code) << r.live.run.keys;
    EXPECT_EQ(r.live.run.keys, c.written);
    ExpectSameRun(r.live, r.replay);
  }
}

}  // namespace
