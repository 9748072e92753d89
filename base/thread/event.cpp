/*
 * Wraps Win32 events and mirrors their state in an atomic flag that can be read without touching
 * the handle. Creating, closing, setting and resetting go through one lock, while the wait itself
 * happens outside it.
 */
#include "base/thread/event.h"

namespace VaduZiriZOV4er::Base::Thread {

CEvent::CEvent() { CreateKind(false); }
CEvent::CEvent(ManualTag) { CreateKind(true); }
// The tag picks the kind because a virtual Create called from the base constructor would not reach
// this class.
CEventManual::CEventManual() : CEvent(ManualTag{}) {}

CEvent::~CEvent() { Close(); }

bool CEvent::CreateKind(bool manual) {
  CCriticalLock lock(&m_Lock);
  if (m_hEvent != nullptr) {
    CloseHandle(m_hEvent);
    m_hEvent = nullptr;
  }
  m_hEvent = CreateEventA(nullptr, manual ? TRUE : FALSE, FALSE, nullptr);
  m_bSet = false;
  return m_hEvent != nullptr;
}

bool CEvent::Create() { return CreateKind(false); }
bool CEventManual::Create() { return CreateKind(true); }

void CEvent::Set() {
  CCriticalLock lock(&m_Lock);
  if (m_hEvent != nullptr) SetEvent(m_hEvent);
  m_bSet = true;
}

void CEvent::Reset() {
  CCriticalLock lock(&m_Lock);
  if (m_hEvent != nullptr) ResetEvent(m_hEvent);
  m_bSet = false;
}

DWORD CEvent::Wait(std::int32_t ms) {
  HANDLE h;
  {
    // Only the handle is copied under the lock: holding it through the wait would block the Set
    // that should end the wait.
    CCriticalLock lock(&m_Lock);
    h = m_hEvent;
  }
  if (h == nullptr) return WAIT_FAILED;
  return WaitForSingleObject(h, static_cast<DWORD>(ms));
}

bool CEvent::IsSet() { return m_bSet.load(); }

HANDLE CEvent::GetHandle() { return m_hEvent; }

void CEvent::Close() {
  CCriticalLock lock(&m_Lock);
  if (m_hEvent != nullptr) {
    CloseHandle(m_hEvent);
    m_hEvent = nullptr;
  }
}

}  // namespace VaduZiriZOV4er::Base::Thread
