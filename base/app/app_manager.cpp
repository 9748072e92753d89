/*
 * Keeps a locked list of records that tie a thread to its application and frame, and answers
 * lookups by the id of the calling thread. An application and a frame registered on the same
 * thread share one record, and other threads can attach themselves to it. Hook and window-handle
 * calls first find the caller's application, then go through its window, so they depend on
 * registration having happened.
 */
#include "base/app/app_manager.h"

#include "base/app/app_base.h"
#include "base/app/app_frame.h"
#include "base/templates/singleton.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::AppFrame {

CAppManager* CAppManager::GetInstance() { return Template::GetSingleton<CAppManager>(); }

// The caller must hold m_Lock for as long as it uses the result: the pointer leads into m_Records,
// and adding or erasing a record can invalidate it.
CAppManager::Record* CAppManager::_FindCurrent() {
  const std::uint32_t self = GetCurrentThreadId();
  for (Record& r : m_Records) {
    if (r.ownerThreadId == self) return &r;
    if (std::find(r.attached.begin(), r.attached.end(), self) != r.attached.end()) return &r;
  }
  return nullptr;
}

void CAppManager::RegisterApp(IAppBase* app) {
  Thread::CCriticalLock lock(&m_Lock);
  if (Record* r = _FindCurrent()) {
    // The record may be one this thread is merely attached to. If thread 7 is attached to the
    // record of thread 5 and registers, it replaces the application of thread 5's record.
    r->app = app;
    return;
  }
  Record rec;
  rec.ownerThreadId = GetCurrentThreadId();
  rec.app = app;
  m_Records.push_back(std::move(rec));
}

void CAppManager::UnregisterApp(IAppBase* app) {
  Thread::CCriticalLock lock(&m_Lock);
  auto it = std::find_if(m_Records.begin(), m_Records.end(), [app](const Record& r) { return r.app == app; });
  if (it == m_Records.end()) return;
  it->app = nullptr;
  // The record lives until both application and frame are gone, whichever leaves first. Erasing it
  // also forgets the attached threads.
  if (it->frame == nullptr) m_Records.erase(it);
}

void CAppManager::RegisterFrame(CAppFrame* frame) {
  Thread::CCriticalLock lock(&m_Lock);
  if (Record* r = _FindCurrent()) {
    r->frame = frame;
    return;
  }
  Record rec;
  rec.ownerThreadId = GetCurrentThreadId();
  rec.frame = frame;
  m_Records.push_back(std::move(rec));
}

void CAppManager::UnregisterFrame(CAppFrame* frame) {
  Thread::CCriticalLock lock(&m_Lock);
  auto it =
      std::find_if(m_Records.begin(), m_Records.end(), [frame](const Record& r) { return r.frame == frame; });
  if (it == m_Records.end()) return;
  it->frame = nullptr;
  if (it->app == nullptr) m_Records.erase(it);
}

void CAppManager::AttachThreadToApp(std::uint32_t ownerThreadId) {
  Thread::CCriticalLock lock(&m_Lock);
  const std::uint32_t self = GetCurrentThreadId();
  // An unknown owner changes nothing, so the owner must have registered first. Attaching twice
  // stores the id twice, which does not alter the lookup.
  for (Record& r : m_Records) {
    if (r.ownerThreadId == ownerThreadId) r.attached.push_back(self);
  }
}

IAppBase* CAppManager::GetCurrentApp() {
  Thread::CCriticalLock lock(&m_Lock);
  Record* r = _FindCurrent();
  return r != nullptr ? r->app : nullptr;
}

CAppFrame* CAppManager::GetCurrentFrame() {
  Thread::CCriticalLock lock(&m_Lock);
  Record* r = _FindCurrent();
  return r != nullptr ? r->frame : nullptr;
}

HWND CAppManager::GetCurrentHwnd() {
  // GetCurrentApp has released m_Lock by the time it returns, so the application is called without
  // the manager's lock held.
  IAppBase* app = GetCurrentApp();
  return app != nullptr ? app->GetHwnd() : nullptr;
}

void CAppManager::AddWinMsgHook(IWinMsgHook* hook) {
  IAppBase* app = GetCurrentApp();
  IWindow* window = app != nullptr ? app->GetWindow() : nullptr;
  if (window != nullptr) window->AddHook(hook);
}

void CAppManager::RemoveWinMsgHook(IWinMsgHook* hook) {
  IAppBase* app = GetCurrentApp();
  IWindow* window = app != nullptr ? app->GetWindow() : nullptr;
  if (window != nullptr) window->RemoveHook(hook);
}

std::size_t CAppManager::GetRecordCount() {
  Thread::CCriticalLock lock(&m_Lock);
  return m_Records.size();
}

void AttachThreadToApp(std::uint32_t ownerThreadId) { CAppManager::GetInstance()->AttachThreadToApp(ownerThreadId); }
IAppBase* GetCurrentApp() { return CAppManager::GetInstance()->GetCurrentApp(); }
HWND GetCurrentHwnd() { return CAppManager::GetInstance()->GetCurrentHwnd(); }
void AddWinMsgHook(IWinMsgHook* hook) { CAppManager::GetInstance()->AddWinMsgHook(hook); }
void RemoveWinMsgHook(IWinMsgHook* hook) { CAppManager::GetInstance()->RemoveWinMsgHook(hook); }

}  // namespace VaduZiriZOV4er::Base::AppFrame
