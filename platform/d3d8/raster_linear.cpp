// LINEAR sampling: the sampler's LINEAR span routines and the fixed-point and vector forms they use. Each gives
// Sampler::Linear's sums exactly; the arguments why stand beside each form.
#include "platform/d3d8/raster_sample.h"

#include <limits>

namespace platform::d3d8::raster {

namespace {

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
// c·(256 − fy) + c'·fy (at most 255·256 = 65280, a 16-bit value), four channels (b, g, r, a) per column. The last
// eight go through masked loads (nothing past the rows is read), so `columns` takes count rounded up to a multiple
// of eight: the columns past count hold `force` mixed with itself.
// Eight columns of LinearColumnsWide from their texels t (top row) and b (bottom row), force already ORed in.
__attribute__((target("avx2"), always_inline)) inline void MixEightColumns(__m256i t, __m256i b, std::uint32_t fy,
                                                                           std::uint64_t* columns) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wTop = _mm256_set1_epi16(static_cast<short>(256 - fy));
  const __m256i wBottom = _mm256_set1_epi16(static_cast<short>(fy));
  // Within each 128-bit lane the low unpack holds columns 0-1 and the high one 2-3 (of that lane's four).
  const __m256i l = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), wTop),
                                     _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), wBottom));
  const __m256i h = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), wTop),
                                     _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), wBottom));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(columns), _mm256_permute2x128_si256(l, h, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(columns + 4), _mm256_permute2x128_si256(l, h, 0x31));
}

// The columns c..count − 1 of the eight from c (count − c < 8): those past count read as texels 0.
__attribute__((target("avx2"), always_inline)) inline void MixLastColumns(const std::uint32_t* top,
                                                                          const std::uint32_t* bottom, int c, int count,
                                                                          __m256i force8, std::uint32_t fy,
                                                                          std::uint64_t* columns) {
  const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - c), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i t = _mm256_maskload_epi32(reinterpret_cast<const int*>(top + c), live);
  const __m256i b = _mm256_maskload_epi32(reinterpret_cast<const int*>(bottom + c), live);
  MixEightColumns(_mm256_or_si256(t, force8), _mm256_or_si256(b, force8), fy, columns + c);
}

__attribute__((target("avx2"))) void LinearColumnsWide(const std::uint32_t* top, const std::uint32_t* bottom,
                                                       const std::uint32_t* ahead, int count, std::uint32_t force,
                                                       std::uint32_t fy, std::uint64_t* columns) {
  const __m256i force8 = _mm256_set1_epi32(static_cast<int>(force));
  int c = 0;
  for (; c + 8 <= count; c += 8) {
    // The next block's texels, while this one is mixed.
    _mm_prefetch(reinterpret_cast<const char*>(top + c + kBlock), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(bottom + c + kBlock), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(ahead + c), _MM_HINT_T0);
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + c));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + c));
    MixEightColumns(_mm256_or_si256(t, force8), _mm256_or_si256(b, force8), fy, columns + c);
  }
  if (c < count) MixLastColumns(top, bottom, c, count, force8, fy, columns);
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
  alignas(32) std::uint64_t columns[kBlock + 2 + 8];  // four 16-bit channels (b, g, r, a) per column, and the rounding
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

