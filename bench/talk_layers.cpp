// The talk's picture layers at 1280 x 720 on the software device: a background and three standing characters
// drawn through the picture manager (its Update and Draw), beside the same four textures drawn plainly as the
// reference in one run; then the same scene with one character blurred at 128 and at 255. Targets: the plain
// layers within a quarter of the 16.7 ms frame budget, the blurred scene within half (all row workers;
// ORVANE_RENDER_THREADS=1 gives the single-threaded figure). The effects: a shaking frame of the scene (kind 2,
// every frame a new offset) and a full-screen divide slider of 8 x 8 cells in the middle of its reveal, each
// within a tenth of the budget.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gamebase/texture/texture_pool.h"
#include "talk/image/cg_image_manager.h"
#include "talk/record/config_data.h"
#include "tools/pak/pak_builder.h"
#include "tools/placeholder/placeholder.h"
#include "two_picture_screen.h"

namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

constexpr int kWidth = 1280, kHeight = 720;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr int kCharacters[] = {400, 300, 500};
constexpr int kCharacterX[] = {168, 440, 712};

std::uint32_t Black(int, int) { return 0xFF000000u; }

void WritePicture(const std::filesystem::path& folder, const std::string& line) {
  VaduZiriZOV4er::Tools::PlaceholderPicture picture;
  std::string error;
  if (!VaduZiriZOV4er::Tools::DrawPlaceholder(line, &picture, &error) ||
      !VaduZiriZOV4er::Tools::WritePlaceholder(picture, folder.string(), &error))
    std::fprintf(stderr, "%s\n", error.c_str());
}

