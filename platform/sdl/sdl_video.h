// SDL video and events for the window layer (internal to the platform layer, plus the queries the 3D device
// and the start-up check use).
//
// SDL video lives on one thread, the video thread: the first thread that makes an SDL-backed window (the game
// thread). Events drained there become window messages:
//   SDL_QUIT, window close         -> WM_CLOSE to the window (SDL_QUIT: to the game window)
//   focus gained / lost            -> WM_ACTIVATE (WA_ACTIVE / WA_INACTIVE), then WM_ACTIVATEAPP (TRUE / FALSE)
//   minimised / maximised / restored by the desktop -> WM_SYSCOMMAND SC_MINIMIZE / SC_MAXIMIZE / SC_RESTORE
//                                     (the desktop's own maximise is undone first: the game decides),
//                                     then WM_SIZE SIZE_MINIMIZED on minimising and SIZE_RESTORED /
//                                     SIZE_MAXIMIZED when the window comes back from there
//   mouse motion                   -> WM_MOUSEMOVE, lParam = (y << 16) | x in client pixels
//   left, right, middle button     -> WM_LBUTTONDOWN/UP, WM_RBUTTONDOWN/UP, WM_MBUTTONDOWN/UP
//   wheel y                        -> WM_MOUSEWHEEL, high word of wParam = y * 120 (positive: away from the user)
//   key down / up                  -> WM_KEYDOWN / WM_KEYUP (WM_SYSKEYDOWN / WM_SYSKEYUP with Alt or F10),
//                                     wParam = the virtual-key code of the scancode
//   text input / editing           -> WM_CHAR per CP932 byte / WM_IME_COMPOSITION (see platform/imm/imm.h)
#pragma once

#include "platform/win32/types.h"

#include <cstdint>
#include <string>

struct SDL_Window;

namespace platform::sdl {

struct DesktopInfo {
  int width = 0;
  int height = 0;
  int bits = 32;  // bytes per pixel x 8, so a 24-bit X11 desktop (RGB888 in 32-bit pixels) reads as 32
  int refresh = 60;
};

// The desktop's mode. On the video thread it is read from SDL; on any other thread it is the last one read,
// and before any was read SDL video is started for the query and stopped again (the start-up check runs
// before the game thread).
DesktopInfo Desktop();

// Makes the calling thread the video thread (starting SDL video) unless another thread is; false then, or
// when no video driver can start (failure then says why: "SDL video: " and SDL's reason; it is left empty when
// another thread has video).
bool AcquireVideo(std::string* failure = nullptr);
bool IsVideoThread();
// Why SDL video last failed to start, or SDL last failed to make a window, in this process ("SDL video: " or
// "SDL window: " and SDL's reason); "" when neither ever failed.
std::string LastVideoFailure();
// Stops SDL video when the calling thread is the video thread and no SDL window is left.
void ReleaseVideoIfUnused();
// Frees what SDL keeps for the calling thread (call when a thread that used SDL ends).
void CleanupThread();

// Window side (video thread only).
SDL_Window* CreateSdlWindow(HWND hwnd);
void DestroySdlWindow(HWND hwnd, SDL_Window* window);
// Brings the SDL window in line with the window record: title, position, size, visibility, minimised and
// maximised state, always-on-top, and full screen (a changed display mode with the window covering it).
void SyncSdlWindow(HWND hwnd);
// Fills the SDL window with its class's background brush (stock black or white; other brushes give black).
void EraseSdlWindow(HWND hwnd);
// Where the desktop's input method shows its candidates, in client pixels of the SDL-backed window.
void SetTextInputRect(int x, int y);
// Turns text input on or off: on unless an SDL-backed window holds no input context.
void UpdateTextInput();
// Brings SDL windows changed from other threads in line with their records, then drains SDL's event queue
// into posted messages.
void PumpEvents();

// Shows an SDL message box on the calling (video) thread: the button pressed; 0 when there is no display to show
// it on (the dummy driver); -1 when SDL failed to show it.
int ShowMessageBox(HWND owner, const std::string& textUtf8, const std::string& captionUtf8, UINT type);
// Whether boxes have a display to be shown on (SDL video runs on a driver other than the dummy one).
bool HasBoxDisplay();

// Input scripted by the environment variable ORVANE_INPUT for a run without a person (the program tests): the
// software device calls it after presenting frame `frame` (1 = the first) into hwnd's window, and it pushes the
// events due then as SDL events. Items, separated by ";": "click/<n>" a left click (down on every n-th frame,
// up on the frame after) at client (4, 4); "clickat@<f>:<x>,<y>" a left click at client (x, y), the pointer
// moved there and the button down at frame f, up on the frame after (any number of them); "ctrl@<f>" the left Ctrl key goes down at frame f and stays held;
// "minimize@<f>" and "restore@<f>" the desktop minimises the window at frame f and restores it (without
// giving it the focus back).
// Malformed items are ignored; nothing happens without the variable.
void ApplyScriptedInput(HWND hwnd, std::uint64_t frame);
// The file that the scripted input's "shot@" item asks presented frame `frame` to be written to; empty for none.
std::string ScriptedSnapshotPath(std::uint64_t frame);

}  // namespace platform::sdl