// Eight pixels from the mixed columns of LinearColumnsWide (four 16-bit channels each): pixel k mixes columns
// at[k] and at[k] + 1 by f[k] (0..256, MixColumnsWide), pixels 0-3 in *r0 and 4-7 in *r1 as 16-bit channels
// (pixels 0-1 in the low 128-bit lane, 2-3 in the high one). Unless kMonotone, first the test for neighbouring
// columns (a picture drawn at about its size), whose columns come with plain loads; kMonotone: the columns move one
// way along the eight (an enlarged picture, whose neighbours never differ by one column each). The table holds
// zeros for a few columns past the last, which the loads may read but never pick.
template <bool kMonotone>
__attribute__((target("avx2"), always_inline)) inline void MixEightWords(const std::uint64_t* columns, __m256i at,
                                                                         __m256i f, __m256i* r0, __m256i* r1) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i lowHalf = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3), highHalf = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  // f of each pixel in its four channel lanes, in the order of the columns below.
  const __m256i f2 = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
  const __m256i f0 = _mm256_permutevar8x32_epi32(f2, lowHalf), f1 = _mm256_permutevar8x32_epi32(f2, highHalf);
  __m256i a0, b0, a1, b1;
  const int start = _mm256_cvtsi256_si32(at);
  if (!kMonotone &&
      _mm256_movemask_epi8(_mm256_cmpeq_epi32(at, _mm256_add_epi32(_mm256_set1_epi32(start), lanes))) == -1) {
    // Neighbouring columns: four pixels' columns in one load.
    a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + start));
    a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + start + 4));
    b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + start + 1));
    b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + start + 5));
  } else {
    // The least column of the eight (at one end where the columns move one way) and how far the others lie from
    // it.
    int nearest;
    if (kMonotone) {
      const int end = _mm256_extract_epi32(at, 7);
      if (start == end) {  // all eight on one pair of columns (a picture enlarged eight times or more)
        a0 = a1 = _mm256_set1_epi64x(static_cast<long long>(columns[start]));
        b0 = b1 = _mm256_set1_epi64x(static_cast<long long>(columns[start + 1]));
        *r0 = MixColumnsWide(a0, b0, f0);
        *r1 = MixColumnsWide(a1, b1, f1);
        return;
      }
      nearest = std::min(start, end);
    } else {
      __m128i least = _mm_min_epi32(_mm256_castsi256_si128(at), _mm256_extracti128_si256(at, 1));
      least = _mm_min_epi32(least, _mm_shuffle_epi32(least, 0x4E));
      least = _mm_min_epi32(least, _mm_shuffle_epi32(least, 0xB1));
      nearest = _mm_cvtsi128_si32(least);
    }
    const __m256i from = _mm256_sub_epi32(at, _mm256_set1_epi32(nearest));
    if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(from, _mm256_set1_epi32(3))) == 0) {
      // All eight within four columns (a magnified picture): the four columns lo.. and the four after the
      // first, each pixel's picked from them by a permutation of 32-bit halves.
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
      const auto* table = reinterpret_cast<const long long*>(columns);
      const __m128i at0 = _mm256_castsi256_si128(at), at1 = _mm256_extracti128_si256(at, 1);
      a0 = _mm256_i32gather_epi64(table, at0, 8);
      a1 = _mm256_i32gather_epi64(table, at1, 8);
      b0 = _mm256_i32gather_epi64(table + 1, at0, 8);
      b1 = _mm256_i32gather_epi64(table + 1, at1, 8);
    }
  }
  *r0 = MixColumnsWide(a0, b0, f0);
  *r1 = MixColumnsWide(a1, b1, f1);
}

