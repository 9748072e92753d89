// Waiting in real time for another thread's work, for at most ten seconds (generous for loaded machines).
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace orvane_test {

inline bool WaitFor(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace orvane_test
