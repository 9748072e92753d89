// The software alpha blend: the per-call context BlendBlitInfo, the per-pixel kernels of every ordered pair of
// the ten formats (Opacity, ColorKey, DstAlpha, BothAlpha and the switch over the mode), the over operator,
// the per-format stores and the rectangle loop. All 8-bit products go through BlendProductTable.
//
// The kernels work one pixel at a time and are exact at that level: the software dissolves build a
// BlendBlitInfo, seek its cursors and call the switch or a kernel for the pixels they select. The templates
// below are the one definition of every pair; the named members (BlendPixel_<Dst>_From_<Src> ...) are
// generated from them.
#pragma once

#include "graphics2d/blit/blend_mode.h"
#include "graphics2d/blit/blend_table.h"
#include "graphics2d/surface/pixel_format.h"
#include "platform/win32/types.h"

#include <cstdint>
#include <cstring>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {

// The per-call blend context. It owns none of the memory it points to.
struct BlendBlitInfo {
  std::int32_t mode = 0;
  std::uint8_t* dstBits = nullptr;
  const std::uint8_t* srcBits = nullptr;
  std::uint8_t* dstAlpha = nullptr;
  const std::uint8_t* srcAlpha = nullptr;
  std::int32_t dstPitch = 0;
  std::int32_t srcPitch = 0;
  std::int32_t dstAlphaPitch = 0;
  std::int32_t srcAlphaPitch = 0;
  std::uint32_t colorKey = 0;  // ARGB
  std::uint8_t* dstRow = nullptr;
  const std::uint8_t* srcRow = nullptr;
  std::uint8_t* dstAlphaRow = nullptr;
  const std::uint8_t* srcAlphaRow = nullptr;
  std::int32_t dstAlphaStep = 0;
  std::int32_t srcAlphaStep = 0;

  void Init(std::uint8_t* dstBits, const std::uint8_t* srcBits, std::uint8_t* dstAlpha, const std::uint8_t* srcAlpha,
            bool colorKeyEnabled, std::uint32_t colorKey, int dstPitch, int srcPitch, int dstAlphaPitch,
            int srcAlphaPitch);

  // Cursors to pixel (x, y); N is the format's bits per pixel.
  template <int N>
  void SeekDst(int x, int y) {
    dstRow = dstBits + std::ptrdiff_t(y) * dstPitch + std::ptrdiff_t(x) * (N / 8);
    dstAlphaRow = dstAlpha ? dstAlpha + std::ptrdiff_t(y) * dstAlphaPitch + std::ptrdiff_t(x) * dstAlphaStep : nullptr;
  }
  template <int N>
  void SeekSrc(int x, int y) {
    srcRow = srcBits + std::ptrdiff_t(y) * srcPitch + std::ptrdiff_t(x) * (N / 8);
    srcAlphaRow = srcAlpha ? srcAlpha + std::ptrdiff_t(y) * srcAlphaPitch + std::ptrdiff_t(x) * srcAlphaStep : nullptr;
  }
  // Cursor moves relative to where the cursors are.
  template <int N>
  void MoveDst(int dx, int dy) {
    dstRow += std::ptrdiff_t(dy) * dstPitch + std::ptrdiff_t(dx) * (N / 8);
    if (dstAlphaRow) dstAlphaRow += std::ptrdiff_t(dx) * dstAlphaStep + std::ptrdiff_t(dy) * dstAlphaPitch;
  }
  template <int N>
  void MoveSrc(int dx, int dy) {
    srcRow += std::ptrdiff_t(dy) * srcPitch + std::ptrdiff_t(dx) * (N / 8);
    if (srcAlphaRow) srcAlphaRow += std::ptrdiff_t(dx) * srcAlphaStep + std::ptrdiff_t(dy) * srcAlphaPitch;
  }
  void SeekDst8(int x, int y) { SeekDst<8>(x, y); }
  void SeekDst16(int x, int y) { SeekDst<16>(x, y); }
  void SeekDst24(int x, int y) { SeekDst<24>(x, y); }
  void SeekDst32(int x, int y) { SeekDst<32>(x, y); }
  void SeekSrc8(int x, int y) { SeekSrc<8>(x, y); }
  void SeekSrc16(int x, int y) { SeekSrc<16>(x, y); }
  void SeekSrc24(int x, int y) { SeekSrc<24>(x, y); }
  void SeekSrc32(int x, int y) { SeekSrc<32>(x, y); }
  void MoveDst24(int dx, int dy) { MoveDst<24>(dx, dy); }
  void MoveSrc24(int dx, int dy) { MoveSrc<24>(dx, dy); }
  // Advances every cursor by one row.
  void NextRow() {
    dstRow += dstPitch;
    srcRow += srcPitch;
    if (dstAlphaRow) dstAlphaRow += dstAlphaPitch;
    if (srcAlphaRow) srcAlphaRow += srcAlphaPitch;
  }
};

