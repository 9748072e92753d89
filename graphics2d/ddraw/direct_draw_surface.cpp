/*
 * Creates off-screen DirectDraw surfaces, gives access to their pixels by lock, device context or
 * blit, and records them by owner. A surface registers itself on construction and unregisters on
 * destruction; in between, the registry can make it give up its interface when the owner goes. An
 * open lock or device context is kept as state in the surface, and Release() ends both before
 * dropping the interface. The pixel depth is read back from the created surface, and GetFormat()
 * is derived from that depth alone.
 */
#include "graphics2d/ddraw/direct_draw_surface.h"

#include "base/debug/debug_print.h"
#include "graphics2d/ddraw/direct_draw.h"
#include "graphics2d/surface/pixel_format.h"
#include "platform/win32/gdi.h"

#include <algorithm>
#include <cstring>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

namespace {

// The record size the system gives DirectDraw (the platform's own figure).
constexpr DWORD kDescSize = kDDSurfaceDesc2LegacySize;

// Without DDSD_PIXELFORMAT DirectDraw ignores the pixel format field and uses the display's
// format, which is how Fmt::Display is requested.
constexpr DWORD kDescFlagsDisplay = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
constexpr DWORD kDescFlagsFormat = kDescFlagsDisplay | DDSD_PIXELFORMAT;
constexpr DWORD kCapsSystem = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
constexpr DWORD kCapsVideo = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;

int ScreenBitsPerPixel() {
  HDC screen = ::GetDC(nullptr);
  const int bits = ::GetDeviceCaps(screen, BITSPIXEL);
  ::ReleaseDC(nullptr, screen);
  return bits;
}

// Bits per pixel a format stands for when the surface cannot be asked.
int BitsOfFormat(int format) {
  // The 5-5-5 formats count as 15 although they occupy 16 bits, so that GetFormat() can tell them
  // from R5G6B5. Formats not listed give 0, which GetFormat() also maps to 0.
  switch (format) {
    case Fmt::Display: return ScreenBitsPerPixel();
    case Fmt::R8G8B8: return 24;
    case Fmt::A8R8G8B8:
    case Fmt::X8R8G8B8: return 32;
    case Fmt::R5G6B5: return 16;
    case Fmt::X1R5G5B5:
    case Fmt::A1R5G5B5: return 15;
    default: return 0;
  }
}

}  // namespace

CDirectDrawSurface::CDirectDrawSurface(CDirectDraw* owner) : m_pOwner(owner) {
  if (CDirectDrawSurfaceManager* manager = CDirectDrawSurfaceManager::GetInstance()) manager->Register(owner, this);
}

CDirectDrawSurface::~CDirectDrawSurface() {
  // Unregistering comes first, so the registry no longer holds a pointer to this object while it
  // is being taken apart.
  if (CDirectDrawSurfaceManager* manager = CDirectDrawSurfaceManager::GetInstance()) manager->Unregister(this);
  CDirectDrawSurface::Release();
}

void CDirectDrawSurface::Release() {
  // Unlock() and ReleaseDC() do nothing once m_pSurface is null, so both must run before the
  // interface is dropped. On an empty surface they return at once and only the fields are reset,
  // so repeated calls are harmless.
  Unlock();
  ReleaseDC();
  if (m_pSurface != nullptr) m_pSurface->Release();
  m_pSurface = nullptr;
  m_BitsPerPixel = 0;
  m_Width = m_Height = 0;
  m_Parameter = 0;
  std::memset(&m_LockDesc, 0, sizeof(m_LockDesc));
  m_bLocked = false;
  m_hDC = nullptr;
  m_bSystemMemory = false;
}

int CDirectDrawSurface::GetFormat() {
  switch (m_BitsPerPixel) {
    case 15: return Fmt::X1R5G5B5;
    case 16: return Fmt::R5G6B5;
    case 24: return Fmt::R8G8B8;
    case 32: return Fmt::X8R8G8B8;
    default: return 0;
  }
}

