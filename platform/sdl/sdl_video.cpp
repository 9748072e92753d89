// SDL video on the video thread: SDL windows behind window handles, and SDL events turned into messages.
#include "platform/sdl/sdl_video.h"

#include "platform/sdl/scripted_input.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/imm/imm.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_window_registry.h"
#include "platform/scripted_marks.h"
#include "platform/sdl/x11_display.h"
#include "platform/testing.h"
#include "platform/win32/codepage.h"
#include "platform/win32/input.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window.h"
#include "platform/win32/window_internal.h"
#include "platform/win32/window_size.h"

namespace platform::sdl {
namespace {

namespace detail = platform::win32::detail;

std::mutex& VideoLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

std::atomic<DWORD> g_videoThread{0};

// Why SDL video last failed to start ("" while it never did).
std::mutex& VideoFailureLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::string& VideoFailureText() {
  static auto* text = new std::string;
  return *text;
}
// Kept for LastVideoFailure and written to the debug output.
void NoteVideoFailure(const std::string& why) {
  OutputDebugStringA((why + "\n").c_str());
  std::lock_guard<std::mutex> guard(VideoFailureLock());
  VideoFailureText() = why;
}
std::atomic<int> g_overrideWidth{0};
std::atomic<int> g_overrideHeight{0};
DesktopInfo g_cachedDesktop{1920, 1080, 32, 60};
bool g_desktopKnown = false;

// SDL keeps per-thread data (its error text) for every thread that calls it; threads SDL did not start
// must hand it back themselves before they end.
struct ThreadSdlUse {
  bool touched = false;
  ~ThreadSdlUse() {
    if (touched) SDL_TLSCleanup();
  }
};
thread_local ThreadSdlUse t_sdlUse;

void SetHints() {
  t_sdlUse.touched = true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");            // SIGTERM and SIGINT belong to the program
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");  // losing the focus returns to a window instead
}

DesktopInfo QueryDesktop() {
  DesktopInfo info = g_cachedDesktop;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    info.width = mode.w;
    info.height = mode.h;
    int bytes = SDL_BYTESPERPIXEL(mode.format);
    info.bits = bytes > 0 ? bytes * 8 : 32;
    info.refresh = mode.refresh_rate > 0 ? mode.refresh_rate : 60;
  }
  return info;
}

DesktopInfo WithOverride(DesktopInfo info) {
  if (int w = g_overrideWidth.load()) info.width = w;
  if (int h = g_overrideHeight.load()) info.height = h;
  return info;
}

WPARAM MouseKeyFlags() {
  WPARAM flags = 0;
  if (GetKeyState(VK_LBUTTON) & 0x8000) flags |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) & 0x8000) flags |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) & 0x8000) flags |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) & 0x8000) flags |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) & 0x8000) flags |= MK_CONTROL;
  return flags;
}

// The position of a mouse event in client pixels, and the pointer's screen position is remembered. SDL gives
// window pixels, which differ from client pixels in full screen (the client size is the mode's, the window
// covers the desktop); but when the window's renderer has a logical size, SDL has already mapped the event
// into that size (bars taken off, scale undone) before it is queued, and it must not be scaled again.
POINT ToClient(HWND hwnd, int x, int y) {
  SDL_Window* window = nullptr;
  int w = 0, h = 0, left = 0, top = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
    detail::WindowRecord* r = detail::FindLocked(hwnd);
    if (!r) return POINT{x, y};
    window = r->sdl;
    RECT c = detail::ClientOnScreen(*r);
    w = c.right - c.left;
    h = c.bottom - c.top;
    left = c.left;
    top = c.top;
  }
  int sw = w, sh = h;
  if (window) {
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    int lw = 0, lh = 0;
    if (renderer) SDL_RenderGetLogicalSize(renderer, &lw, &lh);
    if (lw > 0 && lh > 0) {
      sw = lw;
      sh = lh;
    } else {
      SDL_GetWindowSize(window, &sw, &sh);
    }
  }
  POINT pt{sw > 0 && sw != w ? x * w / sw : x, sh > 0 && sh != h ? y * h / sh : y};
  detail::SetCursorScreen(POINT{left + pt.x, top + pt.y});
  return pt;
}

HWND TargetOf(std::uint32_t windowId) {
  HWND hwnd = windowId ? detail::FindBySdlId(windowId) : nullptr;
  if (!hwnd) hwnd = GetActiveWindow();
  if (!hwnd) {
    auto all = detail::SdlWindows();
    if (!all.empty()) hwnd = all.front();
  }
  return hwnd;
}

// Focus changes of one drained batch count by their outcome: the desktop may take the focus away and give
// it back while a window changes to or from full screen, and that must not look like the user leaving.
std::vector<std::pair<HWND, bool>>& PendingFocus() {
  thread_local std::vector<std::pair<HWND, bool>> pending;
  return pending;
}

void NoteFocus(HWND hwnd, bool gained) {
  for (auto& [h, state] : PendingFocus()) {
    if (h == hwnd) {
      state = gained;
      return;
    }
  }
  PendingFocus().emplace_back(hwnd, gained);
}

