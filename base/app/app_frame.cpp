/*
 * Lets code on the application thread drive its application through a frame object, which looks up
 * the application and window handle in CAppManager and forwards loop, close and full-screen calls
 * to them. Without an application the calls do nothing or return false, null or 0.
 */
#include "base/app/app_frame.h"

#include "base/app/app_base.h"
#include "base/app/app_manager.h"

namespace VaduZiriZOV4er::Base::AppFrame {

CAppFrame::CAppFrame() {
  CAppManager* manager = CAppManager::GetInstance();
  manager->RegisterFrame(this);
  m_pApp = manager->GetCurrentApp();
  m_hWnd = manager->GetCurrentHwnd();
  IWindow* window = m_pApp != nullptr ? m_pApp->GetWindow() : nullptr;
  if (window != nullptr) {
    // Asked once here and kept, so CanFullScreen later answers without the window. With no window
    // the three stay false, and only depth 0 is accepted.
    m_bFullScreen16 = window->CanFullScreen(16);
    m_bFullScreen24 = window->CanFullScreen(24);
    m_bFullScreen32 = window->CanFullScreen(32);
  }
}

CAppFrame::~CAppFrame() { CAppManager::GetInstance()->UnregisterFrame(this); }

void CAppFrame::MainLoop() {
  while (PumpAndIsRunning()) Sleep(20);
}

void CAppFrame::Run() {
  CAppManager* manager = CAppManager::GetInstance();
  // Looked up again because the thread's registration may have changed since the constructor ran.
  m_pApp = manager->GetCurrentApp();
  m_hWnd = manager->GetCurrentHwnd();
  MainLoop();
}

void CAppFrame::Close() {
  if (m_pApp != nullptr) m_pApp->Close();
}

void CAppFrame::Exit() {
  if (m_pApp != nullptr) m_pApp->Exit();
}

// No application counts as not running, so MainLoop returns at once instead of sleeping forever.
bool CAppFrame::PumpAndIsRunning() { return m_pApp != nullptr && m_pApp->PumpAndIsRunning(); }

void CAppFrame::RequestStop() {
  if (m_pApp != nullptr) m_pApp->RequestStop();
}

bool CAppFrame::SetFullScreen(int depth) {
  IWindow* window = m_pApp != nullptr ? m_pApp->GetWindow() : nullptr;
  return window != nullptr && window->SetFullScreen(depth);
}

bool CAppFrame::CanFullScreen(int depth) {
  switch (depth) {
    case 0: return true;
    case 16: return m_bFullScreen16;
    case 24: return m_bFullScreen24;
    case 32: return m_bFullScreen32;
    default: return false;
  }
}

bool CAppFrame::IsFullScreen() {
  IWindow* window = m_pApp != nullptr ? m_pApp->GetWindow() : nullptr;
  return window != nullptr && window->IsFullScreen();
}

int CAppFrame::GetFullScreenDepth() {
  IWindow* window = m_pApp != nullptr ? m_pApp->GetWindow() : nullptr;
  return window != nullptr ? window->GetFullScreenDepth() : 0;
}

}  // namespace VaduZiriZOV4er::Base::AppFrame
