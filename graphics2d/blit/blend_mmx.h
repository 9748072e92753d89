// The same-format SIMD blend kernels of R8G8B8, X8R8G8B8, R5G6B5 and X1R5G5B5, in portable C++ (the X8R8G8B8
// source-alpha kernel in SSE2, which every x86-64 processor has) with the fixed-point arithmetic of the
// processor kernels they stand for: constant opacity, and source alpha plane with
// opacity, each in a plain form and a form that prefetches ahead (same results). Their rounding (and, for the
// source alpha, their weight p + h - 255) differs from the per-pixel path. The rectangle and position are
// already clipped; opacity is already clamped to 0..255.
#pragma once

#include "platform/win32/types.h"

#include <cstdint>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

#define ORVANE_G2D_DECLARE_MMX(F)                                                                                 \
  void BlendRectMMX_Opacity_##F(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstPitch, int srcPitch,   \
                                int x, int y, const RECT& srcRect, int opacity);                                  \
  void BlendRectMMX_SrcAlpha_##F(std::uint8_t* dstBits, const std::uint8_t* srcBits, const std::uint8_t* srcAlpha, \
                                 int dstPitch, int srcPitch, int srcAlphaPitch, int x, int y, const RECT& srcRect, \
                                 int opacity);                                                                     \
  void BlendRectMMXPrefetch_Opacity_##F(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstPitch,         \
                                        int srcPitch, int x, int y, const RECT& srcRect, int opacity);            \
  void BlendRectMMXPrefetch_SrcAlpha_##F(std::uint8_t* dstBits, const std::uint8_t* srcBits,                      \
                                         const std::uint8_t* srcAlpha, int dstPitch, int srcPitch,                \
                                         int srcAlphaPitch, int x, int y, const RECT& srcRect, int opacity);
ORVANE_G2D_DECLARE_MMX(X1R5G5B5)
ORVANE_G2D_DECLARE_MMX(R5G6B5)
ORVANE_G2D_DECLARE_MMX(R8G8B8)
ORVANE_G2D_DECLARE_MMX(X8R8G8B8)
#undef ORVANE_G2D_DECLARE_MMX

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
