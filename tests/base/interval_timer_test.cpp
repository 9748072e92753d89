/*
 * Drives CIntervalTimer with a fake clock, so a schedule is stepped by setting the time instead of
 * waiting for it. The callbacks run on the timer's own thread, which is why the counters and flags
 * they touch are atomics. A test moves the clock, waits in real time with Eventually or Passes for
 * the timer to react, and only then compares counts. The lifetime and thread tests create their
 * own timer, because stopping and destroying it is what they check.
 */
#include "base/timer/interval_timer.h"

#include "fake_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace VaduZiriZOV4er::Base;
using Timer::CIntervalTimer;
using orvane_test::FakeClock;

// Wraps a std::function as the callback type Add takes. The tests create each instance with new
// and never delete it, so ownership passes to the timer.
class Lambda : public Template::function_callback {
 public:
  explicit Lambda(std::function<void()> f) : m_f(std::move(f)) {}
  void Invoke() override { m_f(); }

 private:
  std::function<void()> m_f;
};

// The callback keeps the pointer, so the counter has to outlive every call the entry can still
// make.
Template::function_callback* Counting(std::atomic<int>* calls) {
  return new Lambda([calls] { ++*calls; });
}

// Polls (in real time) until done() holds; false after 5 s.
bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 5000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One last check, for a condition that came true during the final sleep.
  return done();
}

// The timer under test, with a probe entry called at every pass so that a test can wait for passes.
class IntervalTimerTest : public ::testing::Test {
 protected:
  class TestTimer : public CIntervalTimer {
   public:
    // Puts the id sequence just before its wrap, which would otherwise take billions of Add calls
    // to reach.
    void SetLastId(std::int32_t id) {
      Thread::CCriticalLock lock(&m_Lock);
      m_LastId = id;
    }
  };

  // Waits until two further passes have begun, so that one whole pass ran at the current clock.
  void Passes() {
    // With zero delay and zero period the probe is due at every pass. It is added on first use, so
    // a test that never calls Passes sees ids undisturbed by it.
    if (m_ProbeId == 0) m_ProbeId = m_Timer.Add(Counting(&m_Probe), 0, 0, 0);
    const int seen = m_Probe.load();
    // One further call is not enough: it may belong to a pass that had begun before the clock was
    // changed.
    ASSERT_TRUE(Eventually([&] { return m_Probe.load() >= seen + 2; }));
  }

  // Declared before the timer, so the fake time is in place when the timer is built and is still
  // there while it is destroyed.
  FakeClock m_Clock{1000};
  TestTimer m_Timer;
  std::atomic<int> m_Probe{0};
  std::int32_t m_ProbeId = 0;
};

// Added at 1000, the entry is due at 1100 and then 1150. The jump from 1150 to 1400 crosses five
// due times (1200 to 1400) but adds a single call: missed periods are not made up. The next call
// comes at 1450.
TEST_F(IntervalTimerTest, FirstDelayThenPeriod) {
  std::atomic<int> calls{0};
  m_Timer.Add(Counting(&calls), 100, 50, 0);
  const struct {
    std::uint32_t now;
    int calls;
  } steps[] = {{1099, 0}, {1100, 1}, {1149, 1}, {1150, 2}, {1400, 3}, {1449, 3}, {1450, 4}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.now);
    m_Clock.Set(step.now);
    Passes();
    EXPECT_EQ(calls.load(), step.calls);
  }
}

TEST_F(IntervalTimerTest, ZeroDelayFiresAtOnceAndLimitOneRemovesItself) {
  std::atomic<int> calls{0};
  const std::int32_t id = m_Timer.Add(Counting(&calls), 0, 10, 1);
  ASSERT_TRUE(Eventually([&] { return calls.load() == 1; }));
  m_Timer.WaitRemoved(id);  // returns: the entry is gone
  m_Clock.Advance(1000);
  Passes();
  EXPECT_EQ(calls.load(), 1);
}

TEST_F(IntervalTimerTest, LimitCountsCalls) {
  std::atomic<int> calls{0};
  const std::int32_t id = m_Timer.Add(Counting(&calls), 0, 10, 3);
  // The passes run at 1000, 1010 and so on up to 1050. The calls fall at 1000, 1010 and 1020, and
  // the remaining three rounds must add none.
  for (int i = 0; i < 6; ++i) {
    Passes();
    m_Clock.Advance(10);
  }
  m_Timer.WaitRemoved(id);
  EXPECT_EQ(calls.load(), 3);
}