// MixEightWords's pixels as bytes, in order.
template <bool kMonotone>
__attribute__((target("avx2"), always_inline)) inline __m256i MixEightWide(const std::uint64_t* columns, __m256i at,
                                                                           __m256i f) {
  __m256i r0, r1;
  MixEightWords<kMonotone>(columns, at, f, &r0, &r1);
  // Pixels 0-1 and 4-5 in the low lane, 2-3 and 6-7 in the high one: quadwords 0, 2, 1, 3.
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(r0, r1), 0xD8);
}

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
  for (i = begin; i + 8 <= end; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(position + i));
    const __m256i x0 = _mm256_min_epi32(_mm256_srli_epi32(p, 8), lastLeft);
    const __m256i f = _mm256_sub_epi32(p, _mm256_slli_epi32(x0, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        MixEightWide<false>(columns, _mm256_sub_epi32(x0, leftmost), f));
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
__attribute__((target("avx2"))) inline __m128i MixTexelPairsWide(__m256i topPairs, __m256i bottomPairs, __m128i fx,
                                                                 __m128i fy, std::uint32_t force) {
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
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(r, r), 0x08));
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
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out + i),
        MixTexelPairsWide(
            _mm256_setr_epi64x(pair(y0[i], i), pair(y0[i + 1], i + 1), pair(y0[i + 2], i + 2), pair(y0[i + 3], i + 3)),
            _mm256_setr_epi64x(pair(y1[i], i), pair(y1[i + 1], i + 1), pair(y1[i + 2], i + 2), pair(y1[i + 3], i + 3)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(fx + i)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(fy + i)), force));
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
// MixTexelPairsWide. Four pixels at (u[k], v[k]), every lane worked alone.
__attribute__((target("avx2"))) inline __m128i BilinearClampedFour(const std::uint8_t* base, std::size_t pitch,
                                                                   int width, int height, std::uint32_t force,
                                                                   __m128 u, __m128 v) {
  const __m128 sizeX = _mm_set1_ps(static_cast<float>(width)), sizeY = _mm_set1_ps(static_cast<float>(height));
  const __m128 limitX = _mm_set1_ps(static_cast<float>(width) * 256.0f - 128.0f);
  const __m128 limitY = _mm_set1_ps(static_cast<float>(height) * 256.0f - 128.0f);
  const __m128i lastX = _mm_set1_epi32(width - 2), lastY = _mm_set1_epi32(height - 2);
  const __m128i px = FixedPositions(u, sizeX, limitX);
  const __m128i py = FixedPositions(v, sizeY, limitY);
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
  return MixTexelPairsWide(_mm256_setr_epi64x(top[0], top[1], top[2], top[3]),
                           _mm256_setr_epi64x(bottom[0], bottom[1], bottom[2], bottom[3]),
                           _mm_sub_epi32(px, _mm_slli_epi32(x0, 8)), _mm_sub_epi32(py, _mm_slli_epi32(y0, 8)), force);
}

// BilinearClampedFour over a run. Returns how many pixels it did (a multiple of four); the caller does the rest.
__attribute__((target("avx2"))) int BilinearClampedWide(const std::uint8_t* base, std::size_t pitch, int width,
                                                        int height, std::uint32_t force, const float* u,
                                                        const float* v, int n, std::uint32_t* out) {
  int i = 0;
  for (; i + 4 <= n; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     BilinearClampedFour(base, pitch, width, height, force, _mm_loadu_ps(u + i), _mm_loadu_ps(v + i)));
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

}  // namespace

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
__attribute__((target("avx2"))) void LinearClampedSteps(const Sampler& sm, std::uint32_t force, float uBase,
                                                        float uStep, float vBase, float vStep, int n,
                                                        std::uint32_t* out) {
  const std::uint8_t* bits = sm.image->bits.data();
  const std::size_t pitch = static_cast<std::size_t>(sm.image->pitch);
  const __m128 lanes = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
  for (int i = 0; i < n; i += 4) {
    const __m128 index = _mm_add_ps(lanes, _mm_set1_ps(static_cast<float>(i)));
    const __m128 u = _mm_add_ps(_mm_set1_ps(uBase), _mm_mul_ps(_mm_set1_ps(uStep), index));
    const __m128 v = _mm_add_ps(_mm_set1_ps(vBase), _mm_mul_ps(_mm_set1_ps(vStep), index));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     BilinearClampedFour(bits, pitch, sm.width, sm.height, force, u, v));
  }
}
#endif

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
namespace {

// SRCALPHA/INVSRCALPHA of four pixels s over four target pixels d, both as 16-bit channels: BlendOne's sums,
// round((s·a + d·(255 − a)) / 255) per channel, the rounding as (t·257) >> 16 with t = x + 128 (x <= 65025).
__attribute__((target("avx2"))) inline __m256i OverWordsWide(__m256i s, __m256i d) {
  const __m256i alphaWords = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                              6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  const __m256i a = _mm256_shuffle_epi8(s, alphaWords);
  const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(s, a),
                                       _mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), a)));
  return _mm256_mulhi_epu16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Eight pixels of OverRunWide from i (kWhole: all eight in the run, else the lanes past it repeat its last pixel).
