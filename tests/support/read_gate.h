// Holds every file read made on other threads than the one that made the gate, until the test opens it; reads
// of the making thread pass and are counted. A watchdog opens the gate by itself when the test has shown no
// progress (Beat) for a limit, so that a test whose main thread is stuck behind a held read ends (and fails)
// instead of hanging, while a merely slow run (a sanitizer, a loaded machine) is not taken for a stuck one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/testing.h"

namespace orvane_test {

class ReadGate {
 public:
  explicit ReadGate(std::chrono::seconds watchdog = std::chrono::seconds(20)) : owner_(std::this_thread::get_id()) {
    platform::testing::SetFileTransferHook([this](bool write, std::uint32_t requested) -> std::int64_t {
      if (!write) _Pass();
      return requested;
    });
    lastBeat_ = std::chrono::steady_clock::now();
    watchdog_ = std::thread([this, watchdog] {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!open_ && !ending_) {
        const auto deadline = lastBeat_ + watchdog;
        if (std::chrono::steady_clock::now() < deadline) {
          changed_.wait_until(lock, deadline);
          continue;
        }
        fired_ = true;
        open_ = true;
        changed_.notify_all();
      }
    });
  }
  ~ReadGate() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      open_ = ending_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return inside_ == 0; });
    }
    platform::testing::SetFileTransferHook(nullptr);
    watchdog_.join();
  }
  ReadGate(const ReadGate&) = delete;
  ReadGate& operator=(const ReadGate&) = delete;

  // The test's thread has made progress: the watchdog's limit starts again.
  void Beat() {
    std::lock_guard<std::mutex> lock(mutex_);
    lastBeat_ = std::chrono::steady_clock::now();
  }
  // Lets the held reads and every later one through.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until at least one read is held (false when the gate opened first).
  bool WaitHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return held_ > 0 || open_; });
    return held_ > 0;
  }
  int Held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }
  // Reads made by the gate's own thread so far.
  int OwnReads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ownReads_;
  }
  // True when the watchdog had to open the gate.
  bool WatchdogOpened() {
    std::lock_guard<std::mutex> lock(mutex_);
    return fired_;
  }

 private:
  void _Pass() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (std::this_thread::get_id() == owner_) {
      ++ownReads_;
      return;
    }
    ++inside_;
    if (!open_) {
      ++held_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
      --held_;
    }
    --inside_;
    changed_.notify_all();
  }

  const std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool ending_ = false;
  bool fired_ = false;
  int held_ = 0;
  int inside_ = 0;
  int ownReads_ = 0;
  std::chrono::steady_clock::time_point lastBeat_;
  std::thread watchdog_;
};

}  // namespace orvane_test
