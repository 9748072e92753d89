/*
 * Blends a source rectangle onto a destination of the same pixel format, weighted by one constant
 * opacity or by an alpha plane combined with that opacity. The macro near the end wraps each
 * kernel in two external functions, one plain and one prefetching. A kernel calls Start to turn
 * surface bases, pitches and positions into row pointers, then works along every row in fixed
 * groups counted from the left edge of the rectangle. What is left after the last full group goes
 * through separate tail code with its own rounding, so a result can depend on the distance from
 * that edge.
 */
#include "graphics2d/blit/blend_mmx.h"

#include "graphics2d/blit/blend.h"

#include <cstring>

#include <emmintrin.h>

namespace VaduZiriZOV4er::Base::Graphics::Graphics2D {
namespace {

// The prefetching forms ask for the data 96 bytes ahead of each stream at every step; the results are the same.
// The hint keeps the lines in the caches: the destination is read and written again right away, and a
// non-temporal hint measured markedly slower for that.
template <bool Prefetch>
inline void Ahead(const std::uint8_t* p) {
  // A prefetch is only a hint and does not fault, so the address may lie past the end of the
  // surface on the last groups.
  if constexpr (Prefetch) __builtin_prefetch(p + 96, 0, 3);
}

// One colour channel of a 16-bit pixel. The mask applies after the shift, when the channel already
// sits at bit 0.
struct Field {
  int shift;
  int mask;
};
// The general form has no body, so Lerp16 with a format other than the two below fails to compile.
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
    // The difference is negative when the source field is smaller, and the shift then rounds down,
    // not toward zero. At f = 128 a field going from 10 to 11 stays 10, while one going from 11 to
    // 10 reaches 10. With f = 256 the result is exactly fs.
    const int fs = int(s >> fl.shift) & fl.mask, fd = int(d >> fl.shift) & fl.mask;
    out |= unsigned((fd + ((f * (fs - fd)) >> 8)) & fl.mask) << fl.shift;
  }
  return std::uint16_t(out);
}

// f is the share of s in 256ths: 0 returns d and 256 returns s exactly, but 255 can fall one
// short, as d = 0 and s = 255 give 254.
inline std::uint8_t LerpByte(int d, int s, int f) { return std::uint8_t(d + ((f * (s - d)) >> 8)); }

// Joins the plane byte and the opacity by adding, not multiplying: p = 200 with h = 128 gives 73,
// and p = 100 gives 0. At h = 255 the weight is p itself, and at p = 255 it is h.
inline int SumWeight(std::uint8_t p, int h) {
  const int t = int(p) + h - 255;
  return t > 0 ? t : 0;
}