template <bool kInside, bool kWhole>
__attribute__((target("avx2"), always_inline)) inline void OverEightWide(const std::uint64_t* columns, int width,
                                                                         int left, int right, float base, float step,
                                                                         int n, int i, std::uint32_t* dst,
                                                                         std::uint32_t fill) {
  using F32x8 = float __attribute__((vector_size(32)));
  using I32x8 = std::int32_t __attribute__((vector_size(32)));
  const float size = static_cast<float>(width), limit = size * 256.0f - 128.0f;
  const __m256i fills = _mm256_set1_epi32(static_cast<int>(fill));
  const __m256i leftmost = _mm256_set1_epi32(left), rightmost = _mm256_set1_epi32(right - 1);
  // FixedPosition lane by lane. (s·size)·256 is s·(size·256): size·256 is exact, and a power of two scales a
  // rounded product exactly.
  F32x8 index = F32x8{0, 1, 2, 3, 4, 5, 6, 7} + static_cast<float>(i);
  if (!kWhole) {
    const F32x8 lastIndex = F32x8{} + static_cast<float>(n - 1);
    index = index < lastIndex ? index : lastIndex;
  }
  F32x8 s = (base + step * index) * (size * 256.0f);
  if (!kInside) {
    s = s >= 0.0f ? s : F32x8{};  // NaN too
    s = s <= limit ? s : F32x8{} + limit;
  }
  I32x8 q = __builtin_convertvector(s, I32x8) - 128;
  if (!kInside) q = q > 0 ? q : I32x8{};
  __m256i p;
  std::memcpy(&p, &q, sizeof p);
  const __m256i x0 =
      kInside ? _mm256_srli_epi32(p, 8) : _mm256_min_epi32(_mm256_srli_epi32(p, 8), _mm256_set1_epi32(width - 2));
  // Pixels that read only columns of alpha 0 give alpha 0, which keeps the target (as the blend below does).
  const __m256i clear = _mm256_or_si256(_mm256_cmpgt_epi32(leftmost, x0), _mm256_cmpgt_epi32(x0, rightmost));
  const __m256i live =
      kWhole ? _mm256_set1_epi32(-1)
             : _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  auto* const to = reinterpret_cast<__m256i*>(dst + i);
  if (_mm256_testc_si256(clear, live)) {  // every live lane clear
    if (fill) {
      if (kWhole)
        _mm256_storeu_si256(to, _mm256_or_si256(_mm256_loadu_si256(to), fills));
      else
        _mm256_maskstore_epi32(reinterpret_cast<int*>(to), live,
                               _mm256_or_si256(_mm256_maskload_epi32(reinterpret_cast<const int*>(to), live), fills));
    }
    return;
  }
  // The clear lanes' columns brought within the table (their results are dropped).
  const __m256i column = _mm256_max_epi32(_mm256_min_epi32(x0, rightmost), leftmost);
  __m256i s0, s1;
  MixEightWords<true>(columns, _mm256_sub_epi32(column, leftmost), _mm256_sub_epi32(p, _mm256_slli_epi32(column, 8)),
                      &s0, &s1);
  const __m256i d = _mm256_or_si256(
      kWhole ? _mm256_loadu_si256(to) : _mm256_maskload_epi32(reinterpret_cast<const int*>(to), live), fills);
  // The texels' 16-bit channels are laid out as the target pixels widened in order, four at a time.
  const __m256i o0 = OverWordsWide(s0, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(d)));
  const __m256i o1 = OverWordsWide(s1, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(d, 1)));
  const __m256i blended = _mm256_or_si256(_mm256_permute4x64_epi64(_mm256_packus_epi16(o0, o1), 0xD8), fills);
  const __m256i result = _mm256_blendv_epi8(blended, d, clear);
  if (kWhole)
    _mm256_storeu_si256(to, result);
  else
    _mm256_maskstore_epi32(reinterpret_cast<int*>(to), live, result);
}

