// The Pause key and the record of a run's keys: a pause halts the machine and
// its clock until the next key, which it takes; every key the program could
// see is written as a key script that replays the run exactly.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pc/crt.h"
#include "pc/keys_out.h"
#include "pc/pacer.h"
#include "pc/replay_expect.h"
#include "pc/testing.h"
#include "pc/video.h"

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
        pc::TheVideo().SetDac(round, 1, rgb);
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
      {"a<pause><close>b", pc::kExitAborted, "a"},  // the host's end too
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
        const uint64_t t0 = pc::ThePacer().Ticks();
        crt::Delay(100);
        took = pc::ThePacer().Ticks() - t0;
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
      // A Ctrl-Break or the host's end ends the pause it stands in, and acts.
      {"a<pause><break>x", "a{<pause><break>}\n"},
      {"a<pause><close>x", "a{<pause><close>}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    RunResult r = RunOnPc(Probe, {.keys = c.keys, .recordKeys = true});
    EXPECT_EQ(r.keys, c.written);
    // The record replays the run: the same end, trace and record.
    RunResult again = RunOnPc(Probe, {.keys = r.keys, .recordKeys = true});
    EXPECT_EQ(again.code, r.code);
    EXPECT_EQ(again.trace.lines, r.trace.lines);
    EXPECT_EQ(again.keys, c.written);
  }
}

