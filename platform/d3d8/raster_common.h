// What every stage of the software rasteriser shares: its constants, the integer helpers of its arithmetic and
// the vector forms of its span loops. The stages, each with a header of its own:
//   raster_setup.h    triangle setup: snapped edges, attribute planes and their values along a span
//   raster_sample.h   texture sampling: POINT and LINEAR, the address modes, the texel-for-pixel tests
//   raster_combine.h  the texture stages and the pixel programs
//   raster_blend.h    blending and the store into the target
//   raster_draw.h     one draw within one band of rows: the span routines it picks, and what they share
// and raster_bands.cpp, which splits a draw into bands of rows on the row workers. The rules every stage keeps
// are listed in raster.h.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/d3d8/raster.h"

namespace platform::d3d8::raster {

constexpr int kSub = 16;                   // sub-pixel steps per pixel
constexpr double kMaxCoord = 16777216.0;   // 2^24 pixels: beyond it a triangle is dropped
constexpr float kMaxTexel = 16777216.0f;   // texel indices are clamped to ±2^24 before conversion
constexpr int kBlock = 128;                // pixels processed at a time within a span

inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
  std::int64_t q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

inline std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

inline std::uint32_t Ch(std::uint32_t argb, int shift) { return (argb >> shift) & 0xFF; }
inline std::uint32_t Pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

inline std::uint32_t Clamp255(std::int64_t v) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 255)); }
inline std::uint32_t RoundColour(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint32_t>(std::floor(v + 0.5f));
}

// The span loops' vectors (GCC's vector extensions; other compilers take the scalar loops, with the same
// results).
#if defined(__GNUC__) && !defined(__clang__)
#define ORVANE_VECTOR_SPANS 1
using F32x4 = float __attribute__((vector_size(16)));
using I32x4 = std::int32_t __attribute__((vector_size(16)));
#endif
#if defined(ORVANE_VECTOR_SPANS) && defined(__x86_64__)
// Wider forms of the span loops for processors with AVX2, chosen at run time (identical results).
inline std::atomic<bool>& WideVectorsAllowed() {
  static std::atomic<bool> allowed{true};
  return allowed;
}

inline std::atomic<bool>& WidestVectorsAllowed() {
  static std::atomic<bool> allowed{true};
  return allowed;
}

inline bool HasWideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && WideVectorsAllowed().load(std::memory_order_relaxed);
}

// AVX-512 (with AVX2 allowed too).
inline bool HasWidestVectors() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has && WidestVectorsAllowed().load(std::memory_order_relaxed) && HasWideVectors();
}
#endif

// round(x / 255) for x up to 65025 in 16-bit arithmetic (the same values as Mul255), so byte loops use
// 16-bit lanes.
inline std::uint16_t Mul255w(std::uint16_t x) {
  const std::uint16_t t = static_cast<std::uint16_t>(x + 128);
  return static_cast<std::uint16_t>((t + (t >> 8)) >> 8);
}

}  // namespace platform::d3d8::raster
