#include "base/thread/thread.h"

#include "base/debug/debug_print.h"
#include "base/templates/singleton.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::Thread {

CThread::CThread() = default;

CThread::~CThread() {
  // A body that is still between its last step and its end would use this object after it is gone.
  if (m_hThread != nullptr) {
    if (GetThreadId() != GetCurrentThreadId()) {
      if (m_bRunning.load()) DebugPrintAlways("CThread::~CThread() スレッドが停止していない。");
      RequestStop();
      WaitForSingleObject(m_hThread, INFINITE);
    }
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
}

DWORD CThread::EntryPoint(LPVOID self) {
  auto* thread = static_cast<CThread*>(self);
  // The id is known to the thread before it registers, so that the manager can recognise the caller.
  thread->m_ThreadId = GetCurrentThreadId();
  CThreadManager* manager = CThreadManager::GetInstance();
  manager->Add(thread);
  thread->m_StartedEvent.Set();
  {
    Template::function_callback_obj runnable;
    {
      CCriticalLock lock(&thread->m_Lock);
      runnable = thread->m_Runnable;
    }
    if (!runnable.empty()) {
      runnable.Invoke();
    } else {
      thread->Run();
    }
    // The body's handle goes here, while the thread is still registered: a last reference frees the body
    // before WaitAll can report the thread gone.
  }
  thread->RequestStop();
  // After Remove the owner may delete the object (WaitAll wakes): nothing below touches it.
  manager->Remove(thread);
  return 0;
}

bool CThread::Start(int priority) {
  CCriticalLock lock(&m_Lock);
  StopAndJoin();
  m_StartedEvent.Reset();
  m_StopEvent.Reset();
  m_bRunning = true;
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, kStackSize, &CThread::EntryPoint, this, priority == 0 ? 0 : CREATE_SUSPENDED, &id);
  if (h == nullptr) {
    m_ThreadId = 0;
    m_bRunning = false;
    return false;
  }
  m_hThread = h;
  m_ThreadId = id;
  if (priority != 0) {
    SetPriority(priority);
    ResumeThread(h);
  }
  m_StartedEvent.Wait(-1);
  return true;
}

bool CThread::Start(Template::function_callback* runnable, int priority) {
  CCriticalLock lock(&m_Lock);
  SetRunnable(runnable);
  return Start(priority);
}

void CThread::SetRunnable(Template::function_callback* runnable) {
  CCriticalLock lock(&m_Lock);
  if (m_Runnable.get() == runnable) return;
  // A fresh holder: a running body keeps its own handle on the old one, so replacing the body never frees
  // the callback it is executing.
  m_Runnable = Template::function_callback_obj(runnable);
}

void CThread::StopAndJoin() {
  CCriticalLock lock(&m_Lock);
  RequestStop();
  if (m_hThread == nullptr || m_ThreadId.load() == GetCurrentThreadId()) return;
  HANDLE h = m_hThread;
  m_hThread = nullptr;
  m_ThreadId = kNoThreadId;
  lock.Leave();
  WaitForSingleObject(h, INFINITE);
  lock.Enter();
  CloseHandle(h);
}

void CThread::RequestStop() {
  m_bRunning = false;
  m_StopEvent.Set();
  OnStop();
}

DWORD CThread::Suspend() {
  CCriticalLock lock(&m_Lock);
  return m_hThread != nullptr ? SuspendThread(m_hThread) : 0;
}

DWORD CThread::Resume() {
  CCriticalLock lock(&m_Lock);
  return m_hThread != nullptr ? ResumeThread(m_hThread) : 0;
}

int CThread::GetPriority() {
  CCriticalLock lock(&m_Lock);
  return m_hThread != nullptr ? GetThreadPriority(m_hThread) : 0;
}

bool CThread::SetPriority(int priority) {
  CCriticalLock lock(&m_Lock);
  return m_hThread != nullptr && SetThreadPriority(m_hThread, priority) != 0;
}

std::uint32_t CThread::GetThreadId() { return m_ThreadId.load(); }

void CThread::WaitStop(std::uint32_t ms) {
  if (ms != 0 && m_ThreadId.load() == GetCurrentThreadId()) m_StopEvent.Wait(static_cast<std::int32_t>(ms));
}

// ---- thread manager ----

CThreadManager* CThreadManager::GetInstance() { return Template::GetSingleton<CThreadManager>(); }

bool CThreadManager::StopAll() {
  {
    CCriticalLock flag(&m_FlagLock);
    if (m_bStopAllDone) return false;
    m_bStopAllDone = true;
  }
  CCriticalLock lock(&m_ListLock);
  const std::uint32_t self = GetCurrentThreadId();
  for (;;) {
    if (m_Threads.empty() || (m_Threads.size() == 1 && m_Threads[0]->GetThreadId() == self)) return true;
    for (IThread* t : m_Threads) t->RequestStop();
    lock.Leave();
    m_StopChanged.Wait(-1);
    lock.Enter();
  }
}

void CThreadManager::WaitAll() {
  CCriticalLock lock(&m_ListLock);
  while (!m_Threads.empty()) {
    lock.Leave();
    m_WaitChanged.Wait(-1);
    lock.Enter();
  }
}

void CThreadManager::Add(IThread* thread) {
  CCriticalLock lock(&m_ListLock);
  m_Threads.push_back(thread);
  m_StopChanged.Set();
  m_WaitChanged.Set();
}

void CThreadManager::Remove(IThread* thread) {
  CCriticalLock lock(&m_ListLock);
  auto it = std::find(m_Threads.begin(), m_Threads.end(), thread);
  if (it != m_Threads.end()) m_Threads.erase(it);
  m_StopChanged.Set();
  m_WaitChanged.Set();
}

std::size_t CThreadManager::GetCount() {
  CCriticalLock lock(&m_ListLock);
  return m_Threads.size();
}

}  // namespace VaduZiriZOV4er::Base::Thread
