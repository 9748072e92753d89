#include "graphics2d/blit/blend_mmx.h"

#include "graphics2d/blit/blend.h"

#include <cstring>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {
namespace {

// The prefetching forms ask for the data 96 bytes ahead of each stream at every step; the results are the same.
// The hint keeps the lines in the caches: the destination is read and written again right away, and a
// non-temporal hint measured markedly slower for that.
template <bool Prefetch>
inline void Ahead(const std::uint8_t* p) {
  if constexpr (Prefetch) __builtin_prefetch(p + 96, 0, 3);
}

struct Field {
  int shift;
  int mask;
};
template <int F>
struct Fields16;
template <>
struct Fields16<Fmt::R5G6B5> {
  static constexpr Field k[3] = {{11, 0x1F}, {5, 0x3F}, {0, 0x1F}};
};
template <>
struct Fields16<Fmt::X1R5G5B5> {
  static constexpr Field k[3] = {{10, 0x1F}, {5, 0x1F}, {0, 0x1F}};
};

// d + ((f * (s - d)) >> 8) on each field in its own width; bits outside the fields (X1R5G5B5's bit 15) are 0.
template <int F>
inline std::uint16_t Lerp16(unsigned d, unsigned s, int f) {
  unsigned out = 0;
  for (const Field& fl : Fields16<F>::k) {
    const int fs = int(s >> fl.shift) & fl.mask, fd = int(d >> fl.shift) & fl.mask;
    out |= unsigned((fd + ((f * (fs - fd)) >> 8)) & fl.mask) << fl.shift;
  }
  return std::uint16_t(out);
}

inline std::uint8_t LerpByte(int d, int s, int f) { return std::uint8_t(d + ((f * (s - d)) >> 8)); }

inline int SumWeight(std::uint8_t p, int h) {
  const int t = int(p) + h - 255;
  return t > 0 ? t : 0;
}

inline bool AllZero(const std::uint8_t* p, int n) {
  if (n == 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v == 0;
  }
  for (int i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

struct Rows {
  std::uint8_t* d;
  const std::uint8_t* s;
  const std::uint8_t* a;
  int width, height;
};
inline Rows Start(std::uint8_t* dstBits, const std::uint8_t* srcBits, const std::uint8_t* srcAlpha, int dstPitch,
                  int srcPitch, int srcAlphaPitch, int x, int y, const RECT& r, int bytes) {
  Rows rows;
  rows.d = dstBits + std::ptrdiff_t(y) * dstPitch + std::ptrdiff_t(x) * bytes;
  rows.s = srcBits + std::ptrdiff_t(r.top) * srcPitch + std::ptrdiff_t(r.left) * bytes;
  rows.a = srcAlpha ? srcAlpha + std::ptrdiff_t(r.top) * srcAlphaPitch + r.left : nullptr;
  rows.width = r.right - r.left;
  rows.height = r.bottom - r.top;
  return rows;
}

template <int F, bool Prefetch>
void Opacity16(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstPitch, int srcPitch, int x, int y,
               const RECT& r, int h) {
  Rows rows = Start(dstBits, srcBits, nullptr, dstPitch, srcPitch, 0, x, y, r, 2);
  const int a = h < 255 ? h : 256;
  for (int row = 0; row < rows.height; ++row, rows.d += dstPitch, rows.s += srcPitch) {
    int i = 0;
    for (; i + 4 <= rows.width; i += 4) {
      Ahead<Prefetch>(rows.s + i * 2);
      Ahead<Prefetch>(rows.d + i * 2);
      for (int k = i; k < i + 4; ++k)
        StoreWord(rows.d + k * 2, Lerp16<F>(LoadWord(rows.d + k * 2), LoadWord(rows.s + k * 2), a));
    }
    for (; i < rows.width; ++i) BlendPixelOpacity<F, F>(rows.d + i * 2, rows.s + i * 2, std::uint8_t(h));
  }
}

template <bool Prefetch>
void OpacityX8(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstPitch, int srcPitch, int x, int y,
               const RECT& r, int h) {
  Rows rows = Start(dstBits, srcBits, nullptr, dstPitch, srcPitch, 0, x, y, r, 4);
  const int w = h == 0 ? 256 : 255 - h;
  for (int row = 0; row < rows.height; ++row, rows.d += dstPitch, rows.s += srcPitch) {
    int i = 0;
    for (; i + 2 <= rows.width; i += 2) {
      Ahead<Prefetch>(rows.s + i * 4);
      Ahead<Prefetch>(rows.d + i * 4);
      for (int b = i * 4; b < i * 4 + 8; ++b) rows.d[b] = LerpByte(rows.s[b], rows.d[b], w);
    }
    if (i < rows.width)
      BlendPixelOpacity<Fmt::X8R8G8B8, Fmt::X8R8G8B8>(rows.d + i * 4, rows.s + i * 4, std::uint8_t(h));
  }
}

template <bool Prefetch>
void OpacityR8(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstPitch, int srcPitch, int x, int y,
               const RECT& r, int h) {
  Rows rows = Start(dstBits, srcBits, nullptr, dstPitch, srcPitch, 0, x, y, r, 3);
  const int w = h == 0 ? 256 : 255 - h;
  const int n = rows.width * 3;
  for (int row = 0; row < rows.height; ++row, rows.d += dstPitch, rows.s += srcPitch) {
    int j = 0;
    for (; j + 8 <= n; j += 8) {
      Ahead<Prefetch>(rows.s + j);
      Ahead<Prefetch>(rows.d + j);
      for (int b = j; b < j + 8; ++b) rows.d[b] = LerpByte(rows.s[b], rows.d[b], w);
    }
    // The tail weighs with h itself (at h = 255 a byte can end one below the source).
    for (; j < n; ++j) rows.d[j] = LerpByte(rows.d[j], rows.s[j], h);
  }
}

template <int F, bool Prefetch>
void SrcAlpha16(std::uint8_t* dstBits, const std::uint8_t* srcBits, const std::uint8_t* srcAlpha, int dstPitch,
                int srcPitch, int srcAlphaPitch, int x, int y, const RECT& r, int h) {
  Rows rows = Start(dstBits, srcBits, srcAlpha, dstPitch, srcPitch, srcAlphaPitch, x, y, r, 2);
  for (int row = 0; row < rows.height; ++row, rows.d += dstPitch, rows.s += srcPitch, rows.a += srcAlphaPitch) {
    int i = 0;
    for (; i + 8 <= rows.width; i += 8) {
      Ahead<Prefetch>(rows.s + i * 2);
      Ahead<Prefetch>(rows.d + i * 2);
      Ahead<Prefetch>(rows.a + i);
      if (AllZero(rows.a + i, 8)) continue;
      for (int half = i; half < i + 8; half += 4) {
        if (AllZero(rows.a + half, 4)) continue;
        for (int k = half; k < half + 4; ++k) {
          const int t = SumWeight(rows.a[k], h);
          StoreWord(rows.d + k * 2, Lerp16<F>(LoadWord(rows.d + k * 2), LoadWord(rows.s + k * 2), t > 0 ? t + 1 : 0));
        }
      }
    }
    for (; i < rows.width; ++i) {
      const int t = SumWeight(rows.a[i], h);
      if (t == 0) continue;
      if (t == 255)
        std::memcpy(rows.d + i * 2, rows.s + i * 2, 2);
      else
        BlendPixelOpacity<F, F>(rows.d + i * 2, rows.s + i * 2, std::uint8_t(t));
    }
  }
}

// Eight X8R8G8B8 pixels: every byte d + ((t * (s - d)) >> 8) with its pixel's weight t. The same value is
// ((256 - t) * d + t * s) >> 8, whose terms are never negative and never exceed 16 bits, so four pixels are
// worked at a time in sixteen unsigned 16-bit lanes, each pixel's weight repeated over its four lanes.
using Bytes4 = std::uint8_t __attribute__((vector_size(4)));
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Ints4 = std::int32_t __attribute__((vector_size(16)));
using Quads4 = std::uint64_t __attribute__((vector_size(32)));
using Lanes16 = std::uint16_t __attribute__((vector_size(32)));

inline void LerpQuad32(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* plane, int h) {
  Bytes4 p;
  std::memcpy(&p, plane, 4);
  Ints4 t = __builtin_convertvector(p, Ints4) + (h - 255);
  t = t > 0 ? t : 0;
  t |= t << 16;                                    // each weight in both halves of its 32-bit lane
  Quads4 spread = __builtin_convertvector(t, Quads4);
  spread |= spread << 32;                          // and in all four 16-bit lanes of its 64-bit lane
  const Lanes16 w = (Lanes16)spread;
  Bytes16 db, sb;
  std::memcpy(&db, d, 16);
  std::memcpy(&sb, s, 16);
  const Lanes16 r = (__builtin_convertvector(db, Lanes16) * (256 - w) + __builtin_convertvector(sb, Lanes16) * w) >> 8;
  db = __builtin_convertvector(r, Bytes16);
  std::memcpy(d, &db, 16);
}

inline void LerpGroup32(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* plane, int h) {
  LerpQuad32(d, s, plane, h);
  LerpQuad32(d + 16, s + 16, plane + 4, h);
}

template <bool Prefetch>
void SrcAlphaX8(std::uint8_t* dstBits, const std::uint8_t* srcBits, const std::uint8_t* srcAlpha, int dstPitch,
                int srcPitch, int srcAlphaPitch, int x, int y, const RECT& r, int h) {
  Rows rows = Start(dstBits, srcBits, srcAlpha, dstPitch, srcPitch, srcAlphaPitch, x, y, r, 4);
  for (int row = 0; row < rows.height; ++row, rows.d += dstPitch, rows.s += srcPitch, rows.a += srcAlphaPitch) {
    int i = 0;
    for (; i + 8 <= rows.width; i += 8) {
      Ahead<Prefetch>(rows.s + i * 4);
      Ahead<Prefetch>(rows.d + i * 4);
      Ahead<Prefetch>(rows.a + i);
      if (AllZero(rows.a + i, 8)) continue;
      // A pair whose plane bytes are both 0 has the weight 0 and keeps its bytes, so the whole group is
      // computed at once.
      LerpGroup32(rows.d + i * 4, rows.s + i * 4, rows.a + i, h);
    }
    for (; i < rows.width; ++i) {
      const int t = SumWeight(rows.a[i], h);
      if (t == 0) continue;
      if (t == 255)
        std::memcpy(rows.d + i * 4, rows.s + i * 4, 4);
      else
        BlendPixelOpacity<Fmt::X8R8G8B8, Fmt::X8R8G8B8>(rows.d + i * 4, rows.s + i * 4, std::uint8_t(t));
    }
  }
}

template <bool Prefetch>
void SrcAlphaR8(std::uint8_t* dstBits, const std::uint8_t* srcBits, const std::uint8_t* srcAlpha, int dstPitch,
                int srcPitch, int srcAlphaPitch, int x, int y, const RECT& r, int h) {
  Rows rows = Start(dstBits, srcBits, srcAlpha, dstPitch, srcPitch, srcAlphaPitch, x, y, r, 3);
  for (int row = 0; row < rows.height; ++row, rows.d += dstPitch, rows.s += srcPitch, rows.a += srcAlphaPitch) {
    int i = 0;
    for (; i + 8 <= rows.width; i += 8) {
      Ahead<Prefetch>(rows.s + i * 3);
      Ahead<Prefetch>(rows.d + i * 3);
      Ahead<Prefetch>(rows.a + i);
      if (AllZero(rows.a + i, 8)) continue;
      for (int px = i; px < i + 8; ++px) {
        const int t = SumWeight(rows.a[px], h);
        for (int b = px * 3; b < px * 3 + 3; ++b) rows.d[b] = LerpByte(rows.d[b], rows.s[b], t);
      }
    }
    for (; i < rows.width; ++i) {
      const int t = SumWeight(rows.a[i], h);
      if (t == 0) continue;
      for (int b = i * 3; b < i * 3 + 3; ++b)
        rows.d[b] = t == 255 ? rows.s[b] : std::uint8_t(BlendProduct(t, rows.s[b]) + BlendProduct(255 - t, rows.d[b]));
    }
  }
}

}  // namespace

#define ORVANE_G2D_DEFINE_MMX(F, OPACITY, SRCALPHA)                                                                \
  void BlendRectMMX_Opacity_##F(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstPitch, int srcPitch,    \
                                int x, int y, const RECT& srcRect, int opacity) {                                  \
    OPACITY<false>(dstBits, srcBits, dstPitch, srcPitch, x, y, srcRect, opacity);                                  \
  }                                                                                                                \
  void BlendRectMMXPrefetch_Opacity_##F(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstPitch,          \
                                        int srcPitch, int x, int y, const RECT& srcRect, int opacity) {            \
    OPACITY<true>(dstBits, srcBits, dstPitch, srcPitch, x, y, srcRect, opacity);                                   \
  }                                                                                                                \
  void BlendRectMMX_SrcAlpha_##F(std::uint8_t* dstBits, const std::uint8_t* srcBits, const std::uint8_t* srcAlpha,  \
                                 int dstPitch, int srcPitch, int srcAlphaPitch, int x, int y, const RECT& srcRect,  \
                                 int opacity) {                                                                    \
    SRCALPHA<false>(dstBits, srcBits, srcAlpha, dstPitch, srcPitch, srcAlphaPitch, x, y, srcRect, opacity);        \
  }                                                                                                                \
  void BlendRectMMXPrefetch_SrcAlpha_##F(std::uint8_t* dstBits, const std::uint8_t* srcBits,                       \
                                         const std::uint8_t* srcAlpha, int dstPitch, int srcPitch,                 \
                                         int srcAlphaPitch, int x, int y, const RECT& srcRect, int opacity) {      \
    SRCALPHA<true>(dstBits, srcBits, srcAlpha, dstPitch, srcPitch, srcAlphaPitch, x, y, srcRect, opacity);         \
  }

