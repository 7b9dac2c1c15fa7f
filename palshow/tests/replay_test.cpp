// Live sessions of palshow, typed by the test host while the colours turn,
// and ended by keys, the window's close or a signal, replay headless from
// their record of keys to the same trace, files and shots.
#include <gtest/gtest.h>

#include "palshow/tests/harness.h"
#include "pc/replay_expect.h"
#include "shared/picture_files.h"

using namespace palshow_test;
using namespace pc::testing;

namespace {

pc::Key C(uint8_t code) { return {pc::Key::Char, code}; }
const pc::Key kEsc = C(27);

// A picture of stripes in the sample palette.
std::string Picture() {
  std::string bytes(kPictureFileBytes, '\0');
  const Block pal = SamplePalette();
  std::copy(pal.begin(), pal.end(), bytes.begin());
  for (int x = 0; x < kColumns; ++x)
    for (int y = 0; y < kRows; ++y) bytes[PictureOffset(x, y)] = static_cast<char>((x / 4 + y / 3) & 0xFF);
  return bytes;
}

// The help's key is typed at 0 ms; the picture is loaded and the end signal
// sounds (2.4 s), so the command loop first waits at about 2400 ms.
TEST(PalshowReplay, ALiveSessionReplaysExactly) {
  struct Case {
    const char* what;
    std::vector<FakeHost::TimedKey> keys;
    int code;
    const char* written;  // the record
    uint64_t closeAt = 60000;  // a session that runs out of keys ends, and fails
    uint64_t signalAt = std::numeric_limits<uint64_t>::max();
  } cases[] = {
      {"keys at the waits of M, one typed ahead, Esc ends the loop",
       {{0, C('x')}, {3000, C('M')}, {3100, C('a')}, {3200, C('b')}, {3300, C('c')}, {3300, C('d')},
        {3400, kEsc}, {4000, kEsc}},
       0, "xMab{cd}<esc>\n<esc>\n"},
      {"keys typed during the 256 uploads of N and of C, found by the loop's next wait",
       {{0, C('x')}, {3000, C('N')}, {3100, C('r')}, {3105, C('g')}, {4000, C('C')}, {4200, C('R')},
        {6000, kEsc}},
       0, "xN{rg}CR<esc>\n"},
      {"X's steps, typed ahead in a group, then Ctrl-Break",
       {{0, C('x')}, {3000, C('X')}, {3100, C('1')}, {3100, C('2')}, {3100, C('3')}, {3200, kEsc},
        {3500, C('N')}, {3600, {pc::Key::Break, 0}}},
       pc::kExitAborted, "xX{123}<esc>\nN<break>\n"},
      {"Pause during the end signal and during M",
       {{0, C('x')}, {500, {pc::Key::Pause, 0}}, {2000, C('q')}, {5000, C('M')}, {5100, C('a')},
        {5200, {pc::Key::Pause, 0}}, {5300, C('w')}, {5400, kEsc}, {6000, kEsc}},
       0, "x{<pause>q}Ma{<pause>w}<esc>\n<esc>\n"},
      {"the window closed while N turns the colours", {{0, C('x')}, {3000, C('N')}}, pc::kExitAborted,
       "xN<close>\n", 3100},
      {"Ctrl-C in the terminal during the end signal", {{0, C('x')}}, pc::kExitAborted, "x<break>\n", 60000, 1000},
  };
  const std::map<std::string, std::string> drive = {{"X", Picture()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host;
    host.keys = c.keys;
    host.closeAt = c.closeAt;
    host.signalAt = c.signalAt;
    const Replayed r = RecordAndReplay(ProgramMain, host, {.name = "palshow"}, drive);
    EXPECT_EQ(r.live.run.code, c.code) << r.live.run.keys;
    EXPECT_GE(r.live.shots.size(), 4u);
    EXPECT_EQ(r.live.run.keys, c.written);
    ExpectSameRun(r.live, r.replay);
  }
}

}  // namespace
