// The per-run frame object that an application's main loop builds on the application thread (the game's
// frame loop object derives from CAppFrame). It knows its application and window through CAppManager.
#pragma once

#include "base/app/sound_frame.h"
#include "platform/win32/types.h"

namespace VaduZiriZOV4er::Base::AppFrame {

class IAppBase;

class IAppFrame {
 public:
  virtual void MainLoop() = 0;
  virtual void Run() = 0;
  virtual void Close() = 0;
  virtual void Exit() = 0;
  virtual bool PumpAndIsRunning() = 0;
  virtual void RequestStop() = 0;
  virtual IAppBase* GetApp() = 0;
  virtual HWND GetHwnd() = 0;
  virtual bool SetFullScreen(int depth) = 0;
  virtual bool CanFullScreen(int depth) = 0;
  virtual bool IsFullScreen() = 0;
  virtual int GetFullScreenDepth() = 0;
  virtual ~IAppFrame() = default;
};

class CAppFrame : public IAppFrame {
 public:
  // On the application thread: binds the sound device of the thread's window, registers the frame, reads
  // the application and window, and which full-screen depths the window can take.
  CAppFrame();
  ~CAppFrame() override;
  CAppFrame(const CAppFrame&) = delete;
  CAppFrame& operator=(const CAppFrame&) = delete;

  void MainLoop() override;
  void Run() override;
  void Close() override;
  void Exit() override;
  bool PumpAndIsRunning() override;
  void RequestStop() override;
  IAppBase* GetApp() override { return m_pApp; }
  HWND GetHwnd() override { return m_hWnd; }
  bool SetFullScreen(int depth) override;
  bool CanFullScreen(int depth) override;
  bool IsFullScreen() override;
  int GetFullScreenDepth() override;

 protected:
  IAppBase* m_pApp = nullptr;
  HWND m_hWnd = nullptr;
  bool m_bFullScreen16 = false;
  bool m_bFullScreen24 = false;
  bool m_bFullScreen32 = false;
  Sound::CDirectSoundFrame m_SoundFrame;
};

}  // namespace VaduZiriZOV4er::Base::AppFrame