// The old surface is given up first, even if the new one then fails. Placement is decided by caps;
// systemMemory is merely recorded for IsSystemMemory() and IsLost(), so callers must keep the two
// in agreement.
bool CDirectDrawSurface::Create(int width, int height, int format, bool systemMemory, DWORD descFlags, DWORD caps) {
  Release();
  DDSURFACEDESC2 desc{};
  desc.dwSize = kDescSize;
  desc.dwFlags = descFlags;
  desc.dwHeight = static_cast<DWORD>(height);
  desc.dwWidth = static_cast<DWORD>(width);
  desc.ddsCaps.dwCaps = caps;
  if (format != Fmt::Display) {
    DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    pf.dwSize = sizeof(DDPIXELFORMAT);
    pf.dwFlags = DDPF_RGB;
    std::uint32_t masks[3];
    if (!RgbMasksOf(format, masks)) return false;
    pf.dwRGBBitCount = static_cast<DWORD>(FormatBytes(format) * 8);
    pf.dwRBitMask = masks[0];
    pf.dwGBitMask = masks[1];
    pf.dwBBitMask = masks[2];
  }
  IDirectDraw7* directDraw = m_pOwner != nullptr ? m_pOwner->GetDirectDraw() : nullptr;
  if (directDraw == nullptr || FAILED(directDraw->CreateSurface(&desc, &m_pSurface, nullptr))) {
    m_pSurface = nullptr;
    Release();
    return false;
  }
  m_bSystemMemory = systemMemory;
  m_Width = width;
  m_Height = height;

  // The real layout is read back from the surface; for Fmt::Display the request did not name one
  // at all.
  DDSURFACEDESC2 actual{};
  actual.dwSize = kDescSize;
  if (FAILED(m_pSurface->GetSurfaceDesc(&actual))) {
    DebugPrintAlways("CDirectDrawSurface::Create() GetSurfaceDescに失敗しました");
    // The surface itself exists, so it is kept and its depth is taken from the requested format
    // instead.
    m_BitsPerPixel = BitsOfFormat(format);
    return true;
  }
  const DDPIXELFORMAT& pf = actual.ddpfPixelFormat;
  const int bits = static_cast<int>(pf.dwRGBBitCount);
  if (bits == 16) {
    // Both layouts report 16 bits, so the masks decide. Red 0x7C00 is bits 10-14 and green 0x3E0
    // is bits 5-9, five bits each, giving 15; red 0xF800 with green 0x7E0 has six green bits,
    // giving 16.
    if (pf.dwRBitMask == 0x7C00 && pf.dwGBitMask == 0x3E0 && pf.dwBBitMask == 0x1F) {
      m_BitsPerPixel = 15;
    } else if (pf.dwRBitMask == 0xF800 && pf.dwGBitMask == 0x7E0 && pf.dwBBitMask == 0x1F) {
      m_BitsPerPixel = 16;
    } else {
      DebugPrintAlways("CDirectDrawSurface::Create() 16bpp不明フォーマット[RGB:%x,%x,%x]", pf.dwRBitMask,
                       pf.dwGBitMask, pf.dwBBitMask);
      m_BitsPerPixel = 16;
    }
  } else if (bits == 24 || bits == 32) {
    if (pf.dwRBitMask != 0xFF0000 || pf.dwGBitMask != 0xFF00 || pf.dwBBitMask != 0xFF) {
      DebugPrintAlways("CDirectDrawSurface::Create() %dbpp不明フォーマット[RGB:0x%X,0x%X,0x%X]", bits,
                       pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask);
    }
    m_BitsPerPixel = bits;
  } else {
    // Any other depth, such as an 8-bit display, has no matching format here, so the new surface
    // is thrown away and creation fails.
    DebugPrintAlways("CDirectDrawSurface::Create() %dbpp不明フォーマット[RGB:0x%X,0x%X,0x%X]", bits, pf.dwRBitMask,
                     pf.dwGBitMask, pf.dwBBitMask);
    Release();
    return false;
  }
  return true;
}

