// Message hooks: every part of the system that needs a window's messages adds a hook to the window's chain.
#pragma once

#include <vector>

#include "base/thread/critical_section.h"
#include "platform/win32/window.h"

namespace VaduZiriZOV4er::Base::AppFrame {

class IWinMsgHook {
 public:
  // A non-zero result answers the message and ends the chain.
  virtual LRESULT WinMsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  virtual ~IWinMsgHook() = default;
};

// The hooks of one window in the order they were added (not owned; a hook may appear more than once).
class CWinMsgHookList {
 public:
  CWinMsgHookList() = default;
  CWinMsgHookList(const CWinMsgHookList&) = delete;
  CWinMsgHookList& operator=(const CWinMsgHookList&) = delete;

  virtual void Add(IWinMsgHook* hook);
  // Removes every entry of that hook.
  virtual void Remove(IWinMsgHook* hook);
  virtual void Clear();
  // Calls the hooks in order under the list's lock; the first non-zero result is returned. When every hook
  // returns 0: 0 without callDefault, otherwise the result of the previous procedure (or, without one, the
  // default window procedure), called with the lock left. A hook removed while the chain runs (also by a
  // hook, from inside its own call) is not called any more; a hook added meanwhile sees the next message.
  virtual LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, WNDPROC previous, bool callDefault);
  virtual ~CWinMsgHookList() = default;

  std::size_t GetCount();

 private:
  std::vector<IWinMsgHook*> m_Hooks;
  Thread::CCriticalSection m_Lock;
};

}  // namespace VaduZiriZOV4er::Base::AppFrame
