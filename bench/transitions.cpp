// Transition frames on the headless software device at the game's 1280 x 720 and at 800 x 600, as the task
// control draws them: two full-screen pictures (the old and the new background) drawn through the driver's
// capture brackets, then the transition's draw; beside the plain frame that draws both pictures without a
// transition and a memcpy of the frame, in one run. Each entry reports its milliseconds per frame and its share
// of the 16.7 ms frame budget.
//
// The table: every id of the factory (-1 to 56) at each size, at its heaviest progress, which a first pass finds
// (every candidate progress drawn a few times, the slowest median kept; the label says which). The bitmap fade
// draws with a rule at softness 255 (the shader path), the distortions and blurs take the shader paths of the
// full device. Run once as it is (all row workers) and once with ORVANE_RENDER_THREADS=1 for the single-thread
// column; --benchmark_repetitions=3 --benchmark_report_aggregates_only=true gives medians.
//
// Beside the table, the paths the full device does not take: the blur through the reduce-and-enlarge fallback
// of a device with three texture stages (Blur1 at p 512), the bitmap fade's processor mask at softness 254, the
// distortion's software smear on pixel shader 1.3 caps (ZyamiZyami1 at p 511, amplitude 126); and the Gaussian
// blur alone (the screen at sigma 8, both directions) beside a plain separable C++ blur.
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
#include "platform/d3d8/testing.h"
#include "transitions/blur/gaussian_blur.h"
#include "transitions/driver/transiter3d.h"
#include "transitions/trans3d/bitmap_fade_rule.h"
#include "transitions/trans3d/trans3d_distortion.h"
#include "transitions/trans3d/trans3d_factory.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

struct ScreenSize {
  int width, height;
};
constexpr ScreenSize kSizes[] = {{1280, 720}, {800, 600}};

// Opaque pictures with a pattern that changes every pixel (backgrounds are opaque).
std::uint32_t OldPixel(int x, int y) {
  return 0xFF000000u | static_cast<std::uint32_t>(x * 3 & 0xFF) << 16 | static_cast<std::uint32_t>(y * 5 & 0xFF) << 8 |
         static_cast<std::uint32_t>((x + y) & 0xFF);
}
std::uint32_t NewPixel(int x, int y) {
  return 0xFF000000u | static_cast<std::uint32_t>((x ^ y) & 0xFF) << 16 | static_cast<std::uint32_t>(x & 0xFF) << 8 |
         static_cast<std::uint32_t>(y * 7 & 0xFF);
}

// The headless screen with the two pictures, and the frames drawn from them.
class Scene : public orvane_bench::TwoPictureScreen {
 public:
  explicit Scene(ScreenSize size)
      : TwoPictureScreen(size.width, size.height, "OrvaneTransitionBench", "/tmp/orvane-bench-transitions",
                         OldPixel, NewPixel),
        size_(size) {}

  ScreenSize Size() const { return size_; }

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

 private:
  ScreenSize size_;
};

// The scene of one size; the entries run size by size, so a screen is made once per size. main drops it while
// the device manager is still there.
std::unique_ptr<Scene> g_scene;
Scene& TheScene(ScreenSize size) {
  if (!g_scene || g_scene->Size().width != size.width || g_scene->Size().height != size.height) {
    g_scene.reset();
    g_scene = std::make_unique<Scene>(size);
  }
  return *g_scene;
}

template <class FrameFn>
void Measure(benchmark::State& state, FrameFn frame) {
  orvane_bench::MeasureFrames(state, frame, kFrameBudgetMs);
}

void PlainFrameEntry(benchmark::State& state, ScreenSize size) {
  Scene& scene = TheScene(size);
  if (!scene.Ready()) {
    state.SkipWithError("no device");
    return;
  }
  Measure(state, [&] { scene.PlainFrame(); });
}

