// A live session of fraktal: Esc, the window's close and a signal in the
// middle of the computation, and a run to its end, each replayed headless from its record of keys to the same
// trace, picture file and shots.
#include <gtest/gtest.h>

#include "fraktal/fraktal.h"
#include "shared/picture_files.h"
#include "pc/replay_expect.h"

using namespace pc::testing;

namespace {

TEST(FraktalReplay, EscDuringTheComputationAndARunToItsEndReplayExactly) {
  struct Case {
    const char* what;
    std::vector<FakeHost::TimedKey> keys;  // at: the polls of the keyboard before the key is there
    bool ended;  // the picture file is whole
    int code = 0;
    uint64_t closeAfter = UINT64_MAX, signalAfter = UINT64_MAX;
  } cases[] = {
      {"Esc in the middle", {{100000, {pc::Key::Char, 'a'}}, {300000, {pc::Key::Char, 27}}}, false},
      {"keys during the computation, then the end", {{5000, {pc::Key::Char, 'b'}}, {5000, {pc::Key::Char, 'c'}},
                                                     {2000000, {pc::Key::Char, 'x'}}}, true},
      {"the window closed in the middle", {{100000, {pc::Key::Char, 'a'}}}, false, pc::kExitAborted, 250000},
      {"a signal in the middle", {}, false, pc::kExitAborted, UINT64_MAX, 250000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // fraktal computes without sleeping, so the keys, the close and the
    // signal come by the count of its polls of the keyboard.
    FakeHost host;
    host.timeIsPolls = true;
    host.keys = c.keys;
    host.closeAt = c.closeAfter;
    host.signalAt = c.signalAfter;
    const Replayed r = RecordAndReplay(ProgramMain, host, {.name = "fraktal", .needsFpu = true});
    EXPECT_EQ(r.live.run.code, c.code) << r.live.run.keys;
    ASSERT_TRUE(r.live.files.count("X"));
    EXPECT_EQ(r.live.files.at("X").size() == kPictureFileBytes, c.ended);
    EXPECT_NE(r.live.run.keys.find("[poll "), std::string::npos) << r.live.run.keys;
    ExpectSameRun(r.live, r.replay);
  }
}

}  // namespace
