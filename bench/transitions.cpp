// Transition frames on the 800 x 600 software device, as the task control draws them: two full-screen
// pictures (the old and the new background) drawn through the driver's capture brackets, then the transition's
// draw at its family's heaviest progress; beside the plain frame that draws both pictures without a transition,
// in one run. Each entry reports its milliseconds per frame and its share of the 16.7 ms frame budget.
//
// Families, each at its heaviest: fade/flush (the cross-fade at p 512, every pixel blended at half alpha; the
// flushes are a clear and one blended rectangle), zoom (Zoom3 at p 512: both pictures scaled past the screen and
// filtered linearly, the new one blended), rotate-zoom (RotateZoom2 at p 1: the old picture almost whole,
// turned and filtered linearly), triangle-break (TriangleBreak1 at p 1: 260 single-triangle draws covering the
// screen), blind (BlindFade1 at p 1000: 31 of every 32 rows blended at alpha 250), wave (Wave3 at p 511: a clear
// and 2 x 150 strips, the new ones blended) and bit (Bit3 at p 512: read-back, kernel pass and upload every
// frame), bitmap fade (at p 512: the shader path's one pass with the rule texture at softness 255, and the CPU
// path's half-resolution mask written through the table, uploaded and drawn with two stages at softness 254) and
// distortion (ZyamiZyami1 at p 511, amplitude 126: the shader path's 800 x 256 = 204,800 noise texels filled,
// uploaded and read by the ps.1.4 pass, and the software path on pixel shader 1.3 caps: read-back, row smear of
// run range 255 and upload).
#include <benchmark/benchmark.h>

#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "base/window/window.h"
#include "graphics2d/blit/fill.h"
#include "graphics2d/surface/dib.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/device/device_caps.h"
#include "graphics3d/texture/texture.h"
#include "transitions/driver/transiter3d.h"
#include "transitions/trans3d/bitmap_fade_rule.h"
#include "transitions/trans3d/trans3d_bit.h"
#include "transitions/trans3d/trans3d_bitmap_fade.h"
#include "transitions/trans3d/trans3d_distortion.h"
#include "transitions/trans3d/trans3d_blind.h"
#include "transitions/trans3d/trans3d_fade_zoom.h"
#include "transitions/trans3d/trans3d_rotate_zoom.h"
#include "transitions/trans3d/trans3d_wave.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

namespace AF = VaduZiriZOV4er::Base::AppFrame;
namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

constexpr int kWidth = 800, kHeight = 600;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// The application of the benchmark thread: only its window is asked for.
class BenchApp : public AF::IAppBase {
 public:
  explicit BenchApp(AF::CWindow* window) : window_(window) {}
  void MainLoop() override {}
  bool Run() override { return true; }
  void Close() override {}
  void Exit() override {}
  bool PumpAndIsRunning() override { return true; }
  void RequestStop() override {}
  AF::IWindow* GetWindow() override { return window_; }
  HWND GetHwnd() override { return window_->GetHwnd(); }
  VaduZiriZOV4er::Base::Timer::CIntervalTimer* GetIntervalTimer() override { return nullptr; }

 private:
  AF::CWindow* window_;
};

// Opaque pictures with a pattern that changes every pixel (backgrounds are opaque).
std::uint32_t OldPixel(int x, int y) {
  return 0xFF000000u | static_cast<std::uint32_t>(x * 3 & 0xFF) << 16 | static_cast<std::uint32_t>(y * 5 & 0xFF) << 8 |
         static_cast<std::uint32_t>((x + y) & 0xFF);
}
std::uint32_t NewPixel(int x, int y) {
  return 0xFF000000u | static_cast<std::uint32_t>((x ^ y) & 0xFF) << 16 | static_cast<std::uint32_t>(x & 0xFF) << 8 |
         static_cast<std::uint32_t>(y * 7 & 0xFF);
}

// A headless 800 x 600 window with its device and the two pictures.
class Scene {
 public:
  Scene() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const std::string data = "/tmp/orvane-bench-transitions";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    AF::CWindowInfo info;
    info.width = kWidth;
    info.height = kHeight;
    info.className = "OrvaneTransitionBench";
    if (!window_.Create(info)) return;
    AF::CAppManager::GetInstance()->RegisterApp(&app_);
    if (!G3D::CDirect3D8Manager::GetInstance()->Initialize(window_.GetHwnd())) return;
    device_ = G3D::CD3DDeviceReference::GetDevice();
    if (!device_) return;
    old_ = MakePicture(OldPixel);
    new_ = MakePicture(NewPixel);
  }
  ~Scene() {
    old_.reset();
    new_.reset();
    G3D::CDirect3D8Manager::GetInstance()->Release(window_.GetHwnd());
    AF::CAppManager::GetInstance()->UnregisterApp(&app_);
    window_.Destroy();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  bool Ready() const { return device_ && old_ && new_; }
  G3D::CD3DDevice* Device() { return device_; }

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
  std::unique_ptr<G3D::CTextureSingle> MakePicture(std::uint32_t (*pixel)(int, int)) {
    G2D::CDIB dib;
    if (!dib.Create(kWidth, kHeight, false, false, D3DFMT_A8R8G8B8, false)) return nullptr;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) dib.SetPixel(x, y, pixel(x, y));
    auto texture = std::make_unique<G3D::CTextureSingle>();
    if (!texture->Create(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false) ||
        !texture->CopyFromSurface(&dib, 0, 0, 0, 0, kWidth, kHeight))
      return nullptr;
    return texture;
  }

  AF::CWindow window_;
  BenchApp app_{&window_};
  G3D::CD3DDevice* device_ = nullptr;
  std::unique_ptr<G3D::CTextureSingle> old_, new_;
};

// Makes the transitions of this benchmark.
class BenchFactory : public G3D::ITrans3DFactory {
 public:
  G3D::ITrans3DBase* Create(G3D::Trans3DId id) override {
    switch (id) {
      case G3D::Trans_Fade: return new G3D::CTrans3DFade();
      case G3D::Trans_Zoom3: return new G3D::CTrans3DZoom3();
      case G3D::Trans_RotateZoom2: return new G3D::CTrans3DRotateZoom2();
      case G3D::Trans_TriangleBreak1: return new G3D::CTrans3DTriangleBreak1();
      case G3D::Trans_BlindFade1: return new G3D::CTrans3DBlindFade1();
      case G3D::Trans_Wave3: return new G3D::CTrans3DWave3();
      case G3D::Trans_Bit3: return new G3D::CTrans3DBit3();
      case G3D::Trans_BitmapFade: return new G3D::CTrans3DBitmapFade();
      case G3D::Trans_ZyamiZyami1: return new G3D::CTrans3DZyamiZyami1();
      default: return new G3D::CTrans3DNone();
    }
  }
  void Destroy(G3D::ITrans3DBase* transition) override { delete transition; }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

template <class FrameFn>
void Measure(benchmark::State& state, FrameFn frame) {
  double totalMs = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const double ms = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0.0;
  state.counters["ms"] = ms;
  state.counters["budget%"] = ms / kFrameBudgetMs * 100.0;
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
  BenchFactory factory;
  G3D::CTransiter3D driver;
  driver.SetFactory(&factory);
  if (!driver.Create(id)) {
    state.SkipWithError("the transition was not made");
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
BENCHMARK(BM_TransitionBitmapFadeShader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionBitmapFadeMask)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionDistortionShader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionDistortionSmear)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
