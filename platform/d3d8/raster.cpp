// The software rasteriser: triangle setup, spans, texture stages, blending. The rules are listed in raster.h.
#include "platform/d3d8/raster.h"

#include "platform/d3d8/row_pool.h"
#include "platform/d3d8/tap_sum.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::d3d8 {
namespace {

constexpr int kSub = 16;                   // sub-pixel steps per pixel
constexpr double kMaxCoord = 16777216.0;   // 2^24 pixels: beyond it a triangle is dropped
constexpr float kMaxTexel = 16777216.0f;   // texel indices are clamped to ±2^24 before conversion
constexpr int kBlock = 128;                // pixels processed at a time within a span

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
  std::int64_t q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

std::uint32_t Ch(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }
std::uint32_t Pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}
std::uint32_t Clamp255(std::int64_t v) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 255)); }
std::uint32_t RoundColour(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint32_t>(std::floor(v + 0.5f));
}

// ---------------------------------------------------------------------------------------------------------
// Texture sampling

// floor(t) as an integer, with t first limited to ±2^24 (NaN reads as −2^24); no library call per pixel.
inline int FloorIndex(float t) {
  if (!(t >= -kMaxTexel)) t = -kMaxTexel;
  if (t > kMaxTexel) t = kMaxTexel;
  const int i = static_cast<int>(t);
  return i - (t < static_cast<float>(i) ? 1 : 0);
}

// One texel index along an axis from an integer position: WRAP takes it modulo the size, CLAMP clamps it.
inline int AddressIndex(int i, int size, bool wrap) {
  if (wrap && (size & (size - 1)) == 0) return i & (size - 1);  // the same as below for sizes 2^k
  if (wrap) {
    i %= size;
    if (i < 0) i += size;
    return i;
  }
  return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

#if defined(__GNUC__) && !defined(__clang__)
#define ORVANE_VECTOR_SPANS 1
using F32x4 = float __attribute__((vector_size(16)));
using I32x4 = std::int32_t __attribute__((vector_size(16)));
#endif
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
// Wider forms of the span loops for processors with AVX2, chosen at run time (identical results).
std::atomic<bool>& WideVectorsAllowed();
std::atomic<bool>& WidestVectorsAllowed();
bool HasWideVectors();
bool HasWidestVectors();  // AVX-512 (with AVX2 allowed too)
int ClampedIndicesWide(const float* u, int n, float scale, int size, int* out);
int EvalPlaneWide(float base, float step, int n, float* out);
#endif

#ifdef ORVANE_VECTOR_SPANS
// AddressIndex(FloorIndex(t), size, false) lane by lane, for t already scaled: t limited to ±2^24 (NaN to
// −2^24), floored, clamped to 0..size−1.
template <class F, class I>
[[gnu::always_inline]] inline void ClampedLanes(const F& scaled, int size, I* out) {
  const F lo = F{} - kMaxTexel, hi = F{} + kMaxTexel;
  const I zero = {}, last = I{} + (size - 1), minusOne = I{} - 1;
  F t = scaled >= lo ? scaled : lo;  // NaN compares false: −2^24
  t = t > hi ? hi : t;
  I k = __builtin_convertvector(t, I);
  k += (t < __builtin_convertvector(k, F)) ? minusOne : zero;
  k = k < zero ? zero : k;
  *out = k > last ? last : k;
}

// FloorIndex lane by lane (t already scaled).
template <class F, class I>
[[gnu::always_inline]] inline void FloorLanes(const F& scaled, I* out) {
  const F lo = F{} - kMaxTexel, hi = F{} + kMaxTexel;
  const I zero = {}, minusOne = I{} - 1;
  F t = scaled >= lo ? scaled : lo;  // NaN compares false: −2^24
  t = t > hi ? hi : t;
  I k = __builtin_convertvector(t, I);
  *out = k + ((t < __builtin_convertvector(k, F)) ? minusOne : zero);
}
#endif

// Texel indices of a run along one axis, with the stage's address mode (POINT sampling).
void AxisIndices(const float* u, int n, float scale, int size, bool wrap, int* out);

// Clamped texel indices floor(u[i]·scale) limited to 0..size−1 (CLAMP); the same results as
// AddressIndex(FloorIndex(u[i]·scale), size, false), four at a time where the compiler allows.

void ClampedIndices(const float* u, int n, float scale, int size, int* out) {
  int i = 0;
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (HasWideVectors()) i = ClampedIndicesWide(u, n, scale, size, out);
#endif
#ifdef ORVANE_VECTOR_SPANS
  for (; i + 4 <= n; i += 4) {
    F32x4 t;
    std::memcpy(&t, u + i, 16);
    I32x4 k;
    ClampedLanes(F32x4(t * scale), size, &k);
    std::memcpy(out + i, &k, 16);
  }
#endif
  for (; i < n; ++i) out[i] = AddressIndex(FloorIndex(u[i] * scale), size, false);
}

// LinearAxis (CLAMP) for the values of a run, a vector at a time: the same float arithmetic lane by lane.
// Returns how many it did (the rest go through LinearAxis); *least and *greatest are brought to the least i0
// and the greatest i1 of those (under CLAMP i0 <= i1).
template <class F, class I, int kLanes>
[[gnu::always_inline]] inline int LinearAxisBody(const float* t, int n, int size, int* i0, int* i1, std::uint32_t* f,
                                                 int* least, int* greatest) {
  const F lo = F{} - kMaxTexel, hi = F{} + kMaxTexel, scale = F{} + static_cast<float>(size);
  const I zero = {}, last = I{} + (size - 1), one = I{} + 1, top = I{} + 255;
  I low = I{} + *least, high = I{} + *greatest;
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    F v;
    std::memcpy(&v, t + i, sizeof v);
    F tt = v * scale - 0.5f;
    F c = tt >= lo ? tt : lo;  // FloorIndex: limited to ±2^24, NaN to −2^24
    c = c > hi ? hi : c;
    I k = __builtin_convertvector(c, I);
    k -= (c < __builtin_convertvector(k, F)) ? one : zero;
    const F r = (tt - __builtin_convertvector(k, F)) * 256.0f;
    // r > 0: min(255, truncated r); otherwise (NaN too) 0. Limited to 256 first so the conversion is safe.
    F rc = r > 0.0f ? r : F{};
    rc = rc < 256.0f ? rc : F{} + 256.0f;
    I fr = __builtin_convertvector(rc, I);
    fr = fr > top ? top : fr;
    I a = k < zero ? zero : (k > last ? last : k);
    const I k1 = k + one;
    I b = k1 < zero ? zero : (k1 > last ? last : k1);
    std::memcpy(i0 + i, &a, sizeof a);
    std::memcpy(i1 + i, &b, sizeof b);
    std::memcpy(f + i, &fr, sizeof fr);
    low = a < low ? a : low;
    high = b > high ? b : high;
  }
  for (int k = 0; k < kLanes; ++k) *least = std::min(*least, low[k]), *greatest = std::max(*greatest, high[k]);
  return i;
}

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
__attribute__((target("avx2"))) int LinearAxisWide(const float* t, int n, int size, int* i0, int* i1, std::uint32_t* f,
                                                   int* least, int* greatest) {
  using F32x8 = float __attribute__((vector_size(32)));
  using I32x8 = std::int32_t __attribute__((vector_size(32)));
  return LinearAxisBody<F32x8, I32x8, 8>(t, n, size, i0, i1, f, least, greatest);
}
#endif

int LinearAxisClamped(const float* t, int n, int size, int* i0, int* i1, std::uint32_t* f, int* least,
                      int* greatest) {
  int i = 0;
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (HasWideVectors()) i = LinearAxisWide(t, n, size, i0, i1, f, least, greatest);
#endif
#ifdef ORVANE_VECTOR_SPANS
  i += LinearAxisBody<F32x4, I32x4, 4>(t + i, n - i, size, i0 + i, i1 + i, f + i, least, greatest);
#else
  (void)t, (void)n, (void)size, (void)i0, (void)i1, (void)f, (void)least, (void)greatest;
#endif
  return i;
}

// Whether every u[i]·scale lies in [0, size): then its floor is its index under WRAP and CLAMP alike.
bool WithinAxis(const float* u, int n, float scale, int size) {
  int outside = 0;
  const float end = static_cast<float>(size);
  for (int i = 0; i < n; ++i) {
    const float t = u[i] * scale;
    outside |= !(t >= 0.0f && t < end);
  }
  return outside == 0;
}

void AxisIndices(const float* u, int n, float scale, int size, bool wrap, int* out) {
  if (!wrap || WithinAxis(u, n, scale, size)) return ClampedIndices(u, n, scale, size, out);
  int i = 0;
#ifdef ORVANE_VECTOR_SPANS
  if ((size & (size - 1)) == 0) {
    for (; i + 4 <= n; i += 4) {
      F32x4 t;
      std::memcpy(&t, u + i, 16);
      I32x4 k;
      FloorLanes(F32x4(t * scale), &k);  // for a size 2^k the remainder is the low bits
      k &= size - 1;
      std::memcpy(out + i, &k, 16);
    }
  } else {
    // Any size: the floored index (within ±2^24, so exact in float) less size·trunc(index / size), which is
    // within one size of the remainder, then brought into 0..size−1 (twice, to be safe).
    const I32x4 zero = {}, sizes = I32x4{} + size;
    const F32x4 fsize = F32x4{} + static_cast<float>(size);
    for (; i + 4 <= n; i += 4) {
      F32x4 t;
      std::memcpy(&t, u + i, 16);
      I32x4 k;
      FloorLanes(F32x4(t * scale), &k);
      const I32x4 q = __builtin_convertvector(__builtin_convertvector(k, F32x4) / fsize, I32x4);
      I32x4 r = k - q * size;
      for (int pass = 0; pass < 2; ++pass) {
        r = r < zero ? r + sizes : r;
        r = r >= sizes ? r - sizes : r;
      }
      std::memcpy(out + i, &r, 16);
    }
  }
#endif
  for (; i < n; ++i) out[i] = AddressIndex(FloorIndex(u[i] * scale), size, true);
}

// The position of u along a CLAMP axis of a texture 2 <= `size` <= 65536 texels wide, in 1/256 texels from the
// first texel's centre, limited to 0..(size − 1)·256 (`limit` = size·256 − 128): floor(p·256) − 128, where
// p = u·size rounded to float, LinearAxis's own product. Its top bits are LinearAxis's i0 and its low byte
// LinearAxis's fraction wherever that mixes two texels, so the mix by (position & 255) of texels position >> 8
// and the next gives Linear's pixel; at the limits it gives the edge texel with weight 256, as Linear does.
// Why: p·256 is exact (a power of two); LinearAxis's t = p − 0.5 is exact in float for p in [0.5, 2^23), which
// covers every t with 0 <= floor(t) <= size − 2, and there floor(t·256) = floor(t)·256 + LinearAxis's
// fraction; where p < 0.5 LinearAxis's t is negative (never rounded up to 0) and both its indices are 0, and
// where p − 0.5 >= size − 1 its rounded t is too and both are size − 1, so the fraction does not matter there.
// NaN reads as 0, the same as LinearAxis's −2^24. The vector form below does the same steps lane by lane.
inline int FixedPosition(float u, float size, float limit) {
  float s = (u * size) * 256.0f;
  s = s >= 0.0f ? s : 0.0f;  // NaN too
  s = s <= limit ? s : limit;
  return std::max(static_cast<int>(s) - 128, 0);
}

// The mixing of LinearRow32: columns lo..hi of two texel rows mixed by fy (c·(256 − fy) + c'·fy, exact), then
// each pixel's two columns by its fx, + 32768, >> 16 per channel.
void LinearMixPortable(const std::uint32_t* top, const std::uint32_t* bottom, int lo, int hi, std::uint32_t force,
                       std::uint32_t fy, const int* x0, const int* x1, const std::uint32_t* fx, int n,
                       std::uint32_t* out) {
  // Two channels per 64-bit word in 32-bit lanes.
  auto spread = [](std::uint32_t c, int shift) {
    return (static_cast<std::uint64_t>((c >> (shift + 16)) & 0xFF) << 32) | ((c >> shift) & 0xFF);
  };
  std::uint64_t rb[kBlock + 2], ag[kBlock + 2];
  for (int c = lo; c <= hi; ++c) {
    const std::uint32_t t = top[c] | force, b = bottom[c] | force;
    rb[c - lo] = spread(t, 0) * (256 - fy) + spread(b, 0) * fy;
    ag[c - lo] = spread(t, 8) * (256 - fy) + spread(b, 8) * fy;
  }
  constexpr std::uint64_t kHalf = 0x0000800000008000ull;
  for (int i = 0; i < n; ++i) {
    const int a = x0[i] - lo, b = x1[i] - lo;
    const std::uint64_t srb = rb[a] * (256 - fx[i]) + rb[b] * fx[i] + kHalf;
    const std::uint64_t sag = ag[a] * (256 - fx[i]) + ag[b] * fx[i] + kHalf;
    out[i] = static_cast<std::uint32_t>(((srb >> 16) & 0xFF) | (((srb >> 48) & 0xFF) << 16) |
                                        (((sag >> 16) & 0xFF) << 8) | (((sag >> 48) & 0xFF) << 24));
  }
}

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
// The columns of LinearMixPortable in 16-bit lanes: texels 0..count−1 of the two rows mixed by fy,
// c·(256 − fy) + c'·fy (at most 255·256 = 65280, a 16-bit value), four channels (b, g, r, a) per column.
__attribute__((target("avx2"))) void LinearColumnsWide(const std::uint32_t* top, const std::uint32_t* bottom,
                                                       const std::uint32_t* ahead, int count, std::uint32_t force,
                                                       std::uint32_t fy, std::uint64_t* columns) {
  const __m256i zero = _mm256_setzero_si256(), force8 = _mm256_set1_epi32(static_cast<int>(force));
  const __m256i wTop = _mm256_set1_epi16(static_cast<short>(256 - fy)), wBottom = _mm256_set1_epi16(static_cast<short>(fy));
  int c = 0;
  for (; c + 8 <= count; c += 8) {
    // The next block's texels, while this one is mixed.
    _mm_prefetch(reinterpret_cast<const char*>(top + c + kBlock), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(bottom + c + kBlock), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead + c), _MM_HINT_T0);
    const __m256i t = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + c)), force8);
    const __m256i b = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + c)), force8);
    // Within each 128-bit lane the low unpack holds columns 0-1 and the high one 2-3 (of that lane's four).
    const __m256i l = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), wTop),
                                       _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), wBottom));
    const __m256i h = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), wTop),
                                       _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), wBottom));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(columns + c), _mm256_permute2x128_si256(l, h, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(columns + c + 4), _mm256_permute2x128_si256(l, h, 0x31));
  }
  for (; c < count; ++c) {
    const std::uint32_t t = top[c] | force, b = bottom[c] | force;
    std::uint64_t column = 0;
    for (int k = 0; k < 4; ++k)
      column |= static_cast<std::uint64_t>(((t >> (8 * k)) & 0xFF) * (256 - fy) + ((b >> (8 * k)) & 0xFF) * fy)
                << (16 * k);
    columns[c] = column;
  }
}

// The pixels of two columns A and B (16-bit channels) mixed by f (0..256 per lane): (A·(256 − f) + B·f + 32768)
// >> 16 per channel. With P = A·(256 − f) and Q = B·f each product is split into its high and low 16 bits
// (mulhi, mullo), so the result is hiP + hiQ + the carry out of loP + loQ + 32768: adding 32768 to loP flips its
// top bit and carries loP >> 15; the flipped value t then carries once more when loQ > 65535 − t, which is the
// signed comparison loQ ^ 0x8000 > ~loP. Every step is exact.
__attribute__((target("avx2"))) inline __m256i MixColumnsWide(__m256i a, __m256i b, __m256i f) {
  const __m256i w = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
  const __m256i loP = _mm256_mullo_epi16(a, w), loQ = _mm256_mullo_epi16(b, f);
  const __m256i sum = _mm256_add_epi16(_mm256_mulhi_epu16(a, w), _mm256_mulhi_epu16(b, f));
  const __m256i carry = _mm256_cmpgt_epi16(_mm256_xor_si256(loQ, _mm256_set1_epi16(static_cast<short>(0x8000))),
                                           _mm256_xor_si256(loP, _mm256_set1_epi16(-1)));
  return _mm256_sub_epi16(_mm256_add_epi16(sum, _mm256_srli_epi16(loP, 15)), carry);
}

// LinearMixPortable's sums in 16-bit lanes, four pixels (sixteen channels) a step; every step is exact, so the
// pixels are LinearMixPortable's.
__attribute__((target("avx2"))) void LinearMixWide(const std::uint32_t* top, const std::uint32_t* bottom, int lo,
                                                   int hi, std::uint32_t force, std::uint32_t fy, const int* x0,
                                                   const int* x1, const std::uint32_t* fx, int n, std::uint32_t* out) {
  alignas(32) std::uint64_t columns[kBlock + 2 + 8];  // four 16-bit channels (b, g, r, a) per column
  LinearColumnsWide(top + lo, bottom + lo, bottom + lo, hi - lo + 1, force, fy, columns);
  // fx of four pixels (32-bit values, one per 64-bit lane after the widening) to four 16-bit lanes each.
  const __m256i spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 0, 1, 0, 1, 0, 1, 0, 1, 8, 9,
                                          8, 9, 8, 9, 8, 9);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m256i a, b;
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x0 + i));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x1 + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_add_epi32(first, _mm_set1_epi32(1)), second)) == 0xFFFF) {
      // Neighbouring columns (the usual case): each pixel's two in one load.
      const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + (x0[i] - lo)));
      const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + (x0[i + 1] - lo)));
      const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + (x0[i + 2] - lo)));
      const __m128i p3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + (x0[i + 3] - lo)));
      a = _mm256_set_m128i(_mm_unpacklo_epi64(p2, p3), _mm_unpacklo_epi64(p0, p1));
      b = _mm256_set_m128i(_mm_unpackhi_epi64(p2, p3), _mm_unpackhi_epi64(p0, p1));
    } else {
      a = _mm256_setr_epi64x(static_cast<long long>(columns[x0[i] - lo]), static_cast<long long>(columns[x0[i + 1] - lo]),
                             static_cast<long long>(columns[x0[i + 2] - lo]),
                             static_cast<long long>(columns[x0[i + 3] - lo]));
      b = _mm256_setr_epi64x(static_cast<long long>(columns[x1[i] - lo]), static_cast<long long>(columns[x1[i + 1] - lo]),
                             static_cast<long long>(columns[x1[i + 2] - lo]),
                             static_cast<long long>(columns[x1[i + 3] - lo]));
    }
    const __m256i f = _mm256_shuffle_epi8(
        _mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(fx + i))), spread);
    const __m256i r = MixColumnsWide(a, b, f);
    // Bytes: pixels 0-1 in the low lane, 2-3 in the high one; their first quadwords in order.
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(r, r), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(bytes));
  }
  for (; i < n; ++i) {
    const std::uint64_t a = columns[x0[i] - lo], b = columns[x1[i] - lo];
    std::uint32_t pixel = 0;
    for (int k = 0; k < 4; ++k) {
      const std::uint32_t sum = static_cast<std::uint32_t>((a >> (16 * k)) & 0xFFFF) * (256 - fx[i]) +
                                static_cast<std::uint32_t>((b >> (16 * k)) & 0xFFFF) * fx[i] + 32768;
      pixel |= ((sum >> 16) & 0xFF) << (8 * k);
    }
    out[i] = pixel;
  }
}

// The pixels begin..end − 1 of a row that may show (see LinearRowClampedWide).
struct ShownRun {
  int begin = 0, end = 0;
};

// The most columns the fixed-point LINEAR rows mix for a block: a picture reduced to half its size.
constexpr int kReducedColumns = 2 * kBlock + 2;