// A size the program did not give its window came from the desktop. Covering the whole desktop is the
// desktop's full-screen state (its full-screen command): the program enters its own full screen as its
// maximise command does; in full screen, a smaller size is the desktop taking that state back: it returns to
// a window. Any other size (the window's frame dragged) gives way to the client size the program keeps.
void FollowDesktopSize(HWND hwnd, SDL_Window* window, int width, int height) {
  int clientW = 0, clientH = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
    detail::WindowRecord* r = detail::FindLocked(hwnd);
    if (!r) return;
    RECT c = detail::ClientOnScreen(*r);
    clientW = c.right - c.left;
    clientH = c.bottom - c.top;
  }
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &bounds) != 0) return;
  const bool coversDesktop = width >= bounds.w && height >= bounds.h;
  const bool fullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  if (fullScreen) {
    if (!coversDesktop) detail::Post(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  } else if (coversDesktop && (clientW < bounds.w || clientH < bounds.h)) {
    detail::Post(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  } else if (width != clientW || height != clientH) {
    SDL_SetWindowSize(window, std::max(1, clientW), std::max(1, clientH));
  }
}

// The window manager keeps a window's states in a list (_NET_WM_STATE); its "remove full screen" (a desktop's
// command, wmctrl -b remove,fullscreen) takes the full-screen state out of that list, and the window keeps
// whatever size the manager restores, often the whole desktop's: the size alone does not tell. A window in
// full screen whose list held the state and lost it returns to a window, as the desktop's restore command does.
void FollowDesktopFullScreenState(const SDL_SysWMmsg* message) {
  unsigned long id = 0;
  bool listed = false;
  if (!ReadFullScreenStateChange(message, &id, &listed)) return;
  for (HWND hwnd : detail::SdlWindows()) {
    bool restore = false;
    {
      std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
      detail::WindowRecord* r = detail::FindLocked(hwnd);
      if (!r || !r->sdl || X11WindowOf(r->sdl) != id) continue;
      const bool fullScreen = (SDL_GetWindowFlags(r->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
      restore = fullScreen && r->desktopFullScreen && !listed;
      r->desktopFullScreen = fullScreen && listed;
    }
    if (restore) detail::Post(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
  }
}

// WM_SIZE after the desktop minimised the window (SIZE_MINIMIZED) or brought it back from there (another
// kind), posted once a change, after the state request, with the client size in lParam as the system does.
void PostSizeState(HWND hwnd, WPARAM kind) {
  LPARAM size = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
    detail::WindowRecord* r = detail::FindLocked(hwnd);
    const bool nowMinimized = kind == SIZE_MINIMIZED;
    if (!r || r->sizeMinimized == nowMinimized) return;
    r->sizeMinimized = nowMinimized;
    const RECT c = detail::ClientOnScreen(*r);
    if (!nowMinimized) size = MAKELPARAM(static_cast<WORD>(c.right - c.left), static_cast<WORD>(c.bottom - c.top));
  }
  detail::Post(hwnd, WM_SIZE, kind, size);
}

void TranslateWindowEvent(const SDL_WindowEvent& e) {
  HWND hwnd = detail::FindBySdlId(e.windowID);
  if (!hwnd) return;
  bool minimized = false, maximized = false;
  SDL_Window* window = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
    detail::WindowRecord* r = detail::FindLocked(hwnd);
    if (!r) return;
    minimized = r->minimized;
    maximized = r->maximized;
    window = r->sdl;
  }
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      detail::Post(hwnd, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      NoteFocus(hwnd, true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      NoteFocus(hwnd, false);
      break;
    // State changes made by the desktop become requests; the window's own ShowWindow calls change the
    // record first, so their echoes are not requests again.
    case SDL_WINDOWEVENT_MINIMIZED:
      if (!minimized) detail::Post(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      PostSizeState(hwnd, SIZE_MINIMIZED);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      if (!maximized) {
        SDL_RestoreWindow(window);
        detail::Post(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
      }
      PostSizeState(hwnd, SIZE_MAXIMIZED);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      if (minimized || maximized) detail::Post(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
      PostSizeState(hwnd, SIZE_RESTORED);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // Only a window the desktop can resize (a main window: see CreateSdlWindow) follows the desktop's sizes.
      if (window && !minimized && (SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE))
        FollowDesktopSize(hwnd, window, e.data1, e.data2);
      if (window) RepaintSdlWindow(hwnd, window);  // a still picture is presented no more
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      if (window) RepaintSdlWindow(hwnd, window);
      break;
    case SDL_WINDOWEVENT_LEAVE: {
      // The pointer left the window: no more motion comes, so it is remembered just outside the client area.
      std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
      if (detail::WindowRecord* r = detail::FindLocked(hwnd)) {
        RECT c = detail::ClientOnScreen(*r);
        detail::SetCursorScreen(POINT{c.left - 1, c.top - 1});
      }
      break;
    }
    case SDL_WINDOWEVENT_MOVED: {
      // The user moved the window: the record follows (not in full screen, where SDL owns the geometry).
      if (window && !(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) {
        std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
        if (detail::WindowRecord* r = detail::FindLocked(hwnd); r && !r->minimized) {
          RECT c = detail::ClientOnScreen(*r);
          r->x += e.data1 - c.left;
          r->y += e.data2 - c.top;
        }
      }
      break;
    }
    default:
      break;
  }
}

void TranslateKey(const SDL_KeyboardEvent& e) {
  int vk = VirtualKeyFromScancode(e.keysym.scancode);
  if (!vk) return;
  bool down = e.type == SDL_KEYDOWN;
  bool wasDown = (GetKeyState(vk) & 0x8000) != 0;
  detail::SetKeyDown(vk, down);
  HWND hwnd = TargetOf(e.windowID);
  if (!hwnd) return;
  bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0 || vk == VK_LMENU || vk == VK_RMENU;
  bool sys = alt || vk == VK_F10;
  bool extended = false;
  int scan = PcScanCode(e.keysym.scancode, &extended);
  // The side-neutral code is what the messages carry for Shift, Control and Alt.
  int messageVk = vk;
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) messageVk = VK_SHIFT;
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) messageVk = VK_CONTROL;
  if (vk == VK_LMENU || vk == VK_RMENU) messageVk = VK_MENU;
  DWORD l = 1u | (static_cast<DWORD>(scan & 0xFF) << 16) | (extended ? 1u << 24 : 0u) |
            ((alt && (down || vk != VK_LMENU)) ? 1u << 29 : 0u);
  if (down) {
    if (wasDown || e.repeat) l |= 1u << 30;
  } else {
    l |= (1u << 30) | (1u << 31);
  }
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  detail::Post(hwnd, msg, static_cast<WPARAM>(messageVk), static_cast<LPARAM>(l));
}

void TranslateButton(const SDL_MouseButtonEvent& e) {
  int vk = 0;
  UINT downMsg = 0, upMsg = 0;
  switch (e.button) {
    case SDL_BUTTON_LEFT:
      vk = VK_LBUTTON, downMsg = WM_LBUTTONDOWN, upMsg = WM_LBUTTONUP;
      break;
    case SDL_BUTTON_RIGHT:
      vk = VK_RBUTTON, downMsg = WM_RBUTTONDOWN, upMsg = WM_RBUTTONUP;
      break;
    case SDL_BUTTON_MIDDLE:
      vk = VK_MBUTTON, downMsg = WM_MBUTTONDOWN, upMsg = WM_MBUTTONUP;
      break;
    case SDL_BUTTON_X1:
      detail::SetKeyDown(VK_XBUTTON1, e.state == SDL_PRESSED);
      return;
    case SDL_BUTTON_X2:
      detail::SetKeyDown(VK_XBUTTON2, e.state == SDL_PRESSED);
      return;
    default:
      return;
  }
  bool down = e.state == SDL_PRESSED;
  detail::SetKeyDown(vk, down);
  HWND hwnd = TargetOf(e.windowID);
  if (!hwnd) return;
  POINT pt = ToClient(hwnd, e.x, e.y);
  detail::Post(hwnd, down ? downMsg : upMsg, MouseKeyFlags(),
               MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
}

// Input method text in CP932: a character CP932 cannot hold is dropped (one log line per event), never
// replaced by other bytes.
std::string InputTextToCp932(const std::string& utf8) {
  std::string out;
  bool dropped = false;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = std::min(utf8.size() - i, std::size_t{c < 0x80 ? 1u : c < 0xE0 ? 2u : c < 0xF0 ? 3u : 4u});
    const std::string one = utf8.substr(i, n);
    const std::string converted = platform::Utf8ToCp932(one);
    if (converted == "?" && one != "?") {
      dropped = true;
    } else {
      out += converted;
    }
    i += n;
  }
  if (dropped) OutputDebugStringA("Input method: a character CP932 cannot hold was dropped\r\n");
  return out;
}

void TranslateText(const SDL_TextInputEvent& e) {
  HWND hwnd = TargetOf(e.windowID);
  if (!hwnd) return;
  std::string text = InputTextToCp932(e.text);
  HIMC himc = ImmGetContext(hwnd);
  if (himc) platform::imm::SetResult(himc, text);
  for (char c : text) detail::Post(hwnd, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
  // The committed string also ends a composition (one is opened for a commit that came without editing), so
  // that input fields reading the result at the end of a composition receive it.
  if (himc) {
    if (!platform::imm::SetComposing(himc, true)) detail::Post(hwnd, WM_IME_STARTCOMPOSITION, 0, 0);
    platform::imm::SetComposing(himc, false);
    detail::Post(hwnd, WM_IME_ENDCOMPOSITION, 0, 0);
  }
}

void TranslateEditing(const SDL_TextEditingEvent& e) {
  HWND hwnd = TargetOf(e.windowID);
  if (!hwnd) return;
  HIMC himc = ImmGetContext(hwnd);
  if (!himc) return;
  std::string text = InputTextToCp932(e.text);
  // SDL counts the cursor in characters; the context keeps bytes.
  std::string head = InputTextToCp932(std::string(e.text).substr(0, [&] {
    std::size_t bytes = 0;
    int chars = 0;
    const std::string s = e.text;
    while (bytes < s.size() && chars < e.start) {
      auto c = static_cast<unsigned char>(s[bytes]);
      bytes += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      ++chars;
    }
    return std::min(bytes, s.size());
  }()));
  platform::imm::SetComposition(himc, text, static_cast<int>(head.size()));
  if (text.empty()) {
    // The composition was cancelled (or its commit came first and ended it already).
    if (platform::imm::SetComposing(himc, false)) detail::Post(hwnd, WM_IME_ENDCOMPOSITION, 0, 0);
  } else {
    if (!platform::imm::SetComposing(himc, true)) detail::Post(hwnd, WM_IME_STARTCOMPOSITION, 0, 0);
    detail::Post(hwnd, WM_IME_COMPOSITION, 0, static_cast<LPARAM>(GCS_COMPSTR | GCS_CURSORPOS));
  }
}

void Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: {
      auto all = detail::SdlWindows();
      if (!all.empty()) detail::Post(all.front(), WM_CLOSE, 0, 0);
      break;
    }
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(e.window);
      break;
    case SDL_SYSWMEVENT:
      NoteDestroyEvent(e.syswm.msg);
      FollowDesktopFullScreenState(e.syswm.msg);
      break;
    case SDL_MOUSEMOTION: {
      HWND hwnd = TargetOf(e.motion.windowID);
      if (!hwnd) break;
      POINT pt = ToClient(hwnd, e.motion.x, e.motion.y);
      detail::Post(hwnd, WM_MOUSEMOVE, MouseKeyFlags(), MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      TranslateButton(e.button);
      break;
    case SDL_MOUSEWHEEL: {
      HWND hwnd = TargetOf(e.wheel.windowID);
      if (!hwnd || e.wheel.y == 0) break;
      int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      POINT screen{};
      GetCursorPos(&screen);
      detail::Post(hwnd, WM_MOUSEWHEEL,
                   MAKEWPARAM(static_cast<WORD>(MouseKeyFlags()), static_cast<WORD>(static_cast<short>(y * WHEEL_DELTA))),
                   MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(e.key);
      break;
    case SDL_TEXTINPUT:
      TranslateText(e.text);
      break;
    case SDL_TEXTEDITING:
      TranslateEditing(e.edit);
      break;
    default:
      break;
  }
}

bool PushFor(HWND hwnd, SDL_Event& e, std::uint32_t* windowIdField) {
  std::uint32_t id = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
    detail::WindowRecord* r = detail::FindLocked(hwnd);
    if (!r || !r->sdl) return false;
    id = r->sdlId;
  }
  if (windowIdField) *windowIdField = id;
  e.common.timestamp = SDL_GetTicks();
  return SDL_PushEvent(&e) == 1;
}

}  // namespace

DesktopInfo Desktop() {
  std::lock_guard<std::mutex> guard(VideoLock());
  DWORD owner = g_videoThread.load();
  if (owner == GetCurrentThreadId()) {
    g_cachedDesktop = QueryDesktop();
  } else if (owner == 0 && !g_desktopKnown) {
    // Started only for the query (once: starting video on a desktop takes a while).
    SetHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      g_cachedDesktop = QueryDesktop();
      g_desktopKnown = true;
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // SDL keeps per-thread data (its error text) that it frees only for threads it started itself.
    SDL_TLSCleanup();
  }
  return WithOverride(g_cachedDesktop);
}

bool AcquireVideo(std::string* failure) {
  if (failure != nullptr) failure->clear();
  std::lock_guard<std::mutex> guard(VideoLock());
  DWORD me = GetCurrentThreadId();
  DWORD owner = g_videoThread.load();
  if (owner == me) return true;
  if (owner != 0) return false;
  SetHints();
  KeepWindowErrorsQuiet();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const std::string why = std::string("SDL video: ") + SDL_GetError();
    NoteVideoFailure(why);
    if (failure != nullptr) *failure = why;
    return false;
  }
  // Without a display SDL falls back to a driver that shows nothing (offscreen): a window there would run
  // unseen. Such a driver serves only when it was asked for by name (SDL_VIDEODRIVER, as runs without a person
  // do).
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const char* chosen = SDL_GetCurrentVideoDriver();
  if ((asked == nullptr || asked[0] == '\0') && chosen != nullptr &&
      (std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "dummy") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const char* display = std::getenv("DISPLAY");
    const std::string why = std::string("SDL video: no display (") +
                            (display != nullptr && display[0] != '\0' ? "DISPLAY " + std::string(display) + " cannot be opened"
                                                                        : std::string("DISPLAY is not set")) +
                            "; SDL found only its " + chosen + " driver, which shows nothing)";
    NoteVideoFailure(why);
    if (failure != nullptr) *failure = why;
    return false;
  }
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0) {
    EndProcessOnDisplayLoss();
    NoteDestroyedWindows();
  }
  g_cachedDesktop = QueryDesktop();
  g_desktopKnown = true;
  g_videoThread.store(me);
  platform::imm::SetTextInputOn(SDL_IsTextInputActive() == SDL_TRUE);
  return true;
}

bool IsVideoThread() { return g_videoThread.load() == GetCurrentThreadId(); }

std::string LastVideoFailure() {
  std::lock_guard<std::mutex> guard(VideoFailureLock());
  return VideoFailureText();
}

void CleanupThread() {
  if (t_sdlUse.touched) SDL_TLSCleanup();
}

void ReleaseVideoIfUnused() {
  if (!IsVideoThread() || !detail::SdlWindows().empty()) return;
  std::lock_guard<std::mutex> guard(VideoLock());
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_videoThread.store(0);
  platform::imm::SetTextInputOn(true);
  SDL_TLSCleanup();
}

SDL_Window* CreateSdlWindow(HWND hwnd) {
  std::string title;
  int x = 0, y = 0, w = 1, h = 1;
  Uint32 flags = SDL_WINDOW_HIDDEN;
  {
    std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
    detail::WindowRecord* r = detail::FindLocked(hwnd);
    if (!r) return nullptr;
    title = platform::Cp932ToUtf8(r->title);
    // A main window with a caption and a minimise or maximise box is one the desktop may maximise: a window
    // manager offers that only for a window that can change its size (its frame dragged is undone).
    if (!r->parent && (r->style & WS_CAPTION) == WS_CAPTION && (r->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0)
      flags |= SDL_WINDOW_RESIZABLE;
    RECT c = detail::ClientOnScreen(*r);
    x = c.left;
    y = c.top;
    w = std::max(1, static_cast<int>(c.right - c.left));
    h = std::max(1, static_cast<int>(c.bottom - c.top));
  }
  SDL_Window* window = SDL_CreateWindow(title.c_str(), x, y, w, h, flags);
  if (!window) {
    NoteVideoFailure(std::string("SDL window: ") + SDL_GetError());
    return nullptr;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
    detail::WindowRecord* r = detail::FindLocked(hwnd);
    r->sdl = window;
    r->sdlId = SDL_GetWindowID(window);
  }
  RegisterSdlWindow(hwnd, window);
  PrepareSdlPresenter(window);
  UpdateTextInput();
  return window;
}

void DestroySdlWindow(HWND hwnd, SDL_Window* window) {
  RegisterSdlWindow(hwnd, nullptr);
  ForgetSdlPresenter(window);
  SDL_DestroyWindow(window);
}

void SyncSdlWindow(HWND hwnd) {
  detail::WindowRecord copy;  // geometry: the client area on the screen
  {
    std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
    detail::WindowRecord* r = detail::FindLocked(hwnd);
    if (!r || !r->sdl) return;
    copy.sdl = r->sdl;
    copy.title = r->title;
    RECT c = detail::ClientOnScreen(*r);
    copy.x = c.left;
    copy.y = c.top;
    copy.width = c.right - c.left;
    copy.height = c.bottom - c.top;
    copy.visible = r->visible;
    copy.minimized = r->minimized;
    copy.maximized = r->maximized;
    copy.topmost = r->topmost;
  }
  SDL_Window* window = copy.sdl;
  std::string title = platform::Cp932ToUtf8(copy.title);
  if (title != SDL_GetWindowTitle(window)) SDL_SetWindowTitle(window, title.c_str());
  detail::DisplayMode mode = detail::CurrentDisplayMode();
  bool fullScreen = mode.changed && copy.visible && !copy.minimized && copy.x == 0 && copy.y == 0 &&
                    copy.width == mode.width && copy.height == mode.height;
  Uint32 flags = SDL_GetWindowFlags(window);
  if (fullScreen) {
    if (!(flags & SDL_WINDOW_FULLSCREEN)) {
      // Cover the desktop first: without a window manager to act on the full-screen request the window
      // would keep its size while SDL draws for the desktop's.
      SDL_Rect bounds;
      if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &bounds) == 0) {
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
      }
      SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
  } else {
    if (flags & SDL_WINDOW_FULLSCREEN) {
      SDL_SetWindowFullscreen(window, 0);
      std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
      if (detail::WindowRecord* r = detail::FindLocked(hwnd)) r->desktopFullScreen = false;
    }
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w != std::max(1, copy.width) || h != std::max(1, copy.height)) {
      SDL_SetWindowSize(window, std::max(1, copy.width), std::max(1, copy.height));
    }
    SDL_GetWindowPosition(window, &x, &y);
    if (x != copy.x || y != copy.y) SDL_SetWindowPosition(window, copy.x, copy.y);
  }
  SDL_SetWindowAlwaysOnTop(window, copy.topmost ? SDL_TRUE : SDL_FALSE);
  flags = SDL_GetWindowFlags(window);
  if (copy.visible && (flags & SDL_WINDOW_HIDDEN)) SDL_ShowWindow(window);
  if (!copy.visible && !(flags & SDL_WINDOW_HIDDEN)) SDL_HideWindow(window);
  if (copy.visible) {
    flags = SDL_GetWindowFlags(window);
    if (copy.minimized && !(flags & SDL_WINDOW_MINIMIZED)) SDL_MinimizeWindow(window);
    if (!copy.minimized && copy.maximized && !(flags & SDL_WINDOW_MAXIMIZED)) SDL_MaximizeWindow(window);
    if (!copy.minimized && !copy.maximized && (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))) {
      SDL_RestoreWindow(window);
    }
  }
}

void EraseSdlWindow(HWND hwnd) {
  if (!IsVideoThread()) return;
  SDL_Window* window = nullptr;
  Uint8 level = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
    detail::WindowRecord* r = detail::FindLocked(hwnd);
    if (!r || !r->sdl || !r->visible) return;
    window = r->sdl;
    if (r->background && r->background == reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))) level = 255;
  }
  RECT client{};
  GetClientRect(hwnd, &client);
  FillSdlWindow(window, client.right - client.left, client.bottom - client.top, level);
}

