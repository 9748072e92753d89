// CAppManager: which application (and frame) belongs to which thread, so that any code finds "its" window.
// A thread's record is the first whose owner thread, or one of whose attached threads, is the caller.
#pragma once

#include "platform/win32/types.h"
#include "base/thread/critical_section.h"

#include <cstdint>
#include <vector>

namespace VaduZiriZOV4er::Base::AppFrame {

class IAppBase;
class CAppFrame;
class IWinMsgHook;

class CAppManager {
 public:
  static CAppManager* GetInstance();

  void RegisterApp(IAppBase* app);
  void UnregisterApp(IAppBase* app);
  void RegisterFrame(CAppFrame* frame);
  void UnregisterFrame(CAppFrame* frame);
  // Attaches the calling thread to every record owned by ownerThreadId.
  void AttachThreadToApp(std::uint32_t ownerThreadId);
  IAppBase* GetCurrentApp();
  CAppFrame* GetCurrentFrame();
  HWND GetCurrentHwnd();
  void AddWinMsgHook(IWinMsgHook* hook);
  void RemoveWinMsgHook(IWinMsgHook* hook);

  // Number of records (threads that registered an application or a frame and have not left).
  std::size_t GetRecordCount();

  CAppManager() = default;
  ~CAppManager() = default;

 private:
  struct Record {
    std::uint32_t ownerThreadId = 0;
    IAppBase* app = nullptr;
    CAppFrame* frame = nullptr;
    std::vector<std::uint32_t> attached;
  };
  Record* _FindCurrent();

  std::vector<Record> m_Records;
  Thread::CCriticalSection m_Lock;
};

// Shorthands over the one manager.
void AttachThreadToApp(std::uint32_t ownerThreadId);
IAppBase* GetCurrentApp();
HWND GetCurrentHwnd();
void AddWinMsgHook(IWinMsgHook* hook);
void RemoveWinMsgHook(IWinMsgHook* hook);

}  // namespace VaduZiriZOV4er::Base::AppFrame
