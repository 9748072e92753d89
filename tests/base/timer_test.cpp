#include "base/timer/fps_timer.h"
#include "base/timer/timer.h"

#include "fake_clock.h"

#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

namespace {

using namespace VaduZiriZOV4er::Base::Timer;
using orvane_test::FakeClock;

// ---- stopwatches ----

template <class T>
class StopwatchTest : public ::testing::Test {};
using Stopwatches = ::testing::Types<CNormalTimer, CTickTimer, CTimer>;
TYPED_TEST_SUITE(StopwatchTest, Stopwatches);

TYPED_TEST(StopwatchTest, AccumulatesRunningSpansOnly) {
  FakeClock clock(5000);
  TypeParam timer;
  EXPECT_EQ(timer.GetTime(), 0u);
  timer.Start();
  clock.Advance(30);
  EXPECT_EQ(timer.GetTime(), 30u);
  timer.Pause();
  clock.Advance(100);
  EXPECT_EQ(timer.GetTime(), 30u);
  timer.Resume();
  clock.Advance(12);
  EXPECT_EQ(timer.GetTime(), 42u);
  timer.Stop();
  timer.Stop();  // a second stop adds nothing
  clock.Advance(7);
  EXPECT_EQ(timer.GetTime(), 42u);
  timer.SetTime(1000);
  clock.Advance(5);
  EXPECT_EQ(timer.GetTime(), 1005u);
  timer.Start();
  EXPECT_EQ(timer.GetTime(), 0u);
  timer.Reset();
  clock.Advance(5);
  EXPECT_EQ(timer.GetTime(), 0u);
}

TYPED_TEST(StopwatchTest, StartedWhenTheClockReadsZeroStillRuns) {
  FakeClock clock(0);
  TypeParam timer;
  timer.Start();
  clock.Advance(25);
  EXPECT_EQ(timer.GetTime(), 25u);
  clock.Set(0xFFFFFFF0u);  // the clock wraps around
  timer.Start();
  clock.Advance(0x20);
  EXPECT_EQ(timer.GetTime(), 0x20u);
}

TEST(TimerInitializerTest, RaisesResolutionOnlyForAUsefulPeriod) {
  struct Case {
    std::uint32_t minPeriod;  // 0: no capabilities
    bool highResolution;
  };
  const Case cases[] = {{0, false}, {1, true}, {7, true}, {8, false}, {15, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minPeriod);
    platform::testing::SetTimerMinPeriod(c.minPeriod);
    const int before = platform::testing::TimerPeriodCount();
    {
      CTimerInitializer initializer;
      EXPECT_EQ(initializer.IsHighResolution(), c.highResolution);
      EXPECT_EQ(platform::testing::TimerPeriodCount(), before + (c.highResolution ? 1 : 0));
    }
    EXPECT_EQ(platform::testing::TimerPeriodCount(), before);
  }
  platform::testing::SetTimerMinPeriod(1);
}

TEST(TimerInitializerTest, TimerUsesTheMultimediaClockWhenRaised) {
  ASSERT_TRUE(CTimerInitializer::GetInstance()->IsHighResolution());
  CTimer timer;
  EXPECT_NE(dynamic_cast<CNormalTimer*>(timer.GetInner()), nullptr);
}

// ---- frame pacer ----

// Runs frames that each take `work` ms before Wait; returns the lengths of the frames.
std::vector<std::uint32_t> RunFrames(FakeClock& clock, CFPSTimer& pacer, int frames, std::uint32_t work = 0) {
  std::vector<std::uint32_t> lengths;
  for (int i = 0; i < frames; ++i) {
    const std::uint32_t start = clock.Now();
    clock.Advance(work);
    pacer.Wait();
    lengths.push_back(clock.Now() - start);
  }
  return lengths;
}

TEST(FPSTimerTest, SixtyFramesPerSecondCarryTheFraction) {
  FakeClock clock;
  CFPSTimer pacer;
  EXPECT_EQ(pacer.GetFPS(), 60u);
  EXPECT_EQ(pacer.GetPeriod(), 1092266u);
  const std::vector<std::uint32_t> lengths = RunFrames(clock, pacer, 12);
  EXPECT_EQ(lengths, (std::vector<std::uint32_t>{16, 17, 16, 17, 17, 16, 17, 17, 16, 17, 17, 16}));
  EXPECT_EQ(std::accumulate(lengths.begin(), lengths.end(), 0u), 199u);
  // Over a long run nothing but the period's own truncation is lost: 600 frames last 600 periods.
  RunFrames(clock, pacer, 600 - 12, 5);
  EXPECT_EQ(clock.Now() - 1000, 600ull * 1092266 / 65536);
  EXPECT_FALSE(pacer.IsSkipFrame());
}

// A first frame 20 ms over its length: forgiven as a stall, so that the next frame's overrun belongs to a run of
// slow frames, which is made up. Leaves the pacer right after that first frame (the next frame is of 17 ms).
void EnterSlowRun(FakeClock& clock, CFPSTimer& pacer) {
  clock.Advance(16 + 20);
  pacer.Wait();
  ASSERT_FALSE(pacer.IsSkipFrame());
}

TEST(FPSTimerTest, LatenessOfASlowRunSetsSkipAndIsCaughtUpUnlessForgiven) {
  struct Case {
    std::uint32_t late;  // beyond the second frame's 17 ms
    bool skip;
    std::uint32_t nextSleep;  // the following frame (16 ms) with no work
  };
  const Case cases[] = {
      {0, false, 16},  {40, false, 0}, {50, false, 0}, {51, true, 0},
      {60, true, 0},   {250, true, 0}, {251, false, 16},  // beyond 250 ms the schedule restarts from now
      {300, false, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.late);
    FakeClock clock;
    CFPSTimer pacer;
    EnterSlowRun(clock, pacer);
    clock.Advance(17 + c.late);
    pacer.Wait();
    EXPECT_EQ(pacer.IsSkipFrame(), c.skip);
    clock.Sleeps().clear();
    pacer.Wait();
    ASSERT_EQ(clock.Sleeps().size(), 1u);
    EXPECT_EQ(clock.Sleeps()[0], c.nextSleep);
  }
}

TEST(FPSTimerTest, CaughtUpLatenessLeavesTheScheduleOnPace) {
  FakeClock clock;
  CFPSTimer pacer;
  EnterSlowRun(clock, pacer);
  clock.Advance(17 + 40);
  pacer.Wait();  // 40 ms late
  // The next frames run without sleeping until the 40 ms are made up, then the pace resumes.
  const std::vector<std::uint32_t> lengths = RunFrames(clock, pacer, 5);
  EXPECT_EQ(lengths, (std::vector<std::uint32_t>{0, 0, 10, 16, 17}));
}

// A frame that overruns by more than a whole frame out of a schedule on pace is a stall: it is forgiven, so no
// burst of frames follows it, also when the stall held the last wait; the few milliseconds owed before it are
// still made up. A frame overrunning by a
// whole frame or less is made up, and so is a second long frame right after a stall (a run of slow frames).
TEST(FPSTimerTest, AStallOutOfAnOnPaceScheduleIsForgivenWithoutABurst) {
  struct Case {
    std::uint32_t owed;     // lateness of the frame before the long one
    std::uint32_t overrun;  // the long frame's length beyond its own 16 ms
    std::vector<std::uint32_t> after;  // the lengths of the next three frames, with no work
  };
  const Case cases[] = {
      {0, 16, {1, 16, 17}},           // one frame over: made up
      {0, 17, {17, 16, 17}},          // a stall: forgiven
      {0, 100, {17, 16, 17}},
      {0, 249, {17, 16, 17}},
      {0, 600, {17, 16, 17}},
      {5, 100, {11, 17, 17}},         // the 5 ms owed before the stall are made up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.owed << " + " << c.overrun);
    FakeClock clock;
    CFPSTimer pacer;  // on pace from its start; its frames are of 16, 17, 16, 17, 17 ms
    if (c.owed > 0) {
      clock.Advance(16 + c.owed);
      pacer.Wait();  // owes c.owed going into the long frame (17 ms)
      clock.Advance(17 + c.overrun);
    } else {
      clock.Advance(16 + c.overrun);
    }
    pacer.Wait();
    EXPECT_FALSE(pacer.IsSkipFrame());
    EXPECT_EQ(RunFrames(clock, pacer, static_cast<int>(c.after.size())), c.after);
  }

  {
    // A stall that holds a wait (its sleep ends 80 ms late): the frame after it still lasts its whole length.
    FakeClock clock;
    CFPSTimer pacer;
    RunFrames(clock, pacer, 1);  // 16 ms; the next frames are of 17, 16, 17, 17 ms
    std::uint32_t oversleep = 80;
    platform::testing::SetSleep([&](std::uint32_t ms) {
      clock.Advance(ms + oversleep);
      oversleep = 0;
    });
    const std::uint32_t start = clock.Now();
    clock.Advance(5);
    pacer.Wait();  // sleeps 12 ms, returns 80 ms late
    EXPECT_EQ(clock.Now() - start, 17u + 80u);
    EXPECT_EQ(RunFrames(clock, pacer, 3, 5), (std::vector<std::uint32_t>{16, 17, 17}));
    EXPECT_FALSE(pacer.IsSkipFrame());
  }

  // Two long frames in a row: the first is forgiven, the second made up (skipping draws).
  FakeClock clock;
  CFPSTimer pacer;
  clock.Advance(16 + 100);
  pacer.Wait();
  clock.Advance(17 + 100);
  pacer.Wait();
  EXPECT_TRUE(pacer.IsSkipFrame());
  const std::vector<std::uint32_t> lengths = RunFrames(clock, pacer, 7);
  EXPECT_EQ(lengths, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 16}));
}