// LINEAR along a row of a 32-bit texture 2..65536 texels wide under CLAMP (u at any values): each pixel's
// position once in fixed point (FixedPosition), the columns of the two rows mixed by fy (LinearColumnsWide),
// then each pixel from its two columns. Runs of pixels on neighbouring columns take their columns with plain
// loads. u null: u = base + step·i (EvalPlane's values), made here as they are needed. Returns false (nothing
// done) when the run reads more than kReducedColumns columns (a picture reduced to less than half its size).
//
// `shown` (with u null): only the pixels that may show are made, out[shown->begin .. shown->end − 1]; the others
// read alpha 0 from both rows in both of their columns, so every weight of their sums falls on alpha 0 and they
// come out with alpha 0 (the rounding adds less than one). Their columns move one way along the row (u changes
// one way), so the pixels that may show form one run.
__attribute__((target("avx2"))) bool LinearRowClampedWide(const std::uint32_t* top, const std::uint32_t* bottom,
                                                       const std::uint32_t* ahead, int width, std::uint32_t force,
                                                       std::uint32_t fy, const float* u, float base, float step, int n,
                                                       std::uint32_t* out, ShownRun* shown = nullptr) {
  using F32x8 = float __attribute__((vector_size(32)));
  using I32x8 = std::int32_t __attribute__((vector_size(32)));
  const float size = static_cast<float>(width), limit = size * 256.0f - 128.0f;
  alignas(32) int position[kBlock];
  I32x8 least = I32x8{} + std::numeric_limits<int>::max(), greatest = I32x8{};
  F32x8 index = {0, 1, 2, 3, 4, 5, 6, 7};
  int i = 0;
  for (; i + 8 <= n; i += 8, index += 8) {
    F32x8 s;
    if (u)
      std::memcpy(&s, u + i, sizeof s);
    else
      s = base + step * index;
    s = (s * size) * 256.0f;
    s = s >= 0.0f ? s : F32x8{};  // NaN too
    s = s <= limit ? s : F32x8{} + limit;
    I32x8 p = __builtin_convertvector(s, I32x8) - 128;
    p = p > 0 ? p : I32x8{};
    std::memcpy(position + i, &p, sizeof p);
    least = p < least ? p : least;
    greatest = p > greatest ? p : greatest;
  }
  int low = std::numeric_limits<int>::max(), high = 0;
  for (int k = 0; k < 8; ++k) low = std::min(low, least[k]), high = std::max(high, greatest[k]);
  for (int k = i; k < n; ++k) {
    position[k] = FixedPosition(u ? u[k] : base + step * static_cast<float>(k), size, limit);
    low = std::min(low, position[k]), high = std::max(high, position[k]);
  }
  int begin = 0, end = n;
  if (shown && !u && n > 0) {
    const int least = std::min(low >> 8, width - 2), greatest = std::min(high >> 8, width - 2) + 1;
    int visible = least;  // the first column with alpha in either row, then the last
    while (visible <= greatest && ((top[visible] | bottom[visible]) >> 24) == 0) ++visible;
    if (visible > greatest) {
      shown->begin = shown->end = 0;
      return true;
    }
    const int firstShown = visible;
    visible = greatest;
    while (((top[visible] | bottom[visible]) >> 24) == 0) --visible;
    // A pixel may show when its columns x0 = min(position >> 8, width − 2) and x0 + 1 meet firstShown..visible.
    auto shows = [&](int k) {
      const int x0 = std::min(position[k] >> 8, width - 2);
      return x0 + 1 >= firstShown && x0 <= visible;
    };
    const bool rising = position[0] <= position[n - 1];
    // The first of the pixels from `from` on that `past` turns true for (false up to there, true after).
    auto firstPast = [&](int from, auto past) {
      int a = from, b = n;
      while (a < b) {
        const int mid = (a + b) / 2;
        if (past(mid))
          b = mid;
        else
          a = mid + 1;
      }
      return a;
    };
    auto column = [&](int k) { return std::min(position[k] >> 8, width - 2); };
    if (rising) {
      begin = firstPast(0, [&](int k) { return column(k) + 1 >= firstShown; });
      end = firstPast(begin, [&](int k) { return column(k) > visible; });
    } else {
      begin = firstPast(0, [&](int k) { return column(k) <= visible; });
      end = firstPast(begin, [&](int k) { return column(k) + 1 < firstShown; });
    }
    if (begin >= end || !shows(begin)) {
      shown->begin = shown->end = 0;
      return true;
    }
    low = std::min(position[begin], position[end - 1]);
    high = std::max(position[begin], position[end - 1]);
  }
  if (shown) shown->begin = begin, shown->end = end;
  if (n <= 0) return true;
  // Each pixel mixes columns x0 = min(position >> 8, width − 2) and x0 + 1 by position − 256·x0 (256 at the
  // right edge).
  const int lo = std::min(low >> 8, width - 2), count = std::min(high >> 8, width - 2) + 2 - lo;
  if (count > kReducedColumns) return false;
  alignas(32) std::uint64_t columns[kReducedColumns + 8];
  LinearColumnsWide(top + lo, bottom + lo, ahead + lo, count, force, fy, columns);
  // The loads below may read a few columns past the last (never picked): they hold zeros, not stack garbage.
  std::memset(columns + count, 0, 8 * sizeof columns[0]);
  const __m256i lastLeft = _mm256_set1_epi32(width - 2), leftmost = _mm256_set1_epi32(lo);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i lowHalf = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3), highHalf = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  const auto* table = reinterpret_cast<const long long*>(columns);
  for (i = begin; i + 8 <= end; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(position + i));
    const __m256i x0 = _mm256_min_epi32(_mm256_srli_epi32(p, 8), lastLeft);
    const __m256i f = _mm256_sub_epi32(p, _mm256_slli_epi32(x0, 8));
    const __m256i at = _mm256_sub_epi32(x0, leftmost);
    // f of each pixel in its four channel lanes, in the order of the columns below.
    const __m256i f2 = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
    const __m256i f0 = _mm256_permutevar8x32_epi32(f2, lowHalf), f1 = _mm256_permutevar8x32_epi32(f2, highHalf);
    const int start = _mm256_cvtsi256_si32(at);
    __m256i a0, b0, a1, b1;
    // The least column of the eight and how far the others lie from it.
    __m128i least = _mm_min_epi32(_mm256_castsi256_si128(at), _mm256_extracti128_si256(at, 1));
    least = _mm_min_epi32(least, _mm_shuffle_epi32(least, 0x4E));
    least = _mm_min_epi32(least, _mm_shuffle_epi32(least, 0xB1));
    const int nearest = _mm_cvtsi128_si32(least);
    const __m256i from = _mm256_sub_epi32(at, _mm256_set1_epi32(nearest));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(at, _mm256_add_epi32(_mm256_set1_epi32(start), lanes))) == -1) {
      // Neighbouring columns (a picture drawn at about its size): four pixels' columns in one load.
      const auto* c = reinterpret_cast<const __m256i*>(columns + start);
      a0 = _mm256_loadu_si256(c);
      a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + start + 4));
      b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + start + 1));
      b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + start + 5));
    } else if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(from, _mm256_set1_epi32(3))) == 0) {
      // All eight within four columns (a magnified picture): the four columns lo.. and the four after the first,
      // each pixel's picked from them by a permutation of 32-bit halves.
      const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + nearest));
      const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + nearest + 1));
      const __m256i halves = _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1);
      const __m256i twice = _mm256_add_epi32(from, from);
      const __m256i pick0 = _mm256_add_epi32(_mm256_permutevar8x32_epi32(twice, lowHalf), halves);
      const __m256i pick1 = _mm256_add_epi32(_mm256_permutevar8x32_epi32(twice, highHalf), halves);
      a0 = _mm256_permutevar8x32_epi32(left, pick0);
      a1 = _mm256_permutevar8x32_epi32(left, pick1);
      b0 = _mm256_permutevar8x32_epi32(right, pick0);
      b1 = _mm256_permutevar8x32_epi32(right, pick1);
    } else {
      const __m128i at0 = _mm256_castsi256_si128(at), at1 = _mm256_extracti128_si256(at, 1);
      a0 = _mm256_i32gather_epi64(table, at0, 8);
      a1 = _mm256_i32gather_epi64(table, at1, 8);
      b0 = _mm256_i32gather_epi64(table + 1, at0, 8);
      b1 = _mm256_i32gather_epi64(table + 1, at1, 8);
    }
    const __m256i r0 = MixColumnsWide(a0, b0, f0), r1 = MixColumnsWide(a1, b1, f1);
    // Pixels 0-1 and 4-5 in the low lane, 2-3 and 6-7 in the high one: quadwords 0, 2, 1, 3.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(r0, r1), 0xD8));
  }
  for (; i < end; ++i) {
    const int x0 = std::min(position[i] >> 8, width - 2);
    const std::uint32_t f = static_cast<std::uint32_t>(position[i] - 256 * x0);
    const std::uint64_t a = columns[x0 - lo], b = columns[x0 - lo + 1];
    std::uint32_t pixel = 0;
    for (int k = 0; k < 4; ++k) {
      const std::uint32_t sum = static_cast<std::uint32_t>((a >> (16 * k)) & 0xFFFF) * (256 - f) +
                                static_cast<std::uint32_t>((b >> (16 * k)) & 0xFFFF) * f + 32768;
      pixel |= ((sum >> 16) & 0xFF) << (8 * k);
    }
    out[i] = pixel;
  }
  return true;
}

// Four pixels from their texel pairs (each a 64-bit word: the texel at x0 low, the one at x1 high) of their two
// rows, with their weights fx and fy (0..256, one a 32-bit lane): the rows mixed by fy, c·(256 − fy) + c'·fy
// (at most 65280, a 16-bit value), then the columns by fx (MixColumnsWide), + 32768, >> 16. The sum is Bilinear's
// in the other order, every step exact.
__attribute__((target("avx2"))) inline void MixTexelPairsWide(__m256i topPairs, __m256i bottomPairs, __m128i fx,
                                                              __m128i fy, std::uint32_t force, std::uint32_t* out) {
  const __m256i force8 = _mm256_set1_epi32(static_cast<int>(force)), zero = _mm256_setzero_si256();
  // Per 128-bit lane: the first texels of its two pixels, then their second texels.
  const __m256i firstsThenSeconds =
      _mm256_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15, 0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12,
                       13, 14, 15);
  // A 32-bit weight of each of four pixels (one per 64-bit lane after the widening) over its four 16-bit lanes.
  const __m256i spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 0, 1, 0, 1, 0, 1, 0, 1, 8, 9,
                                          8, 9, 8, 9, 8, 9);
  const __m256i top = _mm256_shuffle_epi8(_mm256_or_si256(topPairs, force8), firstsThenSeconds);
  const __m256i bottom = _mm256_shuffle_epi8(_mm256_or_si256(bottomPairs, force8), firstsThenSeconds);
  const __m256i wy = _mm256_shuffle_epi8(_mm256_cvtepu32_epi64(fy), spread);
  const __m256i wx = _mm256_shuffle_epi8(_mm256_cvtepu32_epi64(fx), spread);
  const __m256i wTop = _mm256_sub_epi16(_mm256_set1_epi16(256), wy);
  // Columns x0 (low unpack) and x1 (high unpack) of pixels 0-1 and 2-3, each mixed over its two rows.
  const __m256i left = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(top, zero), wTop),
                                        _mm256_mullo_epi16(_mm256_unpacklo_epi8(bottom, zero), wy));
  const __m256i right = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(top, zero), wTop),
                                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(bottom, zero), wy));
  const __m256i r = MixColumnsWide(left, right, wx);
  const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(r, r), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
}

// The bilinear sums of n pixels at any texel positions (each pixel's own two rows y0, y1 and columns x0, x1 with
// its weights), four pixels a step: each pixel's two columns of a row in one 64-bit word (two reads where x1 is
// not x0 + 1: an edge under CLAMP, the wrap under WRAP), mixed by MixTexelPairsWide. Returns how many pixels it
// did (a multiple of four); the caller does the rest.
__attribute__((target("avx2"))) int BilinearWide(const std::uint8_t* base, std::size_t pitch, const int* x0,
                                                 const int* x1, const std::uint32_t* fx, const int* y0, const int* y1,
                                                 const std::uint32_t* fy, std::uint32_t force, int n,
                                                 std::uint32_t* out) {
  auto pair = [&](int row, int i) -> long long {
    const auto* texels = reinterpret_cast<const std::uint32_t*>(base + pitch * static_cast<std::size_t>(row));
    std::uint64_t v;
    if (x1[i] == x0[i] + 1)
      std::memcpy(&v, texels + x0[i], 8);
    else
      v = (static_cast<std::uint64_t>(texels[x1[i]]) << 32) | texels[x0[i]];
    return static_cast<long long>(v);
  };
  int i = 0;
  for (; i + 4 <= n; i += 4)
    MixTexelPairsWide(
        _mm256_setr_epi64x(pair(y0[i], i), pair(y0[i + 1], i + 1), pair(y0[i + 2], i + 2), pair(y0[i + 3], i + 3)),
        _mm256_setr_epi64x(pair(y1[i], i), pair(y1[i + 1], i + 1), pair(y1[i + 2], i + 2), pair(y1[i + 3], i + 3)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(fx + i)),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(fy + i)), force, out + i);
  return i;
}

// FixedPosition of four values a lane at a time: the same float steps, then the truncation of a value in
// 0..limit.
__attribute__((target("avx2"))) inline __m128i FixedPositions(__m128 t, __m128 size, __m128 limit) {
  __m128 s = _mm_mul_ps(_mm_mul_ps(t, size), _mm_set1_ps(256.0f));
  s = _mm_and_ps(s, _mm_cmpge_ps(s, _mm_setzero_ps()));  // NaN too
  s = _mm_blendv_ps(limit, s, _mm_cmple_ps(s, limit));
  return _mm_max_epi32(_mm_sub_epi32(_mm_cvttps_epi32(s), _mm_set1_epi32(128)), _mm_setzero_si128());
}

// LINEAR at any texel positions on a 32-bit texture 2..65536 texels wide and high under CLAMP on both axes: each
// pixel's positions along both axes in fixed point (FixedPosition, whose mix of the texel pair from
// position >> 8, limited to the last but one, by the rest equals LinearAxis's everywhere, edges included), so
// every pixel reads two neighbouring texels of two neighbouring rows, each pair with one 64-bit read, mixed by
// MixTexelPairsWide. Returns how many pixels it did (a multiple of four); the caller does the rest.
__attribute__((target("avx2"))) int BilinearClampedWide(const std::uint8_t* base, std::size_t pitch, int width,
                                                        int height, std::uint32_t force, const float* u,
                                                        const float* v, int n, std::uint32_t* out) {
  const __m128 sizeX = _mm_set1_ps(static_cast<float>(width)), sizeY = _mm_set1_ps(static_cast<float>(height));
  const __m128 limitX = _mm_set1_ps(static_cast<float>(width) * 256.0f - 128.0f);
  const __m128 limitY = _mm_set1_ps(static_cast<float>(height) * 256.0f - 128.0f);
  const __m128i lastX = _mm_set1_epi32(width - 2), lastY = _mm_set1_epi32(height - 2);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i px = FixedPositions(_mm_loadu_ps(u + i), sizeX, limitX);
    const __m128i py = FixedPositions(_mm_loadu_ps(v + i), sizeY, limitY);
    const __m128i x0 = _mm_min_epi32(_mm_srli_epi32(px, 8), lastX), y0 = _mm_min_epi32(_mm_srli_epi32(py, 8), lastY);
    alignas(16) std::int32_t column[4], row[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(column), x0);
    _mm_store_si128(reinterpret_cast<__m128i*>(row), y0);
    long long top[4], bottom[4];
    for (int k = 0; k < 4; ++k) {
      const std::uint8_t* at = base + pitch * static_cast<std::size_t>(row[k]) + 4 * static_cast<std::size_t>(column[k]);
      std::memcpy(&top[k], at, 8);
      std::memcpy(&bottom[k], at + pitch, 8);
    }
    MixTexelPairsWide(_mm256_setr_epi64x(top[0], top[1], top[2], top[3]),
                      _mm256_setr_epi64x(bottom[0], bottom[1], bottom[2], bottom[3]),
                      _mm_sub_epi32(px, _mm_slli_epi32(x0, 8)), _mm_sub_epi32(py, _mm_slli_epi32(y0, 8)), force,
                      out + i);
  }
  return i;
}
#endif

void LinearMix(const std::uint32_t* top, const std::uint32_t* bottom, int lo, int hi, std::uint32_t force,
               std::uint32_t fy, const int* x0, const int* x1, const std::uint32_t* fx, int n, std::uint32_t* out) {
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (HasWideVectors()) return LinearMixWide(top, bottom, lo, hi, force, fy, x0, x1, fx, n, out);
#endif
  LinearMixPortable(top, bottom, lo, hi, force, fy, x0, x1, fx, n, out);
}

// Whether the clamped POINT indices of a run of u values base + step·i (as EvalPlane gives them, scaled as
// ClampedIndices scales them) are first, first + 1, ... along the whole run: the test of a picture drawn texel
// for pixel, made without storing the coordinates or the indices.
template <class F, class I, int kLanes>
[[gnu::always_inline]] inline bool ConsecutiveRunBody(float base, float step, float scale, int size, int first,
                                                      int start, int n, int* done) {
  F lane, offset;
  I laneIndex;
  for (int k = 0; k < kLanes; ++k) lane[k] = static_cast<float>(k), laneIndex[k] = k;
  I bad = {};
  int i = start;
  for (; i + kLanes <= n; i += kLanes) {
    offset = lane + static_cast<float>(i);
    I k;
    ClampedLanes(F((base + step * offset) * scale), size, &k);
    bad |= k - (laneIndex + (first + i));
  }
  *done = i;
  for (int k = 0; k < kLanes; ++k)
    if (bad[k]) return false;
  return true;
}

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
__attribute__((target("avx2"))) bool ConsecutiveRunWide(float base, float step, float scale, int size, int first,
                                                        int n, int* done) {
  using F32x8 = float __attribute__((vector_size(32)));
  using I32x8 = std::int32_t __attribute__((vector_size(32)));
  return ConsecutiveRunBody<F32x8, I32x8, 8>(base, step, scale, size, first, 0, n, done);
}
#endif

// The lanes are base + step·(i + lane) with i + lane exact in float, the values EvalPlane gives.
// First a test in closed form: the float steps (base + step·i, then ·scale) stay within 3·2^-24 of their
// magnitude M of the exact line T(i) = base·scale + step·scale·i, so for M < 2^20 within 0.19 of it. When T
// keeps at least 0.25 from the texel edges, floor(T(i)) − i stays the first index, and every lane's floor is
// floor(T(0)) + i; otherwise the lanes are computed and compared.
bool ConsecutiveRun(float base, float step, float scale, int size, int n, int* first) {
  {
    const double a = static_cast<double>(base) * scale, d = static_cast<double>(step) * scale;
    const double end = a + (d - 1.0) * (n - 1);  // T(n−1) − (n−1)
    const double k = std::floor(a);
    if (std::fabs(a) + std::fabs(d) * n < 1048576.0 && std::min(a, end) >= k + 0.25 && std::max(a, end) <= k + 0.75 &&
        k >= 0 && k + n <= size) {
      *first = static_cast<int>(k);
      return true;
    }
  }
  *first = AddressIndex(FloorIndex(base * scale), size, false);
  int i = 0;
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (HasWideVectors() && !ConsecutiveRunWide(base, step, scale, size, *first, n, &i)) return false;
#endif
#ifdef ORVANE_VECTOR_SPANS
  if (!ConsecutiveRunBody<F32x4, I32x4, 4>(base, step, scale, size, *first, i, n, &i)) return false;
#endif
  for (; i < n; ++i)
    if (AddressIndex(FloorIndex((base + step * static_cast<float>(i)) * scale), size, false) != *first + i) return false;
  return true;
}

// Whether the LINEAR positions (FixedPosition) of the u values base + step·i (EvalPlane's) are 256·first,
// 256·(first + 1), ... along the whole run: every pixel on the centre of its texel, each the texel after its
// neighbour's. The lanes make FixedPosition's float steps; none is stored.
template <class F, class I, int kLanes>
[[gnu::always_inline]] inline bool CentredRunBody(float base, float step, float size, float limit, int first,
                                                  int start, int n, int* done) {
  F lane;
  I laneIndex;
  for (int k = 0; k < kLanes; ++k) lane[k] = static_cast<float>(k), laneIndex[k] = k;
  I bad = {};
  int i = start;
  for (; i + kLanes <= n; i += kLanes) {
    const F u = base + step * (lane + static_cast<float>(i));
    F s = (u * size) * 256.0f;
    s = s >= 0.0f ? s : F{};  // NaN too
    s = s <= limit ? s : F{} + limit;
    I p = __builtin_convertvector(s, I) - 128;
    p = p > 0 ? p : I{};
    bad |= p - (laneIndex + (first + i)) * 256;
  }
  *done = i;
  for (int k = 0; k < kLanes; ++k)
    if (bad[k]) return false;
  return true;
}

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
__attribute__((target("avx2"))) bool CentredRunWide(float base, float step, float size, float limit, int first, int n,
                                                    int* done) {
  using F32x8 = float __attribute__((vector_size(32)));
  using I32x8 = std::int32_t __attribute__((vector_size(32)));
  return CentredRunBody<F32x8, I32x8, 8>(base, step, size, limit, first, 0, n, done);
}
#endif

// CentredRunBody over the whole run, from the first pixel's texel; *first is that texel. `size` 2..65536.
bool CentredRun(float base, float step, int size, int n, int* first) {
  const float width = static_cast<float>(size), limit = width * 256.0f - 128.0f;
  const int p0 = FixedPosition(base + step * 0.0f, width, limit);
  if (p0 & 255) return false;
  *first = p0 >> 8;
  int i = 0;
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (HasWideVectors() && !CentredRunWide(base, step, width, limit, *first, n, &i)) return false;
#endif
#ifdef ORVANE_VECTOR_SPANS
  if (!CentredRunBody<F32x4, I32x4, 4>(base, step, width, limit, *first, i, n, &i)) return false;
#endif
  for (; i < n; ++i)
    if (FixedPosition(base + step * static_cast<float>(i), width, limit) != 256 * (*first + i)) return false;
  return true;
}