// LinearRowOverWide's pixels from the mixed columns left..right, eight at a time, the last few apart. kInside: every
// position lies within 128..limit and left of the last column, where FixedPosition's limits and the column's are
// left out (they change nothing).
template <bool kInside>
__attribute__((target("avx2"), always_inline)) inline void OverRunWide(const std::uint64_t* columns, int width,
                                                                       int left, int right, float base, float step,
                                                                       int n, std::uint32_t* dst, std::uint32_t fill) {
  int i = 0;
  for (; i + 8 <= n; i += 8)
    OverEightWide<kInside, true>(columns, width, left, right, base, step, n, i, dst, fill);
  if (i < n) OverEightWide<kInside, false>(columns, width, left, right, base, step, n, i, dst, fill);
}

}  // namespace

__attribute__((target("avx2"))) void OrFillWide(std::uint32_t* dst, int n, std::uint32_t fill) {
  if (!fill) return;
  const __m256i fills = _mm256_set1_epi32(static_cast<int>(fill));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    auto* const to = reinterpret_cast<__m256i*>(dst + i);
    _mm256_storeu_si256(to, _mm256_or_si256(_mm256_loadu_si256(to), fills));
  }
  for (; i < n; ++i) dst[i] |= fill;
}

namespace {

// MagnifiedSpanWide's block of n <= kBlock pixels at dst along the texture rows `top` and `bottom` mixed by fy, no
// column of either row outside shownFirst..shownLast having alpha above 0. False (nothing done) when it reads more
// than kReducedColumns columns.
__attribute__((target("avx2"), always_inline)) inline bool LinearRowOverWide(
    const std::uint32_t* top, const std::uint32_t* bottom, int width, std::uint32_t fy, float base, float step, int n,
    std::uint32_t* dst, std::uint32_t fill, int shownFirst, int shownLast) {
  if (n <= 0) return true;
  const float size = static_cast<float>(width), limit = size * 256.0f - 128.0f;
  // u moves one way along the run, and every step of FixedPosition keeps the order, so the positions of the two
  // end pixels bound the others'. Pixel i mixes columns x0 = min(position >> 8, width − 2) and x0 + 1, all within
  // lo..hi. FixedPosition of the ends from their scaled values:
  const float atA = (base + step * 0.0f) * size * 256.0f;
  const float atB = (base + step * static_cast<float>(n - 1)) * size * 256.0f;
  const float least = std::min(atA, atB), greatest = std::max(atA, atB);
  auto fixed = [limit](float s) {
    s = s >= 0.0f ? s : 0.0f;  // NaN too
    s = s <= limit ? s : limit;
    return std::max(static_cast<int>(s) - 128, 0);
  };
  const int lo = std::min(std::min(fixed(atA), fixed(atB)) >> 8, width - 2);
  const int hi = std::min(std::max(fixed(atA), fixed(atB)) >> 8, width - 2) + 1;
  if (hi - lo + 1 > kReducedColumns) return false;
  // The first and last columns with alpha in either row; a pixel shows only where x0 or x0 + 1 lies between them.
  int first = std::max(lo, shownFirst);
  const int end = std::min(hi, shownLast);
  while (first <= end && ((top[first] | bottom[first]) >> 24) == 0) ++first;
  if (first > end) {
    OrFillWide(dst, n, fill);
    return true;
  }
  int last = end;
  while (((top[last] | bottom[last]) >> 24) == 0) --last;
  const int left = std::max(lo, first - 1), right = std::min(hi, last + 1);  // the columns pixels that show mix
  alignas(32) std::uint64_t columns[kReducedColumns + 8];
  // Up to eight columns (an enlarged sprite's span) mixed here, without the call.
  if (right - left + 1 < 8)
    MixLastColumns(top + left, bottom + left, 0, right - left + 1, _mm256_setzero_si256(), fy, columns);
  else
    LinearColumnsWide(top + left, bottom + left, bottom + left, right - left + 1, 0, fy, columns);
  // The loads of the columns may read a few past the last (never picked): they hold zeros, not stack garbage.
  std::memset(columns + (right - left + 1), 0, 8 * sizeof columns[0]);
  // Where every position lies within 128..limit and left of the last column (so do the two ends'), FixedPosition's
  // limits and the column's change nothing.
  if (least >= 128.0f && greatest <= limit && ((static_cast<int>(greatest) - 128) >> 8) <= width - 2)
    OverRunWide<true>(columns, width, left, right, base, step, n, dst, fill);
  else
    OverRunWide<false>(columns, width, left, right, base, step, n, dst, fill);
  return true;
}

}  // namespace

