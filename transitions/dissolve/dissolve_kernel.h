// The shared parts of the dissolve kernels and entry chains: the common kernel steps (null check, progress
// clamp, clipping, blend context), the kernel template that runs an effect's pattern after them, the generic
// bodies of the four entry levels and the macros that name every level and kernel of an effect.
#pragma once

#include "graphics2d/blit/blend.h"
#include "graphics2d/blit/blend_table.h"
#include "platform/d3d8/row_pool.h"
#include "transitions/dissolve/dissolve.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

#define ORVANE_DISSOLVE_KERNEL_ARGS                                                                               \
  dstBits, srcBits, dstAlpha, srcAlpha, colorKeyEnabled, colorKey, dstPitch, srcPitch, dstAlphaPitch,            \
      srcAlphaPitch, progress, dstWidth, dstHeight, srcWidth, srcHeight, dstX, dstY, srcLeft, srcTop, srcRight, \
      srcBottom, clipLeft, clipTop, clipRight, clipBottom

namespace dissolve_detail {

// What the common kernel steps hand to an effect's pattern.
struct DissolveFrame {
  BlendBlitInfo info;       // cursors at the four bases
  int progress = 0;         // clamped to 0..1024
  int x0 = 0, y0 = 0;       // the clipped position
  RECT src{};               // the clipped source rectangle, aligned with (x0, y0)
  int width = 0, height = 0;
  int dstX = 0, dstY = 0;   // the unclipped position (the origin of the tiles)
  int dstWidth = 0, dstHeight = 0, srcWidth = 0, srcHeight = 0;
  RECT clip{};              // the unclipped clip rectangle
};

// Bits per pixel of a format, which picks the seek and move forms of the blend context.
template <int F>
constexpr int kBits = PixelFormat<F>::kBytes * 8;

enum class Begin { kNullPixels, kNothingLeft, kRun };

// Whether the frame's source and destination pixels lie apart in memory (then no row reads what another writes).
inline bool ApartInMemory(const DissolveFrame& f) {
  auto span = [](const std::uint8_t* bits, int pitch, int rows, int bytes) {
    const auto first = reinterpret_cast<std::uintptr_t>(bits);
    const std::uintptr_t last = first + std::ptrdiff_t(pitch) * (rows - 1);
    return std::pair{std::min(first, last), std::max(first, last) + std::uintptr_t(bytes)};
  };
  const BlendBlitInfo& i = f.info;
  const auto d = span(i.dstBits, i.dstPitch, f.dstHeight, std::abs(i.dstPitch));
  const auto s = span(i.srcBits, i.srcPitch, f.srcHeight, std::abs(i.srcPitch));
  return f.dstHeight > 0 && f.srcHeight > 0 && (d.second <= s.first || s.second <= d.first);
}

// Runs rows(first, last) for the row ranges of `count` rows of about `width` pixels each, covering 0..count − 1
// once: a large frame whose source and destination lie apart in bands on the device's row workers at once, any
// other on the calling thread in order. Rows of such a frame do not depend on each other: every pixel is written
// from its own source pixels.
template <class Rows>
void ForRowBands(const DissolveFrame& f, int count, int width, Rows rows) {
  if (!ApartInMemory(f)) return rows(0, count);
  platform::d3d8::RunRowRanges(double(count) * width, count, rows);
}

// The common kernel steps 1 to 4.
inline Begin BeginKernel(DissolveFrame* f, ORVANE_DISSOLVE_KERNEL_PARAMS) {
  if (dstBits == nullptr || srcBits == nullptr) return Begin::kNullPixels;
  f->progress = progress < 0 ? 0 : progress > 1023 ? 1024 : progress;
  RECT src{srcLeft, srcTop, srcRight, srcBottom};
  POINT pos{dstX, dstY};
  const RECT clip{clipLeft, clipTop, clipRight, clipBottom};
  if (!ClipBlitRects(&src, &pos, clip, dstWidth, dstHeight, srcWidth, srcHeight)) return Begin::kNothingLeft;
  f->x0 = pos.x, f->y0 = pos.y;
  f->src = src;
  f->width = src.right - src.left, f->height = src.bottom - src.top;
  f->dstX = dstX, f->dstY = dstY;
  f->dstWidth = dstWidth, f->dstHeight = dstHeight, f->srcWidth = srcWidth, f->srcHeight = srcHeight;
  f->clip = clip;
  f->info.Init(dstBits, srcBits, dstAlpha, srcAlpha, colorKeyEnabled, colorKey, dstPitch, srcPitch, dstAlphaPitch,
               srcAlphaPitch);
  return Begin::kRun;
}

// One kernel: the common steps, then Effect::Run<D, S> on the frame.
template <class Effect, int D, int S>
bool Kernel(ORVANE_DISSOLVE_KERNEL_PARAMS) {
  DissolveFrame f;
  switch (BeginKernel(&f, ORVANE_DISSOLVE_KERNEL_ARGS)) {
    case Begin::kNullPixels: return false;
    case Begin::kNothingLeft: return true;
    case Begin::kRun: break;
  }
  Effect::template Run<D, S>(f);
  return true;
}

using ByFormatFn = bool (*)(bool, std::uint8_t*, const std::uint8_t*, int, int, std::uint8_t*, const std::uint8_t*,
                            bool, std::uint32_t, int, int, int, int, int, int, int, int, int, int, int, const RECT&,
                            const RECT&);
using RectClipFn = bool (*)(ISurface*, ISurface*, bool, int, int, int, const RECT&, const RECT&);
using RectFn = bool (*)(ISurface*, ISurface*, bool, int, int, int, const RECT&);

// The generic bodies of the four levels; each calls only the next level it is given.
bool ByFormat(const DissolveKernelFn* kernels, std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstFormat,
              int srcFormat, std::uint8_t* dstAlpha, const std::uint8_t* srcAlpha, bool colorKeyEnabled,
              std::uint32_t colorKey, int dstPitch, int srcPitch, int dstAlphaPitch, int srcAlphaPitch, int progress,
              int dstWidth, int dstHeight, int srcWidth, int srcHeight, int x, int y, const RECT& srcRect,
              const RECT& clipRect);
bool RectClip(ByFormatFn byFormat, ISurface* src, ISurface* dst, bool flag, int progress, int x, int y,
              const RECT& srcRect, const RECT& clipRect);
bool Rect(RectClipFn rectClip, ISurface* src, ISurface* dst, bool flag, int progress, int x, int y,
          const RECT& srcRect);
bool Whole(RectFn rect, ISurface* src, ISurface* dst, bool flag, int progress, int x, int y);

}  // namespace dissolve_detail