// Ten seconds of frames with stalls of 40 to 580 ms, as a busy machine gives a game that is not scheduled: no
// one-second window holds more than 61 frames, and the game loses at most the stalls' time, less what it repaid
// (a millisecond every fifth frame, about 120 ms over these 600 frames).
TEST(FPSTimerTest, StallsNeverPushASecondPastSixtyOneFrames) {
  FakeClock clock(0);
  CFPSTimer pacer;
  const std::vector<std::pair<int, std::uint32_t>> stalls{{50, 40}, {130, 580}, {260, 90}, {400, 200}, {520, 45}};
  std::vector<std::uint32_t> ends;
  std::uint32_t stalled = 0;
  for (int i = 0; i < 600; ++i) {
    clock.Advance(3);
    for (const auto& s : stalls) {
      if (s.first == i) {
        clock.Advance(s.second);
        stalled += s.second;
      }
    }
    pacer.Wait();
    ends.push_back(clock.Now());
  }
  std::size_t from = 0;
  for (std::size_t to = 0; to < ends.size(); ++to) {
    while (ends[from] + 1000 <= ends[to]) ++from;
    EXPECT_LE(to - from + 1, 61u) << "window ending at " << ends[to];
  }
  const std::uint64_t periods = 600ull * 1092266 / 65536;
  const std::uint32_t mostRepaid = 600 / CFPSTimer::kRepayEvery;
  EXPECT_LE(clock.Now(), periods + stalled + 17 - (mostRepaid - 5));
  EXPECT_GE(clock.Now(), periods + stalled - 5 * 17 - mostRepaid);
}

