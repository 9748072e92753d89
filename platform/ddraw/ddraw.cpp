/*
 * Provides DirectDraw objects whose surfaces are plain memory blocks and whose failures can be
 * switched on by tests. Control enters through two class ids registered during static
 * initialisation; the object they create must be initialised before it makes clippers or surfaces.
 * On one surface, locks, device contexts and blits exclude one another through two state fields
 * guarded by that surface's mutex. A process-wide settings record with its own mutex holds the
 * faults, the memory figures and an optional forced pixel format; the testing functions at the end
 * write it and the objects consult it as calls arrive.
 */
#include "platform/ddraw/ddraw.h"

#include "platform/testing.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

const CLSID CLSID_DirectDraw = {0xD7B70EE0, 0x4340, 0x11CF, {0xB0, 0x63, 0x00, 0x20, 0xAF, 0xC2, 0xCD, 0x35}};
const CLSID CLSID_DirectDraw7 = {0x3C305196, 0x50DB, 0x11D3, {0x9C, 0xFE, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC5}};
const IID IID_IDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

namespace platform::ddraw {
namespace {

// Shared by all objects here; the members are read and written with lock held. A dwRGBBitCount of
// 0 in forcedFormat means no format is forced.
struct Settings {
  std::mutex lock;
  testing::DirectDrawFaults faults;
  DWORD totalMemory = 256u << 20;
  DWORD freeMemory = 256u << 20;
  DDPIXELFORMAT forcedFormat{};
};
// A function-local static is built on first use, so it is ready even for a caller running during
// static initialisation.
Settings& State() {
  static Settings settings;
  return settings;
}
// Returns a copy, so callers test it without holding the lock. The mutex is not recursive: calling
// this while already holding State().lock would deadlock. Surface methods call it with their own
// lock_ held, so code holding State().lock must not take a surface's lock.
testing::DirectDrawFaults Faults() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().faults;
}
std::atomic<int> g_liveSurfaces{0};

// Largest surface the stub makes (bytes).
constexpr std::uint64_t kMaxSurfaceBytes = 1ull << 30;

// Has to pass before anything is written to the record, because Describe clears as many bytes as
// dwSize claims.
bool SizeOk(const DDSURFACEDESC2* desc) {
  return desc != nullptr && (desc->dwSize == kDDSurfaceDesc2LegacySize || desc->dwSize == sizeof(DDSURFACEDESC2));
}

// Compares bit count and colour masks only; flags and alpha mask play no part in whether a blit is
// allowed.
bool SameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) {
  return a.dwRGBBitCount == b.dwRGBBitCount && a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask &&
         a.dwBBitMask == b.dwBBitMask;
}

// The desktop's pixel format, as surfaces made without a format of their own get it.
DDPIXELFORMAT DisplayFormat() {
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof(DDPIXELFORMAT);
  pf.dwFlags = DDPF_RGB;
  switch (gdi::ScreenBitsPerPixel()) {
    case 8:
      pf.dwFlags |= DDPF_PALETTEINDEXED8;
      pf.dwRGBBitCount = 8;
      break;
    // A 15-bit screen still stores 16 bits per pixel; only the masks (five bits each, top bit
    // unused) tell it from the 16-bit case, where green has six.
    case 15:
      pf.dwRGBBitCount = 16;
      pf.dwRBitMask = 0x7C00;
      pf.dwGBitMask = 0x3E0;
      pf.dwBBitMask = 0x1F;
      break;
    case 16:
      pf.dwRGBBitCount = 16;
      pf.dwRBitMask = 0xF800;
      pf.dwGBitMask = 0x7E0;
      pf.dwBBitMask = 0x1F;
      break;
    case 24:
      pf.dwRGBBitCount = 24;
      pf.dwRBitMask = 0xFF0000;
      pf.dwGBitMask = 0xFF00;
      pf.dwBBitMask = 0xFF;
      break;
    default:
      pf.dwRGBBitCount = 32;
      pf.dwRBitMask = 0xFF0000;
      pf.dwGBitMask = 0xFF00;
      pf.dwBBitMask = 0xFF;
      break;
  }
  return pf;
}