inline bool AllZero(const std::uint8_t* p, int n) {
  if (n == 8) {
    // Copying into a 64-bit integer tests eight bytes at once without requiring p to be aligned.
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v == 0;
  }
  for (int i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

// The pointers stand at the first pixel of the current row; the kernels advance them by the
// pitches and index within the row. In the opacity kernels a is null and is neither read nor
// stepped.
struct Rows {
  std::uint8_t* d;
  const std::uint8_t* s;
  const std::uint8_t* a;
  int width, height;
};
// The size and the source position come from r, while x and y place only the destination. Pitches
// are in bytes, and bytes is the size of one pixel.
inline Rows Start(std::uint8_t* dstBits, const std::uint8_t* srcBits, const std::uint8_t* srcAlpha, int dstPitch,
                  int srcPitch, int srcAlphaPitch, int x, int y, const RECT& r, int bytes) {
  Rows rows;
  // Widening before the multiplication keeps a large row offset out of int arithmetic on 64-bit
  // builds, and the signed type lets a negative pitch step upwards.
  rows.d = dstBits + std::ptrdiff_t(y) * dstPitch + std::ptrdiff_t(x) * bytes;
  rows.s = srcBits + std::ptrdiff_t(r.top) * srcPitch + std::ptrdiff_t(r.left) * bytes;
  // The plane shares the source coordinates but holds one byte per pixel, so left is not scaled.
  rows.a = srcAlpha ? srcAlpha + std::ptrdiff_t(r.top) * srcAlphaPitch + r.left : nullptr;
  rows.width = r.right - r.left;
  rows.height = r.bottom - r.top;
  return rows;
}

template <int F, bool Prefetch>
void Opacity16(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstPitch, int srcPitch, int x, int y,
               const RECT& r, int h) {
  Rows rows = Start(dstBits, srcBits, nullptr, dstPitch, srcPitch, 0, x, y, r, 2);
  // 255 is widened to 256 so that full opacity reproduces the source: with 255, a field going from
  // 0 to 31 would stop at 7905 >> 8 = 30.
  const int a = h < 255 ? h : 256;
  for (int row = 0; row < rows.height; ++row, rows.d += dstPitch, rows.s += srcPitch) {
    int i = 0;
    for (; i + 4 <= rows.width; i += 4) {
      Ahead<Prefetch>(rows.s + i * 2);
      Ahead<Prefetch>(rows.d + i * 2);
      for (int k = i; k < i + 4; ++k)
        StoreWord(rows.d + k * 2, Lerp16<F>(LoadWord(rows.d + k * 2), LoadWord(rows.s + k * 2), a));
    }
    // Up to three pixels remain. They take h and not a, because 256 does not fit in the byte
    // argument.
    for (; i < rows.width; ++i) BlendPixelOpacity<F, F>(rows.d + i * 2, rows.s + i * 2, std::uint8_t(h));
  }
}

template <bool Prefetch>
void OpacityX8(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstPitch, int srcPitch, int x, int y,
               const RECT& r, int h) {
  Rows rows = Start(dstBits, srcBits, nullptr, dstPitch, srcPitch, 0, x, y, r, 4);
  // w is the destination's share, and LerpByte gets source and destination swapped to match. h =
  // 255 gives w = 0 and the exact source; h = 0 needs 256 to keep the destination exactly. With h
  // = 128, s = 200 and d = 100, w is 127 and the byte becomes 200 + (-12700 >> 8) = 150.
  const int w = h == 0 ? 256 : 255 - h;
  for (int row = 0; row < rows.height; ++row, rows.d += dstPitch, rows.s += srcPitch) {
    int i = 0;
    for (; i + 2 <= rows.width; i += 2) {
      Ahead<Prefetch>(rows.s + i * 4);
      Ahead<Prefetch>(rows.d + i * 4);
      for (int b = i * 4; b < i * 4 + 8; ++b) rows.d[b] = LerpByte(rows.s[b], rows.d[b], w);
    }
    // Groups hold two pixels, so at most one is left.
    if (i < rows.width)
      BlendPixelOpacity<Fmt::X8R8G8B8, Fmt::X8R8G8B8>(rows.d + i * 4, rows.s + i * 4, std::uint8_t(h));
  }
}

template <bool Prefetch>
void OpacityR8(std::uint8_t* dstBits, const std::uint8_t* srcBits, int dstPitch, int srcPitch, int x, int y,
               const RECT& r, int h) {
  Rows rows = Start(dstBits, srcBits, nullptr, dstPitch, srcPitch, 0, x, y, r, 3);
  const int w = h == 0 ? 256 : 255 - h;
  // The row is counted in bytes: a group of eight may end inside a pixel, which does no harm
  // because all channels share one weight.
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
        // The test reads the plane, not the weight. A skipped half keeps its words untouched, bit
        // 15 included, whereas a half with any nonzero plane byte has all four words rewritten,
        // which clears bit 15 in X1R5G5B5 even where the weight is 0.
        if (AllZero(rows.a + half, 4)) continue;
        for (int k = half; k < half + 4; ++k) {
          const int t = SumWeight(rows.a[k], h);
          // Adding 1 to a nonzero weight makes 255 into 256, so a fully opaque pixel takes the
          // source fields exactly; 0 stays 0 and keeps the destination fields.
          StoreWord(rows.d + k * 2, Lerp16<F>(LoadWord(rows.d + k * 2), LoadWord(rows.s + k * 2), t > 0 ? t + 1 : 0));
        }
      }
    }
    // The tail decides by the combined weight: 0 leaves the pixel alone and 255 copies the whole
    // word.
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
// ((256 - t) * d + t * s) >> 8, whose terms are never negative and whose sum never exceeds 16 bits, so two
// pixels are worked at a time in eight unsigned 16-bit lanes, each pixel's weight repeated over its four lanes.
// The weight max(p + h - 255, 0) is the saturating byte difference p - (255 - h).
inline __m128i LerpPair32(__m128i d, __m128i s, __m128i w) {
  // With d = 100, s = 200 and w = 73 the sum is 18300 + 14600 = 32900, and >> 8 gives 128. That
  // sum is above 32767, so the shift must be the logical one; an arithmetic shift would read it as
  // negative.
  const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(256), w);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, inverse), _mm_mullo_epi16(s, w)), 8);
}

