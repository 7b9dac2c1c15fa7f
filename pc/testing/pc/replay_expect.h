// What a replay must give: the live run's exit code, every trace line, the
// same files in drive C: and the same shots.
#pragma once
#include <gtest/gtest.h>

#include "pc/testing.h"

namespace pc::testing {

inline void ExpectSameRun(const RunOutputs& live, const RunOutputs& replay) {
  EXPECT_EQ(replay.run.code, live.run.code);
  EXPECT_EQ(replay.run.trace.pixels, live.run.trace.pixels);
  ASSERT_EQ(replay.run.trace.lines.size(), live.run.trace.lines.size());
  for (size_t i = 0; i < live.run.trace.lines.size(); ++i)
    ASSERT_EQ(replay.run.trace.lines[i], live.run.trace.lines[i]) << "trace line " << i + 1;
  EXPECT_EQ(replay.files, live.files);
  ASSERT_EQ(replay.shots.size(), live.shots.size());
  for (const auto& [name, bytes] : live.shots) EXPECT_TRUE(replay.shots.count(name) && replay.shots.at(name) == bytes) << name;
  // The replay's own record is the script it was given, as the live run wrote it.
  EXPECT_EQ(replay.run.keys, live.run.keys);
}

}  // namespace pc::testing