// memcpy of one frame's pixels: the floor of anything that writes the whole screen.
void FrameCopyEntry(benchmark::State& state, ScreenSize size) {
  const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height * 4;
  std::vector<std::uint8_t> from(bytes, 1), to(bytes);
  Measure(state, [&] {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  });
}

// The progress values the first pass tries (the flush fade runs 0..255, the others 0..1024).
std::vector<int> CandidateProgress(G3D::Trans3DId id) {
  if (id == G3D::Trans_FlushFade) return {1, 32, 85, 128, 170, 212, 255};
  return {1, 64, 128, 256, 384, 511, 512, 640, 768, 896, 1000, 1023};
}

// The slowest progress of the transition: each candidate drawn three times (after one unmeasured frame), its
// median kept.
int HeaviestProgress(Scene& scene, G3D::ITransiter3D& driver, G3D::Trans3DId id) {
  int heaviest = CandidateProgress(id).front();
  double slowest = -1.0;
  for (const int progress : CandidateProgress(id)) {
    scene.TransitionFrame(driver, progress);
    double ms[3];
    for (double& m : ms) {
      const auto start = std::chrono::steady_clock::now();
      scene.TransitionFrame(driver, progress);
      m = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    std::sort(std::begin(ms), std::end(ms));
    if (ms[1] > slowest) slowest = ms[1], heaviest = progress;
  }
  return heaviest;
}

// progress < 0: the heaviest, found by a first pass.
void TransitionEntry(benchmark::State& state, ScreenSize size, G3D::Trans3DId id, int progress) {
  Scene& scene = TheScene(size);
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
  if (progress < 0) progress = HeaviestProgress(scene, driver, id);
  Measure(state, [&] { scene.TransitionFrame(driver, progress); });
  state.SetLabel(std::string(dynamic_cast<G3D::CTransiter3DInner2*>(driver.GetInner()) ? "render textures" : "copies") +
                 ", p " + std::to_string(progress));
}

// A screen-sized rule (diagonal bands) in the cache, at the softness that picks the path.
bool LoadBenchRule(ScreenSize size, int softness) {
  G2D::CDIB dib;
  if (!dib.Create(size.width, size.height, false, false, D3DFMT_R8G8B8, false)) return false;
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) dib.SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>((x + y) & 0xFF));
  const std::string file = "/tmp/orvane-bench-transitions/rule.bmp";
  std::string path = "Z:" + file;
  for (char& c : path) c = c == '/' ? '\\' : c;
  if (!G2D::SaveSurfaceAsBMP(&dib, path.c_str()) || !G3D::LoadBitmapFadeRule(path.c_str(), size.width, size.height))
    return false;
  G2D::CBitmapFadeInfo::GetInstance()->SetFadeParam(softness);
  return true;
}
void BitmapFadeEntry(benchmark::State& state, ScreenSize size, int softness, int progress) {
  if (!TheScene(size).Ready() || !LoadBenchRule(size, softness)) {
    state.SkipWithError("no rule");
    return;
  }
  TransitionEntry(state, size, G3D::Trans_BitmapFade, progress);
  G3D::ClearBitmapFadeRule();
  G3D::GetBitmapFadeRuleTexture()->Release();  // before the scene's device goes
  G2D::CBitmapFadeInfo::GetInstance()->SetFadeParam(255);
}

// An id of the table at its heaviest progress.
void TableEntry(benchmark::State& state, ScreenSize size, G3D::Trans3DId id) {
  if (id == G3D::Trans_BitmapFade) return BitmapFadeEntry(state, size, 255, -1);
  TransitionEntry(state, size, id, -1);
}

// The blur on a device with three texture stages: the reduce-and-enlarge fallback.
void BlurFallbackEntry(benchmark::State& state, ScreenSize size) {
  G3D::CD3DDeviceCaps* caps = TheScene(size).Ready() ? TheScene(size).Device()->GetDeviceCaps() : nullptr;
  const DWORD stages = caps ? caps->caps.MaxTextureBlendStages : 0;
  if (caps) caps->caps.MaxTextureBlendStages = 3;
  TransitionEntry(state, size, G3D::Trans_Blur1, 512);
  if (caps) caps->caps.MaxTextureBlendStages = stages;
}