// Accepts a caller's format only if the three masks are non-zero and share no bit. At 16 bits they
// must also fit in the low half: 0xF800, 0x7E0, 0x1F passes, while a red mask of 0xFF0000 fails.
// Other depths are refused, so an 8-bit surface can come only from the display format or a forced
// one.
bool ValidRgbFormat(const DDPIXELFORMAT& pf) {
  if ((pf.dwFlags & DDPF_RGB) == 0) return false;
  const DWORD masks[3] = {pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask};
  switch (pf.dwRGBBitCount) {
    case 16:
      for (DWORD m : masks)
        if (m == 0 || (m & 0xFFFF0000u) != 0) return false;
      return (masks[0] & masks[1]) == 0 && (masks[1] & masks[2]) == 0 && (masks[0] & masks[2]) == 0;
    case 24:
    case 32:
      for (DWORD m : masks)
        if (m == 0) return false;
      return (masks[0] & masks[1]) == 0 && (masks[1] & masks[2]) == 0 && (masks[0] & masks[2]) == 0;
    default:
      return false;
  }
}

// Supplies the reference counting for the interface given as Base. The count starts at 1, so
// whoever creates an object already owns one reference and must not add another for itself.
template <class Base>
class Counted : public Base {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because the object, refs_ included, is gone after the delete.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

class Clipper final : public Counted<IDirectDrawClipper> {
 public:
  // A refused call leaves the previous window in place.
  HRESULT SetHWnd(DWORD, HWND hwnd) override {
    if (Faults().clipperSetHWnd) return DDERR_INVALIDPARAMS;
    hwnd_ = hwnd;
    return DD_OK;
  }
  HRESULT GetHWnd(HWND* hwnd) override {
    if (hwnd == nullptr) return DDERR_INVALIDPARAMS;
    *hwnd = hwnd_;
    return DD_OK;
  }

 private:
  HWND hwnd_ = nullptr;
};

// Owns its pixels and at most one device context over them. Size, format and pitch never change
// after construction, so they are read without the mutex; locked_, dc_ and the colour key are
// accessed under lock_.
class Surface final : public Counted<IDirectDrawSurface7> {
 public:
  Surface(DWORD width, DWORD height, const DDPIXELFORMAT& pf, bool systemMemory, std::unique_ptr<std::uint8_t[]> bits,
          LONG pitch)
      : width_(width), height_(height), format_(pf), system_(systemMemory), bits_(std::move(bits)), pitch_(pitch) {
    ++g_liveSurfaces;
  }
  ~Surface() override {
    // A context never given back is deleted here, in the destructor body, while bits_ still
    // exists; members are destroyed only afterwards.
    if (dc_ != nullptr) gdi::DeleteContextOverMemory(dc_);
    --g_liveSurfaces;
  }

  HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override {
    if (!SizeOk(desc)) return DDERR_INVALIDPARAMS;
    if (Faults().getSurfaceDesc) return DDERR_GENERIC;
    // The null pointer leaves DDSD_LPSURFACE unset: pixels are reachable only through Lock.
    Describe(desc, nullptr);
    return DD_OK;
  }

  // Marks the surface as locked and hands out a pointer to the pixels. The mutex is held only
  // during the call; locked_ carries the state until Unlock, which may therefore come from another
  // thread. A busy surface is reported at once, whatever the flags say about waiting.
  HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD, HANDLE) override {
    if (!SizeOk(desc)) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> guard(lock_);
    if (locked_ || dc_ != nullptr) return DDERR_SURFACEBUSY;
    if (rect != nullptr && !Inside(*rect)) return DDERR_INVALIDRECT;
    if (Faults().lock) return DDERR_SURFACELOST;
    std::uint8_t* first = bits_.get();
    // The pointer names the rectangle's top-left pixel, while the reported pitch and size stay
    // those of the whole surface. With a pitch of 16 and 32-bit pixels, left 2 and top 1 give 16 +
    // 8 = 24 bytes.
    if (rect != nullptr) first += rect->top * pitch_ + rect->left * BytesPerPixel();
    Describe(desc, first);
    locked_ = true;
    return DD_OK;
  }