// The screen and a manager with the background (layer 100) and three characters shown.
class LayerScene {
 public:
  LayerScene() : folder_(std::filesystem::temp_directory_path() / ("orvane-bench-layers-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    screen_ = std::make_unique<orvane_bench::TwoPictureScreen>(kWidth, kHeight, "OrvaneLayerBench", folder_.c_str(),
                                                                Black, Black);
    WritePicture(folder_, "bg.bmp fill w=1280 h=720 colour=3a6e4a");
    // Characters with a clear surround, as standing pictures have.
    WritePicture(folder_, "ch.bmp frame w=400 h=560 colour=c05070 border=f0e0e0 alpha=255 inset=0");
    WritePicture(folder_, "grid.bmp grid cols=8 rows=8 cw=160 ch=90 colour=6040a0");
    config_.SetScreenSize(kWidth, kHeight);
    config_.SetSetting(GL::Setting::kEffects, 1);
    if (!screen_->Ready()) return;
    manager_ = std::make_unique<GL::CTalkCgImageManager>(&config_, &pool_);
    manager_->CreateCgImage(100, true, "bg.bmp");
    manager_->Show(100);
    for (int i = 0; i < 3; ++i) {
      manager_->CreateCgImage(kCharacters[i], true, "ch.bmp");
      manager_->SetPos(kCharacters[i], static_cast<float>(kCharacterX[i]), 160.0f);
      manager_->Show(kCharacters[i]);
    }
    // The slider alone on a manager of its own, stopped in the middle of its reveal.
    sliders_ = std::make_unique<GL::CTalkCgImageManager>(&config_, &pool_);
    sliders_->CreateCgDivideSliderX(800, true, "grid.bmp", 10, 720, 30, 1, 8, 8);
    sliders_->BeginDivideSliderX(800);
    for (int i = 0; i < 8 * 8 * 10 / 2; ++i) sliders_->Update();
    background_ = pool_.CreateTexture("bg.bmp", false);
    character_ = pool_.CreateTexture("ch.bmp", false);
    ready_ = background_ != nullptr && character_ != nullptr && manager_->GetLayer(kCharacters[2]) != nullptr &&
             sliders_->GetSliderRun(800) == GL::ITalkCgImageManager::LayerRun::kRunning;
  }
  ~LayerScene() {
    pool_.ReleaseTexture(background_);
    pool_.ReleaseTexture(character_);
    manager_.reset();
    sliders_.reset();
    screen_.reset();
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  LayerScene(const LayerScene&) = delete;
  LayerScene& operator=(const LayerScene&) = delete;

  bool Ready() const { return ready_; }
  G3D::CD3DDevice* Device() { return screen_->Device(); }
  GL::CTalkCgImageManager& Manager() { return *manager_; }
  GL::CTalkCgImageManager& Sliders() { return *sliders_; }
  void DrawPlain() {
    background_->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
    for (int x : kCharacterX) character_->Draw(static_cast<float>(x), 160.0f, 0xFFFFFFFFu);
  }

 private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
  std::unique_ptr<orvane_bench::TwoPictureScreen> screen_;
  GL::CConfigData config_;
  VaduZiriZOV4er::GameBase::CTexturePool pool_;
  std::unique_ptr<GL::CTalkCgImageManager> manager_;
  std::unique_ptr<GL::CTalkCgImageManager> sliders_;
  G3D::ITexture* background_ = nullptr;
  G3D::ITexture* character_ = nullptr;
  bool ready_ = false;
};

LayerScene& TheScene() {
  static LayerScene scene;
  return scene;
}

template <class Draw>
void Frame(LayerScene& scene, Draw draw) {
  scene.Device()->ClearTarget(0xFF000000u);
  scene.Device()->BeginScene();
  draw();
  scene.Device()->EndScene();
}

// Frames of the scene's manager: its update, then its layers drawn.
void MeasureManagerFrames(benchmark::State& state, LayerScene& scene) {
  GL::CTalkCgImageManager& manager = scene.Manager();
  orvane_bench::MeasureFrames(
      state,
      [&] {
        manager.Update();
        Frame(scene, [&] { manager.Draw(); });
      },
      kFrameBudgetMs);
}

// The reference: the four textures drawn plainly.
void BM_PlainTextures(benchmark::State& state) {
  LayerScene& scene = TheScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no pictures");
  orvane_bench::MeasureFrames(state, [&] { Frame(scene, [&] { scene.DrawPlain(); }); }, kFrameBudgetMs);
}
BENCHMARK(BM_PlainTextures)->Unit(benchmark::kMillisecond);

// The manager's frame; the argument is the blur of the third character (0 plain).
void BM_ManagerLayers(benchmark::State& state) {
  LayerScene& scene = TheScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no pictures");
  GL::CTalkCgImageManager& manager = scene.Manager();
  manager.SetBlur(kCharacters[2], static_cast<int>(state.range(0)));
  MeasureManagerFrames(state, scene);
  manager.SetBlur(kCharacters[2], 0);
}
BENCHMARK(BM_ManagerLayers)->Arg(0)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);

// The scene shaking sideways (kind 2 at power 20): every frame the manager's update hands out a new offset, so
// every layer lands somewhere else.
void BM_ShakingLayers(benchmark::State& state) {
  LayerScene& scene = TheScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no pictures");
  GL::CTalkCgImageManager& manager = scene.Manager();
  manager.BeginShakePower(2, 20);
  MeasureManagerFrames(state, scene);
  manager.EndShake(false);
}
BENCHMARK(BM_ShakingLayers)->Unit(benchmark::kMillisecond);

// A 1280 x 720 divide slider of 8 x 8 cells in the middle of its reveal: 64 cells drawn at their own offsets.
void BM_DivideSliderMidReveal(benchmark::State& state) {
  LayerScene& scene = TheScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no pictures");
  GL::CTalkCgImageManager& sliders = scene.Sliders();
  orvane_bench::MeasureFrames(state, [&] { Frame(scene, [&] { sliders.Draw(); }); }, kFrameBudgetMs);
}
BENCHMARK(BM_DivideSliderMidReveal)->Unit(benchmark::kMillisecond);

// ---- frames while pictures load ---------------------------------------------------------------------------

constexpr int kLoadPictures = 4;

