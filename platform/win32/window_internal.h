// Internal to the platform layer: the window table, the per-thread message queues and the hand-over between
// the Win32 calls and the SDL video thread.
#pragma once

#include "platform/win32/window.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;

namespace platform::win32::detail {

// One window. Read and written under TableLock(); procedures are never called with the lock held.
struct WindowRecord {
  HWND hwnd = nullptr;
  DWORD thread = 0;
  std::string className;  // as registered
  bool systemClass = false;
  WNDPROC proc = nullptr;
  HBRUSH background = nullptr;  // the class's background brush
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, width = 0, height = 0;
  std::string title;
  HWND parent = nullptr;
  HMENU menu = nullptr;
  HMENU systemMenu = nullptr;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool topmost = false;
  bool everShown = false;
  bool sizeMinimized = false;  // the last WM_SIZE the desktop's state changes sent said SIZE_MINIMIZED
  // In full screen: the window manager's state list has held the full-screen state since the window entered it
  // (so the list losing it is the desktop taking full screen back, not a list not yet updated).
  bool desktopFullScreen = false;
  bool syncPending = false;  // changed from another thread: SDL follows at the owner's next retrieval
  bool needsErase = false;
  bool needsPaint = false;
  std::uint64_t zorder = 0;
  SDL_Window* sdl = nullptr;
  std::uint32_t sdlId = 0;
  HIMC imc = nullptr;  // the window's input context; null while the input method is off
  HIMC ownImc = nullptr;
  std::vector<std::string> listItems;  // list boxes
  LRESULT listCurSel = LB_ERR;
};

// The frame around the client area for a style (the desktop's window manager draws it; the sizes are the
// classic platform's, so outer and client sizes relate as the system expects).
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu);
// The client area of a window in screen coordinates.
RECT ClientOnScreen(const WindowRecord& r);

std::recursive_mutex& TableLock();
// The record of a live window, or null. Call with TableLock() held.
WindowRecord* FindLocked(HWND hwnd);
// The window shown through the SDL window of that id, or null.
HWND FindBySdlId(std::uint32_t id);
// Every SDL-backed window, oldest first (the first is the game window).
std::vector<HWND> SdlWindows();

// Activation among the SDL-backed windows. With send, WM_ACTIVATE and WM_ACTIVATEAPP are sent at once;
// otherwise they are posted (the order is the same: WM_ACTIVATE first).
void SetActive(HWND hwnd, bool active, bool send);

// Makes the calling thread's message queue (a window's thread needs one before anything is posted to it).
void EnsureOwnQueue();
// Drops the messages still queued for a window that goes.
void PurgeWindow(HWND hwnd);
// Posts a message without waking anyone (used while the video thread drains SDL events into its own queue).
bool Post(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// Runs a task on the given thread during its next message retrieval and waits for it; runs it at once when
// that is the calling thread. False when the thread has no queue.
bool RunOnThread(DWORD thread, const std::function<void()>& task);

// Key and pointer state, fed by the SDL event translation (and by SetCursorPos).
void SetKeyDown(int vk, bool down);
void SetCursorScreen(POINT pt);
bool SwapButtons();

// The current display mode: changed (full screen) or the desktop's.
struct DisplayMode {
  bool changed = false;
  int width = 0, height = 0, bits = 0;
};
DisplayMode CurrentDisplayMode();

// One button of a message box: its command id and its label (CP932), as the system's Japanese platform
// labels it.
struct MessageBoxButton {
  int id;
  const char* label;
};
// The buttons of a box of that type (MB_OK ... MB_RETRYCANCEL), left to right.
std::vector<MessageBoxButton> MessageBoxButtons(UINT type);
// Whether every byte of the text is below 0x80.
bool IsPlainAscii(std::string_view text);
// The index of the box's default button (MB_DEFBUTTON2/3, else the first), within its buttons.
std::size_t DefaultButtonIndex(UINT type);

}  // namespace platform::win32::detail
