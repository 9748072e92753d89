// Per-thread integers and the counted COM initialisation built on them.
#pragma once

#include "base/thread/critical_section.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace VaduZiriZOV4er::Base::Thread {

class ThreadLocalBase {
 public:
  virtual void Remove() = 0;
  virtual void Clear() = 0;
  virtual void SetDetached(bool detached) = 0;
  virtual ~ThreadLocalBase() = default;
};

// Knows every thread-local object so that their destruction at exit is safe in any order: once the start-up
// object has run its initialise callbacks, each registered object is detached and no longer unregisters
// itself when destroyed.
class ThreadLocalManager {
 public:
  static ThreadLocalManager* GetInstance();
  void Register(ThreadLocalBase* object);
  void Unregister(ThreadLocalBase* object);
  // Detaches every registered object (the start-up object's initialise callback).
  void DetachAll();
  std::size_t GetCount();

  ThreadLocalManager();
  ~ThreadLocalManager() = default;

 private:
  std::vector<ThreadLocalBase*> m_Objects;
  CCriticalSection m_Lock;
};

template <class T>
class ThreadLocal;

template <>
class ThreadLocal<int> : public ThreadLocalBase {
 public:
  ThreadLocal();
  ~ThreadLocal() override;
  ThreadLocal(const ThreadLocal&) = delete;
  ThreadLocal& operator=(const ThreadLocal&) = delete;

  // The calling thread's value, null when it has none.
  int* Get();
  void Set(int value);
  void Remove() override;
  void Clear() override;
  void SetDetached(bool detached) override;
  bool IsDetached();

 private:
  std::vector<std::pair<std::uint32_t, int*>> m_Values;
  CCriticalSection m_Lock;
  bool m_bDetached = false;
};

// Brackets COM use on any thread: the first successful call of a thread initialises COM, the matching last
// ComUninitializeThread uninitialises it.
bool ComInitializeThread();
void ComUninitializeThread();
// The calling thread's count (0 when it has none); for tests.
int ComThreadCount();

}  // namespace VaduZiriZOV4er::Base::Thread