// Full-screen pictures in a directory pak ("load.pak", entries "load\\p<n>.bmp"): 24-bit BMPs of noise over a
// gradient, which neither compress nor decode as cheaply as flat placeholders. Written once, into the scene's
// folder (the current folder).
std::vector<std::string> LoadPictures() {
  static std::vector<std::string> names;
  if (!names.empty()) return names;
  std::vector<VaduZiriZOV4er::Tools::PakEntry> entries;
  std::mt19937 random(7);
  const std::uint32_t pitch = (kWidth * 3u + 3u) & ~3u;
  for (int n = 0; n < kLoadPictures; ++n) {
    std::string bmp(54u + pitch * kHeight, '\0');
    const auto put = [&bmp](std::size_t at, std::uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<char>(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, static_cast<std::uint32_t>(bmp.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, kWidth, 4);
    put(22, kHeight, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth * 3; ++x)
        bmp[54 + y * pitch + x] = static_cast<char>((x / 5 + y / 3 + n * 40 + static_cast<int>(random() % 24)) & 0xFF);
    }
    entries.push_back({"p" + std::to_string(n) + ".bmp", bmp});
    names.push_back("load\\p" + std::to_string(n) + ".bmp");
  }
  std::vector<std::uint8_t> pak;
  std::string error;
  if (!VaduZiriZOV4er::Tools::BuildDirectoryPak(entries, &pak, &error) ||
      !VaduZiriZOV4er::Tools::WriteFileBytes("load.pak", pak, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    names.clear();
  }
  return names;
}

// The manager's frame (the scene's four layers) while full-screen pictures load from the pak, with the longest
// frame beside the mean. Argument 0: nothing loads (the reference); 1: the loader thread builds one picture
// after another (each built task is cleared and the next one queued, so every build reads, decodes and uploads
// a picture); 2: the game thread creates a layer of a picture each frame, what a frame costs that has to wait
// for a whole build.
void BM_FramesWhileLoading(benchmark::State& state) {
  LayerScene& scene = TheScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no pictures");
  const std::vector<std::string> pictures = LoadPictures();
  if (pictures.empty()) return state.SkipWithError("no pak of pictures");
  GL::CTalkCgImageManager& manager = scene.Manager();
  const int mode = static_cast<int>(state.range(0));
  if (mode == 1 && !manager.IsLoaderStarted()) return state.SkipWithError("no loader thread");
  const std::uint32_t builtBefore = manager.GetLoaderCounts().built;
  std::uint32_t lastBuilt = builtBefore;
  int next = 0;
  double totalMs = 0.0;
  double longestMs = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (mode == 1) {
      const std::uint32_t built = manager.GetLoaderCounts().built;
      if (built != lastBuilt) manager.ClearPreloads();  // freed here, so its next build loads it again
      lastBuilt = built;
      if (manager.GetPreloadCount() == 0) manager.PreloadCgImage(pictures[next++ % kLoadPictures]);
    } else if (mode == 2) {
      manager.CreateCgImage(50, true, pictures[next++ % kLoadPictures]);
      manager.DeleteLayer(50, true);
    }
    manager.Update();
    Frame(scene, [&] { manager.Draw(); });
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    totalMs += ms;
    longestMs = std::max(longestMs, ms);
  }
  manager.ClearPreloads();
  const double mean = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0.0;
  state.counters["ms"] = mean;
  state.counters["longest_ms"] = longestMs;
  state.counters["longest_budget%"] = longestMs / kFrameBudgetMs * 100.0;
  if (mode == 1) state.counters["built"] = manager.GetLoaderCounts().built - builtBefore;
}
BENCHMARK(BM_FramesWhileLoading)->Arg(0)->Arg(1)->Arg(2)->Iterations(300)->Unit(benchmark::kMillisecond);

// ---- overlays: noise, scrolling, sand and rain ------------------------------------------------------------
// One frame (the manager's update and draw) of each overlay alone at 1280 x 720: the noise, a scrolling band,
// a full sand field (limit 3000), a full rain shower (limit 3000) and a burst of streaks (limit 600), beside the
// reference of one translucent full-screen picture drawn plainly. Target: each within a tenth of the frame
// budget with all row workers.

class OverlayScene {
 public:
  explicit OverlayScene(LayerScene& scene) {
    const std::filesystem::path folder = std::filesystem::current_path();  // the layer scene's folder
    for (const char* sub : {"sys", "parts", "bg"}) std::filesystem::create_directories(folder / sub);
    for (const char* line :
         {"sys/noise2_small.bmp noise w=1280 h=720 alpha=56 seed=1", "sys/rain.bmp streak w=404 h=24 colour=dce6ff y=3 thickness=5",
          "parts/0_000_000.bmp dot w=64 h=64 colour=e8d4a0 radius=2", "parts/0_000_001.bmp dot w=64 h=64 colour=d8c090 radius=3",
          "parts/0_000_002.bmp dot w=64 h=64 colour=c8a878 radius=4", "bg/scroll_x.bmp grid cols=8 rows=1 cw=160 ch=120 colour=208060"})
      WritePicture(folder, line);
    config_.SetScreenSize(kWidth, kHeight);
    config_.SetSetting(GL::Setting::kEffects, 1);
    if (!scene.Ready()) return;
    for (int kind = 0; kind < kKinds; ++kind) {
      auto& m = managers_[kind] = std::make_unique<GL::CTalkCgImageManager>(&config_, &pool_);
      switch (kind) {
        case 0: m->CreateCgNoise(10000, true, kWidth, kHeight); break;
        case 1:
          m->CreateCgScrollX(500, true, "bg\\scroll_x.bmp", 4.0f);
          m->SetBright(500, 255);
          break;
        case 2: m->CreateCgSand(9998, true, 160, 0, 3000); break;
        case 3: m->CreateCgRain(9997, true, 400, 48, 3000); break;
        default: m->CreateCgRainEx(9996, true, 300, 0, 600, 640, 360); break;
      }
      ready_ = ready_ && m->LastCreateSucceeded();
    }
    reference_ = pool_.CreateTexture("sys\\noise2_small.bmp", false);
    ready_ = ready_ && reference_ != nullptr;
  }
  ~OverlayScene() {
    pool_.ReleaseTexture(reference_);
    for (auto& m : managers_) m.reset();
  }
  OverlayScene(const OverlayScene&) = delete;
  OverlayScene& operator=(const OverlayScene&) = delete;

  static constexpr int kKinds = 5;
  bool Ready() const { return ready_; }
  GL::CTalkCgImageManager& Manager(int kind) { return *managers_[kind]; }
  G3D::ITexture& Reference() { return *reference_; }

 private:
  GL::CConfigData config_;
  VaduZiriZOV4er::GameBase::CTexturePool pool_;
  std::unique_ptr<GL::CTalkCgImageManager> managers_[kKinds];
  G3D::ITexture* reference_ = nullptr;
  bool ready_ = true;
};

OverlayScene& TheOverlays() {
  static OverlayScene overlays(TheScene());
  return overlays;
}

// The reference: one translucent full-screen picture.
void BM_OverlayReference(benchmark::State& state) {
  OverlayScene& overlays = TheOverlays();
  if (!overlays.Ready()) return state.SkipWithError("no device or no pictures");
  orvane_bench::MeasureFrames(
      state, [&] { Frame(TheScene(), [&] { overlays.Reference().Draw(0.0f, 0.0f, 0xFFFFFFFFu); }); }, kFrameBudgetMs);
}
BENCHMARK(BM_OverlayReference)->Unit(benchmark::kMillisecond);

// Argument: 0 noise, 1 scrolling band, 2 sand, 3 rain, 4 burst.
void BM_Overlay(benchmark::State& state) {
  OverlayScene& overlays = TheOverlays();
  if (!overlays.Ready()) return state.SkipWithError("no device or no pictures");
  GL::CTalkCgImageManager& manager = overlays.Manager(static_cast<int>(state.range(0)));
  orvane_bench::MeasureFrames(
      state,
      [&] {
        manager.Update();
        Frame(TheScene(), [&] { manager.Draw(); });
      },
      kFrameBudgetMs);
}
BENCHMARK(BM_Overlay)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
