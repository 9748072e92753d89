// Shared helpers of the 2D surface tests.
#pragma once

#include "graphics2d/blit/blend_table.h"
#include "graphics2d/surface/dib.h"
#include "graphics2d/surface/pixel_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace g2d_test {

namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;
namespace Fmt = G2D::Fmt;

// Every format code with its name, in table order.
struct FormatName {
  int code;
  const char* name;
};
inline constexpr FormatName kFormats[] = {
    {Fmt::R8G8B8, "R8G8B8"},     {Fmt::A8R8G8B8, "A8R8G8B8"}, {Fmt::X8R8G8B8, "X8R8G8B8"},
    {Fmt::R5G6B5, "R5G6B5"},     {Fmt::X1R5G5B5, "X1R5G5B5"}, {Fmt::A1R5G5B5, "A1R5G5B5"},
    {Fmt::A4R4G4B4, "A4R4G4B4"}, {Fmt::R3G3B2, "R3G3B2"},     {Fmt::A8R3G3B2, "A8R3G3B2"},
    {Fmt::X4R4G4B4, "X4R4G4B4"},
};

// The raw pixel at p of a format as a little-endian value.
inline std::uint32_t Raw(const std::uint8_t* p, int format) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, G2D::FormatBytes(format));
  return v;
}
inline void SetRaw(std::uint8_t* p, int format, std::uint32_t v) { std::memcpy(p, &v, G2D::FormatBytes(format)); }

// A memory surface with raw pixel access.
struct Surface : G2D::CDIB {
  Surface(int w, int h, int format, bool plane = false, bool key = false) {
    EXPECT_TRUE(Create(w, h, plane, key, format, false));
  }
  std::uint8_t* At(int x, int y) { return GetBits() + y * GetPitch() + x * G2D::FormatBytes(GetFormat()); }
  std::uint32_t RawAt(int x, int y) { return Raw(At(x, y), GetFormat()); }
  void SetRawAt(int x, int y, std::uint32_t v) { SetRaw(At(x, y), GetFormat(), v); }
  std::uint8_t& PlaneAt(int x, int y) { return GetAlphaBits()[y * GetAlphaPitch() + x]; }
  void FillRaw(std::uint32_t v) {
    for (int y = 0; y < m_Height; ++y)
      for (int x = 0; x < m_Width; ++x) SetRawAt(x, y, v);
  }
  void FillPlane(std::uint8_t v) { std::memset(GetAlphaBits(), v, std::size_t(GetAlphaPitch()) * m_Height); }
};

}  // namespace g2d_test

namespace g2d_test {

// A memory surface that can refuse its lock and records the hooks it is told about.
struct RecordingSurface : Surface {
  using Surface::Surface;
  bool Lock() override {
    ++locks;
    return lockResult;
  }
  void Unlock() override { ++unlocks; }
  void OnBlit(G2D::ISurface* src, int x, int y, const RECT& srcRect, const RECT& clipRect, int opacity, int mode,
              const RECT& touched) override {
    ++blits;
    lastSrc = src, lastX = x, lastY = y, lastSrcRect = srcRect, lastClip = clipRect, lastOpacity = opacity;
    lastMode = mode, lastTouched = touched;
  }
  void OnStretchBlit(G2D::ISurface* src, const RECT&, const RECT&, const RECT&, int opacity, int mode,
                     const RECT& touched) override {
    ++stretches;
    lastSrc = src, lastOpacity = opacity, lastMode = mode, lastTouched = touched;
  }
  bool lockResult = true;
  int locks = 0, unlocks = 0, blits = 0, stretches = 0;
  G2D::ISurface* lastSrc = nullptr;
  int lastX = 0, lastY = 0, lastOpacity = -1, lastMode = -1;
  RECT lastSrcRect{}, lastClip{}, lastTouched{};
};

}  // namespace g2d_test

// Comparison and printing of rectangles in test expectations.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
