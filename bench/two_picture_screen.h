// The headless screen of the whole-frame benchmarks: a window of the given size on SDL's dummy driver with its
// software device, registered with a stand-in application, and two opaque pictures of the screen's size made
// from two pixel functions. A benchmark that finds no device skips with an error (Ready is false).
#pragma once

#include <benchmark/benchmark.h>

#include "base/app/app_manager.h"
#include "base/window/window.h"
#include "bench_app.h"
#include "graphics2d/surface/dib.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/texture/texture.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace orvane_bench {

class TwoPictureScreen {
 public:
  using PixelFn = std::uint32_t (*)(int x, int y);

  // dataFolder is the per-user data folder the benchmark's log goes to.
  TwoPictureScreen(int width, int height, const char* className, const char* dataFolder, PixelFn oldPixel,
                   PixelFn newPixel)
      : width_(width), height_(height) {
    namespace AF = VaduZiriZOV4er::Base::AppFrame;
    namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("XDG_DATA_HOME", dataFolder, 1);
    AF::CWindowInfo info;
    info.width = width;
    info.height = height;
    info.className = className;
    if (!window_.Create(info)) return;
    AF::CAppManager::GetInstance()->RegisterApp(&app_);
    if (!G3D::CDirect3D8Manager::GetInstance()->Initialize(window_.GetHwnd())) return;
    device_ = G3D::CD3DDeviceReference::GetDevice();
    if (!device_) return;
    old_ = MakePicture(oldPixel);
    new_ = MakePicture(newPixel);
  }
  ~TwoPictureScreen() {
    namespace AF = VaduZiriZOV4er::Base::AppFrame;
    namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
    old_.reset();
    new_.reset();
    G3D::CDirect3D8Manager::GetInstance()->Release(window_.GetHwnd());
    AF::CAppManager::GetInstance()->UnregisterApp(&app_);
    window_.Destroy();
  }
  TwoPictureScreen(const TwoPictureScreen&) = delete;
  TwoPictureScreen& operator=(const TwoPictureScreen&) = delete;

  bool Ready() const { return device_ && old_ && new_; }
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CD3DDevice* Device() { return device_; }
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureSingle* OldPicture() { return old_.get(); }
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureSingle* NewPicture() { return new_.get(); }

 protected:
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CD3DDevice* device_ = nullptr;
  std::unique_ptr<VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureSingle> old_, new_;

 private:
  std::unique_ptr<VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureSingle> MakePicture(PixelFn pixel) {
    namespace G2D = VaduZiriZOV4er::Base::Graphics::Graphics2D;
    namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
    G2D::CDIB dib;
    if (!dib.Create(width_, height_, false, false, D3DFMT_A8R8G8B8, false)) return nullptr;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) dib.SetPixel(x, y, pixel(x, y));
    auto texture = std::make_unique<G3D::CTextureSingle>();
    if (!texture->Create(width_, height_, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false) ||
        !texture->CopyFromSurface(&dib, 0, 0, 0, 0, width_, height_))
      return nullptr;
    return texture;
  }

  int width_, height_;
  VaduZiriZOV4er::Base::AppFrame::CWindow window_;
  BenchApp app_{&window_};
};

// Runs frame() once per iteration and reports its mean wall time ("ms") and its share of a frame budget.
template <class FrameFn>
void MeasureFrames(benchmark::State& state, FrameFn frame, double budgetMs) {
  double totalMs = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const double ms = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0.0;
  state.counters["ms"] = ms;
  state.counters["budget%"] = ms / budgetMs * 100.0;
}

}  // namespace orvane_bench
