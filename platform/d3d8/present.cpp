// Presenting the back buffer into the SDL window, and writing it to a BMP file.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/d3d8/device.h"
#include "platform/d3d8/frame_pacer.h"
#include "platform/sdl/sdl_present.h"
#include "platform/win32/kernel.h"

namespace platform::d3d8 {

bool PresentToWindow(HWND window, const Image& backBuffer, const RECT& source, const RECT* dest, bool vsync,
                     const PresentChange& change) {
  if (!window || backBuffer.bits.empty()) return false;
  Uint32 format;
  switch (backBuffer.format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: format = SDL_PIXELFORMAT_ARGB8888; break;
    case D3DFMT_R5G6B5: format = SDL_PIXELFORMAT_RGB565; break;
    case D3DFMT_X1R5G5B5: format = SDL_PIXELFORMAT_RGB555; break;
    default: return false;
  }
  // The back buffer's alpha is not a window property: the texture copies, never blends.
  platform::sdl::PresentPicture picture{backBuffer.bits.data(), static_cast<int>(backBuffer.width),
                                        static_cast<int>(backBuffer.height), backBuffer.pitch, format};
  if (change.changedRows.size() == backBuffer.height) {
    picture.serial = change.serial;
    picture.since = change.since;
    picture.changedRows = change.changedRows.data();
  }
  const platform::sdl::PresentRect src{source.left, source.top, source.right - source.left, source.bottom - source.top};
  platform::sdl::PresentRect dst;
  if (dest) dst = {dest->left, dest->top, dest->right - dest->left, dest->bottom - dest->top};
  return platform::sdl::PresentToSdlWindow(window, picture, src, dest ? &dst : nullptr, vsync);
}

FramePacer::FramePacer(std::uint32_t hertz) : period_((1000ull << 16) / (hertz ? hertz : 60)) {}

std::uint64_t FramePacer::Now() {
  const std::uint32_t now = timeGetTime();
  if (!started_) {
    started_ = true;
    last_ = now;
  }
  clock_ += static_cast<std::uint64_t>(now - last_) << 16;  // the 32-bit clock may wrap between calls
  last_ = now;
  return clock_;
}

void FramePacer::Wait(bool rendererWaited) {
  const bool first = !started_;
  const std::uint64_t now = Now();
  if (first) {
    next_ = now + period_;
    lastEnd_ = now;
    return;
  }
  // A display whose refresh runs a little faster than the nominal rate still counts as having waited.
  constexpr std::uint64_t kRefreshAllowance = 2ull << 16;
  if (rendererWaited && now - lastEnd_ + kRefreshAllowance >= period_) {
    next_ = now + period_;
    lastEnd_ = now;
    return;
  }
  if (now < next_) {
    Sleep(static_cast<DWORD>((next_ - now + 0xFFFF) >> 16));
    next_ += period_;
    lastEnd_ = Now();
    return;
  }
  next_ += ((now - next_) / period_ + 1) * period_;  // late: on to the first slot after now
  lastEnd_ = now;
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
