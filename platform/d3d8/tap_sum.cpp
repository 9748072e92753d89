// The weighted sum of taps as one loop (see tap_sum.h). Built with -ffp-contract=off: a product and the sum
// after it must round apart, as the program's own loops do.
#include "platform/d3d8/tap_sum.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/d3d8/raster.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::d3d8 {
namespace {

constexpr int kMaxTaps = PixelTapSum::kMaxTaps;
constexpr int kSpan = kPixelProgramSpan;
constexpr int kChannelOfLane[4] = {2, 1, 0, 3};  // lanes b, g, r, a; channels r, g, b, a

// c / 255 rounded to float for a byte c (the decoded program's conversion).
inline float Unit(float c) { return c * (1.0f / 256.0f) + c * (1.0f / 65280.0f); }

inline float Clamp(float x, float lo, float hi) {
  const float y = x > lo ? x : lo;  // NaN goes to lo
  return y < hi ? y : hi;
}

inline std::uint32_t Pack(float s) {
  float v = s > 0.0f ? s : 0.0f;
  v = v < 1.0f ? v : 1.0f;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(v * 255.0f + 0.5f));
}

// One pixel, channel by channel: the reference form, and the loops' tails.
inline std::uint32_t SumPixel(const TapSumKernel::Lanes& l, int taps, const std::uint32_t* const* texels, int i) {
  std::uint32_t out = 0;
  for (int lane = 0; lane < 4; ++lane) {
    float s = 0.0f;
    for (int k = 0; k < taps; ++k) {
      const float product = Unit(static_cast<float>((texels[k][i] >> (8 * lane)) & 0xFFu)) * l.weight[k][lane];
      s = Clamp(k == 0 ? product : product + s, l.lo[k][lane], l.hi[k][lane]);
    }
    out |= Pack(s) << (8 * lane);
  }
  return out;
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define ORVANE_TAP_VECTORS 1
#define ORVANE_TAP_AVX2 __attribute__((target("avx2")))
#define ORVANE_TAP_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
// The templates below pass vectors only between always-inlined functions, within the functions of each width.
#pragma GCC diagnostic ignored "-Wpsabi"
// GCC's own AVX-512 intrinsics start some results from an undefined value on purpose.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The float lanes at three widths: SSE (one pixel a step), AVX2 (two) and AVX-512 (four), their arithmetic from
// one list. max(x, y) is x > y ? x : y and min(x, y) is x < y ? x : y, lane by lane (NaN in x gives y): the
// program's clamps.
#define ORVANE_TAP_ARITHMETIC(TARGET, MM)                                \
  TARGET static V Load(const float* p) { return MM##_loadu_ps(p); }       \
  TARGET static void Store(float* p, V v) { MM##_storeu_ps(p, v); }       \
  TARGET static V Set(float v) { return MM##_set1_ps(v); }                \
  TARGET static V Add(V a, V b) { return MM##_add_ps(a, b); }             \
  TARGET static V Mul(V a, V b) { return MM##_mul_ps(a, b); }             \
  TARGET static V Max(V a, V b) { return MM##_max_ps(a, b); }             \
  TARGET static V Min(V a, V b) { return MM##_min_ps(a, b); }
struct Lanes128 {
  using V = __m128;
  static constexpr int kPixels = 1;
  ORVANE_TAP_ARITHMETIC(, _mm)
  static V Bytes(const std::uint32_t* p) {  // the channels of kPixels texels
    const __m128i b = _mm_cvtsi32_si128(static_cast<int>(*p));
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(b, _mm_setzero_si128()), _mm_setzero_si128()));
  }
  static void StoreBytes(std::uint32_t* p, V v) {  // truncated to integers, 0..255 each
    const __m128i i = _mm_cvttps_epi32(v);
    const __m128i w = _mm_packs_epi32(i, i);
    *p = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
  }
  // The first m < kPixels texels (the rest read as 0) and pixels: none at this width.
  static V BytesPart(const std::uint32_t*, int) { return _mm_setzero_ps(); }
  static void StoreBytesPart(std::uint32_t*, V, int) {}
};
struct Lanes256 {
  using V = __m256;
  static constexpr int kPixels = 2;
  ORVANE_TAP_ARITHMETIC(ORVANE_TAP_AVX2, _mm256)
  ORVANE_TAP_AVX2 static V Bytes(const std::uint32_t* p) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  }
  ORVANE_TAP_AVX2 static void StoreBytes(std::uint32_t* p, V v) {
    const __m256i i = _mm256_cvttps_epi32(v);
    const __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(w, w));
  }
  ORVANE_TAP_AVX2 static V BytesPart(const std::uint32_t* p, int) {  // one texel
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(*p))));
  }
  ORVANE_TAP_AVX2 static void StoreBytesPart(std::uint32_t* p, V v, int) {
    const __m256i i = _mm256_cvttps_epi32(v);
    const __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1));
    *p = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
  }
};
struct Lanes512 {
  using V = __m512;
  static constexpr int kPixels = 4;
  ORVANE_TAP_ARITHMETIC(ORVANE_TAP_AVX512, _mm512)
  ORVANE_TAP_AVX512 static V Bytes(const std::uint32_t* p) {
    return _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
  }
  ORVANE_TAP_AVX512 static void StoreBytes(std::uint32_t* p, V v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(v)));
  }
  // Masked: nothing past the m texels is read or written.
  ORVANE_TAP_AVX512 static V BytesPart(const std::uint32_t* p, int m) {
    const __m512i words = _mm512_maskz_loadu_epi32(static_cast<__mmask16>((1u << m) - 1), p);
    return _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm512_castsi512_si128(words)));
  }
  ORVANE_TAP_AVX512 static void StoreBytesPart(std::uint32_t* p, V v, int m) {
    const __m128i bytes = _mm512_cvtepi32_epi8(_mm512_cvttps_epi32(v));
    _mm512_mask_storeu_epi32(p, static_cast<__mmask16>((1u << m) - 1), _mm512_castsi128_si512(bytes));
  }
};
#undef ORVANE_TAP_ARITHMETIC

