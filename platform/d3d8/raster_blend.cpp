// Blending and the store into the target: the generic blend per channel, the alpha test, the blends of runs of
// 32-bit pixels (SRCALPHA/INVSRCALPHA and the pairs with ONE or ZERO) at every vector width, and the stores chosen
// per target format and blend.
#include "platform/d3d8/raster_draw.h"

#include <functional>
#include <iterator>
#include <type_traits>

namespace platform::d3d8::raster {

namespace {

// The blend factor of every channel at once (one byte per channel, as the pixels): the colour factors apply
// their alpha form to the alpha channel by themselves (SRCCOLOR is the source alpha there, and so on).
std::uint32_t Factors(DWORD f, std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t sa = src >> 24, da = dst >> 24;
  switch (f) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 0xFFFFFFFFu;
    case D3DBLEND_SRCCOLOR: return src;
    case D3DBLEND_INVSRCCOLOR: return ~src;
    case D3DBLEND_SRCALPHA: return sa * 0x01010101u;
    case D3DBLEND_INVSRCALPHA: return (255 - sa) * 0x01010101u;
    case D3DBLEND_DESTALPHA: return da * 0x01010101u;
    case D3DBLEND_INVDESTALPHA: return (255 - da) * 0x01010101u;
    case D3DBLEND_DESTCOLOR: return dst;
    case D3DBLEND_INVDESTCOLOR: return ~dst;
    case D3DBLEND_SRCALPHASAT: return 0xFF000000u | std::min(sa, 255 - da) * 0x00010101u;
    default: return 0xFFFFFFFFu;
  }
}

// out = round((src·fs + dst·fd) / 255) per channel (or the other blend operations), clamped to 0..255.
std::uint32_t Blend(const BlendInfo& b, std::uint32_t src, std::uint32_t dst) {
  if (!b.enabled) return src;
  DWORD fsrc = b.src, fdst = b.dest;
  if (fsrc == D3DBLEND_BOTHSRCALPHA) {
    fsrc = D3DBLEND_SRCALPHA;
    fdst = D3DBLEND_INVSRCALPHA;
  } else if (fsrc == D3DBLEND_BOTHINVSRCALPHA) {
    fsrc = D3DBLEND_INVSRCALPHA;
    fdst = D3DBLEND_SRCALPHA;
  }
  const std::uint32_t fs = Factors(fsrc, src, dst), fd = Factors(fdst, src, dst);
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t sc = Ch(src, shift), dc = Ch(dst, shift);
    const std::int32_t ps = static_cast<std::int32_t>(sc * Ch(fs, shift));
    const std::int32_t pd = static_cast<std::int32_t>(dc * Ch(fd, shift));
    std::int32_t v;
    switch (b.op) {
      case D3DBLENDOP_SUBTRACT: v = ps - pd; break;
      case D3DBLENDOP_REVSUBTRACT: v = pd - ps; break;
      case D3DBLENDOP_MIN: v = static_cast<std::int32_t>(std::min(sc, dc) * 255); break;
      case D3DBLENDOP_MAX: v = static_cast<std::int32_t>(std::max(sc, dc) * 255); break;
      default: v = ps + pd; break;
    }
    out |= (v <= 0 ? 0u : std::min<std::uint32_t>(255, (static_cast<std::uint32_t>(v) + 127) / 255)) << shift;
  }
  return out;
}

bool AlphaPasses(DWORD func, std::uint32_t a, std::uint32_t ref) {
  switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return a < ref;
    case D3DCMP_EQUAL: return a == ref;
    case D3DCMP_LESSEQUAL: return a <= ref;
    case D3DCMP_GREATER: return a > ref;
    case D3DCMP_NOTEQUAL: return a != ref;
    case D3DCMP_GREATEREQUAL: return a >= ref;
    default: return true;
  }
}

