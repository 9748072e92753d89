// CBitmapFadeInfo: the rule of the bitmap fade as a plain 8-bit mask (one byte per pixel, rows top first, pitch
// rounded up to 4), built from the blue channel of any 2D surface and tiled to a size of its own, plus the fade
// parameter that the transitions read.
#pragma once

#include "graphics2d/surface/surface.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

class CBitmapFadeInfo {
 public:
  CBitmapFadeInfo() = default;
  virtual ~CBitmapFadeInfo();
  CBitmapFadeInfo(const CBitmapFadeInfo&) = delete;
  CBitmapFadeInfo& operator=(const CBitmapFadeInfo&) = delete;

  // The process-wide instance. The screen transitions own it and define this accessor; this layer never calls
  // it.
  static CBitmapFadeInfo* GetInstance();

  // Builds the mask from the source's blue channel; a width or height of 0 takes the source's. A larger mask
  // repeats the source as tiles, a smaller one takes its top-left part. False, with the mask empty, for a null,
  // empty or unlockable source or a source of no surface format.
  bool Create(ISurface* source, int width, int height);
  void Clear();

  const std::uint8_t* GetMask() const { return m_pMask; }
  int GetWidth() const { return m_Width; }
  int GetHeight() const { return m_Height; }
  int GetPitch() const { return m_Pitch; }
  std::uint8_t GetFadeParam() const { return m_FadeParam; }
  // Clamped to 0-255.
  void SetFadeParam(int value) { m_FadeParam = std::uint8_t(value < 0 ? 0 : value > 255 ? 255 : value); }

 private:
  std::uint8_t* m_pMask = nullptr;
  int m_Width = 0;
  int m_Height = 0;
  int m_Pitch = 0;
  std::uint8_t m_FadeParam = 255;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
