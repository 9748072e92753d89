#include "base/memory/allocator.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace VaduZiriZOV4er::Base::Allocator {
namespace {

// Process-wide state, atomic: the manager is made by the first allocation, before any thread of the program's
// own exists, but a thread that outlives the program's own (a library's, a detached one) may still free memory
// while the static objects go at exit and the live count falls to 0.
std::atomic<CAllocatorManager*> g_pManager{nullptr};
std::atomic<bool> g_bCreating{false};
std::atomic<bool> g_bDestroying{false};
std::atomic<std::int32_t> g_LiveCount{0};
// The manager ended last: its object is kept until the next one ends, for a thread may have read the manager's
// pointer just before it ended and be about to take its lock (its blocks are the C heap's either way).
std::atomic<CAllocatorManager*> g_pEnded{nullptr};

void* RoutedNew(std::size_t size) {
  if (size == 0) size = 1;  // every new gives a distinct pointer
  if (g_bCreating) return std::malloc(size);
  if (g_pManager == nullptr) {
    g_bCreating = true;
    CAllocatorManager::CreateInstance();
    g_bCreating = false;
  }
  return CAllocatorManager::Alloc(size);
}

void RoutedDelete(void* p) {
  if (g_bDestroying) {
    std::free(p);
    return;
  }
  CAllocatorManager::Free(p);
  if (g_LiveCount.load() == 0) {
    CAllocatorManager* manager = g_pManager.exchange(nullptr);
    if (manager == nullptr) return;
    g_bDestroying = true;
    delete g_pEnded.exchange(manager);
    g_bDestroying = false;
  }
}

void* ThrowingNew(std::size_t size) {
  void* p = RoutedNew(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* AlignedNew(std::size_t size, std::align_val_t align) noexcept {
  // Over-aligned requests bypass the manager's allocator (the C heap's aligned allocation); they are
  // released with free as every other block.
  void* p = nullptr;
  std::size_t a = static_cast<std::size_t>(align);
  if (a < sizeof(void*)) a = sizeof(void*);
  if (posix_memalign(&p, a, size == 0 ? 1 : size) != 0) return nullptr;
  return p;
}

// Constructed before ordinary static objects, so destroyed after them.
CAllocatorLiveCount g_OwnLiveCount __attribute__((init_priority(101)));

}  // namespace

void* CAllocator::Alloc(std::size_t size) { return std::malloc(size); }

bool CAllocator::Free(void* p) {
  std::free(p);
  return true;
}

CAllocatorManager* CAllocatorManager::CreateInstance() {
  auto* manager = new CAllocatorManager();
  g_pManager = manager;
  return manager;
}

CAllocatorManager* CAllocatorManager::GetInstance() { return g_pManager.load(); }

void* CAllocatorManager::Alloc(std::size_t size) {
  CAllocatorManager* m = g_pManager;
  if (m == nullptr) {
    // Raw-buffer users may come before any new (or after the manager's end): make one as new would.
    g_bCreating = true;
    m = CreateInstance();
    g_bCreating = false;
  }
  Thread::CCriticalLock lock(&m->m_Lock);
  if (!m->m_bInitialized) {
    m->m_bInitialized = true;
    m->m_Allocator.Initialize();
  }
  return m->m_Allocator.Alloc(size);
}

void CAllocatorManager::Free(void* p) {
  CAllocatorManager* m = g_pManager;
  if (m == nullptr) {
    std::free(p);
    return;
  }
  m->_Free(p);
}

std::uint8_t* AllocZeroed(std::size_t size) {
  auto* p = static_cast<std::uint8_t*>(CAllocatorManager::Alloc(size));
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

void CAllocatorManager::_Free(void* p) {
  Thread::CCriticalLock lock(&m_Lock);
  m_Allocator.Free(p);
}

CAllocatorLiveCount::CAllocatorLiveCount() { ++g_LiveCount; }
CAllocatorLiveCount::~CAllocatorLiveCount() { --g_LiveCount; }
std::int32_t GetLiveCount() { return g_LiveCount.load(); }
void AddLiveReference() { ++g_LiveCount; }
void ReleaseLiveReference() { --g_LiveCount; }

}  // namespace VaduZiriZOV4er::Base::Allocator

namespace alloc = VaduZiriZOV4er::Base::Allocator;

void* operator new(std::size_t size) { return alloc::ThrowingNew(size); }
void* operator new[](std::size_t size) { return alloc::ThrowingNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return alloc::RoutedNew(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return alloc::RoutedNew(size); }
void operator delete(void* p) noexcept { alloc::RoutedDelete(p); }
void operator delete[](void* p) noexcept { alloc::RoutedDelete(p); }
void operator delete(void* p, std::size_t) noexcept { alloc::RoutedDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { alloc::RoutedDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { alloc::RoutedDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { alloc::RoutedDelete(p); }

void* operator new(std::size_t size, std::align_val_t a) {
  void* p = alloc::AlignedNew(size, a);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size, std::align_val_t a) { return operator new(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return alloc::AlignedNew(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return alloc::AlignedNew(size, a);
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
