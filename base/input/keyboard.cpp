/*
 * Reads the state of the whole key table in Update and answers every query by comparing two
 * snapshots. m_Index picks the newest one and m_Index ^ 1 the one before, so Update must run
 * exactly once per frame, ahead of the queries. The device only borrows its window, and CKeyboard
 * owns the device.
 */
#include "base/input/keyboard.h"

#include <cstring>

#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "platform/win32/input.h"
#include "platform/win32/window.h"

namespace VaduZiriZOV4er::Base::Input {

CKeyboardWin32API::CKeyboardWin32API() {
  AppFrame::IAppBase* app = AppFrame::GetCurrentApp();
  m_pWindow = app ? app->GetWindow() : nullptr;
}

CKeyboardWin32API::CKeyboardWin32API(AppFrame::IWindow* window) : m_pWindow(window) {}

int CKeyboardWin32API::KeyIndex(int code) {
  if (code < 0 || code > 255) return -1;
  if ((code == VK_LBUTTON || code == VK_RBUTTON) && GetSystemMetrics(SM_SWAPBUTTON)) {
    return code == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON;
  }
  return code;
}

void CKeyboardWin32API::ClearSnapshots() {
  std::memset(m_Keys, 0, sizeof(m_Keys));
  m_Index = 0;
}

bool CKeyboardWin32API::Update() {
  m_Lock.Expire(m_Lock.mode == CInputLock::kTime ? m_Timer.GetTime() : 0);
  if (m_pWindow && !m_pWindow->IsActive()) {
    // With both snapshots zeroed, a key held when the window goes inactive gives no push-up, and
    // one found down at the first Update after the return counts as newly pushed.
    ClearSnapshots();
    // Presses kept for the next look (taps between two frames) are dropped: none of them waits for the
    // window's return.
    BYTE drained[256];
    GetKeyboardState(drained);
    return true;
  }
  m_Index ^= 1;
  if (!GetKeyboardState(m_Keys[m_Index])) {
    ClearSnapshots();
    return false;
  }
  return true;
}

bool CKeyboardWin32API::IsPress(int code) {
  int i = KeyIndex(code);
  // Bit 0x80 of a key's byte means down; the low bit is the toggle state and has to be masked out.
  return !IsLocked() && i >= 0 && (m_Keys[m_Index][i] & 0x80);
}

bool CKeyboardWin32API::IsPushDown(int code) {
  int i = KeyIndex(code);
  return !IsLocked() && i >= 0 && !(m_Keys[m_Index ^ 1][i] & 0x80) && (m_Keys[m_Index][i] & 0x80);
}

bool CKeyboardWin32API::IsPushUp(int code) {
  int i = KeyIndex(code);
  return !IsLocked() && i >= 0 && (m_Keys[m_Index ^ 1][i] & 0x80) && !(m_Keys[m_Index][i] & 0x80);
}

int CKeyboardWin32API::GetState(int code) {
  if (IsPress(code)) return IsPushDown(code) ? 1 : 2;
  return IsPushUp(code) ? 3 : 0;
}

void CKeyboardWin32API::Lock(std::uint32_t ms) {
  if (m_Lock.Begin(CInputLock::kTime, ms)) m_Timer.Start();
}

// The count is tested before it is lowered: LockFrames(2) holds through the next two Updates and
// ends in the third.
void CKeyboardWin32API::LockFrames(std::uint32_t frames) { m_Lock.Begin(CInputLock::kFrames, frames); }

bool CKeyboard::Create() {
  Release();
  m_pDevice = new CKeyboardWin32API();
  return true;
}

bool CKeyboard::Create(AppFrame::IWindow* window) {
  Release();
  m_pDevice = new CKeyboardWin32API(window);
  return true;
}

void CKeyboard::Release() {
  delete m_pDevice;
  m_pDevice = nullptr;
}

}  // namespace VaduZiriZOV4er::Base::Input