namespace blend_detail {

inline std::uint8_t T(unsigned a, unsigned b) { return BlendProduct(a, b); }

// The over operator on unpacked colours: S over D, in place.
inline void Over(const Bgra& S, Bgra& D) {
  const unsigned s = S.a, d = D.a;
  if (s == 0) return;
  if (d == 0 || s == 255) {
    D = S;
    return;
  }
  const unsigned b = T(d, 255 - s);
  const unsigned r = s + b;
  const unsigned wa = s * 255 / r, wb = b * 255 / r;
  D.b = std::uint8_t(T(wa, S.b) + T(wb, D.b));
  D.g = std::uint8_t(T(wa, S.g) + T(wb, D.g));
  D.r = std::uint8_t(T(wa, S.r) + T(wb, D.r));
  D.a = std::uint8_t(r);
}

// The destination store: the colour C weighted by its own alpha into a pixel of format F.
template <int F>
inline void Store(std::uint8_t* dst, Bgra C) {
  using P = PixelFormat<F>;
  const unsigned s = C.a;
  if (s == 0) return;
  if (s == 255) {
    P::Pack(dst, C);
    return;
  }
  Bgra D = P::Unpack(dst);
  if constexpr (P::kHasAlpha) {
    if (D.a == 0) {
      P::Pack(dst, C);
      return;
    }
    Over(C, D);
  } else {
    // The over operator with an opaque destination.
    const unsigned w = 255 - s;
    D.b = std::uint8_t(T(s, C.b) + T(w, D.b));
    D.g = std::uint8_t(T(s, C.g) + T(w, D.g));
    D.r = std::uint8_t(T(s, C.r) + T(w, D.r));
  }
  P::StoreColor(dst, D);
}

// The 16- and 8-bit sources, whose colour key is quantised: their key matches by blue, green and red only.
template <int S>
constexpr bool kKeyByColor = PixelFormat<S>::kBytes <= 2;

}  // namespace blend_detail

// Opacity kernel (modes 0 and 2, and mode 1 when the key does not match).
template <int D, int S>
inline void BlendPixelOpacity(std::uint8_t* dst, const std::uint8_t* src, std::uint8_t a) {
  if (a == 0) return;
  const Bgra s = PixelFormat<S>::Unpack(src);
  if (s == PixelFormat<D>::Unpack(dst)) return;  // already shows the source colour
  if (a == 255 && !PixelFormat<S>::kHasAlpha) {
    if constexpr (D == S) {
      std::memcpy(dst, src, PixelFormat<D>::kBytes);
    } else {
      PixelFormat<D>::Pack(dst, s);
    }
    return;
  }
  Bgra c = s;
  c.a = blend_detail::T(s.a, a);
  blend_detail::Store<D>(dst, c);
}

// ColorKey kernel: a source pixel equal to the key leaves the destination alone.
template <int D, int S>
inline void BlendPixelColorKey(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t key, std::uint8_t a) {
  const Bgra s = PixelFormat<S>::Unpack(src);
  const Bgra k = ArgbToBgra(key);
  const bool match = blend_detail::kKeyByColor<S> ? (s.b == k.b && s.g == k.g && s.r == k.r) : s == k;
  if (match) return;
  BlendPixelOpacity<D, S>(dst, src, a);
}

// DstAlpha kernel: p is the destination's plane byte, read and written. Under a plane the pixel's own alpha
// bits are kept full.
template <int D, int S>
inline void BlendPixelDstAlpha(std::uint8_t* dst, std::uint8_t* p, const std::uint8_t* src, std::uint8_t a) {
  using DP = PixelFormat<D>;
  if (a == 0) return;
  const Bgra s = PixelFormat<S>::Unpack(src);
  if (s.a == 0) return;
  const std::uint8_t eff = blend_detail::T(s.a, a);
  Bgra d = DP::Unpack(dst);
  const std::uint8_t plane = *p;
  std::uint8_t result;
  if (plane == 0 || (DP::kHasAlpha && d.a == 0)) {
    if constexpr (D == S) {
      std::memcpy(dst, src, DP::kBytes);
    } else {
      DP::Pack(dst, s);
    }
    result = eff;
  } else {
    d.a = DP::kHasAlpha ? blend_detail::T(d.a, plane) : plane;
    Bgra c = s;
    c.a = eff;
    blend_detail::Over(c, d);
    DP::Pack(dst, d);
    result = d.a;
  }
  *p = result;
  if constexpr (DP::kHasAlpha) DP::SetAlpha(dst, 255);
}

// BothAlpha kernel: q is the source's plane byte; plane and opacity combine by a clamped sum.
template <int D, int S>
inline void BlendPixelBothAlpha(std::uint8_t* dst, std::uint8_t* p, const std::uint8_t* src, std::uint8_t q,
                                std::uint8_t a) {
  if (a == 0) return;
  const int o = int(q) + int(a) - 255;
  BlendPixelDstAlpha<D, S>(dst, p, src, std::uint8_t(o > 0 ? o : 0));
}

