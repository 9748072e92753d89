/*
 * Holds a memory surface's pixels and optional alpha plane in allocator buffers, and carries the
 * load and restore sequence that derived surfaces reuse. Load reads the picture, has the virtual
 * Create make the storage, then converts the pixels into m_pBits and copies the alpha plane.
 * Create and Load both begin with Release, so a failed call leaves an empty surface, not the old
 * one. Create registers a finished surface with the surface manager, if there is one, and Release
 * takes it off again.
 */
#include "graphics2d/surface/dib.h"

#include "base/memory/allocator.h"
#include "base/memory/copy_memory.h"
#include "platform/win32/gdi.h"
#include "graphics2d/image/convert_dib.h"
#include "graphics2d/image/image_file.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

namespace {
using Base::Allocator::AllocZeroed;
using Base::Allocator::CAllocatorManager;

// Upper bound of one pixel or plane buffer; larger requests are refused rather than attempted.
constexpr std::int64_t kMaxSurfaceBytes = std::int64_t(1) << 30;
}  // namespace

int GetDesktopBitsPerPixel() {
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return bits;
}

int DesktopFormat() {
  switch (GetDesktopBitsPerPixel()) {
    case 15: case 16: return Fmt::R5G6B5;
    case 24: return Fmt::R8G8B8;
    case 32: return Fmt::X8R8G8B8;
    default: return 0;
  }
}

CDIB::CDIB() = default;
CDIB::~CDIB() { CDIB::Release(); }

// Derived Release methods end here, and Unlock and ReleaseDC then reach the derived overrides. A
// class whose pixels are not allocator memory must null m_pBits first, or they are freed here.
void CDIB::Release() {
  if (CSurfaceManager* registry = CSurfaceManager::GetInstance()) registry->Unregister(this);
  Unlock();
  ReleaseDC();
  if (m_pBits != nullptr) CAllocatorManager::Free(m_pBits);
  if (m_pAlpha != nullptr) CAllocatorManager::Free(m_pAlpha);
  m_pBits = m_pAlpha = nullptr;
  m_Format = 0;
  m_bDisplayFormat = false;
  m_Pitch = m_AlphaPitch = 0;
  m_bColorKey = m_bAlpha = false;
  m_Width = m_Height = 0;
  m_FileName.clear();
}

SIZE* CDIB::GetSize(SIZE* out) {
  out->cx = m_Width;
  out->cy = m_Height;
  return out;
}

bool CDIB::Create(int width, int height, bool alphaPlane, bool colorKeyEnabled, int format, bool) {
  Release();
  bool display = false;
  if (format == Fmt::Display) {
    format = DesktopFormat();
    display = true;
  }
  if (!IsSurfaceFormat(format) || width <= 0 || height <= 0) return false;
  // Rounds the row up to a multiple of 4: width 5 at 3 bytes per pixel is 15 bytes, and (15 + 3) /
  // 4 * 4 gives 16.
  const std::int64_t pitch = (std::int64_t(width) * FormatBytes(format) + 3) / 4 * 4;
  if (pitch * height > kMaxSurfaceBytes || std::int64_t(width) * height > kMaxSurfaceBytes) return false;
  m_pBits = AllocZeroed(std::size_t(pitch * height));
  if (m_pBits == nullptr) return false;
  if (alphaPlane && !CreateAlphaPlane(width, height)) {
    Release();
    return false;
  }
  m_Width = width;
  m_Height = height;
  m_Format = format;
  m_bDisplayFormat = display;
  m_bColorKey = colorKeyEnabled;
  m_Pitch = int(pitch);
  if (CSurfaceManager* registry = CSurfaceManager::GetInstance()) registry->Register(this);
  return true;
}

// Overwrites m_pAlpha without freeing it, so callers run Release beforehand; on failure they also
// undo the rest.
bool CDIB::CreateAlphaPlane(int width, int height) {
  m_pAlpha = AllocZeroed(std::size_t(width) * std::size_t(height));
  if (m_pAlpha == nullptr) return false;
  m_AlphaPitch = width;
  m_bAlpha = true;
  return true;
}

bool CDIB::Load(const char* fileName, bool colorKeyEnabled, int format, bool useDIBSection) {
  Release();
  CImageFile image;
  if (fileName == nullptr || !image.Load(fileName)) {
    Release();
    return false;
  }
  SIZE size{};
  image.GetSize(&size);
  // Through the virtual slot, so that a derived surface makes its own kind of storage.
  if (!Create(size.cx, size.cy, false, colorKeyEnabled, format, useDIBSection) || m_pBits == nullptr) {
    Release();
    return false;
  }
  m_FileName = fileName;
  int srcFormat = 0;
  switch (image.GetBitCount()) {
    case 15: srcFormat = Fmt::X1R5G5B5; break;
    case 16: srcFormat = Fmt::R5G6B5; break;
    case 24: srcFormat = Fmt::R8G8B8; break;
    case 32: srcFormat = Fmt::X8R8G8B8; break;
    default: break;
  }
  // The picture's rows come bottom row first, while this surface keeps the top row first. 8-bit
  // pictures arrive already expanded to 24 bits.
  ConvertDIB(m_pBits, image.GetBits(), m_Format, srcFormat, m_Pitch, image.GetPitch(), size.cx, size.cy);
  if (image.GetAlphaBits() != nullptr) {
    const int alphaPitch = image.GetAlphaPitch();
    const std::size_t bytes = std::size_t(alphaPitch) * std::size_t(size.cy);
    if (m_pAlpha != nullptr) CAllocatorManager::Free(m_pAlpha);
    m_pAlpha = static_cast<std::uint8_t*>(CAllocatorManager::Alloc(bytes));
    if (m_pAlpha == nullptr) {
      Release();
      return false;
    }
    // Both planes are top row first with a pitch equal to the width, so one block copy is enough.
    Base::CopyMemoryFast(m_pAlpha, image.GetAlphaBits(), bytes);
    m_AlphaPitch = alphaPitch;
    m_bAlpha = true;
  }
  return true;
}

bool CDIB::Restore() {
  if (!IsCreated()) return false;
  const bool colorKey = m_bColorKey;
  const bool alpha = m_pAlpha != nullptr;
  // Asking for Fmt::Display again lets the surface follow a changed desktop: R5G6B5 made at 16
  // bits becomes X8R8G8B8 at 32.
  const int format = m_bDisplayFormat ? Fmt::Display : m_Format;
  if (!m_FileName.empty()) {
    // Load starts with Release, which clears m_FileName, so the name must be passed from a copy.
    const std::string name = m_FileName;
    return Load(name.c_str(), colorKey, format, false);
  }
  const int width = m_Width, height = m_Height;
  // With no file to read again, only the size, format, colour key setting and plane come back; the
  // old pixels and alpha values are lost.
  return Create(width, height, alpha, colorKey, format, false);
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