  HRESULT Unlock(RECT*) override {
    std::lock_guard<std::mutex> guard(lock_);
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    return DD_OK;
  }

  HRESULT GetDC(HDC* dc) override {
    if (dc == nullptr) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    std::lock_guard<std::mutex> guard(lock_);
    // Tested before locked_, so a second GetDC gets its own error code instead of the general busy
    // one.
    if (dc_ != nullptr) return DDERR_DCALREADYCREATED;
    if (locked_) return DDERR_SURFACEBUSY;
    // Palette surfaces get no context: the call below describes colours by masks, and the 8-bit
    // display format has none.
    if (Faults().getDC || format_.dwRGBBitCount == 8) return DDERR_CANTCREATEDC;
    dc_ = gdi::CreateContextOverMemory(bits_.get(), static_cast<int>(width_), static_cast<int>(height_), pitch_,
                                       static_cast<int>(format_.dwRGBBitCount), format_.dwRBitMask,
                                       format_.dwGBitMask, format_.dwBBitMask);
    if (dc_ == nullptr) return DDERR_CANTCREATEDC;
    *dc = dc_;
    return DD_OK;
  }

  HRESULT ReleaseDC(HDC dc) override {
    std::lock_guard<std::mutex> guard(lock_);
    // Only the context handed out by GetDC is accepted; a foreign or already released one changes
    // nothing.
    if (dc_ == nullptr || dc != dc_) return DDERR_NODC;
    gdi::DeleteContextOverMemory(dc_);
    dc_ = nullptr;
    return DD_OK;
  }