namespace {
template <bool P>
void Opacity565(std::uint8_t* d, const std::uint8_t* s, int dp, int sp, int x, int y, const RECT& r, int h) {
  Opacity16<Fmt::R5G6B5, P>(d, s, dp, sp, x, y, r, h);
}
template <bool P>
void Opacity555(std::uint8_t* d, const std::uint8_t* s, int dp, int sp, int x, int y, const RECT& r, int h) {
  Opacity16<Fmt::X1R5G5B5, P>(d, s, dp, sp, x, y, r, h);
}
template <bool P>
void SrcAlpha565(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int dp, int sp, int ap, int x, int y,
                 const RECT& r, int h) {
  SrcAlpha16<Fmt::R5G6B5, P>(d, s, a, dp, sp, ap, x, y, r, h);
}
template <bool P>
void SrcAlpha555(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* a, int dp, int sp, int ap, int x, int y,
                 const RECT& r, int h) {
  SrcAlpha16<Fmt::X1R5G5B5, P>(d, s, a, dp, sp, ap, x, y, r, h);
}
}  // namespace

ORVANE_G2D_DEFINE_MMX(X1R5G5B5, Opacity555, SrcAlpha555)
ORVANE_G2D_DEFINE_MMX(R5G6B5, Opacity565, SrcAlpha565)
ORVANE_G2D_DEFINE_MMX(R8G8B8, OpacityR8, SrcAlphaR8)
ORVANE_G2D_DEFINE_MMX(X8R8G8B8, OpacityX8, SrcAlphaX8)
#undef ORVANE_G2D_DEFINE_MMX

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
