// CSurface: the surface callers hold. It owns one inner surface, chosen at each Create or Load: a
// DirectDraw-backed surface when asked for and the window has a DirectDraw object, else a DIB section when the
// call asks for one, else a plain memory surface; every surface operation is forwarded to it.
#pragma once

#include "graphics2d/surface/dib.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

class CSurface : public ISurfaceImage {
 public:
  CSurface() = default;
  ~CSurface() override;

  // Releases and deletes the inner surface.
  void Release() override;
  bool IsCreated() override;
  bool IsColorKeyEnabled() override;
  bool HasAlphaPlane() override;
  SIZE* GetSize(SIZE* out) override;
  int GetFormat() override;
  HBITMAP GetBitmap() override;
  int GetType() override { return kSurfaceFront; }
  HDC GetDC() override;
  void ReleaseDC() override;
  bool Lock() override;
  void Unlock() override;
  std::uint8_t* GetBits() override;
  std::uint8_t* GetAlphaBits() override;
  int GetPitch() override;
  int GetAlphaPitch() override;
  bool Restore() override;

  bool Create(int width, int height, bool alphaPlane, bool colorKeyEnabled, int format, bool useDIBSection) override;
  bool Load(const char* fileName, bool colorKeyEnabled, int format, bool useDIBSection) override;

  // Read by the next Create or Load.
  virtual void SetUseDirectDraw(bool use) { m_bUseDirectDraw = use; }
  virtual ISurfaceImage* GetSurface() { return m_pSurface; }

 private:
  void _ChooseSurface(bool useDIBSection);

  ISurfaceImage* m_pSurface = nullptr;
  bool m_bUseDirectDraw = false;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
