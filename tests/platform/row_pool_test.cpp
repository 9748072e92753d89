// The row workers run every band of a job once, whether the job comes while they still wait awake for one (a
// frame's draws in quick succession) or after they went to sleep, and when two callers use the pool at once; there
// are as many as the processors the process may run on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/d3d8/row_pool.h"
#include "platform/d3d8/testing.h"

namespace {

using platform::d3d8::RunBands;

constexpr int kMaxBands = 64;

struct Job {
  std::array<std::atomic<int>, kMaxBands> runs{};
  std::mutex lock;
  std::set<std::thread::id> threads;
};

// Runs `count` bands, each counting itself and noting its thread; true when every band ran exactly once.
bool RunOnce(Job& job, int count) {
  for (auto& r : job.runs) r.store(0);
  RunBands(count, [&](int band) {
    job.runs[band].fetch_add(1);
    std::lock_guard hold(job.lock);
    job.threads.insert(std::this_thread::get_id());
  });
  for (int i = 0; i < kMaxBands; ++i)
    if (job.runs[i].load() != (i < count ? 1 : 0)) return false;
  return true;
}

// The pool's own behaviour as on a quiet machine: other tests running beside one must not keep its bands on the
// calling thread.
struct LoadNotFollowed {
  LoadNotFollowed() { platform::d3d8::testing::SetMachineLoadFollowed(false); }
  ~LoadNotFollowed() { platform::d3d8::testing::SetMachineLoadFollowed(true); }
};

TEST(RowPool, EveryBandRunsOnceAwakeOrAfterTheWorkersSleep) {
  LoadNotFollowed quiet;
  Job job;
  // Back to back, after a short pause (the workers still awake), and after several milliseconds (asleep).
  const std::chrono::microseconds gaps[] = {std::chrono::microseconds(0), std::chrono::microseconds(200),
                                            std::chrono::microseconds(5000)};
  int jobs = 0;
  for (int round = 0; round < 40; ++round)
    for (const auto gap : gaps) {
      std::this_thread::sleep_for(gap);
      const int count = 1 + (round * 7 + jobs) % kMaxBands;
      ASSERT_TRUE(RunOnce(job, count)) << "job " << jobs << " of " << count << " bands";
      ++jobs;
    }
  if (platform::d3d8::RowWorkers() > 1) {
    // On a loaded machine the caller can take every band of these quick jobs before a worker gets a processor:
    // slow bands then, until a worker takes one (the bound only ends a hang).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (job.threads.size() < 2 && std::chrono::steady_clock::now() < deadline)
      RunBands(kMaxBands, [&](int) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        std::lock_guard hold(job.lock);
        job.threads.insert(std::this_thread::get_id());
      });
    EXPECT_GT(job.threads.size(), 1u) << "the workers never drew a band";
  }
}

// A job whose work is known and small wakes no sleeping worker: the calling thread draws its bands (a still
// screen's one partial redraw a frame no longer wakes a worker that comes too late to help); a large one, or one
// of unknown work, wakes as many as it has bands besides the caller's.
TEST(RowPool, OnlyWorkWorthAWakeUpWakesSleepingWorkers) {
  namespace hooks = platform::d3d8::testing;
  const int helpers = platform::d3d8::RowWorkers() - 1;
  if (helpers < 1) GTEST_SKIP() << "no row workers besides the calling thread";
  LoadNotFollowed quiet;
  // The workers wait awake a while after a job, then sleep (the bound only ends a hang).
  const auto allAsleep = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (hooks::RowWorkersAsleep() < helpers && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return hooks::RowWorkersAsleep() == helpers;
  };
  const struct {
    double work;
    bool wakes;
  } cases[] = {{platform::d3d8::kMinWakeWork / 2, false},
               {platform::d3d8::kMinWakeWork - 1, false},
               {platform::d3d8::kMinWakeWork, true},
               {1e9, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.work);
    ASSERT_TRUE(allAsleep());
    const std::uint64_t before = hooks::RowWorkersWoken();
    std::array<std::atomic<int>, 4> runs{};
    RunBands(4, [&](int band) { runs[band].fetch_add(1); }, c.work);
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
    EXPECT_EQ(hooks::RowWorkersWoken() - before, c.wakes ? static_cast<std::uint64_t>(std::min(3, helpers)) : 0u);
  }
}

