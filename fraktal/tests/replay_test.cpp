// A live session of fraktal: Esc, the window's close and a signal in the
// middle of the computation, and a run to its end, each replayed headless from its record of keys to the same
// trace, picture file and shots.
#include <gtest/gtest.h>

#include "fraktal/fraktal.h"
#include "fraktal/tests/fresh_state.h"
#include "shared/picture_files.h"
#include "pc/replay_expect.h"

using namespace pc::testing;

namespace {

void Reset() { ResetProgramState(); }

// A test host's keys come by its clock, which only sleeping moves; fraktal
// computes without sleeping, so its keys are given as the polls' count of
// host queries: the host answers "no key" n times, then has the key.
class PollCountingHost final : public pc::Host {
 public:
  struct Due {
    uint64_t afterQueries;
    pc::Key key;
  };
  std::vector<Due> keys;
  uint64_t closeAfter = UINT64_MAX;   // the window closes after this many queries
  uint64_t signalAfter = UINT64_MAX;  // a signal comes after this many
  uint64_t now = 0;

  void Present(const pc::Screen&) override {}
  uint64_t Ticks() override { return now; }
  void Sleep(uint32_t ms) override { now += ms; }
  bool NextKey(pc::Key& key) override {
    if (++queries_ == signalAfter) pc::Keyboard::interrupted = true;  // as the signal handler does
    if (next_ >= keys.size() || keys[next_].afterQueries > queries_) return false;
    key = keys[next_++].key;
    return true;
  }
  void Tone(uint32_t) override {}
  void Title(const std::string&) override {}
  bool Closed() override { return queries_ >= closeAfter; }
  bool HasLiveKeyboard() const override { return true; }

 private:
  uint64_t queries_ = 0;
  size_t next_ = 0;
};

TEST(FraktalReplay, EscDuringTheComputationAndARunToItsEndReplayExactly) {
  struct Case {
    const char* what;
    std::vector<PollCountingHost::Due> keys;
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
    PollCountingHost host;
    host.keys = c.keys;
    host.closeAfter = c.closeAfter;
    host.signalAfter = c.signalAfter;
    const Replayed r = RecordAndReplay(ProgramMain, Reset, host, {.name = "fraktal", .needsFpu = true});
    EXPECT_EQ(r.live.run.code, c.code) << r.live.run.keys;
    ASSERT_TRUE(r.live.files.count("X"));
    EXPECT_EQ(r.live.files.at("X").size() == kPictureFileBytes, c.ended);
    EXPECT_NE(r.live.run.keys.find("[poll "), std::string::npos) << r.live.run.keys;
    ExpectSameRun(r.live, r.replay);
  }
}

}  // namespace