  HRESULT Blt(RECT* destRect, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags, DDBLTFX*) override {
    // The cast yields null for a null source as well as for another implementation of the
    // interface, so one test covers both.
    auto* src = dynamic_cast<Surface*>(source);
    if (src == nullptr) return DDERR_INVALIDPARAMS;
    const RECT d = destRect != nullptr ? *destRect : Whole();
    const RECT s = sourceRect != nullptr ? *sourceRect : src->Whole();
    return Copy(*src, d, s, (flags & DDBLT_KEYSRC) != 0);
  }

  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* source, RECT* sourceRect, DWORD flags) override {
    auto* src = dynamic_cast<Surface*>(source);
    if (src == nullptr) return DDERR_INVALIDPARAMS;
    const RECT s = sourceRect != nullptr ? *sourceRect : src->Whole();
    // The destination takes the source's size, so this path never scales. Whatever does not fit is
    // refused by Copy, not clipped.
    const RECT d = {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + (s.right - s.left),
                    static_cast<LONG>(y) + (s.bottom - s.top)};
    return Copy(*src, d, s, (flags & DDBLTFAST_SRCCOLORKEY) != 0);
  }

  HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override {
    if ((flags & DDCKEY_SRCBLT) == 0) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> guard(lock_);
    // A null key removes the current one, after which keyed blits from this surface fail with
    // DDERR_NOCOLORKEY.
    hasKey_ = key != nullptr;
    if (key != nullptr) key_ = *key;
    return DD_OK;
  }

  HRESULT IsLost() override { return DD_OK; }
  HRESULT Restore() override { return DD_OK; }

 private:
  int BytesPerPixel() const { return static_cast<int>(format_.dwRGBBitCount / 8); }
  RECT Whole() const { return {0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)}; }
  // Right and bottom are exclusive, and empty or reversed rectangles fail. Copy relies on this:
  // its divisions by the destination size can never meet a zero.
  bool Inside(const RECT& r) const {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= static_cast<LONG>(width_) && r.bottom <= static_cast<LONG>(height_);
  }

  void Describe(DDSURFACEDESC2* desc, void* bits) const {
    // The size is saved because the clearing wipes it too; only that many bytes are cleared.
    const DWORD size = desc->dwSize;
    std::memset(desc, 0, size);
    desc->dwSize = size;
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = width_;
    desc->dwHeight = height_;
    desc->lPitch = pitch_;
    desc->ddpfPixelFormat = format_;
    desc->ddsCaps.dwCaps =
        DDSCAPS_OFFSCREENPLAIN | (system_ ? DDSCAPS_SYSTEMMEMORY : (DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM));
    if (bits != nullptr) {
      desc->dwFlags |= DDSD_LPSURFACE;
      desc->lpSurface = bits;
    }
  }

  DWORD PixelAt(int x, int y) const {
    // The copy fills just the pixel's own bytes, so the rest must already be zero for key
    // comparisons: a 16-bit pixel sets two of the four.
    DWORD v = 0;
    std::memcpy(&v, bits_.get() + y * pitch_ + x * BytesPerPixel(), static_cast<std::size_t>(BytesPerPixel()));
    return v;
  }

  // Copies (scaling by nearest pixel) between surfaces of one pixel format, skipping keyed source pixels.
  HRESULT Copy(Surface& src, const RECT& d, const RECT& s, bool keyed) {
    if (!Inside(d) || !src.Inside(s)) return DDERR_INVALIDRECT;
    if (!SameFormat(format_, src.format_) || format_.dwRGBBitCount == 8) return DDERR_INVALIDPIXELFORMAT;
    // Both locks are deferred so the branch below can choose how to take them. A surface copied
    // onto itself has one mutex, which must not be locked twice; for two surfaces std::lock avoids
    // the deadlock of A to B meeting B to A.
    std::unique_lock<std::mutex> mine(lock_, std::defer_lock);
    std::unique_lock<std::mutex> theirs(src.lock_, std::defer_lock);
    if (&src == this) {
      mine.lock();
    } else {
      std::lock(mine, theirs);
    }
    if (locked_ || dc_ != nullptr || src.locked_ || src.dc_ != nullptr) return DDERR_SURFACEBUSY;
    if (keyed && !src.hasKey_) return DDERR_NOCOLORKEY;
    const int bpp = BytesPerPixel();
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    // Read the source block first so that a copy within one surface may overlap.
    std::vector<DWORD> block(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh));
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) block[static_cast<std::size_t>(y) * sw + x] = src.PixelAt(s.left + x, s.top + y);
    for (int y = 0; y < dh; ++y) {
      // Rounds down to the nearest earlier source row, in 64 bits so the product cannot overflow.
      // Three rows drawn into two use rows 0 and 1; two drawn into four use 0, 0, 1, 1.
      const int sy = static_cast<int>(static_cast<std::int64_t>(y) * sh / dh);
      for (int x = 0; x < dw; ++x) {
        const int sx = static_cast<int>(static_cast<std::int64_t>(x) * sw / dw);
        const DWORD v = block[static_cast<std::size_t>(sy) * sw + sx];
        // The key is an inclusive range over the pixel value as one number, not per channel. A low
        // and high of 0xF81F skip exactly that value and leave the destination pixel as it was.
        if (keyed && v >= src.key_.dwColorSpaceLowValue && v <= src.key_.dwColorSpaceHighValue) continue;
        std::memcpy(bits_.get() + (d.top + y) * pitch_ + (d.left + x) * bpp, &v, static_cast<std::size_t>(bpp));
      }
    }
    return DD_OK;
  }

  DWORD width_, height_;
  DDPIXELFORMAT format_;
  bool system_;
  std::unique_ptr<std::uint8_t[]> bits_;
  LONG pitch_;
  std::mutex lock_;
  bool locked_ = false;
  HDC dc_ = nullptr;
  bool hasKey_ = false;
  DDCOLORKEY key_{};
};