TEST_F(IntervalTimerTest, PauseShiftsTheScheduleByThePausedSpan) {
  std::atomic<int> calls{0};
  const std::int32_t id = m_Timer.Add(Counting(&calls), 0, 100, 0);
  // The first call has to happen before the clock moves. Made at 1050 instead, it would put the
  // next one at 1150 and spoil the figures below.
  ASSERT_TRUE(Eventually([&] { return calls.load() == 1; }));  // called at 1000
  m_Clock.Set(1050);
  m_Timer.Pause(id);
  m_Clock.Set(3050);
  Passes();
  EXPECT_EQ(calls.load(), 1);  // paused entries are not called
  m_Timer.Resume(id);  // two seconds paused: the call due at 1100 moves to 3100
  // 50 ms were left at the pause (1100 - 1050) and are still left at the resume, giving 3050 + 50
  // = 3100. Checking 3099 and 3100 pins the moment from both sides.
  m_Clock.Set(3099);
  Passes();
  EXPECT_EQ(calls.load(), 1);
  m_Clock.Set(3100);
  Passes();
  EXPECT_EQ(calls.load(), 2);
}

TEST_F(IntervalTimerTest, RemoveStopsCallsAndRemoveAllStopsEveryEntry) {
  std::atomic<int> a{0}, b{0}, c{0};
  const std::int32_t ida = m_Timer.Add(Counting(&a), 0, 10, 0);
  m_Timer.Add(Counting(&b), 0, 10, 0);
  m_Timer.Add(Counting(&c), 0, 10, 0);
  Passes();
  m_Timer.Remove(ida);
  // A call may be in progress when Remove returns. Only after this wait is the count read below
  // final.
  m_Timer.WaitRemoved(ida);
  const int aSeen = a.load();
  m_Clock.Advance(10);
  Passes();
  EXPECT_EQ(a.load(), aSeen);
  EXPECT_GE(b.load(), 2);
  m_Timer.RemoveAll();
  const int bSeen = b.load(), cSeen = c.load();
  m_Clock.Advance(10);
  // RemoveAll took the probe away too, so Passes would wait in vain; real time has to do here.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(b.load(), bSeen);
  EXPECT_EQ(c.load(), cSeen);
}

TEST_F(IntervalTimerTest, CallbacksMayUseTheirOwnTimer) {
  std::atomic<int> added{0};
  std::atomic<std::int32_t> selfId{0};
  // The callback reads selfId, so the id must be stored before the first call. The delay of 10
  // guarantees that, as the fake clock stands still until Advance.
  selfId = m_Timer.Add(new Lambda([&] {
                         m_Timer.Add(Counting(&added), 0, 0, 1);
                         m_Timer.Remove(selfId.load());
                       }),
                       10, 0, 0);
  m_Clock.Advance(10);
  ASSERT_TRUE(Eventually([&] { return added.load() == 1; }));
  m_Timer.WaitRemoved(selfId.load());
  // With a period of zero, an entry that failed to remove itself would run again in these passes
  // and add further entries, pushing the count above 1.
  Passes();
  EXPECT_EQ(added.load(), 1);
}

TEST_F(IntervalTimerTest, WaitRemovedWaitsForARunningCallback) {
  std::atomic<bool> entered{false}, release{false}, finished{false};
  const std::int32_t id = m_Timer.Add(new Lambda([&] {
                                        entered = true;
                                        while (!release.load()) std::this_thread::yield();
                                        finished = true;
                                      }),
                                      0, 0, 0);
  ASSERT_TRUE(Eventually([&] { return entered.load(); }));
  // Called while the callback is still spinning. Remove must return without waiting for it, since
  // release is set further down on this same thread.
  m_Timer.Remove(id);
  std::atomic<bool> returned{false};
  // The wait blocks, so it runs on a second thread while this one checks that it has not returned
  // and then lets the callback go.
  std::thread waiter([&] {
    m_Timer.WaitRemoved(id);
    EXPECT_TRUE(finished.load());
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(returned.load());
  release = true;
  waiter.join();
  EXPECT_TRUE(returned.load());
}

TEST(IntervalTimerLifetimeTest, DestructionWaitsForARunningCallback) {
  std::atomic<bool> entered{false}, release{false}, finished{false};
  auto* timer = new CIntervalTimer;
  timer->Add(new Lambda([&] {
               entered = true;
               while (!release.load()) std::this_thread::yield();
               finished = true;
             }),
             0, 0, 0);
  ASSERT_TRUE(Eventually([&] { return entered.load(); }));
  // The delete below blocks this thread until the callback ends, so another thread has to release
  // it.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
  });
  delete timer;
  EXPECT_TRUE(finished.load());
  releaser.join();
}