__attribute__((target("avx2"))) int MagnifiedSpanWide(const MagnifiedRows& m, int y, int x0, int x1,
                                                      std::uint32_t* row) {
  const Image& image = *m.image;
  const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
  const double py = y;
  // v has no x gradient (At's x term is ±0): SampleStage's v of every block, EvalPlane's first value
  // base + step·0, is one value along the span, and so are its two rows, their weight and the columns that show.
  const float v = static_cast<float>(m.v.At(x0, py)) + static_cast<float>(m.v.gx) * 0.0f;
  int r0, r1;
  std::uint32_t fy;
  Sampler::LinearAxis(v, height, m.wrapV, &r0, &r1, &fy);
  int first = 0, last = width - 1;
  if (m.columns) {
    // Rows whose texels are all clear: every pixel keeps the target (ClearPiece's test for such rows).
    first = std::min(m.columns[2 * r0], m.columns[2 * r1]);
    last = std::max(m.columns[2 * r0 + 1], m.columns[2 * r1 + 1]);
    if (first > last) {
      OrFillWide(row + x0, x1 - x0, m.fill);
      return x1;
    }
  }
  const auto* top = reinterpret_cast<const std::uint32_t*>(image.Row(static_cast<std::uint32_t>(r0)));
  const auto* bottom = reinterpret_cast<const std::uint32_t*>(image.Row(static_cast<std::uint32_t>(r1)));
  const float step = static_cast<float>(m.u.gx);
  for (int x = x0; x < x1; x += kBlock) {
    const int n = std::min(kBlock, x1 - x);
    if (!LinearRowOverWide(top, bottom, width, fy, static_cast<float>(m.u.At(x, py)), step, n, row + x, m.fill,
                           first, last))
      return x;
  }
  return x1;
}
#endif

// Linear over a span of a 32-bit texture whose v is the same for every pixel (an upright quad): the
// same results as Linear, with the rows found once.
// u null: u = base + step·i (EvalPlane's values along an affine span). `shown` as LinearRowClampedWide's
// (null, or u null): the run of pixels made, every other pixel having alpha 0.
void Sampler::LinearRow32(int n, const float* u, float v, std::uint32_t force, std::uint32_t* out, float base,
                          float step, ShownRun* shown) const {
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
const std::uint32_t* Sampler::LinearTexelRow(int n, float v, float base, float step) const {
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

// Linear over a span of a 32-bit texture at any coordinates: the same results as Linear. A span whose v
// is one value goes through LinearRow32; otherwise the axes are found a vector at a time.
void Sampler::LinearSpan32(int n, const float* u, const float* v, std::uint32_t force,
                           std::uint32_t* out) const {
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

}  // namespace platform::d3d8::raster
