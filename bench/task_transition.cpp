// A cross-fade frame of the task control with transitions on the 800 x 600 software device: two full-screen
// picture scenes, the outgoing one in the old set and the incoming one live, each drawn into its capture, then
// the fade's draw at progress 512 (the whole screen blended at half alpha); beside the same container drawing
// both scenes plainly without a transition, in one run. Each entry reports its milliseconds per frame and its
// share of the 16.7 ms frame budget (the target: within half of it).
#include <benchmark/benchmark.h>

#include "base/app/app_manager.h"
#include "base/window/window.h"
#include "bench_app.h"
#include "gamebase/task/task_control_with_trans.h"
#include "graphics2d/surface/dib.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/texture/texture.h"
#include "transitions/driver/transiter3d.h"
#include "transitions/trans3d/trans3d_fade_zoom.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

namespace AF = VaduZiriZOV4er::Base::AppFrame;
namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
using VaduZiriZOV4er::GameBase::CTaskBase;
using VaduZiriZOV4er::GameBase::CTaskControlWithTrans;

constexpr int kWidth = 800, kHeight = 600;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

// Opaque pictures with a pattern that changes every pixel.
std::uint32_t OldPixel(int x, int y) {
  return 0xFF000000u | static_cast<std::uint32_t>(x * 3 & 0xFF) << 16 | static_cast<std::uint32_t>(y * 5 & 0xFF) << 8 |
         static_cast<std::uint32_t>((x + y) & 0xFF);
}
std::uint32_t NewPixel(int x, int y) {
  return 0xFF000000u | static_cast<std::uint32_t>((x ^ y) & 0xFF) << 16 | static_cast<std::uint32_t>(x & 0xFF) << 8 |
         static_cast<std::uint32_t>(y * 7 & 0xFF);
}

// A scene that draws one full-screen picture.
class PictureScene : public CTaskBase {
 public:
  explicit PictureScene(G3D::ITexture* picture) : m_Picture(picture) {}
  void Update() override {}
  void Draw() override { m_Picture->Draw(0.0f, 0.0f, 0xFFFFFFFFu); }

 private:
  G3D::ITexture* m_Picture;
};

class FadeFactory : public G3D::ITrans3DFactory {
 public:
  G3D::ITrans3DBase* Create(G3D::Trans3DId id) override {
    if (id == G3D::Trans_Fade) return new G3D::CTrans3DFade();
    return new G3D::CTrans3DNone();
  }
  void Destroy(G3D::ITrans3DBase* transition) override { delete transition; }
};

// A headless 800 x 600 window with its device and the two pictures.
class Screen {
 public:
  Screen() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("XDG_DATA_HOME", "/tmp/orvane-bench-task-transition", 1);
    AF::CWindowInfo info;
    info.width = kWidth;
    info.height = kHeight;
    info.className = "OrvaneTaskTransitionBench";
    if (!window_.Create(info)) return;
    AF::CAppManager::GetInstance()->RegisterApp(&app_);
    if (!G3D::CDirect3D8Manager::GetInstance()->Initialize(window_.GetHwnd())) return;
    device_ = G3D::CD3DDeviceReference::GetDevice();
    if (!device_) return;
    old_ = MakePicture(OldPixel);
    new_ = MakePicture(NewPixel);
  }
  ~Screen() {
    old_.reset();
    new_.reset();
    G3D::CDirect3D8Manager::GetInstance()->Release(window_.GetHwnd());
    AF::CAppManager::GetInstance()->UnregisterApp(&app_);
    window_.Destroy();
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool Ready() const { return device_ && old_ && new_; }
  G3D::CD3DDevice* Device() { return device_; }
  G3D::ITexture* Old() { return old_.get(); }
  G3D::ITexture* New() { return new_.get(); }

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
  orvane_bench::BenchApp app_{&window_};
  G3D::CD3DDevice* device_ = nullptr;
  std::unique_ptr<G3D::CTextureSingle> old_, new_;
};

Screen& TheScreen() {
  static Screen screen;
  return screen;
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

// One frame of the container: its Draw between BeginScene and EndScene.
void DrawFrame(G3D::CD3DDevice* device, CTaskControlWithTrans& control) {
  device->BeginScene();
  control.Draw();
  device->EndScene();
}

// Both scenes live: the container clears the screen and draws them one over the other.
void BM_PlainTwoScenes(benchmark::State& state) {
  Screen& screen = TheScreen();
  if (!screen.Ready()) {
    state.SkipWithError("no device");
    return;
  }
  CTaskControlWithTrans control;
  control.AddTask(new PictureScene(screen.Old()), 1, true);
  control.AddTask(new PictureScene(screen.New()), 2, true);
  control.Update();
  Measure(state, [&] { DrawFrame(screen.Device(), control); });
}

// The old scene leaving and the new one coming through a 2-frame cross-fade, held at its half-way frame.
void BM_CrossFadeFrame(benchmark::State& state) {
  Screen& screen = TheScreen();
  if (!screen.Ready()) {
    state.SkipWithError("no device");
    return;
  }
  FadeFactory factory;
  CTaskControlWithTrans control;
  control.SetTrans3DFactory(&factory);
  control.AddTask(new PictureScene(screen.Old()), 1, true);
  control.RemoveTaskWithTransById(1);
  control.AddTaskWithTrans(new PictureScene(screen.New()), 2, true);
  if (!control.StartTransition(G3D::Trans_Fade, 2)) {
    state.SkipWithError("the transition was not made");
    return;
  }
  control.Update();  // progress 512 from here on; the frames below only draw
  Measure(state, [&] { DrawFrame(screen.Device(), control); });
}

}  // namespace

BENCHMARK(BM_PlainTwoScenes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossFadeFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
