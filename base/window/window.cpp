/*
 * Creates, places and destroys windows and routes their messages. Create stores the object's
 * address in the window's user data; WindowProcedure reads it back and calls WindowProc, which
 * asks OnMessage, then the hooks, then the previous or default procedure. m_Info keeps the wanted
 * style, position and client size, and full screen leaves it untouched, so that PlaceWindowed can
 * rebuild the window from it. Create and Destroy hold m_Lock, and Destroy also cleans up after a
 * failed Create.
 */
#include "base/window/window.h"

#include "base/app/initializer.h"
#include "base/util/utility.h"
#include "platform/win32/kernel.h"

namespace VaduZiriZOV4er::Base::AppFrame {
namespace {

// Classes the system registers itself: Create doesn't register them but replaces the procedure of
// the single window. Names are compared with exact case.
constexpr const char* kSystemClasses[] = {"BUTTON", "COMBOBOX", "EDIT", "LISTBOX", "MDICLIENT", "SCROLLBAR",
                                           "STATIC"};

// Null as long as no application initializer exists.
HINSTANCE ProgramInstance() { return g_pAppInitializer ? g_pAppInitializer->GetInstance() : nullptr; }

}  // namespace

// ---- CWindowInfo ----

CWindowInfo::CWindowInfo() {
  wndClass.cbSize = sizeof(WNDCLASSEXA);
  wndClass.style = 0;
  wndClass.lpfnWndProc = nullptr;
  wndClass.cbClsExtra = 0;
  wndClass.cbWndExtra = 0;
  wndClass.hInstance = ProgramInstance();
  wndClass.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_WINLOGO));
  wndClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(IDC_ARROW));
  wndClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wndClass.hIconSm = nullptr;
  GetWndClass();
}

CWindowInfo::CWindowInfo(const CWindowInfo& other) { *this = other; }

CWindowInfo& CWindowInfo::operator=(const CWindowInfo& other) {
  if (this == &other) return *this;
  wndClass = other.wndClass;
  className = other.className;
  menuName = other.menuName;
  title = other.title;
  style = other.style;
  exStyle = other.exStyle;
  x = other.x;
  y = other.y;
  width = other.width;
  height = other.height;
  parent = other.parent;
  centre = other.centre;
  clientSize = other.clientSize;
  takeFocus = other.takeFocus;
  menuOrChildId = other.menuOrChildId;
  // The copied description still points into the other object's strings; this points it at the
  // copies, or it would dangle once the other object is gone.
  GetWndClass();
  return *this;
}

// The pointers hold only until className or menuName changes, so call this again after each change
// and before registering.
const WNDCLASSEXA& CWindowInfo::GetWndClass() {
  wndClass.lpszClassName = className.c_str();
  wndClass.lpszMenuName = menuName.empty() ? nullptr : menuName.c_str();
  return wndClass;
}

void CWindowInfo::Clear() {
  // This zeroes cbSize as well, so a cleared object has to be filled again before its class can be
  // registered.
  wndClass = WNDCLASSEXA{};
  className.clear();
  menuName.clear();
  title.clear();
  style = exStyle = 0;
  x = y = width = height = 0;
  parent = nullptr;
  centre = clientSize = takeFocus = false;
  menuOrChildId = nullptr;
  GetWndClass();
}

// ---- CWindow ----

CWindow::CWindow() { CreateChangeDisplay(0); }

// The window goes first, because leaving full screen needs the display object.
CWindow::~CWindow() {
  CWindow::Destroy();
  CWindow::DestroyChangeDisplay();
}

bool CWindow::IsSystemClass(const std::string& className) {
  for (const char* name : kSystemClasses) {
    if (className == name) return true;
  }
  return false;
}