// The distortion at its strongest on the old picture through the software smear of pixel shader 1.3 caps.
void DistortionSmearEntry(benchmark::State& state, ScreenSize size, G3D::Trans3DId id) {
  if (!TheScene(size).Ready()) {
    state.SkipWithError("no device");
    return;
  }
  D3DCAPS8& caps = TheScene(size).Device()->GetDeviceCaps()->caps;
  const DWORD kept = caps.PixelShaderVersion;
  caps.PixelShaderVersion = D3DPS_VERSION(1, 3);
  TransitionEntry(state, size, id, -1);
  caps.PixelShaderVersion = kept;
}

// The Gaussian blur of the old picture at sigma 8 (R = 24, 13 passes a direction): horizontally into one render
// texture, then vertically into another, through the device; beside a plain separable blur in C++ with the same
// weights over the same pixels (edges clamped, as the shaders clamp their taps).
constexpr double kSigma = 8.0;

// The plain blur: every pixel the weighted sum of its taps along one direction, per channel, rounded; edges
// clamped.
class PlainGaussianBlur {
 public:
  explicit PlainGaussianBlur(ScreenSize size)
      : size_(size), radius_(static_cast<int>(kSigma * 3)), w_(static_cast<std::size_t>(radius_) + 1) {
    float total = 0.0f;
    for (int i = 0; i <= radius_; ++i) {
      w_[static_cast<std::size_t>(i)] = std::exp(-static_cast<float>(i * i) / static_cast<float>(2 * kSigma * kSigma));
      total += (i ? 2.0f : 1.0f) * w_[static_cast<std::size_t>(i)];
    }
    for (float& x : w_) x /= total;
  }
  void Pass(const std::vector<std::uint32_t>& in, std::vector<std::uint32_t>& out, int dx, int dy) const {
    const int width = size_.width, height = size_.height;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        float sum[4] = {0, 0, 0, 0};
        for (int k = -radius_; k <= radius_; ++k) {
          const int sx = std::clamp(x + k * dx, 0, width - 1), sy = std::clamp(y + k * dy, 0, height - 1);
          const std::uint32_t p = in[static_cast<std::size_t>(sy) * width + sx];
          const float weight = w_[static_cast<std::size_t>(std::abs(k))];
          for (int c = 0; c < 4; ++c) sum[c] += weight * static_cast<float>((p >> (8 * c)) & 0xFF);
        }
        std::uint32_t q = 0;
        for (int c = 0; c < 4; ++c) q |= static_cast<std::uint32_t>(std::min(255.0f, sum[c] + 0.5f)) << (8 * c);
        out[static_cast<std::size_t>(y) * width + x] = q;
      }
  }

 private:
  ScreenSize size_;
  int radius_;
  std::vector<float> w_;
};

std::vector<std::uint32_t> OldPicturePixels(ScreenSize size) {
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(size.width) * size.height);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) picture[static_cast<std::size_t>(y) * size.width + x] = OldPixel(x, y);
  return picture;
}