void SetTextInputRect(int x, int y) {
  if (!IsVideoThread()) return;
  SDL_Rect rect{x, y, 1, 1};
  SDL_SetTextInputRect(&rect);
}

void UpdateTextInput() {
  if (!IsVideoThread()) return;
  bool on = true;
  {
    std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
    for (HWND hwnd : detail::SdlWindows()) {
      if (detail::WindowRecord* r = detail::FindLocked(hwnd); r && !r->imc) on = false;
    }
  }
  if (on != (SDL_IsTextInputActive() == SDL_TRUE)) {
    if (on) {
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
  }
  platform::imm::SetTextInputOn(on);
}

// A window whose X window another client destroyed is destroyed as the program's own close would: its owner
// gets WM_DESTROY (the game ends then, as after a confirmed close) and nothing is drawn into it any more.
static void DestroyGoneWindows() {
  const std::vector<unsigned long> gone = TakeGoneWindows();
  if (gone.empty()) return;
  for (HWND hwnd : detail::SdlWindows()) {
    SDL_Window* window = nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
      if (detail::WindowRecord* r = detail::FindLocked(hwnd)) window = r->sdl;
    }
    const unsigned long id = X11WindowOf(window);
    if (id == 0 || std::find(gone.begin(), gone.end(), id) == gone.end()) continue;
    OutputDebugStringA("The desktop destroyed the window: it is closed\n");
    if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId()) {
      DestroyWindow(hwnd);
    } else {
      detail::Post(hwnd, WM_CLOSE, 0, 0);
    }
  }
}

