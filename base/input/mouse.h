// The mouse: buttons and wheel from the window's messages, two snapshots compared once per frame.
#pragma once

#include "base/input/input.h"
#include "base/timer/timer.h"
#include "base/window/win_msg_hook.h"
#include "base/window/window.h"

namespace VaduZiriZOV4er::Base::Input {

class CMouseWin32API : public IMouse, public AppFrame::IWinMsgHook {
 public:
  // The calling thread's application window; the hook joins that window's chain (AddWinMsgHook).
  CMouseWin32API();
  // A given window (null: none); the hook joins that window's chain.
  CMouseWin32API(HWND hwnd, AppFrame::IWindow* window);
  ~CMouseWin32API() override;
  CMouseWin32API(const CMouseWin32API&) = delete;
  CMouseWin32API& operator=(const CMouseWin32API&) = delete;

  bool Update() override;
  bool IsPress(int button) override;
  bool IsPushDown(int button) override;
  bool IsPushUp(int button) override;
  bool SetPos(const POINT& point) override;
  bool SetPos(std::int32_t x, std::int32_t y) override;
  void GetPos(POINT* point) override;
  void GetPos(std::int32_t* x, std::int32_t* y) override;
  bool IsLeftPress() override { return IsPress(VK_LEFT_BUTTON); }
  bool IsRightPress() override { return IsPress(VK_RIGHT_BUTTON); }
  bool IsMiddlePress() override { return IsPress(VK_MIDDLE_BUTTON); }
  bool IsLeftPushDown() override { return IsPushDown(VK_LEFT_BUTTON); }
  bool IsRightPushDown() override { return IsPushDown(VK_RIGHT_BUTTON); }
  bool IsMiddlePushDown() override { return IsPushDown(VK_MIDDLE_BUTTON); }
  bool IsLeftPushUp() override { return IsPushUp(VK_LEFT_BUTTON); }
  bool IsRightPushUp() override { return IsPushUp(VK_RIGHT_BUTTON); }
  bool IsMiddlePushUp() override { return IsPushUp(VK_MIDDLE_BUTTON); }
  int GetWheel() override;
  void Lock(std::uint32_t ms) override;
  void LockFrames(std::uint32_t frames) override;
  bool IsLocked() override { return m_Lock.mode != CInputLock::kNone; }
  bool IsValid() override { return true; }

  // Always 0, so that the hooks after this one see the message too.
  LRESULT WinMsgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr int VK_LEFT_BUTTON = 1, VK_RIGHT_BUTTON = 2, VK_MIDDLE_BUTTON = 4;
  // 0 left, 1 right, 2 middle; -1 for any other code.
  static int ButtonIndex(int code);
  void ClearStates();

  HWND m_hWnd = nullptr;
  AppFrame::IWindow* m_pWindow = nullptr;
  bool m_bHookedThroughApp = false;
  int m_Index = 0;
  bool m_State[2][3] = {};
  int m_Wheel = 0;
  CInputLock m_Lock;
  Timer::CTimer m_Timer;
  bool m_Down[3] = {};
  bool m_Latch[3] = {};
  int m_GatheredWheel = 0;
};

// The application's mouse: forwards to its device while one exists.
class CMouse : public IMouse {
 public:
  CMouse() = default;
  ~CMouse() override { Release(); }
  CMouse(const CMouse&) = delete;
  CMouse& operator=(const CMouse&) = delete;

  bool Update() override { return IsValid() && m_pDevice->Update(); }
  bool IsPress(int button) override { return IsValid() && m_pDevice->IsPress(button); }
  bool IsPushDown(int button) override { return IsValid() && m_pDevice->IsPushDown(button); }
  bool IsPushUp(int button) override { return IsValid() && m_pDevice->IsPushUp(button); }
  bool SetPos(const POINT& point) override { return IsValid() && m_pDevice->SetPos(point); }
  bool SetPos(std::int32_t x, std::int32_t y) override { return IsValid() && m_pDevice->SetPos(x, y); }
  void GetPos(POINT* point) override;
  void GetPos(std::int32_t* x, std::int32_t* y) override;
  bool IsLeftPress() override { return IsValid() && m_pDevice->IsLeftPress(); }
  bool IsRightPress() override { return IsValid() && m_pDevice->IsRightPress(); }
  bool IsMiddlePress() override { return IsValid() && m_pDevice->IsMiddlePress(); }
  bool IsLeftPushDown() override { return IsValid() && m_pDevice->IsLeftPushDown(); }
  bool IsRightPushDown() override { return IsValid() && m_pDevice->IsRightPushDown(); }
  bool IsMiddlePushDown() override { return IsValid() && m_pDevice->IsMiddlePushDown(); }
  bool IsLeftPushUp() override { return IsValid() && m_pDevice->IsLeftPushUp(); }
  bool IsRightPushUp() override { return IsValid() && m_pDevice->IsRightPushUp(); }
  bool IsMiddlePushUp() override { return IsValid() && m_pDevice->IsMiddlePushUp(); }
  int GetWheel() override { return IsValid() ? m_pDevice->GetWheel() : 0; }
  void Lock(std::uint32_t ms) override {
    if (IsValid()) m_pDevice->Lock(ms);
  }
  void LockFrames(std::uint32_t frames) override {
    if (IsValid()) m_pDevice->LockFrames(frames);
  }
  bool IsLocked() override { return IsValid() && m_pDevice->IsLocked(); }
  bool IsValid() override { return m_pDevice && m_pDevice->IsValid(); }

  // Replaces the device with a new one on the calling thread's application window.
  virtual bool Create();
  virtual void Release();
  // The same with a given window (for a window that is not an application's).
  bool Create(HWND hwnd, AppFrame::IWindow* window);

 private:
  CMouseWin32API* m_pDevice = nullptr;
};

}  // namespace VaduZiriZOV4er::Base::Input
