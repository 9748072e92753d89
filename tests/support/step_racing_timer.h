// An interval timer that can hold one removal until the removed entry's callback is under way (typically
// waiting for its owner's lock, which the remover holds), so that the owner goes on releasing and freeing
// itself while that callback has still to return.
#pragma once

#include "base/app/app_base.h"
#include "base/templates/callback.h"
#include "base/timer/interval_timer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

namespace orvane_test {

class StepRacingTimer : public VaduZiriZOV4er::Base::Timer::CIntervalTimer {
 public:
  using Callback = VaduZiriZOV4er::Base::Template::function_callback;

  std::int32_t Add(Callback* callback, std::uint32_t delay, std::uint32_t period, std::int32_t limit) override {
    if (callback == nullptr) return 0;
    auto* wrapper = new Wrapper(this, callback);
    // The wrapper learns its id under the lock its calls read it under: a first call that came before the id
    // was stored would be counted under no id, and a held removal would wait for a step that never shows.
    std::lock_guard<std::mutex> lock(mutex_);
    const std::int32_t id = CIntervalTimer::Add(wrapper, delay, period, limit);
    wrapper->id = id;
    return id;
  }

  // The next removal waits (up to 30 s, a bound for a hang only) until its entry's callback is under way (called
  // and not returned).
  void HoldNextRemove() { hold_ = true; }
  // Whether a held removal saw its callback under way.
  bool HeldStepStarted() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }

  void Remove(std::int32_t id) override {
    if (hold_.exchange(false)) {
      std::unique_lock<std::mutex> lock(mutex_);
      started_ = changed_.wait_for(lock, std::chrono::seconds(30), [&] { return running_.count(id) != 0; });
    }
    CIntervalTimer::Remove(id);
  }

 private:
  struct Wrapper : Callback {
    Wrapper(StepRacingTimer* owner, Callback* inner) : owner(owner), inner(inner) {}
    void Invoke() override {
      std::int32_t self;
      {
        std::lock_guard<std::mutex> lock(owner->mutex_);
        self = id;
        owner->running_.insert(self);
      }
      owner->changed_.notify_all();
      inner->Invoke();
      std::lock_guard<std::mutex> lock(owner->mutex_);
      owner->running_.erase(self);
    }
    StepRacingTimer* owner;
    std::unique_ptr<Callback> inner;
    std::int32_t id = 0;  // under owner->mutex_
  };

  std::atomic<bool> hold_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::multiset<std::int32_t> running_;
  bool started_ = false;
};

// The application of a test thread: a window handle and an interval timer that can race a removal, nothing else.
class TimerTestApp : public VaduZiriZOV4er::Base::AppFrame::IAppBase {
 public:
  explicit TimerTestApp(std::uintptr_t window) : window_(window) {}
  void MainLoop() override {}
  bool Run() override { return true; }
  void Close() override {}
  void Exit() override {}
  bool PumpAndIsRunning() override { return true; }
  void RequestStop() override {}
  VaduZiriZOV4er::Base::AppFrame::IWindow* GetWindow() override { return nullptr; }
  HWND GetHwnd() override { return reinterpret_cast<HWND>(window_); }
  VaduZiriZOV4er::Base::Timer::CIntervalTimer* GetIntervalTimer() override { return &timer_; }
  StepRacingTimer& Timer() { return timer_; }

 private:
  std::uintptr_t window_;
  StepRacingTimer timer_;
};

}  // namespace orvane_test
