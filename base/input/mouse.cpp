/*
 * Collects button and wheel messages as they arrive and turns them into one stable state per
 * frame. WinMsgProc writes m_Down, m_Latch and m_GatheredWheel; Update moves these into the
 * current snapshot and m_Wheel, which the queries read. Positions bypass this path and are asked
 * from the system at each call. CMouse owns the device and replaces it in Create.
 */
#include "base/input/mouse.h"

#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "platform/win32/input.h"

namespace VaduZiriZOV4er::Base::Input {

CMouseWin32API::CMouseWin32API() : m_hWnd(AppFrame::GetCurrentHwnd()), m_bHookedThroughApp(true) {
  AppFrame::IAppBase* app = AppFrame::GetCurrentApp();
  m_pWindow = app ? app->GetWindow() : nullptr;
  AppFrame::AddWinMsgHook(this);
}

CMouseWin32API::CMouseWin32API(HWND hwnd, AppFrame::IWindow* window) : m_hWnd(hwnd), m_pWindow(window) {
  if (m_pWindow) m_pWindow->AddHook(this);
}

CMouseWin32API::~CMouseWin32API() {
  // The hook must leave by the way it joined. A window given to the other constructor is called
  // here, so it must outlive this object.
  if (m_bHookedThroughApp) {
    AppFrame::RemoveWinMsgHook(this);
  } else if (m_pWindow) {
    m_pWindow->RemoveHook(this);
  }
}

int CMouseWin32API::ButtonIndex(int code) {
  switch (code) {
    case VK_LEFT_BUTTON:
      return 0;
    case VK_RIGHT_BUTTON:
      return 1;
    case VK_MIDDLE_BUTTON:
      return 2;
    default:
      return -1;
  }
}

void CMouseWin32API::ClearStates() {
  for (auto& snapshot : m_State) {
    for (bool& b : snapshot) b = false;
  }
  for (int i = 0; i < 3; ++i) m_Down[i] = m_Latch[i] = false;
  m_Wheel = 0;
  m_GatheredWheel = 0;
  m_Index = 0;
}

LRESULT CMouseWin32API::WinMsgProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  auto press = [this](int i) {
    // The latch keeps a click that starts and ends between two Updates. m_Down is false again by
    // then, but the latch makes the next snapshot true and the one after it false, so the click
    // gives one push-down and then one push-up.
    if (!m_Down[i]) m_Latch[i] = true;
    m_Down[i] = true;
  };
  switch (msg) {
    case WM_LBUTTONDOWN:
      press(0);
      break;
    case WM_RBUTTONDOWN:
      press(1);
      break;
    case WM_MBUTTONDOWN:
      press(2);
      break;
    case WM_LBUTTONUP:
    // A button released over the window's frame sends the non-client message instead of the plain
    // one.
    case WM_NCLBUTTONUP:
      m_Down[0] = false;
      break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
      m_Down[1] = false;
      break;
    case WM_MBUTTONUP:
    case WM_NCMBUTTONUP:
      m_Down[2] = false;
      break;
    case WM_MOUSEWHEEL:
      // The negative divisor turns the sign round: a delta of 120 adds -1 and one of -240 adds 2.
      // Several messages within a frame add up.
      m_GatheredWheel += GET_WHEEL_DELTA_WPARAM(wParam) / -WHEEL_DELTA;
      break;
    default:
      break;
  }
  return 0;
}

bool CMouseWin32API::Update() {
  m_Lock.Expire(m_Lock.mode == CInputLock::kTime ? m_Timer.GetTime() : 0);
  if (!m_pWindow || m_pWindow->IsActive()) {
    m_Wheel = m_GatheredWheel;
    m_GatheredWheel = 0;
    m_Index ^= 1;
    for (int i = 0; i < 3; ++i) {
      m_State[m_Index][i] = m_Down[i] || m_Latch[i];
      m_Latch[i] = false;
    }
    // Without a window handle there is no client area to test the pointer against.
    if (!m_hWnd) return true;
    POINT pos{};
    GetPos(&pos);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    // The right and bottom edges are outside: in a client area 640 wide, x = 639 counts and x =
    // 640 does not.
    if (pos.x >= 0 && pos.x < client.right && pos.y >= 0 && pos.y < client.bottom) return true;
  }
  // Inactive, or the pointer left the client area: a held button counts as up until it goes down again.
  ClearStates();
  return true;
}

bool CMouseWin32API::IsPress(int button) {
  int i = ButtonIndex(button);
  return !IsLocked() && i >= 0 && m_State[m_Index][i];
}

bool CMouseWin32API::IsPushDown(int button) {
  int i = ButtonIndex(button);
  return !IsLocked() && i >= 0 && !m_State[m_Index ^ 1][i] && m_State[m_Index][i];
}

bool CMouseWin32API::IsPushUp(int button) {
  int i = ButtonIndex(button);
  return !IsLocked() && i >= 0 && m_State[m_Index ^ 1][i] && !m_State[m_Index][i];
}

int CMouseWin32API::GetWheel() { return IsLocked() ? 0 : m_Wheel; }

void CMouseWin32API::GetPos(POINT* point) {
  if (!point) return;
  GetCursorPos(point);
  // In full screen, screen coordinates are used as they are; SetPos makes the same distinction, so
  // both speak the same coordinates.
  if (!(m_pWindow && m_pWindow->IsFullScreen())) ScreenToClient(m_hWnd, point);
}

void CMouseWin32API::GetPos(std::int32_t* x, std::int32_t* y) {
  POINT point{};
  GetPos(&point);
  if (x) *x = point.x;
  if (y) *y = point.y;
}

bool CMouseWin32API::SetPos(const POINT& point) {
  POINT screen = point;
  if (!(m_pWindow && m_pWindow->IsFullScreen())) ClientToScreen(m_hWnd, &screen);
  return SetCursorPos(screen.x, screen.y) != FALSE;
}

bool CMouseWin32API::SetPos(std::int32_t x, std::int32_t y) { return SetPos(POINT{x, y}); }

void CMouseWin32API::Lock(std::uint32_t ms) {
  if (!m_Lock.Begin(CInputLock::kTime, ms)) return;
  // Unlike the keyboard's lock, this forgets held buttons: one held when the lock starts stays up
  // afterwards until a new button-down message.
  ClearStates();
  m_Timer.Start();
}

void CMouseWin32API::LockFrames(std::uint32_t frames) {
  if (m_Lock.Begin(CInputLock::kFrames, frames)) ClearStates();
}

void CMouse::GetPos(POINT* point) {
  if (!point) return;
  *point = POINT{0, 0};
  // The lock is applied here and not in the device, whose own Update needs the real position.
  // Callers get (0, 0) while locked or without a device.
  if (IsValid() && !m_pDevice->IsLocked()) m_pDevice->GetPos(point);
}

void CMouse::GetPos(std::int32_t* x, std::int32_t* y) {
  POINT point{};
  GetPos(&point);
  if (x) *x = point.x;
  if (y) *y = point.y;
}

void CMouse::Release() {
  delete m_pDevice;
  m_pDevice = nullptr;
}

bool CMouse::Create() {
  Release();
  m_pDevice = new CMouseWin32API();
  return true;
}

bool CMouse::Create(HWND hwnd, AppFrame::IWindow* window) {
  Release();
  m_pDevice = new CMouseWin32API(hwnd, window);
  return true;
}

}  // namespace VaduZiriZOV4er::Base::Input
