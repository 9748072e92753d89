// StopAll and WaitAll act on the process-wide thread manager, so they run in child processes where each
// can take effect once without disturbing the other tests.
#include "base/thread/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace VaduZiriZOV4er::Base::Thread;

namespace {

class Looper : public CThread {
 public:
  void Run() override {
    while (IsRunning()) WaitStop(1000);
  }
};

class Sleeper : public CThread {
 public:
  void Run() override { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }
};

// Runs in a child process: StopAll asks both loopers to stop, WaitAll sees them leave, and a second StopAll
// does nothing. Exit code 0 when all held.
int StopAllOnceScenario() {
  Looper a;
  Looper b;
  if (!a.Start(0) || !b.Start(1)) return 10;
  CThreadManager* m = CThreadManager::GetInstance();
  if (m->GetCount() != 2) return 11;
  if (!m->StopAll()) return 12;
  m->WaitAll();
  if (m->GetCount() != 0) return 13;
  Looper c;
  if (!c.Start(0)) return 14;
  if (m->StopAll()) return 15;
  if (!c.IsRunning()) return 16;
  c.StopAndJoin();
  a.StopAndJoin();
  b.StopAndJoin();
  return 0;
}

// Runs in a child process: a registered thread that is the only one left gets true at once.
int StopAllFromLastThreadScenario() {
  class Caller : public CThread {
   public:
    std::atomic<int> result{-1};
    void Run() override { result = CThreadManager::GetInstance()->StopAll() ? 1 : 0; }
  } caller;
  if (!caller.Start(0)) return 10;
  CThreadManager::GetInstance()->WaitAll();
  caller.StopAndJoin();
  return caller.result.load() == 1 ? 0 : 20;
}

TEST(ThreadManagerDeathTest, StopAllStopsEveryThreadOnceAndWaitAllReturns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(StopAllOnceScenario()), ::testing::ExitedWithCode(0), "");
}

TEST(ThreadManagerDeathTest, StopAllFromTheLastRegisteredThreadReturnsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(StopAllFromLastThreadScenario()), ::testing::ExitedWithCode(0), "");
}

TEST(ThreadManager, WaitAllReturnsAfterTheLastThreadEnds) {
  Sleeper a, b;
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(a.Start(0));
  ASSERT_TRUE(b.Start(0));
  CThreadManager::GetInstance()->WaitAll();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
  EXPECT_EQ(CThreadManager::GetInstance()->GetCount(), 0u);
  a.StopAndJoin();
  b.StopAndJoin();
}

}  // namespace
