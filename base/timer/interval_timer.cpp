#include "base/timer/interval_timer.h"

#include "platform/win32/kernel.h"

namespace VaduZiriZOV4er::Base::Timer {

using Thread::CCriticalLock;

CIntervalTimer::CIntervalTimer() {
  // The body is bound as a callback rather than reached through the virtual Run, so the thread never reads
  // this object's type while a derived constructor may still be running.
  Start(Template::bind_callback(this, &CIntervalTimer::_ThreadProc), THREAD_PRIORITY_NORMAL);
  SetPriority(THREAD_PRIORITY_HIGHEST);
}

CIntervalTimer::~CIntervalTimer() {
  RemoveAll();
  // The entries are dropped only once the thread has ended: a callback may be running right now, and its
  // pass still uses its entry when the callback returns.
  StopAndJoin();
  CCriticalLock lock(&m_Lock);
  _Merge();
}

std::int32_t CIntervalTimer::_NextId(std::int32_t last) {
  const std::uint32_t next = static_cast<std::uint32_t>(last) + 1u;
  return next >= 0xFFFFFFFEu ? 1 : static_cast<std::int32_t>(next);
}

std::int32_t CIntervalTimer::Add(Template::function_callback* callback, std::uint32_t delay, std::uint32_t period,
                                 std::int32_t limit) {
  if (callback == nullptr) return 0;
  std::int32_t id;
  {
    CCriticalLock lock(&m_Lock);
    id = _NextId(m_LastId);
    m_LastId = id;
    auto* entry = new Entry;
    entry->id = id;
    entry->callback = callback;
    entry->delay = delay;
    entry->period = period;
    entry->limit = limit;
    entry->reference = timeGetTime();
    m_Pending.push_back(entry);
  }
  m_WakeEvent.Set();
  return id;
}

void CIntervalTimer::_RemoveLocked(std::int32_t id) {
  for (std::vector<Entry*>* list : {&m_Active, &m_Pending}) {
    for (Entry* entry : *list) {
      if (entry->id == id) {
        entry->active = false;
        break;
      }
    }
  }
}

void CIntervalTimer::Remove(std::int32_t id) {
  {
    CCriticalLock lock(&m_Lock);
    _RemoveLocked(id);
  }
  m_WakeEvent.Set();
}

void CIntervalTimer::RemoveAll() {
  {
    CCriticalLock lock(&m_Lock);
    for (Entry* entry : m_Active) entry->active = false;
    for (Entry* entry : m_Pending) entry->active = false;
  }
  m_WakeEvent.Set();
}

void CIntervalTimer::Pause(std::int32_t id) {
  {
    CCriticalLock lock(&m_Lock);
    const std::uint32_t now = timeGetTime();
    for (std::vector<Entry*>* list : {&m_Active, &m_Pending}) {
      for (Entry* entry : *list) {
        if (entry->id == id && !entry->paused) {
          entry->paused = true;
          entry->pauseTime = now;
          break;
        }
      }
    }
  }
  m_WakeEvent.Set();
}

void CIntervalTimer::Resume(std::int32_t id) {
  {
    CCriticalLock lock(&m_Lock);
    const std::uint32_t now = timeGetTime();
    for (std::vector<Entry*>* list : {&m_Active, &m_Pending}) {
      for (Entry* entry : *list) {
        if (entry->id == id && entry->paused) {
          entry->paused = false;
          entry->reference += now - entry->pauseTime;
        }
      }
    }
  }
  m_WakeEvent.Set();
}

void CIntervalTimer::WaitRemoved(std::int32_t id) {
  // From one of this timer's own callbacks the entry could never be dropped: return instead of hanging.
  if (GetThreadId() == GetCurrentThreadId()) return;
  for (;;) {
    {
      CCriticalLock lock(&m_Lock);
      // Once the thread has ended no callback runs any more; its entries stay until the destructor.
      if (m_bThreadEnded || GetThreadId() == 0 || GetThreadId() == kNoThreadId) return;
      bool found = false;
      for (std::vector<Entry*>* list : {&m_Active, &m_Pending}) {
        for (Entry* entry : *list) found = found || entry->id == id;
      }
      if (!found) return;
    }
    // Each pass of the thread signals its end; the timeout covers a pass that another waiter took.
    m_PassEvent.Wait(static_cast<std::int32_t>(kIdleWait));
  }
}

void CIntervalTimer::OnStop() { m_WakeEvent.Set(); }

void CIntervalTimer::_Merge() {
  std::size_t kept = 0;
  for (Entry* entry : m_Active) {
    if (entry->active) {
      m_Active[kept++] = entry;
    } else {
      delete entry;
    }
  }
  m_Active.resize(kept);
  for (Entry* entry : m_Pending) {
    if (entry->active) {
      m_Active.push_back(entry);
    } else {
      delete entry;
    }
  }
  m_Pending.clear();
}

std::uint32_t CIntervalTimer::_Process() {
  std::uint32_t wait = kIdleWait;
  _Merge();
  // Only this thread changes the active list's structure, so indices stay valid while the lock is left
  // for a callback; other threads only change the entries' flags, under the lock.
  for (std::size_t i = 0; i < m_Active.size(); ++i) {
    Entry* entry = m_Active[i];
    if (entry->paused || !entry->active) continue;
    const std::uint32_t now = timeGetTime();
    const std::uint32_t since = now - entry->reference;
    const std::uint32_t due = entry->count == 0 ? entry->delay : entry->period;
    if (since < due) {
      if (due - since <= wait) wait = 1;
      continue;
    }
    entry->reference = now;
    Template::function_callback_obj callback = entry->callback;
    m_Lock.Leave();
    callback.Invoke();
    m_Lock.Enter();
    entry->count += 1;
    if (entry->limit != 0 && entry->count >= entry->limit) {
      _RemoveLocked(entry->id);
    } else {
      // A callback that outlasted the period leaves the entry due at once.
      const std::int64_t remaining =
          static_cast<std::int64_t>(entry->period) - static_cast<std::int64_t>(timeGetTime() - entry->reference);
      if (remaining <= static_cast<std::int64_t>(wait)) wait = 1;
    }
  }
  _Merge();
  return wait;
}

void CIntervalTimer::_ThreadProc() {
  // Called without virtual dispatch: see the constructor.
  while (CThread::IsRunning()) {
    std::uint32_t wait;
    {
      CCriticalLock lock(&m_Lock);
      wait = _Process();
    }
    m_PassEvent.Set();
    m_WakeEvent.Wait(static_cast<std::int32_t>(wait));
  }
  {
    CCriticalLock lock(&m_Lock);
    m_bThreadEnded = true;
  }
  m_PassEvent.Set();
}

}  // namespace VaduZiriZOV4er::Base::Timer
