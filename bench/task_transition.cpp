// A cross-fade frame of the task control with transitions on the 800 x 600 software device: two full-screen
// picture scenes, the outgoing one in the old set and the incoming one live, each drawn into its capture, then
// the fade's draw at progress 512 (the whole screen blended at half alpha); beside the same container drawing
// both scenes plainly without a transition, in one run. Each entry reports its milliseconds per frame and its
// share of the 16.7 ms frame budget (the target: within half of it).
#include <benchmark/benchmark.h>

#include "base/app/app_manager.h"
#include "base/window/window.h"
#include "bench_app.h"
#include "two_picture_screen.h"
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

// The headless 800 x 600 screen with the two pictures.
class Screen : public orvane_bench::TwoPictureScreen {
 public:
  Screen()
      : TwoPictureScreen(kWidth, kHeight, "OrvaneTaskTransitionBench", "/tmp/orvane-bench-task-transition",
                         OldPixel, NewPixel) {}
  G3D::ITexture* Old() { return OldPicture(); }
  G3D::ITexture* New() { return NewPicture(); }
};

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

template <class FrameFn>
void Measure(benchmark::State& state, FrameFn frame) {
  orvane_bench::MeasureFrames(state, frame, kFrameBudgetMs);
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