// What a stall dropped is owed and repaid one millisecond every fifth frame that sleeps, never more than
// 250 ms of it (a long pause is not run back); a reset forgets it.
TEST(FPSTimerTest, ForgivenTimeIsRepaidSlowlyAndBounded) {
  struct Case {
    std::uint32_t stall;  // beyond the frame's own 16 ms
    std::uint32_t owed;   // right after it
  };
  const Case cases[] = {{16, 0}, {17, 17}, {100, 100}, {250, 250}, {600, 250}, {5000, 250}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stall);
    FakeClock clock;
    CFPSTimer pacer;
    clock.Advance(16 + c.stall);
    pacer.Wait();
    EXPECT_EQ(pacer.GetOwed(), c.owed);
    if (c.owed == 0) continue;
    // Frames of 4 ms of work: every fifth is a millisecond shorter than the pace would make it.
    const std::vector<std::uint32_t> lengths = RunFrames(clock, pacer, 10, 4);
    EXPECT_EQ(lengths, (std::vector<std::uint32_t>{17, 16, 17, 17, 15, 17, 17, 16, 17, 16}));
    EXPECT_EQ(pacer.GetOwed(), c.owed - 2);
  }

  // Repaid to the end, then the pace is exact again; a reset forgets what is owed.
  FakeClock clock;
  CFPSTimer pacer;
  clock.Advance(16 + 30);
  pacer.Wait();
  ASSERT_EQ(pacer.GetOwed(), 30u);
  RunFrames(clock, pacer, 30 * 5);
  EXPECT_EQ(pacer.GetOwed(), 0u);
  const std::uint32_t start = clock.Now();
  RunFrames(clock, pacer, 60);
  EXPECT_EQ(clock.Now() - start, 1000u);
  clock.Advance(16 + 100);
  pacer.Wait();
  EXPECT_GT(pacer.GetOwed(), 0u);
  pacer.Reset();
  EXPECT_EQ(pacer.GetOwed(), 0u);
}

