// Pacing of colour-register uploads: a steady cadence that does not drift.
#include <gtest/gtest.h>

#include "pc/pacing.h"

namespace pc {
namespace {

// A run of uploads where each sleep oversleeps by a varying amount: the
// run still ends where the cadence says, not later by the sum of overshoots.
TEST(UploadPacer, OversleepingIsMadeUpWithoutDrift) {
  UploadPacer pacer;
  uint64_t now = 5000;
  const uint64_t start = now;
  for (int i = 0; i < 256; ++i) {
    uint32_t wait = pacer.SleepFor(now, 2);
    EXPECT_LE(wait, 2u);
    now += wait + (i % 3 == 0 ? 1 : 0);  // a late wake-up every third upload
  }
  EXPECT_GE(now, start + 512);
  EXPECT_LE(now, start + 513);
}

TEST(UploadPacer, WorkBetweenUploadsCountsTowardsTheSlot) {
  UploadPacer pacer;
  EXPECT_EQ(pacer.SleepFor(100, 5), 5u);  // first upload: a full slot
  EXPECT_EQ(pacer.SleepFor(107, 5), 3u);  // 2 ms of the program's own work
  EXPECT_EQ(pacer.SleepFor(110, 5), 5u);
}

TEST(UploadPacer, APauseStartsANewRunInsteadOfRushing) {
  UploadPacer pacer;
  EXPECT_EQ(pacer.SleepFor(0, 2), 2u);
  EXPECT_EQ(pacer.SleepFor(2, 2), 2u);
  // The program waited a second for a key: the next uploads are paced again
  // rather than let through unpaced to catch up with the missed slots.
  EXPECT_EQ(pacer.SleepFor(1000, 2), 2u);
  EXPECT_EQ(pacer.SleepFor(1002, 2), 2u);
  // Less than one slot late still catches up.
  EXPECT_EQ(pacer.SleepFor(1005, 2), 1u);
}

TEST(UploadPacer, ZeroUploadTimeNeverWaits) {
  UploadPacer pacer;
  EXPECT_EQ(pacer.SleepFor(10, 0), 0u);
  EXPECT_EQ(pacer.SleepFor(10, 0), 0u);
  EXPECT_EQ(pacer.SleepFor(10, 3), 3u);  // a later non-zero time starts afresh
}

}  // namespace
}  // namespace pc
