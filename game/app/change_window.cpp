/*
 * Keeps one list of listeners and calls them in registration order at each stage of a window-size
 * change. The three stages share _Notify, which holds the lock and raises m_Notifying for the
 * whole round. The list holds bare pointers, so a listener must be removed before it is destroyed.
 * The desktop size test uses none of this state.
 */
#include "game/app/change_window.h"

#include "talk/record/config_data.h"

#include <algorithm>

using VaduZiriZOV4er::Base::Thread::CCriticalLock;
using VaduZiriZOV4er::GameLibrary::CConfigData;

CChangeWindowManager* CChangeWindowManager::GetInstance() {
  // Built on first use (thread-safe static initialisation) and destroyed at process exit.
  static CChangeWindowManager instance;
  return &instance;
}

void CChangeWindowManager::Add(IChangeWindow* listener) {
  CCriticalLock lock(&m_Lock);
  if (m_Notifying || listener == nullptr) return;
  if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
    m_Listeners.push_back(listener);
}

void CChangeWindowManager::Remove(IChangeWindow* listener) {
  CCriticalLock lock(&m_Lock);
  if (m_Notifying) return;
  const auto it = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
  if (it != m_Listeners.end()) m_Listeners.erase(it);
}

void CChangeWindowManager::_Notify(void (IChangeWindow::*call)()) {
  CCriticalLock lock(&m_Lock);
  // The flag stops a listener's own Add or Remove on this thread; changing the vector here could
  // invalidate the loop's iterators.
  m_Notifying = true;
  for (IChangeWindow* listener : m_Listeners) (listener->*call)();
  m_Notifying = false;
}

void CChangeWindowManager::NotifyBeforeChange() { _Notify(&IChangeWindow::BeforeChangeWindow); }
void CChangeWindowManager::NotifyAfterChange() { _Notify(&IChangeWindow::AfterChangeWindow); }
void CChangeWindowManager::NotifyChangeFinished() { _Notify(&IChangeWindow::ChangeWindowFinished); }

bool CChangeWindowManager::IsWindowSizeAvailable(int width, int index, int height) {
  if (index < 0 || index >= kSizeCount) return false;
  int sizeWidth = 0;
  int sizeHeight = 0;
  CConfigData::GetWindowTypeSize(CConfigData::GetWindowType(index), &sizeWidth, &sizeHeight);
  // An exact fit counts: 1366 x 768 holds index 0 (1280 x 720) but not index 3 (1280 x 960), since
  // 768 < 960.
  return width >= sizeWidth && height >= sizeHeight;
}

int CChangeWindowManager::GetCount() {
  CCriticalLock lock(&m_Lock);
  return static_cast<int>(m_Listeners.size());
}
