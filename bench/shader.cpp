// The ps.1.4 noise-smear program over a full 1280 x 720 target, drawn through the software device as the
// distortion transitions draw it, beside the rasteriser benchmark's fixed-function quad (the same picture,
// point-sampled and alpha-blended) in one run; and the interpreter alone over the same pixels with a plain
// point sampler, to separate its cost from the device's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "picture_scene.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/shader_program.h"

namespace {

using orvane_bench::kHeight;
using orvane_bench::kTexHeight;
using orvane_bench::kTexWidth;
using orvane_bench::kWidth;

// Texels are stored row by row without padding as 0xAARRGGBB, so texel (x, y) is argb[y * width +
// x]. With wrap set, both sides must be powers of two, because Address wraps with a bit mask.
struct Image {
  int width, height;
  bool wrap;
  std::vector<std::uint32_t> argb;
};

// The fixed seed gives the same texels on each run, so timings stay comparable. The width is
// widened to size_t before the multiplication, so the product is not computed in int.
Image MakeImage(int width, int height, bool wrap, std::uint32_t seed) {
  Image image{width, height, wrap, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  std::mt19937 random(seed);
  for (auto& p : image.argb) p = static_cast<std::uint32_t>(random());
  return image;
}

// The cast truncates toward zero, so negative fractions need one step down: -0.25 casts to 0,
// which is above x, and gives -1, while -2.0 stays -2. The value must fit an int.
inline int Floor(float x) {
  const int i = static_cast<int>(x);
  return x < static_cast<float>(i) ? i - 1 : i;
}

// The mask also wraps negative indices: with size 1024, -1 becomes 1023 and 1024 becomes 0.
// Without wrap, the index is clamped to the edge texel.
inline int Address(int i, int size, bool wrap) {
  if (wrap) return i & (size - 1);
  return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

// Point sampling, as the device's POINT filter: texel floor(u x W).
class Sampler final : public platform::d3dx::ShaderSampler {
 public:
  // Borrowed pointers: both images must outlive the sampler, and a stage must be set before it is
  // sampled, since Sample dereferences it unchecked.
  const Image* stages[2] = {};
  // Coordinates and colours are held as one array per component. Only the first two coordinates
  // are read, and the channels are written in the order red, green, blue, alpha, scaled from
  // 0..255 to 0..1.
  void Sample(int stage, int count, const float* const coord[4], float* const rgba[4]) override {
    const Image& t = *stages[stage];
    for (int i = 0; i < count; ++i) {
      const int x = Address(Floor(coord[0][i] * static_cast<float>(t.width)), t.width, t.wrap);
      const int y = Address(Floor(coord[1][i] * static_cast<float>(t.height)), t.height, t.wrap);
      const std::uint32_t p = t.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(t.width) + x];
      rgba[0][i] = static_cast<float>((p >> 16) & 0xFF) * (1.0f / 255.0f);
      rgba[1][i] = static_cast<float>((p >> 8) & 0xFF) * (1.0f / 255.0f);
      rgba[2][i] = static_cast<float>(p & 0xFF) * (1.0f / 255.0f);
      rgba[3][i] = static_cast<float>(p >> 24) * (1.0f / 255.0f);
    }
  }
};

// The interpreter alone over the same 1280 x 720 pixels, with a plain point sampler.
void BM_InterpreterShader14Spans(benchmark::State& state) {
  ID3DXBuffer* code = nullptr;
  using Distortion = VaduZiriZOV4er::GameBase::Shader;
  if (FAILED(D3DXAssembleShader(Distortion::kPixelText, Distortion::kPixelTextLength, 0, nullptr, &code, nullptr))) {
    state.SkipWithError("assembly failed");
    return;
  }
  // The decoder takes its length in 32-bit tokens, hence the byte size divided by 4.
  const auto program = platform::d3dx::DecodeShader(static_cast<const std::uint32_t*>(code->GetBufferPointer()),
                                                    code->GetBufferSize() / 4);
  code->Release();
  // The noise sides, 1024 and 256, are powers of two as wrapping requires; the picture clamps
  // instead.
  const Image picture = MakeImage(kTexWidth, kTexHeight, false, 1), noise = MakeImage(1024, 256, true, 2);
  Sampler sampler;
  sampler.stages[0] = &picture;
  sampler.stages[1] = &noise;
  const float s = 100.0f / kWidth;
  // Rows without an initialiser, the last four, are zero.
  const float constants[8][4] = {{s, s, s, s},
                                 {float(kWidth) / kTexWidth, float(kHeight) / kTexHeight, 0, 0},
                                 {0, 0, 0, 0},
                                 {1.0f / kTexWidth, 1.0f / kTexHeight, 0, 0}};
  platform::d3dx::PixelShaderRunner runner(*program, constants);
  std::vector<std::uint32_t> target(static_cast<std::size_t>(kWidth) * kHeight);
  // u and nu cover a whole row and are sliced per span; v and nv are constant along a row, so one
  // span's length is enough.
  std::vector<float> u(kWidth), nu(kWidth), v(platform::d3dx::kPixelSpan), nv(platform::d3dx::kPixelSpan);
  for (int x = 0; x < kWidth; ++x) {
    // The half puts the coordinate at the pixel centre: scaled back by kTexWidth, pixel x gives x
    // + 0.5, which floors to texel x.
    u[static_cast<std::size_t>(x)] = (static_cast<float>(x) + 0.5f) / kTexWidth;
    nu[static_cast<std::size_t>(x)] = (static_cast<float>(x) + 0.5f) / kWidth;
  }
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      std::fill(v.begin(), v.end(), (static_cast<float>(y) + 0.5f) / kTexHeight);
      // Divided by the noise height, this advances one noise row per screen row, so row 256 wraps
      // back to noise row 0.
      std::fill(nv.begin(), nv.end(), (static_cast<float>(y) + 0.5f) / 256.0f);
      for (int x = 0; x < kWidth; x += platform::d3dx::kPixelSpan) {
        platform::d3dx::PixelSpanInput input;
        // The last span is cut to the pixels left, which keeps reads of u and nu and writes to the
        // target inside the row.
        input.count = std::min(platform::d3dx::kPixelSpan, kWidth - x);
        input.texcoord[0][0] = &u[static_cast<std::size_t>(x)];
        input.texcoord[0][1] = v.data();
        input.texcoord[1][0] = &nu[static_cast<std::size_t>(x)];
        input.texcoord[1][1] = nv.data();
        runner.Run(input, sampler, &target[static_cast<std::size_t>(y) * kWidth + x]);
      }
    }
    // Together with the clobber below, this makes the compiler treat the pixels as used, so the
    // drawing is not optimised away.
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  // Items are pixels, 921,600 per iteration, so the reported rate is pixels per second.
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

using Scene = orvane_bench::PictureScene;

void BM_DeviceShader14Quad(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready()) {
    state.SkipWithError("device or shaders unavailable");
    return;
  }
  // Set before the loop, so the state change is not timed.
  scene.device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  for (auto _ : state) scene.Scene([&] { scene.DrawDistortion(); });
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_DevicePointQuad(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready()) {
    state.SkipWithError("device unavailable");
    return;
  }
  // The rasteriser benchmark's quad: the picture 1:1, point-sampled, modulated and alpha-blended.
  for (auto _ : state) scene.Scene([&] { scene.DrawPicture(); });
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

}  // namespace

BENCHMARK(BM_DeviceShader14Quad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DevicePointQuad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpreterShader14Spans)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
