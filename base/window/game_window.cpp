/*
 * Runs the game's main window on top of CWindow. A message is offered to the game's own handling
 * first, then to OnMessage, then to the hook chain, and a non-zero answer stops it there. System
 * commands become switches between window and full screen, which all pass through SetFullScreen.
 * In full screen, pointer moves create and destroy a second window, the strip, whose messages
 * arrive at the same WindowProc and are told apart by handle. The strip has to be gone before the
 * display mode is reset.
 */
#include "base/window/game_window.h"

#include <algorithm>

namespace VaduZiriZOV4er::Base::AppFrame {
namespace {


// The desktop's bits per pixel (the mode in use while in a window).
std::int32_t DesktopDepth() {
  DEVMODEA mode{};
  mode.dmSize = sizeof(mode);
  // A depth of 32 stands in when the current mode can't be read.
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return 32;
  return static_cast<std::int32_t>(mode.dmBitsPerPel);
}

}  // namespace

CGameWindow::~CGameWindow() { CGameWindow::Destroy(); }

bool CGameWindow::Create(const CWindowInfo& info) {
  // Set before the base call, because the window is shown inside it and its first erase can arrive
  // there. The base call also runs Destroy, which clears m_bActive, so that flag is set
  // afterwards.
  m_bFirstErase = true;
  bool created = CWindow::Create(info);
  if (created) m_bActive = true;
  return created;
}

void CGameWindow::Destroy() {
  Thread::CCriticalLock lock(&m_Lock);
  // The strip and full screen go while m_hWnd still exists, since both steps use it. The base
  // Destroy calls SetFullScreen(0) again, which then returns at once.
  HideMenuBar();
  SetFullScreen(0);
  CWindow::Destroy();
  m_bMinimizedFromFullScreen = false;
  m_RememberedDepth = 0;
  m_bActive = false;
}

// In full screen the activation may sit with the strip window, and the game still counts as active
// then.
bool CGameWindow::IsActive() { return IsFullScreen() ? (m_bActive || m_bMenuBarActive) : m_bActive; }

void CGameWindow::OnChangeWindowMode(std::int32_t) {}

void CGameWindow::PaintBlack() {
  RECT rect{0, 0, 1280, 960};
  FillRect(nullptr, &rect, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

bool CGameWindow::SetFullScreen(std::int32_t depth) {
  if (!m_pChangeDisplay) return false;
  if (depth != 0) {
    PlaceFullScreen(HWND_TOP);  // at the top, but not top-most
    // A failed change is undone through the depth 0 path, which acts only while IsFullScreen
    // reports a changed mode.
    if (!m_pChangeDisplay->ChangeDisplay(m_Info.width, m_Info.height, depth)) {
      SetFullScreen(0);
      return false;
    }
    PaintBlack();
    BringWindowToTop(m_hWnd);
  } else {
    if (!IsFullScreen()) return true;
    // Read before the window is shown normally, which would lose the minimised state; it is put
    // back after the placement.
    bool wasMinimized = ::IsIconic(m_hWnd) != FALSE;
    ::ShowWindow(m_hWnd, SW_HIDE);
    HideMenuBar();
    if (!m_pChangeDisplay->Reset()) return false;
    ::ShowWindow(m_hWnd, SW_HIDE);
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    PlaceWindowed();
    if (wasMinimized) ::ShowWindow(m_hWnd, SW_SHOWMINNOACTIVE);
    PaintBlack();
  }
  // Stored before the notification, so that OnChangeWindowMode gets the new depth.
  m_FullScreenDepth = depth;
  InvalidateRect(m_hWnd, nullptr, FALSE);
  OnChangeWindowMode(GetFullScreenDepth());
  return true;
}

LRESULT CGameWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The strip carries the same object in its user data, so only the handle separates its messages
  // from the game window's.
  if (m_hMenuBar && hwnd == m_hMenuBar) return MenuBarProc(hwnd, msg, wParam, lParam);
  if (LRESULT result = HandleGameMessage(hwnd, msg, wParam, lParam)) return result;
  if (LRESULT result = OnMessage(hwnd, msg, wParam, lParam)) return result;
  // Hooks still see a maximise command, but the system must not maximise the window itself. The
  // low four bits of wParam belong to the system and are masked off.
  bool callDefault = !(msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MAXIMIZE);
  return m_HookList.Dispatch(hwnd, msg, wParam, lParam, m_pPrevProc, callDefault);
}

LRESULT CGameWindow::MenuBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ACTIVATE:
      m_bMenuBarActive = LOWORD(wParam) != 0;
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_CLOSE:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
      // Closing or clicking the strip acts on the game window; the strip's default handling never
      // sees these messages.
      SendMessageA(m_hWnd, msg, wParam, lParam);
      return 1;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

void CGameWindow::ReturnToRememberedFullScreen() {
  ::ShowWindow(m_hWnd, SW_SHOWMAXIMIZED);
  m_bMinimizedFromFullScreen = false;
  SetFullScreen(m_RememberedDepth);
}

// Returns 1 when the command is done, which ends the message; 0 lets hooks and default handling go
// on. The caller has masked the command already.
LRESULT CGameWindow::HandleSysCommand(WPARAM command) {
  bool fullScreen = IsFullScreen();
  switch (command) {
    case SC_MINIMIZE:
      if (!fullScreen) return 0;
      // Remembered before minimising: losing activation can already leave full screen through
      // WM_ACTIVATEAPP, and that sets the depth to 0.
      m_RememberedDepth = GetFullScreenDepth();
      m_bMinimizedFromFullScreen = true;
      ::ShowWindow(m_hWnd, SW_MINIMIZE);
      SetFullScreen(0);
      ::ShowWindow(m_hWnd, SW_MINIMIZE);
      return 1;
    case SC_MAXIMIZE:
      // Three cases: minimised out of full screen returns to the remembered depth, full screen is
      // left alone, and a plain window goes to full screen at the desktop's depth.
      if (!fullScreen && m_bMinimizedFromFullScreen && m_RememberedDepth) {
        ReturnToRememberedFullScreen();
        return 1;
      }
      if (fullScreen) return 0;
      if (::IsIconic(m_hWnd)) ::ShowWindow(m_hWnd, SW_SHOWMAXIMIZED);
      SetFullScreen(DesktopDepth());
      return 1;
    case SC_KEYMENU:
      // Without a shown strip there is no menu to open, so the menu key is swallowed in full
      // screen.
      return (fullScreen && !m_bMenuBarShown) ? 1 : 0;
    case SC_RESTORE:
      // The strip's middle button ends here: a visible full-screen picture goes back to a window.
      if (!::IsIconic(m_hWnd) && fullScreen) {
        SetFullScreen(0);
        return 1;
      }
      if (fullScreen) return 0;
      if (m_bMinimizedFromFullScreen && m_RememberedDepth) {
        ReturnToRememberedFullScreen();
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

LRESULT CGameWindow::HandleGameMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ACTIVATE:
      m_bActive = LOWORD(wParam) != 0;
      return 0;
    case WM_ERASEBKGND:
      // The first erase goes on to the default handling, which paints the class background; later
      // ones are answered so that the picture isn't wiped.
      if (m_bFirstErase) {
        m_bFirstErase = false;
        return 0;
      }
      return 1;
    case WM_ACTIVATEAPP:
      // When another program takes over, the desktop gets its mode back. Type 1 is
      // CChangeDisplayWin32API; IsFullScreen has already ruled out a null display object.
      if (!IsActive() && IsFullScreen() && m_pChangeDisplay->GetType() == 1) SetFullScreen(0);
      return 0;
    case WM_SYSCOMMAND:
      return HandleSysCommand(wParam & 0xFFF0);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
      // Over the shown strip a click is the strip's, not the game's: a left click on a button sends its command.
      const auto y = static_cast<std::int16_t>(HIWORD(static_cast<DWORD_PTR>(lParam)));
      // Rows are signed, so 0xFFF6 is -10 and still counts as the strip.
      if (!IsFullScreen() || !m_bMenuBarShown || y >= m_MenuBarHeight) return 0;
      const int button = MenuBarButtonAt(static_cast<std::int16_t>(LOWORD(static_cast<DWORD_PTR>(lParam))), y);
      static constexpr WPARAM kCommands[kMenuBarButtons] = {SC_MINIMIZE, SC_RESTORE, SC_CLOSE};
      // Posted, not sent, so the command runs after this click is finished; it may destroy the
      // strip. The press is swallowed too, but only the release acts.
      if (msg == WM_LBUTTONUP && button >= 0) PostMessageA(m_hWnd, WM_SYSCOMMAND, kCommands[button], 0);
      return 1;
    }
    case WM_MOUSEMOVE:
      if (IsFullScreen()) {
        // The strip drops at the picture's top edge or above it: a picture of another shape than the screen's
        // has bars above it, where client rows are negative and the screen's top row lies well above row 0.
        const auto y = static_cast<std::int16_t>(HIWORD(static_cast<DWORD_PTR>(lParam)));
        // Showing and hiding use different rows: with a height of 30, row 10 keeps a shown strip
        // but doesn't bring up a hidden one.
        if (m_bMenuBarShown && y >= m_MenuBarHeight) {
          HideMenuBar();
        } else if (!m_bMenuBarShown && y <= 0) {
          ShowMenuBar();
        }
      }
      return 0;
    default:
      return 0;
  }
}

RECT CGameWindow::MenuBarButtonRect(std::int32_t stripWidth, std::int32_t stripHeight, int button) {
  // For a 1280 by 30 strip each button is 120 wide: button 0 spans 920 to 1040, button 2 spans
  // 1160 to 1280.
  const LONG width = 4 * stripHeight;
  const LONG left = stripWidth - (kMenuBarButtons - button) * width;
  return RECT{left, 0, left + width, stripHeight};
}

int CGameWindow::MenuBarButtonAt(std::int32_t x, std::int32_t y) const {
  if (!m_bMenuBarShown) return -1;
  y = std::max<std::int32_t>(y, 0);  // the bars above the picture are the strip's top row
  for (int button = 0; button < kMenuBarButtons; ++button) {
    const RECT r = MenuBarButtonRect(m_MenuBarWidth, m_MenuBarHeight, button);
    // Right and bottom edges are exclusive, so a shared edge belongs to the button on its right.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return button;
  }
  return -1;
}

// The strip is a window of its own without a picture on this platform (the game draws it): its state follows
// the pointer as on the desktop the game was made for, and its messages reach the game window.
void CGameWindow::ShowMenuBar() {
  std::uint32_t style = (m_Info.style & ~WS_VISIBLE) | WS_MAXIMIZE;
  // Adjusting an empty client area leaves just the frame, so the height is that of caption,
  // borders and any menu row.
  RECT rect{0, 0, 0, 0};
  AdjustWindowRectEx(&rect, style, m_hMenu != nullptr, m_Info.exStyle);
  m_MenuBarWidth = m_Info.width;
  m_MenuBarHeight = rect.bottom - rect.top;
  m_hMenuBar = CreateWindowExA(m_Info.exStyle | WS_EX_TOPMOST, m_Info.className.c_str(), m_Info.title.c_str(), style,
                               0, 0, m_MenuBarWidth, m_MenuBarHeight, m_hWnd, nullptr,
                               m_Info.wndClass.hInstance, nullptr);
  // With the state cleared, the next pointer move at the top edge tries again.
  if (!m_hMenuBar) {
    m_MenuBarWidth = m_MenuBarHeight = 0;
    m_bMenuBarShown = false;
    m_bMenuBarActive = false;
    return;
  }
  // Without the move command the strip can't be dragged away from the top.
  RemoveMenu(GetSystemMenu(m_hMenuBar, FALSE), static_cast<UINT>(SC_MOVE), MF_BYCOMMAND);
  if (m_hMenu) ::SetMenu(m_hMenuBar, m_hMenu);
  SetWindowLongPtrA(m_hMenuBar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<IWindow*>(this)));
  // Set before showing, which takes activation from the game window; otherwise IsActive would
  // briefly be false.
  m_bMenuBarActive = true;
  ::ShowWindow(m_hMenuBar, SW_SHOW);
  BringWindowToTop(m_hMenuBar);
  m_bMenuBarShown = true;
}

void CGameWindow::HideMenuBar() {
  // The menu comes off first, because destroying a window destroys its menu and PlaceWindowed
  // needs this one again.
  if (m_hMenuBar) {
    ::SetMenu(m_hMenuBar, nullptr);
    DestroyWindow(m_hMenuBar);  // its last messages still go to the strip's own handling
    m_hMenuBar = nullptr;
  }
  m_MenuBarWidth = m_MenuBarHeight = 0;
  m_bMenuBarActive = false;
  if (m_bMenuBarShown && m_hWnd) {
    ::SetFocus(m_hWnd);
    BringWindowToTop(m_hWnd);
  }
  m_bMenuBarShown = false;
}

}  // namespace VaduZiriZOV4er::Base::AppFrame