// Blends four pixels with the weights in the low four 16-bit lanes; the high four lanes are
// ignored. Neither pointer needs alignment.
inline void LerpQuad32(std::uint8_t* d, const std::uint8_t* s, __m128i weights) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i db = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  const __m128i sb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i doubled = _mm_unpacklo_epi16(weights, weights);  // w0 w0 w1 w1 w2 w2 w3 w3
  const __m128i lo = LerpPair32(_mm_unpacklo_epi8(db, zero), _mm_unpacklo_epi8(sb, zero),
                                _mm_unpacklo_epi32(doubled, doubled));
  const __m128i hi = LerpPair32(_mm_unpackhi_epi8(db, zero), _mm_unpackhi_epi8(sb, zero),
                                _mm_unpackhi_epi32(doubled, doubled));
  // Each lane is already at most 255, so the saturating pack only narrows.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
}

inline void LerpGroup32(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* plane, __m128i threshold) {
  const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(plane));
  // With h = 128 the threshold is 127: a plane byte of 200 gives 73, and one of 100 saturates to 0
  // instead of wrapping.
  const __m128i t = _mm_unpacklo_epi8(_mm_subs_epu8(p, threshold), _mm_setzero_si128());  // eight 16-bit weights
  LerpQuad32(d, s, t);
  // The upper four weights move down to the low lanes, where LerpQuad32 looks for them.
  LerpQuad32(d + 16, s + 16, _mm_unpackhi_epi64(t, t));
}

template <bool Prefetch>
void SrcAlphaX8(std::uint8_t* dstBits, const std::uint8_t* srcBits, const std::uint8_t* srcAlpha, int dstPitch,
                int srcPitch, int srcAlphaPitch, int x, int y, const RECT& r, int h) {
  Rows rows = Start(dstBits, srcBits, srcAlpha, dstPitch, srcPitch, srcAlphaPitch, x, y, r, 4);
  // The cast may yield a negative char, but the unsigned subtraction in LerpGroup32 reads the same
  // bits as 0..255.
  const __m128i threshold = _mm_set1_epi8(static_cast<char>(255 - h));
  for (int row = 0; row < rows.height; ++row, rows.d += dstPitch, rows.s += srcPitch, rows.a += srcAlphaPitch) {
    int i = 0;
    for (; i + 8 <= rows.width; i += 8) {
      Ahead<Prefetch>(rows.s + i * 4);
      Ahead<Prefetch>(rows.d + i * 4);
      Ahead<Prefetch>(rows.a + i);
      if (AllZero(rows.a + i, 8)) continue;
      // A pixel whose plane byte is 0 has the weight 0 and keeps its bytes, so the whole group is computed
      // at once.
      LerpGroup32(rows.d + i * 4, rows.s + i * 4, rows.a + i, threshold);
    }
    for (; i < rows.width; ++i) {
      const int t = SumWeight(rows.a[i], h);
      if (t == 0) continue;
      // Full weight copies the pixel here, while the group above keeps 255 as it is, so there d =
      // 0 and s = 255 end at 254.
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
        // One weight serves the three bytes of a pixel, and 0 writes the same bytes back.
        for (int b = px * 3; b < px * 3 + 3; ++b) rows.d[b] = LerpByte(rows.d[b], rows.s[b], t);
      }
    }
    for (; i < rows.width; ++i) {
      const int t = SumWeight(rows.a[i], h);
      if (t == 0) continue;
      // The tail uses the product table, so BuildBlendTables must have run. Both products round
      // down: s = d = 100 at t = 73 gives 28 + 71 = 99, where the group loop keeps 100. The sum
      // cannot exceed 255.
      for (int b = i * 3; b < i * 3 + 3; ++b)
        rows.d[b] = t == 255 ? rows.s[b] : std::uint8_t(BlendProduct(t, rows.s[b]) + BlendProduct(255 - t, rows.d[b]));
    }
  }
}

}  // namespace

// F only forms the function names; the kernels come from the other two arguments, which must be
// templates taking the single Prefetch flag.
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
// These wrappers fix the format of the 16-bit kernels, leaving the one bool parameter the macro
// passes.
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

// The format token must match the one declared in the header, since it is pasted into the names.
ORVANE_G2D_DEFINE_MMX(X1R5G5B5, Opacity555, SrcAlpha555)
ORVANE_G2D_DEFINE_MMX(R5G6B5, Opacity565, SrcAlpha565)
ORVANE_G2D_DEFINE_MMX(R8G8B8, OpacityR8, SrcAlphaR8)
ORVANE_G2D_DEFINE_MMX(X8R8G8B8, OpacityX8, SrcAlphaX8)
#undef ORVANE_G2D_DEFINE_MMX

}  // namespace VaduZiriZOV4er::Base::Graphics::Graphics2D
