// One frame of the distortion motion textures over an 800 x 600 picture on the software device, by the shader
// draw (pixel shader 1.4: the picture copied, the noise made and filled, the displacement program run) and by
// the CPU smear (a device without pixel shader 1.4: the picture read back, smeared and uploaded), beside the
// plain matrix draw of the same picture that follows the motion, in one run. Each frame runs at counter value
// 128 (half strength). Target: a distorted frame within half of the 16.7 ms frame budget.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "base/window/window.h"
#include "bench_app.h"
#include "gamebase/motion/distortion_motion.h"
#include "graphics2d/blit/blend_table.h"
#include "graphics3d/device/d3d_device.h"
#include "platform/d3d8/testing.h"
#include "picture_scene.h"

namespace {

namespace AF = VaduZiriZOV4er::Base::AppFrame;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
using namespace VaduZiriZOV4er::GameBase;

using orvane_bench::BenchApp;

// An 800 x 600 window of the benchmark thread with its device, and the picture as a texture. shaders false
// makes the device report pixel shader 1.3.
class MotionScene {
 public:
  explicit MotionScene(bool shaders) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    dataHome_ = std::filesystem::temp_directory_path() / ("orvane-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataHome_);
    setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);  // the device's system report goes there
    VaduZiriZOV4er::Base::Graphics::Graphics2D::BuildBlendTables();
    platform::d3d8::testing::SetCapsOverride(
        shaders ? std::function<void(D3DCAPS8&)>() : [](D3DCAPS8& caps) { caps.PixelShaderVersion = 0xFFFF0103u; });
    AF::CWindowInfo info;
    info.width = orvane_bench::kWidth;
    info.height = orvane_bench::kHeight;
    info.className = "OrvaneMotionBench";
    window_.Create(info);
    AF::CAppManager::GetInstance()->RegisterApp(&app_);
    G3D::CDirect3D8Manager::GetInstance()->Initialize(window_.GetHwnd());
    device = G3D::CD3DDeviceReference::GetDevice();
    if (device == nullptr || !device->CreateDevice()) {
      device = nullptr;
      return;
    }
    picture.Create(orvane_bench::kWidth, orvane_bench::kHeight, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
    G3D::CD3DTexture* tile = picture.GetTile(0, 0);
    if (tile != nullptr && tile->Lock()) {
      for (int y = 0; y < orvane_bench::kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(tile->GetBits() + static_cast<std::ptrdiff_t>(y) * tile->GetPitch());
        for (int x = 0; x < orvane_bench::kWidth; ++x) row[x] = orvane_bench::Texel(x, y) | 0xFF000000u;
      }
      tile->Unlock();
    }
  }
  ~MotionScene() {
    picture.Release();
    G3D::CDirect3D8Manager::GetInstance()->Release(window_.GetHwnd());
    AF::CAppManager::GetInstance()->UnregisterApp(&app_);
    window_.Destroy();
    platform::d3d8::testing::SetCapsOverride(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dataHome_, ec);
  }
  MotionScene(const MotionScene&) = delete;
  MotionScene& operator=(const MotionScene&) = delete;

  // The motion texture of the kind with the picture, moved in to counter value c (a length of 256 frames).
  std::unique_ptr<CMotionTextureBase> At(int kind, int c) {
    std::unique_ptr<CMotionTextureBase> m(factory_.Create(kind));
    m->SetTexture(&picture);
    m->SetMotionFrame(256);
    m->StartIn();
    for (int i = 0; i < c; ++i) m->Update();
    return m;
  }

  // Draws frames of the object until the benchmark ends.
  void Run(benchmark::State& state, CMotionTextureBase& m) {
    for (auto _ : state) {
      device->BeginScene();
      m.Draw();
      device->EndScene();
    }
    state.SetItemsProcessed(state.iterations() * orvane_bench::kWidth * orvane_bench::kHeight);
  }

  G3D::CD3DDevice* device = nullptr;
  G3D::CTextureSingle picture;

 private:
  AF::CWindow window_;
  BenchApp app_{&window_};
  CMotionTextureFactory factory_;
  std::filesystem::path dataHome_;
};

void BM_PlainDrawMatrix(benchmark::State& state) {
  MotionScene scene(true);
  if (scene.device == nullptr) return state.SkipWithError("no device");
  auto m = scene.At(1, 0);
  m->Show();  // the plain draw: ITexture::DrawMatrix of the whole picture
  scene.Run(state, *m);
}
BENCHMARK(BM_PlainDrawMatrix)->Unit(benchmark::kMillisecond);

// kind 42 (rows) or 43 (columns), by the shader (arg 1) or on the CPU (arg 0).
void BM_DistortedFrame(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  MotionScene scene(state.range(1) != 0);
  if (scene.device == nullptr) return state.SkipWithError("no device");
  auto m = scene.At(kind, 128);
  scene.Run(state, *m);
}
BENCHMARK(BM_DistortedFrame)
    ->ArgNames({"kind", "shader"})
    ->Args({42, 1})
    ->Args({43, 1})
    ->Args({42, 0})
    ->Args({43, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
