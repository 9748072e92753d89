/*
 * Backs a surface with a GDI bitmap whose pixels can be reached both through m_pBits and through a
 * memory device context. Create builds the section and takes the pixel pointer from GDI; GetDC
 * selects the bitmap into a context and ReleaseDC undoes that. GDI may queue drawing, so the code
 * flushes it where access passes between GDI and direct pixel use. IsCreated depends on m_hBitmap,
 * which fixes the order of teardown in Release.
 */
#include "graphics2d/surface/dib_section.h"

#include "platform/win32/gdi.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

namespace {

// Laid out like a BITMAPINFO with three colour entries, because BI_BITFIELDS expects the red,
// green and blue masks directly after the header.
struct SectionInfo {
  BITMAPINFOHEADER header;
  DWORD masks[3];
};

// Colour masks of a format in a DIB section; zero masks for the formats GDI cannot hold.
void MasksOf(int format, DWORD masks[3]) {
  if (!RgbMasksOf(format, masks)) masks[0] = masks[1] = masks[2] = 0;
}

}  // namespace

CDIBSection::~CDIBSection() { CDIBSection::Release(); }

void CDIBSection::Release() {
  if (CSurfaceManager* registry = CSurfaceManager::GetInstance()) registry->Unregister(this);
  Unlock();
  // Must precede the deletion: ReleaseDC does nothing once m_hBitmap is null, and GDI does not
  // delete a bitmap that is still selected into a context.
  ReleaseDC();
  if (m_hBitmap != nullptr) ::DeleteObject(m_hBitmap);
  m_hBitmap = nullptr;
  // The pixels belonged to the section, which has just freed them.
  m_pBits = nullptr;
  CDIB::Release();
}

bool CDIBSection::Create(int width, int height, bool alphaPlane, bool colorKeyEnabled, int format, bool) {
  Release();
  bool display = false;
  if (format == Fmt::Display) {
    format = DesktopFormat();
    display = true;
  }
  if (width <= 0 || height <= 0 || width > (1 << 20) || height > (1 << 20)) return false;
  // A code outside the formats gives 0 bits here and is left for CreateDIBSection to refuse; the
  // null handle then leads to Release.
  const int bitsPerPixel = IsSurfaceFormat(format) ? FormatBytes(format) * 8 : 0;
  const std::int64_t pitch = (std::int64_t(width) * (bitsPerPixel / 8) + 3) / 4 * 4;
  m_Width = width;
  m_Height = height;
  m_Format = format;
  m_bDisplayFormat = display;
  m_bColorKey = colorKeyEnabled;
  m_Pitch = static_cast<int>(pitch);

  SectionInfo info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = -height;  // rows top row first
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bitsPerPixel);
  info.header.biCompression = bitsPerPixel == 24 ? BI_RGB : BI_BITFIELDS;
  info.header.biSizeImage = static_cast<DWORD>(pitch * height);
  MasksOf(format, info.masks);
  HDC screen = ::GetDC(nullptr);
  void* bits = nullptr;
  m_hBitmap = ::CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  ::ReleaseDC(nullptr, screen);
  if (m_hBitmap == nullptr) {
    Release();
    return false;
  }
  m_pBits = static_cast<std::uint8_t*>(bits);
  if (alphaPlane && !CreateAlphaPlane(width, height)) {
    Release();
    return false;
  }
  if (CSurfaceManager* registry = CSurfaceManager::GetInstance()) registry->Register(this);
  return true;
}

bool CDIBSection::Load(const char* fileName, bool colorKeyEnabled, int format, bool useDIBSection) {
  // The memory surface's load makes the storage through Create (a section here) and converts into its bits.
  const bool loaded = CDIB::Load(fileName, colorKeyEnabled, format, useDIBSection);
  ::GdiFlush();
  return loaded;
}

HDC CDIBSection::GetDC() {
  if (!IsCreated()) return nullptr;
  ReleaseDC();
  ::GdiFlush();
  HDC dc = ::CreateCompatibleDC(nullptr);
  if (dc == nullptr) return nullptr;
  // The bitmap the context started with is kept, because ReleaseDC selects it back to free the
  // section's bitmap before deleting the context.
  m_hOldObject = ::SelectObject(dc, m_hBitmap);
  m_hDC = dc;
  return m_hDC;
}

void CDIBSection::ReleaseDC() {
  if (!IsCreated() || m_hDC == nullptr) return;
  ::SelectObject(m_hDC, m_hOldObject);
  ::DeleteDC(m_hDC);
  ::GdiFlush();
  m_hDC = nullptr;
  m_hOldObject = nullptr;
}

bool CDIBSection::Lock() {
  // A flag, not a counter: after two Lock calls, a single Unlock ends the lock.
  if (!m_bLocked) {
    ::GdiFlush();
    m_bLocked = true;
  }
  return true;
}

void CDIBSection::Unlock() {
  if (m_bLocked) {
    ::GdiFlush();
    m_bLocked = false;
  }
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
