/*
 * Implements the pixel operations shared by all surfaces on top of the virtuals each
 * implementation supplies. The pixel and rectangle operations check IsCreated, hold a
 * CSurfaceLocker while they use the bits and pitches, and leave the unlocking to its destructor.
 * Whole-surface variants only build a full rectangle and delegate, so the lock is taken once,
 * further down. The surface registry at the end guards its list with its own critical section.
 */
#include "graphics2d/surface/surface.h"

#include "base/app/app_manager.h"

#include "graphics2d/blit/convert_rect.h"
#include "graphics2d/blit/fill.h"

#include <algorithm>
#include <cstring>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

namespace {
SIZE SizeOf(ISurface* s) {
  SIZE size{};
  s->GetSize(&size);
  return size;
}
// Right and bottom are exclusive: on a 4x4 surface x = 3 is inside and x = 4 is not.
bool Inside(const SIZE& size, int x, int y) { return x >= 0 && y >= 0 && x < size.cx && y < size.cy; }
}  // namespace

// The owning window is that of the application owning the constructing thread (none outside one).
ISurface::ISurface() : m_hWnd(Base::AppFrame::GetCurrentHwnd()) {}
ISurface::~ISurface() = default;

void ISurface::SetPixel(int x, int y, std::uint32_t color) {
  if (!IsCreated()) return;
  CSurfaceLocker locker(this);
  const SIZE size = SizeOf(this);
  std::uint8_t pixel[4];
  std::memcpy(pixel, &color, 4);  // the ARGB value in memory is an X8R8G8B8 pixel B, G, R, (A)
  const RECT src{0, 0, 1, 1};
  // Coordinates are not tested here as in GetPixel; the surface bounds go to the converter as the
  // clip rectangle.
  const RECT clip{0, 0, size.cx, size.cy};
  ConvertRect(GetBits(), pixel, GetFormat(), Fmt::X8R8G8B8, GetAlphaBits(), nullptr, false, GetPitch(), 4,
              GetAlphaPitch(), 0, size.cx, size.cy, 1, 1, x, y, src, clip);
}

std::uint32_t ISurface::GetPixel(int x, int y) {
  if (!IsCreated()) return 0;
  CSurfaceLocker locker(this);
  const SIZE size = SizeOf(this);
  // Outside pixels read as 0, the same value as a fully transparent black pixel, so 0 does not
  // prove that the read failed.
  if (!Inside(size, x, y)) return 0;
  std::uint8_t pixel[4] = {};
  const RECT src{x, y, x + 1, y + 1};
  const RECT clip{0, 0, 1, 1};
  // The surface is now the source and a one-pixel A8R8G8B8 buffer the destination, so the result
  // has room for alpha; the surface's alpha plane is passed along as source alpha.
  ConvertRect(pixel, GetBits(), Fmt::A8R8G8B8, GetFormat(), nullptr, GetAlphaBits(), false, 4, GetPitch(), 0,
              GetAlphaPitch(), 1, 1, size.cx, size.cy, 0, 0, src, clip);
  std::uint32_t value;
  std::memcpy(&value, pixel, 4);
  return value;
}

void ISurface::SetAlpha(int x, int y, std::uint8_t alpha) {
  if (!IsCreated()) return;
  CSurfaceLocker locker(this);
  const SIZE size = SizeOf(this);
  if (!Inside(size, x, y)) return;
  // A separate plane takes precedence: when there is one, alpha bits inside the pixel are left
  // alone.
  if (std::uint8_t* plane = GetAlphaBits()) {
    plane[std::ptrdiff_t(y) * GetAlphaPitch() + x] = alpha;
    return;
  }
  std::uint8_t* bits = GetBits();
  if (bits == nullptr) return;
  const int format = GetFormat();
  // Widening to ptrdiff_t before multiplying keeps the offset of a large surface from overflowing
  // int.
  std::uint8_t* p = bits + std::ptrdiff_t(y) * GetPitch() + std::ptrdiff_t(x) * FormatBytes(format);
  switch (format) {
    case Fmt::A8R8G8B8: PixelFormat<Fmt::A8R8G8B8>::SetAlpha(p, alpha); break;
    case Fmt::A1R5G5B5: SetPixelAlpha_A1R5G5B5(p, alpha); break;
    case Fmt::A4R4G4B4: SetPixelAlpha_A4R4G4B4(p, alpha); break;
    case Fmt::A8R3G3B2: PixelFormat<Fmt::A8R3G3B2>::SetAlpha(p, alpha); break;
    default: break;  // no alpha bits and no plane
  }
}

// Inherits GetPixel's failure value, so a position outside the surface or a surface not created
// gives alpha 0.
std::uint8_t ISurface::GetAlpha(int x, int y) { return std::uint8_t(GetPixel(x, y) >> 24); }

