/*
 * Keeps a surface's pixels in a DirectDraw surface and passes locking, device contexts and bit
 * access on to it, while the base class holds size, format, file name and alpha plane. Load runs
 * the base load with m_bLoading set; that load calls back into Create, which then leaves the new
 * surface locked with m_pBits pointing into the lock for the conversion. Outside a load m_pBits
 * stays null.
 */
#include "graphics2d/surface/dd_surface.h"

#include "graphics2d/ddraw/direct_draw_surface.h"
#include "platform/win32/gdi.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

CDDSurface::CDDSurface(CDirectDraw* directDraw)
    : m_pDirectDraw(directDraw), m_pSurface(new CDirectDrawSurface(directDraw)) {}

CDDSurface::~CDDSurface() {
  // Must come before the delete, since it still works through m_pSurface.
  CDDSurface::Release();
  delete m_pSurface;
}

void CDDSurface::Release() {
  if (CSurfaceManager* registry = CSurfaceManager::GetInstance()) registry->Unregister(this);
  Unlock();
  ReleaseDC();
  m_pSurface->Release();
  // During a load the pixel pointer is the lock's, which the DirectDraw surface owns.
  m_pBits = nullptr;
  m_Pitch = 0;
  // Comes after m_pBits is cleared, because the base frees a non-null pointer through the
  // allocator. It also calls Unlock and ReleaseDC again through the virtual slots, so m_pSurface
  // must still exist here.
  CDIB::Release();
}

bool CDDSurface::IsCreated() { return m_pSurface->IsCreated(); }
HDC CDDSurface::GetDC() { return m_pSurface->GetDC(); }
void CDDSurface::ReleaseDC() { m_pSurface->ReleaseDC(); }
bool CDDSurface::Lock() { return m_pSurface->Lock(); }
void CDDSurface::Unlock() { m_pSurface->Unlock(); }
std::uint8_t* CDDSurface::GetBits() { return m_pSurface->GetBits(); }
int CDDSurface::GetPitch() { return m_pSurface->GetPitch(); }

bool CDDSurface::Create(int width, int height, bool alphaPlane, bool colorKeyEnabled, int format, bool) {
  const bool loading = m_bLoading;
  Release();
  bool display = false;
  if (format == Fmt::Display) {
    format = DesktopFormat();
    display = true;
  }
  if (width <= 0 || height <= 0 || !m_pSurface->CreateWithFallback(width, height, format, true)) {
    Release();
    return false;
  }
  m_Width = width;
  m_Height = height;
  m_Format = format;
  m_bDisplayFormat = display;
  m_bColorKey = colorKeyEnabled;
  if (alphaPlane && !CreateAlphaPlane(width, height)) {
    Release();
    return false;
  }
  if (loading) {
    // The load converts into the pixels right after this: hold a lock for it, and fail without one.
    if (!Lock()) {
      Release();
      return false;
    }
    m_pBits = GetBits();
    m_Pitch = GetPitch();
  }
  if (CSurfaceManager* registry = CSurfaceManager::GetInstance()) registry->Register(this);
  return true;
}

bool CDDSurface::Load(const char* fileName, bool colorKeyEnabled, int format, bool useDIBSection) {
  m_bLoading = true;
  const bool loaded = CDIB::Load(fileName, colorKeyEnabled, format, useDIBSection);
  m_bLoading = false;
  // Bits and pitch hold only under the lock, so both are forgotten before it is given up.
  m_pBits = nullptr;
  m_Pitch = 0;
  Unlock();
  ::GdiFlush();
  return loaded && IsCreated();
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
