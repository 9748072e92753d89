// The keyboard: a snapshot of every key state per frame, compared with the one before.
#pragma once

#include "base/input/input.h"
#include "base/timer/timer.h"
#include "base/window/window.h"

namespace VaduZiriZOV4er::Base::Input {

class CKeyboardWin32API : public IKeyboard {
 public:
  // The calling thread's application window decides when input counts (its IsActive).
  CKeyboardWin32API();
  // A given window (null: input always counts).
  explicit CKeyboardWin32API(AppFrame::IWindow* window);
  CKeyboardWin32API(const CKeyboardWin32API&) = delete;
  CKeyboardWin32API& operator=(const CKeyboardWin32API&) = delete;

  bool Update() override;
  // Codes are virtual-key codes; 1 and 2 (the mouse buttons) follow the system's button swap.
  bool IsPress(int code) override;
  bool IsPushDown(int code) override;
  bool IsPushUp(int code) override;
  int GetState(int code) override;
  // Locks leave the snapshots as they are.
  void Lock(std::uint32_t ms) override;
  void LockFrames(std::uint32_t frames) override;
  bool IsLocked() override { return m_Lock.mode != CInputLock::kNone; }
  bool IsValid() override { return true; }

 private:
  // The byte index of a code (after the swap), or -1 outside the key table.
  static int KeyIndex(int code);
  void ClearSnapshots();

  AppFrame::IWindow* m_pWindow = nullptr;
  int m_Index = 0;
  BYTE m_Keys[2][260] = {};
  CInputLock m_Lock;
  Timer::CTimer m_Timer;
};

// The application's keyboard: forwards to its device while one exists.
class CKeyboard : public IKeyboard {
 public:
  CKeyboard() = default;
  ~CKeyboard() override { Release(); }
  CKeyboard(const CKeyboard&) = delete;
  CKeyboard& operator=(const CKeyboard&) = delete;

  bool Update() override { return IsValid() && m_pDevice->Update(); }
  bool IsPress(int code) override { return IsValid() && m_pDevice->IsPress(code); }
  bool IsPushDown(int code) override { return IsValid() && m_pDevice->IsPushDown(code); }
  bool IsPushUp(int code) override { return IsValid() && m_pDevice->IsPushUp(code); }
  int GetState(int code) override { return IsValid() ? m_pDevice->GetState(code) : 0; }
  void Lock(std::uint32_t ms) override {
    if (IsValid()) m_pDevice->Lock(ms);
  }
  void LockFrames(std::uint32_t frames) override {
    if (IsValid()) m_pDevice->LockFrames(frames);
  }
  bool IsLocked() override { return IsValid() && m_pDevice->IsLocked(); }
  bool IsValid() override { return m_pDevice && m_pDevice->IsValid(); }

  // Replaces the device with a new one for the calling thread's application window.
  virtual bool Create();
  virtual void Release();
  // The same with a given window.
  bool Create(AppFrame::IWindow* window);

 private:
  CKeyboardWin32API* m_pDevice = nullptr;
};

}  // namespace VaduZiriZOV4er::Base::Input