// Most methods refuse to work until Initialize has succeeded; a failed Initialize leaves the
// object uninitialised, so it may be tried again.
class DirectDraw final : public Counted<IDirectDraw7> {
 public:
  HRESULT Initialize(GUID* driver) override {
    if (initialized_) return DDERR_ALREADYINITIALIZED;
    const testing::DirectDrawFaults faults = Faults();
    // The driver argument is compared as a marker and never dereferenced. Anything but the
    // emulation marker, null included, falls under the hardware fault.
    if (driver == DDCREATE_EMULATIONONLY ? faults.helInitialize : faults.halInitialize) return DDERR_GENERIC;
    initialized_ = true;
    return DD_OK;
  }

  HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    // Full screen needs exclusive mode too: flags 0x1 are refused, 0x11 accepted.
    if ((flags & DDSCL_FULLSCREEN) != 0 && (flags & DDSCL_EXCLUSIVE) == 0) return DDERR_INVALIDPARAMS;
    level_ = flags;
    return DD_OK;
  }

  // Checks its arguments and changes nothing: default surface formats keep following
  // gdi::ScreenBitsPerPixel.
  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD, DWORD) override {
    if (!initialized_) return DDERR_NOTINITIALIZED;
    if (width == 0 || height == 0 || bitsPerPixel == 0) return DDERR_INVALIDPARAMS;
    return DD_OK;
  }

  HRESULT RestoreDisplayMode() override { return initialized_ ? DD_OK : DDERR_NOTINITIALIZED; }

  HRESULT CreateClipper(DWORD, IDirectDrawClipper** clipper, void* outer) override {
    if (clipper == nullptr || outer != nullptr) return DDERR_INVALIDPARAMS;
    *clipper = nullptr;
    if (!initialized_) return DDERR_NOTINITIALIZED;
    if (Faults().createClipper) return DDERR_OUTOFMEMORY;
    *clipper = new Clipper();
    return DD_OK;
  }

  // Checks run from arguments to state to injected faults, and the pixel block is allocated last,
  // so each earlier refusal has nothing to undo. The new surface goes to the caller with its
  // single reference.
  HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, void* outer) override {
    if (surface == nullptr || outer != nullptr || !SizeOk(desc)) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (!initialized_) return DDERR_NOTINITIALIZED;
    const DWORD need = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    if ((desc->dwFlags & need) != need || (desc->ddsCaps.dwCaps & DDSCAPS_OFFSCREENPLAIN) == 0) {
      return DDERR_INVALIDPARAMS;
    }
    if (desc->dwWidth == 0 || desc->dwHeight == 0 || desc->dwWidth > 16384 || desc->dwHeight > 16384) {
      return DDERR_INVALIDPARAMS;
    }
    const bool system = (desc->ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0;
    const testing::DirectDrawFaults faults = Faults();
    if (system ? faults.systemMemorySurface : faults.videoMemorySurface) {
      return system ? DDERR_OUTOFMEMORY : DDERR_OUTOFVIDEOMEMORY;
    }
    // The format is chosen in three steps, later ones winning: the display's, the caller's if it
    // passes validation, then the forced one. A bad caller format is therefore rejected even when
    // a forced format would replace it.
    DDPIXELFORMAT pf = DisplayFormat();
    if ((desc->dwFlags & DDSD_PIXELFORMAT) != 0) {
      pf = desc->ddpfPixelFormat;
      if (!ValidRgbFormat(pf)) return DDERR_INVALIDPIXELFORMAT;
    }
    {
      std::lock_guard<std::mutex> guard(State().lock);
      if (State().forcedFormat.dwRGBBitCount != 0) pf = State().forcedFormat;
    }
    pf.dwSize = sizeof(DDPIXELFORMAT);
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and get a pitch
    // of 16. The arithmetic is 64-bit, so the limit below is tested on the true size; 16384 by
    // 16384 at 32 bits is exactly 1 GiB and still passes.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(desc->dwWidth) * pf.dwRGBBitCount / 8 + 3) & ~3ull;
    const std::uint64_t bytes = rowBytes * desc->dwHeight;
    if (bytes == 0 || bytes > kMaxSurfaceBytes) return DDERR_OUTOFMEMORY;
    // The trailing parentheses zero the pixels, and nothrow turns a failed allocation into a null
    // that becomes an error code.
    std::unique_ptr<std::uint8_t[]> bits(new (std::nothrow) std::uint8_t[bytes]());
    if (!bits) return DDERR_OUTOFMEMORY;
    *surface = new Surface(desc->dwWidth, desc->dwHeight, pf, system, std::move(bits), static_cast<LONG>(rowBytes));
    return DD_OK;
  }

  HRESULT GetAvailableVidMem(DDSCAPS2* caps, DWORD* total, DWORD* free) override {
    if (caps == nullptr) return DDERR_INVALIDPARAMS;
    if (!initialized_) return DDERR_NOTINITIALIZED;
    std::lock_guard<std::mutex> guard(State().lock);
    // Read directly, since Faults() would lock the mutex already held here.
    if (State().faults.availableVidMem) return DDERR_GENERIC;
    if (total != nullptr) *total = State().totalMemory;
    if (free != nullptr) *free = State().freeMemory;
    return DD_OK;
  }

 private:
  bool initialized_ = false;
  DWORD level_ = 0;
};