// The per-pixel switch: source pixel srcX of the context's source row onto destination pixel dstX.
template <int D, int S>
inline void BlendPixelByMode(BlendBlitInfo* info, int dstX, int srcX, std::uint8_t a) {
  std::uint8_t* d = info->dstRow + std::ptrdiff_t(dstX) * PixelFormat<D>::kBytes;
  const std::uint8_t* s = info->srcRow + std::ptrdiff_t(srcX) * PixelFormat<S>::kBytes;
  switch (info->mode) {
    case BlendBlitMode::Opacity:
      BlendPixelOpacity<D, S>(d, s, a);
      break;
    case BlendBlitMode::ColorKey:
      BlendPixelColorKey<D, S>(d, s, info->colorKey, a);
      break;
    case BlendBlitMode::SrcAlpha:
      BlendPixelOpacity<D, S>(d, s, blend_detail::T(a, info->srcAlphaRow[srcX]));
      break;
    case BlendBlitMode::DstAlpha:
      BlendPixelDstAlpha<D, S>(d, info->dstAlphaRow + dstX, s, a);
      break;
    case BlendBlitMode::BothAlpha:
      BlendPixelBothAlpha<D, S>(d, info->dstAlphaRow + dstX, s, info->srcAlphaRow[srcX], a);
      break;
    default:
      break;
  }
}

// The over operator on two unpacked colours (four bytes blue, green, red, alpha each): src over dst.
void BlendPixelARGB(const std::uint8_t* src, std::uint8_t* dst);

// The per-format stores (A8R8G8B8 composites through BlendPixelARGB on the pixel itself).
#define ORVANE_G2D_DECLARE_STORE(F) void BlendPixel_##F##_Store(std::uint8_t* dst, const std::uint8_t* color);
ORVANE_G2D_DECLARE_STORE(R8G8B8)
ORVANE_G2D_DECLARE_STORE(X8R8G8B8)
ORVANE_G2D_DECLARE_STORE(R5G6B5)
ORVANE_G2D_DECLARE_STORE(X1R5G5B5)
ORVANE_G2D_DECLARE_STORE(A1R5G5B5)
ORVANE_G2D_DECLARE_STORE(A4R4G4B4)
ORVANE_G2D_DECLARE_STORE(R3G3B2)
ORVANE_G2D_DECLARE_STORE(A8R3G3B2)
ORVANE_G2D_DECLARE_STORE(X4R4G4B4)
#undef ORVANE_G2D_DECLARE_STORE

// The rectangle loop of every pair: blends srcRect of the source onto the destination at (x, y), clipped by
// clipRect and both surfaces. False only for a null bits pointer.
template <int D, int S>
bool BlendRectPair(std::uint8_t* dstBits, const std::uint8_t* srcBits, std::uint8_t* dstAlpha,
                   const std::uint8_t* srcAlpha, bool colorKeyEnabled, std::uint32_t colorKey, int dstPitch,
                   int srcPitch, int dstAlphaPitch, int srcAlphaPitch, int opacity, int dstWidth, int dstHeight,
                   int srcWidth, int srcHeight, int x, int y, const RECT& srcRect, const RECT& clipRect);

// The named members of every pair.
#define ORVANE_G2D_DECLARE_BLEND(D, S)                                                                             \
  bool BlendRect_##D##_From_##S(std::uint8_t* dstBits, const std::uint8_t* srcBits, std::uint8_t* dstAlpha,       \
                                const std::uint8_t* srcAlpha, bool colorKeyEnabled, std::uint32_t colorKey,        \
                                int dstPitch, int srcPitch, int dstAlphaPitch, int srcAlphaPitch, int opacity,     \
                                int dstWidth, int dstHeight, int srcWidth, int srcHeight, int x, int y,            \
                                const RECT& srcRect, const RECT& clipRect);                                        \
  void BlendPixel_##D##_From_##S(BlendBlitInfo* info, int dstX, int srcX, std::uint8_t opacity);                  \
  void BlendPixel_Opacity_##D##_From_##S(std::uint8_t* dst, const std::uint8_t* src, std::uint8_t opacity);       \
  void BlendPixel_ColorKey_##D##_From_##S(std::uint8_t* dst, const std::uint8_t* src, std::uint32_t colorKey,     \
                                          std::uint8_t opacity);                                                   \
  void BlendPixel_DstAlpha_##D##_From_##S(std::uint8_t* dst, std::uint8_t* dstAlpha, const std::uint8_t* src,     \
                                          std::uint8_t opacity);                                                   \
  void BlendPixel_BothAlpha_##D##_From_##S(std::uint8_t* dst, std::uint8_t* dstAlpha, const std::uint8_t* src,    \
                                           std::uint8_t srcAlpha, std::uint8_t opacity);
ORVANE_G2D_FORMAT_PAIRS(ORVANE_G2D_DECLARE_BLEND)
#undef ORVANE_G2D_DECLARE_BLEND

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
