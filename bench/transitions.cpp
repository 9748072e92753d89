// Transition frames on the 800 x 600 software device, as the task control draws them: two full-screen
// pictures (the old and the new background) drawn through the driver's capture brackets, then the transition's
// draw at its family's heaviest progress (every transition made by the transition factory); beside the plain
// frame that draws both pictures without a transition, in one run. Each entry reports its milliseconds per frame
// and its share of the 16.7 ms frame budget.
//
// Families, each at its heaviest: fade/flush (the cross-fade at p 512, every pixel blended at half alpha; the
// flushes are a clear and one blended rectangle), zoom (Zoom3 at p 512: both pictures scaled past the screen and
// filtered linearly, the new one blended), rotate-zoom (RotateZoom2 at p 1: the old picture almost whole,
// turned and filtered linearly), triangle-break (TriangleBreak1 at p 1: 260 single-triangle draws covering the
// screen), blind (BlindFade1 at p 1000: 31 of every 32 rows blended at alpha 250), wave (Wave3 at p 511: a clear
// and 2 x 150 strips, the new ones blended), bit (Bit3 at p 512: read-back, kernel pass and upload every
// frame), mosaic (Mosaic3 at p 1, 16 and 24: the old picture drawn once at block size 1, then reduced by 2 and
// 3, copied back and enlarged), mosaic fade (MosaicFade3 at p 16, 32 and 48: both pictures reduced, copied and
// enlarged, the new one blended; at p 16 the old one needs no reduction) and blur
// (Blur3 at p 512: the shader path with sigma 12 for both pictures, 2 x 2 x 19 four-tap passes at quarter size;
// beside it Blur1 at p 512 through the reduce-and-enlarge fallback of a device with three texture stages).
// Last, the Gaussian blur alone (800 x 600 at sigma 8, both directions) beside a plain separable C++ blur.
// Also the bitmap fade (at p 512: the shader path's one pass with the rule texture at softness 255, and the CPU
// path's half-resolution mask written through the table, uploaded and drawn with two stages at softness 254) and
// distortion (ZyamiZyami1 at p 511, amplitude 126: the shader path's 800 x 256 = 204,800 noise texels filled,
// uploaded and read by the ps.1.4 pass, and the software path on pixel shader 1.3 caps: read-back, row smear of
// run range 255 and upload).
#include <benchmark/benchmark.h>

#include "base/app/app_base.h"
#include "bench_app.h"
#include "two_picture_screen.h"
#include "base/app/app_manager.h"
#include "base/window/window.h"
#include "graphics2d/blit/fill.h"
#include "graphics2d/image/bitmap_fade.h"
#include "graphics2d/surface/dib.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/texture/texture.h"
#include "transitions/blur/gaussian_blur.h"
#include "transitions/driver/transiter3d.h"
#include "transitions/trans3d/bitmap_fade_rule.h"
#include "transitions/trans3d/trans3d_distortion.h"
#include "transitions/trans3d/trans3d_factory.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace AF = VaduZiriZOV4er::Base::AppFrame;
namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

constexpr int kWidth = 800, kHeight = 600;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

using orvane_bench::BenchApp;

// Opaque pictures with a pattern that changes every pixel (backgrounds are opaque).
std::uint32_t OldPixel(int x, int y) {
  return 0xFF000000u | static_cast<std::uint32_t>(x * 3 & 0xFF) << 16 | static_cast<std::uint32_t>(y * 5 & 0xFF) << 8 |
         static_cast<std::uint32_t>((x + y) & 0xFF);
}
std::uint32_t NewPixel(int x, int y) {
  return 0xFF000000u | static_cast<std::uint32_t>((x ^ y) & 0xFF) << 16 | static_cast<std::uint32_t>(x & 0xFF) << 8 |
         static_cast<std::uint32_t>(y * 7 & 0xFF);
}

