// Presenting the back buffer into the SDL window, and writing it to a BMP file.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/d3d8/device.h"
#include "platform/sdl/sdl_window.h"

namespace platform::d3d8 {

void PresentToWindow(HWND window, const Image& backBuffer, const RECT& source, const RECT* dest) {
  if (!window || backBuffer.bits.empty()) return;
  SDL_Window* sdlWindow = platform::sdl::GetSdlWindow(window);
  if (!sdlWindow) return;  // headless or not an SDL-backed window: nowhere to present
  SDL_Surface* windowSurface = SDL_GetWindowSurface(sdlWindow);
  if (!windowSurface) return;
  Uint32 format;
  switch (backBuffer.format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: format = SDL_PIXELFORMAT_ARGB8888; break;
    case D3DFMT_R5G6B5: format = SDL_PIXELFORMAT_RGB565; break;
    case D3DFMT_X1R5G5B5: format = SDL_PIXELFORMAT_RGB555; break;
    default: return;
  }
  SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(backBuffer.bits.data()), static_cast<int>(backBuffer.width),
      static_cast<int>(backBuffer.height), SDL_BITSPERPIXEL(format), backBuffer.pitch, format);
  if (!image) return;
  // The back buffer's alpha is not a window property: copy, never blend.
  SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_NONE);
  SDL_Rect src{source.left, source.top, source.right - source.left, source.bottom - source.top};
  // No destination rectangle: the whole client area, stretched as on the platform.
  SDL_Rect dst = dest ? SDL_Rect{dest->left, dest->top, dest->right - dest->left, dest->bottom - dest->top}
                      : SDL_Rect{0, 0, windowSurface->w, windowSurface->h};
  if (src.w == dst.w && src.h == dst.h)
    SDL_BlitSurface(image, &src, windowSurface, &dst);
  else
    SDL_BlitScaled(image, &src, windowSurface, &dst);
  SDL_FreeSurface(image);
  SDL_Rect update = dst;
  if (SDL_IntersectRect(&dst, &windowSurface->clip_rect, &update)) SDL_UpdateWindowSurfaceRects(sdlWindow, &update, 1);
}

bool WriteBmp(const Image& image, const char* path) {
  if (!path || !*path || image.bits.empty()) return false;
  const std::uint32_t w = image.width, h = image.height;
  const std::uint32_t rowBytes = (w * 3 + 3) & ~3u;
  const std::uint32_t dataBytes = rowBytes * h;
  std::uint8_t header[54] = {'B', 'M'};
  auto put32 = [&header](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(2, 54 + dataBytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);  // bottom-up rows
  header[26] = 1;
  header[28] = 24;
  put32(34, dataBytes);
  put32(38, 2835);
  put32(42, 2835);
  // Written to a temporary file in the same folder, then renamed over the target.
  const std::string temp = std::string(path) + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
  std::string row(rowBytes, '\0');
  const int bpp = BytesPerPixel(image.format);
  for (std::uint32_t y = h; ok && y-- > 0;) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t argb = DecodePixel(image.format, image.Row(y) + static_cast<std::size_t>(x) * bpp);
      row[x * 3] = static_cast<char>(argb & 0xFF);
      row[x * 3 + 1] = static_cast<char>((argb >> 8) & 0xFF);
      row[x * 3 + 2] = static_cast<char>((argb >> 16) & 0xFF);
    }
    ok = std::fwrite(row.data(), 1, rowBytes, f) == rowBytes;
  }
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), path) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace platform::d3d8