// Whether ix[i] = ix[0] + i along the run.
bool Consecutive(const int* ix, int n) {
  int i = 0;
  std::int32_t bad = 0;
#ifdef ORVANE_VECTOR_SPANS
  const I32x4 first = I32x4{} + ix[0];
  I32x4 index = {0, 1, 2, 3}, diff = {};
  for (; i + 4 <= n; i += 4, index += 4) {
    I32x4 k;
    std::memcpy(&k, ix + i, 16);
    diff |= k - index - first;
  }
  bad = diff[0] | diff[1] | diff[2] | diff[3];
#endif
  for (; i < n; ++i) bad |= ix[i] - i - ix[0];
  return bad == 0;
}

// out[i] |= round(clamp(c[i], 0, hi)·scale) << shift, NaN reading 0: RoundColour's rounding (v + 0.5 truncated,
// never negative here) without a branch, a vector at a time.
template <class F, class I, int kLanes>
[[gnu::always_inline]] inline int PackChannelBody(const float* c, int n, float hi, float scale, int shift,
                                                  std::uint32_t* out) {
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    F v;
    std::memcpy(&v, c + i, sizeof v);
    v = v > 0.0f ? v : F{};
    v = v < hi ? v : F{} + hi;
    const I r = __builtin_convertvector(v * scale + 0.5f, I) << shift;
    I o;
    std::memcpy(&o, out + i, sizeof o);
    o |= r;
    std::memcpy(out + i, &o, sizeof o);
  }
  return i;
}

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
__attribute__((target("avx2"))) int PackChannelWide(const float* c, int n, float hi, float scale, int shift,
                                                    std::uint32_t* out) {
  using F32x8 = float __attribute__((vector_size(32)));
  using I32x8 = std::int32_t __attribute__((vector_size(32)));
  return PackChannelBody<F32x8, I32x8, 8>(c, n, hi, scale, shift, out);
}
#endif

void PackChannel(const float* c, int n, float hi, float scale, int shift, std::uint32_t* out) {
  int i = 0;
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (HasWideVectors()) i = PackChannelWide(c, n, hi, scale, shift, out);
#endif
#ifdef ORVANE_VECTOR_SPANS
  i += PackChannelBody<F32x4, I32x4, 4>(c + i, n - i, hi, scale, shift, out + i);
#endif
  for (; i < n; ++i) {
    float v = c[i] > 0.0f ? c[i] : 0.0f;
    v = v < hi ? v : hi;
    out[i] |= static_cast<std::uint32_t>(static_cast<std::int32_t>(v * scale + 0.5f)) << shift;
  }
}

// Whether the n > 0 values equal the first (false when it is NaN and n > 1); without a branch per value, so
// it vectorises.
inline bool AllEqual(const float* v, int n) {
  int differ = 0;
  for (int i = 1; i < n; ++i) differ |= v[i] != v[0];
  return differ == 0;
}

struct Sampler {
  const Image* image = nullptr;  // null: opaque white
  int width = 1, height = 1;
  bool wrapU = false, wrapV = false;
  bool linear = false;

  std::uint32_t Fetch(int x, int y) const {
    const std::uint8_t* row = image->Row(static_cast<std::uint32_t>(y));
    switch (image->format) {
      case D3DFMT_A8R8G8B8: {
        std::uint32_t v;
        std::memcpy(&v, row + static_cast<std::size_t>(x) * 4, 4);
        return v;
      }
      case D3DFMT_X8R8G8B8: {
        std::uint32_t v;
        std::memcpy(&v, row + static_cast<std::size_t>(x) * 4, 4);
        return v | 0xFF000000u;
      }
      default: return DecodePixel(image->format, row + static_cast<std::size_t>(x) * BytesPerPixel(image->format));
    }
  }

  std::uint32_t Point(float u, float v) const {
    const int x = AddressIndex(FloorIndex(u * static_cast<float>(width)), width, wrapU);
    const int y = AddressIndex(FloorIndex(v * static_cast<float>(height)), height, wrapV);
    return Fetch(x, y);
  }

  // The two texel indices and the 8-bit fraction along one axis for LINEAR: around t·size − 0.5.
  static void LinearAxis(float t, int size, bool wrap, int* i0, int* i1, std::uint32_t* f) {
    const float tt = t * static_cast<float>(size) - 0.5f;
    const int i = FloorIndex(tt);
    // Fractions in 1/256 steps; outside the limited range (or NaN) they read as 0.
    const float r = (tt - static_cast<float>(i)) * 256.0f;
    *f = r > 0.0f ? std::min<std::uint32_t>(255, static_cast<std::uint32_t>(r)) : 0;
    *i0 = AddressIndex(i, size, wrap);
    *i1 = AddressIndex(i + 1, size, wrap);
  }

  std::uint32_t Linear(float u, float v) const {
    int x0, x1, y0, y1;
    std::uint32_t fx, fy;
    LinearAxis(u, width, wrapU, &x0, &x1, &fx);
    LinearAxis(v, height, wrapV, &y0, &y1, &fy);
    return Bilinear(Fetch(x0, y0), Fetch(x1, y0), Fetch(x0, y1), Fetch(x1, y1), fx, fy);
  }

  // Linear over a span of a 32-bit texture whose v is the same for every pixel (an upright quad): the
  // same results as Linear, with the rows found once.
  // u null: u = base + step·i (EvalPlane's values along an affine span). `shown` as LinearRowClampedWide's
  // (null, or u null): the run of pixels made, every other pixel having alpha 0.
  void LinearRow32(int n, const float* u, float v, std::uint32_t force, std::uint32_t* out, float base = 0.0f,
                   float step = 0.0f, ShownRun* shown = nullptr) const {
    if (shown) *shown = ShownRun{0, n};
    int y0, y1;
    std::uint32_t fy;
    LinearAxis(v, height, wrapV, &y0, &y1, &fy);
    const auto* top = reinterpret_cast<const std::uint32_t*>(image->Row(static_cast<std::uint32_t>(y0)));
    const auto* bottom = reinterpret_cast<const std::uint32_t*>(image->Row(static_cast<std::uint32_t>(y1)));
    // Under WRAP, an affine row whose every pixel mixes texels i and i + 1 with 0 <= i <= width − 2 reads what
    // CLAMP reads (neither wraps nor clamps an index there); u moves one way along the row, so its ends tell.
    bool clampU = !wrapU;
    if (wrapU && !u && n > 0) {
      auto inside = [&](float t) {
        const int i = FloorIndex(t * static_cast<float>(width) - 0.5f);
        return i >= 0 && i <= width - 2;
      };
      clampU = inside(base + step * 0.0f) && inside(base + step * static_cast<float>(n - 1));
    }
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
    if (clampU && width >= 2 && width <= 65536 && HasWideVectors() &&
        LinearRowClampedWide(top, bottom,
                          y1 + 1 < height ? reinterpret_cast<const std::uint32_t*>(image->Row(static_cast<std::uint32_t>(y1 + 1))) : bottom,
                          width, force, fy, u, base, step, n, out, shown))
      return;
#endif
    float affine[kBlock];
    if (!u) {
      for (int i = 0; i < n; ++i) affine[i] = base + step * static_cast<float>(i);
      u = affine;
    }
    int x0[kBlock], x1[kBlock];
    std::uint32_t fx[kBlock];
    int lo = width, hi = -1;
    int i = 0;
    if (clampU) i = LinearAxisClamped(u, n, width, x0, x1, fx, &lo, &hi);
    for (; i < n; ++i) {  // the rest (every index under WRAP, where x1 may be below x0)
      LinearAxis(u[i], width, wrapU, &x0[i], &x1[i], &fx[i]);
      lo = std::min(lo, std::min(x0[i], x1[i]));
      hi = std::max(hi, std::max(x0[i], x1[i]));
    }
    if (hi - lo + 1 > kBlock + 2) {  // a strongly reduced or wrapping span: texel by texel
      int i = 0;
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
      if (HasWideVectors()) {  // four pixels at a time, every pixel with the row's two rows and fy
        int rows0[kBlock], rows1[kBlock];
        std::uint32_t fys[kBlock];
        std::fill(rows0, rows0 + n, y0);
        std::fill(rows1, rows1 + n, y1);
        std::fill(fys, fys + n, fy);
        i = BilinearWide(image->bits.data(), static_cast<std::size_t>(image->pitch), x0, x1, fx, rows0, rows1, fys,
                         force, n, out);
      }
#endif
      for (; i < n; ++i)
        out[i] = Bilinear(top[x0[i]] | force, top[x1[i]] | force, bottom[x0[i]] | force, bottom[x1[i]] | force, fx[i], fy);
      return;
    }
    // Every pixel on a texel centre (a picture drawn texel for pixel): (c·65536 + 32768) >> 16 is the texel.
    if (fy == 0 && n > 0 && Consecutive(x0, n) &&
        std::all_of(fx, fx + n, [](std::uint32_t f) { return f == 0; })) {
      for (int i = 0; i < n; ++i) out[i] = top[x0[0] + i] | force;
      return;
    }
    // The same sum in the other order: each column's two texels mixed by fy first (exact, no rounding), then
    // neighbouring columns by fx.
    LinearMix(top, bottom, lo, hi, force, fy, x0, x1, fx, n, out);
  }

  // LinearRow32's texels for u = base + step·i (u null there) where they are the texture's own: every pixel on
  // a texel centre of one row (no share of the next row, fy 0) and on the texel after its neighbour's
  // (CentredRun), so that each sum is (c·65536 + 32768) >> 16 = c. The row from the first pixel's texel (without
  // LinearRow32's `force`), or null when the run is not such a one. 32-bit textures 2..65536 texels wide, as
  // LinearRow32's fixed-point row; under WRAP only where LinearRow32 finds that the row wraps no index.
  const std::uint32_t* LinearTexelRow(int n, float v, float base, float step) const {
    if (n <= 0 || !image || width < 2 || width > 65536 || std::isnan(v) ||
        (image->format != D3DFMT_A8R8G8B8 && image->format != D3DFMT_X8R8G8B8))
      return nullptr;
    if (wrapU) {
      auto inside = [&](float t) {
        const int i = FloorIndex(t * static_cast<float>(width) - 0.5f);
        return i >= 0 && i <= width - 2;
      };
      if (!inside(base + step * 0.0f) || !inside(base + step * static_cast<float>(n - 1))) return nullptr;
    }
    int y0, y1;
    std::uint32_t fy;
    LinearAxis(v, height, wrapV, &y0, &y1, &fy);
    int first;
    if (fy != 0 || !CentredRun(base, step, width, n, &first)) return nullptr;
    return reinterpret_cast<const std::uint32_t*>(image->Row(static_cast<std::uint32_t>(y0))) + first;
  }

  // (c00·(256−fx)(256−fy) + c10·fx(256−fy) + c01·(256−fx)fy + c11·fx·fy + 32768) >> 16 per channel, summed
  // in two steps without rounding between them, two channels per 64-bit word (32-bit lanes).
  static std::uint32_t Bilinear(std::uint32_t c00, std::uint32_t c10, std::uint32_t c01, std::uint32_t c11,
                                std::uint32_t fx, std::uint32_t fy) {
    auto spread = [](std::uint32_t c, int shift) {
      return (static_cast<std::uint64_t>((c >> (shift + 16)) & 0xFF) << 32) | ((c >> shift) & 0xFF);
    };
    std::uint32_t out = 0;
    for (int shift = 0; shift < 16; shift += 8) {  // blue and red, then green and alpha
      const std::uint64_t top = spread(c00, shift) * (256 - fx) + spread(c10, shift) * fx;
      const std::uint64_t bottom = spread(c01, shift) * (256 - fx) + spread(c11, shift) * fx;
      const std::uint64_t sum = top * (256 - fy) + bottom * fy + 0x0000800000008000ull;
      out |= static_cast<std::uint32_t>(((sum >> 16) & 0xFF) << shift) |
             static_cast<std::uint32_t>(((sum >> 48) & 0xFF) << (shift + 16));
    }
    return out;
  }

  // Linear over a span of a 32-bit texture at any coordinates: the same results as Linear. A span whose v
  // is one value goes through LinearRow32; otherwise the axes are found a vector at a time.
  void LinearSpan32(int n, const float* u, const float* v, std::uint32_t force, std::uint32_t* out) const {
    if (n > 0 && AllEqual(v, n) && !std::isnan(v[0]))
      return LinearRow32(n, u, v[0], force, out);
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
    if (!wrapU && !wrapV && width >= 2 && height >= 2 && width <= 65536 && height <= 65536 && HasWideVectors()) {
      const std::uint8_t* bits = image->bits.data();
      const std::size_t pitch = static_cast<std::size_t>(image->pitch);
      const int done = BilinearClampedWide(bits, pitch, width, height, force, u, v, n, out);
      if (done == n) return;
      // The last one to three pixels (a short span of a thin turned quad is often only these): as four lanes,
      // the last value repeated in the unused ones; every lane is worked alone, so the used ones are the same.
      float lastU[4], lastV[4];
      std::uint32_t lastOut[4];
      for (int k = 0; k < 4; ++k) {
        lastU[k] = u[std::min(done + k, n - 1)];
        lastV[k] = v[std::min(done + k, n - 1)];
      }
      BilinearClampedWide(bits, pitch, width, height, force, lastU, lastV, 4, lastOut);
      std::copy(lastOut, lastOut + (n - done), out + done);
      return;
    }
#endif
    int x0[kBlock], x1[kBlock], y0[kBlock], y1[kBlock];
    std::uint32_t fx[kBlock], fy[kBlock];
    auto axis = [n](const float* t, int size, bool wrap, int* i0, int* i1, std::uint32_t* f) {
      int least = size, greatest = -1;
      int i = wrap ? 0 : LinearAxisClamped(t, n, size, i0, i1, f, &least, &greatest);
      for (; i < n; ++i) LinearAxis(t[i], size, wrap, &i0[i], &i1[i], &f[i]);
    };
    axis(u, width, wrapU, x0, x1, fx);
    axis(v, height, wrapV, y0, y1, fy);
    const std::uint8_t* base = image->bits.data();
    const std::size_t pitch = static_cast<std::size_t>(image->pitch);
    int i = 0;
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
    if (HasWideVectors()) i = BilinearWide(base, pitch, x0, x1, fx, y0, y1, fy, force, n, out);
#endif
    for (; i < n; ++i) {
      const auto* top = reinterpret_cast<const std::uint32_t*>(base + pitch * static_cast<std::size_t>(y0[i]));
      const auto* bottom = reinterpret_cast<const std::uint32_t*>(base + pitch * static_cast<std::size_t>(y1[i]));
      out[i] = Bilinear(top[x0[i]] | force, top[x1[i]] | force, bottom[x0[i]] | force, bottom[x1[i]] | force,
                        fx[i], fy[i]);
    }
  }

  // The texels of n <= kBlock pixels: Sample's results, read from one texture row when POINT sampling a
  // 32-bit texture at one v (the row itself when the texels are consecutive and carry their own alpha).
  const std::uint32_t* SpanTexels(int n, const float* u, const float* v, std::uint32_t* storage) const {
    const D3DFORMAT f = image ? image->format : D3DFMT_UNKNOWN;
    if (linear || (f != D3DFMT_A8R8G8B8 && f != D3DFMT_X8R8G8B8) || n <= 0 || !AllEqual(v, n)) {
      Sample(n, u, v, storage);
      return storage;
    }
    int ix[kBlock];
    AxisIndices(u, n, static_cast<float>(width), width, wrapU, ix);
    const int iy = AddressIndex(FloorIndex(v[0] * static_cast<float>(height)), height, wrapV);
    const auto* row = reinterpret_cast<const std::uint32_t*>(image->Row(static_cast<std::uint32_t>(iy)));
    const std::uint32_t force = f == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    if (force == 0 && Consecutive(ix, n)) return row + ix[0];
    for (int i = 0; i < n; ++i) storage[i] = row[ix[i]] | force;
    return storage;
  }

  // Block, with 32-bit textures done a run at a time (the same texels and the same LINEAR sums).
  void Sample(int n, const float* u, const float* v, std::uint32_t* out) const {
    const D3DFORMAT f = image ? image->format : D3DFMT_UNKNOWN;
    if (f != D3DFMT_A8R8G8B8 && f != D3DFMT_X8R8G8B8) return Block(n, u, v, out);
    const std::uint32_t force = f == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    if (linear) {
      for (int done = 0; done < n; done += kBlock)
        LinearSpan32(std::min(kBlock, n - done), u + done, v + done, force, out + done);
      return;
    }
    int ix[kBlock], iy[kBlock];
    for (int done = 0; done < n; done += kBlock) {
      const int m = std::min(kBlock, n - done);
      AxisIndices(u + done, m, static_cast<float>(width), width, wrapU, ix);
      AxisIndices(v + done, m, static_cast<float>(height), height, wrapV, iy);
      const std::uint8_t* base = image->bits.data();
      const std::size_t pitch = static_cast<std::size_t>(image->pitch);
      for (int i = 0; i < m; ++i) {
        std::uint32_t t;
        std::memcpy(&t, base + pitch * iy[i] + static_cast<std::size_t>(ix[i]) * 4, 4);
        out[done + i] = t | force;
      }
    }
  }

  void Block(int n, const float* u, const float* v, std::uint32_t* out) const {
    if (!image) {
      std::fill(out, out + n, 0xFFFFFFFFu);
    } else if (linear) {
      for (int i = 0; i < n; ++i) out[i] = Linear(u[i], v[i]);
    } else {
      for (int i = 0; i < n; ++i) out[i] = Point(u[i], v[i]);
    }
  }
};

// ---------------------------------------------------------------------------------------------------------
// Triangle setup and attribute planes

struct Plane {
  double origin = 0, gx = 0, gy = 0, ox = 0, oy = 0;
  double At(double px, double py) const { return origin + gx * (px - ox) + gy * (py - oy); }
};

struct Setup {
  double x0, y0, dx1, dy1, dx2, dy2, det;
  Plane Make(double f0, double f1, double f2) const {
    Plane p;
    p.origin = f0;
    p.ox = x0;
    p.oy = y0;
    p.gx = ((f1 - f0) * dy2 - (f2 - f0) * dy1) / det;
    p.gy = ((f2 - f0) * dx1 - (f1 - f0) * dx2) / det;
    return p;
  }
};

struct Interp {
  bool perspective = false;
  Plane q;                             // rhw (perspective only)
  Plane tex[kTexCoordSets][4];
  bool texUsed[kTexCoordSets] = {};
  int texComponents = 2;
  Plane diffuse[4], specular[4];
  bool diffuseConst = true, specularConst = true;
  std::uint32_t diffuseArgb = 0xFFFFFFFF, specularArgb = 0xFF000000;
  // Of a colour that varies, the channels alike at the three vertices of an affine triangle (bit k: channel k of
  // the planes, r g b a) and their packed bits, the same at every pixel: made once a triangle, not once a span.
  unsigned diffuseFixedMask = 0, specularFixedMask = 0;
  std::uint32_t diffuseFixed = 0, specularFixed = 0;
};

// Values of a plane along a span, in float; the same code serves every span routine, so fast and generic
// paths see identical coordinates.
void EvalPlane(const Plane& p, double px, double py, int n, float* out) {
  const float base = static_cast<float>(p.At(px, py));
  const float step = static_cast<float>(p.gx);
  int i = 0;
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (HasWideVectors()) i = EvalPlaneWide(base, step, n, out);
#endif
#ifdef ORVANE_VECTOR_SPANS
  F32x4 index = {static_cast<float>(i), static_cast<float>(i + 1), static_cast<float>(i + 2),
                 static_cast<float>(i + 3)};
  const F32x4 four = {4, 4, 4, 4};
  for (; i + 4 <= n; i += 4, index += four) {
    const F32x4 v = base + step * index;
    std::memcpy(out + i, &v, 16);
  }
#endif
  for (; i < n; ++i) out[i] = base + step * static_cast<float>(i);
}
// invQ: the 1/rhw values of the span (from EvalInvQ), or null when the triangle is affine.
void EvalAttribute(const Plane& p, double px, double py, int n, const float* invQ, float* out) {
  EvalPlane(p, px, py, n, out);
  if (invQ)
    for (int i = 0; i < n; ++i) out[i] *= invQ[i];
}
// Fills `storage` with 1/rhw along the span and returns it; null for an affine triangle.
const float* EvalInvQ(const Interp& in, double px, double py, int n, float* storage) {
  if (!in.perspective) return nullptr;
  EvalPlane(in.q, px, py, n, storage);
  for (int i = 0; i < n; ++i) storage[i] = 1.0f / storage[i];
  return storage;
}

std::uint32_t ColourOf(const float c[4]) {
  return Pack(RoundColour(c[3]), RoundColour(c[0]), RoundColour(c[1]), RoundColour(c[2]));
}

// ---------------------------------------------------------------------------------------------------------
// Texture stages (fixed function)

struct StageInfo {
  DWORD colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
  DWORD texCoordIndex;
  Sampler sampler;
  bool magLinear, minLinear;
};