// At shut-down the thread is asked to stop with entries still registered: a wait for one of them returns
// once the callback that is running has returned and the thread has ended.
TEST(IntervalTimerLifetimeTest, WaitRemovedReturnsOnceTheStoppedThreadHasEnded) {
  std::atomic<bool> entered{false}, release{false}, finished{false};
  // Allocated on the heap so that the failing path at the end can leave the timer alive.
  auto* timer = new CIntervalTimer;
  const std::int32_t id = timer->Add(new Lambda([&] {
                                       entered = true;
                                       while (!release.load()) std::this_thread::yield();
                                       finished = true;
                                     }),
                                     0, 1, 0);
  ASSERT_TRUE(Eventually([&] { return entered.load(); }));
  // Nothing removes this entry: it has no limit and Remove is not called. The wait can therefore
  // end only because the thread has ended.
  timer->RequestStop();
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    timer->WaitRemoved(id);
    EXPECT_TRUE(finished.load());
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(returned.load());
  release = true;
  // A bounded wait instead of a plain join, so that a hang shows up as a failed test.
  const bool ended = Eventually([&] { return returned.load(); });
  EXPECT_TRUE(ended) << "WaitRemoved did not return after the thread ended";
  if (!ended) {
    waiter.detach();  // still waiting: the timer stays alive for it
    return;
  }
  waiter.join();
  delete timer;
}

TEST_F(IntervalTimerTest, WaitRemovedFromItsOwnCallbackDoesNotHang) {
  std::atomic<int> calls{0};
  std::atomic<std::int32_t> id{0};
  id = m_Timer.Add(new Lambda([&] {
                     m_Timer.Remove(id.load());
                     // This runs on the timer's thread inside the very callback being waited for.
                     // Waiting for its end here would never finish, so the call must return at
                     // once for the count to go up.
                     m_Timer.WaitRemoved(id.load());
                     ++calls;
                   }),
                   10, 0, 0);
  m_Clock.Advance(10);
  ASSERT_TRUE(Eventually([&] { return calls.load() == 1; }));
  // Waits from the test's thread, so the entry is gone before the locals its callback refers to go
  // out of scope.
  m_Timer.WaitRemoved(id.load());
}

TEST_F(IntervalTimerTest, IdsSkipZeroAndMinusOneAndMinusTwo) {
  // A null callback is refused with 0 and uses up no id: the next Add still gets the first one.
  EXPECT_EQ(m_Timer.Add(nullptr, 0, 0, 0), 0);
  std::atomic<int> calls{0};
  EXPECT_EQ(m_Timer.Add(Counting(&calls), 1000, 0, 0), 2);  // the first id
  EXPECT_EQ(m_Timer.Add(Counting(&calls), 1000, 0, 0), 3);
  m_Timer.SetLastId(-4);
  EXPECT_EQ(m_Timer.Add(Counting(&calls), 1000, 0, 0), -3);
  EXPECT_EQ(m_Timer.Add(Counting(&calls), 1000, 0, 0), 1);
  EXPECT_EQ(m_Timer.Add(Counting(&calls), 1000, 0, 0), 2);

  // Negative ids are valid, so the largest value is followed by the smallest. After -3 the
  // sequence passes over -2, -1 and 0 and goes on at 1.
  const struct {
    std::int32_t last, next;
  } cases[] = {{1, 2}, {0x7FFFFFFF, INT32_MIN}, {-4, -3}, {-3, 1}, {-2, 1}};
  for (const auto& c : cases) EXPECT_EQ(CIntervalTimer::_NextId(c.last), c.next) << c.last;
}

TEST(IntervalTimerThreadTest, RunsAtTheHighestPriorityAndStopsOnDestruction) {
  const std::size_t before = Thread::CThreadManager::GetInstance()->GetCount();
  {
    CIntervalTimer timer;
    EXPECT_EQ(timer.GetPriority(), THREAD_PRIORITY_HIGHEST);
    EXPECT_EQ(Thread::CThreadManager::GetInstance()->GetCount(), before + 1);
    std::atomic<int> calls{0};
    timer.Add(Counting(&calls), 60000, 0, 0);  // deleted with the timer, never called
  }
  // Polled, so the test does not depend on the count having dropped by the time the destructor
  // returns.
  EXPECT_TRUE(Eventually([&] { return Thread::CThreadManager::GetInstance()->GetCount() == before; }));
}

}  // namespace
