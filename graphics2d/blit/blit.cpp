/*
 * Each blit between two surfaces runs the same sequence: lock both, let Accepts refuse unusable
 * input, pass the raw pointers, pitches and sizes to a kernel chosen by the format pair, then tell
 * the destination through OnBlit which rectangle was touched. The shorter overloads only fill in
 * whole-surface rectangles and forward to the full ones. GetBlitDestRect repeats the locking and
 * the refusals, so it can be called alone or from inside a blit that already holds both locks.
 */
#include "graphics2d/blit/blit.h"

#include "graphics2d/blit/blend.h"
#include "graphics2d/blit/convert_rect.h"
#include "graphics2d/surface/surface.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

namespace {

using BlendRectFn = bool (*)(std::uint8_t*, const std::uint8_t*, std::uint8_t*, const std::uint8_t*, bool,
                             std::uint32_t, int, int, int, int, int, int, int, int, int, int, int, const RECT&,
                             const RECT&);

// An inverted rectangle counts as empty too: left 8, right 5 is refused just like left 5, right 5.
bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The size starts at zero, so if GetSize writes nothing, a whole-surface rectangle built from it
// is empty and Accepts refuses it.
SIZE SizeOf(ISurface* s) {
  SIZE size{};
  s->GetSize(&size);
  return size;
}

// The refusals shared by the blits and GetBlitDestRect.
bool Accepts(ISurface* dst, ISurface* src, const CSurfaceLocker& dstLock, const CSurfaceLocker& srcLock,
             const RECT& srcRect, const RECT& clipRect) {
  // The null test on src has to stay first, because the later terms call through it. dst is not
  // tested here; callers must have done that.
  return src != nullptr && dst->IsCreated() && src->IsCreated() && !IsEmptyRect(srcRect) && !IsEmptyRect(clipRect) &&
         dstLock.locked && srcLock.locked;
}

}  // namespace

bool BlendRect(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstFormat, int srcFormat,
               std::uint8_t* dstAlpha, const std::uint8_t* srcAlpha, bool colorKeyEnabled, std::uint32_t colorKey,
               int dstPitch, int srcPitch, int dstAlphaPitch, int srcAlphaPitch, int opacity, int dstWidth,
               int dstHeight, int srcWidth, int srcHeight, int x, int y, const RECT& srcRect, const RECT& clipRect) {
#define ORVANE_G2D_CELL(D, S) &BlendRect_##D##_From_##S,
  // The cells lie in destination-major order, so the pair list must run through the sources for
  // one destination before going to the next, in FormatIndex order. With ten formats, d = 2 and s
  // = 3 select cell 23.
  static constexpr BlendRectFn kCells[kFormatCount * kFormatCount] = {ORVANE_G2D_FORMAT_PAIRS(ORVANE_G2D_CELL)};
#undef ORVANE_G2D_CELL
  const int d = FormatIndex(dstFormat), s = FormatIndex(srcFormat);
  // A negative index stands for an unknown format and must be stopped before it reaches the table.
  if (d < 0 || s < 0) return false;
  return kCells[d * kFormatCount + s](dstBits, srcBits, dstAlpha, srcAlpha, colorKeyEnabled, colorKey, dstPitch,
                                      srcPitch, dstAlphaPitch, srcAlphaPitch, opacity, dstWidth, dstHeight, srcWidth,
                                      srcHeight, x, y, srcRect, clipRect);
}

bool BlendBlit(ISurface* dst, ISurface* src, int opacity, int x, int y, const RECT& srcRect, const RECT& clipRect) {
  if (dst == nullptr) return false;
  CSurfaceLocker dstLock(dst);
  // src can still be null at this point; Accepts turns it down on the next line.
  CSurfaceLocker srcLock(src);
  if (!Accepts(dst, src, dstLock, srcLock, srcRect, clipRect)) return false;
  const SIZE dstSize = SizeOf(dst), srcSize = SizeOf(src);
  const bool result =
      BlendRect(dst->GetBits(), src->GetBits(), dst->GetFormat(), src->GetFormat(), dst->GetAlphaBits(),
                src->GetAlphaBits(), src->IsColorKeyEnabled(), src->GetColorKey(), dst->GetPitch(), src->GetPitch(),
                dst->GetAlphaPitch(), src->GetAlphaPitch(), opacity, dstSize.cx, dstSize.cy, srcSize.cx, srcSize.cy,
                x, y, srcRect, clipRect);
  // This locks both surfaces a second time while the outer locks are held, so locks on a surface
  // have to nest; if the inner lock failed, the hook would get an all-zero rectangle.
  const RECT touched = GetBlitDestRect(dst, src, x, y, srcRect, clipRect);
  // The hook runs with both surfaces still locked, and also when the kernel returned false, so it
  // is no sign that pixels changed.
  dst->OnBlit(src, x, y, srcRect, clipRect, opacity, 0, touched);
  return result;
}

