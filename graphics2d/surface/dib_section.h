// CDIBSection: a memory surface whose pixels are a GDI DIB section, so that GDI can draw into them through a
// device context (one handed out at a time). GdiFlush separates GDI drawing from direct pixel access.
#pragma once

#include "graphics2d/surface/dib.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

class CDIBSection : public CDIB {
 public:
  CDIBSection() = default;
  ~CDIBSection() override;

  void Release() override;
  bool IsCreated() override { return m_hBitmap != nullptr; }
  HBITMAP GetBitmap() override { return m_hBitmap; }
  int GetType() override { return kSurfaceDIBSection; }
  // A memory context with the section selected; a context handed out before is taken back first.
  HDC GetDC() override;
  void ReleaseDC() override;
  bool Lock() override;
  void Unlock() override;

  // The section is made on the screen context: R8G8B8 as BI_RGB, A8R8G8B8 and X8R8G8B8 as 8-8-8 bit fields,
  // R5G6B5 as 5-6-5 and X1R5G5B5 / A1R5G5B5 as 5-5-5; GDI refuses every other format.
  bool Create(int width, int height, bool alphaPlane, bool colorKeyEnabled, int format, bool useDIBSection) override;
  bool Load(const char* fileName, bool colorKeyEnabled, int format, bool useDIBSection) override;

 private:
  HBITMAP m_hBitmap = nullptr;
  HGDIOBJ m_hOldObject = nullptr;
  bool m_bLocked = false;
  HDC m_hDC = nullptr;
};

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
