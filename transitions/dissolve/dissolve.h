// The software dissolves: one frame of a transition pattern drawn on the CPU from a source surface onto a
// destination surface, for every (destination, source) pair of the ten pixel formats.
//
// Each effect E has four levels: Dissolve<E> (whole source, whole destination), Dissolve<E>Rect (a source
// rectangle), Dissolve<E>RectClip (source and clip rectangles; locks both surfaces, dispatches, reports the
// touched rectangle to the destination's OnBlit) and Dissolve<E>ByFormat (the 10 x 10 destination-major
// dispatch), and a kernel Dissolve<E>_<Dst>_From_<Src> per pair that takes the 25-value argument block.
// Progress is clamped by the kernels to 0..1024. The flag is passed on and never read. Every chosen pixel is
// drawn at opacity 255 through its pair's per-pixel blend, in the mode the blend context picks.
#pragma once

#include "graphics2d/blit/blend.h"
#include "graphics2d/surface/pixel_format.h"
#include "graphics2d/surface/surface.h"
#include "platform/win32/types.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

// The kernel argument block, in order.
#define ORVANE_DISSOLVE_KERNEL_PARAMS                                                                            \
  std::uint8_t *dstBits, const std::uint8_t *srcBits, std::uint8_t *dstAlpha, const std::uint8_t *srcAlpha,      \
      bool colorKeyEnabled, std::uint32_t colorKey, int dstPitch, int srcPitch, int dstAlphaPitch,               \
      int srcAlphaPitch, int progress, int dstWidth, int dstHeight, int srcWidth, int srcHeight, int dstX,       \
      int dstY, int srcLeft, int srcTop, int srcRight, int srcBottom, int clipLeft, int clipTop, int clipRight, \
      int clipBottom

using DissolveKernelFn = bool (*)(ORVANE_DISSOLVE_KERNEL_PARAMS);

#define ORVANE_DISSOLVE_DECLARE_KERNEL(E, D, S) bool Dissolve##E##_##D##_From_##S(ORVANE_DISSOLVE_KERNEL_PARAMS);

#define ORVANE_DISSOLVE_DECLARE_EFFECT(E)                                                                        \
  bool Dissolve##E(ISurface* src, ISurface* dst, bool flag, int progress, int x, int y);                         \
  bool Dissolve##E##Rect(ISurface* src, ISurface* dst, bool flag, int progress, int x, int y,                   \
                         const RECT& srcRect);                                                                   \
  bool Dissolve##E##RectClip(ISurface* src, ISurface* dst, bool flag, int progress, int x, int y,               \
                             const RECT& srcRect, const RECT& clipRect);                                        \
  bool Dissolve##E##ByFormat(bool flag, std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstFormat,      \
                             int srcFormat, std::uint8_t* dstAlpha, const std::uint8_t* srcAlpha,                \
                             bool colorKeyEnabled, std::uint32_t colorKey, int dstPitch, int srcPitch,           \
                             int dstAlphaPitch, int srcAlphaPitch, int progress, int dstWidth, int dstHeight,    \
                             int srcWidth, int srcHeight, int x, int y, const RECT& srcRect,                     \
                             const RECT& clipRect);

// Ordered 4 x 4 dissolve: cells come on two at a time in a dither order.
ORVANE_DISSOLVE_DECLARE_EFFECT(Bit1)
// Spiral 4 x 4 dissolve: cells come on one at a time along a clockwise spiral.
ORVANE_DISSOLVE_DECLARE_EFFECT(Bit2)

#define ORVANE_DISSOLVE_DECLARE_BIT1(D, S) ORVANE_DISSOLVE_DECLARE_KERNEL(Bit1, D, S)
#define ORVANE_DISSOLVE_DECLARE_BIT2(D, S) ORVANE_DISSOLVE_DECLARE_KERNEL(Bit2, D, S)
ORVANE_G2D_FORMAT_PAIRS(ORVANE_DISSOLVE_DECLARE_BIT1)
ORVANE_G2D_FORMAT_PAIRS(ORVANE_DISSOLVE_DECLARE_BIT2)
#undef ORVANE_DISSOLVE_DECLARE_BIT1
#undef ORVANE_DISSOLVE_DECLARE_BIT2

// Random-block dissolve: 4 x 4 blocks, each copied when the low ten bits of its own random number do not exceed
// the progress.
ORVANE_DISSOLVE_DECLARE_EFFECT(Bit3)
// Row noise smear: every row cut into random runs, each run showing the source pixel at its centre column.
ORVANE_DISSOLVE_DECLARE_EFFECT(ZyamiZyami1)
// Column noise smear: the same along columns.
ORVANE_DISSOLVE_DECLARE_EFFECT(ZyamiZyami2)

#define ORVANE_DISSOLVE_DECLARE_RANDOM(D, S)                                                                    \
  ORVANE_DISSOLVE_DECLARE_KERNEL(Bit3, D, S)                                                                   \
  ORVANE_DISSOLVE_DECLARE_KERNEL(ZyamiZyami1, D, S)                                                            \
  ORVANE_DISSOLVE_DECLARE_KERNEL(ZyamiZyami2, D, S)                                                            \
  void DissolveBit3Block_##D##_From_##S(BlendBlitInfo& info, int dstColumn, int srcColumn, std::uint8_t opacity, \
                                        int width, int height);                                                \
  void DissolveZyamiZyami2Pixel_##D##_From_##S(BlendBlitInfo& info, std::uint8_t opacity, int dstColumn,       \
                                               int dstRow, int srcColumn, int srcRow);                         \
  void DissolveZyamiZyami2PixelMode_##D##_From_##S(BlendBlitInfo& info, std::uint8_t opacity);
ORVANE_G2D_FORMAT_PAIRS(ORVANE_DISSOLVE_DECLARE_RANDOM)
#undef ORVANE_DISSOLVE_DECLARE_RANDOM

// The per-cell thresholds of the two 4 x 4 dissolves (index 4 x cell row + cell column); a cell is drawn when
// the progress is at least its threshold minus 64.
extern const std::int32_t DissolveBit1Thresholds[16];
extern const std::int32_t DissolveBit2Thresholds[16];

// The colour key handed to the kernels: the source key with its lowest and third bytes exchanged and its top
// byte cleared.
constexpr std::uint32_t DissolveColorKey(std::uint32_t key) {
  return (key & 0xFF00) | ((key & 0xFF) << 16) | ((key >> 16) & 0xFF);
}

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
