// CDIB: the plain memory surface. Pixels in one of the ten formats, rows top first, each row padded to a
// multiple of 4 bytes, plus an optional separate 8-bit alpha plane (one byte per pixel, pitch = width).
#pragma once

#include "graphics2d/surface/surface.h"

#include <cstdint>
#include <string>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

// A surface that can be made at a size or loaded from an image file.
class ISurfaceImage : public ISurface {
 public:
  // useDIBSection matters only to the surface chooser; the memory surfaces ignore it.
  virtual bool Create(int width, int height, bool alphaPlane, bool colorKeyEnabled, int format,
                      bool useDIBSection) = 0;
  virtual bool Load(const char* fileName, bool colorKeyEnabled, int format, bool useDIBSection) = 0;
};

// Bits per pixel of the desktop (the screen's BITSPIXEL); fixes what format 103 stands for.
int GetDesktopBitsPerPixel();
// The format of the desktop: 15 or 16 bits -> R5G6B5, 24 -> R8G8B8, 32 -> X8R8G8B8; 0 for any other depth.
int DesktopFormat();

class CDIB : public ISurfaceImage {
 public:
  CDIB();
  ~CDIB() override;

  void Release() override;
  bool IsCreated() override { return m_pBits != nullptr; }
  bool IsColorKeyEnabled() override { return m_bColorKey; }
  bool HasAlphaPlane() override { return m_pAlpha != nullptr; }
  SIZE* GetSize(SIZE* out) override;
  int GetFormat() override { return m_Format; }
  HBITMAP GetBitmap() override { return nullptr; }
  int GetType() override { return kSurfaceDIB; }
  HDC GetDC() override { return nullptr; }
  void ReleaseDC() override {}
  bool Lock() override { return true; }
  void Unlock() override {}
  std::uint8_t* GetBits() override { return m_pBits; }
  std::uint8_t* GetAlphaBits() override { return m_pAlpha; }
  int GetPitch() override { return m_Pitch; }
  int GetAlphaPitch() override { return m_AlphaPitch; }
  bool Restore() override;

  // Makes the surface anew (pixels and plane zeroed). False, with the surface released, for a size that is not
  // positive or too large, a code outside the formats, or a failed allocation.
  bool Create(int width, int height, bool alphaPlane, bool colorKeyEnabled, int format, bool useDIBSection) override;
  bool Load(const char* fileName, bool colorKeyEnabled, int format, bool useDIBSection) override;

  const std::string& GetFileName() const { return m_FileName; }

 protected:
  // A zeroed alpha plane of width x height (pitch = width); false when memory is exhausted.
  bool CreateAlphaPlane(int width, int height);

  std::uint8_t* m_pBits = nullptr;
  std::uint8_t* m_pAlpha = nullptr;
  int m_Width = 0;
  int m_Height = 0;
  int m_Format = 0;
  bool m_bDisplayFormat = false;
  int m_Pitch = 0;
  int m_AlphaPitch = 0;
  bool m_bColorKey = false;
  bool m_bAlpha = false;
  std::string m_FileName;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