bool CDirectDrawSurface::CreateWithFallback(int width, int height, int format, bool systemMemory) {
  Release();
  const DWORD flags = format == Fmt::Display ? kDescFlagsDisplay : kDescFlagsFormat;
  if (Create(width, height, format, systemMemory, flags, systemMemory ? kCapsSystem : kCapsVideo)) return true;
  // The second try passes true for systemMemory, so the surface records where it really lives
  // rather than what was asked. A request for system memory gets a single try.
  if (!systemMemory && Create(width, height, format, true, flags, kCapsSystem)) return true;
  Release();
  return false;
}

HDC CDirectDrawSurface::GetDC() {
  if (!IsCreated()) return nullptr;
  // Repeated calls share one handle and are not counted, so a single ReleaseDC() ends it for all
  // holders.
  if (m_hDC != nullptr) return m_hDC;
  if (m_bLocked) DebugPrintAlways("CDirectDrawSurface::GetDC() Lock中にデバイスコンテキストを取得できません");
  HDC dc = nullptr;
  if (FAILED(m_pSurface->GetDC(&dc))) return nullptr;
  m_hDC = dc;
  return m_hDC;
}

bool CDirectDrawSurface::ReleaseDC() {
  if (!IsCreated() || m_hDC == nullptr) return false;
  const HRESULT hr = m_pSurface->ReleaseDC(m_hDC);
  // Forgotten even when DirectDraw reports failure, so the next GetDC() asks for a new handle.
  m_hDC = nullptr;
  return SUCCEEDED(hr);
}

bool CDirectDrawSurface::Lock() {
  if (!IsCreated()) return false;
  // Locks do not nest: a second Lock() fails and leaves the first in force, with one Unlock() to
  // end it.
  if (m_bLocked) {
    DebugPrintAlways("CDirectDrawSurface::Lock() Lock中に再度lockしようとしました");
    return false;
  }
  if (m_hDC != nullptr) {
    DebugPrintAlways("CDirectDrawSurface::Lock() デバイスコンテキスト取得中にLockはできません");
    return false;
  }
  std::memset(&m_LockDesc, 0, sizeof(m_LockDesc));
  // DirectDraw checks the record size on input, so it has to be set again after each clearing.
  m_LockDesc.dwSize = kDescSize;
  if (FAILED(m_pSurface->Lock(nullptr, &m_LockDesc, DDLOCK_WAIT, nullptr))) {
    std::memset(&m_LockDesc, 0, sizeof(m_LockDesc));
    return false;
  }
  m_bLocked = true;
  return true;
}

bool CDirectDrawSurface::Unlock() {
  if (!IsCreated() || !m_bLocked) return false;
  const HRESULT hr = m_pSurface->Unlock(nullptr);
  m_bLocked = false;
  // Clearing the record drops the pixel pointer, which must not be used after unlocking.
  std::memset(&m_LockDesc, 0, sizeof(m_LockDesc));
  return SUCCEEDED(hr);
}

std::uint8_t* CDirectDrawSurface::GetBits() {
  return m_bLocked ? static_cast<std::uint8_t*>(m_LockDesc.lpSurface) : nullptr;
}

// Rows must be stepped by this value and not by width times pixel size, as a driver may pad them.
int CDirectDrawSurface::GetPitch() { return m_bLocked ? m_LockDesc.lPitch : 0; }

// Null rectangles stand for the whole surface, and differing sizes stretch. With useColorKey,
// pixels matching the source surface's colour key are skipped.
bool CDirectDrawSurface::Blt(IDDrawSurface* source, RECT* destRect, RECT* sourceRect, bool useColorKey) {
  if (!IsCreated() || source == nullptr || !source->IsCreated()) return false;
  const DWORD flags = DDBLT_WAIT | (useColorKey ? DDBLT_KEYSRC : 0);
  return SUCCEEDED(m_pSurface->Blt(destRect, source->GetDDSurface(), sourceRect, flags, nullptr));
}

