// A test clock for the platform's millisecond clock: time only moves when a test (or a Sleep of the code
// under test) moves it, so timing tests are exact and fast.
#pragma once

#include "platform/testing.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace orvane_test {

class FakeClock {
 public:
  explicit FakeClock(std::uint32_t start = 1000) : now_(start) {
    platform::testing::SetClock([this] { return now_.load(); });
    platform::testing::SetSleep([this](std::uint32_t ms) {
      sleeps_.push_back(ms);
      now_ += ms;
    });
  }
  ~FakeClock() {
    platform::testing::SetSleep(nullptr);
    platform::testing::SetClock(nullptr);
  }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  std::uint32_t Now() const { return now_.load(); }
  void Set(std::uint32_t ms) { now_ = ms; }
  void Advance(std::uint32_t ms) { now_ += ms; }
  // Every Sleep argument seen, in order (only Sleep calls of the thread that owns the fake: the sleep
  // record is not guarded).
  std::vector<std::uint32_t>& Sleeps() { return sleeps_; }

 private:
  std::atomic<std::uint32_t> now_;
  std::vector<std::uint32_t> sleeps_;
};

}  // namespace orvane_test
