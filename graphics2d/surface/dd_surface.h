// CDDSurface: a memory surface whose pixels live in a DirectDraw off-screen surface in system memory. Bits and
// pitch exist only while the surface is locked.
#pragma once

#include "graphics2d/surface/dib.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

class CDirectDraw;
class CDirectDrawSurface;

class CDDSurface : public CDIB {
 public:
  explicit CDDSurface(CDirectDraw* directDraw);
  ~CDDSurface() override;

  void Release() override;
  bool IsCreated() override;
  int GetType() override { return kSurfaceDDSurface; }
  HDC GetDC() override;
  void ReleaseDC() override;
  bool Lock() override;
  void Unlock() override;
  std::uint8_t* GetBits() override;
  int GetPitch() override;

  bool Create(int width, int height, bool alphaPlane, bool colorKeyEnabled, int format, bool useDIBSection) override;
  // Loads as the memory surface does, converting into the bits of a lock; fails when the lock cannot be had.
  bool Load(const char* fileName, bool colorKeyEnabled, int format, bool useDIBSection) override;

  CDirectDrawSurface* GetDirectDrawSurface() const { return m_pSurface; }

 private:
  CDirectDraw* m_pDirectDraw;
  CDirectDrawSurface* m_pSurface;
  bool m_bLoading = false;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