// Channels c of texels as c / 255.
template <class L>
[[gnu::always_inline]] inline typename L::V UnitLanes(typename L::V c) {
  return L::Add(L::Mul(c, L::Set(1.0f / 256.0f)), L::Mul(c, L::Set(1.0f / 65280.0f)));
}

// The sum over a span, kPixels pixels a step, with kTaps taps (0: `taps` of them): tap k's texels are
// texels[k], or with kConverted the channels of `count` texels converted once, tap k's starting at
// units + 4·offsets[k] (from the run at `base` that every tap reads part of). Returns how many pixels it did.
template <class L, int kTaps, bool kClamp, bool kConverted>
[[gnu::always_inline]] inline int SumLanes(const TapSumKernel::Lanes& l, int taps, const std::uint32_t* const* texels,
                                           const std::uint32_t* base, const int* offsets, int count, int n,
                                           std::uint32_t* out) {
  using V = typename L::V;
  alignas(64) float units[kConverted ? (kSpan + kMaxTaps) * 4 : 1];
  if constexpr (kConverted) {
    int i = 0;
    for (; i + L::kPixels <= count; i += L::kPixels) L::Store(units + 4 * i, UnitLanes<L>(L::Bytes(base + i)));
    for (; i < count; ++i)
      for (int lane = 0; lane < 4; ++lane)
        units[4 * i + lane] = Unit(static_cast<float>((base[i] >> (8 * lane)) & 0xFFu));
  } else {
    (void)base, (void)offsets, (void)count;
  }
  const int tapCount = kTaps ? kTaps : taps;
  V weight[kMaxTaps], lo[kMaxTaps], hi[kMaxTaps];
  for (int k = 0; k < tapCount; ++k) {
    weight[k] = L::Load(l.weight[k]);
    lo[k] = L::Load(l.lo[k]);
    hi[k] = L::Load(l.hi[k]);
  }
  const V zero = L::Set(0.0f), one = L::Set(1.0f), scale = L::Set(255.0f), half = L::Set(0.5f);
  // The sum of one step from each tap's channels, packed.
  auto sum = [&](const V* c) __attribute__((always_inline)) {
    V s = zero;
    for (int k = 0; k < tapCount; ++k) {
      s = k == 0 ? L::Mul(c[k], weight[k]) : L::Add(L::Mul(c[k], weight[k]), s);
      if constexpr (kClamp) s = L::Min(L::Max(s, lo[k]), hi[k]);
    }
    return L::Add(L::Mul(L::Min(L::Max(s, zero), one), scale), half);
  };
  // Each tap's first texel (or its channels), so that a step's reads take only the step's index: a pointer-width
  // one, which the addresses take as it is.
  const float* tapUnits[kMaxTaps];
  const std::uint32_t* tapTexels[kMaxTaps];
  for (int k = 0; k < tapCount; ++k) {
    if constexpr (kConverted)
      tapUnits[k] = units + 4 * offsets[k];
    else
      tapTexels[k] = texels[k];
  }
  std::ptrdiff_t i = 0;
  for (; i + L::kPixels <= n; i += L::kPixels) {
    V c[kMaxTaps];
    for (int k = 0; k < tapCount; ++k)
      c[k] = kConverted ? L::Load(tapUnits[k] + 4 * i) : UnitLanes<L>(L::Bytes(tapTexels[k] + i));
    L::StoreBytes(out + i, sum(c));
  }
  if (i < n) {  // the last pixels: one step over their texels, the missing ones read as zeros
    V c[kMaxTaps];
    for (int k = 0; k < tapCount; ++k) c[k] = UnitLanes<L>(L::BytesPart(texels[k] + i, static_cast<int>(n - i)));
    L::StoreBytesPart(out + i, sum(c), static_cast<int>(n - i));
    i = n;
  }
  return static_cast<int>(i);
}