void PumpEvents() {
  if (!IsVideoThread()) return;
  UpdateTextInput();
  // Changes made from other threads (titles, positions, the display mode) reach SDL here.
  for (HWND hwnd : detail::SdlWindows()) {
    bool pending = false;
    {
      std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
      if (detail::WindowRecord* r = detail::FindLocked(hwnd)) {
        pending = r->syncPending;
        r->syncPending = false;
      }
    }
    if (pending) SyncSdlWindow(hwnd);
  }
  SDL_Event e;
  PendingFocus().clear();
  while (SDL_PollEvent(&e) == 1) Translate(e);
  for (auto [hwnd, gained] : PendingFocus()) detail::SetActive(hwnd, gained, false);
  PendingFocus().clear();
  DestroyGoneWindows();
  PresentPendingSdlFrames();
}

bool HasBoxDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  return !((driver && std::strcmp(driver, "dummy") == 0) || (wanted && std::strcmp(wanted, "dummy") == 0));
}

int ShowMessageBox(HWND owner, const std::string& textUtf8, const std::string& captionUtf8, UINT type) {
  if (!HasBoxDisplay()) return 0;
  const std::vector<detail::MessageBoxButton> buttons = detail::MessageBoxButtons(type);
  const std::size_t defaultIndex = detail::DefaultButtonIndex(type);
  std::vector<std::string> labels;
  for (const detail::MessageBoxButton& b : buttons) labels.push_back(Cp932ToUtf8(b.label));
  std::vector<SDL_MessageBoxButtonData> data;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    Uint32 flags = 0;
    if (i == defaultIndex) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (buttons[i].id == IDCANCEL || buttons[i].id == IDNO) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data.push_back(SDL_MessageBoxButtonData{flags, buttons[i].id, labels[i].c_str()});
  }
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
      flags = SDL_MESSAGEBOX_ERROR;
      break;
    case MB_ICONWARNING:
      flags = SDL_MESSAGEBOX_WARNING;
      break;
    default:
      break;
  }
  SDL_Window* parent = nullptr;
  if (owner && IsVideoThread()) {
    std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
    if (detail::WindowRecord* r = detail::FindLocked(owner)) parent = r->sdl;
  }
  SDL_MessageBoxData box{flags, parent, captionUtf8.c_str(), textUtf8.c_str(), static_cast<int>(data.size()),
                         data.data(), nullptr};
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return -1;
  return pressed;
}

}  // namespace platform::sdl

