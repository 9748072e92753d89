/*
 * Turns a 2D surface into an 8-bit fade mask by copying each pixel's blue value and repeating the
 * source as tiles. Create() picks a builder for the source's format once, allocates the mask, then
 * runs the builder while the source is locked.
 */
#include "graphics2d/image/bitmap_fade.h"

#include "base/memory/allocator.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

namespace {
using Base::Allocator::CAllocatorManager;

// The blue channel of one pixel moved to the top of the byte.
template <int F>
std::uint8_t MaskByte(const std::uint8_t* p) {
  return PixelFormat<F>::Unpack(p).b;
}

template <int F>
void BuildMask(std::uint8_t* mask, int width, int height, int pitch, const std::uint8_t* bits, int srcPitch,
               int srcWidth, int srcHeight) {
  for (int y = 0; y < height; ++y) {
    // Wrapping by remainder tiles downwards: with a source 4 rows high, mask row 6 reads source
    // row 2.
    const std::uint8_t* row = bits + std::ptrdiff_t(y % srcHeight) * srcPitch;
    std::uint8_t* d = mask + std::ptrdiff_t(y) * pitch;
    for (int x = 0, sx = 0; x < width; ++x) {
      d[x] = MaskByte<F>(row + std::ptrdiff_t(sx) * PixelFormat<F>::kBytes);
      // The source column wraps by a counter, which avoids a division for each pixel.
      if (++sx == srcWidth) sx = 0;
    }
  }
}

using BuildFn = void (*)(std::uint8_t*, int, int, int, const std::uint8_t*, int, int, int);
// Expands to one case per surface format; null tells Create() that the format is unsupported.
BuildFn BuilderFor(int format) {
  switch (format) {
#define ORVANE_G2D_FADE_BUILDER(F) \
  case Fmt::F: return &BuildMask<Fmt::F>;
    ORVANE_G2D_FORMATS(ORVANE_G2D_FADE_BUILDER)
#undef ORVANE_G2D_FADE_BUILDER
    default: return nullptr;
  }
}
}  // namespace

CBitmapFadeInfo::~CBitmapFadeInfo() { Clear(); }

void CBitmapFadeInfo::Clear() {
  if (m_pMask != nullptr) CAllocatorManager::Free(m_pMask);
  m_pMask = nullptr;
  m_Width = m_Height = m_Pitch = 0;
}

bool CBitmapFadeInfo::Create(ISurface* source, int width, int height) {
  Clear();
  if (source == nullptr) return false;
  SIZE size{};
  source->GetSize(&size);
  if (size.cx <= 0 || size.cy <= 0 || width < 0 || height < 0) return false;
  const BuildFn build = BuilderFor(source->GetFormat());
  if (build == nullptr) return false;
  const int w = width != 0 ? width : size.cx;
  const int h = height != 0 ? height : size.cy;
  // Rounds up to a multiple of 4: a width of 5 gives (5 + 3) & ~3 = 8, and 8 stays 8.
  const int pitch = (w + 3) & ~3;
  m_pMask = Base::Allocator::AllocZeroed(std::size_t(pitch) * std::size_t(h));
  if (m_pMask == nullptr) return false;
  m_Width = w, m_Height = h, m_Pitch = pitch;

  CSurfaceLocker lock(source);
  // The mask is already allocated here, so a failed lock has to clear it to leave the object
  // empty.
  if (!lock.IsLocked() || source->GetBits() == nullptr) {
    Clear();
    return false;
  }
  build(m_pMask, w, h, pitch, source->GetBits(), source->GetPitch(), size.cx, size.cy);
  return true;
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
