// Waiting for a condition that another thread (a streaming thread, an interval timer) makes true: polled
// every millisecond for up to 20 seconds of real time, so that a loaded machine only makes a test slower.
#pragma once

#include <chrono>
#include <thread>

namespace orvane_test {

template <class F>
bool Eventually(F condition) {
  for (int i = 0; i < 20000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

}  // namespace orvane_test
