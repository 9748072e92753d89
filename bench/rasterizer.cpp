// The software Direct3D device drawing a full-screen 800×600 textured, alpha-blended quad (POINT and LINEAR),
// beside memcpy of the frame and pixman's OVER composite of the same picture.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "picture_scene.h"
#include "platform/d3d8/testing.h"

namespace {

using orvane_bench::kHeight;
using orvane_bench::kWidth;
using orvane_bench::Texel;

class Scene : public orvane_bench::PictureScene {
 public:
  void Draw(DWORD filter) {
    device_->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    DrawPicture();
  }
  void Fade(DWORD colour) {
    struct ColourVertex {
      float x, y, z, rhw;
      DWORD diffuse;
    };
    const ColourVertex quad[4] = {{-0.5f, -0.5f, 0, 1, colour},
                                  {799.5f, -0.5f, 0, 1, colour},
                                  {-0.5f, 599.5f, 0, 1, colour},
                                  {799.5f, 599.5f, 0, 1, colour}};
    device_->SetTexture(0, nullptr);
    device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex));
  }
};

void SetPixels(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

void BM_DevicePointQuad(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.Draw(D3DTEXF_POINT);
  SetPixels(state);
}
BENCHMARK(BM_DevicePointQuad)->Unit(benchmark::kMicrosecond);

void BM_DeviceLinearQuad(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.Draw(D3DTEXF_LINEAR);
  SetPixels(state);
}
BENCHMARK(BM_DeviceLinearQuad)->Unit(benchmark::kMicrosecond);

void BM_DeviceGenericPointQuad(benchmark::State& state) {
  Scene scene;
  platform::d3d8::testing::SetForceGenericPath(true);
  for (auto _ : state) scene.Draw(D3DTEXF_POINT);
  platform::d3d8::testing::SetForceGenericPath(false);
  SetPixels(state);
}
BENCHMARK(BM_DeviceGenericPointQuad)->Unit(benchmark::kMicrosecond);

// A full-screen fade: an untextured quad of one colour, alpha-blended (the system's colour rectangles).
void BM_DeviceColourFade(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.Fade(0x80204060);
  SetPixels(state);
}
BENCHMARK(BM_DeviceColourFade)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<std::uint32_t> src(kWidth * kHeight, 0x80402010u), dst(kWidth * kHeight);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * 4);
    benchmark::ClobberMemory();
  }
  SetPixels(state);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

void BM_PixmanOver(benchmark::State& state) {
  std::vector<std::uint32_t> src(kWidth * kHeight), dst(kWidth * kHeight, 0xFF336699u);
  // pixman's OVER takes premultiplied colour.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const DWORD t = Texel(x, y), a = t >> 24;
      auto pm = [a](DWORD c) { return (c * a + 127) / 255; };
      src[y * kWidth + x] = (a << 24) | (pm((t >> 16) & 0xFF) << 16) | (pm((t >> 8) & 0xFF) << 8) | pm(t & 0xFF);
    }
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, src.data(), kWidth * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, dst.data(), kWidth * 4);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  SetPixels(state);
}
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