namespace platform::sdl {

namespace {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    std::uint32_t value = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) n = 1, value = c & 0x1Fu;
    else if (c >= 0xE0 && c <= 0xEF) n = 2, value = c & 0x0Fu;
    else if (c >= 0xF0 && c <= 0xF4) n = 3, value = c & 0x07u;
    else return false;
    if (text.size() - i <= n) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      value = value << 6 | (t & 0x3Fu);
    }
    if ((n == 2 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) || (n == 3 && (value < 0x10000 || value > 0x10FFFF)))
      return false;
    i += n + 1;
  }
  return true;
}

// The text of a text or wait item as UTF-8. A program's own strings are CP932 (the test programs' literals
// among them), so text that is no UTF-8 but reads whole as CP932 is taken as CP932; anything else is kept.
std::string ItemText(const std::string& text) {
  if (IsUtf8(text)) return text;
  const std::string utf8 = platform::Cp932ToUtf8(text);
  return utf8.find("\xEF\xBF\xBD") == std::string::npos ? utf8 : text;
}

}  // namespace

ScriptedInput ParseScriptedInput(const std::string& text) {
  ScriptedInput script;
  std::uint32_t segment = 0;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t next = text.find(';', at);
    if (next == std::string::npos) next = text.size();
    const std::string item = text.substr(at, next - at);
    at = next + 1;
    auto number = [&](std::size_t from) -> std::uint64_t {
      char* end = nullptr;
      const unsigned long long n = std::strtoull(item.c_str() + from, &end, 10);
      return end != item.c_str() + from && *end == '\0' ? n : 0;
    };
    if (item.rfind("click/", 0) == 0) script.clickPeriod = number(6);
    if (item.rfind("ctrl@", 0) == 0) script.ctrlFrame = number(5);
    if (item.rfind("minimize@", 0) == 0) script.minimizeFrame = number(9);
    if (item.rfind("restore@", 0) == 0) script.restoreFrame = number(8);
    // The timed items "<name>@<frame>" and "<name>@<frame>:<argument>".
    const std::size_t atSign = item.find('@');
    if (atSign == std::string::npos) continue;
    const std::string name = item.substr(0, atSign);
    const std::size_t colon = item.find(':', atSign);
    char* end = nullptr;
    const char* digits = item.c_str() + atSign + 1;
    const unsigned long long frame = std::strtoull(digits, &end, 10);
    if (end == digits || frame == 0 || (*end != '\0' && *end != ':')) continue;
    const std::string argument = colon == std::string::npos ? "" : item.substr(colon + 1);
    ScriptedInput::Event event;
    event.frame = frame;
    event.segment = segment;
    int used = 0;
    const bool point = std::sscanf(argument.c_str(), "%d,%d%n", &event.x, &event.y, &used) == 2 &&
                       static_cast<std::size_t>(used) == argument.size();
    int dragUsed = 0;
    if (name == "drag" && std::sscanf(argument.c_str(), "%d,%d,%d,%d%n", &event.x, &event.y, &event.toX, &event.toY,
                                      &dragUsed) == 4 &&
        static_cast<std::size_t>(dragUsed) == argument.size()) {
      event.kind = ScriptedInput::Event::kDrag;
    } else if ((name == "click" || name == "clickat") && point) {
      event.kind = ScriptedInput::Event::kClick;
    } else if (name == "size" && point && event.x > 0 && event.y > 0) {
      event.kind = ScriptedInput::Event::kSize;
    } else if (name == "key" && SDL_GetScancodeFromName(argument.c_str()) != SDL_SCANCODE_UNKNOWN) {
      event.kind = ScriptedInput::Event::kKey;
      event.text = argument;
    } else if (name == "text" && !argument.empty()) {
      event.kind = ScriptedInput::Event::kText;
      event.text = ItemText(argument);
    } else if (name == "close" && colon == std::string::npos) {
      event.kind = ScriptedInput::Event::kClose;
    } else if (name == "window-type" && !argument.empty() &&
               argument.find_first_not_of("0123456789") == std::string::npos && argument.size() <= 9) {
      event.kind = ScriptedInput::Event::kWindowType;
      event.x = std::atoi(argument.c_str());
    } else if (name == "button" && !argument.empty() && colon != std::string::npos) {
      event.kind = ScriptedInput::Event::kButton;
      event.text = argument;
    } else if (name == "shot" && !argument.empty() && colon != std::string::npos) {
      event.kind = ScriptedInput::Event::kShot;
      event.text = argument;
    } else if (name == "wait" && !argument.empty() && colon != std::string::npos) {
      event.kind = ScriptedInput::Event::kWaitLog;
      event.text = ItemText(argument);
      ++segment;
    } else {
      continue;
    }
    script.events.push_back(event);
  }
  return script;
}