// SRCALPHA/INVSRCALPHA of one pixel: out = round((s·a + d·(255 − a)) / 255) per channel, the same arithmetic
// as Blend. Alpha 0 and 255 come out of it exactly (dst and src), so no branch is needed.
inline std::uint32_t BlendOne(std::uint32_t s, std::uint32_t d) {
  const std::uint32_t a = s >> 24;
  const std::uint32_t ia = 255 - a;
  // Two channels per 32-bit word; each lane's sum stays below 65536, and (t + (t >> 8)) >> 8 with
  // t = sum + 128 rounds to nearest.
  std::uint32_t rb = (s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t ag = ((s >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

#ifdef ORVANE_VECTOR_SPANS
using U8x8 = std::uint8_t __attribute__((vector_size(8)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using U32x2 = std::uint32_t __attribute__((vector_size(8)));
using U32x4 = std::uint32_t __attribute__((vector_size(16)));

// BlendOne for two pixels at once in eight 16-bit lanes (GCC vector extensions: plain SIMD on any target with
// 128-bit vectors).
inline U32x2 BlendTwo(U32x2 s32, U32x2 d32) {
  U8x8 s8, d8;
  std::memcpy(&s8, &s32, 8);
  std::memcpy(&d8, &d32, 8);
  const U16x8 s = __builtin_convertvector(s8, U16x8);
  const U16x8 d = __builtin_convertvector(d8, U16x8);
  const U16x8 a = __builtin_shuffle(s, U16x8{3, 3, 3, 3, 7, 7, 7, 7});
  U16x8 t = s * a + d * (255 - a) + 128;
  t = (t + (t >> 8)) >> 8;
  const U8x8 r = __builtin_convertvector(t, U8x8);
  U32x2 out;
  std::memcpy(&out, &r, 8);
  return out;
}

// Four pixels: skipped when all four are transparent, copied when all are opaque, blended otherwise (the
// same results every way). `any` and `all` are the OR and the AND of the four source pixels.
inline void BlendFour(U32x4 s, std::uint32_t any, std::uint32_t all, std::uint32_t* dst, std::uint32_t fill) {
  const U32x4 fill4 = {fill, fill, fill, fill};
  if ((any >> 24) == 0) {
    if (fill) {
      U32x4 d;
      std::memcpy(&d, dst, 16);
      d |= fill4;
      std::memcpy(dst, &d, 16);
    }
    return;
  }
  if ((all >> 24) == 255) {
    s |= fill4;
    std::memcpy(dst, &s, 16);
    return;
  }
  U32x4 d;
  std::memcpy(&d, dst, 16);
  d |= fill4;
  U32x2 sp[2], dp[2];
  std::memcpy(sp, &s, 16);
  std::memcpy(dp, &d, 16);
  U32x2 out[2] = {BlendTwo(sp[0], dp[0]) | U32x2{fill, fill}, BlendTwo(sp[1], dp[1]) | U32x2{fill, fill}};
  std::memcpy(dst, out, 16);
}
#endif

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
#define ORVANE_AVX2 __attribute__((target("avx2")))
#define ORVANE_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
// The byte and 16-bit lane operations of the blends at two widths: AVX2 (eight pixels a step) and AVX-512
// (sixteen). Both work within 128-bit lanes alike, so one loop serves both with the same results.
struct Lanes256 {
  using V = __m256i;
  static constexpr int kPixels = 8;
  ORVANE_AVX2 static V Load(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
  ORVANE_AVX2 static void Store(std::uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
  ORVANE_AVX2 static V Mask(int m) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(m), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  }
  // The first m < kPixels pixels (the others read as zeros, and are not written).
  ORVANE_AVX2 static V LoadPart(const std::uint32_t* p, int m) {
    return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), Mask(m));
  }
  ORVANE_AVX2 static void StorePart(std::uint32_t* p, int m, V v) {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), Mask(m), v);
  }
  ORVANE_AVX2 static V Zero() { return _mm256_setzero_si256(); }
  ORVANE_AVX2 static V Set32(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
  ORVANE_AVX2 static V Set16(std::uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  ORVANE_AVX2 static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
  ORVANE_AVX2 static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
  ORVANE_AVX2 static V PackUs16(V a, V b) { return _mm256_packus_epi16(a, b); }
  ORVANE_AVX2 static V AddsU8(V a, V b) { return _mm256_adds_epu8(a, b); }
  ORVANE_AVX2 static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  ORVANE_AVX2 static V And(V a, V b) { return _mm256_and_si256(a, b); }
  ORVANE_AVX2 static bool AllZero(V a) { return _mm256_testz_si256(a, a); }
  ORVANE_AVX2 static bool AllEqual32(V a, V b) { return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1; }
  ORVANE_AVX2 static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
  ORVANE_AVX2 static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
  ORVANE_AVX2 static V MulLo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
  ORVANE_AVX2 static V MulHiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  // Each pixel's alpha word in its four words (the pixels widened to 16-bit lanes).
  ORVANE_AVX2 static V AlphaWords(V w) {
    return _mm256_shuffle_epi8(w, _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7,
                                                   6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
  }
};

struct Lanes512 {
  using V = __m512i;
  static constexpr int kPixels = 16;
  ORVANE_AVX512 static V Load(const std::uint32_t* p) { return _mm512_loadu_si512(p); }
  ORVANE_AVX512 static void Store(std::uint32_t* p, V v) { _mm512_storeu_si512(p, v); }
  ORVANE_AVX512 static V LoadPart(const std::uint32_t* p, int m) {
    return _mm512_maskz_loadu_epi32(static_cast<__mmask16>((1u << m) - 1), p);
  }
  ORVANE_AVX512 static void StorePart(std::uint32_t* p, int m, V v) {
    _mm512_mask_storeu_epi32(p, static_cast<__mmask16>((1u << m) - 1), v);
  }
  ORVANE_AVX512 static V Zero() { return _mm512_setzero_si512(); }
  ORVANE_AVX512 static V Set32(std::uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
  ORVANE_AVX512 static V Set16(std::uint16_t v) { return _mm512_set1_epi16(static_cast<short>(v)); }
  ORVANE_AVX512 static V UnpackLo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
  ORVANE_AVX512 static V UnpackHi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
  ORVANE_AVX512 static V PackUs16(V a, V b) { return _mm512_packus_epi16(a, b); }
  ORVANE_AVX512 static V AddsU8(V a, V b) { return _mm512_adds_epu8(a, b); }
  ORVANE_AVX512 static V Or(V a, V b) { return _mm512_or_si512(a, b); }
  ORVANE_AVX512 static V And(V a, V b) { return _mm512_and_si512(a, b); }
  ORVANE_AVX512 static bool AllZero(V a) { return _mm512_test_epi32_mask(a, a) == 0; }
  ORVANE_AVX512 static bool AllEqual32(V a, V b) { return _mm512_cmpeq_epi32_mask(a, b) == 0xFFFF; }
  ORVANE_AVX512 static V Add16(V a, V b) { return _mm512_add_epi16(a, b); }
  ORVANE_AVX512 static V Sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
  ORVANE_AVX512 static V MulLo16(V a, V b) { return _mm512_mullo_epi16(a, b); }
  ORVANE_AVX512 static V MulHiU16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
  ORVANE_AVX512 static V AlphaWords(V w) {
    return _mm512_shuffle_epi8(w, _mm512_set4_epi32(0x0F0E0F0E, 0x0F0E0F0E, 0x07060706, 0x07060706));
  }
};

// The templates below take and return vectors without a target of their own: they are always inlined into the
// AVX2 and AVX-512 functions, so no call passes a vector in a register set it lacks. (Templates are checked
// where they are instantiated, at the end of the file, so the warning stays off from here on.)
#pragma GCC diagnostic ignored "-Wpsabi"
// round(x / 255) in 16-bit lanes for x up to 65025, as Mul255w: with t = x + 128, (t + (t >> 8)) >> 8 is
// floor((t + floor(t / 256)) / 256), which equals floor((256·t + t) / 65536) = (t·257) >> 16 (adding the
// fraction t / 256 − floor(t / 256) < 1 to an integer never carries it past the next multiple of 256): the high
// half of one unsigned multiplication.
template <class L>
[[gnu::always_inline]] inline typename L::V Div255Lanes(typename L::V x) {
  return L::MulHiU16(L::Add16(x, L::Set16(128)), L::Set16(257));
}

// round((s·a + d·(255 − a)) / 255) in 16-bit lanes, a taken from each pixel's alpha word.
template <class L>
[[gnu::always_inline]] inline typename L::V OverWords(typename L::V sw, typename L::V dw) {
  const typename L::V a = L::AlphaWords(sw);
  return Div255Lanes<L>(L::Add16(L::MulLo16(sw, a), L::MulLo16(dw, L::Sub16(L::Set16(255), a))));
}

// The same arithmetic as BlendOne, a vector of pixels at once: their bytes widened to 16-bit lanes in two halves
// (the unpacks and the pack work within each 128-bit lane, so the pack puts the pixels back in order).
template <class L>
[[gnu::always_inline]] inline typename L::V BlendOverStep(typename L::V s, typename L::V d, typename L::V fills) {
  const typename L::V zero = L::Zero();
  d = L::Or(d, fills);
  const typename L::V lo = OverWords<L>(L::UnpackLo8(s, zero), L::UnpackLo8(d, zero));
  const typename L::V hi = OverWords<L>(L::UnpackHi8(s, zero), L::UnpackHi8(d, zero));
  return L::Or(L::PackUs16(lo, hi), fills);
}

// BlendOverStep over a run: a vector of transparent pixels leaves the target as it is, one of opaque pixels is
// copied (the arithmetic gives the same values in both cases); the last pixels go through masked loads and
// stores.
template <class L>
[[gnu::always_inline]] inline void BlendSrcAlphaLanes(const std::uint32_t* src, std::uint32_t* dst, int n,
                                                      std::uint32_t fill) {
  using V = typename L::V;
  const V fills = L::Set32(fill), alphaBytes = L::Set32(0xFF000000u);
  int i = 0;
  for (; i + L::kPixels <= n; i += L::kPixels) {
    // The pixels 512 bytes on, while these are blended.
    _mm_prefetch(reinterpret_cast<const char*>(src + i) + 512, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(dst + i) + 512, _MM_HINT_T0);
    const V s = L::Load(src + i);
    const V alphas = L::And(s, alphaBytes);
    if (L::AllZero(alphas)) {
      if (fill) L::Store(dst + i, L::Or(L::Load(dst + i), fills));
      continue;
    }
    if (L::AllEqual32(alphas, alphaBytes)) {
      L::Store(dst + i, L::Or(s, fills));
      continue;
    }
    L::Store(dst + i, BlendOverStep<L>(s, L::Load(dst + i), fills));
  }
  if (i < n)
    L::StorePart(dst + i, n - i, BlendOverStep<L>(L::LoadPart(src + i, n - i), L::LoadPart(dst + i, n - i), fills));
}

ORVANE_AVX2 void BlendSrcAlphaWide(const std::uint32_t* src, std::uint32_t* dst, int n, std::uint32_t fill) {
  BlendSrcAlphaLanes<Lanes256>(src, dst, n, fill);
}

ORVANE_AVX512 void BlendSrcAlphaWidest(const std::uint32_t* src, std::uint32_t* dst, int n, std::uint32_t fill) {
  BlendSrcAlphaLanes<Lanes512>(src, dst, n, fill);
}
#endif

// A block of A8R8G8B8 words is also 4·n bytes, one per channel, so a blend that treats every channel alike runs
// as one loop over bytes that the compiler vectorises, with exactly what Blend gives channel by channel (tests
// compare them with the generic routine).
//
// Blend factors a byte-wise blend can take (the colour factors are their alpha forms on the alpha byte).
enum class Factor { Zero, One, SrcColor, SrcAlpha, DestColor, InvDestColor };

template <Factor kF>
inline std::uint16_t FactorByte(std::uint16_t s, std::uint16_t d, std::uint16_t sa) {
  if constexpr (kF == Factor::SrcColor) return s;
  if constexpr (kF == Factor::SrcAlpha) return sa;
  if constexpr (kF == Factor::DestColor) return d;
  if constexpr (kF == Factor::InvDestColor) return static_cast<std::uint16_t>(255 - d);
  return 0;
}

// One side's share round(v·f / 255), where the other side's share is a whole value (ONE or ZERO), so the two
// add up to round((s·fs + d·fd) / 255) exactly.
template <Factor kF>
inline std::uint16_t Share(std::uint16_t v, std::uint16_t s, std::uint16_t d, std::uint16_t sa) {
  if constexpr (kF == Factor::Zero) return 0;
  if constexpr (kF == Factor::One) return v;
  return Mul255w(static_cast<std::uint16_t>(v * static_cast<std::uint16_t>(FactorByte<kF>(s, d, sa))));
}

template <Factor kSrc, Factor kDst>
[[gnu::always_inline]] inline void BlendPairBody(const std::uint8_t* __restrict s8, const std::uint8_t* __restrict a8,
                                                 std::uint8_t* __restrict d8, int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint16_t s = s8[i], d = d8[i], sa = a8 ? a8[i] : 0;
    const std::uint16_t t = static_cast<std::uint16_t>(Share<kSrc>(s, s, d, sa) + Share<kDst>(d, s, d, sa));
    d8[i] = static_cast<std::uint8_t>(t < 255 ? t : 255);
  }
}

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
// Share's round(v·f / 255) in 16-bit lanes for a factor other than ONE and ZERO.
template <class L, Factor kF>
[[gnu::always_inline]] inline typename L::V ShareLanes(typename L::V v, typename L::V s, typename L::V d) {
  typename L::V f;
  if constexpr (kF == Factor::SrcColor) f = s;
  if constexpr (kF == Factor::SrcAlpha) f = L::AlphaWords(s);
  if constexpr (kF == Factor::DestColor) f = d;
  if constexpr (kF == Factor::InvDestColor) f = L::Sub16(L::Set16(255), d);
  return Div255Lanes<L>(L::MulLo16(v, f));
}

// The same arithmetic as BlendPairBody, a vector of pixels at once: the share of the side whose factor is
// neither ONE nor ZERO in 16-bit lanes, packed to bytes, and the other side's bytes (ONE) added with
// saturation, which is the clamp to 255; `fills` is ORed into the result.
template <class L, Factor kSrc, Factor kDst>
[[gnu::always_inline]] inline typename L::V BlendPairStep(typename L::V s, typename L::V d, typename L::V fills) {
  using V = typename L::V;
  constexpr bool kSrcTrivial = kSrc == Factor::Zero || kSrc == Factor::One;
  constexpr bool kDstTrivial = kDst == Factor::Zero || kDst == Factor::One;
  const V zero = L::Zero();
  V r;
  if constexpr (kSrcTrivial && kDstTrivial) {
    r = kSrc == Factor::One ? s : zero;
    if constexpr (kDst == Factor::One) r = L::AddsU8(r, d);
  } else {
    // The unpacks and the pack work within each 128-bit lane, so the pixels come back in order.
    const V sl = L::UnpackLo8(s, zero), sh = L::UnpackHi8(s, zero);
    const V dl = L::UnpackLo8(d, zero), dh = L::UnpackHi8(d, zero);
    if constexpr (!kSrcTrivial) {
      r = L::PackUs16(ShareLanes<L, kSrc>(sl, sl, dl), ShareLanes<L, kSrc>(sh, sh, dh));
      if constexpr (kDst == Factor::One) r = L::AddsU8(r, d);
    } else {
      r = L::PackUs16(ShareLanes<L, kDst>(dl, sl, dl), ShareLanes<L, kDst>(dh, sh, dh));
      if constexpr (kSrc == Factor::One) r = L::AddsU8(r, s);
    }
  }
  return L::Or(r, fills);
}

// BlendPairStep over a run; the last pixels through masked loads and stores.
template <class L, Factor kSrc, Factor kDst>
[[gnu::always_inline]] inline void BlendPairLanes(const std::uint32_t* src, std::uint32_t* dst, int n,
                                                  std::uint32_t fill) {
  const typename L::V fills = L::Set32(fill);
  int i = 0;
  for (; i + L::kPixels <= n; i += L::kPixels) {
    // The pixels 512 bytes on, while these are blended.
    _mm_prefetch(reinterpret_cast<const char*>(src + i) + 512, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(dst + i) + 512, _MM_HINT_T0);
    L::Store(dst + i, BlendPairStep<L, kSrc, kDst>(L::Load(src + i), L::Load(dst + i), fills));
  }
  if (i < n)
    L::StorePart(dst + i, n - i,
                 BlendPairStep<L, kSrc, kDst>(L::LoadPart(src + i, n - i), L::LoadPart(dst + i, n - i), fills));
}

template <Factor kSrc, Factor kDst>
ORVANE_AVX2 void BlendPairWide(const std::uint32_t* src, std::uint32_t* dst, int n, std::uint32_t fill) {
  BlendPairLanes<Lanes256, kSrc, kDst>(src, dst, n, fill);
}

template <Factor kSrc, Factor kDst>
ORVANE_AVX512 void BlendPairWidest(const std::uint32_t* src, std::uint32_t* dst, int n, std::uint32_t fill) {
  BlendPairLanes<Lanes512, kSrc, kDst>(src, dst, n, fill);
}
#endif

// dst = blend(src, dst) | fill over n pixels for a pair of factors of which one is ONE or ZERO.
template <Factor kSrc, Factor kDst>
void BlendPairBytes(const std::uint32_t* __restrict src, std::uint32_t* __restrict dst, int n, std::uint32_t fill) {
  static_assert(kSrc == Factor::Zero || kSrc == Factor::One || kDst == Factor::Zero || kDst == Factor::One);
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (HasWidestVectors()) return BlendPairWidest<kSrc, kDst>(src, dst, n, fill);
  if (HasWideVectors()) return BlendPairWide<kSrc, kDst>(src, dst, n, fill);
#endif
  for (int at = 0; at < n; at += kBlock) {  // runs of any length, a block at a time
    const int m = std::min(kBlock, n - at);
    std::uint32_t alpha[kBlock];
    constexpr bool kAlpha = kSrc == Factor::SrcAlpha || kDst == Factor::SrcAlpha;
    if constexpr (kAlpha)
      for (int i = 0; i < m; ++i) alpha[i] = (src[at + i] >> 24) * 0x01010101u;
    const auto* s8 = reinterpret_cast<const std::uint8_t*>(src + at);
    const auto* a8 = kAlpha ? reinterpret_cast<const std::uint8_t*>(alpha) : nullptr;
    auto* d8 = reinterpret_cast<std::uint8_t*>(dst + at);
    BlendPairBody<kSrc, kDst>(s8, a8, d8, 4 * m);
    if (fill)
      for (int i = 0; i < m; ++i) dst[at + i] |= fill;
  }
}

// The blends of the specialised store: none (or ONE/ZERO), SRCALPHA/INVSRCALPHA, and the pairs below.
struct CopyBlend {
  static void Apply(const std::uint32_t* src, std::uint32_t* dst, int n) { std::memcpy(dst, src, 4 * n); }
};

struct OverBlend {
  static void Apply(const std::uint32_t* src, std::uint32_t* dst, int n);
};

template <Factor kSrc, Factor kDst>
struct PairBlend {
  static void Apply(const std::uint32_t* src, std::uint32_t* dst, int n, std::uint32_t fill = 0) {
    BlendPairBytes<kSrc, kDst>(src, dst, n, fill);
  }
};

// Render-target pixels: read as A8R8G8B8 (alpha 255 without an alpha channel) and written back, with the
// rules of DecodePixel and EncodePixel (bit replication in, rounding to nearest out, unused bits as ones).
template <D3DFORMAT kFormat>
struct TargetPixel {
  using Word = std::uint32_t;
  static constexpr std::uint32_t kFill = kFormat == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
  static std::uint32_t Load(Word v) { return v | kFill; }
  static Word Save(std::uint32_t argb) { return argb | kFill; }
};

template <int kRed, int kGreen, std::uint16_t kUnused>  // 5-bit red and blue around kGreen bits of green
struct NarrowPixel {
  using Word = std::uint16_t;
  static constexpr std::uint32_t kFill = 0;
  static constexpr int kGreenMax = (1 << kGreen) - 1;
  static std::uint32_t Load(Word v) {
    const std::uint32_t r = (v >> (kGreen + 5)) & 31, g = (v >> 5) & kGreenMax, b = v & 31;
    const std::uint32_t gw = kGreen == 6 ? (g << 2) | (g >> 4) : (g << 3) | (g >> 2);
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (gw << 8) | ((b << 3) | (b >> 2));
  }
  static Word Save(std::uint32_t argb) {
    const std::uint32_t r = (((argb >> 16) & 0xFF) * 31 + 127) / 255;
    const std::uint32_t g = (((argb >> 8) & 0xFF) * kGreenMax + 127) / 255;
    const std::uint32_t b = ((argb & 0xFF) * 31 + 127) / 255;
    return static_cast<Word>(kUnused | (r << (kGreen + 5)) | (g << 5) | b);
  }
};

template <>
struct TargetPixel<D3DFMT_R5G6B5> : NarrowPixel<5, 6, 0> {};
template <>
struct TargetPixel<D3DFMT_X1R5G5B5> : NarrowPixel<5, 5, 0x8000> {};

void OverBlend::Apply(const std::uint32_t* src, std::uint32_t* dst, int n) { BlendSrcAlpha(src, dst, n, 0); }

// p[i] = v over n pixels (a fill), or p[i] = ~(p[i] | v) | v (an inversion keeping the bits of v set), four
// at a time.
template <bool kInvert>
void FillOrInvert(std::uint32_t* p, int n, std::uint32_t v) {
  int i = 0;
#ifdef ORVANE_VECTOR_SPANS
  for (; i + 4 <= n; i += 4) {
    U32x4 x = {v, v, v, v};
    if constexpr (kInvert) {
      std::memcpy(&x, p + i, 16);
      x = ~(x | v) | v;
    }
    std::memcpy(p + i, &x, 16);
  }
#endif
  for (; i < n; ++i) p[i] = kInvert ? ~(p[i] | v) | v : v;
}

}  // namespace

// SRCALPHA/INVSRCALPHA over a run of 32-bit pixels. `fill` is ORed into the destination before and the result
// after (0xFF000000 for targets without alpha).
void BlendSrcAlpha(const std::uint32_t* src, std::uint32_t* dst, int n, std::uint32_t fill) {
  int i = 0;
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  // A run shorter than the widest vector (the narrow columns of a wave) goes to the narrower forms: a masked
  // vector of mostly unused lanes costs more than it saves. The results are the same at every width.
  if (n >= Lanes512::kPixels && HasWidestVectors()) return BlendSrcAlphaWidest(src, dst, n, fill);
  if (n >= Lanes256::kPixels && HasWideVectors()) return BlendSrcAlphaWide(src, dst, n, fill);
#endif
#ifdef ORVANE_VECTOR_SPANS
  for (; i + 4 <= n; i += 4) {
    U32x4 s;
    std::memcpy(&s, src + i, 16);
    BlendFour(s, src[i] | src[i + 1] | src[i + 2] | src[i + 3], src[i] & src[i + 1] & src[i + 2] & src[i + 3],
              dst + i, fill);
  }
#endif
  for (; i < n; ++i) dst[i] = BlendOne(src[i], dst[i] | fill) | fill;
}

// The store: by target format and blend (write masks and other blends go through the generic store).
void Draw::ChooseStore() {
  if (blend_.writeMask != 0xF) return;
  int kind;  // 0 copy, 1 SRCALPHA/INVSRCALPHA, then the pairs
  const DWORD src = blend_.src, dst = blend_.dest;
  if (!blend_.enabled) {
    kind = 0;
  } else if (blend_.op != D3DBLENDOP_ADD) {
    return;
  } else {
    static constexpr DWORD kPairs[][2] = {{D3DBLEND_ONE, D3DBLEND_ZERO},       {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                          {D3DBLEND_SRCCOLOR, D3DBLEND_ONE},    {D3DBLEND_SRCALPHA, D3DBLEND_ZERO},
                                          {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO}, {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
                                          {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},   {D3DBLEND_ONE, D3DBLEND_ONE},
                                          {D3DBLEND_SRCALPHA, D3DBLEND_ONE}};
    kind = -1;
    for (int k = 0; k < static_cast<int>(std::size(kPairs)); ++k)
      if (kPairs[k][0] == src && kPairs[k][1] == dst) kind = k;
    if (kind < 0) return;
  }
  int format;
  switch (target_.format) {
    case D3DFMT_A8R8G8B8: format = 0; break;
    case D3DFMT_X8R8G8B8: format = 1; break;
    case D3DFMT_R5G6B5: format = 2; break;
    case D3DFMT_X1R5G5B5: format = 3; break;
    default: return;
  }
  using F = Factor;
#define ORVANE_STORES(T)                                                                                        \
  {&Draw::StoreFast<T, CopyBlend>, &Draw::StoreFast<T, OverBlend>,                                             \
   &Draw::StoreFast<T, PairBlend<F::SrcColor, F::One>>, &Draw::StoreFast<T, PairBlend<F::SrcAlpha, F::Zero>>,   \
   &Draw::StoreFast<T, PairBlend<F::InvDestColor, F::Zero>>, &Draw::StoreFast<T, PairBlend<F::DestColor, F::Zero>>, \
   &Draw::StoreFast<T, PairBlend<F::Zero, F::SrcColor>>, &Draw::StoreFast<T, PairBlend<F::One, F::One>>,         \
   &Draw::StoreFast<T, PairBlend<F::SrcAlpha, F::One>>}
  static const StoreFn table[4][9] = {ORVANE_STORES(D3DFMT_A8R8G8B8), ORVANE_STORES(D3DFMT_X8R8G8B8),
                                      ORVANE_STORES(D3DFMT_R5G6B5), ORVANE_STORES(D3DFMT_X1R5G5B5)};
#undef ORVANE_STORES
  store_ = table[format][kind];
  longStores_ = format <= 1 && !alphaTest_;
  overStore_ = kind == 1 && !alphaTest_;
}

// Writes n pixels through the blend and the write mask; pixels that fail the alpha test are left as they are.
void Draw::Store(int y, int x, int n, const std::uint32_t* colour) {
  bool pass[kBlock];
  const bool* mask = nullptr;
  if (alphaTest_) {
    for (int i = 0; i < n; ++i) pass[i] = AlphaPasses(alphaFunc_, colour[i] >> 24, alphaRef_);
    mask = pass;
  }
  const int bpp = BytesPerPixel(target_.format);
  std::uint8_t* row = target_.Row(static_cast<std::uint32_t>(y)) + static_cast<std::size_t>(x) * bpp;
  const std::uint32_t keep = ((blend_.writeMask & 1) ? 0 : 0x00FF0000u) | ((blend_.writeMask & 2) ? 0 : 0x0000FF00u) |
                             ((blend_.writeMask & 4) ? 0 : 0x000000FFu) | ((blend_.writeMask & 8) ? 0 : 0xFF000000u);
  if (bpp == 4) {
    // 32-bit targets: the pixel is the value; X8R8G8B8 reads alpha 255 and keeps its unused byte at ones.
    auto* px = reinterpret_cast<std::uint32_t*>(row);
    const std::uint32_t fill = target_.format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    for (int i = 0; i < n; ++i) {
      if (mask && !mask[i]) continue;
      const std::uint32_t dst = px[i] | fill;
      const std::uint32_t out = Blend(blend_, colour[i], dst);
      px[i] = (out & ~keep) | (dst & keep) | fill;
    }
    return;
  }
  for (int i = 0; i < n; ++i, row += bpp) {
    if (mask && !mask[i]) continue;
    const std::uint32_t dst = DecodePixel(target_.format, row);
    std::uint32_t out = Blend(blend_, colour[i], dst);
    out = (out & ~keep) | (dst & keep);
    EncodePixel(target_.format, row, out);
  }
}

// A triangle whose stages read no texture and whose colours are constant has one colour: fill or blend it.
void Draw::ConstantBlock(int y, int x, int n) {
  std::uint32_t colour[kBlock];
  const D3DFORMAT f = target_.format;
  const bool wide = f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8;
  if (wide && !alphaTest_ && blend_.writeMask == 0xF) {
    std::uint32_t* row = reinterpret_cast<std::uint32_t*>(target_.Row(static_cast<std::uint32_t>(y))) + x;
    const std::uint32_t fill = f == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    const bool replace = !blend_.enabled || (blend_.src == D3DBLEND_ONE && blend_.dest == D3DBLEND_ZERO &&
                                             blend_.op == D3DBLENDOP_ADD);
    if (replace) {
      FillOrInvert<false>(row, n, constantColour_ | fill);
      return;
    }
    if (blend_.src == D3DBLEND_SRCALPHA && blend_.dest == D3DBLEND_INVSRCALPHA && blend_.op == D3DBLENDOP_ADD) {
      FillOrInvert<false>(colour, n, constantColour_);
      BlendSrcAlpha(colour, row, n, fill);
      return;
    }
    // INVDESTCOLOR/ZERO with white (the inversion): round(255·(255 − d) / 255) = 255 − d in every channel.
    if (constantColour_ == 0xFFFFFFFFu && blend_.enabled && blend_.src == D3DBLEND_INVDESTCOLOR &&
        blend_.dest == D3DBLEND_ZERO && blend_.op == D3DBLENDOP_ADD) {
      FillOrInvert<true>(row, n, fill);
      return;
    }
  }
  FillOrInvert<false>(colour, n, constantColour_);
  (this->*store_)(y, x, n, colour);
}

// The specialised store: the target's pixels of the block read as A8R8G8B8, blended, written back where the
// alpha test passes. Without the alpha test, 32-bit targets copy or blend SRCALPHA in place.
template <D3DFORMAT kFormat, class Blender>
void Draw::StoreFast(int y, int x, int n, const std::uint32_t* colour) {
  using Px = TargetPixel<kFormat>;
  using Word = typename Px::Word;
  Word* row = reinterpret_cast<Word*>(target_.Row(static_cast<std::uint32_t>(y))) + x;
  if constexpr (sizeof(Word) == 4) {
    if (!alphaTest_ && std::is_same_v<Blender, CopyBlend>) {
      for (int i = 0; i < n; ++i) row[i] = colour[i] | Px::kFill;
      return;
    }
    if (!alphaTest_ && std::is_same_v<Blender, OverBlend>) {
      BlendSrcAlpha(colour, row, n, Px::kFill);
      return;
    }
    if constexpr (!std::is_same_v<Blender, CopyBlend> && !std::is_same_v<Blender, OverBlend>) {
      if (!alphaTest_) {
        // In place: the pair blends work channel by channel, so the target's alpha byte (ones in X8R8G8B8)
        // affects only the alpha result, which X8R8G8B8 then sets to ones again.
        Blender::Apply(colour, row, n, Px::kFill);
        return;
      }
    }
  }
  std::uint32_t out[kBlock];
  for (int i = 0; i < n; ++i) out[i] = Px::Load(row[i]);
  Blender::Apply(colour, out, n);
  if (!alphaTest_) {
    for (int i = 0; i < n; ++i) row[i] = Px::Save(out[i]);
    return;
  }
  bool pass[kBlock];
  AlphaTest(colour, n, pass);
  for (int i = 0; i < n; ++i) row[i] = pass[i] ? Px::Save(out[i]) : row[i];
}

// The alpha test of a block, the comparison chosen once for the block.
void Draw::AlphaTest(const std::uint32_t* colour, int n, bool* pass) const {
  const std::uint32_t ref = alphaRef_;
  auto each = [&](auto compare) {
    for (int i = 0; i < n; ++i) pass[i] = compare(colour[i] >> 24, ref);
  };
  switch (alphaFunc_) {
    case D3DCMP_NEVER: std::fill(pass, pass + n, false); break;
    case D3DCMP_LESS: each(std::less<>()); break;
    case D3DCMP_EQUAL: each(std::equal_to<>()); break;
    case D3DCMP_LESSEQUAL: each(std::less_equal<>()); break;
    case D3DCMP_GREATER: each(std::greater<>()); break;
    case D3DCMP_NOTEQUAL: each(std::not_equal_to<>()); break;
    case D3DCMP_GREATEREQUAL: each(std::greater_equal<>()); break;
    default: std::fill(pass, pass + n, true); break;
  }
}

}  // namespace platform::d3d8::raster

namespace platform::d3d8 {

void FillImage(Image& image, const RECT& rect, std::uint32_t argb) {
  const int bpp = BytesPerPixel(image.format);
  if (bpp == 0) return;
  std::uint8_t pixel[4] = {};
  EncodePixel(image.format, pixel, argb);
  // Whole words for 32- and 16-bit pixels (the common clears), byte groups otherwise.
  auto fill = [&](auto word) {
    std::memcpy(&word, pixel, sizeof word);
    for (LONG y = rect.top; y < rect.bottom; ++y) {
      auto* p = reinterpret_cast<decltype(word)*>(image.Row(static_cast<std::uint32_t>(y))) + rect.left;
      std::fill(p, p + (rect.right - rect.left), word);
    }
  };
  if (bpp == 4) return fill(std::uint32_t{});
  if (bpp == 2) return fill(std::uint16_t{});
  for (LONG y = rect.top; y < rect.bottom; ++y) {
    std::uint8_t* p = image.Row(static_cast<std::uint32_t>(y)) + static_cast<std::size_t>(rect.left) * bpp;
    for (LONG x = rect.left; x < rect.right; ++x, p += bpp) std::memcpy(p, pixel, bpp);
  }
}

}  // namespace platform::d3d8