std::uint32_t Argument(DWORD arg, std::uint32_t diffuse, std::uint32_t current, std::uint32_t texture,
                       std::uint32_t tfactor, std::uint32_t specular, std::uint32_t temp) {
  std::uint32_t v;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: v = diffuse; break;
    case D3DTA_CURRENT: v = current; break;
    case D3DTA_TEXTURE: v = texture; break;
    case D3DTA_TFACTOR: v = tfactor; break;
    case D3DTA_SPECULAR: v = specular; break;
    case D3DTA_TEMP: v = temp; break;
    default: v = current; break;
  }
  if (arg & D3DTA_COMPLEMENT) v = ~v;
  if (arg & D3DTA_ALPHAREPLICATE) {
    const std::uint32_t a = v >> 24;
    v = Pack(a, a, a, a);
  }
  return v;
}

// One channel of a stage operation; `blend` is the alpha used by the BLEND*ALPHA operations.
std::uint32_t Operate(DWORD op, std::uint32_t a1, std::uint32_t a2, std::uint32_t blend) {
  switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return Mul255(a1, a2);
    case D3DTOP_MODULATE2X: return std::min<std::uint32_t>(255, Mul255(a1, a2) * 2);
    case D3DTOP_MODULATE4X: return std::min<std::uint32_t>(255, Mul255(a1, a2) * 4);
    case D3DTOP_ADD: return std::min<std::uint32_t>(255, a1 + a2);
    case D3DTOP_ADDSIGNED: return Clamp255(static_cast<std::int64_t>(a1) + a2 - 128);
    case D3DTOP_ADDSIGNED2X: return Clamp255((static_cast<std::int64_t>(a1) + a2 - 128) * 2);
    case D3DTOP_SUBTRACT: return a1 > a2 ? a1 - a2 : 0;
    case D3DTOP_ADDSMOOTH: return std::min<std::uint32_t>(255, a1 + a2 - Mul255(a1, a2));
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDCURRENTALPHA: return Mul255(a1 * blend + a2 * (255 - blend));
    case D3DTOP_BLENDTEXTUREALPHAPM: return std::min<std::uint32_t>(255, a1 + Mul255(a2, 255 - blend));
    default: return a1;
  }
}

std::uint32_t BlendAlphaFor(DWORD op, std::uint32_t diffuse, std::uint32_t current, std::uint32_t texture,
                            std::uint32_t tfactor) {
  switch (op) {
    case D3DTOP_BLENDDIFFUSEALPHA: return diffuse >> 24;
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDTEXTUREALPHAPM: return texture >> 24;
    case D3DTOP_BLENDFACTORALPHA: return tfactor >> 24;
    case D3DTOP_BLENDCURRENTALPHA: return current >> 24;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Blending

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

struct BlendInfo {
  bool enabled;
  DWORD src, dest, op;
  DWORD writeMask;  // D3DRS_COLORWRITEENABLE: 1 red, 2 green, 4 blue, 8 alpha
};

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

// ---------------------------------------------------------------------------------------------------------
// The draw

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

// ClampedIndices, eight at a time, for processors with AVX2 (identical results); returns how many it did.
__attribute__((target("avx2"))) int ClampedIndicesWide(const float* u, int n, float scale, int size, int* out) {
  using F32x8 = float __attribute__((vector_size(32)));
  using I32x8 = std::int32_t __attribute__((vector_size(32)));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    F32x8 t;
    std::memcpy(&t, u + i, 32);
    I32x8 k;
    ClampedLanes(F32x8(t * scale), size, &k);
    std::memcpy(out + i, &k, 32);
  }
  return i;
}
// EvalPlane, eight values at a time, for processors with AVX2 (identical results); returns how many it did.
__attribute__((target("avx2"))) int EvalPlaneWide(float base, float step, int n, float* out) {
  using F32x8 = float __attribute__((vector_size(32)));
  F32x8 index = {0, 1, 2, 3, 4, 5, 6, 7};
  int i = 0;
  for (; i + 8 <= n; i += 8, index += 8) {
    const F32x8 v = base + step * index;
    std::memcpy(out + i, &v, 32);
  }
  return i;
}
bool HasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && WideVectorsAllowed().load(std::memory_order_relaxed);
}
bool HasWidestVectors() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has && WidestVectorsAllowed().load(std::memory_order_relaxed) && HasWideVectors();
}
#endif

// The channels of n A8R8G8B8 values as r, g, b, a floats c / 255, correctly rounded. Computed as the double
// product c · (1/255) rounded to float: its error (below 2^-52 relative) is far smaller than the distance of
// any c / 255 from a point halfway between two floats (c / 255 is never such a point for 0 < c < 255, and is at
// least 2^-24 / 255 relative away from one), so it rounds the same way as the division; a multiplication
// vectorises where a division is slow.
[[gnu::always_inline]] inline void UnitChannelsBody(const std::uint32_t* argb, int n, float* const out[4]) {
  auto unit = [](std::uint32_t c) {
    return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(c & 0xFFu)) * (1.0 / 255.0));
  };
  float* __restrict r = out[0];
  float* __restrict g = out[1];
  float* __restrict b = out[2];
  float* __restrict a = out[3];
  for (int i = 0; i < n; ++i) {  // one pass over the texels
    const std::uint32_t t = argb[i];
    r[i] = unit(t >> 16);
    g[i] = unit(t >> 8);
    b[i] = unit(t);
    a[i] = unit(t >> 24);
  }
}
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
__attribute__((target("avx2"))) void UnitChannelsWide(const std::uint32_t* argb, int n, float* const out[4]) {
  UnitChannelsBody(argb, n, out);
}
#endif
void UnitChannels(const std::uint32_t* argb, int n, float* const out[4]) {
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (HasWideVectors()) return UnitChannelsWide(argb, n, out);
#endif
  UnitChannelsBody(argb, n, out);
}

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

// ---------------------------------------------------------------------------------------------------------
// Specialised span routines
//
// A block of A8R8G8B8 words is also 4·n bytes, one per channel, so a stage operation or a blend that treats
// every channel alike runs as one loop over bytes that the compiler vectorises. Each gives exactly what
// Operate and Blend give channel by channel (tests compare them with the generic routine).

using OperateBytesFn = void (*)(const std::uint8_t*, const std::uint8_t*, const std::uint8_t*, std::uint8_t*, int);

// out[i] = op(a[i], b[i]) over `count` bytes; `w` holds the blend alpha of the BLEND*ALPHA operations.
// round(x / 255) for x up to 65025 in 16-bit arithmetic (the same values as Mul255), so byte loops use
// 16-bit lanes.
inline std::uint16_t Mul255w(std::uint16_t x) {
  const std::uint16_t t = static_cast<std::uint16_t>(x + 128);
  return static_cast<std::uint16_t>((t + (t >> 8)) >> 8);
}

template <DWORD kOp>
[[gnu::always_inline]] inline void OperateBytesBody(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                                                    const std::uint8_t* __restrict w, std::uint8_t* __restrict out,
                                                    int count) {
  for (int i = 0; i < count; ++i) {
    const std::uint16_t x = a[i], y = b[i];
    std::uint16_t v;
    if constexpr (kOp == D3DTOP_SELECTARG2) {
      v = y;
    } else if constexpr (kOp == D3DTOP_MODULATE) {
      v = Mul255w(static_cast<std::uint16_t>(x * y));
    } else if constexpr (kOp == D3DTOP_MODULATE2X || kOp == D3DTOP_MODULATE4X) {
      const std::uint16_t m = static_cast<std::uint16_t>(Mul255w(static_cast<std::uint16_t>(x * y)) *
                                                         (kOp == D3DTOP_MODULATE2X ? 2 : 4));
      v = m < 255 ? m : 255;
    } else if constexpr (kOp == D3DTOP_ADD) {
      const std::uint16_t t = static_cast<std::uint16_t>(x + y);
      v = t < 255 ? t : 255;
    } else if constexpr (kOp == D3DTOP_ADDSIGNED || kOp == D3DTOP_ADDSIGNED2X) {
      const int t = (static_cast<int>(x + y) - 128) * (kOp == D3DTOP_ADDSIGNED2X ? 2 : 1);
      v = static_cast<std::uint16_t>(std::clamp(t, 0, 255));
    } else if constexpr (kOp == D3DTOP_SUBTRACT) {
      v = x > y ? x - y : 0;
    } else if constexpr (kOp == D3DTOP_ADDSMOOTH) {
      const std::uint16_t t = static_cast<std::uint16_t>(x + y - Mul255w(static_cast<std::uint16_t>(x * y)));
      v = t < 255 ? t : 255;
    } else if constexpr (kOp == D3DTOP_BLENDDIFFUSEALPHA) {  // and the other BLEND*ALPHA forms
      v = Mul255w(static_cast<std::uint16_t>(x * w[i] + y * (255 - w[i])));
    } else if constexpr (kOp == D3DTOP_BLENDTEXTUREALPHAPM) {
      const std::uint16_t t = static_cast<std::uint16_t>(x + Mul255w(static_cast<std::uint16_t>(y * (255 - w[i]))));
      v = t < 255 ? t : 255;
    } else {
      v = x;  // SELECTARG1
    }
    out[i] = static_cast<std::uint8_t>(v);
  }
}

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
template <DWORD kOp>
__attribute__((target("avx2"))) void OperateBytesWide(const std::uint8_t* a, const std::uint8_t* b,
                                                      const std::uint8_t* w, std::uint8_t* out, int count) {
  OperateBytesBody<kOp>(a, b, w, out, count);
}
#endif

// out[i] = op(a[i], b[i]) over `count` bytes; `w` holds the blend alpha of the BLEND*ALPHA operations.
template <DWORD kOp>
void OperateBytes(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* w, std::uint8_t* out, int count) {
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  if (HasWideVectors()) return OperateBytesWide<kOp>(a, b, w, out, count);
#endif
  OperateBytesBody<kOp>(a, b, w, out, count);
}

// The byte form of an operation, or null for operations only the generic routine knows.
OperateBytesFn OperateBytesFor(DWORD op) {
  switch (op) {
    case D3DTOP_SELECTARG1: return &OperateBytes<D3DTOP_SELECTARG1>;
    case D3DTOP_SELECTARG2: return &OperateBytes<D3DTOP_SELECTARG2>;
    case D3DTOP_MODULATE: return &OperateBytes<D3DTOP_MODULATE>;
    case D3DTOP_MODULATE2X: return &OperateBytes<D3DTOP_MODULATE2X>;
    case D3DTOP_MODULATE4X: return &OperateBytes<D3DTOP_MODULATE4X>;
    case D3DTOP_ADD: return &OperateBytes<D3DTOP_ADD>;
    case D3DTOP_ADDSIGNED: return &OperateBytes<D3DTOP_ADDSIGNED>;
    case D3DTOP_ADDSIGNED2X: return &OperateBytes<D3DTOP_ADDSIGNED2X>;
    case D3DTOP_SUBTRACT: return &OperateBytes<D3DTOP_SUBTRACT>;
    case D3DTOP_ADDSMOOTH: return &OperateBytes<D3DTOP_ADDSMOOTH>;
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDCURRENTALPHA: return &OperateBytes<D3DTOP_BLENDDIFFUSEALPHA>;
    case D3DTOP_BLENDTEXTUREALPHAPM: return &OperateBytes<D3DTOP_BLENDTEXTUREALPHAPM>;
    default: return nullptr;
  }
}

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

// Whether the POINT texels of the pixels x0..x1−1 of row y are the consecutive texels *first, *first + 1, ...
// of one texture row, as every block of SpanBlock would find them. Each block's coordinates are its own base
// float(At) plus float steps, so a pixel's scaled coordinate stays within 2^-24·M of the exact line (the base's
// rounding), 3·2^-24·M (the float steps, as in ConsecutiveRun) and 128·2^-24·|gx·width| (the step's rounding
// over a block) of At·width at that pixel: below 0.13 for M < 2^19 and a slope near 1. When the exact line less
// the pixel offset keeps within [k + 0.2, k + 0.8] along the span (it is straight: its two ends tell), every
// pixel reads texel k + its offset. The plane's terms are limited to 2^32 texels so that At's own rounding in
// double stays far below the margins.
bool TexelRun(const Plane& p, int width, int x0, int x1, int y, int* first) {
  const int n = x1 - x0;
  const double w = width, a = p.At(x0, y) * w, end = p.At(x1 - 1, y) * w - (n - 1);
  const double terms = (std::fabs(p.origin) + std::fabs(p.gx) * (std::fabs(x0 - p.ox) + std::fabs(x1 - p.ox)) +
                        std::fabs(p.gy) * std::fabs(y - p.oy)) * w;
  const double k = std::floor(a);
  if (!(terms < 4294967296.0 && std::fabs(a) + std::fabs(p.gx * w) * n < 524288.0 && std::min(a, end) >= k + 0.2 &&
        std::max(a, end) <= k + 0.8 && k >= 0 && k + n <= width))
    return false;
  *first = static_cast<int>(k);
  return true;
}

// SampleStage's LINEAR texel-for-pixel test of a block starting at pixel (x, y): the first pixel's position
// u·width − 0.5 from its float u, EvalPlane's base; the block reads texels a.. when it is a whole number a.
double LinearTexelStart(const Plane& p, int width, double px, double py) {
  return static_cast<double>(static_cast<float>(p.At(px, py))) * width - 0.5;
}

// A draw of axis-aligned rectangles, each two triangles (a stretch list: columns or rows of a picture, cells of a
// grid), that Draw::QuadRows draws row by row: on each row the spans of every rectangle in list order, spans that
// meet gathered into one block for the stages and the store. Each rectangle's texel columns and rows are fixed
// per pixel column and row (POINT sampling, the exact mapping keeping 0.2 texels from every texel edge, so every
// span routine reads the same texels whatever block its pixel falls in); the gathered pixels are the ones
// drawing the triangles one after another gives, since every pixel's result depends on that pixel alone and
// the rectangles' order is kept where they overlap.
struct QuadPlan {
  // The texel index along one axis of a rectangle's pixel i: first + i, or indices[table + i].
  struct Axis {
    int first = 0;
    int table = -1;
  };
  struct Quad {
    int x0, x1, y0, y1;  // pixels covered: x0..x1−1, y0..y1−1 (within the draw's clip)
    Axis u, v;
  };
  std::vector<Quad> quads;
  std::vector<int> indices;
  std::uint32_t diffuse = 0xFFFFFFFFu, specular = 0xFF000000u;
};

