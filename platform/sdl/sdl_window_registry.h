// Internal to the platform layer: the window code records which SDL window stands behind a handle.
#pragma once

#include "platform/win32/types.h"

struct SDL_Window;

namespace platform::sdl {

// Records (or, with a null window, forgets) the SDL window of a top-level window handle.
void RegisterSdlWindow(HWND hwnd, SDL_Window* window);

}  // namespace platform::sdl