LRESULT CALLBACK CWindow::WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* window = reinterpret_cast<IWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Messages sent while the window is being created come before the user data is set and get the
  // default handling.
  if (window) return window->WindowProc(hwnd, msg, wParam, lParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

SIZE CWindow::OuterSize(std::int32_t width, std::int32_t height, bool menu) {
  RECT rect{0, 0, width, height};
  AdjustWindowRectEx(&rect, m_Info.style, menu ? TRUE : FALSE, m_Info.exStyle);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

POINT CWindow::CentredPosition(SIZE outer) {
  // On a 1920 by 1080 screen an outer size of 1286 by 749 lands at (317, 165). A window larger
  // than the screen gets a negative position.
  return POINT{(GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2, (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2};
}

bool CWindow::Create(const CWindowInfo& source) {
  Thread::CCriticalLock lock(&m_Lock);
  // Drops an earlier window and clears m_Info. The source must therefore not be this window's own
  // GetInfo(), as it is copied only afterwards.
  Destroy();
  CWindowInfo info = source;
  // Replaces whatever procedure the caller supplied, since messages reach the object only through
  // this one.
  info.wndClass.lpfnWndProc = &CWindow::WindowProcedure;
  RECT rect{0, 0, info.width, info.height};
  // Adds frame and menu row around the client area; without clientSize the given numbers are
  // already the outer size.
  if (info.clientSize) AdjustWindowRectEx(&rect, info.style, !info.menuName.empty(), info.exStyle);
  SIZE outer{rect.right - rect.left, rect.bottom - rect.top};
  if (info.centre) {
    POINT at = CentredPosition(outer);
    info.x = at.x;
    info.y = at.y;
  }
  bool systemClass = IsSystemClass(info.className);
  HINSTANCE instance = info.wndClass.hInstance;
  if (!systemClass) {
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof(existing);
    // A class left from an earlier window is reused, because registering the same name twice
    // fails.
    if (!GetClassInfoExA(instance, info.className.c_str(), &existing)) {
      WNDCLASSEXA wc = info.GetWndClass();
      wc.lpszMenuName = nullptr;  // the class has no menu; the window loads its own
      if (!RegisterClassExA(&wc)) {
        Destroy();
        return false;
      }
    }
  }
  // Created hidden even if the style asks for a visible window; it is shown at the end, when menu,
  // user data and input method are in place.
  m_hWnd = CreateWindowExA(info.exStyle, info.className.c_str(), info.title.c_str(), info.style & ~WS_VISIBLE,
                           info.x, info.y, outer.cx, outer.cy, info.parent,
                           systemClass ? info.menuOrChildId : nullptr, instance, nullptr);
  if (!m_hWnd) {
    Destroy();
    return false;
  }
  // Stored with the computed position and the full style including WS_VISIBLE, while width and
  // height stay as the caller gave them.
  m_Info = info;
  if (!systemClass && HasMenu()) {
    m_hMenu = LoadMenuA(instance, m_Info.menuName.c_str());
    if (m_hMenu) {
      ::SetMenu(m_hWnd, m_hMenu);
    } else {
      // With the name cleared, HasMenu and later size calculations no longer count a menu that
      // failed to load.
      m_Info.menuName.clear();
      m_Info.GetWndClass();
    }
  }
  // From here on messages reach this object. The cast to IWindow matters, because WindowProcedure
  // reads the pointer back as that type.
  SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<IWindow*>(this)));
  if (m_Info.takeFocus) SetFocus();
  m_pIME = new CIME(m_hWnd);
  // A system class has its own procedure, so this window is redirected and the old procedure is
  // kept for messages that no hook answers.
  if (systemClass) {
    m_pPrevProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWindow::WindowProcedure)));
  } else {
    m_pPrevProc = nullptr;
  }
  if (m_Info.style & WS_VISIBLE) {
    ::ShowWindow(m_hWnd, SW_SHOW);
    UpdateWindow(m_hWnd);
    BringWindowToTop(m_hWnd);
  }
  return true;
}

void CWindow::Destroy() {
  Thread::CCriticalLock lock(&m_Lock);
  // Full screen is left while window, menu and stored placement still exist. In a window this does
  // nothing.
  SetFullScreen(0);
  if (m_hWnd) {
    // Deleted before the window, because its destructor gives the input context back to that
    // window.
    delete m_pIME;
    m_pIME = nullptr;
    // Detached so that DestroyWindow doesn't destroy the menu too; it is destroyed once, below.
    if (::GetMenu(m_hWnd)) ::SetMenu(m_hWnd, nullptr);
    DestroyWindow(m_hWnd);
  }
  if (m_hMenu) DestroyMenu(m_hMenu);
  m_hWnd = nullptr;
  m_hMenu = nullptr;
  m_pPrevProc = nullptr;
  m_Info.Clear();
}

void CWindow::ShowAnimated(std::uint32_t ms) {
  if (GetOSVersionCode(nullptr) > 7 && m_hWnd) {
    AnimateWindow(m_hWnd, ms, AW_BLEND | AW_ACTIVATE);
  } else {
    Show();
  }
}

