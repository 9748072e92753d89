// The ps.1.4 noise-smear program over a full 800 x 600 target, drawn through the software device as the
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
using orvane_bench::kTex;
using orvane_bench::kWidth;

const char kNoisePixelText[] =
    "ps.1.4\t\t\t\t\t\t\t\t\t\ntexcrd\t\tr0.rgb , t0.xyz\t\t\t\t\ntexld\t\tr1 , t1\t\t\t\t\t\t\nmad\t\tr1.rgb , c0 , "
    "r1_bx2 , r0\t\nsub\t\tr0.rgb , c1 , r1\t\t\t\nsub\t\tr2.rgb , c1 , c3\t\t\t\ncmp\t\tr1.rgb , r0 , r1 , "
    "r2\t\t\ncmp\t\tr1.rgb , r1 , r1 , c2\t\t\nphase\t\t\t\t\t\t\t\t\t\ntexld\t\tr0 , r1\t\t\t\t\t\t\n\n";

struct Image {
  int width, height;
  bool wrap;
  std::vector<std::uint32_t> argb;
};

Image MakeImage(int width, int height, bool wrap, std::uint32_t seed) {
  Image image{width, height, wrap, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  std::mt19937 random(seed);
  for (auto& p : image.argb) p = static_cast<std::uint32_t>(random());
  return image;
}

inline int Floor(float x) {
  const int i = static_cast<int>(x);
  return x < static_cast<float>(i) ? i - 1 : i;
}

inline int Address(int i, int size, bool wrap) {
  if (wrap) return i & (size - 1);
  return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

// Point sampling, as the device's POINT filter: texel floor(u x W).
class Sampler final : public platform::d3dx::ShaderSampler {
 public:
  const Image* stages[2] = {};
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

// The interpreter alone over the same 800 x 600 pixels, with a plain point sampler.
void BM_InterpreterShader14Spans(benchmark::State& state) {
  ID3DXBuffer* code = nullptr;
  if (FAILED(D3DXAssembleShader(kNoisePixelText, sizeof kNoisePixelText - 1, 0, nullptr, &code, nullptr))) {
    state.SkipWithError("assembly failed");
    return;
  }
  const auto program = platform::d3dx::DecodeShader(static_cast<const std::uint32_t*>(code->GetBufferPointer()),
                                                    code->GetBufferSize() / 4);
  code->Release();
  const Image picture = MakeImage(kTex, kTex, false, 1), noise = MakeImage(kTex, 256, true, 2);
  Sampler sampler;
  sampler.stages[0] = &picture;
  sampler.stages[1] = &noise;
  const float s = 100.0f / kWidth;
  const float constants[8][4] = {{s, s, s, s},
                                 {float(kWidth) / kTex, float(kHeight) / kTex, 0, 0},
                                 {0, 0, 0, 0},
                                 {1.0f / kTex, 1.0f / kTex, 0, 0}};
  platform::d3dx::PixelShaderRunner runner(*program, constants);
  std::vector<std::uint32_t> target(static_cast<std::size_t>(kWidth) * kHeight);
  std::vector<float> u(kWidth), nu(kWidth), v(platform::d3dx::kPixelSpan), nv(platform::d3dx::kPixelSpan);
  for (int x = 0; x < kWidth; ++x) {
    u[static_cast<std::size_t>(x)] = (static_cast<float>(x) + 0.5f) / kTex;
    nu[static_cast<std::size_t>(x)] = (static_cast<float>(x) + 0.5f) / kWidth;
  }
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) {
      std::fill(v.begin(), v.end(), (static_cast<float>(y) + 0.5f) / kTex);
      std::fill(nv.begin(), nv.end(), (static_cast<float>(y) + 0.5f) / 256.0f);
      for (int x = 0; x < kWidth; x += platform::d3dx::kPixelSpan) {
        platform::d3dx::PixelSpanInput input;
        input.count = std::min(platform::d3dx::kPixelSpan, kWidth - x);
        input.texcoord[0][0] = &u[static_cast<std::size_t>(x)];
        input.texcoord[0][1] = v.data();
        input.texcoord[1][0] = &nu[static_cast<std::size_t>(x)];
        input.texcoord[1][1] = nv.data();
        runner.Run(input, sampler, &target[static_cast<std::size_t>(y) * kWidth + x]);
      }
    }
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

struct ShaderVertex {  // XYZ | TEX2
  float x, y, z, u0, v0, u1, v1;
};

const char kNoiseVertexText[] = "vs.1.0\t\t\t\t\t\nmov\toPos, v0\t\t\nmov\toT0 , v1\t\t\nmov\toT1 , v2\t\t\n\n";

// The picture scene with the noise texture and the noise-smear shader pair.
class Scene : public orvane_bench::PictureScene {
 public:
  Scene() {
    D3DLOCKED_RECT lr;
    // The distortion noise: one step per texel in red around the neutral 0x80808080.
    device_->CreateTexture(kWidth, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &noise_);
    noise_->LockRect(0, &lr, nullptr, 0);
    std::mt19937 random(5);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < kWidth; ++x)
        static_cast<DWORD*>(lr.pBits)[y * (lr.Pitch / 4) + x] = 0x80008080u | (96u + random() % 64u) << 16;
    noise_->UnlockRect(0);
    ID3DXBuffer* code = nullptr;
    D3DXAssembleShader(kNoiseVertexText, sizeof kNoiseVertexText - 1, 0, nullptr, &code, nullptr);
    const DWORD declaration[] = {0x20000000u, 0x40020000u, 0x40010001u, 0x40010002u, 0xFFFFFFFFu};
    device_->CreateVertexShader(declaration, static_cast<const DWORD*>(code->GetBufferPointer()), &vs_, 0);
    code->Release();
    D3DXAssembleShader(kNoisePixelText, sizeof kNoisePixelText - 1, 0, nullptr, &code, nullptr);
    device_->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &ps_);
    code->Release();
    for (DWORD stage = 0; stage < 2; ++stage) {
      device_->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_POINT);
      device_->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    }
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }
  ~Scene() {
    device_->SetTexture(1, nullptr);
    device_->SetVertexShader(0);
    device_->SetPixelShader(0);
    device_->DeleteVertexShader(vs_);
    device_->DeletePixelShader(ps_);
    noise_->Release();
  }
  bool Ready() const { return device_ && picture_ && noise_ && (vs_ & 1) && ps_; }

  // The distortion transitions' shader path: clip-space quad shifted half a pixel, stage 0 the picture
  // (clamped), stage 1 the noise (wrapped), c0-c3 as they set them.
  void DrawShader() {
    device_->SetTexture(0, picture_);
    device_->SetTexture(1, noise_);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    device_->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device_->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    const float s = 100.0f / kWidth, fx = float(kWidth) / kTex, fy = float(kHeight) / kTex;
    const float constants[4][4] = {{s, s, s, s}, {fx, fy, 0, 0}, {0, 0, 0, 0}, {1.0f / kTex, 1.0f / kTex, 0, 0}};
    device_->SetPixelShaderConstant(0, constants, 4);
    device_->SetVertexShader(vs_);
    device_->SetPixelShader(ps_);
    const float l = -1.0f - 1.0f / kWidth, r = 1.0f - 1.0f / kWidth, t = 1.0f + 1.0f / kHeight,
                b = -1.0f + 1.0f / kHeight, nv = float(kHeight) / 256;
    const ShaderVertex quad[4] = {{l, b, 0, 0, fy, 0, nv}, {l, t, 0, 0, 0, 0, 0}, {r, b, 0, fx, fy, 1, nv},
                                  {r, t, 0, fx, 0, 1, 0}};
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ShaderVertex));
    device_->SetPixelShader(0);
    device_->SetTexture(1, nullptr);
  }

 private:
  IDirect3DTexture8* noise_ = nullptr;
  DWORD vs_ = 0, ps_ = 0;
};

void BM_DeviceShader14Quad(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready()) {
    state.SkipWithError("device or shaders unavailable");
    return;
  }
  for (auto _ : state) scene.DrawShader();
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_DevicePointQuad(benchmark::State& state) {
  Scene scene;
  if (!scene.Ready()) {
    state.SkipWithError("device unavailable");
    return;
  }
  // The rasteriser benchmark's quad: the picture 1:1, point-sampled, modulated and alpha-blended.
  for (auto _ : state) scene.DrawPicture();
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

}  // namespace

BENCHMARK(BM_DeviceShader14Quad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DevicePointQuad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpreterShader14Spans)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