// Defines the 100 kernels of effect E from the pattern class P and the four levels over them.
#define ORVANE_DISSOLVE_DEFINE_KERNEL(E, P, D, S)                                \
  bool Dissolve##E##_##D##_From_##S(ORVANE_DISSOLVE_KERNEL_PARAMS) {            \
    return dissolve_detail::Kernel<P, Fmt::D, Fmt::S>(ORVANE_DISSOLVE_KERNEL_ARGS); \
  }

#define ORVANE_DISSOLVE_DEFINE_LEVELS(E)                                                                          \
  bool Dissolve##E##ByFormat(bool, std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstFormat,            \
                             int srcFormat, std::uint8_t* dstAlpha, const std::uint8_t* srcAlpha,                 \
                             bool colorKeyEnabled, std::uint32_t colorKey, int dstPitch, int srcPitch,            \
                             int dstAlphaPitch, int srcAlphaPitch, int progress, int dstWidth, int dstHeight,     \
                             int srcWidth, int srcHeight, int x, int y, const RECT& srcRect,                      \
                             const RECT& clipRect) {                                                              \
    static constexpr DissolveKernelFn kKernels[kFormatCount * kFormatCount] = {                                   \
        ORVANE_G2D_FORMAT_PAIRS(ORVANE_DISSOLVE_##E##_ENTRY)};                                                    \
    return dissolve_detail::ByFormat(kKernels, dstBits, srcBits, dstFormat, srcFormat, dstAlpha, srcAlpha,        \
                                     colorKeyEnabled, colorKey, dstPitch, srcPitch, dstAlphaPitch, srcAlphaPitch, \
                                     progress, dstWidth, dstHeight, srcWidth, srcHeight, x, y, srcRect,           \
                                     clipRect);                                                                   \
  }                                                                                                               \
  bool Dissolve##E##RectClip(ISurface* src, ISurface* dst, bool flag, int progress, int x, int y,                \
                             const RECT& srcRect, const RECT& clipRect) {                                         \
    return dissolve_detail::RectClip(&Dissolve##E##ByFormat, src, dst, flag, progress, x, y, srcRect, clipRect);  \
  }                                                                                                               \
  bool Dissolve##E##Rect(ISurface* src, ISurface* dst, bool flag, int progress, int x, int y,                    \
                         const RECT& srcRect) {                                                                   \
    return dissolve_detail::Rect(&Dissolve##E##RectClip, src, dst, flag, progress, x, y, srcRect);                \
  }                                                                                                               \
  bool Dissolve##E(ISurface* src, ISurface* dst, bool flag, int progress, int x, int y) {                        \
    return dissolve_detail::Whole(&Dissolve##E##Rect, src, dst, flag, progress, x, y);                            \
  }

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