ScriptedSchedule::ScriptedSchedule(const ScriptedInput& script)
    : m_Script(script), m_Anchors(1, 0), m_Clicks(script.events.size()) {
  for (std::size_t i = 0; i < script.events.size(); ++i) {
    if (script.events[i].kind != ScriptedInput::Event::kWaitLog) continue;
    m_Waits.push_back(i);
    m_Needles.push_back(platform::Utf8ToCp932(script.events[i].text));
  }
}

std::uint64_t ScriptedSchedule::DueFrame(std::size_t i) const {
  const ScriptedInput::Event& event = m_Script.events[i];
  if (event.segment >= m_Anchors.size()) return 0;
  return m_Anchors[event.segment] + event.frame;
}

bool ScriptedSchedule::Step(std::uint64_t frame, const std::vector<std::string>& lines, const ButtonLookup& find,
                            std::string* failure) {
  if (m_Failed) return false;
  auto fail = [&](const std::string& text) {
    m_Failed = true;
    if (failure != nullptr) *failure = text;
    return false;
  };
  // Each line meets at most one wait, the waits in their order.
  for (const std::string& line : lines) {
    const std::size_t next = m_Anchors.size() - 1;
    if (next >= m_Waits.size()) break;
    if (line.find(m_Needles[next]) != std::string::npos) m_Anchors.push_back(frame);
  }
  const std::size_t next = m_Anchors.size() - 1;
  if (next < m_Waits.size()) {
    const ScriptedInput::Event& wait = m_Script.events[m_Waits[next]];
    if (frame > m_Anchors.back() + wait.frame)
      return fail("no log line holding \"" + wait.text + "\" within " + std::to_string(wait.frame) +
                  " frames (frame " + std::to_string(frame) + ")");
  }
  for (std::size_t i = 0; i < m_Script.events.size(); ++i) {
    const ScriptedInput::Event& event = m_Script.events[i];
    if (event.kind != ScriptedInput::Event::kButton || m_Clicks[i].frame != 0) continue;
    const std::uint64_t due = DueFrame(i);
    if (due == 0 || frame < due) continue;
    int x = 0, y = 0;
    if (find && find(event.text, &x, &y)) {
      m_Clicks[i] = Click{frame, x, y};
    } else if (frame >= due + ScriptedInput::kButtonWaitFrames) {
      return fail("no button \"" + event.text + "\" shown within " +
                  std::to_string(ScriptedInput::kButtonWaitFrames) + " frames of frame " + std::to_string(due));
    }
  }
  return true;
}