template <class L, int kTaps, bool kClamp>
[[gnu::always_inline]] inline int SumSpan(const TapSumKernel::Lanes& l, int taps, const std::uint32_t* const* texels,
                                          const std::uint32_t* base, const int* offsets, int count, int n,
                                          std::uint32_t* out) {
  if (base) return SumLanes<L, kTaps, kClamp, true>(l, taps, texels, base, offsets, count, n, out);
  return SumLanes<L, kTaps, kClamp, false>(l, taps, texels, base, offsets, count, n, out);
}

// Four taps (the blurs) with their count known, any other count as it comes; with or without the clamps.
template <class L>
[[gnu::always_inline]] inline int SumAny(const TapSumKernel::Lanes& l, int taps, bool clamps,
                                         const std::uint32_t* const* texels, const std::uint32_t* base,
                                         const int* offsets, int count, int n, std::uint32_t* out) {
  if (taps == 4 && !clamps) return SumSpan<L, 4, false>(l, taps, texels, base, offsets, count, n, out);
  if (clamps) return SumSpan<L, 0, true>(l, taps, texels, base, offsets, count, n, out);
  return SumSpan<L, 0, false>(l, taps, texels, base, offsets, count, n, out);
}

int SumNarrow(const TapSumKernel::Lanes& l, int taps, bool clamps, const std::uint32_t* const* texels,
              const std::uint32_t* base, const int* offsets, int count, int n, std::uint32_t* out) {
  return SumAny<Lanes128>(l, taps, clamps, texels, base, offsets, count, n, out);
}
ORVANE_TAP_AVX2 int SumWide(const TapSumKernel::Lanes& l, int taps, bool clamps, const std::uint32_t* const* texels,
                            const std::uint32_t* base, const int* offsets, int count, int n, std::uint32_t* out) {
  return SumAny<Lanes256>(l, taps, clamps, texels, base, offsets, count, n, out);
}
ORVANE_TAP_AVX512 int SumWidest(const TapSumKernel::Lanes& l, int taps, bool clamps, const std::uint32_t* const* texels,
                                const std::uint32_t* base, const int* offsets, int count, int n, std::uint32_t* out) {
  return SumAny<Lanes512>(l, taps, clamps, texels, base, offsets, count, n, out);
}
#endif

}  // namespace

