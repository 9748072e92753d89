/*
 * Implements a counted wrapper over the Win32 critical section, a scoped lock that works through
 * the section interface, and a named mutex with a small enter/leave wrapper. The scoped lock
 * counts its own entries and passes each one on to its section, which keeps a second count under
 * the platform lock. With these counts an unmatched leave is logged and dropped before it reaches
 * the platform.
 */
#include "base/thread/critical_section.h"

#include "base/debug/debug_print.h"

namespace VaduZiriZOV4er::Base::Thread {

CCriticalSection::CCriticalSection() { InitializeCriticalSection(&m_Section); }

CCriticalSection::~CCriticalSection() {
  if (m_EnterCount > 0) {
    DebugPrintAlways("CCriticalSection::~CCriticalSection() Leave()されていないまま解放されようとしている。");
    if (IsCriticalSectionOwnedByCurrentThread(&m_Section)) {
      // Leave lowers m_EnterCount itself, so the loop runs on a copy: a count of 3 gives three
      // Leaves.
      for (std::int32_t n = m_EnterCount; n > 0; --n) Leave();
    }
  }
  DeleteCriticalSection(&m_Section);
}

void CCriticalSection::Enter() {
  EnterCriticalSection(&m_Section);
  ++m_EnterCount;
}

void CCriticalSection::Leave() {
  // The count belongs to whoever holds the section: a thread that does not hold it (including any thread
  // when nobody does) must not touch the count or release another thread's hold.
  if (!IsCriticalSectionOwnedByCurrentThread(&m_Section) || m_EnterCount == 0) {
    DebugPrintAlways("CCriticalSection::Leave() Enter()されていないのにLeave()が呼び出された。");
    return;
  }
  // Lowered while the section is still held: after LeaveCriticalSection another thread may already
  // be changing the count.
  --m_EnterCount;
  LeaveCriticalSection(&m_Section);
}

CCriticalLock::CCriticalLock(ICriticalSection* section) : m_pSection(section) {
  if (section == nullptr) DebugPrintAlways("CCriticalLock::CCriticalLock() 無効なクリティカルセクションが渡された。");
  Enter();
}

CCriticalLock::~CCriticalLock() {
  while (m_Count > 0) Leave();
}

void CCriticalLock::Enter() {
  if (m_pSection != nullptr) m_pSection->Enter();
  ++m_Count;
}

void CCriticalLock::Leave() {
  if (m_Count == 0) {
    DebugPrintAlways("CCriticalLock::Leave() Enter()されていないのにLeaveが呼び出された。");
    return;
  }
  --m_Count;
  if (m_pSection != nullptr) m_pSection->Leave();
}

int CMutex::Create(const char* name) {
  Close();
  m_hMutex = CreateMutexA(nullptr, TRUE, name);
  if (m_hMutex == nullptr) return 0;
  // Asking for initial ownership grants it only when the mutex is new, so an existing name yields
  // 2 and the caller still has to Wait.
  return GetLastError() == ERROR_ALREADY_EXISTS ? 2 : 1;
}

void CMutex::Wait(std::int32_t ms) {
  // An ms of -1 converts to 0xFFFFFFFF, which is INFINITE.
  if (m_hMutex != nullptr) WaitForSingleObject(m_hMutex, static_cast<DWORD>(ms));
}

void CMutex::Close() {
  if (m_hMutex == nullptr) return;
  ReleaseMutex(m_hMutex);
  CloseHandle(m_hMutex);
  m_hMutex = nullptr;
}

CMutex::~CMutex() { Close(); }

bool CMutexSection::Enter(const char* name) {
  switch (m_Mutex.Create(name)) {
    case 1:
      return true;
    case 2:
      m_Mutex.Wait(-1);
      return true;
    default:
      return false;
  }
}

void CMutexSection::Leave() { m_Mutex.Close(); }

CMutexSection::~CMutexSection() { m_Mutex.Close(); }

}  // namespace VaduZiriZOV4er::Base::Thread
