/*
 * Carries a dissolve from whole surfaces down to one pixel kernel. Whole derives the source
 * rectangle from the source size, Rect the clip rectangle from the destination size, RectClip
 * locks both surfaces and gathers their bits, pitches and formats, and ByFormat picks the kernel
 * for the format pair. Each level receives the next as a function pointer, so the same bodies
 * serve several effects.
 */
#include "graphics2d/blit/blit.h"
#include "transitions/dissolve/dissolve_kernel.h"

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D::dissolve_detail {

namespace {
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
SIZE SizeOf(ISurface* s) {
  SIZE size{};
  s->GetSize(&size);
  return size;
}
}  // namespace

bool ByFormat(const DissolveKernelFn* kernels, std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstFormat,
              int srcFormat, std::uint8_t* dstAlpha, const std::uint8_t* srcAlpha, bool colorKeyEnabled,
              std::uint32_t colorKey, int dstPitch, int srcPitch, int dstAlphaPitch, int srcAlphaPitch, int progress,
              int dstWidth, int dstHeight, int srcWidth, int srcHeight, int x, int y, const RECT& srcRect,
              const RECT& clipRect) {
  const int d = FormatIndex(dstFormat), s = FormatIndex(srcFormat);
  if (d < 0 || s < 0) return false;
  // The table runs destination first: with ten formats, destination index 2 and source index 3
  // pick entry 23. A table in another order would run a kernel for the wrong pixel layouts.
  return kernels[d * kFormatCount + s](dstBits, srcBits, dstAlpha, srcAlpha, colorKeyEnabled, colorKey, dstPitch,
                                       srcPitch, dstAlphaPitch, srcAlphaPitch, progress, dstWidth, dstHeight,
                                       srcWidth, srcHeight, x, y, srcRect.left, srcRect.top, srcRect.right,
                                       srcRect.bottom, clipRect.left, clipRect.top, clipRect.right, clipRect.bottom);
}

bool RectClip(ByFormatFn byFormat, ISurface* src, ISurface* dst, bool flag, int progress, int x, int y,
              const RECT& srcRect, const RECT& clipRect) {
  // A null surface is refused before anything is locked.
  if (dst == nullptr || src == nullptr) return false;
  // Destination first; the lockers unlock in reverse order, the source first.
  CSurfaceLocker dstLock(dst);
  CSurfaceLocker srcLock(src);
  // An empty or inverted rectangle gives false here, whereas a kernel whose clipping leaves
  // nothing returns true.
  if (!dst->IsCreated() || !src->IsCreated() || IsEmpty(srcRect) || IsEmpty(clipRect) ||
      !dstLock.IsLocked() || !srcLock.IsLocked())
    return false;
  const SIZE dstSize = SizeOf(dst), srcSize = SizeOf(src);
  const std::uint32_t key = DissolveColorKey(src->GetColorKey());
  const bool result = byFormat(flag, dst->GetBits(), src->GetBits(), dst->GetFormat(), src->GetFormat(),
                               dst->GetAlphaBits(), src->GetAlphaBits(), src->IsColorKeyEnabled(), key,
                               dst->GetPitch(), src->GetPitch(), dst->GetAlphaPitch(), src->GetAlphaPitch(), progress,
                               dstSize.cx, dstSize.cy, srcSize.cx, srcSize.cy, x, y, srcRect, clipRect);
  // OnBlit receives the position and rectangles unclipped, plus the touched area, whatever result
  // holds and while the lockers are still in scope.
  const RECT touched = GetBlitDestRect(dst, src, x, y, srcRect, clipRect);
  dst->OnBlit(src, x, y, srcRect, clipRect, 255, progress, touched);
  return result;
}

bool Rect(RectClipFn rectClip, ISurface* src, ISurface* dst, bool flag, int progress, int x, int y,
          const RECT& srcRect) {
  // Only dst is needed here, for its size; a null src is left to RectClip, which refuses it.
  if (dst == nullptr) return false;
  const SIZE size = SizeOf(dst);
  return rectClip(src, dst, flag, progress, x, y, srcRect, RECT{0, 0, size.cx, size.cy});
}

bool Whole(RectFn rect, ISurface* src, ISurface* dst, bool flag, int progress, int x, int y) {
  if (src == nullptr || dst == nullptr) return false;
  const SIZE size = SizeOf(src);
  return rect(src, dst, flag, progress, x, y, RECT{0, 0, size.cx, size.cy});
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D::dissolve_detail
