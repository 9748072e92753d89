// Textures the blur tests fill and read: managed pictures written through a lock, render textures read back.
#pragma once

#include "trans3d_test_util.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace orvane_test::trans {

// A managed texture of w x h holding pixel(x, y), A8R8G8B8 or another 32-bit format.
template <class PixelFn>
std::unique_ptr<G3D::CD3DTexture> FilledTexture(int w, int h, PixelFn pixel, D3DFORMAT format = D3DFMT_A8R8G8B8) {
  auto texture = std::make_unique<G3D::CD3DTexture>();
  EXPECT_TRUE(texture->Create(w, h, format, D3DPOOL_MANAGED, false));
  EXPECT_TRUE(texture->Lock());
  std::uint8_t* bits = texture->GetBits();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      reinterpret_cast<std::uint32_t*>(bits + static_cast<std::ptrdiff_t>(y) * texture->GetPitch())[x] = pixel(x, y);
  texture->Unlock();
  return texture;
}

// A render texture of w x h filled with argb.
inline std::unique_ptr<G3D::CD3DTexture> RenderTexture(int w, int h, std::uint32_t argb = 0) {
  auto texture = std::make_unique<G3D::CD3DTexture>();
  EXPECT_TRUE(texture->Create(w, h, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, true));
  EXPECT_TRUE(texture->Fill(argb));
  return texture;
}

// The requested w x h of a texture, row by row.
inline std::vector<std::uint32_t> ReadTexture(G3D::CD3DTexture* texture) {
  std::vector<std::uint32_t> all, out;
  UINT width = 0, height = 0;
  IDirect3DSurface8* surface = texture->GetSurface();
  EXPECT_NE(surface, nullptr);
  if (!surface) return out;
  EXPECT_TRUE(platform::d3d8::testing::ReadSurface(surface, &all, &width, &height));
  surface->Release();
  SIZE size{};
  texture->GetSize(&size);
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) out.push_back(all[static_cast<std::size_t>(y) * width + x]);
  return out;
}

// Seeded noise pixels, every channel used.
inline std::vector<std::uint32_t> Noise(int count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(count));
  for (auto& p : pixels) p = static_cast<std::uint32_t>(random());
  return pixels;
}

inline int Channel(std::uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// Largest channel difference of two pixels.
inline int MaxChannelDifference(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16, 24}) d = std::max(d, std::abs(Channel(a, shift) - Channel(b, shift)));
  return d;
}

}  // namespace orvane_test::trans