// The headless 800 x 600 screen with the two pictures, and the frames drawn from them.
class Scene : public orvane_bench::TwoPictureScreen {
 public:
  Scene()
      : TwoPictureScreen(kWidth, kHeight, "OrvaneTransitionBench", "/tmp/orvane-bench-transitions", OldPixel,
                         NewPixel) {}

  // The frame without a transition: both pictures drawn over a cleared target.
  void PlainFrame() {
    device_->BeginScene();
    device_->ClearTarget(kBlack);
    old_->Draw(0.0f, 0.0f, kWhite);
    new_->Draw(0.0f, 0.0f, kWhite);
    device_->EndScene();
  }

  // A transition frame as the task control draws it.
  void TransitionFrame(G3D::ITransiter3D& driver, int progress) {
    device_->BeginScene();
    device_->ClearTarget(kBlack);
    driver.BeginOldScene();
    device_->ClearTarget(kBlack);
    old_->Draw(0.0f, 0.0f, kWhite);
    driver.EndOldScene();
    driver.BeginNewScene();
    device_->ClearTarget(kBlack);
    new_->Draw(0.0f, 0.0f, kWhite);
    driver.EndNewScene();
    driver.Draw(progress);
    device_->EndScene();
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

template <class FrameFn>
void Measure(benchmark::State& state, FrameFn frame) {
  orvane_bench::MeasureFrames(state, frame, kFrameBudgetMs);
}

void BM_PlainFrameTwoPictures(benchmark::State& state) {
  Scene& scene = TheScene();
  if (!scene.Ready()) {
    state.SkipWithError("no device");
    return;
  }
  Measure(state, [&] { scene.PlainFrame(); });
}

void TransitionEntry(benchmark::State& state, G3D::Trans3DId id, int progress) {
  Scene& scene = TheScene();
  if (!scene.Ready()) {
    state.SkipWithError("no device");
    return;
  }
  G3D::CTrans3DFactory factory;
  G3D::CTransiter3D driver;
  driver.SetFactory(&factory);
  if (!driver.Create(id)) {
    state.SkipWithError("the transition was not made");
    return;
  }
  // The factory falls back to the plain fade on a device that fails the id's capability test.
  auto* inner = dynamic_cast<G3D::CTransiter3DInnerBase*>(driver.GetInner());
  const char* made = G3D::CTrans3DFactory::ClassName(inner ? inner->GetTransition() : nullptr);
  if (!made || std::string(made) != G3D::CTrans3DFactory::Entry(id).className) {
    state.SkipWithError("the factory made another transition");
    return;
  }
  Measure(state, [&] { scene.TransitionFrame(driver, progress); });
  state.SetLabel(dynamic_cast<G3D::CTransiter3DInner2*>(driver.GetInner()) ? "render textures" : "copies");
}

void BM_TransitionFadeFlush(benchmark::State& state) { TransitionEntry(state, G3D::Trans_Fade, 512); }
void BM_TransitionZoom(benchmark::State& state) { TransitionEntry(state, G3D::Trans_Zoom3, 512); }
void BM_TransitionRotateZoom(benchmark::State& state) { TransitionEntry(state, G3D::Trans_RotateZoom2, 1); }
void BM_TransitionTriangleBreak(benchmark::State& state) { TransitionEntry(state, G3D::Trans_TriangleBreak1, 1); }
void BM_TransitionBlind(benchmark::State& state) { TransitionEntry(state, G3D::Trans_BlindFade1, 1000); }
void BM_TransitionWave(benchmark::State& state) { TransitionEntry(state, G3D::Trans_Wave3, 511); }
void BM_TransitionBit(benchmark::State& state) { TransitionEntry(state, G3D::Trans_Bit3, 512); }
void BM_TransitionMosaic(benchmark::State& state) {
  TransitionEntry(state, G3D::Trans_Mosaic3, static_cast<int>(state.range(0)));
}
void BM_TransitionMosaicFade(benchmark::State& state) {
  TransitionEntry(state, G3D::Trans_MosaicFade3, static_cast<int>(state.range(0)));
}
void BM_TransitionBlur(benchmark::State& state) { TransitionEntry(state, G3D::Trans_Blur3, 512); }
// The blur on a device with three texture stages: the reduce-and-enlarge fallback.
void BM_TransitionBlurFallback(benchmark::State& state) {
  G3D::CD3DDeviceCaps* caps = TheScene().Ready() ? TheScene().Device()->GetDeviceCaps() : nullptr;
  const DWORD stages = caps ? caps->caps.MaxTextureBlendStages : 0;
  if (caps) caps->caps.MaxTextureBlendStages = 3;
  TransitionEntry(state, G3D::Trans_Blur1, 512);
  if (caps) caps->caps.MaxTextureBlendStages = stages;
}

// The Gaussian blur of the 800 x 600 old picture at sigma 8 (R = 24, 13 passes a direction): horizontally into
// one render texture, then vertically into another, through the device; beside a plain separable blur in C++
// with the same weights over the same pixels (edges clamped, as the shaders clamp their taps).
constexpr double kSigma = 8.0;

// The plain blur: every pixel the weighted sum of its taps along one direction, per channel, rounded; edges
// clamped.
class PlainGaussianBlur {
 public:
  PlainGaussianBlur() : radius_(static_cast<int>(kSigma * 3)), w_(static_cast<std::size_t>(radius_) + 1) {
    float total = 0.0f;
    for (int i = 0; i <= radius_; ++i) {
      w_[static_cast<std::size_t>(i)] = std::exp(-static_cast<float>(i * i) / static_cast<float>(2 * kSigma * kSigma));
      total += (i ? 2.0f : 1.0f) * w_[static_cast<std::size_t>(i)];
    }
    for (float& x : w_) x /= total;
  }
  void Pass(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out, int dx, int dy) const {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        float sum[4] = {0, 0, 0, 0};
        for (int k = -radius_; k <= radius_; ++k) {
          const int sx = std::clamp(x + k * dx, 0, kWidth - 1), sy = std::clamp(y + k * dy, 0, kHeight - 1);
          const std::uint32_t p = in[static_cast<std::size_t>(sy) * kWidth + sx];
          const float weight = w_[static_cast<std::size_t>(std::abs(k))];
          for (int c = 0; c < 4; ++c) sum[c] += weight * static_cast<float>((p >> (8 * c)) & 0xFF);
        }
        std::uint32_t q = 0;
        for (int c = 0; c < 4; ++c) q |= static_cast<std::uint32_t>(std::min(255.0f, sum[c] + 0.5f)) << (8 * c);
        out[static_cast<std::size_t>(y) * kWidth + x] = q;
      }
  }

 private:
  int radius_;
  std::vector<float> w_;
};

std::vector<std::uint32_t> OldPicturePixels() {
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) picture[static_cast<std::size_t>(y) * kWidth + x] = OldPixel(x, y);
  return picture;
}