// With a spinning thread on every processor, a worker waiting awake after a job is soon taken off its processor
// for one of them; from then on the pool's waits sleep at once, and every band still runs once.
TEST(RowPool, WaitsSleepAtOnceOnceAWorkerIsTakenOffItsProcessor) {
  if (platform::d3d8::RowWorkers() < 2) GTEST_SKIP() << "no row workers";
  LoadNotFollowed quiet;  // the workers keep drawing beside the spinning threads
  std::atomic<bool> stop{false};
  std::vector<std::thread> hogs;
  for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
    hogs.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  Job job;
  bool sleeps = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);  // ends a hang only
  for (int i = 0; !sleeps && std::chrono::steady_clock::now() < deadline; ++i) {
    ASSERT_TRUE(RunOnce(job, 1 + i % kMaxBands));
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // the workers wait awake meanwhile
    sleeps = platform::d3d8::RowWaitsSleep();
  }
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(RunOnce(job, 1 + i * 3 % kMaxBands));
  stop = true;
  for (auto& t : hogs) t.join();
  EXPECT_TRUE(sleeps);
}

TEST(RowPool, TwoCallersAtOnceEachRunEveryBandOnce) {
  Job jobs[2];
  std::atomic<int> failures{0};
  std::vector<std::thread> callers;
  for (Job& job : jobs)
    callers.emplace_back([&] {
      for (int i = 0; i < 200; ++i)
        if (!RunOnce(job, 1 + i % kMaxBands)) ++failures;
    });
  for (auto& t : callers) t.join();
  EXPECT_EQ(failures.load(), 0);
}

// The workers follow the processors the process may run on (its affinity mask), not every processor of the
// machine: this program started again on two processors reports two workers.
TEST(RowPool, WorkersFollowTheProcessorsTheProcessMayUse) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  if (CPU_COUNT(&mine) < 3) GTEST_SKIP() << "fewer than three processors";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &mine)) CPU_SET(cpu, &two), ++taken;
  char out[] = "/tmp/orvane-row-workers-XXXXXX";
  const int fd = mkstemp(out);
  ASSERT_GE(fd, 0);
  close(fd);
  // The child's environment: this one without a limit of its own on the workers, and where to write.
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "ORVANE_RENDER_THREADS=", 22) != 0) environment.emplace_back(*e);
  environment.push_back(std::string("ORVANE_ROW_WORKERS_OUT=") + out);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  char exe[] = "/proc/self/exe", filter[] = "--gtest_filter=RowPool.ReportsItsWorkers";
  char* argv[] = {exe, filter, nullptr};
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (sched_setaffinity(0, sizeof two, &two) == 0) execve(exe, argv, envp.data());
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  int workers = 0;
  std::ifstream(out) >> workers;
  std::remove(out);
  EXPECT_EQ(workers, 2);
}

// The child of the test above: writes its number of workers where it is told (skipped when run on its own).
TEST(RowPool, ReportsItsWorkers) {
  const char* out = std::getenv("ORVANE_ROW_WORKERS_OUT");
  if (!out) GTEST_SKIP() << "run by WorkersFollowTheProcessorsTheProcessMayUse";
  std::ofstream(out) << platform::d3d8::RowWorkers() << "\n";
}

}  // namespace

namespace {

// A draw of moderate work is split for fewer workers than the pool has, the rest staying asleep; a large one for
// every worker; one below the banding threshold stays whole on the calling thread.
TEST(RowPool, ModerateWorkTakesFewerWorkers) {
  using platform::d3d8::RowBands;
  const int workers = platform::d3d8::RowWorkers();
  if (workers < 4) GTEST_SKIP() << "fewer than four row workers";
  constexpr double kUnit = 1 << 17;
  LoadNotFollowed quiet;  // other tests running beside this one must not change the split
  EXPECT_EQ(RowBands(kUnit, 720), 1);
  const struct {
    double work;
    int mostWorkers;
  } cases[] = {{2 * kUnit, 2}, {3 * kUnit, 3}, {1e9, workers}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.work);
    const int bands = RowBands(c.work, 720);
    EXPECT_GT(bands, 1);
    EXPECT_LE(bands, c.mostWorkers * 4);
    if (c.mostWorkers == workers) {
      EXPECT_EQ(bands, workers * 4);
    }
  }
}

}  // namespace