bool BlendBlit(ISurface* dst, ISurface* src, int opacity, int x, int y, const RECT& srcRect) {
  if (dst == nullptr) return false;
  // The destination is measured before it is locked; the full overload locks it and makes the
  // checks.
  const SIZE size = SizeOf(dst);
  return BlendBlit(dst, src, opacity, x, y, srcRect, RECT{0, 0, size.cx, size.cy});
}

bool BlendBlit(ISurface* dst, ISurface* src, int opacity, int x, int y) {
  // src is tested here as well because its size is read before the full overload can refuse it.
  if (dst == nullptr || src == nullptr) return false;
  const SIZE size = SizeOf(src);
  return BlendBlit(dst, src, opacity, x, y, RECT{0, 0, size.cx, size.cy});
}

bool ConvertBlit(ISurface* dst, ISurface* src, int x, int y, const RECT& srcRect, const RECT& clipRect) {
  if (dst == nullptr) return false;
  CSurfaceLocker dstLock(dst);
  CSurfaceLocker srcLock(src);
  if (!Accepts(dst, src, dstLock, srcLock, srcRect, clipRect)) return false;
  const SIZE dstSize = SizeOf(dst), srcSize = SizeOf(src);
  const bool result = ConvertRect(dst->GetBits(), src->GetBits(), dst->GetFormat(), src->GetFormat(),
                                  dst->GetAlphaBits(), src->GetAlphaBits(), src->IsColorKeyEnabled(), dst->GetPitch(),
                                  src->GetPitch(), dst->GetAlphaPitch(), src->GetAlphaPitch(), dstSize.cx, dstSize.cy,
                                  srcSize.cx, srcSize.cy, x, y, srcRect, clipRect);
  const RECT touched = GetBlitDestRect(dst, src, x, y, srcRect, clipRect);
  // A converting copy has no opacity of its own, so the hook gets 255 where BlendBlit passes its
  // opacity.
  dst->OnBlit(src, x, y, srcRect, clipRect, 255, 0, touched);
  return result;
}

bool ConvertBlit(ISurface* dst, ISurface* src, int x, int y, const RECT& srcRect) {
  if (dst == nullptr) return false;
  const SIZE size = SizeOf(dst);
  return ConvertBlit(dst, src, x, y, srcRect, RECT{0, 0, size.cx, size.cy});
}

RECT GetBlitDestRectByFormat(int dstFormat, int srcFormat, int dstWidth, int dstHeight, int srcWidth, int srcHeight,
                             int x, int y, const RECT& srcRect, const RECT& clipRect) {
  // The formats only decide whether there is an answer; the rectangle itself depends on sizes,
  // position and clipping alone.
  if (!IsSurfaceFormat(dstFormat) || !IsSurfaceFormat(srcFormat)) return RECT{0, 0, 0, 0};
  return CalcBlitDestRect(dstWidth, dstHeight, srcWidth, srcHeight, x, y, srcRect, clipRect);
}

RECT GetBlitDestRect(ISurface* dst, ISurface* src, int x, int y, const RECT& srcRect, const RECT& clipRect) {
  if (dst == nullptr) return RECT{0, 0, 0, 0};
  CSurfaceLocker dstLock(dst);
  CSurfaceLocker srcLock(src);
  if (!Accepts(dst, src, dstLock, srcLock, srcRect, clipRect)) return RECT{0, 0, 0, 0};
  const SIZE dstSize = SizeOf(dst), srcSize = SizeOf(src);
  return GetBlitDestRectByFormat(dst->GetFormat(), src->GetFormat(), dstSize.cx, dstSize.cy, srcSize.cx, srcSize.cy,
                                 x, y, srcRect, clipRect);
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