bool ISurface::Clear() {
  if (!IsCreated()) return false;
  CSurfaceLocker locker(this);
  const SIZE size = SizeOf(this);
  // Clears whole rows including any padding, since it counts pitch and not width; the pitch must
  // not be negative, because it is converted to size_t.
  if (std::uint8_t* bits = GetBits()) std::memset(bits, 0, std::size_t(GetPitch()) * std::size_t(size.cy));
  if (std::uint8_t* plane = GetAlphaBits()) std::memset(plane, 0, std::size_t(GetAlphaPitch()) * std::size_t(size.cy));
  return true;
}

bool ISurface::FillRect(std::uint32_t color, const RECT& rect) {
  if (!IsCreated()) return false;
  CSurfaceLocker locker(this);
  return FillSurfaceRect(GetBits(), GetPitch(), GetAlphaBits(), GetAlphaPitch(), GetFormat(), &color, SizeOf(this),
                         rect);
}

bool ISurface::Fill(std::uint32_t color) {
  // Without a created surface the rectangle is empty, and FillRect then returns false by its own
  // check.
  const SIZE size = IsCreated() ? SizeOf(this) : SIZE{};
  return FillRect(color, RECT{0, 0, size.cx, size.cy});
}

bool ISurface::FillColorRect(std::uint32_t color, const RECT& rect) {
  if (!IsCreated()) return false;
  CSurfaceLocker locker(this);
  // Unlike FillRect, no alpha plane is handed over, so a separate plane keeps its contents.
  return FillSurfaceColorRect(GetBits(), GetPitch(), GetFormat(), &color, SizeOf(this), rect);
}

bool ISurface::FillColor(std::uint32_t color) {
  const SIZE size = IsCreated() ? SizeOf(this) : SIZE{};
  return FillColorRect(color, RECT{0, 0, size.cx, size.cy});
}

// The colour argument is ignored; the fill value is ARGB 0, with alpha as well as colour at zero.
bool ISurface::FillTransparentRect(std::uint32_t, const RECT& rect) { return FillRect(0, rect); }

bool ISurface::FillTransparent(std::uint32_t color) {
  const SIZE size = IsCreated() ? SizeOf(this) : SIZE{};
  return FillTransparentRect(color, RECT{0, 0, size.cx, size.cy});
}

bool ISurface::StretchBlit(ISurface* src, const RECT& dstRect, const RECT& srcRect) {
  const SIZE size = IsCreated() ? SizeOf(this) : SIZE{};
  // The qualification is needed because the member of the same name hides the free function. The
  // clip is the entire destination.
  return Graphics2D::StretchBlit(this, src, dstRect, srcRect, RECT{0, 0, size.cx, size.cy});
}

void ISurface::SetColorKey(std::uint32_t key) { m_ColorKey = key; }
// The key is stored in full and quantised on each read, so it follows the current format: the
// default 0xFF00FF00 reads as 0x0000FC00 on R5G6B5 and unchanged on A8R8G8B8.
std::uint32_t ISurface::GetColorKey() { return QuantizeColorKey(GetFormat(), m_ColorKey); }
void ISurface::SetHWnd(HWND hWnd) { m_hWnd = hWnd; }
HWND ISurface::GetHWnd() { return m_hWnd; }
void ISurface::SetManaged(bool managed) { m_bManaged = managed; }
bool ISurface::IsManaged() { return m_bManaged; }
void ISurface::OnStretchBlit(ISurface*, const RECT&, const RECT&, const RECT&, int, int, const RECT&) {}
void ISurface::OnBlit(ISurface*, int, int, const RECT&, const RECT&, int, int, const RECT&) {}
void ISurface::OnStretchBlitEx(ISurface*, const RECT&, const RECT&, const RECT&, int, int, const RECT&) {}

CSurfaceLocker::CSurfaceLocker(ISurface* s) : surface(s), locked(s != nullptr && s->Lock()) {}
CSurfaceLocker::~CSurfaceLocker() {
  // Unlocking after a failed Lock would release a lock this object never took.
  if (locked) surface->Unlock();
}

CSurfaceManager::CSurfaceManager() = default;
CSurfaceManager::~CSurfaceManager() = default;

CSurfaceManager* CSurfaceManager::GetInstance() { return Base::Template::GetSingleton<CSurfaceManager>(); }

void CSurfaceManager::Register(ISurface* surface) {
  if (surface == nullptr || !surface->IsManaged()) return;
  Base::Thread::CCriticalLock lock(&m_Section);
  // Window and managed flag are read only now; a later SetHWnd on the surface does not update the
  // entry.
  m_Entries.push_back(Entry{surface, surface->GetHWnd(), true});
}

void CSurfaceManager::Unregister(ISurface* surface) {
  Base::Thread::CCriticalLock lock(&m_Section);
  // Matches by address without dereferencing the surface or asking whether it is managed. One
  // entry goes per call, so a surface registered twice still counts 1 afterwards.
  auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.surface == surface; });
  if (it != m_Entries.end()) m_Entries.erase(it);
}

int CSurfaceManager::CountEntries(const ISurface* surface) {
  Base::Thread::CCriticalLock lock(&m_Section);
  return int(std::count_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.surface == surface; }));
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