namespace {

std::mutex g_windowTypeLock;
std::function<void(int)> g_windowTypeHandler;

ScriptedInput ReadScriptedInput() {
  const char* value = std::getenv("ORVANE_INPUT");
  return value == nullptr ? ScriptedInput{} : ParseScriptedInput(value);
}

// The process's script and its timing; stepped and read on the thread that presents.
struct ScriptRun {
  ScriptedInput script = ReadScriptedInput();
  ScriptedSchedule schedule{script};
};
ScriptRun& TheRun() {
  static ScriptRun* run = new ScriptRun;  // never destroyed: a device may present during the exit
  return *run;
}

}  // namespace

std::string ScriptedSnapshotPath(std::uint64_t frame) {
  ScriptRun& run = TheRun();
  for (std::size_t i = 0; i < run.script.events.size(); ++i)
    if (run.script.events[i].kind == ScriptedInput::Event::kShot && run.schedule.DueFrame(i) == frame)
      return run.script.events[i].text;
  return {};
}

void ApplyScriptedInput(HWND hwnd, std::uint64_t frame) {
  const ScriptedInput& script = TheRun().script;
  ScriptedSchedule& schedule = TheRun().schedule;
  constexpr int kLeftButton = 1;
  {
    std::string failure;
    const bool ok = schedule.Step(
        frame, platform::scripted::TakeLogLines(),
        [](const std::string& name, int* x, int* y) {
          platform::scripted::ButtonPlace place;
          if (!platform::scripted::FindShownButton(name, &place)) return false;
          *x = (place.left + place.right) / 2;
          *y = (place.top + place.bottom) / 2;
          return true;
        },
        &failure);
    platform::scripted::EndButtonFrame();
    if (!ok) {
      // The run cannot go on as its script says: end it at once, with a code a test or a tour sees.
      std::fprintf(stderr, "ORVANE_INPUT: %s\n", failure.c_str());
      std::fflush(stderr);
      std::_Exit(3);
    }
  }
  if (script.ctrlFrame != 0 && frame == script.ctrlFrame)
    platform::testing::PushKey(hwnd, SDL_SCANCODE_LCTRL, true, false, KMOD_LCTRL);
  // The desktop's minimise and restore (the focus is left where it is: minimising takes it from the window, and
  // a restore without a click does not give it back).
  if (script.minimizeFrame != 0 && frame == script.minimizeFrame)
    platform::testing::PushWindowEvent(hwnd, SDL_WINDOWEVENT_MINIMIZED);
  if (script.restoreFrame != 0 && frame == script.restoreFrame)
    platform::testing::PushWindowEvent(hwnd, SDL_WINDOWEVENT_RESTORED);
  for (std::size_t index = 0; index < script.events.size(); ++index) {
    const ScriptedInput::Event& scripted = script.events[index];
    if (scripted.kind == ScriptedInput::Event::kWaitLog) continue;
    if (scripted.kind == ScriptedInput::Event::kButton) {
      const ScriptedSchedule::Click& click = schedule.ButtonClick(index);
      if (click.frame != 0 && frame == click.frame) {
        platform::testing::PushMouseMotion(hwnd, click.x, click.y);
        platform::testing::PushMouseButton(hwnd, kLeftButton, true, click.x, click.y);
      } else if (click.frame != 0 && frame == click.frame + 1) {
        platform::testing::PushMouseButton(hwnd, kLeftButton, false, click.x, click.y);
      }
      continue;
    }
    const std::uint64_t due = schedule.DueFrame(index);
    if (due == 0) continue;
    // The item with its frame counted from its wait's line.
    ScriptedInput::Event event = scripted;
    event.frame = due;
    // Clicks and keys go down at their frame and up on the next one.
    if (frame == event.frame + 1 && event.kind == ScriptedInput::Event::kClick)
      platform::testing::PushMouseButton(hwnd, kLeftButton, false, event.x, event.y);
    if (frame == event.frame + 1 && event.kind == ScriptedInput::Event::kKey)
      platform::testing::PushKey(hwnd, SDL_GetScancodeFromName(event.text.c_str()), false);
    if (event.kind == ScriptedInput::Event::kDrag) {
      constexpr std::uint64_t steps = ScriptedInput::kDragFrames;
      if (frame == event.frame) {
        platform::testing::PushMouseMotion(hwnd, event.x, event.y);
        platform::testing::PushMouseButton(hwnd, kLeftButton, true, event.x, event.y);
      } else if (frame > event.frame && frame <= event.frame + steps) {
        const auto step = static_cast<int>(frame - event.frame);
        platform::testing::PushMouseMotion(hwnd, event.x + (event.toX - event.x) * step / static_cast<int>(steps),
                                           event.y + (event.toY - event.y) * step / static_cast<int>(steps));
      } else if (frame == event.frame + steps + 1) {
        platform::testing::PushMouseButton(hwnd, kLeftButton, false, event.toX, event.toY);
      }
      continue;
    }
    if (frame != event.frame) continue;
    switch (event.kind) {
      case ScriptedInput::Event::kClick:
        platform::testing::PushMouseMotion(hwnd, event.x, event.y);
        platform::testing::PushMouseButton(hwnd, kLeftButton, true, event.x, event.y);
        break;
      case ScriptedInput::Event::kKey:
        platform::testing::PushKey(hwnd, SDL_GetScancodeFromName(event.text.c_str()), true);
        break;
      case ScriptedInput::Event::kText:
        platform::testing::PushTextInput(hwnd, event.text);
        break;
      case ScriptedInput::Event::kClose:
        platform::testing::PushWindowEvent(hwnd, SDL_WINDOWEVENT_CLOSE);
        break;
      case ScriptedInput::Event::kWindowType: {
        std::function<void(int)> handler;
        {
          std::lock_guard lock(g_windowTypeLock);
          handler = g_windowTypeHandler;
        }
        if (handler) handler(event.x);
        break;
      }
      case ScriptedInput::Event::kSize: {
        // The desktop resizes the window: SDL reports the new size as it would for a user's drag.
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        e.window.data1 = event.x;
        e.window.data2 = event.y;
        PushFor(hwnd, e, &e.window.windowID);
        break;
      }
      case ScriptedInput::Event::kDrag:  // pushed frame by frame above
      case ScriptedInput::Event::kButton:
      case ScriptedInput::Event::kWaitLog:
      case ScriptedInput::Event::kShot:
        break;
    }
  }
  if (script.clickPeriod == 0) return;
  if (frame % script.clickPeriod == 0) platform::testing::PushMouseButton(hwnd, kLeftButton, true, 4, 4);
  if (frame % script.clickPeriod == 1 % script.clickPeriod && frame > 1)
    platform::testing::PushMouseButton(hwnd, kLeftButton, false, 4, 4);
}

}  // namespace platform::sdl