class Draw {
 public:
  explicit Draw(const RasterState& s) : s_(s), target_(*s.target) {
    const DWORD* rs = s.renderStates;
    blend_ = {rs[D3DRS_ALPHABLENDENABLE] != 0, rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND],
              rs[D3DRS_BLENDOP] ? rs[D3DRS_BLENDOP] : D3DBLENDOP_ADD, rs[D3DRS_COLORWRITEENABLE] & 0xF};
    alphaTest_ = rs[D3DRS_ALPHATESTENABLE] != 0;
    alphaFunc_ = rs[D3DRS_ALPHAFUNC];
    alphaRef_ = rs[D3DRS_ALPHAREF] & 0xFF;
    tfactor_ = rs[D3DRS_TEXTUREFACTOR];
    flat_ = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    cull_ = rs[D3DRS_CULLMODE];
    shader_ = s.pixelShader != nullptr && s.interpreter != nullptr;
    decoded_ = shader_ ? s.decodedPixel : nullptr;
    if (decoded_)
      shaderInputs_ = decoded_->Inputs();
    else if (shader_ && s.interpreter->pixelInputs)
      shaderInputs_ = s.interpreter->pixelInputs(s.pixelShader, s.pixelShaderTokens);
    if (decoded_ && decoded_->TapSum()) {
      tapSum_ = decoded_->TapSum();
      tapKernel_.emplace(*tapSum_);
    }
    for (int i = 0; i < kStages; ++i) {
      const DWORD* t = s.stageStates[i];
      StageInfo& st = stages_[i];
      st.colourOp = t[D3DTSS_COLOROP];
      st.colourArg1 = t[D3DTSS_COLORARG1];
      st.colourArg2 = t[D3DTSS_COLORARG2];
      st.alphaOp = t[D3DTSS_ALPHAOP];
      st.alphaArg1 = t[D3DTSS_ALPHAARG1];
      st.alphaArg2 = t[D3DTSS_ALPHAARG2];
      st.texCoordIndex = t[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
      if (st.texCoordIndex >= kTexCoordSets) st.texCoordIndex = 0;
      const Image* img = s.textures[i];
      if (img && !img->bits.empty()) {
        st.sampler.image = img;
        st.sampler.width = static_cast<int>(img->width);
        st.sampler.height = static_cast<int>(img->height);
      }
      st.sampler.wrapU = t[D3DTSS_ADDRESSU] == D3DTADDRESS_WRAP;
      st.sampler.wrapV = t[D3DTSS_ADDRESSV] == D3DTADDRESS_WRAP;
      st.magLinear = t[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR;
      st.minLinear = t[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    }
    activeStages_ = 0;
    if (!shader_)
      while (activeStages_ < kStages && stages_[activeStages_].colourOp != D3DTOP_DISABLE) ++activeStages_;
    ChooseFastPath();
    ChooseClearPieces();
  }

  bool Triangle(const RasterVertex* verts, const RasterTriangle& tri);
  // Two triangles that cover no pixel in common (DisjointPair): the same pixels as drawing one after the other,
  // with a row's two texel-for-pixel spans stored as one run where they meet.
  void TrianglePair(const RasterVertex* verts, const RasterTriangle& first, const RasterTriangle& second);
  bool ok() const { return ok_; }
  // Whether the triangles are a stretch list QuadRows draws with the same pixels; fills the plan if so.
  bool PlanQuads(const RasterVertex* verts, std::size_t vertexCount, const RasterTriangle* triangles,
                 std::size_t triangleCount, QuadPlan* plan) const;
  // The planned rectangles within this draw's rows.
  void QuadRows(const QuadPlan& plan);

 private:
  void ChooseFastPath();
  void ChooseStore();
  void ChooseClearPieces();
  void Span(int y, int x0, int x1);
  bool ClearPiece(int y, int x0, int x1);
  void LinearTexelSpan(int y, int x0, int x1);
  void StoreTexelSpan(int y, int x0, int x1, const std::uint32_t* texels);
  template <class BlockTexels>
  void TexelBlocks(int y, int x0, int x1, BlockTexels blockTexels);
  void GenericBlock(int y, int x, int n);
  void ConstantBlock(int y, int x, int n);
  void ShaderBlock(int y, int x, int n);
  void DecodedShaderBlock(int y, int x, int n);
  void TapSumBlock(int y, int x, int n);
  bool TapSumSpan(int y, int x0, int x1);
  const std::uint32_t* TapTexels(const PixelTapSum::Tap& tap, double px, double py, int n, const float* invQ,
                                 std::uint32_t* storage) const;
  void ShaderColours(double px, double py, int n, const float* invQ, float (*col)[4][kBlock], const float** diffuse,
                     const float** specular) const;
  template <typename Sample>
  void CombineStages(int n, const std::uint32_t* diffuse, const std::uint32_t* specular, std::uint32_t* current,
                     Sample sample) const;
  void SpanBlock(int y, int x, int n);
  bool ClearMarginsBlock(int y, int x, int n);
  void GatheredBlock(int y, int x, int n, const std::uint32_t* texels);
  const std::uint32_t* SampleStage(const StageInfo& st, double px, double py, int n, const float* invQ,
                                   std::uint32_t* storage) const;
  void CombineFast(int n, const std::uint32_t* diffuse, const std::uint32_t* specular, std::uint32_t* current,
                   const std::uint32_t* const* tex) const;
  void Colours(bool isConst, std::uint32_t argb, const Plane* planes, unsigned fixedMask, std::uint32_t fixed,
               double px, double py, int n, const float* invQ, std::uint32_t* out) const;
  void FixChannels(const Plane* planes, unsigned* mask, std::uint32_t* bits) const;
  void Store(int y, int x, int n, const std::uint32_t* colour);
  const std::uint32_t* TexelRow(int y);
  void StoreRun(int y, int x, int n, const std::uint32_t* texels);
  void AlphaTest(const std::uint32_t* colour, int n, bool* pass) const;
  template <D3DFORMAT kFormat, class Blender>
  void StoreFast(int y, int x, int n, const std::uint32_t* colour);

  const RasterState& s_;
  Image& target_;
  BlendInfo blend_;
  bool alphaTest_, flat_, shader_;
  DWORD alphaFunc_, alphaRef_, tfactor_, cull_;
  StageInfo stages_[kStages];
  int activeStages_ = 0;
  bool ok_ = true;

  // Chosen per draw: whether the specialised routine serves the draw (its stage operations have byte forms),
  // the store for the target format and blend, and the one-stage draws that give the texel as it is when the
  // diffuse colour is white.
  using StoreFn = void (Draw::*)(int, int, int, const std::uint32_t*);
  bool fast_ = false;
  StoreFn store_ = &Draw::Store;
  bool texelOnWhite_ = false;
  bool texelRows_ = false;  // the triangle: texelOnWhite_ with white diffuse, POINT, texel for pixel along rows
  // The triangle: texelOnWhite_ with white diffuse, LINEAR, one texel a pixel in exact float steps along rows of
  // an A8R8G8B8 texture 2^k texels wide (LinearTexelSpan).
  bool texelLinear_ = false;
  // texelRows_ or texelLinear_ with u the same on every row: the pixel at texelRunX_ (≥ 0) and every later one
  // of the triangle
  // read consecutive texels from texelRunFirst_ on.
  int texelRunX_ = -1, texelRunFirst_ = 0;
  // The texture rows of rows texelRowY_.. of a texelRows_ triangle.
  static constexpr int kTexelRowBatch = 16;
  int texelRowY_ = 0;
  std::array<const std::uint32_t*, kTexelRowBatch> texelRowCache_ = {};
  bool longStores_ = false;  // store_ takes runs longer than a block (32-bit targets, no alpha test)
  // The draw: one stage whose alpha is 0 wherever its texels' alpha is (the texel's alpha selected or
  // modulated), SRCALPHA/INVSRCALPHA into a 32-bit target, a texture under CLAMP with an up-to-date table of the
  // texels that show. A pixel whose texels all have alpha 0 then leaves its target pixel as it was (with
  // X8R8G8B8, its unused byte set to ones, as the store does). clearPieces_: the same for the triangle (affine,
  // and not drawn texel for pixel, whose own routines are quicker), whose row pieces over texels of alpha 0
  // alone are passed over (ClearPiece).
  bool clearPiecesDraw_ = false;
  bool clearPieces_ = false;
  bool overStore_ = false;   // store_ is SRCALPHA/INVSRCALPHA without the alpha test: alpha 0 keeps the target
  bool readsSpecular_ = false;  // some active stage's argument is the specular colour
  std::uint64_t shaderInputs_ = ~std::uint64_t{0};  // what the pixel program reads (see ShaderInterpreter)
  const DecodedPixelProgram* decoded_ = nullptr;     // the program as span operations, when the draw has one
  const PixelTapSum* tapSum_ = nullptr;              // the decoded program as a sum of taps, when it is one
  std::optional<TapSumKernel> tapKernel_;
  OperateBytesFn colourOps_[kStages] = {}, alphaOps_[kStages] = {};

  // Within TrianglePair: the first triangle's texel-for-pixel runs are held (in row order), then stored with
  // the second's on the same rows.
  struct HeldRun {
    int y, x, n;
    const std::uint32_t* texels;
  };
  enum class Pairing { None, Hold, Join } pairing_ = Pairing::None;
  // One list a thread, kept from draw to draw: a draw is made for every band of every kept draw, and allocating
  // there would queue the row workers on the process's allocator lock. A thread draws one pair at a time.
  static std::vector<HeldRun>& HeldRuns() {
    thread_local std::vector<HeldRun> runs;
    return runs;
  }
  std::vector<HeldRun>& held_ = HeldRuns();
  std::size_t heldNext_ = 0;

  // The triangle being drawn, and its one colour when no stage reads a texture and its colours are constant.
  Interp in_;
  bool constant_ = false;
  std::uint32_t constantColour_ = 0;
};

void Draw::ChooseFastPath() {
  fast_ = false;
  store_ = &Draw::Store;
  longStores_ = false;
  overStore_ = false;
  if (s_.forceGeneric) return;
  ChooseStore();
  if (shader_) return;
  // Stage operations: every active stage's colour and alpha operation needs its byte form.
  auto knownArg = [](DWORD a) {
    const DWORD sel = a & D3DTA_SELECTMASK;
    return sel == D3DTA_DIFFUSE || sel == D3DTA_CURRENT || sel == D3DTA_TEXTURE || sel == D3DTA_TFACTOR ||
           sel == D3DTA_SPECULAR || sel == D3DTA_TEMP;
  };
  for (int i = 0; i < activeStages_; ++i) {
    const StageInfo& st = stages_[i];
    colourOps_[i] = OperateBytesFor(st.colourOp);
    alphaOps_[i] = st.alphaOp == D3DTOP_DISABLE ? nullptr : OperateBytesFor(st.alphaOp);
    if (!colourOps_[i] || (st.alphaOp != D3DTOP_DISABLE && !alphaOps_[i])) return;
    if (!knownArg(st.colourArg1) || !knownArg(st.colourArg2) || !knownArg(st.alphaArg1) || !knownArg(st.alphaArg2))
      return;
  }
  fast_ = true;
  for (int i = 0; i < activeStages_; ++i)
    for (DWORD a : {stages_[i].colourArg1, stages_[i].colourArg2, stages_[i].alphaArg1, stages_[i].alphaArg2})
      readsSpecular_ |= (a & D3DTA_SELECTMASK) == D3DTA_SPECULAR;
  {
    const StageInfo& st = stages_[0];
    auto texelAnd = [](DWORD op, DWORD a1, DWORD a2) {
      auto white = [](DWORD a) { return a == D3DTA_DIFFUSE || a == D3DTA_CURRENT; };
      return (op == D3DTOP_SELECTARG1 && a1 == D3DTA_TEXTURE) || (op == D3DTOP_SELECTARG2 && a2 == D3DTA_TEXTURE) ||
             (op == D3DTOP_MODULATE && ((a1 == D3DTA_TEXTURE && white(a2)) || (a2 == D3DTA_TEXTURE && white(a1))));
    };
    texelOnWhite_ = activeStages_ == 1 && st.sampler.image && texelAnd(st.colourOp, st.colourArg1, st.colourArg2) &&
                    texelAnd(st.alphaOp, st.alphaArg1, st.alphaArg2);
  }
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

bool Draw::Triangle(const RasterVertex* verts, const RasterTriangle& tri) {
  const RasterVertex* v[3] = {&verts[tri.v[0]], &verts[tri.v[1]], &verts[tri.v[2]]};
  std::int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    if (!v[i]->valid || !std::isfinite(v[i]->x) || !std::isfinite(v[i]->y) || !std::isfinite(v[i]->rhw) ||
        !(v[i]->rhw > 0.0f) || std::fabs(v[i]->x) > kMaxCoord || std::fabs(v[i]->y) > kMaxCoord)
      return false;
    X[i] = std::llround(static_cast<double>(v[i]->x) * kSub);
    Y[i] = std::llround(static_cast<double>(v[i]->y) * kSub);
  }
  std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return false;
  // Positive area: clockwise on screen (front-facing).
  if ((cull_ == D3DCULL_CCW && area < 0) || (cull_ == D3DCULL_CW && area > 0)) return false;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }

  // Attribute planes.
  Setup su;
  su.x0 = static_cast<double>(X[0]) / kSub;
  su.y0 = static_cast<double>(Y[0]) / kSub;
  su.dx1 = static_cast<double>(X[1] - X[0]) / kSub;
  su.dy1 = static_cast<double>(Y[1] - Y[0]) / kSub;
  su.dx2 = static_cast<double>(X[2] - X[0]) / kSub;
  su.dy2 = static_cast<double>(Y[2] - Y[0]) / kSub;
  su.det = su.dx1 * su.dy2 - su.dx2 * su.dy1;
  // Only what every triangle sets or reads fresh: the planes are written here for the sets and colours in use,
  // and no routine reads a plane the triangle did not write (a whole Interp{} would clear 1.6 kB a triangle).
  in_.perspective = false;
  std::fill(std::begin(in_.texUsed), std::end(in_.texUsed), false);
  in_.texComponents = 2;
  in_.perspective = !(v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw);
  const double q[3] = {in_.perspective ? v[0]->rhw : 1.0, in_.perspective ? v[1]->rhw : 1.0,
                       in_.perspective ? v[2]->rhw : 1.0};
  if (in_.perspective) in_.q = su.Make(q[0], q[1], q[2]);
  auto plane = [&](float a0, float a1, float a2) { return su.Make(a0 * q[0], a1 * q[1], a2 * q[2]); };

  // Texture-coordinate sets used by the active stages (all sets under a pixel shader).
  if (shader_) {
    for (int set = 0; set < kTexCoordSets; ++set) in_.texUsed[set] = true;
    in_.texComponents = 4;
  } else {
    for (int i = 0; i < activeStages_; ++i)
      if (stages_[i].sampler.image) in_.texUsed[stages_[i].texCoordIndex] = true;
  }
  for (int set = 0; set < kTexCoordSets; ++set)
    if (in_.texUsed[set])
      for (int k = 0; k < in_.texComponents; ++k)
        in_.tex[set][k] = plane(v[0]->tex[set][k], v[1]->tex[set][k], v[2]->tex[set][k]);

  // Colours: constant when flat-shaded or equal at the three vertices.
  {
    const float* c[3] = {flat_ ? verts[tri.flat].diffuse : v[0]->diffuse, v[1]->diffuse, v[2]->diffuse};
    in_.diffuseConst = flat_ || (std::equal(c[0], c[0] + 4, c[1]) && std::equal(c[0], c[0] + 4, c[2]));
    in_.diffuseArgb = ColourOf(c[0]);
    if (!in_.diffuseConst)
      for (int k = 0; k < 4; ++k) in_.diffuse[k] = plane(c[0][k], c[1][k], c[2][k]);
  }
  {
    const float* c[3] = {flat_ ? verts[tri.flat].specular : v[0]->specular, v[1]->specular, v[2]->specular};
    in_.specularConst = flat_ || (std::equal(c[0], c[0] + 4, c[1]) && std::equal(c[0], c[0] + 4, c[2]));
    in_.specularArgb = ColourOf(c[0]);
    if (!in_.specularConst)
      for (int k = 0; k < 4; ++k) in_.specular[k] = plane(c[0][k], c[1][k], c[2][k]);
  }
  if (!in_.diffuseConst) FixChannels(in_.diffuse, &in_.diffuseFixedMask, &in_.diffuseFixed);
  if (!in_.specularConst) FixChannels(in_.specular, &in_.specularFixedMask, &in_.specularFixed);

  // One colour for the whole triangle when nothing varies: constant colours and no texture on any active stage.
  constant_ = !s_.forceGeneric && !shader_ && in_.diffuseConst && in_.specularConst;
  for (int i = 0; i < activeStages_ && constant_; ++i) constant_ = stages_[i].sampler.image == nullptr;
  if (constant_)
    CombineStages(1, &in_.diffuseArgb, &in_.specularArgb, &constantColour_,
                  [](const StageInfo&, std::uint32_t* tex) { tex[0] = 0xFFFFFFFFu; });

  // Filter per stage: MAGFILTER when the triangle maps at most one texel to a pixel, else MINFILTER.
  for (int i = 0; i < kStages; ++i) {
    StageInfo& st = stages_[i];
    if (!st.sampler.image) continue;
    const int set = st.texCoordIndex;
    const Plane& pu = in_.tex[set][0];
    const Plane& pv = in_.tex[set][1];
    double scale = 1.0;
    double gux = pu.gx, guy = pu.gy, gvx = pv.gx, gvy = pv.gy;
    if (in_.perspective) {
      scale = 1.0 / q[0];
      gux = (pu.gx - v[0]->tex[set][0] * in_.q.gx) * scale;
      guy = (pu.gy - v[0]->tex[set][0] * in_.q.gy) * scale;
      gvx = (pv.gx - v[0]->tex[set][1] * in_.q.gx) * scale;
      gvy = (pv.gy - v[0]->tex[set][1] * in_.q.gy) * scale;
    }
    const double rho = std::max((std::fabs(gux) + std::fabs(guy)) * st.sampler.width,
                                (std::fabs(gvx) + std::fabs(gvy)) * st.sampler.height);
    st.sampler.linear = rho > 1.0 + 1e-9 ? st.minLinear : st.magLinear;
  }

  {
    const StageInfo& st = stages_[0];
    const Sampler& sm = st.sampler;
    const Plane* planes = in_.tex[st.texCoordIndex];
    texelRows_ = fast_ && !shader_ && !constant_ && texelOnWhite_ && in_.diffuseConst &&
                 in_.diffuseArgb == 0xFFFFFFFFu && !in_.perspective && sm.image && !sm.linear && !sm.wrapU &&
                 sm.image->format == D3DFMT_A8R8G8B8 && planes[1].gx == 0.0 &&
                 std::fabs(planes[0].gx * sm.width - 1.0) < 1e-3;
    texelLinear_ = fast_ && !shader_ && !constant_ && texelOnWhite_ && in_.diffuseConst &&
                   in_.diffuseArgb == 0xFFFFFFFFu && !in_.perspective && sm.image && sm.linear &&
                   sm.image->format == D3DFMT_A8R8G8B8 && planes[1].gx == 0.0 && (sm.width & (sm.width - 1)) == 0 &&
                   static_cast<double>(static_cast<float>(planes[0].gx)) * sm.width == 1.0;
    texelRowY_ = std::numeric_limits<int>::min() / 2;
    texelRunX_ = -1;
    if (texelRows_ && planes[0].gy == 0.0) {
      // u alike on every row (At's y term is ±0): one test over the columns the triangle can cover.
      const std::int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
      const std::int64_t xlo = std::max<std::int64_t>(CeilDiv(minX, kSub), s_.clip.left);
      const std::int64_t xhi = std::min<std::int64_t>(FloorDiv(maxX, kSub), s_.clip.right - 1);
      int first;
      if (xlo <= xhi && TexelRun(planes[0], sm.width, static_cast<int>(xlo), static_cast<int>(xhi) + 1, s_.clip.top,
                                 &first))
        texelRunX_ = static_cast<int>(xlo), texelRunFirst_ = first;
    }
    if (texelLinear_ && planes[0].gy == 0.0) {
      // u alike on every row: LinearTexelSpan's block test passes for every block of every row when each column
      // the triangle can cover passes it, its texels following on from the first column's.
      const std::int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
      const std::int64_t xlo = std::max<std::int64_t>(CeilDiv(minX, kSub), s_.clip.left);
      const std::int64_t xhi = std::min<std::int64_t>(FloorDiv(maxX, kSub), s_.clip.right - 1);
      const double first = LinearTexelStart(planes[0], sm.width, static_cast<int>(xlo), s_.clip.top);
      bool exact = xlo <= xhi && first == std::floor(first) && first >= 0 &&
                   first + static_cast<double>(xhi - xlo + 1) <= sm.width;
      for (std::int64_t x = xlo + 1; exact && x <= xhi; ++x)
        exact = LinearTexelStart(planes[0], sm.width, static_cast<int>(x), s_.clip.top) == first + (x - xlo);
      if (exact) texelRunX_ = static_cast<int>(xlo), texelRunFirst_ = static_cast<int>(first);
    }
  }

  clearPieces_ = clearPiecesDraw_ && !in_.perspective && !constant_ && !texelRows_ && !texelLinear_;

  // Edges: E(px, py) = dx·(py·16 − Y0) − dy·(px·16 − X0), inside when E > 0, or E = 0 on a top or left edge.
  struct Edge {
    std::int64_t dx, dy, x0, y0, bias;
  } edges[3];
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    Edge& e = edges[i];
    e.dx = X[j] - X[i];
    e.dy = Y[j] - Y[i];
    e.x0 = X[i];
    e.y0 = Y[i];
    const bool topLeft = e.dy < 0 || (e.dy == 0 && e.dx > 0);
    e.bias = topLeft ? 0 : -1;
  }
  const std::int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  const std::int64_t yStart = std::max<std::int64_t>(CeilDiv(minY, kSub), s_.clip.top);
  const std::int64_t yEnd = std::min<std::int64_t>(FloorDiv(maxY, kSub), s_.clip.bottom - 1);
  if (yStart > yEnd) return ok_;
  // Each edge as E(px) = a·px + c with a = −dy·16 and c growing by dx·16 a row. An edge with a ≠ 0 bounds the
  // span at floor(c / |a|) (xmax when a < 0) or −floor(c / |a|) = ceil(−c / a) (xmin when a > 0); that floor is
  // carried from row to row as a quotient and a remainder in 0..|a|−1, with no division per row.
  struct EdgeRow {
    std::int64_t c, b, q, r, stepQ, stepR;
  } rows[3];
  for (int i = 0; i < 3; ++i) {
    const Edge& e = edges[i];
    EdgeRow& w = rows[i];
    w.c = e.dx * (yStart * kSub - e.y0) + e.dy * e.x0 + e.bias;
    w.b = e.dy < 0 ? -e.dy * kSub : e.dy * kSub;
    if (w.b == 0) continue;
    w.q = FloorDiv(w.c, w.b);
    w.r = w.c - w.q * w.b;
    w.stepQ = FloorDiv(e.dx * kSub, w.b);
    w.stepR = e.dx * kSub - w.stepQ * w.b;
  }
  for (std::int64_t py = yStart; py <= yEnd; ++py) {
    std::int64_t xmin = s_.clip.left, xmax = s_.clip.right - 1;
    for (int i = 0; i < 3; ++i) {
      EdgeRow& w = rows[i];
      if (w.b == 0) {
        if (w.c < 0) xmax = xmin - 1;
        w.c += edges[i].dx * kSub;
        continue;
      }
      if (edges[i].dy < 0)
        xmin = std::max(xmin, -w.q);
      else
        xmax = std::min(xmax, w.q);
      w.q += w.stepQ;
      w.r += w.stepR;
      if (w.r >= w.b) w.r -= w.b, ++w.q;
    }
    if (xmin <= xmax) Span(static_cast<int>(py), static_cast<int>(xmin), static_cast<int>(xmax) + 1);
  }
  return ok_;
}

// The texture row of row y in a texelRows_ triangle. With no x gradient of v, the row depends on y alone
// (At's x term is ±0), so rows are found a batch at a time, in a loop whose steps do not wait on each other.
const std::uint32_t* Draw::TexelRow(int y) {
  if (y < texelRowY_ || y >= texelRowY_ + kTexelRowBatch) {
    const Sampler& sm = stages_[0].sampler;
    const Plane& p = in_.tex[stages_[0].texCoordIndex][1];
    for (int i = 0; i < kTexelRowBatch; ++i) {
      // EvalPlane's first value, base + step·0.
      const float v = static_cast<float>(p.At(p.ox, y + i)) + static_cast<float>(p.gx) * 0.0f;
      const int index = AddressIndex(FloorIndex(v * static_cast<float>(sm.height)), sm.height, sm.wrapV);
      texelRowCache_[i] = reinterpret_cast<const std::uint32_t*>(sm.image->Row(static_cast<std::uint32_t>(index)));
    }
    texelRowY_ = y;
  }
  return texelRowCache_[y - texelRowY_];
}

void Draw::Span(int y, int x0, int x1) {
  if (clearPieces_ && ClearPiece(y, x0, x1)) return;
  if (texelRows_) {
    // A picture drawn texel for pixel with white diffuse: SpanBlock would store SampleStage's texture row for
    // every block whose texels are consecutive; the row (v is one value along the span) is found once here.
    const StageInfo& st = stages_[0];
    const Sampler& sm = st.sampler;
    const Plane* planes = in_.tex[st.texCoordIndex];
    const std::uint32_t* row = TexelRow(y);
    const float step = static_cast<float>(planes[0].gx), width = static_cast<float>(sm.width);
    const double slope = static_cast<double>(step) * width;
    {
      int k = texelRunFirst_ + (x0 - texelRunX_);
      if (texelRunX_ >= 0 || TexelRun(planes[0], sm.width, x0, x1, y, &k)) {
        const std::uint32_t* texels = row + k;
        return StoreTexelSpan(y, x0, x1, texels);
      }
    }
    int expected = -1;  // the first texel the block would read if it continues the previous one
    TexelBlocks(y, x0, x1, [&](int x, int n) -> const std::uint32_t* {
      const float base = static_cast<float>(planes[0].At(x, y));
      // ConsecutiveRun's closed form with its floor known: a start within [k + 0.25, k + 0.75] has floor k.
      const double a = static_cast<double>(base) * width, end = a + (slope - 1.0) * (n - 1);
      int first = expected;
      const bool continues = expected >= 0 && std::fabs(a) + std::fabs(slope) * n < 1048576.0 &&
                             std::min(a, end) >= expected + 0.25 && std::max(a, end) <= expected + 0.75 &&
                             expected + n <= sm.width;
      if (!continues && !ConsecutiveRun(base, step, width, sm.width, n, &first)) {
        expected = -1;
        return nullptr;
      }
      expected = first + n;
      return row + first;
    });
    return;
  }
  if (texelLinear_) return LinearTexelSpan(y, x0, x1);
  if (tapSum_ && TapSumSpan(y, x0, x1)) return;
  for (int x = x0; x < x1; x += kBlock) {
    const int n = std::min(kBlock, x1 - x);
    if (shader_)
      ShaderBlock(y, x, n);
    else if (constant_)
      ConstantBlock(y, x, n);
    else if (fast_)
      SpanBlock(y, x, n);
    else
      GenericBlock(y, x, n);
  }
}

void Draw::ChooseClearPieces() {
  clearPiecesDraw_ = false;
  if (!fast_ || shader_ || activeStages_ != 1 || !overStore_ ||
      (target_.format != D3DFMT_A8R8G8B8 && target_.format != D3DFMT_X8R8G8B8))
    return;
  const StageInfo& st = stages_[0];
  const Image* image = st.sampler.image;
  if (!image || image->format != D3DFMT_A8R8G8B8 || st.sampler.wrapU || st.sampler.wrapV ||
      image->shownVersion != image->version ||
      image->shownCounts.size() != (static_cast<std::size_t>(image->width) + 1) * (image->height + 1))
    return;
  // The stage's alpha: the texel's own, or the texel's times another value (round(0·a / 255) = 0).
  const DWORD op = st.alphaOp;
  clearPiecesDraw_ = (op == D3DTOP_SELECTARG1 && st.alphaArg1 == D3DTA_TEXTURE) ||
                     (op == D3DTOP_SELECTARG2 && st.alphaArg2 == D3DTA_TEXTURE) ||
                     (op == D3DTOP_MODULATE && (st.alphaArg1 == D3DTA_TEXTURE || st.alphaArg2 == D3DTA_TEXTURE));
}

