/*
 * Keeps one heap-allocated int per thread, found by thread id, and builds a per-thread count of
 * COM initialisations on it. A ThreadLocal<int> registers with the manager when constructed and
 * unregisters when destroyed, unless it has been detached or the manager is already gone. The COM
 * functions share one state object and hold its lock for the whole call.
 */
#include "base/thread/thread_local.h"

#include "base/app/initializer.h"
#include "base/templates/singleton.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::Thread {

// ---- manager ----

// Once the start-up object runs its initialise callbacks, every registered object is detached, so that the
// destruction of static thread-locals at exit never touches the manager, whatever the order.
ThreadLocalManager::ThreadLocalManager() {
  AppFrame::AddInitializeCallback(Template::bind_callback(this, &ThreadLocalManager::DetachAll));
}

ThreadLocalManager* ThreadLocalManager::GetInstance() { return Template::GetSingleton<ThreadLocalManager>(); }

void ThreadLocalManager::Register(ThreadLocalBase* object) {
  CCriticalLock lock(&m_Lock);
  m_Objects.push_back(object);
}

void ThreadLocalManager::Unregister(ThreadLocalBase* object) {
  CCriticalLock lock(&m_Lock);
  auto it = std::find(m_Objects.begin(), m_Objects.end(), object);
  if (it != m_Objects.end()) m_Objects.erase(it);
}

// Takes each object's lock while holding the manager's. The reverse nesting could deadlock, so an
// object's destructor lets go of its own lock before it calls Unregister.
void ThreadLocalManager::DetachAll() {
  CCriticalLock lock(&m_Lock);
  for (ThreadLocalBase* object : m_Objects) object->SetDetached(true);
}

std::size_t ThreadLocalManager::GetCount() {
  CCriticalLock lock(&m_Lock);
  return m_Objects.size();
}

// ---- ThreadLocal<int> ----

ThreadLocal<int>::ThreadLocal() {
  if (ThreadLocalManager* manager = ThreadLocalManager::GetInstance()) manager->Register(this);
}

ThreadLocal<int>::~ThreadLocal() {
  Clear();
  if (!IsDetached() && !Template::Singleton<ThreadLocalManager>::IsDestroyed()) {
    if (ThreadLocalManager* manager = ThreadLocalManager::GetInstance()) manager->Unregister(this);
  }
}

// The returned pointer stays good when other threads add values, since the vector may move its
// pairs but not the ints they point to. Remove on the same thread, or Clear, frees the int.
int* ThreadLocal<int>::Get() {
  CCriticalLock lock(&m_Lock);
  const std::uint32_t id = GetCurrentThreadId();
  for (auto& entry : m_Values) {
    if (entry.first == id) return entry.second;
  }
  return nullptr;
}

void ThreadLocal<int>::Set(int value) {
  CCriticalLock lock(&m_Lock);
  const std::uint32_t id = GetCurrentThreadId();
  for (auto& entry : m_Values) {
    if (entry.first == id) {
      *entry.second = value;
      return;
    }
  }
  m_Values.emplace_back(id, new int(value));
}

void ThreadLocal<int>::Remove() {
  CCriticalLock lock(&m_Lock);
  const std::uint32_t id = GetCurrentThreadId();
  auto it = std::find_if(m_Values.begin(), m_Values.end(), [id](const auto& e) { return e.first == id; });
  if (it != m_Values.end()) {
    delete it->second;
    m_Values.erase(it);
  }
}

void ThreadLocal<int>::Clear() {
  CCriticalLock lock(&m_Lock);
  for (auto& entry : m_Values) delete entry.second;
  m_Values.clear();
}

void ThreadLocal<int>::SetDetached(bool detached) {
  CCriticalLock lock(&m_Lock);
  m_bDetached = detached;
}

bool ThreadLocal<int>::IsDetached() {
  CCriticalLock lock(&m_Lock);
  return m_bDetached;
}

// ---- COM ----

namespace {

struct ComState {
  ThreadLocal<int> counts;
  CCriticalSection lock;
};

ComState& Com() {
  static ComState state;
  return state;
}

}  // namespace

bool ComInitializeThread() {
  ComState& com = Com();
  CCriticalLock lock(&com.lock);
  int* count = com.counts.Get();
  if (count == nullptr) {
    // An entry of 0 is made first so that there is a count to raise. If CoInitialize fails it is
    // removed again, and the thread's next call starts afresh.
    com.counts.Set(0);
    count = com.counts.Get();
  }
  // A nested call only raises the count, say from 1 to 2, without calling CoInitialize again.
  if (*count > 0) {
    ++*count;
    return true;
  }
  HRESULT hr = CoInitialize(nullptr);
  if (SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE) {
    ++*count;
    return true;
  }
  com.counts.Remove();
  return false;
}

void ComUninitializeThread() {
  ComState& com = Com();
  CCriticalLock lock(&com.lock);
  int* count = com.counts.Get();
  if (count == nullptr) return;
  // After two successful initialise calls the count goes 2, 1, 0, and only the second call here
  // reaches CoUninitialize. Removing the entry then makes a further unmatched call return above.
  if (--*count <= 0) {
    CoUninitialize();
    com.counts.Remove();
  }
}

int ComThreadCount() {
  ComState& com = Com();
  CCriticalLock lock(&com.lock);
  int* count = com.counts.Get();
  return count != nullptr ? *count : 0;
}

}  // namespace VaduZiriZOV4er::Base::Thread
