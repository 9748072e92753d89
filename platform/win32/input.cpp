// Key state and the pointer position.
#include "platform/win32/input.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/sdl/sdl_video.h"
#include "platform/testing.h"
#include "platform/win32/window.h"
#include "platform/win32/window_internal.h"

namespace platform::win32::detail {
namespace {

// One lock covers all the fields, so a reader never sees half of a key change. Each byte of keys
// holds bit 7 while the key is down and bit 0 as the toggle.
struct InputState {
  std::mutex lock;
  std::array<BYTE, 256> keys{};
  // Keys (and buttons) that went down since the last GetKeyboardState: a press released before the game's
  // next look still shows there once.
  std::array<bool, 256> pressedSince{};
  POINT cursor{0, 0};
};

// Allocated on first use and never freed, so the state stays usable for threads and static
// destructors still running at process exit.
InputState& S() {
  static auto* state = new InputState;
  return *state;
}

std::atomic<bool> g_swapButtons{false};

}  // namespace

void SetKeyDown(int vk, bool down) {
  if (vk <= 0 || vk > 255) return;
  std::lock_guard<std::mutex> guard(S().lock);
  auto& keys = S().keys;
  BYTE& k = keys[static_cast<std::size_t>(vk)];
  // Only the change from up to down counts as a press; a repeated down event leaves the toggle and
  // pressedSince alone. From 0x00 a press gives 0x81, the release 0x01, the next press 0x80 and
  // its release 0x00.
  if (down && !(k & 0x80)) {
    k ^= 0x01;  // the toggle flips on each press
    S().pressedSince[static_cast<std::size_t>(vk)] = true;
  }
  k = static_cast<BYTE>(down ? (k | 0x80) : (k & 0x7F));
  // The side-neutral codes follow their left and right keys.
  auto merge = [&keys](int neutral, int left, int right) {
    // The neutral key stays down until both sides are up. With both shifts held, releasing the
    // left one leaves VK_SHIFT at 0x80 without another toggle.
    bool any = (keys[static_cast<std::size_t>(left)] | keys[static_cast<std::size_t>(right)]) & 0x80;
    BYTE& n = keys[static_cast<std::size_t>(neutral)];
    if (any && !(n & 0x80)) {
      n ^= 0x01;
      S().pressedSince[static_cast<std::size_t>(neutral)] = true;
    }
    n = static_cast<BYTE>(any ? (n | 0x80) : (n & 0x7F));
  };
  merge(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  merge(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  merge(VK_MENU, VK_LMENU, VK_RMENU);
}

void SetCursorScreen(POINT pt) {
  std::lock_guard<std::mutex> guard(S().lock);
  S().cursor = pt;
}

bool SwapButtons() { return g_swapButtons.load(); }

}  // namespace platform::win32::detail

namespace detail = platform::win32::detail;

namespace platform::testing {
void SetSwapMouseButtons(bool swapped) { detail::g_swapButtons.store(swapped); }
void ResetInputState() {
  std::lock_guard<std::mutex> guard(detail::S().lock);
  detail::S().keys.fill(0);
  detail::S().pressedSince.fill(false);
  detail::S().cursor = POINT{0, 0};
}
}  // namespace platform::testing

BOOL GetKeyboardState(BYTE* state) {
  if (!state) return FALSE;
  std::lock_guard<std::mutex> guard(detail::S().lock);
  // The copy comes first because the loop below adds the missed presses to the caller's buffer,
  // not to keys; the asynchronous and per-key queries therefore do not see them.
  std::memcpy(state, detail::S().keys.data(), 256);
  // The game reads the keyboard once a frame: a key pressed and let go in between reads as down this once.
  for (std::size_t i = 0; i < 256; ++i) {
    if (detail::S().pressedSince[i]) state[i] |= 0x80;
  }
  // Cleared under the same lock as the copy, so a press arriving in between cannot be lost.
  detail::S().pressedSince.fill(false);
  return TRUE;
}

short GetAsyncKeyState(int vk) {
  if (vk <= 0 || vk > 255) return 0;
  std::lock_guard<std::mutex> guard(detail::S().lock);
  return (detail::S().keys[static_cast<std::size_t>(vk)] & 0x80) ? static_cast<short>(0x8000) : 0;
}

short GetKeyState(int vk) {
  if (vk <= 0 || vk > 255) return 0;
  std::lock_guard<std::mutex> guard(detail::S().lock);
  BYTE k = detail::S().keys[static_cast<std::size_t>(vk)];
  // A key that is down and toggled on gives 0x8001, which is negative as a short.
  return static_cast<short>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  std::lock_guard<std::mutex> guard(detail::S().lock);
  *pt = detail::S().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Stored before any early return, so GetCursorPos reports the new point even when no window
  // contains it.
  detail::SetCursorScreen(POINT{x, y});
  // Warp the pointer when it lands inside an SDL window of this (video) thread.
  if (!platform::sdl::IsVideoThread()) return TRUE;
  for (HWND hwnd : detail::SdlWindows()) {
    SDL_Window* window = nullptr;
    int cx = 0, cy = 0, w = 0, h = 0;
    {
      // The table lock covers just the lookup and the copying of the geometry; it is released
      // before the SDL calls.
      std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
      detail::WindowRecord* r = detail::FindLocked(hwnd);
      if (!r || !r->visible || r->minimized) continue;
      RECT c = detail::ClientOnScreen(*r);
      cx = x - c.left;
      cy = y - c.top;
      w = c.right - c.left;
      h = c.bottom - c.top;
      window = r->sdl;
    }
    if (cx < 0 || cy < 0 || cx >= w || cy >= h) continue;
    int sw = w, sh = h;
    SDL_GetWindowSize(window, &sw, &sh);
    // Scales from the client size to SDL's window size, multiplying first to keep precision: x 100
    // in a client 640 wide becomes 200 in a window 1280 wide. A zero size skips the division.
    SDL_WarpMouseInWindow(window, w > 0 ? cx * sw / w : cx, h > 0 ? cy * sh / h : cy);
    break;
  }
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  if (!pt) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
  detail::WindowRecord* r = detail::FindLocked(hwnd);
  if (!r) return FALSE;
  RECT c = detail::ClientOnScreen(*r);
  pt->x -= c.left;
  pt->y -= c.top;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  if (!pt) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(detail::TableLock());
  detail::WindowRecord* r = detail::FindLocked(hwnd);
  if (!r) return FALSE;
  RECT c = detail::ClientOnScreen(*r);
  pt->x += c.left;
  pt->y += c.top;
  return TRUE;
}
