// The program's memory: the global operator new and delete route every request to one process-wide
// CAllocatorManager, which serialises all allocations under one critical section and hands them to its
// CAllocator (the C runtime heap). Raw byte buffers (file, pak, archive and compression buffers) come from
// CAllocatorManager::Alloc and go back through CAllocatorManager::Free.
//
// Failure: CAllocatorManager::Alloc, CAllocator::Alloc and the nothrow forms of new give a null pointer, and
// their callers test for it. The plain operator new throws std::bad_alloc instead, because C++ code (and the
// compiler) may rely on its result never being null.
#pragma once

#include "base/thread/critical_section.h"

#include <cstddef>
#include <cstdint>

namespace VaduZiriZOV4er::Base::Allocator {

class IAllocator {
 public:
  virtual void Initialize() = 0;
  virtual void* Alloc(std::size_t size) = 0;
  // True when the block belonged to this allocator and was released.
  virtual bool Free(void* p) = 0;
  virtual ~IAllocator() = default;
};

class CAllocator : public IAllocator {
 public:
  void Initialize() override {}
  void* Alloc(std::size_t size) override;
  bool Free(void* p) override;
};

class CAllocatorManager {
 public:
  virtual ~CAllocatorManager() = default;

  // Under the manager's lock; the first call initialises the allocator. Null when memory is exhausted.
  static void* Alloc(std::size_t size);
  static void Free(void* p);
  // Makes the process-wide manager (not yet initialised) and stores it.
  static CAllocatorManager* CreateInstance();
  // The process-wide manager, null before the first allocation and after its destruction.
  static CAllocatorManager* GetInstance();

  void _Free(void* p);
  bool IsInitialized() const { return m_bInitialized; }

 private:
  CAllocatorManager() = default;

  CAllocator m_Allocator;
  bool m_bInitialized = false;
  Thread::CCriticalSection m_Lock;
};

// A block from CAllocatorManager::Alloc with every byte zeroed; null when memory is exhausted.
std::uint8_t* AllocZeroed(std::size_t size);

// The live counter: while it is above 0 the manager lives. Counted static objects raise it when they are
// constructed and lower it when they are destroyed at exit; the first deletion after it has reached 0
// destroys the manager, and an allocation after that builds a fresh one.
class CAllocatorLiveCount {
 public:
  CAllocatorLiveCount();
  ~CAllocatorLiveCount();
  CAllocatorLiveCount(const CAllocatorLiveCount&) = delete;
  CAllocatorLiveCount& operator=(const CAllocatorLiveCount&) = delete;
};
std::int32_t GetLiveCount();
void AddLiveReference();
void ReleaseLiveReference();

}  // namespace VaduZiriZOV4er::Base::Allocator