// Serves both registered class ids, and only for the one interface id. The object starts with a
// count of 1, which belongs to the caller, and still needs Initialize.
HRESULT CreateDirectDraw(REFIID iid, void** out) {
  if (!(iid == IID_IDirectDraw7)) return E_NOINTERFACE;
  if (Faults().createInstance) return E_OUTOFMEMORY;
  *out = static_cast<IDirectDraw7*>(new DirectDraw());
  return S_OK;
}

// The initialiser exists for its side effect: it registers the factory without anyone calling into
// this code.
[[maybe_unused]] const bool g_registered = [] {
  RegisterComClass(CLSID_DirectDraw, &CreateDirectDraw);
  RegisterComClass(CLSID_DirectDraw7, &CreateDirectDraw);
  return true;
}();

}  // namespace
}  // namespace platform::ddraw

namespace platform::testing {

// Replaces the whole set, so a default-constructed value restores the default behaviour. Existing
// objects are affected from their next check.
void SetDirectDrawFaults(const DirectDrawFaults& faults) {
  std::lock_guard<std::mutex> guard(ddraw::State().lock);
  ddraw::State().faults = faults;
}

void SetDirectDrawTextureMemory(std::uint32_t total, std::uint32_t free) {
  std::lock_guard<std::mutex> guard(ddraw::State().lock);
  ddraw::State().totalMemory = total;
  ddraw::State().freeMemory = free;
}

// Affects surfaces created later; existing ones keep their format. A bit count of 0 turns forcing
// off. The values skip ValidRgbFormat, so a test can produce formats a caller could not request,
// such as 8-bit ones.
void SetDirectDrawSurfaceFormat(std::uint32_t bitCount, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  std::lock_guard<std::mutex> guard(ddraw::State().lock);
  DDPIXELFORMAT& pf = ddraw::State().forcedFormat;
  pf = DDPIXELFORMAT{};
  pf.dwSize = sizeof(DDPIXELFORMAT);
  pf.dwFlags = DDPF_RGB;
  pf.dwRGBBitCount = bitCount;
  pf.dwRBitMask = red;
  pf.dwGBitMask = green;
  pf.dwBBitMask = blue;
}

// Counts constructed minus destroyed surfaces; a value above the expected one after a test points
// to a missing Release.
int LiveDirectDrawSurfaces() { return ddraw::g_liveSurfaces.load(); }

}  // namespace platform::testing