// Whether the pixels x0..x1 − 1 of row y read only texels of alpha 0 (and if so, gives them what storing alpha 0
// gives). Each pixel's coordinates along an axis, t = u·size, lie between those of the piece's two end pixels (the
// planes are affine), and every span routine finds its texels from float values of t within half a texel of
// it where |t| < 2^20 (base and steps rounded to float, as in ConsecutiveRun): POINT reads floor(t) and LINEAR
// floor(t − 0.5) and the one after, so the texels from floor(least t) − 2 to floor(greatest t) + 2, clamped to
// the texture (CLAMP), hold every texel the piece reads. Where v has no x gradient its rows are found exactly,
// as the routines find them (a sprite's clear margin may be only two texels high). The table of texels that
// show answers for that rectangle at once.
bool Draw::ClearPiece(int y, int x0, int x1) {
  const StageInfo& st = stages_[0];
  const Sampler& sm = st.sampler;
  const Plane* planes = in_.tex[st.texCoordIndex];
  const std::uint32_t* counts = sm.image->shownCounts.data();
  const std::size_t stride = static_cast<std::size_t>(sm.width) + 1;
  // Whether a texel of columns c0..c1 and rows r0..r1 shows.
  auto shows = [&](int c0, int c1, int r0, int r1) {
    const std::size_t left = static_cast<std::size_t>(c0), right = static_cast<std::size_t>(c1) + 1;
    const std::size_t top = static_cast<std::size_t>(r0), bottom = static_cast<std::size_t>(r1) + 1;
    return counts[bottom * stride + right] - counts[top * stride + right] - counts[bottom * stride + left] +
               counts[top * stride + left] != 0;
  };
  // The texels along an axis from floor(least t) − 2 to floor(greatest t) + 2, clamped; false where |t| reaches
  // 2^20 (or is NaN). floor(t) as the truncation of t + 2^21, which is positive there (its rounding, below 2^-31,
  // is far within the margin).
  auto span = [&](const Plane& p, int size, int* lo, int* hi) {
    constexpr double kLimit = 1048576.0, kBias = 2097152.0;
    const double a = p.At(x0, y) * size, b = p.At(x1 - 1, y) * size;
    if (!(std::fabs(a) < kLimit && std::fabs(b) < kLimit)) return false;
    *lo = std::clamp(static_cast<int>(std::min(a, b) + kBias) - static_cast<int>(kBias) - 2, 0, size - 1);
    *hi = std::clamp(static_cast<int>(std::max(a, b) + kBias) - static_cast<int>(kBias) + 2, 0, size - 1);
    return true;
  };
  int r0, r1, c0, c1;
  if (planes[1].gx == 0.0) {
    // v one value along the row (an upright quad): the texel rows themselves, from the value every routine
    // takes (EvalPlane's first, base + step·0); rows clear all across need no columns.
    const float v = static_cast<float>(planes[1].At(x0, y)) + static_cast<float>(planes[1].gx) * 0.0f;
    int y0, y1;
    std::uint32_t fy;
    if (sm.linear)
      Sampler::LinearAxis(v, sm.height, false, &y0, &y1, &fy);
    else
      y0 = y1 = AddressIndex(FloorIndex(v * static_cast<float>(sm.height)), sm.height, false);
    r0 = std::min(y0, y1), r1 = std::max(y0, y1);
    if (shows(0, sm.width - 1, r0, r1) && (!span(planes[0], sm.width, &c0, &c1) || shows(c0, c1, r0, r1)))
      return false;
  } else if (!span(planes[1], sm.height, &r0, &r1) || !span(planes[0], sm.width, &c0, &c1) || shows(c0, c1, r0, r1)) {
    return false;
  }
  if (target_.format == D3DFMT_X8R8G8B8) {
    auto* row = reinterpret_cast<std::uint32_t*>(target_.Row(static_cast<std::uint32_t>(y)));
    for (int x = x0; x < x1; ++x) row[x] |= 0xFF000000u;
  }
  return true;
}

// The blocks of a span, each stored from the texels blockTexels(x, n) gives for it (the texture's own row, which
// SpanBlock's texels would equal) or, where it gives null, through SpanBlock. Blocks whose texels follow on from
// the previous block's are stored together where the store takes any length.
template <class BlockTexels>
void Draw::TexelBlocks(int y, int x0, int x1, BlockTexels blockTexels) {
  int runX = x0, runN = 0;
  const std::uint32_t* runTexels = nullptr;
  auto flush = [&] {
    if (runN > 0) (this->*store_)(y, runX, runN, runTexels);
    runN = 0;
  };
  for (int x = x0; x < x1; x += kBlock) {
    const int n = std::min(kBlock, x1 - x);
    const std::uint32_t* texels = blockTexels(x, n);
    if (!texels) {
      flush();
      SpanBlock(y, x, n);
      continue;
    }
    if (runN > 0 && (!longStores_ || texels != runTexels + runN)) flush();
    if (runN == 0) runX = x, runTexels = texels;
    runN += n;
    if (!longStores_) flush();
  }
  flush();
}

// A texelLinear_ span: SampleStage's LINEAR texel-for-pixel test made once per row for v (the same value in every
// block, as v has no x gradient) and per block for u, whose steps of exactly 1/width from a texel centre keep
// every pixel on a texel centre. A block that passes reads the texture row itself, SampleStage's own result;
// every other block goes through SpanBlock.
void Draw::LinearTexelSpan(int y, int x0, int x1) {
  const Sampler& sm = stages_[0].sampler;
  const Plane* planes = in_.tex[stages_[0].texCoordIndex];
  const float v = static_cast<float>(planes[1].At(x0, y)) + static_cast<float>(planes[1].gx) * 0.0f;
  int y0, y1;
  std::uint32_t fy;
  Sampler::LinearAxis(v, sm.height, sm.wrapV, &y0, &y1, &fy);
  const std::uint32_t* row =
      fy == 0 ? reinterpret_cast<const std::uint32_t*>(sm.image->Row(static_cast<std::uint32_t>(y0))) : nullptr;
  if (row && texelRunX_ >= 0) return StoreTexelSpan(y, x0, x1, row + texelRunFirst_ + (x0 - texelRunX_));
  TexelBlocks(y, x0, x1, [&](int x, int n) -> const std::uint32_t* {
    if (!row) return nullptr;
    const double a = LinearTexelStart(planes[0], sm.width, x, y);
    if (!(a == std::floor(a) && a >= 0 && a + n <= sm.width && a + n < 4194304.0)) return nullptr;
    return row + static_cast<int>(a);
  });
}

// The pixels x0..x1 − 1 of row y from the texels that follow on from `texels`.
void Draw::StoreTexelSpan(int y, int x0, int x1, const std::uint32_t* texels) {
  if (longStores_) return StoreRun(y, x0, x1 - x0, texels);
  for (int x = x0; x < x1; x += kBlock) (this->*store_)(y, x, std::min(kBlock, x1 - x), texels + (x - x0));
}

// A texel-for-pixel run of any length (store_ takes long runs): stored, or held and joined within TrianglePair.
void Draw::StoreRun(int y, int x, int n, const std::uint32_t* texels) {
  if (pairing_ == Pairing::Hold) {
    held_.push_back({y, x, n, texels});
    return;
  }
  if (pairing_ == Pairing::Join) {
    // The held runs of the rows above, then the one of this row, joined to this run where they meet.
    for (; heldNext_ < held_.size() && held_[heldNext_].y < y; ++heldNext_) {
      const HeldRun& h = held_[heldNext_];
      (this->*store_)(h.y, h.x, h.n, h.texels);
    }
    if (heldNext_ < held_.size() && held_[heldNext_].y == y) {
      const HeldRun h = held_[heldNext_++];
      // The start of the next row's run, which the memory's own prefetching finds late (a new stream per row).
      if (heldNext_ < held_.size()) {
        const HeldRun& next = held_[heldNext_];
        const std::uint8_t* to = target_.Row(static_cast<std::uint32_t>(next.y)) + 4 * static_cast<std::size_t>(next.x);
        for (int line = 0; line < 8; ++line) {
          __builtin_prefetch(reinterpret_cast<const char*>(next.texels) + 64 * line);
          __builtin_prefetch(to + 64 * line);
        }
      }
      if (h.x + h.n == x && h.texels + h.n == texels) return (this->*store_)(y, h.x, h.n + n, h.texels);
      if (x + n == h.x && texels + n == h.texels) return (this->*store_)(y, x, n + h.n, texels);
      (this->*store_)(h.y, h.x, h.n, h.texels);
    }
  }
  (this->*store_)(y, x, n, texels);
}

void Draw::TrianglePair(const RasterVertex* verts, const RasterTriangle& first, const RasterTriangle& second) {
  if (!longStores_) {
    Triangle(verts, first);
    Triangle(verts, second);
    return;
  }
  held_.clear();
  pairing_ = Pairing::Hold;
  Triangle(verts, first);
  pairing_ = Pairing::Join;
  heldNext_ = 0;
  Triangle(verts, second);
  pairing_ = Pairing::None;
  for (; heldNext_ < held_.size(); ++heldNext_) {
    const HeldRun& h = held_[heldNext_];
    (this->*store_)(h.y, h.x, h.n, h.texels);
  }
  held_.clear();
}

// Whether two triangles cover no pixel in common: they share an edge (two vertices at the same sub-pixel
// positions) and their third vertices lie strictly on either side of it. Their edge functions on the shared
// edge are then exact negations of each other, and the top-left rule gives a pixel on it to exactly one.
bool DisjointPair(const RasterVertex* verts, const RasterTriangle& a, const RasterTriangle& b) {
  std::int64_t p[2][3][2];
  const RasterTriangle* t[2] = {&a, &b};
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 3; ++i) {
      const RasterVertex& v = verts[t[k]->v[i]];
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || std::fabs(v.x) > kMaxCoord || std::fabs(v.y) > kMaxCoord)
        return false;
      p[k][i][0] = std::llround(static_cast<double>(v.x) * kSub);
      p[k][i][1] = std::llround(static_cast<double>(v.y) * kSub);
    }
  auto same = [](const std::int64_t* u, const std::int64_t* w) { return u[0] == w[0] && u[1] == w[1]; };
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // a's edge i → i+1 against b's vertices j and j+1 in either order.
      const std::int64_t* e0 = p[0][i];
      const std::int64_t* e1 = p[0][(i + 1) % 3];
      const bool shared = (same(e0, p[1][j]) && same(e1, p[1][(j + 1) % 3])) ||
                          (same(e0, p[1][(j + 1) % 3]) && same(e1, p[1][j]));
      if (!shared || same(e0, e1)) continue;
      auto side = [&](const std::int64_t* q) {
        const std::int64_t c = (e1[0] - e0[0]) * (q[1] - e0[1]) - (e1[1] - e0[1]) * (q[0] - e0[0]);
        return (c > 0) - (c < 0);
      };
      const int sa = side(p[0][(i + 2) % 3]), sb = side(p[1][(j + 2) % 3]);
      return sa != 0 && sb != 0 && sa != sb;
    }
  return false;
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

// The active texture stages over n pixels; `sample(stage, texels)` gives the texels of a stage.
template <typename Sample>
void Draw::CombineStages(int n, const std::uint32_t* diffuse, const std::uint32_t* specular, std::uint32_t* current,
                         Sample sample) const {
  std::uint32_t temp[kBlock], tex[kBlock];
  std::copy(diffuse, diffuse + n, current);
  std::fill(temp, temp + n, 0u);
  for (int s = 0; s < activeStages_; ++s) {
    const StageInfo& st = stages_[s];
    sample(st, tex);
    for (int i = 0; i < n; ++i) {
      const std::uint32_t c1 = Argument(st.colourArg1, diffuse[i], current[i], tex[i], tfactor_, specular[i], temp[i]);
      const std::uint32_t c2 = Argument(st.colourArg2, diffuse[i], current[i], tex[i], tfactor_, specular[i], temp[i]);
      const std::uint32_t cb = BlendAlphaFor(st.colourOp, diffuse[i], current[i], tex[i], tfactor_);
      std::uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) out |= Operate(st.colourOp, Ch(c1, shift), Ch(c2, shift), cb) << shift;
      std::uint32_t alpha;
      if (st.alphaOp == D3DTOP_DISABLE) {
        alpha = current[i] >> 24;
      } else {
        const std::uint32_t a1 = Argument(st.alphaArg1, diffuse[i], current[i], tex[i], tfactor_, specular[i], temp[i]);
        const std::uint32_t a2 = Argument(st.alphaArg2, diffuse[i], current[i], tex[i], tfactor_, specular[i], temp[i]);
        alpha = Operate(st.alphaOp, a1 >> 24, a2 >> 24, BlendAlphaFor(st.alphaOp, diffuse[i], current[i], tex[i], tfactor_));
      }
      current[i] = out | (alpha << 24);
    }
  }
}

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

void Draw::GenericBlock(int y, int x, int n) {
  const double px = x, py = y;
  float invQStorage[kBlock], u[kBlock], v[kBlock];
  std::uint32_t diffuse[kBlock], specular[kBlock], current[kBlock];
  const float* const invQ = EvalInvQ(in_, px, py, n, invQStorage);
  Colours(in_.diffuseConst, in_.diffuseArgb, in_.diffuse, in_.diffuseFixedMask, in_.diffuseFixed, px, py, n, invQ,
          diffuse);
  Colours(in_.specularConst, in_.specularArgb, in_.specular, in_.specularFixedMask, in_.specularFixed, px, py, n,
          invQ, specular);
  CombineStages(n, diffuse, specular, current, [&](const StageInfo& st, std::uint32_t* tex) {
    if (st.sampler.image) {
      EvalAttribute(in_.tex[st.texCoordIndex][0], px, py, n, invQ, u);
      EvalAttribute(in_.tex[st.texCoordIndex][1], px, py, n, invQ, v);
    }
    st.sampler.Block(n, u, v, tex);
  });
  Store(y, x, n, current);
}

// The texels a decoded pixel program samples: the stages' span sampler, as the interpreter's samples get them.
class StageTexels final : public TexelSource {
 public:
  explicit StageTexels(const StageInfo* stages) : stages_(stages) {}
  const std::uint32_t* Texels(DWORD stage, int count, const float* u, const float* v,
                              std::uint32_t* storage) override {
    if (stage < static_cast<DWORD>(kStages)) return stages_[stage].sampler.SpanTexels(count, u, v, storage);
    std::fill(storage, storage + count, 0xFFFFFFFFu);
    return storage;
  }

 private:
  const StageInfo* stages_;
};

// A decoded pixel program over a block: only the inputs its operations read, the colour stored as it comes.
void Draw::DecodedShaderBlock(int y, int x, int n) {
  if (tapSum_) return TapSumBlock(y, x, n);
  const double px = x, py = y;
  float invQStorage[kBlock];
  float tc[kTexCoordSets][4][kBlock];
  float col[2][4][kBlock];
  const float* const invQ = EvalInvQ(in_, px, py, n, invQStorage);
  PixelProgramSpan span;
  span.count = n;
  for (int set = 0; set < kTexCoordSets; ++set)
    for (int k = 0; k < 4; ++k)
      if (shaderInputs_ & (std::uint64_t{1} << (4 * set + k))) {
        EvalAttribute(in_.tex[set][k], px, py, n, invQ, tc[set][k]);
        span.texcoord[set][k] = tc[set][k];
      }
  ShaderColours(px, py, n, invQ, col, span.diffuse, span.specular);
  StageTexels texels(stages_);
  std::uint32_t colour[kBlock];
  (this->*store_)(y, x, n, decoded_->Run(span, texels, colour));
}

// A decoded program that adds up weighted taps: each tap's texels, as the program's own samples would get them,
// then the sum as one loop.
void Draw::TapSumBlock(int y, int x, int n) {
  const double px = x, py = y;
  float invQStorage[kBlock];
  const float* const invQ = EvalInvQ(in_, px, py, n, invQStorage);
  const std::uint32_t* texels[PixelTapSum::kMaxTaps];
  std::uint32_t storage[PixelTapSum::kMaxTaps][kBlock];
  for (int k = 0; k < tapKernel_->taps(); ++k) texels[k] = TapTexels(tapSum_->tap[k], px, py, n, invQ, storage[k]);
  std::uint32_t colour[kBlock];
  tapKernel_->Run(texels, n, colour);
  (this->*store_)(y, x, n, colour);
}

// A span whose POINT taps all read rows of A8R8G8B8 textures texel for pixel (affine, v one value along the row,
// TexelRun's consecutive texels as every block would find them): those rows are found once for the span, then
// the sum runs block by block, the LINEAR taps (a blur pass's filtered first tap) read block by block as
// TapSumBlock reads them. False (nothing drawn) otherwise.
bool Draw::TapSumSpan(int y, int x0, int x1) {
  if (in_.perspective || x1 - x0 <= kBlock) return false;
  const std::uint32_t* rows[PixelTapSum::kMaxTaps];
  int linearTaps = 0;
  for (int k = 0; k < tapKernel_->taps(); ++k) {
    const PixelTapSum::Tap& tap = tapSum_->tap[k];
    if (tap.stage >= static_cast<DWORD>(kStages)) return false;
    const Sampler& sm = stages_[tap.stage].sampler;
    const Plane* planes = in_.tex[tap.set];
    if (sm.image && sm.linear) {
      rows[k] = nullptr;
      ++linearTaps;
      continue;
    }
    int first;
    if (!sm.image || sm.image->format != D3DFMT_A8R8G8B8 || planes[1].gx != 0.0 ||
        !TexelRun(planes[0], sm.width, x0, x1, y, &first))
      return false;
    // EvalPlane's v at any block of the row (its x term is ±0).
    const float v = static_cast<float>(planes[1].At(x0, y)) + static_cast<float>(planes[1].gx) * 0.0f;
    rows[k] = reinterpret_cast<const std::uint32_t*>(sm.image->Row(static_cast<std::uint32_t>(
                  AddressIndex(FloorIndex(v * static_cast<float>(sm.height)), sm.height, sm.wrapV)))) +
              first;
  }
  if (linearTaps == tapKernel_->taps()) return false;  // nothing found once: the blocks do the same
  std::uint32_t storage[PixelTapSum::kMaxTaps][kBlock];
  for (int x = x0; x < x1; x += kBlock) {
    const int n = std::min(kBlock, x1 - x);
    const std::uint32_t* texels[PixelTapSum::kMaxTaps];
    for (int k = 0; k < tapKernel_->taps(); ++k)
      texels[k] = rows[k] ? rows[k] + (x - x0) : TapTexels(tapSum_->tap[k], x, y, n, nullptr, storage[k]);
    std::uint32_t colour[kBlock];
    tapKernel_->Run(texels, n, colour);
    (this->*store_)(y, x, n, colour);
  }
  return true;
}

// The texels of one tap over a block: StageTexels' results for the coordinates EvalAttribute gives. Where the
// coordinates are affine with v the same along the row, they are not made pixel by pixel: u the same too reads
// one texel (every pixel's, as they are sampled alike), POINT sampling of a 32-bit texture texel for pixel reads
// the texture row itself (ConsecutiveRun, whose indices are ClampedIndices'; under WRAP the two ends are checked
// to lie inside the texture too, so that no index was clamped), and LINEAR makes u along the row as LinearSpan32
// would find it.
const std::uint32_t* Draw::TapTexels(const PixelTapSum::Tap& tap, double px, double py, int n, const float* invQ,
                                     std::uint32_t* storage) const {
  if (tap.stage >= static_cast<DWORD>(kStages)) {
    std::fill(storage, storage + n, 0xFFFFFFFFu);
    return storage;
  }
  const Sampler& sm = stages_[tap.stage].sampler;
  const Plane* planes = in_.tex[tap.set];
  const D3DFORMAT format = sm.image ? sm.image->format : D3DFMT_UNKNOWN;
  if (!invQ && n > 0 && planes[1].gx == 0.0 && (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8)) {
    // EvalPlane's values: base + step·i, here with a step of 0 along v.
    const float v = static_cast<float>(planes[1].At(px, py)) + static_cast<float>(planes[1].gx) * 0.0f;
    const float base = static_cast<float>(planes[0].At(px, py)), step = static_cast<float>(planes[0].gx);
    const std::uint32_t force = format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    if (planes[0].gx == 0.0) {
      // u too is one value along the row (a tap held at the edge of the picture): every pixel reads one texel.
      const float u = base + step * 0.0f;
      const std::uint32_t texel = *sm.SpanTexels(1, &u, &v, storage);
      std::fill(storage, storage + n, texel);
      return storage;
    }
    if (sm.linear && !std::isnan(v)) {
      // Every pixel on a texel centre (a blur pass's filtered tap drawn texel for pixel): the texture's row.
      if (const std::uint32_t* row = sm.LinearTexelRow(n, v, base, step)) {
        if (force == 0) return row;
        for (int i = 0; i < n; ++i) storage[i] = row[i] | force;
        return storage;
      }
      sm.LinearRow32(n, nullptr, v, force, storage, base, step);
      return storage;
    }
    const float width = static_cast<float>(sm.width);
    int first;
    if (!sm.linear && ConsecutiveRun(base, step, width, sm.width, n, &first) &&
        (!sm.wrapU || (base * width >= 0.0f && (base + step * static_cast<float>(n - 1)) * width < width))) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(sm.image->Row(static_cast<std::uint32_t>(
                            AddressIndex(FloorIndex(v * static_cast<float>(sm.height)), sm.height, sm.wrapV)))) +
                        first;
      if (force == 0) return row;
      for (int i = 0; i < n; ++i) storage[i] = row[i] | force;
      return storage;
    }
  }
  float u[kBlock], v[kBlock];
  EvalAttribute(planes[0], px, py, n, invQ, u);
  EvalAttribute(planes[1], px, py, n, invQ, v);
  return sm.SpanTexels(n, u, v, storage);
}

