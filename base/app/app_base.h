// The application object: one thread of its own (the application thread) that creates the window, hooks its
// messages and runs the main loop, while the thread that built the object stays free (the main thread waits
// for the end of every thread). CGameAppBase is the application object of games: its window is the game
// window.
#pragma once

#include "base/window/game_window.h"
#include "base/window/window.h"
#include "base/thread/critical_section.h"
#include "base/thread/event.h"
#include "base/templates/mediator.h"
#include "base/thread/thread.h"
#include "base/timer/interval_timer.h"

#include <atomic>
#include <cstdint>

namespace VaduZiriZOV4er::Base::AppFrame {

class IAppBase {
 public:
  virtual void MainLoop() = 0;
  virtual bool Run() = 0;
  virtual void Close() = 0;
  virtual void Exit() = 0;
  virtual bool PumpAndIsRunning() = 0;
  virtual void RequestStop() = 0;
  virtual IWindow* GetWindow() = 0;
  virtual HWND GetHwnd() = 0;
  virtual Timer::CIntervalTimer* GetIntervalTimer() = 0;
  virtual ~IAppBase() = default;
};

class CAppBase;

// The thread part of an application object. Its body is the application's ThreadProc and a stop request
// on it is the application's RequestStop. (The application's own Run starts the thread and waits for the
// window; the thread's Run is the body, so the two are kept apart in this member.)
class CAppThread : public Thread::CThread {
 public:
  explicit CAppThread(CAppBase* app) : m_pApp(app) {}
  void Run() override;
  void RequestStop() override;
  // The plain thread stop, without the routing through the application.
  void StopThread() { Thread::CThread::RequestStop(); }

 private:
  CAppBase* m_pApp;
};

class CAppBase : public IAppBase, public IWinMsgHook {
 public:
  CAppBase();
  ~CAppBase() override;
  CAppBase(const CAppBase&) = delete;
  CAppBase& operator=(const CAppBase&) = delete;

  // IAppBase
  void MainLoop() override;
  bool Run() override;
  void Close() override;
  void Exit() override;
  bool PumpAndIsRunning() override;
  void RequestStop() override;
  IWindow* GetWindow() override { return m_pWindow.load(); }
  HWND GetHwnd() override;
  Timer::CIntervalTimer* GetIntervalTimer() override { return &m_IntervalTimer; }

  virtual void SetQuitOnExit(bool quit) { m_bQuitOnExit = quit; }
  virtual bool GetQuitOnExit() { return m_bQuitOnExit.load(); }
  virtual void OnBeforeCreateWindow() {}
  virtual void GetWindowInfo(CWindowInfo& /*info*/) {}
  virtual void OnAppHook() {}
  virtual void OnAfterMainLoop() {}
  virtual bool ConfirmClose() { return true; }
  virtual void PumpMessages();
  virtual void CreateWindowObject();
  virtual void DestroyWindowObject();

  // IWinMsgHook: WM_CLOSE and WM_DESTROY of the application's own window.
  LRESULT WinMsgProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

  // The body of the application thread.
  virtual void ThreadProc();

  Thread::CThread* GetThread() { return &m_Thread; }
  bool IsRunning() { return m_Thread.IsRunning(); }
  std::uint32_t GetThreadId() { return m_Thread.GetThreadId(); }

 protected:
  // The window object CreateWindowObject makes; CGameAppBase makes the game window.
  virtual IWindow* NewWindowObject();

  // Written by the application thread, read by the thread that waits in Run.
  std::atomic<IWindow*> m_pWindow{nullptr};
  Timer::CIntervalTimer m_IntervalTimer;
  Thread::CEvent m_CreateWndEvent;
  std::atomic<bool> m_bExit{false};
  std::atomic<bool> m_bQuitOnExit{true};
  Thread::CCriticalSection m_CloseLock;
  CAppThread m_Thread{this};
};

class CGameAppBase : public CAppBase {
 public:
  // The game window of a CGameAppBase: it tells its application about every switch between window and full
  // screen.
  class CGameWindowEx : public CGameWindow, public Template::mediator<CGameAppBase> {
   public:
    explicit CGameWindowEx(CGameAppBase* app) : Template::mediator<CGameAppBase>(app) {}
    void OnChangeWindowMode(std::int32_t depth) override;
  };

  // Called by the game window after each switch with the new full-screen depth (0 = window).
  virtual void OnChangeWindowMode(int /*depth*/) {}

 protected:
  IWindow* NewWindowObject() override;
};

}  // namespace VaduZiriZOV4er::Base::AppFrame