// Typed characters that have a meaning in key scripts, and characters past
// ASCII: the record writes each as itself where a script reads it back as
// that key ('}' outside a group, '[' unless "[poll " follows, 'ä' in UTF-8),
// else by number or name; its replay reads the same keys. Each live key comes
// at a wait of its own; keys of one moment are a group.
TEST(KeysOut, TypedCharactersAreWrittenAsThemselvesWhereTheyReadBack) {
  const uint8_t kAe = 132;  // ä
  const auto OneAWait = [](const std::string& keys) {
    std::vector<std::vector<uint8_t>> moments;
    for (char k : keys) moments.push_back({static_cast<uint8_t>(k)});
    return moments;
  };
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> typed;  // the keys of each moment, Esc at the end
    const char* written;
  } cases[] = {
      {"one a wait", {{'{'}, {'}'}, {'['}, {']'}, {'<'}, {'>'}, {kAe}, {27}}, "<#123>}[]<lt>>\xC3\xA4<esc>\n"},
      {"at once", {{'}', '{', '[', ']', '<', '>', kAe}, {27}}, "{<#125><#123>[]<lt>>\xC3\xA4}<esc>\n"},
      {"a '[' that begins \"[poll \", one a wait", {{'['}, {'p'}, {'o'}, {'L'}, {'l'}, {' '}, {'5'}, {']'}, {27}},
       "[poLl<#32>5]<esc>\n"},
      {"a '[' that begins \"[poll \", at once", {{'[', 'p', 'o', 'l', 'l', ' ', '5', ']'}, {27}},
       "{[poll<#32>5]}<esc>\n"},
      {"\"[poll\" at once, the blank after it", {{'[', 'p', 'o', 'l', 'l'}, {' ', '5', ']'}, {27}},
       "{[poll}{ 5]}<esc>\n"},  // the group's end stands between
      {"blanks elsewhere", {{' '}, {'['}, {' '}, {'p'}, {'o'}, {'l'}, {' '}, {27}}, " [ pol <esc>\n"},
      // The same after a long line: the record still knows the "[poll" it wrote.
      {"a '[' that begins \"[poll \" at the 62nd key", OneAWait(std::string(61, 'x') + "[poll 5]\x1b"),
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx[poll<#32>5]<esc>\n"},
  };
  static std::vector<std::string> read;  // each run's keys, as it read them
  const auto body = [] {
    read.emplace_back();
    for (uint8_t k; (k = crt::ReadKey()) != 27;) read.back() += static_cast<char>(k);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    std::string typed;
    for (size_t i = 0; i < c.typed.size(); ++i)
      for (uint8_t k : c.typed[i]) {
        host.keys.push_back({100 * i, C(k)});
        if (k != 27) typed += static_cast<char>(k);
      }
    read.clear();
    const Replayed r = RecordAndReplay(body, host, {});
    ASSERT_EQ(r.live.run.code, 0);
    EXPECT_EQ(r.live.run.keys, c.written);
    EXPECT_EQ(read.at(0), typed);
    EXPECT_EQ(read.at(1), typed);
    ExpectSameRun(r.live, r.replay);
  }
}

// A record longer than a key script may be (16 MiB) says so at its end,
// once. Its last line end is left out where only that would make it longer
// (line ends are no keys): a record of exactly 16 MiB replays.
TEST(KeysOut, ARecordPastTheLongestScriptSaysSo) {
  const size_t most = size_t{16} << 20;
  const struct {
    size_t keys;  // as one group, "{aaa...a}"
    size_t bytes;
    bool told;
  } cases[] = {{most - 3, most, false}, {most - 2, most, false}, {most - 1, most + 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TempDir dir;
    const std::string path = dir / "rec.keys";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::testing::internal::CaptureStderr();
    {
      pc::KeysOut out(fd, "rec.keys", "probe");
      out.Add(0, std::vector<pc::Key>(c.keys, C('a')));
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::filesystem::file_size(path), c.bytes);
    if (!c.told) {
      EXPECT_EQ(err, "");
      std::string text = ReadFile(path), why;
      EXPECT_TRUE(pc::ParseKeyScript(text, why).has_value()) << why;
    } else {
      EXPECT_EQ(err, "probe: PC_KEYS_OUT: the record of keys is 16777217 bytes, more than a key script may hold "
                     "(16 MiB = 16777216 bytes); as it stands it does not replay\n");
    }
  }
}

// A record that cannot be written says so once and ends there: its file is
// closed at the failed write, and later keys neither write nor tell again. A
// record written to the end closes its file with the last line.
TEST(KeysOut, AFailedWriteEndsTheRecordOnceAndClosesItsFile) {
  const auto isOpen = [](int fd) { return fcntl(fd, F_GETFD) != -1; };
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  ::testing::internal::CaptureStderr();
  {
    pc::KeysOut out(full, "/dev/full", "probe");
    out.Add(0, {C('a'), C(13)});
    EXPECT_FALSE(isOpen(full)) << "closed at the failed write";
    out.Add(0, {C('b')});
    out.Add(7, {C('c')});
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "probe: PC_KEYS_OUT: cannot write \"/dev/full\" (No space left on device); the record of keys ends here\n");

  char name[] = "/tmp/keys_out_test-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  {
    pc::KeysOut out(fd, name, "probe");
    out.Add(0, {C('a'), C('b')});
    EXPECT_TRUE(isOpen(fd));
  }
  EXPECT_FALSE(isOpen(fd)) << "closed at the end";
  EXPECT_EQ(ReadFile(name), "{ab}\n");
  unlink(name);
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
    const char* script = "";  // typed too, each key of it taking a second at a wait
    uint32_t recordMs = 0;    // how long each item of the record takes to write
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
      // A pause takes the signal as it takes a closed window: at once, not at the next key.
      {"a signal during a pause", {{0, C('a')}, {30, kPause}, {5000, C('x')}}, pc::kExitAborted,
       "a\n[poll 52]{<pause><break>}\n", 60000, 500},
      // The host's end that comes while the script types a key at a wait
      // entered with that key: one moment, one group.
      {"a signal while the script types", {}, pc::kExitAborted, "ab{c<break>}\n", 60000, 2500, "abcd"},
      {"the window closed while the script types", {}, pc::kExitAborted, "ab{c<close>}\n", 2500, kNever, "abcd"},
      {"a signal during the script's pause", {}, pc::kExitAborted, "a{<pause><break>}\n", 60000, 2500, "a<pause>"},
      // One that comes as the key's record is written is the next poll's.
      {"a signal while the record grows", {}, pc::kExitAborted, "abc\n[poll 401]<break>\n", 60000, 5500, "abcd", 1000},
  };
  for (const auto& c : cases)
  for (const bool counts : {false, true}) {
    SCOPED_TRACE(std::string(c.what) + (counts ? ", a host that counts arrivals" : ""));
    FakeHost host;
    host.keys = c.keys;
    host.closeAt = c.closeAt;
    host.signalAt = c.signalAt;
    host.countsArrivals = counts;
    host.scriptKeyMs = 1000;
    host.recordMs = c.recordMs;
    ::testing::internal::CaptureStderr();
    const Replayed r = RecordAndReplay(Probe, host, {.keys = c.script});
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.live.run.code, c.code) << r.live.run.keys;
    EXPECT_EQ(r.live.run.keys, c.written);
    // What a web page keeps for its link, which leaves out line ends.
    const auto words = [](std::string s) { return std::erase(s, '\n'), s; };
    EXPECT_EQ(words(host.recorded), words(c.written));
    ExpectSameRun(r.live, r.replay);
  }
}

}  // namespace