// Also reports the largest channel difference between the device's result and the plain blur's.
void BM_GaussianBlurDevice(benchmark::State& state) {
  Scene& scene = TheScene();
  G3D::CD3DTexture across, result;
  if (!scene.Ready() || !across.Create(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, true) ||
      !result.Create(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, true)) {
    state.SkipWithError("no device");
    return;
  }
  G3D::CD3DDevice* device = scene.Device();
  G3D::CD3DTexture* picture = scene.OldPicture()->GetTile(0, 0);
  Measure(state, [&] {
    device->BeginScene();
    G3D::GaussianBlurHorizontal(device, &across, picture, kSigma);
    G3D::GaussianBlurVertical(device, &result, &across, kSigma);
    device->EndScene();
  });
  const PlainGaussianBlur plain;
  const std::vector<std::uint32_t> original = OldPicturePixels();
  std::vector<std::uint32_t> plainAcross(original.size()), plainResult(original.size());
  plain.Pass(original, plainAcross, 1, 0);
  plain.Pass(plainAcross, plainResult, 0, 1);
  G2D::CDIB read;
  int worst = -1;
  if (read.Create(kWidth, kHeight, false, false, D3DFMT_A8R8G8B8, false) &&
      G3D::CopyD3DTextureToSurface(&result, &read, 0, 0, 0, 0, kWidth, kHeight)) {
    worst = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) {
          const int a = static_cast<int>((read.GetPixel(x, y) >> (8 * c)) & 0xFF);
          const int b = static_cast<int>((plainResult[static_cast<std::size_t>(y) * kWidth + x] >> (8 * c)) & 0xFF);
          worst = std::max(worst, std::abs(a - b));
        }
  }
  state.counters["maxDiff"] = worst;
}

