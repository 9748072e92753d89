/*
 * Forwards surface operations to one owned inner surface, whose kind is picked afresh by each
 * Create or Load. Both release the old surface, choose a new one, then ask it to create or load,
 * and drop it again on failure. With no inner surface the forwarders answer false, 0 or null.
 */
#include "graphics2d/surface/surface_front.h"

#include "graphics2d/ddraw/direct_draw.h"
#include "graphics2d/surface/dd_surface.h"
#include "graphics2d/surface/dib_section.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

CSurface::~CSurface() { CSurface::Release(); }

void CSurface::Release() {
  // Makes a repeated Release harmless, as when the destructor follows an explicit call.
  if (m_pSurface == nullptr) return;
  m_pSurface->Release();
  delete m_pSurface;
  m_pSurface = nullptr;
}

void CSurface::_ChooseSurface(bool useDIBSection) {
  // Create and Load have already called Release, so on those paths this deletes a null pointer.
  delete m_pSurface;
  m_pSurface = nullptr;
  CDirectDraw* directDraw = nullptr;
  if (m_bUseDirectDraw) {
    if (CDirectDrawManager* manager = CDirectDrawManager::GetInstance()) directDraw = manager->GetDirectDraw(GetHWnd());
  }
  // DirectDraw wins even when a DIB section was requested; a missing manager or DirectDraw object
  // falls through to the memory kinds.
  if (directDraw != nullptr) {
    m_pSurface = new CDDSurface(directDraw);
  } else if (useDIBSection) {
    m_pSurface = new CDIBSection();
  } else {
    m_pSurface = new CDIB();
  }
  // The inner surface belongs to the same window and registers under the same rule as the front.
  m_pSurface->SetHWnd(GetHWnd());
  // Both values must be in place before the inner Create or Load; later changes on the front are
  // not passed on.
  m_pSurface->SetManaged(IsManaged());
}

bool CSurface::Create(int width, int height, bool alphaPlane, bool colorKeyEnabled, int format, bool useDIBSection) {
  // The old picture is gone before the new one is attempted, so a failure leaves the front empty.
  Release();
  _ChooseSurface(useDIBSection);
  if (m_pSurface->Create(width, height, alphaPlane, colorKeyEnabled, format, useDIBSection)) return true;
  Release();
  return false;
}

bool CSurface::Load(const char* fileName, bool colorKeyEnabled, int format, bool useDIBSection) {
  Release();
  _ChooseSurface(useDIBSection);
  if (m_pSurface->Load(fileName, colorKeyEnabled, format, useDIBSection)) return true;
  Release();
  return false;
}

bool CSurface::IsCreated() { return m_pSurface != nullptr && m_pSurface->IsCreated(); }
bool CSurface::IsColorKeyEnabled() { return m_pSurface != nullptr && m_pSurface->IsColorKeyEnabled(); }
bool CSurface::HasAlphaPlane() { return m_pSurface != nullptr && m_pSurface->HasAlphaPlane(); }
SIZE* CSurface::GetSize(SIZE* out) {
  if (m_pSurface != nullptr) return m_pSurface->GetSize(out);
  out->cx = out->cy = 0;
  return out;
}
// 0 is no surface format, so GetColorKey on an empty front returns the stored key unquantised.
int CSurface::GetFormat() { return m_pSurface != nullptr ? m_pSurface->GetFormat() : 0; }
HBITMAP CSurface::GetBitmap() { return m_pSurface != nullptr ? m_pSurface->GetBitmap() : nullptr; }
HDC CSurface::GetDC() { return m_pSurface != nullptr ? m_pSurface->GetDC() : nullptr; }
void CSurface::ReleaseDC() {
  if (m_pSurface != nullptr) m_pSurface->ReleaseDC();
}
// False on an empty front keeps CSurfaceLocker from calling Unlock.
bool CSurface::Lock() { return m_pSurface != nullptr && m_pSurface->Lock(); }
void CSurface::Unlock() {
  if (m_pSurface != nullptr) m_pSurface->Unlock();
}
// The pointer comes from the inner surface, so do not keep it across Release, Create or Load.
std::uint8_t* CSurface::GetBits() { return m_pSurface != nullptr ? m_pSurface->GetBits() : nullptr; }
std::uint8_t* CSurface::GetAlphaBits() { return m_pSurface != nullptr ? m_pSurface->GetAlphaBits() : nullptr; }
int CSurface::GetPitch() { return m_pSurface != nullptr ? m_pSurface->GetPitch() : 0; }
int CSurface::GetAlphaPitch() { return m_pSurface != nullptr ? m_pSurface->GetAlphaPitch() : 0; }
bool CSurface::Restore() { return m_pSurface != nullptr && m_pSurface->Restore(); }

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