// Copies without stretching, with x and y as the destination's top-left corner.
bool CDirectDrawSurface::BltFast(IDDrawSurface* source, int x, int y, RECT* sourceRect, bool useColorKey) {
  if (!IsCreated() || source == nullptr || !source->IsCreated()) return false;
  const DWORD flags = DDBLTFAST_WAIT | (useColorKey ? DDBLTFAST_SRCCOLORKEY : 0);
  return SUCCEEDED(m_pSurface->BltFast(static_cast<DWORD>(x), static_cast<DWORD>(y), source->GetDDSurface(),
                                       sourceRect, flags));
}

bool CDirectDrawSurface::IsLost() {
  // System memory surfaces are never reported as lost, and neither is an empty one.
  return IsCreated() && !m_bSystemMemory && FAILED(m_pSurface->IsLost());
}

bool CDirectDrawSurface::Restore() { return IsCreated() && SUCCEEDED(m_pSurface->Restore()); }

CDirectDrawSurfaceManager* CDirectDrawSurfaceManager::GetInstance() {
  return Base::Template::GetSingleton<CDirectDrawSurfaceManager>();
}

void CDirectDrawSurfaceManager::Register(CDirectDraw* owner, IDDrawSurface* surface) {
  Thread::CCriticalLock lock(&m_Section);
  if (m_bReleasing) {
    // During a pass new records wait in m_Pending, so m_Surfaces does not grow under the loop. The
    // surface being released is already listed and is not added twice.
    if (surface != m_pCurrent) m_Pending.push_back(Record{surface, owner, true});
    return;
  }
  m_Surfaces.push_back(Record{surface, owner, true});
}

void CDirectDrawSurfaceManager::Unregister(IDDrawSurface* surface) {
  Thread::CCriticalLock lock(&m_Section);
  auto same = [surface](const Record& r) { return r.surface == surface; };
  if (!m_bReleasing) {
    auto it = std::find_if(m_Surfaces.begin(), m_Surfaces.end(), same);
    if (it != m_Surfaces.end()) m_Surfaces.erase(it);
    return;
  }
  if (surface == m_pCurrent) return;
  // Records are marked instead of erased during a pass, because erasing would shift the indices
  // that ReleaseSurfaces() is walking.
  for (Record& r : m_Surfaces) {
    if (r.surface == surface) r.alive = false;
  }
  // A surface registered and gone within one pass must not come back as a pending record.
  m_Pending.erase(std::remove_if(m_Pending.begin(), m_Pending.end(), same), m_Pending.end());
}

// The lock is held for the whole pass, and a surface's Release() may lead back into the registry.
// Say the owner has A, B and C, and releasing A destroys B: B is marked dead, the loop skips it, C
// is still released, and the final sweep removes B's record.
void CDirectDrawSurfaceManager::ReleaseSurfaces(CDirectDraw* owner) {
  Thread::CCriticalLock lock(&m_Section);
  m_bReleasing = true;
  for (std::size_t i = 0; i < m_Surfaces.size(); ++i) {
    if (m_Surfaces[i].owner != owner || !m_Surfaces[i].alive) continue;
    m_pCurrent = m_Surfaces[i].surface;
    m_pCurrent->Release();
    m_pCurrent = nullptr;
  }
  m_bReleasing = false;
  // Pending records join only after the loop, so surfaces registered during the pass are not
  // released by it.
  m_Surfaces.insert(m_Surfaces.end(), m_Pending.begin(), m_Pending.end());
  m_Pending.clear();
  m_Surfaces.erase(std::remove_if(m_Surfaces.begin(), m_Surfaces.end(), [](const Record& r) { return !r.alive; }),
                   m_Surfaces.end());
}

int CDirectDrawSurfaceManager::CountEntries(const IDDrawSurface* surface) {
  Thread::CCriticalLock lock(&m_Section);
  int n = 0;
  for (const Record& r : m_Surfaces) n += r.surface == surface ? 1 : 0;
  for (const Record& r : m_Pending) n += r.surface == surface ? 1 : 0;
  return n;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
