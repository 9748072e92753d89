// CApp: the game's frame object on the game thread. Its main loop is the game's frame loop: once per frame it
// pumps the window messages and paces the frame; the scenes, input, sound and drawing join it as the game's
// layers are built.
#pragma once

#include "base/app/app_frame.h"
#include "base/timer/fps_timer.h"

class CMyAppBase;

class CApp : public VaduZiriZOV4er::Base::AppFrame::CAppFrame {
 public:
  explicit CApp(CMyAppBase* owner);
  ~CApp() override;

  void MainLoop() override;

  VaduZiriZOV4er::Base::Timer::CFPSTimer& GetFPSTimer() { return m_FPSTimer; }

 private:
  CMyAppBase* m_pOwner;
  VaduZiriZOV4er::Base::Timer::CFPSTimer m_FPSTimer;
};