// The colour inputs of a pixel program as floats 0..1 (those it reads).
void Draw::ShaderColours(double px, double py, int n, const float* invQ, float (*col)[4][kBlock],
                         const float** diffuse, const float** specular) const {
  const bool isConst[2] = {in_.diffuseConst, in_.specularConst};
  const std::uint32_t argb[2] = {in_.diffuseArgb, in_.specularArgb};
  const Plane* planes[2] = {in_.diffuse, in_.specular};
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 4 && (shaderInputs_ & (std::uint64_t{1} << (32 + c))); ++k) {
      if (isConst[c]) {
        static constexpr int kShift[4] = {16, 8, 0, 24};
        std::fill(col[c][k], col[c][k] + n, static_cast<float>(Ch(argb[c], kShift[k])) / 255.0f);
      } else {
        EvalAttribute(planes[c][k], px, py, n, invQ, col[c][k]);
        for (int i = 0; i < n; ++i) col[c][k][i] = std::clamp(col[c][k][i], 0.0f, 255.0f) / 255.0f;
      }
      (c == 0 ? diffuse : specular)[k] = col[c][k];
    }
}

void Draw::ShaderBlock(int y, int x, int n) {
  if (decoded_) return DecodedShaderBlock(y, x, n);
  const double px = x, py = y;
  float invQStorage[kBlock];
  float tc[kTexCoordSets][4][kBlock];
  float col[2][4][kBlock];
  float outc[4][kBlock];
  const float* const invQ = EvalInvQ(in_, px, py, n, invQStorage);
  PixelProgramRun run;
  run.function = s_.pixelShader;
  run.functionTokens = s_.pixelShaderTokens;
  run.constants = s_.pixelConstants;
  run.count = static_cast<std::size_t>(n);
  // Only what the program reads (what it does not read may stay null).
  for (int set = 0; set < kTexCoordSets; ++set)
    for (int k = 0; k < 4; ++k)
      if (shaderInputs_ & (std::uint64_t{1} << (4 * set + k))) {
        EvalAttribute(in_.tex[set][k], px, py, n, invQ, tc[set][k]);
        run.texcoord[set][k] = tc[set][k];
      }
  ShaderColours(px, py, n, invQ, col, run.diffuse, run.specular);
  run.sample = [this](DWORD stage, std::size_t count, const float* u, const float* v, float* const out[4]) {
    std::uint32_t storage[kBlock];
    for (std::size_t done = 0; done < count; done += kBlock) {
      const int m = static_cast<int>(std::min<std::size_t>(kBlock, count - done));
      const std::uint32_t* texel = storage;
      if (stage < static_cast<DWORD>(kStages) && s_.forceGeneric)
        stages_[stage].sampler.Block(m, u + done, v + done, storage);
      else if (stage < static_cast<DWORD>(kStages))
        texel = stages_[stage].sampler.SpanTexels(m, u + done, v + done, storage);
      else
        std::fill(storage, storage + m, 0xFFFFFFFFu);
      float* const at[4] = {out[0] + done, out[1] + done, out[2] + done, out[3] + done};
      UnitChannels(texel, m, at);
    }
  };
  for (int k = 0; k < 4; ++k) {
    std::fill(outc[k], outc[k] + n, 0.0f);
    run.colour[k] = outc[k];
  }
  if (!s_.interpreter->runPixel || !s_.interpreter->runPixel(run)) {
    ok_ = false;
    return;
  }
  // round(clamp(c, 0, 1)·255) per channel (NaN reads 0), as RoundColour rounds.
  std::uint32_t colour[kBlock] = {};
  static constexpr int kShift[4] = {16, 8, 0, 24};
  for (int k = 0; k < 4; ++k) PackChannel(outc[k], n, 1.0f, 255.0f, kShift[k], colour);
  (this->*store_)(y, x, n, colour);
}

void OverBlend::Apply(const std::uint32_t* src, std::uint32_t* dst, int n) { BlendSrcAlpha(src, dst, n, 0); }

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

// A channel alike at the three vertices of an affine triangle: EvalPlane's step is zero and its base the plane's
// origin (the gradients' terms are zeros), so every pixel of every span has the packed origin.
void Draw::FixChannels(const Plane* planes, unsigned* mask, std::uint32_t* bits) const {
  *mask = 0;
  *bits = 0;
  if (s_.forceGeneric || in_.perspective) return;
  static constexpr int kShift[4] = {16, 8, 0, 24};  // r, g, b, a
  for (int k = 0; k < 4; ++k) {
    if (planes[k].gx != 0.0 || planes[k].gy != 0.0) continue;
    float c;
    EvalPlane(planes[k], planes[k].ox, planes[k].oy, 1, &c);
    std::uint32_t packed = 0;
    PackChannel(&c, 1, 255.0f, 1.0f, kShift[k], &packed);
    *mask |= 1u << k;
    *bits |= packed;
  }
}

// Colours of a span, constant or from their planes (the same arithmetic in every routine).
void Draw::Colours(bool isConst, std::uint32_t argb, const Plane* planes, unsigned fixedMask, std::uint32_t fixed,
                   double px, double py, int n, const float* invQ, std::uint32_t* out) const {
  if (isConst) {
    std::fill(out, out + n, argb);
    return;
  }
  float c[kBlock];
  static constexpr int kShift[4] = {16, 8, 0, 24};  // r, g, b, a
  std::fill(out, out + n, fixed);
  for (int k = 0; k < 4; ++k) {
    if (fixedMask >> k & 1) continue;  // packed once for the triangle (FixChannels)
    EvalAttribute(planes[k], px, py, n, invQ, c);
    PackChannel(c, n, 255.0f, 1.0f, kShift[k], out);
  }
}

// Texels of one stage over the span: 32-bit textures row by row where v is constant along the span, every
// other format through the sampler. Returns `storage` filled, or the texture's own row when the span reads
// consecutive A8R8G8B8 texels of one row (a picture drawn texel for pixel).
const std::uint32_t* Draw::SampleStage(const StageInfo& st, double px, double py, int n, const float* invQ,
                                       std::uint32_t* storage) const {
  std::uint32_t* const out = storage;
  const Sampler& sm = st.sampler;
  if (!sm.image) {
    std::fill(out, out + n, 0xFFFFFFFFu);
    return out;
  }
  float u[kBlock], v[kBlock];
  const Plane* planes = in_.tex[st.texCoordIndex];
  const D3DFORMAT tf = sm.image->format;
  const bool wide = tf == D3DFMT_A8R8G8B8 || tf == D3DFMT_X8R8G8B8;
  // v along an affine span with no x gradient is one value (the first of what EvalAttribute would give).
  const bool rowConstant = wide && !in_.perspective && planes[1].gx == 0.0;
  EvalAttribute(planes[1], px, py, rowConstant ? 1 : n, invQ, v);
  // A picture drawn texel for pixel: when the span's texels are consecutive, the texture row itself (with
  // X8R8G8B8, the row's texels made opaque).
  if (rowConstant && !sm.linear && !sm.wrapU && std::fabs(planes[0].gx * sm.width - 1.0) < 1e-3) {
    int first;
    if (ConsecutiveRun(static_cast<float>(planes[0].At(px, py)), static_cast<float>(planes[0].gx),
                       static_cast<float>(sm.width), sm.width, n, &first)) {
      const std::uint32_t* row = reinterpret_cast<const std::uint32_t*>(sm.image->Row(static_cast<std::uint32_t>(
                                     AddressIndex(FloorIndex(v[0] * static_cast<float>(sm.height)), sm.height,
                                                  sm.wrapV)))) +
                                 first;
      if (tf == D3DFMT_A8R8G8B8) return row;
      for (int i = 0; i < n; ++i) out[i] = row[i] | 0xFF000000u;
      return out;
    }
  }
  // LINEAR texel for pixel on a texture 2^k texels wide: with u = (a + i + 0.5) / W every float step is exact,
  // so each pixel sits on a texel centre (fraction 0); with v on a centre too it reads the texel itself. Its
  // texels a..a + n − 1 lie inside the texture, so WRAP reads them as CLAMP does (the next texel weighs 0).
  if (rowConstant && sm.linear && tf == D3DFMT_A8R8G8B8 && (sm.width & (sm.width - 1)) == 0 &&
      static_cast<double>(static_cast<float>(planes[0].gx)) * sm.width == 1.0) {
    const double a = LinearTexelStart(planes[0], sm.width, px, py);
    int y0, y1;
    std::uint32_t fy;
    Sampler::LinearAxis(v[0], sm.height, sm.wrapV, &y0, &y1, &fy);
    if (fy == 0 && a == std::floor(a) && a >= 0 && a + n <= sm.width && a + n < 4194304.0)
      return reinterpret_cast<const std::uint32_t*>(sm.image->Row(static_cast<std::uint32_t>(y0))) +
             static_cast<int>(a);
  }
  const std::uint32_t force = tf == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
  if (wide && sm.linear && rowConstant) {  // u made along the row as it is needed
    sm.LinearRow32(n, nullptr, v[0], force, out, static_cast<float>(planes[0].At(px, py)),
                   static_cast<float>(planes[0].gx));
    return out;
  }
  EvalAttribute(planes[0], px, py, n, invQ, u);
  if (!wide) {
    sm.Block(n, u, v, out);
    return out;
  }
  if (sm.linear) {
    sm.LinearSpan32(n, u, v, force, out);
    return out;
  }
  const float w = static_cast<float>(sm.width), h = static_cast<float>(sm.height);
  const std::uint8_t* base = sm.image->bits.data();
  const std::size_t pitch = static_cast<std::size_t>(sm.image->pitch);
  int ix[kBlock];
  AxisIndices(u, n, w, sm.width, sm.wrapU, ix);
  if (rowConstant) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(base + pitch * AddressIndex(FloorIndex(v[0] * h), sm.height, sm.wrapV));
    if (force == 0 && Consecutive(ix, n)) return row + ix[0];
    for (int i = 0; i < n; ++i) out[i] = row[ix[i]] | force;
    return out;
  }
  for (int i = 0; i < n; ++i) {
    const int iy = AddressIndex(FloorIndex(v[i] * h), sm.height, sm.wrapV);
    std::uint32_t t;
    std::memcpy(&t, base + pitch * iy + static_cast<std::size_t>(ix[i]) * 4, 4);
    out[i] = t | force;
  }
  return out;
}

// The stages with the byte forms of their operations: the same results as CombineStages.
void Draw::CombineFast(int n, const std::uint32_t* diffuse, const std::uint32_t* specular, std::uint32_t* current,
                       const std::uint32_t* const* tex) const {
  std::uint32_t temp[kBlock], tfactor[kBlock], args[4][kBlock], weight[kBlock], colourOut[kBlock], alphaOut[kBlock];
  std::fill(temp, temp + n, 0u);
  bool tfactorFilled = false;
  std::copy(diffuse, diffuse + n, current);
  for (int s = 0; s < activeStages_; ++s) {
    const StageInfo& st = stages_[s];
    // An argument as an array: the register itself, or a modified copy in `scratch`.
    auto argument = [&](DWORD arg, std::uint32_t* scratch) -> const std::uint32_t* {
      const std::uint32_t* v;
      switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE: v = diffuse; break;
        case D3DTA_CURRENT: v = s == 0 ? diffuse : current; break;  // stage 0 starts from the diffuse colour
        case D3DTA_TEXTURE: v = tex[s]; break;
        case D3DTA_SPECULAR: v = specular; break;
        case D3DTA_TEMP: v = temp; break;
        case D3DTA_TFACTOR:
          if (!tfactorFilled) std::fill(tfactor, tfactor + n, tfactor_);
          tfactorFilled = true;
          v = tfactor;
          break;
        default: v = current; break;
      }
      if (arg & D3DTA_COMPLEMENT) {
        for (int i = 0; i < n; ++i) scratch[i] = ~v[i];
        v = scratch;
      }
      if (arg & D3DTA_ALPHAREPLICATE) {
        for (int i = 0; i < n; ++i) scratch[i] = (v[i] >> 24) * 0x01010101u;
        v = scratch;
      }
      return v;
    };
    auto weights = [&](DWORD op) -> const std::uint8_t* {
      const std::uint32_t* from;
      switch (op) {
        case D3DTOP_BLENDDIFFUSEALPHA: from = diffuse; break;
        case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_BLENDTEXTUREALPHAPM: from = tex[s]; break;
        case D3DTOP_BLENDFACTORALPHA: std::fill(weight, weight + n, (tfactor_ >> 24) * 0x01010101u); return reinterpret_cast<const std::uint8_t*>(weight);
        case D3DTOP_BLENDCURRENTALPHA: from = current; break;
        default: return nullptr;
      }
      for (int i = 0; i < n; ++i) weight[i] = (from[i] >> 24) * 0x01010101u;
      return reinterpret_cast<const std::uint8_t*>(weight);
    };
    auto bytes = [](const std::uint32_t* p) { return reinterpret_cast<const std::uint8_t*>(p); };
    // The same operation on the same arguments for colour and alpha (stage 0's CURRENT is the diffuse colour):
    // one pass gives the whole pixel.
    auto same = [s](DWORD a, DWORD b) {
      auto norm = [s](DWORD x) {
        return s == 0 && (x & D3DTA_SELECTMASK) == D3DTA_CURRENT ? (x & ~D3DTA_SELECTMASK) | D3DTA_DIFFUSE : x;
      };
      return norm(a) == norm(b);
    };
    if (st.alphaOp == st.colourOp && same(st.alphaArg1, st.colourArg1) && same(st.alphaArg2, st.colourArg2)) {
      const std::uint32_t* a1 = argument(st.colourArg1, args[0]);
      const std::uint32_t* a2 = argument(st.colourArg2, args[1]);
      // Straight into `current` unless an argument is `current` itself.
      std::uint32_t* to = a1 == current || a2 == current ? colourOut : current;
      colourOps_[s](bytes(a1), bytes(a2), weights(st.colourOp), reinterpret_cast<std::uint8_t*>(to), 4 * n);
      if (to != current) std::memcpy(current, colourOut, sizeof(std::uint32_t) * n);
      continue;
    }
    // Colour and alpha apart; a selection is its argument as it is, without a pass over the bytes.
    auto result = [&](DWORD op, OperateBytesFn fn, DWORD arg1, DWORD arg2, std::uint32_t* scratch1,
                      std::uint32_t* scratch2, std::uint32_t* out) -> const std::uint32_t* {
      if (op == D3DTOP_SELECTARG1) return argument(arg1, scratch1);
      if (op == D3DTOP_SELECTARG2) return argument(arg2, scratch2);
      fn(bytes(argument(arg1, scratch1)), bytes(argument(arg2, scratch2)), weights(op),
         reinterpret_cast<std::uint8_t*>(out), 4 * n);
      return out;
    };
    const std::uint32_t* colour =
        result(st.colourOp, colourOps_[s], st.colourArg1, st.colourArg2, args[0], args[1], colourOut);
    const std::uint32_t* alpha =
        st.alphaOp == D3DTOP_DISABLE
            ? current
            : result(st.alphaOp, alphaOps_[s], st.alphaArg1, st.alphaArg2, args[2], args[3], alphaOut);
    // Element by element, so `colour` or `alpha` may be `current` itself.
    for (int i = 0; i < n; ++i) current[i] = (colour[i] & 0x00FFFFFFu) | (alpha[i] & 0xFF000000u);
  }
}

// The specialised routine: texels of each stage, the stages, the store chosen for the draw.
void Draw::SpanBlock(int y, int x, int n) {
  const double px = x, py = y;
  float invQStorage[kBlock];
  const float* const invQ = EvalInvQ(in_, px, py, n, invQStorage);
  std::uint32_t storage[kStages][kBlock];
  if (texelOnWhite_ && in_.diffuseConst && in_.diffuseArgb == 0xFFFFFFFFu) {
    if (overStore_ && !invQ && ClearMarginsBlock(y, x, n)) return;
    (this->*store_)(y, x, n, SampleStage(stages_[0], px, py, n, invQ, storage[0]));
    return;
  }
  const std::uint32_t* texels[kStages];
  std::uint32_t diffuse[kBlock], specular[kBlock], current[kBlock];
  for (int s = 0; s < activeStages_; ++s) texels[s] = SampleStage(stages_[s], px, py, n, invQ, storage[s]);
  Colours(in_.diffuseConst, in_.diffuseArgb, in_.diffuse, in_.diffuseFixedMask, in_.diffuseFixed, px, py, n, invQ,
          diffuse);
  if (readsSpecular_)
    Colours(in_.specularConst, in_.specularArgb, in_.specular, in_.specularFixedMask, in_.specularFixed, px, py, n,
            invQ, specular);
  CombineFast(n, diffuse, specular, current, texels);
  (this->*store_)(y, x, n, current);
}

// A block of SpanBlock's texel-on-white draws under SRCALPHA/INVSRCALPHA, LINEAR along one row of an A8R8G8B8
// texture under CLAMP, enlarged (a sprite over its clear margin): a pixel that samples alpha 0 leaves its target
// pixel as the store of alpha 0 does, whatever its colour channels, so the pixels outside the run that may show
// (LinearRow32's `shown`) are stored as zeros, unsampled. False (nothing done) when the block is not such a one.
bool Draw::ClearMarginsBlock(int y, int x, int n) {
  static constexpr std::uint32_t kClear[kBlock] = {};
  const StageInfo& st = stages_[0];
  const Sampler& sm = st.sampler;
  const Plane* planes = in_.tex[st.texCoordIndex];
  const float step = static_cast<float>(planes[0].gx);
  // Enlarged: a pixel less than 3/4 of a texel along the row (a texel for pixel has quicker routes).
  if (!sm.linear || sm.wrapU || sm.image->format != D3DFMT_A8R8G8B8 || planes[1].gx != 0.0 ||
      !(std::fabs(step) * static_cast<float>(sm.width) < 0.75f))
    return false;
  const double px = x, py = y;
  float v;
  EvalAttribute(planes[1], px, py, 1, nullptr, &v);  // SampleStage's v of the row
  std::uint32_t texels[kBlock];
  ShownRun shown;
  sm.LinearRow32(n, nullptr, v, 0, texels, static_cast<float>(planes[0].At(px, py)), step, &shown);
  if (shown.begin > 0) (this->*store_)(y, x, shown.begin, kClear);
  if (shown.end > shown.begin) (this->*store_)(y, x + shown.begin, shown.end - shown.begin, texels + shown.begin);
  if (shown.end < n) (this->*store_)(y, x + shown.end, n - shown.end, kClear);
  return true;
}

// The texel indices of the pixels 0..n−1 along one axis of a rectangle, whose exact texel coordinate is
// t0 + slope·i. Every span routine floors a float value within 0.13 texels of it (the bounds of TexelRun and
// ConsecutiveRun: magnitudes below 2^19 texels, slopes of at most 64), so a pixel whose coordinate keeps 0.2
// texels from every texel edge reads floor(t) in all of them. Consecutive indices are kept as their first, others
// appended to `indices`. False when a pixel comes nearer an edge or falls outside 0..size−1.
bool PlanAxis(double t0, double slope, int n, int size, std::vector<int>* indices, QuadPlan::Axis* axis) {
  constexpr double kMargin = 0.2, kLimit = 524288.0;
  const double last = t0 + slope * (n - 1);
  if (!(std::fabs(t0) < kLimit && std::fabs(last) < kLimit && std::fabs(slope) <= 64.0)) return false;
  // One texel a pixel: t − i is a straight line, so its two ends tell whether it keeps within [k + 0.2, k + 0.8].
  const double k = std::floor(t0), end = last - (n - 1);
  if (std::min(t0, end) >= k + kMargin && std::max(t0, end) <= k + 1.0 - kMargin && k >= 0 && k + n <= size) {
    axis->first = static_cast<int>(k);
    axis->table = -1;
    return true;
  }
  const std::size_t start = indices->size();
  axis->table = static_cast<int>(start);
  for (int i = 0; i < n; ++i) {
    const double t = t0 + slope * i, f = std::floor(t);
    if (!(t - f >= kMargin && t - f <= 1.0 - kMargin && f >= 0 && f < size)) {
      indices->resize(start);
      return false;
    }
    indices->push_back(static_cast<int>(f));
  }
  return true;
}

