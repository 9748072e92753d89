// Shared helpers of the dissolve tests: surfaces that log their locks and hooks, deterministic fills, the
// per-pair reference blend and byte snapshots.
#pragma once

#include "graphics2d/g2d_test_util.h"

#include "graphics2d/blit/blend.h"
#include "transitions/dissolve/dissolve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dissolve_test {

using namespace g2d_test;

// A memory surface that appends its locks, unlocks and OnBlit calls to a shared log.
struct LoggingSurface : RecordingSurface {
  LoggingSurface(std::vector<std::string>* log, const char* name, int w, int h, int format, bool plane = false,
                 bool key = false)
      : RecordingSurface(w, h, format, plane, key), log(log), name(name) {}
  bool Lock() override {
    if (log) log->push_back(name + " lock");
    return RecordingSurface::Lock();
  }
  void Unlock() override {
    if (log) log->push_back(name + " unlock");
    RecordingSurface::Unlock();
  }
  void OnBlit(G2D::ISurface* src, int x, int y, const RECT& srcRect, const RECT& clipRect, int opacity, int mode,
              const RECT& touched) override {
    if (log) log->push_back(name + " onblit");
    RecordingSurface::OnBlit(src, x, y, srcRect, clipRect, opacity, mode, touched);
  }
  std::vector<std::string>* log;
  std::string name;
};

// A small linear congruential byte sequence for fills.
inline void FillBytes(std::uint8_t* p, std::size_t n, std::uint32_t seed) {
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    p[i] = std::uint8_t(seed >> 16);
  }
}
inline void FillSurface(Surface& s, std::uint32_t seed) {
  SIZE size{};
  s.GetSize(&size);
  FillBytes(s.GetBits(), std::size_t(s.GetPitch()) * size.cy, seed);
  if (s.GetAlphaBits()) FillBytes(s.GetAlphaBits(), std::size_t(s.GetAlphaPitch()) * size.cy, seed ^ 0x5A5A);
}

// Pixels and plane of a surface as bytes.
struct Snapshot {
  std::vector<std::uint8_t> bits, plane;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};
inline Snapshot Take(Surface& s) {
  SIZE size{};
  s.GetSize(&size);
  Snapshot out;
  out.bits.assign(s.GetBits(), s.GetBits() + std::size_t(s.GetPitch()) * size.cy);
  if (s.GetAlphaBits()) out.plane.assign(s.GetAlphaBits(), s.GetAlphaBits() + std::size_t(s.GetAlphaPitch()) * size.cy);
  return out;
}
inline void Restore(Surface& s, const Snapshot& snap) {
  std::copy(snap.bits.begin(), snap.bits.end(), s.GetBits());
  if (!snap.plane.empty()) std::copy(snap.plane.begin(), snap.plane.end(), s.GetAlphaBits());
}

// The named per-pixel blend of every pair, destination-major.
using BlendPixelFn = void (*)(G2D::BlendBlitInfo*, int, int, std::uint8_t);
inline constexpr BlendPixelFn kBlendPixel[100] = {
#define DISSOLVE_TEST_BLEND(D, S) &G2D::BlendPixel_##D##_From_##S,
    ORVANE_G2D_FORMAT_PAIRS(DISSOLVE_TEST_BLEND)
#undef DISSOLVE_TEST_BLEND
};
inline BlendPixelFn BlendPixelOf(int dstFormat, int srcFormat) {
  return kBlendPixel[G2D::FormatIndex(dstFormat) * 10 + G2D::FormatIndex(srcFormat)];
}

// A blend context over two surfaces as the dissolves fill it (the source key rearranged).
inline G2D::BlendBlitInfo ContextOf(Surface& dst, Surface& src) {
  G2D::BlendBlitInfo info;
  info.Init(dst.GetBits(), src.GetBits(), dst.GetAlphaBits(), src.GetAlphaBits(), src.IsColorKeyEnabled(),
            G2D::DissolveColorKey(src.GetColorKey()), dst.GetPitch(), src.GetPitch(), dst.GetAlphaPitch(),
            src.GetAlphaPitch());
  return info;
}

// Blends source pixel (sx, sy) onto destination pixel (dx, dy) with the pair's per-pixel blend at opacity 255.
inline void ReferencePixel(G2D::BlendBlitInfo& info, int dstFormat, int srcFormat, int dx, int dy, int sx, int sy) {
  info.dstRow = info.dstBits + dy * info.dstPitch;
  info.srcRow = info.srcBits + sy * info.srcPitch;
  info.dstAlphaRow = info.dstAlpha ? info.dstAlpha + dy * info.dstAlphaPitch : nullptr;
  info.srcAlphaRow = info.srcAlpha ? info.srcAlpha + sy * info.srcAlphaPitch : nullptr;
  BlendPixelOf(dstFormat, srcFormat)(&info, dx, sx, 255);
}

// The blend configurations: alpha planes on either side and the source's colour key.
struct Config {
  const char* name;
  bool dstPlane, srcPlane, key;
};
inline constexpr Config kConfigs[] = {
    {"opacity", false, false, false}, {"color key", false, false, true}, {"source plane", false, true, false},
    {"destination plane", true, false, false}, {"both planes", true, true, false},
};

}  // namespace dissolve_test
