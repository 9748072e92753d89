// Texture sampling, POINT, and the texels of a stage: texel indices under the address modes, the tests that find
// a span reading a texture row texel for pixel, the sampler's span routines other than LINEAR's
// (raster_linear.cpp), and the texels of a stage over a block of a span.
#include "platform/d3d8/raster_draw.h"

namespace platform::d3d8::raster {

namespace {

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

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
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
#endif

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

// Texel indices of a run along one axis, with the stage's address mode (POINT sampling).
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

}  // namespace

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

// The texels of n <= kBlock pixels: Sample's results, read from one texture row when POINT sampling a
// 32-bit texture at one v (the row itself when the texels are consecutive and carry their own alpha).
const std::uint32_t* Sampler::SpanTexels(int n, const float* u, const float* v, std::uint32_t* storage) const {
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
void Sampler::Sample(int n, const float* u, const float* v, std::uint32_t* out) const {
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

void Sampler::Block(int n, const float* u, const float* v, std::uint32_t* out) const {
  if (!image) {
    std::fill(out, out + n, 0xFFFFFFFFu);
  } else if (linear) {
    for (int i = 0; i < n; ++i) out[i] = Linear(u[i], v[i]);
  } else {
    for (int i = 0; i < n; ++i) out[i] = Point(u[i], v[i]);
  }
}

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

}  // namespace platform::d3d8::raster

namespace platform::d3d8 {

void NoteShownTexels(const Image& image) {
  if (image.format != D3DFMT_A8R8G8B8 || image.bits.empty() ||
      static_cast<std::uint64_t>(image.width) * image.height > kShownTableTexels) {
    image.shownCounts.clear();
    image.shownColumns.clear();
    image.shownVersion = 0;
    return;
  }
  if (image.shownVersion == image.version && !image.shownCounts.empty()) return;
  const std::size_t width = image.width, height = image.height, stride = width + 1;
  image.shownCounts.assign(stride * (height + 1), 0);
  image.shownColumns.assign(2 * height, 0);
  for (std::size_t y = 0; y < height; ++y) {
    const auto* texels = reinterpret_cast<const std::uint32_t*>(image.Row(static_cast<std::uint32_t>(y)));
    const std::uint32_t* above = &image.shownCounts[y * stride];
    std::uint32_t* here = &image.shownCounts[(y + 1) * stride];
    std::uint32_t run = 0;
    for (std::size_t x = 0; x < width; ++x) {
      run += (texels[x] >> 24) != 0 ? 1u : 0u;
      here[x + 1] = above[x + 1] + run;
    }
    std::int32_t first = static_cast<std::int32_t>(width), last = -1;
    for (std::size_t x = 0; x < width; ++x)
      if ((texels[x] >> 24) != 0) {
        if (first > last) first = static_cast<std::int32_t>(x);
        last = static_cast<std::int32_t>(x);
      }
    image.shownColumns[2 * y] = first;
    image.shownColumns[2 * y + 1] = last;
  }
  image.shownVersion = image.version;
}

}  // namespace platform::d3d8