bool Draw::PlanQuads(const RasterVertex* verts, std::size_t vertexCount, const RasterTriangle* triangles,
                     std::size_t triangleCount, QuadPlan* plan) const {
  const StageInfo& st = stages_[0];
  const Sampler& sm = st.sampler;
  if (!fast_ || shader_ || activeStages_ != 1 || triangleCount < 4 || triangleCount % 2 != 0 || !sm.image ||
      st.magLinear || st.minLinear || (sm.image->format != D3DFMT_A8R8G8B8 && sm.image->format != D3DFMT_X8R8G8B8))
    return false;
  const int set = static_cast<int>(st.texCoordIndex);
  plan->quads.clear();
  plan->indices.clear();
  plan->quads.reserve(triangleCount / 2);
  for (std::size_t i = 0; i < triangleCount; i += 2) {
    const RasterTriangle* pair[2] = {&triangles[i], &triangles[i + 1]};
    // Every vertex valid, of one 1/w (affine) and one colour (so flat shading changes nothing).
    const RasterVertex& ref = verts[pair[0]->v[0] < vertexCount ? pair[0]->v[0] : 0];
    std::int64_t X[2][3], Y[2][3];
    for (int t = 0; t < 2; ++t) {
      for (int k = 0; k < 4; ++k) {
        const std::uint32_t id = k < 3 ? pair[t]->v[k] : pair[t]->flat;
        if (id >= vertexCount) return false;
        const RasterVertex& v = verts[id];
        if (!v.valid || !std::isfinite(v.x) || !std::isfinite(v.y) || !(v.rhw > 0.0f) || !std::isfinite(v.rhw) ||
            std::fabs(v.x) > kMaxCoord || std::fabs(v.y) > kMaxCoord || v.rhw != ref.rhw ||
            !std::equal(v.diffuse, v.diffuse + 4, ref.diffuse) || !std::equal(v.specular, v.specular + 4, ref.specular))
          return false;
        if (k == 3) continue;
        X[t][k] = std::llround(static_cast<double>(v.x) * kSub);
        Y[t][k] = std::llround(static_cast<double>(v.y) * kSub);
      }
      // Both triangles drawn: not degenerate, not culled.
      const std::int64_t area = (X[t][1] - X[t][0]) * (Y[t][2] - Y[t][0]) - (X[t][2] - X[t][0]) * (Y[t][1] - Y[t][0]);
      if (area == 0 || (cull_ == D3DCULL_CCW && area < 0) || (cull_ == D3DCULL_CW && area > 0)) return false;
    }
    if (!DisjointPair(verts, *pair[0], *pair[1])) return false;
    // The corners of one axis-aligned rectangle, u a function of x and v of y alone.
    const std::int64_t x0 = std::min({X[0][0], X[0][1], X[0][2]}), x1 = std::max({X[0][0], X[0][1], X[0][2]});
    const std::int64_t y0 = std::min({Y[0][0], Y[0][1], Y[0][2]}), y1 = std::max({Y[0][0], Y[0][1], Y[0][2]});
    float u[2] = {}, v[2] = {};
    bool uSet[2] = {}, vSet[2] = {};
    for (int t = 0; t < 2; ++t)
      for (int k = 0; k < 3; ++k) {
        const int cx = X[t][k] == x0 ? 0 : X[t][k] == x1 ? 1 : -1, cy = Y[t][k] == y0 ? 0 : Y[t][k] == y1 ? 1 : -1;
        if (cx < 0 || cy < 0) return false;
        const float* tex = verts[pair[t]->v[k]].tex[set];
        if ((uSet[cx] && u[cx] != tex[0]) || (vSet[cy] && v[cy] != tex[1])) return false;
        u[cx] = tex[0], v[cy] = tex[1], uSet[cx] = vSet[cy] = true;
      }
    if (!(uSet[0] && uSet[1] && vSet[0] && vSet[1])) return false;
    const std::uint32_t diffuse = ColourOf(ref.diffuse), specular = ColourOf(ref.specular);
    if (i == 0) {
      plan->diffuse = diffuse;
      plan->specular = specular;
    } else if (diffuse != plan->diffuse || specular != plan->specular) {
      return false;
    }
    // The pixels whose centres it covers (left and top edges in, right and bottom out), within the clip.
    const int px0 = static_cast<int>(std::max<std::int64_t>(CeilDiv(x0, kSub), s_.clip.left));
    const int px1 = static_cast<int>(std::min<std::int64_t>(CeilDiv(x1, kSub), s_.clip.right));
    const int py0 = static_cast<int>(std::max<std::int64_t>(CeilDiv(y0, kSub), s_.clip.top));
    const int py1 = static_cast<int>(std::min<std::int64_t>(CeilDiv(y1, kSub), s_.clip.bottom));
    if (px0 >= px1 || py0 >= py1) continue;
    QuadPlan::Quad q{px0, px1, py0, py1, {}, {}};
    auto axis = [&](std::int64_t a0, std::int64_t a1, float c0, float c1, int p0, int n, int size,
                    QuadPlan::Axis* out) {
      const double from = static_cast<double>(a0) / kSub, length = static_cast<double>(a1 - a0) / kSub;
      const double slope = (static_cast<double>(c1) - c0) / length * size;
      return PlanAxis((c0 + (static_cast<double>(c1) - c0) * ((p0 - from) / length)) * size, slope, n, size,
                      &plan->indices, out);
    };
    if (!axis(x0, x1, u[0], u[1], px0, px1 - px0, sm.width, &q.u) ||
        !axis(y0, y1, v[0], v[1], py0, py1 - py0, sm.height, &q.v))
      return false;
    plan->quads.push_back(q);
  }
  return true;
}

void Draw::QuadRows(const QuadPlan& plan) {
  const Sampler& sm = stages_[0].sampler;
  const std::uint32_t force = sm.image->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
  const std::uint8_t* const bits = sm.image->bits.data();
  const std::ptrdiff_t pitch = sm.image->pitch;
  in_ = Interp{};
  in_.diffuseArgb = plan.diffuse;
  in_.specularArgb = plan.specular;
  // The rectangles that reach a few rows at a time, then each row of those.
  constexpr int kChunkRows = 16, kPrefetchRows = 6;
  // One list a thread, kept from draw to draw (see HeldRuns).
  thread_local std::vector<const QuadPlan::Quad*> active;
  std::uint32_t texels[kBlock];
  for (int top = s_.clip.top; top < s_.clip.bottom; top += kChunkRows) {
    const int bottom = std::min<int>(s_.clip.bottom, top + kChunkRows);
    active.clear();
    for (const QuadPlan::Quad& q : plan.quads)
      if (q.y0 < bottom && q.y1 > top) active.push_back(&q);
    for (int y = top; y < bottom; ++y) {
      int runX = 0, runN = 0;  // the gathered pixels runX..runX + runN − 1
      for (const QuadPlan::Quad* q : active) {
        if (y < q->y0 || y >= q->y1) continue;
        const int j = y - q->y0;
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            bits + pitch * (q->v.table < 0 ? q->v.first + j : plan.indices[q->v.table + j]));
        // The texels this rectangle reads a few rows further down: the columns of a stretch list read texture
        // rows of their own, a pattern the memory's own prefetching does not follow.
        if (q->v.table < 0)
          __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(row + q->u.first) +
                                                           static_cast<std::uintptr_t>(kPrefetchRows * pitch)));
        // A span that does not continue the gathered ones goes after them (it may overlap them).
        if (runN > 0 && q->x0 != runX + runN) GatheredBlock(y, runX, runN, texels), runN = 0;
        for (int x = q->x0; x < q->x1;) {
          if (runN == kBlock) GatheredBlock(y, runX, runN, texels), runN = 0;
          if (runN == 0) runX = x;
          const int take = std::min(q->x1 - x, kBlock - runN), i = x - q->x0;
          std::uint32_t* to = texels + runN;
          if (q->u.table < 0) {
            // Two texels a word: narrow columns are a few texels each.
            const std::uint32_t* from = row + q->u.first + i;
            const std::uint64_t force2 = force * 0x100000001ull;
            int k = 0;
            for (; k + 2 <= take; k += 2) {
              std::uint64_t pair;
              std::memcpy(&pair, from + k, 8);
              pair |= force2;
              std::memcpy(to + k, &pair, 8);
            }
            if (k < take) to[k] = from[k] | force;
          } else {
            const int* index = plan.indices.data() + q->u.table + i;
            for (int k = 0; k < take; ++k) to[k] = row[index[k]] | force;
          }
          runN += take;
          x += take;
        }
      }
      if (runN > 0) GatheredBlock(y, runX, runN, texels);
    }
  }
}

// SpanBlock's stages and store for texels already fetched, with the plan's constant colours.
void Draw::GatheredBlock(int y, int x, int n, const std::uint32_t* texels) {
  if (texelOnWhite_ && in_.diffuseArgb == 0xFFFFFFFFu) return (this->*store_)(y, x, n, texels);
  std::uint32_t diffuse[kBlock], specular[kBlock], current[kBlock];
  std::fill(diffuse, diffuse + n, in_.diffuseArgb);
  if (readsSpecular_) std::fill(specular, specular + n, in_.specularArgb);
  CombineFast(n, diffuse, specular, current, &texels);
  (this->*store_)(y, x, n, current);
}

}  // namespace

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
namespace {
std::atomic<bool>& WideVectorsAllowed() {
  static std::atomic<bool> allowed{true};
  return allowed;
}
std::atomic<bool>& WidestVectorsAllowed() {
  static std::atomic<bool> allowed{true};
  return allowed;
}
}  // namespace
#endif

void SetWideSpanVectors(bool allowed) {
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  WideVectorsAllowed() = allowed;
#else
  (void)allowed;
#endif
}

void SetWidestSpanVectors(bool allowed) {
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  WidestVectorsAllowed() = allowed;
#else
  (void)allowed;
#endif
}

int SpanVectorLevel() {
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
  return HasWidestVectors() ? 2 : (HasWideVectors() ? 1 : 0);
#else
  return 0;
#endif
}

namespace {

// The work of one pixel of the draw, in units of a one-stage POINT texel copy (1): a LINEAR stage reads four
// texels, and more when it shrinks its texture (`minified[i]`, texels of stage i's texture per pixel, at least 1):
// its rows then lie far apart in the texture, so each pixel reads cache lines that no neighbour shares (a picture
// reduced to a quarter each way costs about eight times a copied pixel). A pixel program costs about one unit per
// instruction (four tokens). Only the split depends on it.
double PixelCost(const RasterState& s, const double (&minified)[kStages]) {
  if (s.pixelShader) return std::max(1.0, static_cast<double>(s.pixelShaderTokens) / 4.0);
  constexpr double kMaxMinified = 8.0;
  double cost = 0.0;
  for (int i = 0; i < kStages && s.stageStates[i][D3DTSS_COLOROP] != D3DTOP_DISABLE; ++i)
    if (s.textures[i])
      cost += s.stageStates[i][D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR || s.stageStates[i][D3DTSS_MINFILTER] >= D3DTEXF_LINEAR
                  ? 2.0 * std::clamp(minified[i], 1.0, kMaxMinified)
                  : 1.0;
  return std::max(1.0, cost);
}

// How many bands a draw is split into: by its work (ReachOf).
int BandCount(const RasterState& s, const RasterVertex* vertices, std::size_t vertexCount,
              const RasterTriangle* triangles, std::size_t triangleCount) {
  if (s.bands > 0) return std::min(s.bands, static_cast<int>(s.clip.bottom - s.clip.top));
  if (RowWorkers() <= 1) return 1;
  const DrawReach reach = ReachOf(s, vertices, vertexCount, triangles, triangleCount);
  if (!(reach.work > 0)) return 1;
  return RowBands(reach.work, static_cast<int>(reach.bottom - reach.top));
}

}  // namespace

DrawReach ReachOf(const RasterState& s, const RasterVertex* vertices, std::size_t vertexCount,
                  const RasterTriangle* triangles, std::size_t triangleCount) {
  // Rows: from the vertices' heights alone; the box for the work: from the valid vertices with finite positions.
  double top = static_cast<double>(s.clip.bottom), bottom = static_cast<double>(s.clip.top);
  double x0 = s.clip.right, y0 = s.clip.bottom, x1 = s.clip.left, y1 = s.clip.top;
  // The texture coordinates' box of each fixed-function stage that samples a texture (for its minification).
  int sets[kStages];
  double u0[kStages], v0[kStages], u1[kStages], v1[kStages];
  int stages = 0;
  if (!s.pixelShader)
    for (; stages < kStages && s.stageStates[stages][D3DTSS_COLOROP] != D3DTOP_DISABLE; ++stages) {
      const DWORD index = s.stageStates[stages][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
      sets[stages] = index < static_cast<DWORD>(kTexCoordSets) ? static_cast<int>(index) : 0;
      u0[stages] = v0[stages] = HUGE_VAL;
      u1[stages] = v1[stages] = -HUGE_VAL;
    }
  for (std::size_t i = 0; i < triangleCount; ++i) {
    const RasterTriangle& t = triangles[i];
    if (t.v[0] >= vertexCount || t.v[1] >= vertexCount || t.v[2] >= vertexCount) continue;
    const double ya = vertices[t.v[0]].y, yb = vertices[t.v[1]].y, yc = vertices[t.v[2]].y;
    if (!std::isfinite(ya) || !std::isfinite(yb) || !std::isfinite(yc)) continue;
    top = std::min(top, std::floor(std::min({ya, yb, yc})) - 1);
    bottom = std::max(bottom, std::ceil(std::max({ya, yb, yc})) + 2);
    for (std::uint32_t k : t.v) {
      if (!vertices[k].valid || !std::isfinite(vertices[k].x)) continue;
      const double x = vertices[k].x, y = vertices[k].y;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      for (int j = 0; j < stages; ++j) {
        const double u = vertices[k].tex[sets[j]][0], v = vertices[k].tex[sets[j]][1];
        if (!std::isfinite(u) || !std::isfinite(v)) continue;
        u0[j] = std::min(u0[j], u), v0[j] = std::min(v0[j], v), u1[j] = std::max(u1[j], u), v1[j] = std::max(v1[j], v);
      }
    }
  }
  DrawReach reach;
  reach.top = static_cast<LONG>(std::max(top, static_cast<double>(s.clip.top)));
  reach.bottom = static_cast<LONG>(std::min(bottom, static_cast<double>(s.clip.bottom)));
  if (reach.bottom < reach.top) reach.bottom = reach.top;
  const double w = std::min<double>(x1, s.clip.right) - std::max<double>(x0, s.clip.left);
  const double h = std::min<double>(y1, s.clip.bottom) - std::max<double>(y0, s.clip.top);
  // Texels per pixel of each stage: its coordinates' box in texels over the vertices' box in pixels (both of the
  // whole draw, before the clip).
  double minified[kStages] = {};
  for (int j = 0; j < stages; ++j) {
    const Image* texture = s.textures[j];
    const double pixels = (x1 - x0) * (y1 - y0);
    if (!texture || !(u1[j] >= u0[j]) || !(pixels > 0)) continue;
    const double texels = (u1[j] - u0[j]) * texture->width * ((v1[j] - v0[j]) * texture->height);
    if (std::isfinite(texels)) minified[j] = texels / pixels;
  }
  reach.work = w > 0 && h > 0 ? w * h * PixelCost(s, minified) : 0.0;
  return reach;
}

bool DrawTriangles(const RasterState& state, const RasterVertex* vertices, std::size_t vertexCount,
                   const RasterTriangle* triangles, std::size_t triangleCount) {
  if (!state.target || state.target->bits.empty()) return true;
  RasterState s = state;
  s.clip.left = std::max<LONG>(s.clip.left, 0);
  s.clip.top = std::max<LONG>(s.clip.top, 0);
  s.clip.right = std::min<LONG>(s.clip.right, static_cast<LONG>(s.target->width));
  s.clip.bottom = std::min<LONG>(s.clip.bottom, static_cast<LONG>(s.target->height));
  if (s.clip.left >= s.clip.right || s.clip.top >= s.clip.bottom) return true;
  // Each band draws every triangle in order within its rows. Pixel values depend only on the pixel's own
  // position (planes are evaluated from the triangle, spans start at the edges), never on where a band starts.
  const int bands = BandCount(s, vertices, vertexCount, triangles, triangleCount);
  const LONG top = s.clip.top, rows = s.clip.bottom - s.clip.top;
  // A pixel program decoded once for the draw (the interpreter serves the generic path), unless the caller
  // decoded it already.
  std::shared_ptr<const DecodedPixelProgram> decoded;
  if (!s.decodedPixel && s.pixelShader && s.interpreter && s.interpreter->decodePixel && !s.forceGeneric) {
    decoded = s.interpreter->decodePixel(s.pixelShader, s.pixelShaderTokens, s.pixelConstants);
    s.decodedPixel = decoded.get();
  }
  // A stretch list of one state: planned once, drawn row by row in every band.
  // Kept a thread for the same reason as the held runs; a thread plans one draw at a time (the bands only read it).
  // A reference, so that the bands on other threads read this thread's plan, not their own.
  thread_local QuadPlan threadPlan;
  QuadPlan& plan = threadPlan;
  plan = QuadPlan{std::move(plan.quads), std::move(plan.indices)};
  plan.quads.clear();
  plan.indices.clear();
  bool quads = false;
  // The plan's own first tests made without a Draw (a draw is set up for every band of every kept draw, and
  // most lists, LINEAR ones among them, are no stretch list).
  const DWORD* stage0 = s.stageStates[0];
  const bool mayPlan = triangleCount >= 4 && triangleCount % 2 == 0 && s.textures[0] &&
                       !(s.pixelShader && s.interpreter) &&
                       stage0[D3DTSS_MAGFILTER] < D3DTEXF_LINEAR && stage0[D3DTSS_MINFILTER] < D3DTEXF_LINEAR;
  if (!s.forceGeneric && mayPlan)
    quads = Draw(s).PlanQuads(vertices, vertexCount, triangles, triangleCount, &plan);
  std::atomic<bool> ok{true};
  RunBands(bands, [&](int band) {
    RasterState b = s;
    b.clip.top = top + static_cast<LONG>(static_cast<std::int64_t>(rows) * band / bands);
    b.clip.bottom = top + static_cast<LONG>(static_cast<std::int64_t>(rows) * (band + 1) / bands);
    if (b.clip.top >= b.clip.bottom) return;
    Draw draw(b);
    if (quads) return draw.QuadRows(plan);
    auto known = [&](const RasterTriangle& t) {
      return t.v[0] < vertexCount && t.v[1] < vertexCount && t.v[2] < vertexCount && t.flat < vertexCount;
    };
    // A triangle wholly above or below the band is passed over before its setup (a list of many small quads in
    // one draw meets every band, and a band of kept draws meets every kept list): its snapped rows lie within a
    // row of its vertices' extent. Anything else, NaN included, goes on to Triangle, which decides.
    const float bandTop = static_cast<float>(b.clip.top) - 1.0f, bandBottom = static_cast<float>(b.clip.bottom) + 1.0f;
    auto outside = [&](const RasterTriangle& t) {
      const float y0 = vertices[t.v[0]].y, y1 = vertices[t.v[1]].y, y2 = vertices[t.v[2]].y;
      return (y0 < bandTop && y1 < bandTop && y2 < bandTop) || (y0 > bandBottom && y1 > bandBottom && y2 > bandBottom);
    };
    for (std::size_t i = 0; i < triangleCount; ++i) {
      const RasterTriangle& t = triangles[i];
      if (!known(t) || outside(t)) continue;
      if (i + 1 < triangleCount && known(triangles[i + 1]) && DisjointPair(vertices, t, triangles[i + 1]))
        draw.TrianglePair(vertices, t, triangles[++i]);
      else
        draw.Triangle(vertices, t);
      if (!draw.ok()) {
        ok = false;
        return;
      }
    }
  });
  return ok;
}

void NoteShownTexels(const Image& image) {
  if (image.format != D3DFMT_A8R8G8B8 || image.bits.empty() ||
      static_cast<std::uint64_t>(image.width) * image.height > kShownTableTexels) {
    image.shownCounts.clear();
    image.shownVersion = 0;
    return;
  }
  if (image.shownVersion == image.version && !image.shownCounts.empty()) return;
  const std::size_t width = image.width, height = image.height, stride = width + 1;
  image.shownCounts.assign(stride * (height + 1), 0);
  for (std::size_t y = 0; y < height; ++y) {
    const auto* texels = reinterpret_cast<const std::uint32_t*>(image.Row(static_cast<std::uint32_t>(y)));
    const std::uint32_t* above = &image.shownCounts[y * stride];
    std::uint32_t* here = &image.shownCounts[(y + 1) * stride];
    std::uint32_t run = 0;
    for (std::size_t x = 0; x < width; ++x) {
      run += (texels[x] >> 24) != 0 ? 1u : 0u;
      here[x + 1] = above[x + 1] + run;
    }
  }
  image.shownVersion = image.version;
}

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