namespace platform::testing {

using platform::sdl::PushFor;

void SetScriptedWindowTypeHandler(std::function<void(int type)> handler) {
  std::lock_guard lock(platform::sdl::g_windowTypeLock);
  platform::sdl::g_windowTypeHandler = std::move(handler);
}

void SetDesktopSize(int width, int height) {
  platform::sdl::g_overrideWidth.store(width);
  platform::sdl::g_overrideHeight.store(height);
}

bool PushWindowEvent(HWND hwnd, int sdlWindowEvent) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<Uint8>(sdlWindowEvent);
  return PushFor(hwnd, e, &e.window.windowID);
}

bool PushQuit() {
  if (!platform::sdl::IsVideoThread()) return false;
  SDL_Event e{};
  e.type = SDL_QUIT;
  return SDL_PushEvent(&e) == 1;
}

bool PushMouseMotion(HWND hwnd, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return PushFor(hwnd, e, &e.motion.windowID);
}

bool PushMouseButton(HWND hwnd, int button, bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = static_cast<Uint8>(button);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return PushFor(hwnd, e, &e.button.windowID);
}

bool PushMouseWheel(HWND hwnd, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = y;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return PushFor(hwnd, e, &e.wheel.windowID);
}

bool PushKey(HWND hwnd, int scancode, bool down, bool repeat, unsigned modifiers) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  e.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
  e.key.keysym.mod = static_cast<Uint16>(modifiers);
  return PushFor(hwnd, e, &e.key.windowID);
}

bool PushTextInput(HWND hwnd, const std::string& utf8) {
  // An event holds at most 31 bytes: a longer text goes as several commits, each ending on a whole character.
  constexpr std::size_t kRoom = sizeof(SDL_TextInputEvent::text) - 1;
  std::size_t at = 0;
  do {
    std::size_t end = std::min(utf8.size(), at + kRoom);
    if (end < utf8.size()) {
      std::size_t cut = end;
      while (cut > at && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
      if (cut > at) end = cut;
    }
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::memcpy(e.text.text, utf8.data() + at, end - at);
    if (!PushFor(hwnd, e, &e.text.windowID)) return false;
    at = end;
  } while (at < utf8.size());
  return true;
}

bool PushTextEditing(HWND hwnd, const std::string& utf8, int cursor) {
  SDL_Event e{};
  e.type = SDL_TEXTEDITING;
  std::strncpy(e.edit.text, utf8.c_str(), sizeof(e.edit.text) - 1);
  e.edit.start = cursor;
  e.edit.length = 0;
  return PushFor(hwnd, e, &e.edit.windowID);
}

}  // namespace platform::testing