bool CWindow::Show() {
  if (!m_hWnd) return false;
  ::ShowWindow(m_hWnd, SW_SHOW);
  return true;
}

void CWindow::HideAnimated(std::uint32_t ms) {
  if (GetOSVersionCode(nullptr) > 7 && m_hWnd) {
    AnimateWindow(m_hWnd, ms, AW_BLEND | AW_HIDE);
  } else {
    Hide();
  }
}

bool CWindow::Hide() {
  if (!m_hWnd) return false;
  ::ShowWindow(m_hWnd, SW_HIDE);
  return true;
}

bool CWindow::SetStyle(std::uint32_t style) {
  if (!m_hWnd) return false;
  // The call returns the previous style, and 0 is a valid one, so only a fresh error code tells
  // failure apart.
  SetLastError(0);
  if (SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(style)) == 0 && GetLastError() != 0) return false;
  // The system keeps the frame cached, so a new style shows only after SWP_FRAMECHANGED. m_Info
  // isn't updated: the next PlaceWindowed brings the stored style back.
  return SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED) != 0;
}

bool CWindow::SetExStyle(std::uint32_t style) {
  if (!m_hWnd) return false;
  SetLastError(0);
  if (SetWindowLongA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(style)) == 0 && GetLastError() != 0) return false;
  return SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED) != 0;
}

bool CWindow::SetPosition(std::int32_t x, std::int32_t y) {
  if (!m_hWnd) return false;
  // Moves only the live window; the stored position stays and returns with ApplyPosition or after
  // full screen, unless centring is on.
  return SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER) != 0;
}

bool CWindow::SetClientSize(std::int32_t width, std::int32_t height) {
  if (!m_hWnd) return false;
  RECT rect{0, 0, width, height};
  // Only a window without a parent can have a menu bar; with a parent, GetMenu's result isn't a
  // menu to measure.
  bool menu = !m_Info.parent && !m_Info.menuName.empty() && ::GetMenu(m_hWnd);
  // Measures with the window's present styles, which SetStyle may have changed, not with the
  // stored ones.
  if (!AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)), menu ? TRUE : FALSE,
                          static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE)))) {
    return false;
  }
  SIZE outer{rect.right - rect.left, rect.bottom - rect.top};
  if (m_Info.centre) {
    POINT at = CentredPosition(outer);
    m_Info.x = at.x;
    m_Info.y = at.y;
  }
  if (!SetWindowPos(m_hWnd, nullptr, m_Info.x, m_Info.y, outer.cx, outer.cy, SWP_NOZORDER)) return false;
  // The new size is stored only after the resize succeeded, so a failure keeps the old client size
  // for PlaceWindowed.
  m_Info.width = width;
  m_Info.height = height;
  return true;
}

// Takes the outer size, frame included, and leaves the stored client size alone.
bool CWindow::SetWindowSize(std::int32_t width, std::int32_t height) {
  if (!m_hWnd) return false;
  return SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER) != 0;
}

bool CWindow::SetTitle(const char* text) { return m_hWnd && SetWindowTextA(m_hWnd, text) != 0; }

std::string CWindow::GetTitle() {
  if (!m_hWnd) return std::string();
  // Titles longer than MAX_PATH characters are cut.
  char buffer[MAX_PATH + 1] = {};
  GetWindowTextA(m_hWnd, buffer, sizeof(buffer));
  return buffer;
}

void CWindow::ApplyStyle() { SetStyle(m_Info.style); }
void CWindow::ApplyExStyle() { SetExStyle(m_Info.exStyle); }

bool CWindow::ApplyPosition() {
  if (!m_Info.centre) return SetPosition(m_Info.x, m_Info.y);
  // Centres by the window's real outer size, so a size set through SetWindowSize counts.
  RECT rect{};
  if (!m_hWnd || !GetWindowRect(m_hWnd, &rect)) return false;
  POINT at = CentredPosition(SIZE{rect.right - rect.left, rect.bottom - rect.top});
  return SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER) != 0;
}

void CWindow::ApplyClientSize() { SetClientSize(m_Info.width, m_Info.height); }

void CWindow::GetClientSize(std::int32_t* width, std::int32_t* height) {
  // Gives the stored size instead of measuring, so it is the same while minimised. Either pointer
  // may be null.
  if (width) *width = m_Info.width;
  if (height) *height = m_Info.height;
}