void BM_GaussianBlurPlainCpp(benchmark::State& state) {
  const PlainGaussianBlur plain;
  const std::vector<std::uint32_t> picture = OldPicturePixels();
  std::vector<std::uint32_t> across(picture.size()), result(picture.size());
  Measure(state, [&] {
    plain.Pass(picture, across, 1, 0);
    plain.Pass(across, result, 0, 1);
    benchmark::DoNotOptimize(result.data());
  });
}

// A screen-sized rule (diagonal bands) in the cache, at the softness that picks the path.
bool LoadBenchRule(int softness) {
  G2D::CDIB dib;
  if (!dib.Create(kWidth, kHeight, false, false, D3DFMT_R8G8B8, false)) return false;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) dib.SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>((x + y) & 0xFF));
  const std::string file = "/tmp/orvane-bench-transitions/rule.bmp";
  std::string path = "Z:" + file;
  for (char& c : path) c = c == '/' ? '\\' : c;
  if (!G2D::SaveSurfaceAsBMP(&dib, path.c_str()) || !G3D::LoadBitmapFadeRule(path.c_str(), kWidth, kHeight))
    return false;
  G2D::CBitmapFadeInfo::GetInstance()->SetFadeParam(softness);
  return true;
}
void BitmapFadeEntry(benchmark::State& state, int softness) {
  if (!TheScene().Ready() || !LoadBenchRule(softness)) {
    state.SkipWithError("no rule");
    return;
  }
  TransitionEntry(state, G3D::Trans_BitmapFade, 512);
  G3D::ClearBitmapFadeRule();
  G3D::GetBitmapFadeRuleTexture()->Release();  // before the scene's device goes at exit
  G2D::CBitmapFadeInfo::GetInstance()->SetFadeParam(255);
}
void BM_TransitionBitmapFadeShader(benchmark::State& state) { BitmapFadeEntry(state, 255); }
void BM_TransitionBitmapFadeMask(benchmark::State& state) { BitmapFadeEntry(state, 254); }

// The distortion at its strongest on the old picture; pixelShader picks the path.
void DistortionEntry(benchmark::State& state, DWORD pixelShader) {
  if (!TheScene().Ready()) {
    state.SkipWithError("no device");
    return;
  }
  D3DCAPS8& caps = TheScene().Device()->GetDeviceCaps()->caps;
  const DWORD kept = caps.PixelShaderVersion;
  caps.PixelShaderVersion = pixelShader;
  TransitionEntry(state, G3D::Trans_ZyamiZyami1, 511);
  caps.PixelShaderVersion = kept;
}
void BM_TransitionDistortionShader(benchmark::State& state) { DistortionEntry(state, D3DPS_VERSION(1, 4)); }
void BM_TransitionDistortionSmear(benchmark::State& state) { DistortionEntry(state, D3DPS_VERSION(1, 3)); }

BENCHMARK(BM_PlainFrameTwoPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionFadeFlush)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionRotateZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionTriangleBreak)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionBlind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionWave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionBit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionMosaic)->Arg(1)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionMosaicFade)->Arg(16)->Arg(32)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionBlur)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionBlurFallback)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussianBlurDevice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussianBlurPlainCpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionBitmapFadeShader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionBitmapFadeMask)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionDistortionShader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionDistortionSmear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
