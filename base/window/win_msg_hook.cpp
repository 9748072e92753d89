/*
 * Keeps a window's hooks and passes each message along them until one answers, then on to the
 * window procedure if wanted. One lock guards the list, and hooks run while it is held.
 */
#include "base/window/win_msg_hook.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::AppFrame {

void CWinMsgHookList::Add(IWinMsgHook* hook) {
  Thread::CCriticalLock lock(&m_Lock);
  m_Hooks.push_back(hook);
}

void CWinMsgHookList::Remove(IWinMsgHook* hook) {
  Thread::CCriticalLock lock(&m_Lock);
  std::erase(m_Hooks, hook);
}

void CWinMsgHookList::Clear() {
  Thread::CCriticalLock lock(&m_Lock);
  m_Hooks.clear();
}

std::size_t CWinMsgHookList::GetCount() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_Hooks.size();
}

LRESULT CWinMsgHookList::Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, WNDPROC previous,
                                  bool callDefault) {
  Thread::CCriticalLock lock(&m_Lock);
  // The chain runs over a copy so that a hook may change the list; entries removed meanwhile are skipped.
  const std::vector<IWinMsgHook*> snapshot = m_Hooks;
  for (IWinMsgHook* hook : snapshot) {
    // Compares only the pointer, so a hook that was removed and deleted meanwhile is never
    // touched.
    if (std::find(m_Hooks.begin(), m_Hooks.end(), hook) == m_Hooks.end()) continue;
    if (LRESULT result = hook->WinMsgProc(hwnd, msg, wParam, lParam)) return result;
  }
  // Default handling can run long modal loops, and other threads would wait on the list for that
  // time.
  lock.Leave();
  if (!callDefault) return 0;
  if (previous) return CallWindowProcA(previous, hwnd, msg, wParam, lParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace VaduZiriZOV4er::Base::AppFrame
