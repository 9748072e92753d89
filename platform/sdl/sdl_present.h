// Presenting pictures into SDL windows through an SDL renderer (video thread only).
//
// Everything an SDL window shows goes through its renderer, never through its window surface: on a desktop
// with hardware rendering SDL backs a window surface with a renderer of its own, after which no other renderer
// can be made for that window, so a single use of the surface (an erase, a dialog painted into it) would leave
// the window showing nothing of the frames presented later.
//
// Each SDL window gets one renderer (GPU-accelerated where the desktop has a graphics card; SDL's software
// renderer where it has none, also where the GL is only emulated on the processor, which presents far slower;
// SDL_RENDER_DRIVER still picks one by name) and one streaming texture the size of the window's client area, in
// the picture's pixel format. A present writes the picture into its destination rectangle of that texture,
// locked once (so a present of part of the client area keeps the rest), or only its changed rows when the
// texture holds the picture they changed from, and shows the whole texture; with SDL's software renderer, which
// draws into the window's own surface, only those changed rows are copied into the surface and sent to the
// window when it holds the rest already (nothing at all for a picture that did not change). The
// texture is scaled to the window's drawable with linear filtering and its aspect ratio kept: in full screen
// (the window covering a desktop larger than its client area) the client area is centred with black bars where
// the shapes differ, never stretched; the drawable is cleared first only when there are such bars.
//
// Threads and locks: renderers and textures are made and used on the video thread only, without a lock. A present
// from another thread copies the changed rows of its picture into the kept picture of its window under the
// pending-frame lock and wakes the video thread. Lock order: a present runs under the 3D device's lock and takes,
// one at a time and never nested, the window table's lock (the client size), the SDL window registry's lock and
// the pending-frame lock. The pending-frame lock is a leaf: under it only rows are copied (into the kept picture,
// or from it into the window's texture), and the video thread places a picture (taking the window table's and
// the registry's locks) before it takes the lock and shows it after releasing it.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

struct SDL_Window;

namespace platform::sdl {

// A picture in memory: rows of `pitch` bytes in an SDL pixel format (SDL_PIXELFORMAT_ARGB8888, RGB565, RGB555).
struct PresentPicture {
  const void* pixels = nullptr;
  int width = 0, height = 0, pitch = 0;
  std::uint32_t format = 0;
  // What changed since an earlier picture: when the window last showed picture `since` (a serial of its
  // presenter, never 0), through the same rectangles and unscaled, only the rows marked in `changedRows` (one
  // byte per picture row, non-zero: changed) are copied again. `serial` names this picture for the next one
  // (0: no name). Serials are unique in the process.
  std::uint64_t serial = 0, since = 0;
  const std::uint8_t* changedRows = nullptr;
};

struct PresentRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Shows `source` of the picture in `dest` of the window's client area (the whole client area when dest is
// null). The source is clipped to the picture and the destination by the same share, so a source partly
// outside the picture shows its inside part where it would have landed, unscaled by the clipping. `vsync`
// asks the renderer to wait for the display's refresh; the return value says whether it did (false: the
// renderer offers no vsync, or nothing was shown).
bool PresentToSdlWindow(HWND hwnd, const PresentPicture& picture, PresentRect source, const PresentRect* dest,
                        bool vsync);

// Fills the client area with a grey level (the class background) and shows it, through the window's renderer
// like every other picture the window shows; false when no renderer could be made for it.
bool FillSdlWindow(SDL_Window* window, int clientWidth, int clientHeight, std::uint8_t level);

// Makes the window's renderer while the window is still hidden: a renderer on a GL (or a window surface
// backed by one) makes SDL recreate the window under a new X id, which, were the window shown by then, the
// desktop would see as one window going and another coming. False when none could be made.
bool PrepareSdlPresenter(SDL_Window* window);

// Forgets the renderer and texture of a window that is being destroyed.
void ForgetSdlPresenter(SDL_Window* window);

// Shows the frames that other threads presented since the last call (the newest per window); the video thread's
// event pump calls it. A present off the video thread copies the rows of its picture that changed since the
// window's picture it keeps for such presents (the whole picture when it cannot tell), and answers false (no vsync
// to pace by); a present that changes nothing (a still screen) copies nothing and wakes no one, since the window
// shows it already. The video thread writes the changed rows into the window's texture and shows it.
void PresentPendingSdlFrames();

// The window must be shown again (uncovered, or its size changed): its picture is written again whole and shown
// at the pump's next PresentPendingSdlFrames, or, when no other thread presents into it, its texture is shown as
// it is. Video thread only.
void RepaintSdlWindow(HWND hwnd, SDL_Window* window);

}  // namespace platform::sdl