namespace {

// Other programs keeping every processor busy (one spinning process each): the pool sees them from the processors'
// times, without any of its workers being held up, and then splits no moderate draw over its workers, which could
// only take processor time from that other work and from the drawing thread.
// Processors this process may use.
int MyProcessors() {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  return sched_getaffinity(0, sizeof mine, &mine) == 0 ? CPU_COUNT(&mine) : 0;
}

// Starts `count` spinning child processes (by default one for each processor this process may use); empty when
// one could not start.
std::vector<pid_t> SpinOnEveryProcessor(int count = MyProcessors()) {
  std::vector<pid_t> spinners;
  for (int i = 0; i < count; ++i) {
    const pid_t child = fork();
    if (child < 0) break;
    if (child == 0) {
      alarm(60);  // ends it should its test not
      for (;;) asm volatile("" ::: "memory");
    }
    spinners.push_back(child);
  }
  if (spinners.size() != static_cast<std::size_t>(count)) {
    for (pid_t child : spinners) kill(child, SIGKILL);
    for (pid_t child : spinners) waitpid(child, nullptr, 0);
    spinners.clear();
  }
  return spinners;
}

void EndSpinners(const std::vector<pid_t>& spinners) {
  for (pid_t child : spinners) kill(child, SIGKILL);
  for (pid_t child : spinners) waitpid(child, nullptr, 0);
}

// A program started on a full machine: the pool's first draws, before its look at the processors' times can tell
// anything, already stay on the calling thread. (In a process of its own, so that the pool is made by this test.)
TEST(RowPool, APoolMadeOnAFullMachineKeepsItsFirstDrawsOnTheCallingThread) {
  if (platform::d3d8::RowWorkers() < 2) GTEST_SKIP() << "no row workers";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<pid_t> spinners = SpinOnEveryProcessor();
  ASSERT_FALSE(spinners.empty());
  EXPECT_EXIT(
      {
        const bool busy = platform::d3d8::RowsBusy();
        const int bands = platform::d3d8::RowBands(4 << 17, 720);
        EndSpinners(spinners);  // the spinners the test started in this process
        std::_Exit(busy && bands == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EndSpinners(spinners);
}

TEST(RowPool, OtherProgramsOnEveryProcessorKeepModerateDrawsOnTheCallingThread) {
  using platform::d3d8::RowBands;
  if (platform::d3d8::RowWorkers() < 2) GTEST_SKIP() << "no row workers";
  constexpr double kModerate = 4 << 17;  // split over four workers on a quiet machine
  const std::vector<pid_t> spinners = SpinOnEveryProcessor();
  ASSERT_FALSE(spinners.empty());
  // While the workers draw, sharing the processors with those programs (each gets about half of them).
  bool busy = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);  // ends a hang only
  while (!busy && std::chrono::steady_clock::now() < deadline) {
    RunBands(platform::d3d8::RowWorkers() * 2, [](int) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(500);
      while (std::chrono::steady_clock::now() < end) {
      }
    });
    busy = platform::d3d8::RowsBusy();
  }
  // Past the busy mark of a worker held up (the workers have been asleep, with no job, all along): the processors'
  // times alone keep the mark up while the other programs run.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const bool stillBusy = platform::d3d8::RowsBusy();
  const int bands = RowBands(kModerate, 720);
  EndSpinners(spinners);
  EXPECT_TRUE(busy);
  EXPECT_TRUE(stillBusy);
  EXPECT_EQ(bands, 1);
}

// Other programs on all processors but two: a job is drawn by no more threads than the two processors left (more
// would share processors with those programs, and one taken off its processor holds up the whole draw).
TEST(RowPool, OtherProgramsOnAllButTwoProcessorsLeaveJobsToTwoThreads) {
  namespace hooks = platform::d3d8::testing;
  const int processors = MyProcessors();
  if (processors < 4 || platform::d3d8::RowWorkers() < processors) GTEST_SKIP() << "fewer than four row workers";
  const std::vector<pid_t> spinners = SpinOnEveryProcessor(processors - 2);
  ASSERT_FALSE(spinners.empty());
  Job job;
  const auto band = [&](int) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
    while (std::chrono::steady_clock::now() < end) {
    }
    std::lock_guard hold(job.lock);
    job.threads.insert(std::this_thread::get_id());
  };
  // The limit comes down over a few looks at the processors' times (the bound only ends a hang; other tests
  // running beside this one can only bring it lower).
  int allowed = platform::d3d8::RowWorkers();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (allowed > 3 && std::chrono::steady_clock::now() < deadline) {
    RunBands(processors * 2, band);
    allowed = hooks::RowThreadsAllowed();
  }
  std::size_t most = 0;
  for (int i = 0; i < 20; ++i) {
    {
      std::lock_guard hold(job.lock);
      job.threads.clear();
    }
    const int before = hooks::RowThreadsAllowed();
    RunBands(processors * 2, band);
    const int after = hooks::RowThreadsAllowed();
    std::lock_guard hold(job.lock);
    EXPECT_LE(job.threads.size(), static_cast<std::size_t>(std::max(before, after)));
    most = std::max(most, job.threads.size());
  }
  EndSpinners(spinners);
  EXPECT_LE(allowed, 3);
  EXPECT_LE(most, 3u);
}

}  // namespace
