/*
 * Gives an application its own thread: Run starts it, then waits on an event that ThreadProc sets
 * once the window is created or has failed. ThreadProc goes on to pump messages in MainLoop until
 * a stop request ends the loop, then takes the window and the registrations down. Window messages
 * come back through WinMsgProc, which turns an accepted close into a stop request. The starting
 * thread and the application thread share m_pWindow and m_bExit, both atomic.
 */
#include "base/app/app_base.h"

#include "base/app/app_manager.h"
#include "base/debug/debug_print.h"

namespace VaduZiriZOV4er::Base::AppFrame {
namespace {
// One close confirmation at a time in the whole process: a second WM_CLOSE can arrive while the
// confirmation box pumps messages.
std::atomic<bool> g_bConfirming{false};
}  // namespace

void CAppThread::Run() { m_pApp->ThreadProc(); }
void CAppThread::RequestStop() { m_pApp->RequestStop(); }

CAppBase::CAppBase() { m_CreateWndEvent.Reset(); }

CAppBase::~CAppBase() {
  // The thread is joined before the window object is deleted, because ThreadProc uses its raw
  // window pointer almost to its end.
  RequestStop();
  m_Thread.StopAndJoin();
  DestroyWindowObject();
}

void CAppBase::MainLoop() {
  while (PumpAndIsRunning()) m_Thread.WaitStop(16);
}

bool CAppBase::Run() {
  if (!m_Thread.Start(0)) return false;
  if (m_CreateWndEvent.Wait(10000) == WAIT_TIMEOUT) {
    DebugPrintAlways("CAppBase::Run() m_CreateWndEventがタイムアウトした");
  }
  // On failure ThreadProc clears m_pWindow before it sets the event, so a null here reports a
  // failed creation.
  return m_pWindow.load() != nullptr;
}

void CAppBase::Close() { PostMessageA(GetHwnd(), WM_CLOSE, 0, 0); }

void CAppBase::Exit() {
  // Set before the message is posted, so that WinMsgProc finds it and skips ConfirmClose.
  m_bExit = true;
  PostMessageA(GetHwnd(), WM_CLOSE, 0, 0);
}

bool CAppBase::PumpAndIsRunning() {
  PumpMessages();
  return m_Thread.IsRunning();
}

void CAppBase::RequestStop() { m_Thread.StopThread(); }

HWND CAppBase::GetHwnd() {
  IWindow* window = m_pWindow.load();
  return window != nullptr ? window->GetHwnd() : nullptr;
}

void CAppBase::PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

IWindow* CAppBase::NewWindowObject() { return new CWindow(); }

void CAppBase::CreateWindowObject() {
  DestroyWindowObject();
  m_pWindow = NewWindowObject();
}

void CAppBase::DestroyWindowObject() {
  IWindow* window = m_pWindow.exchange(nullptr);
  delete window;
}

LRESULT CAppBase::WinMsgProc(HWND hwnd, UINT message, WPARAM /*wparam*/, LPARAM /*lparam*/) {
  switch (message) {
    case WM_CLOSE: {
      if (m_bExit.load()) {
        RequestStop();
        return 1;
      }
      Thread::CCriticalLock lock(&m_CloseLock);
      if (g_bConfirming.exchange(true)) return 1;
      const bool close = ConfirmClose();
      g_bConfirming = false;
      lock.Leave();
      if (close) RequestStop();
      return 1;
    }
    case WM_DESTROY:
      // The window gone while the game runs (destroyed by the desktop) ends it as a confirmed close does.
      if (hwnd == GetHwnd()) RequestStop();
      if (m_bQuitOnExit.load()) PostQuitMessage(0);
      return 0;
    default:
      return 0;
  }
}

void CAppBase::ThreadProc() {
  if (!m_IntervalTimer.IsRunning()) m_IntervalTimer.Start(0);
  CreateWindowObject();
  m_bExit = false;
  CAppManager* manager = CAppManager::GetInstance();
  manager->RegisterApp(this);
  // The manager reaches the window through the application registered for this thread, so the
  // window object and the registration must both exist by now; otherwise the hook is silently
  // dropped.
  manager->AddWinMsgHook(this);

  CWindowInfo info;
  OnBeforeCreateWindow();
  GetWindowInfo(info);
  IWindow* window = m_pWindow.load();
  if (window == nullptr || !window->Create(info)) {
    DestroyWindowObject();
    DebugPrintAlways("CAppBase::ThreadProc() ウィンドウ作成に失敗しました");
    m_CreateWndEvent.Set();
    m_IntervalTimer.RequestStop();
    manager->UnregisterApp(this);
    return;
  }

  BringWindowToTop(window->GetHwnd());
  m_CreateWndEvent.Set();
  MainLoop();
  OnAfterMainLoop();
  window->Destroy();
  // Dispatches what the destruction left in the queue while the hook is still attached.
  PumpMessages();
  m_IntervalTimer.RequestStop();
  if (m_bQuitOnExit.load()) Thread::CThreadManager::GetInstance()->StopAll();
  RequestStop();
  // Must come before UnregisterApp, which removes the application through which the manager finds
  // the window.
  manager->RemoveWinMsgHook(this);
  manager->UnregisterApp(this);
}

void CGameAppBase::CGameWindowEx::OnChangeWindowMode(std::int32_t depth) {
  if (GetMediator() != nullptr) GetMediator()->OnChangeWindowMode(depth);
}

IWindow* CGameAppBase::NewWindowObject() { return new CGameWindowEx(this); }

}  // namespace VaduZiriZOV4er::Base::AppFrame
