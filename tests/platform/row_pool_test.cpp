// The row workers run every band of a job once, whether the job comes while they still wait awake for one (a
// frame's draws in quick succession) or after they went to sleep, and when two callers use the pool at once.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/d3d8/row_pool.h"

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

TEST(RowPool, EveryBandRunsOnceAwakeOrAfterTheWorkersSleep) {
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
    EXPECT_GT(job.threads.size(), 1u) << "the workers never drew a band";
  }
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

}  // namespace
