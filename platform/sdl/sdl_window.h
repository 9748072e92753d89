// The one place the platform layer talks to SDL for video and events.
//
// GetSdlWindow is the bridge used by the software Direct3D device: it presents its back buffer into the
// SDL window that stands behind a game window handle. It returns null when the handle is unknown or has no
// SDL window of its own (child controls, message-only windows) and when no video driver could be started.
// Lifetime: the SDL window goes with DestroyWindow of its handle (and so does anything SDL made for it, such
// as its window surface). The device looks the window up again for each present rather than keeping it.
// Full screen is SDL_WINDOW_FULLSCREEN_DESKTOP: the window's drawable may then be larger than the client size
// (GetClientRect), and the picture is to be scaled to fill it.
#pragma once

#include "platform/win32/types.h"

struct SDL_Window;

namespace platform::sdl {

// The SDL window behind a top-level window handle, or null. Call on the thread that created the window.
SDL_Window* GetSdlWindow(HWND hwnd);

}  // namespace platform::sdl