// Also reports the largest channel difference between the device's result and the plain blur's.
void GaussianBlurDeviceEntry(benchmark::State& state, ScreenSize size) {
  Scene& scene = TheScene(size);
  G3D::CD3DTexture across, result;
  if (!scene.Ready() || !across.Create(size.width, size.height, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, true) ||
      !result.Create(size.width, size.height, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, true)) {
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
  const PlainGaussianBlur plain(size);
  const std::vector<std::uint32_t> original = OldPicturePixels(size);
  std::vector<std::uint32_t> plainAcross(original.size()), plainResult(original.size());
  plain.Pass(original, plainAcross, 1, 0);
  plain.Pass(plainAcross, plainResult, 0, 1);
  G2D::CDIB read;
  int worst = -1;
  if (read.Create(size.width, size.height, false, false, D3DFMT_A8R8G8B8, false) &&
      G3D::CopyD3DTextureToSurface(&result, &read, 0, 0, 0, 0, size.width, size.height)) {
    worst = 0;
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x)
        for (int c = 0; c < 3; ++c) {
          const int a = static_cast<int>((read.GetPixel(x, y) >> (8 * c)) & 0xFF);
          const int b =
              static_cast<int>((plainResult[static_cast<std::size_t>(y) * size.width + x] >> (8 * c)) & 0xFF);
          worst = std::max(worst, std::abs(a - b));
        }
  }
  state.counters["maxDiff"] = worst;
}

// The same with the device drawing every pass at once, one after another (no draw group): the reference for
// the groups.
void GaussianBlurOneByOneEntry(benchmark::State& state, ScreenSize size) {
  platform::d3d8::testing::SetDrawGroups(false);
  GaussianBlurDeviceEntry(state, size);
  platform::d3d8::testing::SetDrawGroups(true);
}
void BlurOneByOneEntry(benchmark::State& state, ScreenSize size, G3D::Trans3DId id) {
  platform::d3d8::testing::SetDrawGroups(false);
  TransitionEntry(state, size, id, -1);
  platform::d3d8::testing::SetDrawGroups(true);
}

void GaussianBlurPlainEntry(benchmark::State& state, ScreenSize size) {
  const PlainGaussianBlur plain(size);
  const std::vector<std::uint32_t> picture = OldPicturePixels(size);
  std::vector<std::uint32_t> across(picture.size()), result(picture.size());
  Measure(state, [&] {
    plain.Pass(picture, across, 1, 0);
    plain.Pass(across, result, 0, 1);
    benchmark::DoNotOptimize(result.data());
  });
}

template <class Fn, class... Args>
void Register(const std::string& name, Fn fn, Args... args) {
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) { fn(state, args...); })
      ->Unit(benchmark::kMillisecond);
}

// Size by size: the references, every id of the table, then the paths beside it.
void RegisterAll() {
  for (const ScreenSize size : kSizes) {
    const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height) + "/";
    Register(at + "PlainFrameTwoPictures", PlainFrameEntry, size);
    Register(at + "FrameMemcpy", FrameCopyEntry, size);
    for (int value = G3D::Trans_Flush; value <= G3D::Trans_FlushFade; ++value) {
      const auto id = static_cast<G3D::Trans3DId>(value);
      char number[8];
      std::snprintf(number, sizeof number, "%02d", value);
      Register(at + "Id" + number + "/" + (G3D::CTrans3DFactory::Entry(id).className + 8), TableEntry, size, id);
    }
    Register(at + "Blur1Fallback", BlurFallbackEntry, size);
    Register(at + "BitmapFadeMask", BitmapFadeEntry, size, 254, 512);
    Register(at + "ZyamiZyami1Smear", DistortionSmearEntry, size, G3D::Trans_ZyamiZyami1);
    Register(at + "ZyamiZyami2Smear", DistortionSmearEntry, size, G3D::Trans_ZyamiZyami2);
    Register(at + "GaussianBlurDevice", GaussianBlurDeviceEntry, size);
    Register(at + "GaussianBlurOneByOne", GaussianBlurOneByOneEntry, size);
    Register(at + "GaussianBlurPlainCpp", GaussianBlurPlainEntry, size);
    for (const G3D::Trans3DId id : {G3D::Trans_Blur1, G3D::Trans_Blur2, G3D::Trans_Blur3})
      Register(at + (G3D::CTrans3DFactory::Entry(id).className + 8) + "OneByOne", BlurOneByOneEntry, size, id);
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  g_scene.reset();
  benchmark::Shutdown();
  return 0;
}
