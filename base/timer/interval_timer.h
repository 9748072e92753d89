// The interval timer: a high-priority thread that calls registered callbacks after a first delay and then
// periodically. New entries wait in a pending list until the thread merges them into its active list, so
// callbacks may add, remove, pause and resume entries of the same timer.
#pragma once

#include "base/templates/callback.h"
#include "base/thread/critical_section.h"
#include "base/thread/event.h"
#include "base/thread/thread.h"

#include <cstdint>
#include <vector>

namespace VaduZiriZOV4er::Base::Timer {

class IIntervalTimer {
 public:
  virtual std::int32_t Add(Template::function_callback* callback, std::uint32_t delay, std::uint32_t period,
                           std::int32_t limit) = 0;
  virtual void Remove(std::int32_t id) = 0;
  virtual void RemoveAll() = 0;
  virtual void Pause(std::int32_t id) = 0;
  virtual void Resume(std::int32_t id) = 0;
  virtual void WaitRemoved(std::int32_t id) = 0;
  virtual ~IIntervalTimer() = default;
};

class CIntervalTimer : public IIntervalTimer, public Thread::CThread {
 public:
  // The longest wait between two passes of the thread, in ms.
  static constexpr std::uint32_t kIdleWait = 50;

  CIntervalTimer();
  ~CIntervalTimer() override;

  // Registers callback (ownership taken) to be called delay ms from now, then every period ms, limit times
  // (0: without limit). Returns the entry's id, or 0 for a null callback.
  std::int32_t Add(Template::function_callback* callback, std::uint32_t delay, std::uint32_t period,
                   std::int32_t limit) override;
  void Remove(std::int32_t id) override;
  void RemoveAll() override;
  void Pause(std::int32_t id) override;
  void Resume(std::int32_t id) override;
  // Returns once no entry with this id is left, or once the timer's thread has ended (after a stop request):
  // either way its callback is not running and will not run again. Waits without spinning. Must not be
  // called from a callback of the same timer.
  void WaitRemoved(std::int32_t id) override;

  void OnStop() override;

  // The id that follows last: ids are never 0, -1 or -2.
  static std::int32_t _NextId(std::int32_t last);

 protected:
  struct Entry {
    bool active = true;
    std::int32_t id = 0;
    Template::function_callback_obj callback;
    std::uint32_t delay = 0;
    std::uint32_t period = 0;
    std::int32_t limit = 0;
    std::uint32_t reference = 0;
    std::int32_t count = 0;
    bool paused = false;
    std::uint32_t pauseTime = 0;
  };

  // One pass over the active list; returns the wait before the next pass. Called with the lock held.
  std::uint32_t _Process();
  // Drops inactive entries and moves the pending ones behind the active ones. Called with the lock held.
  void _Merge();
  void _RemoveLocked(std::int32_t id);
  void _ThreadProc();

  std::vector<Entry*> m_Active;
  std::vector<Entry*> m_Pending;
  std::int32_t m_LastId = 1;
  Thread::CEvent m_WakeEvent;
  Thread::CEvent m_PassEvent;  // set after each pass of the thread and when it ends
  bool m_bThreadEnded = false;  // under m_Lock
  Thread::CCriticalSection m_Lock;
};

}  // namespace VaduZiriZOV4er::Base::Timer