TapSumKernel::TapSumKernel(const PixelTapSum& sum) : taps_(std::clamp(sum.taps, 0, kMaxTaps)) {
  std::memset(&lanes_, 0, sizeof lanes_);
  for (int lane = 0; lane < 4; ++lane) {
    // The least and the greatest value of each step (texels 0 and 1 as units).
    float least = 0.0f, greatest = 0.0f;
    for (int k = 0; k < taps_; ++k) {
      const PixelTapSum::Tap& t = sum.tap[k];
      const float w = t.weight[kChannelOfLane[lane]];
      const float a = 0.0f * w, b = 1.0f * w;
      const float lowProduct = std::min(a, b), highProduct = std::max(a, b);
      least = k == 0 ? lowProduct : lowProduct + least;
      greatest = k == 0 ? highProduct : highProduct + greatest;
      // Within [lo, hi] (both ends finite, no NaN) the clamp changes nothing.
      if (!(least >= t.lo && greatest <= t.hi)) clamps_ = true;
      least = Clamp(least, t.lo, t.hi);
      greatest = Clamp(greatest, t.lo, t.hi);
      for (int copy = 0; copy < 4; ++copy) {
        lanes_.weight[k][4 * copy + lane] = w;
        lanes_.lo[k][4 * copy + lane] = t.lo;
        lanes_.hi[k][4 * copy + lane] = t.hi;
      }
    }
  }
}

std::uint32_t TapSumKernel::RunOne(const std::uint32_t* const* texels) const {
  if (taps_ == 0) return 0;
#ifdef ORVANE_TAP_VECTORS
  std::uint32_t out;
  SumNarrow(lanes_, taps_, clamps_, texels, nullptr, nullptr, 0, 1, &out);
  return out;
#else
  return SumPixel(lanes_, taps_, texels, 0);
#endif
}

void TapSumKernel::Run(const std::uint32_t* const* texels, int n, std::uint32_t* out) const {
  n = std::clamp(n, 0, kSpan);
  if (taps_ == 0) {
    std::fill(out, out + n, 0u);
    return;
  }
  int i = 0;
#ifdef ORVANE_TAP_VECTORS
  // Taps whose texels lie in one run, each starting at most n texels after the one before it (in address order),
  // so that the run holds nothing no tap reads.
  const std::uint32_t* base = texels[0];
  for (int k = 1; k < taps_; ++k)
    if (reinterpret_cast<std::uintptr_t>(texels[k]) < reinterpret_cast<std::uintptr_t>(base)) base = texels[k];
  int offsets[kMaxTaps], order[kMaxTaps];
  bool run = n >= 8;
  for (int k = 0; k < taps_ && run; ++k) {
    const std::uintptr_t d = reinterpret_cast<std::uintptr_t>(texels[k]) - reinterpret_cast<std::uintptr_t>(base);
    run = d % 4 == 0 && d / 4 <= kMaxTaps;
    offsets[k] = static_cast<int>(d / 4);
    order[k] = offsets[k];
  }
  for (int k = 1; k < taps_ && run; ++k)  // in order (a handful of values)
    for (int j = k; j > 0 && order[j - 1] > order[j]; --j) std::swap(order[j - 1], order[j]);
  for (int k = 1; k < taps_ && run; ++k) run = order[k] - order[k - 1] <= n;
  const int count = run ? n + order[taps_ - 1] : 0;
  const std::uint32_t* from = run ? base : nullptr;
  static constexpr decltype(&SumNarrow) kWidths[] = {SumNarrow, SumWide, SumWidest};
  i = kWidths[SpanVectorLevel()](lanes_, taps_, clamps_, texels, from, offsets, count, n, out);
#endif
  for (; i < n; ++i) out[i] = SumPixel(lanes_, taps_, texels, i);
}

}  // namespace platform::d3d8
