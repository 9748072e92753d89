// A message page of the string texture on the software device at 1280 x 720: three lines of 20 double-byte
// characters laid out with a cold text-texture pool (every glyph rendered) and a warm one (every glyph shared),
// and one frame of the fully shown page (Update and Draw), beside the device's clear of the same frame as the
// reference in one run. Targets: Update and Draw within a tenth of the 16.7 ms frame budget; the warm layout
// within a quarter of it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/app/app_base.h"
#include "base/app/app_manager.h"
#include "base/window/window.h"
#include "bench_app.h"
#include "gamebase/text/string_texture.h"
#include "graphics2d/blit/blend_table.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/texture/texture_text_pool.h"

namespace {

namespace AF = VaduZiriZOV4er::Base::AppFrame;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
using namespace VaduZiriZOV4er::GameBase;

constexpr int kWidth = 1280, kHeight = 720;

using orvane_bench::BenchApp;

// Three lines of twenty double-byte characters: a page of the message window.
const std::string kPage =
    "吾輩は猫である名前はまだ無いどこで生れたかとんと見当がつかぬ何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記";

class TextScene {
 public:
  TextScene() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    dataHome_ = std::filesystem::temp_directory_path() / ("orvane-bench-text-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataHome_);
    setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
    VaduZiriZOV4er::Base::Graphics::Graphics2D::BuildBlendTables();
    AF::CWindowInfo info;
    info.width = kWidth;
    info.height = kHeight;
    info.className = "OrvaneTextBench";
    window_.Create(info);
    AF::CAppManager::GetInstance()->RegisterApp(&app_);
    G3D::CDirect3D8Manager::GetInstance()->Initialize(window_.GetHwnd());
    device = G3D::CD3DDeviceReference::GetDevice();
    if (device == nullptr || !device->CreateDevice()) device = nullptr;
  }
  ~TextScene() {
    G3D::CTextureTextPool::GetInstance()->_ReleaseAllTexture();
    G3D::CDirect3D8Manager::GetInstance()->Release(window_.GetHwnd());
    AF::CAppManager::GetInstance()->UnregisterApp(&app_);
    window_.Destroy();
    std::error_code ec;
    std::filesystem::remove_all(dataHome_, ec);
  }
  TextScene(const TextScene&) = delete;
  TextScene& operator=(const TextScene&) = delete;

  // The message window's settings: 24-pixel Gothic, edged, 40 bytes by 3 lines.
  static void Setup(CStringTexture& text) {
    text.SetFontFace(0);
    text.GetFont().m_Height = 24;
    text.SetPos(100, 520);
  }

  G3D::CD3DDevice* device = nullptr;

 private:
  AF::CWindow window_;
  BenchApp app_{&window_};
  std::filesystem::path dataHome_;
};

void BM_ClearFrame(benchmark::State& state) {
  TextScene scene;
  if (scene.device == nullptr) return state.SkipWithError("no device");
  for (auto _ : state) {
    scene.device->ClearTarget(0xFF000000u);
    scene.device->BeginScene();
    scene.device->EndScene();
  }
}
BENCHMARK(BM_ClearFrame)->Unit(benchmark::kMillisecond);

// arg 0: cold pool (emptied before each layout), 1: warm pool.
void BM_LayoutPage(benchmark::State& state) {
  TextScene scene;
  if (scene.device == nullptr) return state.SkipWithError("no device");
  const bool warm = state.range(0) != 0;
  CStringTexture text;
  TextScene::Setup(text);
  text.SetString(kPage);
  if (text.GetLineNum() != 3 || text.GetCharNum(2) != 20) return state.SkipWithError("page not three full lines");
  G3D::CTextureTextPool* pool = G3D::CTextureTextPool::GetInstance();
  pool->SetKeep(true);  // a released glyph stays in the pool: the warm case finds it
  for (auto _ : state) {
    if (!warm) {
      state.PauseTiming();
      text.Clear();
      pool->_ReleaseAllTexture();
      state.ResumeTiming();
    }
    text.SetString(kPage);
  }
  state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_LayoutPage)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ShownPageFrame(benchmark::State& state) {
  TextScene scene;
  if (scene.device == nullptr) return state.SkipWithError("no device");
  CStringTexture text;
  TextScene::Setup(text);
  text.SetString(kPage);
  text.Show();
  for (auto _ : state) {
    scene.device->ClearTarget(0xFF000000u);
    scene.device->BeginScene();
    text.Update();
    text.Draw();
    scene.device->EndScene();
  }
}
BENCHMARK(BM_ShownPageFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