// GetActiveWindow knows only the calling thread's windows, so ask from the window's own thread.
bool CWindow::IsActive() { return m_hWnd && GetActiveWindow() == m_hWnd && !::IsIconic(m_hWnd); }

bool CWindow::IsIconic() { return m_hWnd && ::IsIconic(m_hWnd); }

bool CWindow::HasMenu() { return !m_Info.menuName.empty(); }

bool CWindow::SetFocus() {
  if (!m_hWnd) return false;
  ::SetFocus(m_hWnd);
  return GetFocus() == m_hWnd;
}

void CWindow::AddHook(IWinMsgHook* hook) { m_HookList.Add(hook); }
void CWindow::RemoveHook(IWinMsgHook* hook) { m_HookList.Remove(hook); }

LRESULT CWindow::OnMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }

LRESULT CWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (LRESULT result = OnMessage(hwnd, msg, wParam, lParam)) return result;
  return m_HookList.Dispatch(hwnd, msg, wParam, lParam, m_pPrevProc, true);
}

void CWindow::PlaceFullScreen(HWND insertAfter) {
  ::SetMenu(m_hWnd, nullptr);
  // Only the live window changes; m_Info keeps the windowed style for the way back.
  SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(kFullScreenStyle));
  SetWindowLongA(m_hWnd, GWL_EXSTYLE, 0);
  SetWindowPos(m_hWnd, insertAfter, 0, 0, m_Info.width, m_Info.height, SWP_FRAMECHANGED);
}

void CWindow::PlaceWindowed() {
  if (m_hMenu) ::SetMenu(m_hWnd, m_hMenu);
  SIZE outer = OuterSize(m_Info.width, m_Info.height, m_hMenu != nullptr);
  if (m_Info.centre) {
    POINT at = CentredPosition(outer);
    m_Info.x = at.x;
    m_Info.y = at.y;
  }
  SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(m_Info.style));
  SetWindowLongA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(m_Info.exStyle));
  // HWND_NOTOPMOST undoes the top-most placement, and SWP_FRAMECHANGED makes the restored styles
  // take effect.
  SetWindowPos(m_hWnd, HWND_NOTOPMOST, m_Info.x, m_Info.y, outer.cx, outer.cy, SWP_FRAMECHANGED);
}

// Depth 0 goes back to a window. Destroy relies on that being a plain success when the mode was
// never changed.
bool CWindow::SetFullScreen(std::int32_t depth) {
  if (!m_pChangeDisplay) return false;
  if (depth != 0) {
    PlaceFullScreen(HWND_TOPMOST);
    if (!m_pChangeDisplay->ChangeDisplay(m_Info.width, m_Info.height, depth)) {
      SetFullScreen(0);
      return false;
    }
  } else {
    if (!m_pChangeDisplay->IsChanged()) return true;
    // On failure the placement and the stored depth stay those of full screen.
    if (!m_pChangeDisplay->Reset()) return false;
    PlaceWindowed();
  }
  m_FullScreenDepth = depth;
  return true;
}

bool CWindow::CanFullScreen(std::int32_t depth) {
  if (!m_pChangeDisplay) return false;
  static constexpr std::int32_t kSizes[][2] = {{800, 600}, {1024, 768}, {1280, 960},
                                               {800, 450}, {1024, 576}, {1280, 720}};
  // A depth passes only if all six sizes, three in 4:3 and three in 16:9, are available; one
  // failure rejects it.
  for (const auto& size : kSizes) {
    if (!m_pChangeDisplay->TestDisplayMode(size[0], size[1], depth)) return false;
  }
  return true;
}

void CWindow::SetChangeDisplayType(std::int32_t kind) { CreateChangeDisplay(kind); }

bool CWindow::IsFullScreen() { return m_pChangeDisplay && m_pChangeDisplay->IsChanged(); }

void CWindow::CreateChangeDisplay(std::int32_t) {
  // The old object is deleted first, so a pointer taken earlier from GetChangeDisplay is no longer
  // valid. The kind is ignored.
  DestroyChangeDisplay();
  m_pChangeDisplay = new CChangeDisplayWin32API();
}

void CWindow::DestroyChangeDisplay() {
  delete m_pChangeDisplay;
  // With a null display object SetFullScreen, CanFullScreen and IsFullScreen all return false.
  m_pChangeDisplay = nullptr;
}

}  // namespace VaduZiriZOV4er::Base::AppFrame