TEST(FPSTimerTest, CheckOverrunResetsAfterTwoWholePeriods) {
  struct Case {
    std::uint32_t update;
    std::uint32_t sleepAfter;  // a reset schedule waits a whole frame; otherwise the frame is late
  };
  const Case cases[] = {{31, 0}, {32, 16}, {100, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.update);
    FakeClock clock;
    CFPSTimer pacer;
    pacer.StartMeasure();
    clock.Advance(c.update);
    pacer.CheckOverrun();
    clock.Sleeps().clear();
    pacer.Wait();
    ASSERT_EQ(clock.Sleeps().size(), 1u);
    EXPECT_EQ(clock.Sleeps()[0], c.sleepAfter);
  }
}

TEST(FPSTimerTest, SetFPSRestartsOnlyOnAChange) {
  FakeClock clock;
  CFPSTimer pacer;
  RunFrames(clock, pacer, 2);  // 16 + 17 ms
  clock.Advance(5);
  pacer.SetFPS(60);
  clock.Sleeps().clear();
  pacer.Wait();
  EXPECT_EQ(clock.Sleeps(), (std::vector<std::uint32_t>{11}));  // third frame of 16 ms, 5 ms gone

  clock.Advance(5);
  pacer.SetFPS(30);
  EXPECT_EQ(pacer.GetPeriod(), 65536000u / 30);
  EXPECT_EQ(RunFrames(clock, pacer, 3), (std::vector<std::uint32_t>{33, 33, 33}));

  // A rate of 0 is stored but keeps the pacing; a later rate restarts it.
  pacer.SetFPS(0);
  EXPECT_EQ(pacer.GetFPS(), 0u);
  EXPECT_EQ(pacer.GetPeriod(), 65536000u / 30);
  EXPECT_EQ(RunFrames(clock, pacer, 1), (std::vector<std::uint32_t>{34}));
  clock.Advance(9);
  pacer.SetFPS(60);
  EXPECT_EQ(RunFrames(clock, pacer, 1), (std::vector<std::uint32_t>{16}));
}

}  // namespace
