// Texture sampling: POINT and LINEAR over a span, the address modes, and the tests that find a span reading a
// texture's own row texel for pixel. Every routine gives the texels Sampler::Point and Sampler::Linear give.
#pragma once

#include "platform/d3d8/raster_setup.h"

namespace platform::d3d8::raster {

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

// The pixels begin..end − 1 of a row that may show (see LinearRowClampedWide).
struct ShownRun {
  int begin = 0, end = 0;
};

// Whether the clamped POINT indices of the u values base + step·i (EvalPlane's, scaled by `scale` and clamped to
// 0..size−1) are *first, *first + 1, ... along the whole run: a picture drawn texel for pixel.
bool ConsecutiveRun(float base, float step, float scale, int size, int n, int* first);
// Whether ix[i] = ix[0] + i along the run.
bool Consecutive(const int* ix, int n);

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

  // Linear over a span of a 32-bit texture whose v is the same for every pixel (an upright quad); u null:
  // u = base + step·i. `shown` (null, or u null): the run of pixels made, every other pixel having alpha 0.
  void LinearRow32(int n, const float* u, float v, std::uint32_t force, std::uint32_t* out, float base = 0.0f,
                   float step = 0.0f, ShownRun* shown = nullptr) const;
  // LinearRow32's texels for u = base + step·i where they are the texture's own row (every pixel on a texel
  // centre), or null.
  const std::uint32_t* LinearTexelRow(int n, float v, float base, float step) const;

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

  // Linear over a span of a 32-bit texture at any coordinates.
  void LinearSpan32(int n, const float* u, const float* v, std::uint32_t force, std::uint32_t* out) const;
  // The texels of n <= kBlock pixels: Sample's results, or a texture row that holds them.
  const std::uint32_t* SpanTexels(int n, const float* u, const float* v, std::uint32_t* storage) const;
  // Block, with 32-bit textures done a run at a time.
  void Sample(int n, const float* u, const float* v, std::uint32_t* out) const;
  // The texels of n pixels, one at a time through Point or Linear (the generic routine's).
  void Block(int n, const float* u, const float* v, std::uint32_t* out) const;
};

// Whether the POINT texels of the pixels x0..x1−1 of row y are the consecutive texels *first, *first + 1, ...
// of one texture row, as every block of SpanBlock would find them.
bool TexelRun(const Plane& p, int width, int x0, int x1, int y, int* first);

#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
// LINEAR at the positions u = uBase + uStep·i, v = vBase + vStep·i (EvalPlane's float steps) of a 32-bit texture
// 2..65536 texels wide and high under CLAMP on both axes, four pixels a step, each worked alone: Sampler::Linear's
// texels, as LinearSpan32 gives them. `out` takes n rounded up to a multiple of four.
__attribute__((target("avx2"))) void LinearClampedSteps(const Sampler& sm, std::uint32_t force, float uBase,
                                                        float uStep, float vBase, float vStep, int n,
                                                        std::uint32_t* out);
// dst[i] |= fill over n pixels (the target's unused byte set to ones where nothing else is stored).
__attribute__((target("avx2"))) void OrFillWide(std::uint32_t* dst, int n, std::uint32_t fill);
// An enlarged upright sprite's triangle as MagnifiedSpan draws it, made once a triangle: its texture (A8R8G8B8,
// 2..65536 texels wide, CLAMP along u), the planes of u and v (v with no x gradient), the texture's first and last
// columns that show of each row (Image::shownColumns, or null) and the target's fill (0xFF000000 for X8R8G8B8,
// else 0).
struct MagnifiedRows {
  const Image* image = nullptr;
  bool wrapV = false;
  const std::int32_t* columns = nullptr;
  Plane u, v;
  std::uint32_t fill = 0;
};
// SRCALPHA/INVSRCALPHA of LinearRow32's texels (without `force`) over the pixels x0..x1 − 1 of the target row
// `row` (pixel row y), block by block from x0, each block's u = base + step·i from the block's first pixel
// (SampleStage's values), with `fill` ORed into the target pixel before and into the result after: what
// LinearRow32 and BlendSrcAlpha give one after the other, sampling only the pixels that may show (those that read
// columns of alpha 0 alone keep the target). Returns x1, or the first pixel of a block that reads more columns than
// LinearRow32's fixed-point rows take (a picture reduced to less than half its size), which is left with those
// after it.
__attribute__((target("avx2"))) int MagnifiedSpanWide(const MagnifiedRows& m, int y, int x0, int x1,
                                                      std::uint32_t* row);
#endif

// SampleStage's LINEAR texel-for-pixel test of a block starting at pixel (x, y): the first pixel's position
// u·width − 0.5 from its float u, EvalPlane's base; the block reads texels a.. when it is a whole number a.
inline double LinearTexelStart(const Plane& p, int width, double px, double py) {
  return static_cast<double>(static_cast<float>(p.At(px, py))) * width - 0.5;
}

}  // namespace platform::d3d8::raster
