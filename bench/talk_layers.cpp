// The talk's picture layers at 1280 x 720 on the software device: a background and three standing characters
// drawn through the picture manager (its Update and Draw), beside the same four textures drawn plainly as the
// reference in one run; then the same scene with one character blurred at 128 and at 255 (a still blur, which the
// layer keeps, and one changing every frame, which it makes afresh). Targets: the plain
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
#include <thread>
#include <vector>

#include "gamebase/texture/texture_pool.h"
#include "talk/image/cg_image_zangeki.h"
#include "platform/testing.h"
#include "talk/image/cg_image_anime.h"
#include "talk/image/cg_image_aura.h"
#include "talk/image/cg_image_manager.h"
#include "talk/image/cg_image_particle.h"
#include "talk/image/cg_image_overlay.h"
#include "talk/image/cg_image_rain.h"
#include "talk/record/config_data.h"
#include "tools/pak/pak_builder.h"
#include "tools/placeholder/placeholder.h"
#include "talk/image/cg_image_movie.h"
#include "tools/moviegen/movie_gen.h"
#include "graphics3d/texture/d3d_texture.h"
#include "graphics3d/texture/quad_batch.h"
#include "pak_pictures.h"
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

// The blurred character's strength changing every frame (the argument and one more in turn), so the layer
// blurs afresh every frame instead of drawing the blur it kept.
void BM_ManagerLayersBlurChanging(benchmark::State& state) {
  LayerScene& scene = TheScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no pictures");
  GL::CTalkCgImageManager& manager = scene.Manager();
  int frame = 0;
  orvane_bench::MeasureFrames(
      state,
      [&] {
        manager.SetBlur(kCharacters[2], static_cast<int>(state.range(0)) - (++frame & 1));
        manager.Update();
        Frame(scene, [&] { manager.Draw(); });
      },
      kFrameBudgetMs);
  manager.SetBlur(kCharacters[2], 0);
}
BENCHMARK(BM_ManagerLayersBlurChanging)->Arg(128)->Arg(255)->Unit(benchmark::kMillisecond);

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

// Full-screen pictures in a directory pak ("load.pak", entries "load\\p<n>.bmp"), written once into the scene's
// folder (the current folder).
std::vector<std::string> LoadPictures() {
  static std::vector<std::string> names;
  if (names.empty()) names = orvane_bench::WritePakPictures("load", kLoadPictures, kWidth, kHeight);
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


// ---- the frame animation's cross-fade --------------------------------------------------------------------------
// A 400 x 600 animation of two frames at 1280 x 720 in the middle of its cross-fade (opaque frames standing texel
// for pixel: the previous frame drawn, the new one laid over it straight from its texture at the fade's alpha),
// beside the plain draw of its two frames as the reference. Target: within three times the plain draw.
struct CrossFadeAnime {
  CrossFadeAnime() {
    if (!TheScene().Ready()) return;
    WritePicture(std::filesystem::current_path(), "anime.bmp strip cw=400 ch=600 colours=d02020|2040d0");
    config.SetScreenSize(kWidth, kHeight);
    config.SetSetting(GL::Setting::kEffects, 1);
    anime.config = &config;
    if (!anime.Create("anime.bmp", 2, true)) return;
    anime.SetFrameSpeed(-60);
    anime.SetPos(440, 60);
    anime.Show();
    for (int i = 0; i < 30; ++i) anime.Update();  // half way into the fade
    ready = true;
  }
  GL::CConfigData config;
  GL::CTalkCgImageAnime anime;
  bool ready = false;
};

CrossFadeAnime& TheCrossFade() {
  static CrossFadeAnime anime;
  return anime;
}

void BM_AnimeFramesPlain(benchmark::State& state) {
  CrossFadeAnime& a = TheCrossFade();
  if (!a.ready) return state.SkipWithError("no device or no animation");
  orvane_bench::MeasureFrames(state, [&] {
    Frame(TheScene(), [&] {
      for (int i = 0; i < 2; ++i) a.anime.GetFrame(i)->GetTexture()->Draw(440.0f, 60.0f, 0xFFFFFFFFu);
    });
  }, kFrameBudgetMs);
}
BENCHMARK(BM_AnimeFramesPlain)->Unit(benchmark::kMillisecond);

void BM_AnimeCrossFade(benchmark::State& state) {
  CrossFadeAnime& a = TheCrossFade();
  if (!a.ready) return state.SkipWithError("no device or no animation");
  orvane_bench::MeasureFrames(state, [&] { Frame(TheScene(), [&] { a.anime.Draw(); }); }, kFrameBudgetMs);
}
BENCHMARK(BM_AnimeCrossFade)->Unit(benchmark::kMillisecond);
// ---- aura and particle layers -----------------------------------------------------------------------------

// An aura layer of the sample's character (320 x 480, its outline and the sample's two glow bands, 280 x 200 and
// 380 x 140) and a steady kind-5 emitter of 16-pixel sprites at amount 5000 (the live and drawn counts are
// reported), each on a manager of its own over the scene's device. The references: the same
// band textures drawn added four times without regenerating them, and as many sprites drawn added at fixed
// places without the emitter.
class EffectLayers {
 public:
  explicit EffectLayers(LayerScene& scene) {
    WritePicture(std::filesystem::current_path(), "aura.bmp figure w=320 h=480 colour=b06090");
    WritePicture(std::filesystem::current_path(), "aura_ol.bmp outline w=320 h=480 colour=ffe0a0 width=3");
    WritePicture(std::filesystem::current_path(), "spark.bmp sprite w=16 h=16 colour=ffe080 shape=spark");
    std::FILE* glow = std::fopen("aura.txt", "wb");
    if (glow != nullptr) {
      std::fputs("aura\n#aura_pos\n200 20 300\n140 -30 350\n##\n", glow);
      std::fclose(glow);
    }
    config_.SetScreenSize(kWidth, kHeight);
    config_.SetSetting(GL::Setting::kEffects, 1);
    if (scene.Device() == nullptr) return;
    aura_ = std::make_unique<GL::CTalkCgImageManager>(&config_, &pool_);
    aura_->CreateCgAura(30, true, "aura.bmp", 0);
    aura_->SetPos(30, 480.0f, 240.0f);
    aura_->Show(30);
    particles_ = std::make_unique<GL::CTalkCgImageManager>(&config_, &pool_);
    GL::ParticleInitializeInfo info;
    info.file[0] = "spark.bmp";
    info.param1 = 1.5f;   // speed
    info.param2 = 0.3f;   // wobble
    info.param3 = 40;     // heading
    info.param5 = 5000;   // amount
    particles_->CreateCgParticle1(1000, true, 5, info);
    sprite_.LoadFromFile("spark.bmp", 21, 1, false);
    auto* layer = dynamic_cast<GL::CTalkCgImageAura*>(aura_->GetLayerTask(30));
    ready_ = layer != nullptr && layer->GetGlow().GetBands().size() == 2 && particles_->GetLayerTask(1000) != nullptr &&
             sprite_.IsCreated();
  }
  bool Ready() const { return ready_; }
  GL::CTalkCgImageManager& Aura() { return *aura_; }
  GL::CTalkCgImageManager& Particles() { return *particles_; }
  GL::CAura& Glow() { return dynamic_cast<GL::CTalkCgImageAura*>(aura_->GetLayerTask(30))->GetGlow(); }
  GL::CParticleBase& Emitter() {
    return *dynamic_cast<GL::CTalkCgImageParticle1*>(particles_->GetLayerTask(1000))->GetEmitter();
  }
  G3D::CTextureMulti& Sprite() { return sprite_; }

 private:
  GL::CConfigData config_;
  VaduZiriZOV4er::GameBase::CTexturePool pool_;
  std::unique_ptr<GL::CTalkCgImageManager> aura_;
  std::unique_ptr<GL::CTalkCgImageManager> particles_;
  G3D::CTextureMulti sprite_;
  bool ready_ = false;
};

EffectLayers& TheEffects() {
  static EffectLayers effects(TheScene());
  return effects;
}

// The aura layer's frame. Argument 0: frames as the game runs them (the bands regenerate every other frame);
// 1: only the frames that regenerate are timed (the frames between them run untimed); 2: the reference, the
// band textures drawn added four times each, as the glow draws them, without the layer.
void BM_AuraLayer(benchmark::State& state) {
  LayerScene& scene = TheScene();
  EffectLayers& effects = TheEffects();
  if (!scene.Ready() || !effects.Ready()) return state.SkipWithError("no device or no pictures");
  GL::CTalkCgImageManager& manager = effects.Aura();
  GL::CAura& glow = effects.Glow();
  const int mode = static_cast<int>(state.range(0));
  const auto frame = [&] {
    manager.Update();
    Frame(scene, [&] { manager.Draw(); });
  };
  double totalMs = 0.0;
  for (auto _ : state) {
    if (mode == 1 && glow.IsRegenerating()) {  // the next frame would not regenerate: run it untimed
      state.PauseTiming();
      frame();
      state.ResumeTiming();
    }
    const auto start = std::chrono::steady_clock::now();
    if (mode == 2) {
      Frame(scene, [&] {
        for (const GL::CAura::Band& band : glow.GetBands()) {
          const G3D::RectF dst{480.0f + band.xStart, 240.0f, 480.0f + band.xEnd, 240.0f + band.height - 2};
          const G3D::RectF src{0.0f, 0.0f, static_cast<float>(band.width), static_cast<float>(band.height - 2)};
          for (int i = 0; i < 4; ++i) glow.GetBandTexture(band.texture)->DrawAddStretch(dst, src, 0xFFFFFFFFu);
        }
      });
    } else {
      frame();
    }
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const double ms = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0.0;
  state.counters["ms"] = ms;
  state.counters["budget%"] = ms / kFrameBudgetMs * 100.0;
}
BENCHMARK(BM_AuraLayer)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A steady kind-5 emitter's frame (its step and its sprites); argument 1: the reference, as many sprites as the
// emitter drew last, drawn added at fixed places on the screen without the emitter; 2: the emitter's frame with
// its sprites drawn one by one, each its own draw (the reference for its one list).
void BM_ParticleLayer(benchmark::State& state) {
  LayerScene& scene = TheScene();
  EffectLayers& effects = TheEffects();
  if (!scene.Ready() || !effects.Ready()) return state.SkipWithError("no device or no pictures");
  GL::CTalkCgImageManager& manager = effects.Particles();
  GL::CParticleBase& emitter = effects.Emitter();
  manager.Update();
  Frame(scene, [&] { manager.Draw(); });
  const std::size_t drawn = emitter.GetDrawnCount();
  if (state.range(0) == 1) {
    G3D::CTextureMulti& sprite = effects.Sprite();
    orvane_bench::MeasureFrames(
        state,
        [&] {
          Frame(scene, [&] {
            for (std::size_t i = 0; i < drawn; ++i)
              sprite.DrawAdd(static_cast<float>((i * 37) % (kWidth - 16)), static_cast<float>((i * 53) % (kHeight - 16)),
                             0xFFC0C0C0u);
          });
        },
        kFrameBudgetMs);
  } else {
    G3D::CQuadBatch::SetOneByOne(state.range(0) == 2);
    orvane_bench::MeasureFrames(
        state,
        [&] {
          manager.Update();
          Frame(scene, [&] { manager.Draw(); });
        },
        kFrameBudgetMs);
    G3D::CQuadBatch::SetOneByOne(false);
  }
  state.counters["live"] = static_cast<double>(emitter.GetParticles().size());
  state.counters["drawn"] = static_cast<double>(drawn);
}
BENCHMARK(BM_ParticleLayer)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
// ---- a playing movie ------------------------------------------------------------------------------------

// A 640 x 360 movie playing on the movie layer (104, looping, drawn fitted to 1280 x 720 with linear filtering)
// beside the same fitted draw of a still 640 x 360 texture, the reference. Target: the movie's frame (the
// layer's update and draw while the graph delivers new pictures) at most a quarter slower than the still draw.
class MovieLayerScene {
 public:
  explicit MovieLayerScene(LayerScene& scene) : scene_(scene) {
    VaduZiriZOV4er::Tools::MovieSpec spec;
    spec.width = 640;
    spec.height = 360;
    spec.framesPerSecond = 30;
    spec.seconds = 20.0;
    spec.toneHz = 0;
    spec.colours = {0xC02020, 0x20A040, 0x2040C0, 0xE0E0E0};
    const std::string error = VaduZiriZOV4er::Tools::MakeMovie("movie.wmv", spec);
    if (!error.empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return;
    }
    config_.SetScreenSize(kWidth, kHeight);
    config_.SetSetting(GL::Setting::kMovie, 1);  // movies on: a layer made while they are off has no graph
    manager_ = std::make_unique<GL::CTalkCgImageManager>(&config_, nullptr);
    if (!manager_->CreateCgMovie(104, true, "movie.wmv", 1)) return;
    manager_->BeginShow(104);
    still_ = std::make_unique<G3D::CD3DTexture>();
    if (!still_->Create(640, 360, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, false)) return;
    still_->FillRect(0xFF20A040u, RECT{0, 0, 640, 360});
    // Until the first picture has arrived.
    for (int i = 0; i < 500 && !HasPicture(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ready_ = HasPicture();
  }
  bool Ready() const { return ready_; }
  GL::CTalkCgImageManager& Manager() { return *manager_; }
  void DrawStill() {
    G3D::CD3DDevice* device = scene_.Device();
    device->SetTextureFilter(0, 2, 2);
    VaduZiriZOV4er::Base::Math::Matrix4x4 scale;
    VaduZiriZOV4er::Base::Math::MatrixScaling(scale, 2.0f, 2.0f, 1.0f);
    still_->DrawMatrixAt(scale, 0.0f, 0.0f, 0xFFFFFFFFu);
    device->SetTextureFilter(0, 1, 1);
  }

 private:
  bool HasPicture() {
    auto* layer = dynamic_cast<GL::CTalkCgImageMovie*>(manager_->GetLayerTask(104));
    int width = 0, height = 0;
    return layer != nullptr && layer->GetMovie().GetVideoSize(&width, &height) && width == 640;
  }
  LayerScene& scene_;
  GL::CConfigData config_;
  std::unique_ptr<GL::CTalkCgImageManager> manager_;
  std::unique_ptr<G3D::CD3DTexture> still_;
  bool ready_ = false;
};

MovieLayerScene* TheMovieScene() {
  LayerScene& scene = TheScene();
  if (!scene.Ready()) return nullptr;
  static MovieLayerScene movie(scene);
  return movie.Ready() ? &movie : nullptr;
}

void BM_StillTextureFitted(benchmark::State& state) {
  MovieLayerScene* movie = TheMovieScene();
  if (movie == nullptr) return state.SkipWithError("no device or no movie");
  orvane_bench::MeasureFrames(state, [&] { Frame(TheScene(), [&] { movie->DrawStill(); }); }, kFrameBudgetMs);
}
BENCHMARK(BM_StillTextureFitted)->Unit(benchmark::kMillisecond);

void BM_PlayingMovieFitted(benchmark::State& state) {
  MovieLayerScene* movie = TheMovieScene();
  if (movie == nullptr) return state.SkipWithError("no device or no movie");
  GL::CTalkCgImageManager& manager = movie->Manager();
  orvane_bench::MeasureFrames(
      state,
      [&] {
        manager.Update();
        Frame(TheScene(), [&] { manager.Draw(); });
      },
      kFrameBudgetMs);
}
BENCHMARK(BM_PlayingMovieFitted)->Unit(benchmark::kMillisecond);

// ---- eye characters and a body animation --------------------------------------------------------------------
// Three eye characters (a 400 x 560 picture and a 120 x 40 eye cell over it, blinking every few frames) made by
// the manager's eye creator over the background, and one body animation (its 200 x 120 rectangle replaced by
// frame pictures at 10 a second, on a clock of 17 ms a frame) drawn after them; beside them the same pictures
// drawn plainly as the reference. Target: within a tenth of the frame budget with all row workers.
class EyeBodyScene {
 public:
  static constexpr int kEyeLayers[] = {400, 300, 500};
  static constexpr const char* kBody = "sys_2\\bodyA_x1ch_sit000_a.bmp";

  // Draws on the layer scene's device (one screen for the whole program).
  explicit EyeBodyScene(LayerScene& screen)
      : screen_(screen), folder_(std::filesystem::temp_directory_path() / ("orvane-bench-eyes-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_ / "sys_2" / "01ch_si");
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    WritePicture(folder_, "bg.bmp fill w=1280 h=720 colour=3a6e4a");
    WritePicture(folder_, "ch.bmp face w=400 h=560 colour=8050b0 skin=f0d0b8 ex=140 ey=100 ew=120 eh=40");
    WritePicture(folder_, "eyes.bmp eyes cols=4 rows=1 cw=120 ch=40 colour=f0d0b8");
    WritePicture(folder_, std::string(kBody) + " face w=400 h=560 colour=306080 skin=e8c8b0 ex=140 ey=100 ew=120 eh=40");
    for (int n = 0; n < 6; ++n)
      WritePicture(folder_, "sys_2\\01ch_si\\t_01ch_sit00" + std::to_string(n) +
                                "_a.bmp sheet cols=1 rows=1 cw=200 ch=120 colour=a04040 labels=F" + std::to_string(n));
    std::FILE* text = std::fopen("eye.txt", "wb");
    if (text != nullptr) {
      std::fputs("#eye_anime_sc\n#base ch.bmp\n#eye eyes.bmp 4 1 140 100\n#blank 2 6\n#anime\n1 0 1\n2 0 2\n1 0 1\n"
                 "0 0 1\n##\n#anime\n3 0 4\n0 0 1\n##\n", text);
      std::fclose(text);
    }
    text = std::fopen("sys_2/anime_control.txt", "wb");
    if (text != nullptr) {
      std::fputs("#t_01ch_sit000_a.bmp 6 10 200 120 100 300\n#end\n", text);
      std::fclose(text);
    }
    config_.SetScreenSize(kWidth, kHeight);
    config_.SetSetting(GL::Setting::kEffects, 1);
    if (!screen_.Ready()) return;
    ::platform::testing::SetClock([this] { return clock_; });
    manager_ = std::make_unique<GL::CTalkCgImageManager>(&config_, &pool_);
    manager_->CreateCgImage(100, true, "bg.bmp");
    manager_->Show(100);
    for (int i = 0; i < 3; ++i) {
      manager_->CreateCgEye(kEyeLayers[i], "eye.txt");
      manager_->SetPos(kEyeLayers[i], static_cast<float>(kCharacterX[i]), 130.0f);
    }
    body_ = std::make_unique<GL::CTalkCgImageBoobAnime>(&pool_);
    body_->config = &config_;
    background_ = pool_.CreateTexture("bg.bmp", false);
    character_ = pool_.CreateTexture("ch.bmp", false);
    eyes_ = pool_.CreateTexture("eyes.bmp", false);
    frame_ = pool_.CreateTexture("sys_2\\01ch_si\\t_01ch_sit000_a.bmp", false);
    ready_ = background_ != nullptr && character_ != nullptr && eyes_ != nullptr && frame_ != nullptr &&
             manager_->GetLayer(kEyeLayers[2]) != nullptr && _StartBody();
  }
  ~EyeBodyScene() {
    for (G3D::ITexture* texture : {background_, character_, eyes_, frame_}) pool_.ReleaseTexture(texture);
    body_.reset();
    manager_.reset();
    ::platform::testing::SetClock(nullptr);
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  EyeBodyScene(const EyeBodyScene&) = delete;
  EyeBodyScene& operator=(const EyeBodyScene&) = delete;

  bool Ready() const { return ready_; }
  // One frame: the clock moves on 17 ms, the layers update and draw; a body animation that ended starts again.
  void LayerFrame() {
    clock_ += 17;
    manager_->Update();
    body_->Update();
    if (!body_->IsAnimating()) _StartBody();
    Draw([&] {
      manager_->Draw();
      body_->Draw();
    });
  }
  void PlainFrame() {
    Draw([&] {
      background_->Draw(0.0f, 0.0f, 0xFFFFFFFFu);
      const G3D::RectF cell{120.0f, 0.0f, 240.0f, 40.0f};
      for (int x : kCharacterX) {
        character_->Draw(static_cast<float>(x), 130.0f, 0xFFFFFFFFu);
        eyes_->DrawRect(static_cast<float>(x + 140), 230.0f, cell, 0xFFFFFFFFu);
      }
      character_->Draw(840.0f, 130.0f, 0xFFFFFFFFu);
      frame_->Draw(940.0f, 430.0f, 0xFFFFFFFFu);
    });
  }

 private:
  template <class Draws>
  void Draw(Draws draws) {
    screen_.Device()->ClearTarget(0xFF000000u);
    screen_.Device()->BeginScene();
    draws();
    screen_.Device()->EndScene();
  }
  bool _StartBody() {
    if (!body_->Load(kBody, true)) return false;
    body_->SetPos(840, 130);
    body_->Show();
    clock_ += 501;  // past the start delay at the next update
    return body_->IsAnimating();
  }

  LayerScene& screen_;
  std::filesystem::path folder_;
  std::filesystem::path previous_;
  GL::CConfigData config_;
  VaduZiriZOV4er::GameBase::CTexturePool pool_;
  std::unique_ptr<GL::CTalkCgImageManager> manager_;
  std::unique_ptr<GL::CTalkCgImageBoobAnime> body_;
  G3D::ITexture* background_ = nullptr;
  G3D::ITexture* character_ = nullptr;
  G3D::ITexture* eyes_ = nullptr;
  G3D::ITexture* frame_ = nullptr;
  std::uint32_t clock_ = 1000;
  bool ready_ = false;
};

EyeBodyScene& TheEyeBodyScene() {
  static EyeBodyScene scene(TheScene());
  return scene;
}

// The reference: the background, the three characters with an eye cell each and the body picture with its
// frame, drawn plainly.
void BM_EyeBodyPlain(benchmark::State& state) {
  EyeBodyScene& scene = TheEyeBodyScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no pictures");
  orvane_bench::MeasureFrames(state, [&] { scene.PlainFrame(); }, kFrameBudgetMs);
}
BENCHMARK(BM_EyeBodyPlain)->Unit(benchmark::kMillisecond);

void BM_EyeBodyLayers(benchmark::State& state) {
  EyeBodyScene& scene = TheEyeBodyScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no pictures");
  orvane_bench::MeasureFrames(state, [&] { scene.LayerFrame(); }, kFrameBudgetMs);
}
BENCHMARK(BM_EyeBodyLayers)->Unit(benchmark::kMillisecond);


// ---- the strike effect -------------------------------------------------------------------------------------
// Its heaviest frames at 1280 x 720: variant 0's final zoom over white (S4 at 15 of its 30 zoom steps) with three
// spark bursts, and variant 3's wipe half done over black; each beside the same draws made plainly with the
// effect's own pictures (white or black rectangle, the stretched picture, the additive sparks). Target: each
// within a tenth of the 16.7 ms budget with all row workers; ORVANE_RENDER_THREADS=1 gives the single-threaded
// figure.

// The strike's pictures in the scene's folder, and two effects held at their heavy frames.
class StrikeFrames {
 public:
  explicit StrikeFrames(LayerScene& scene) : scene_(scene) {
    std::filesystem::create_directories("zan");
    std::filesystem::create_directories("zanobj");
    const std::filesystem::path here = std::filesystem::current_path();
    WritePicture(here, "zanobj/zan003-000.bmp slash w=800 h=600 colour=ffffff dir=right ground=204080");
    WritePicture(here, "zanobj/zan007-000.bmp slash w=800 h=600 colour=c0c0ff dir=down");
    WritePicture(here, "zanobj/zan006-000.bmp spark w=128 h=128 colour=ffe080");
    WritePicture(here, "zanobj/zan006-001.bmp spark w=96 h=96 colour=80c0ff");
    config_.SetScreenSize(kWidth, kHeight);
    const auto silent = [] { return std::make_unique<VaduZiriZOV4er::Base::Sound::CSoundEx>(); };
    zoom_ = std::make_unique<GL::CZangeki1>(&config_, silent);
    zoom_->Start(0, 0);
    while (zoom_->GetStep() != 17 && !zoom_->IsFinished()) zoom_->Update();
    for (int i = 0; i < 14; ++i) zoom_->Update();
    for (int i = 0; i < 3; ++i) zoom_->GetSpark()->Burst(200 + 250 * i, 150 + 150 * i);
    wipe_ = std::make_unique<GL::CZangeki4>(&config_, silent);
    wipe_->Start(0, 0);
    for (int i = 0; i < 5; ++i) wipe_->Update();
    slash_.LoadFromFile("zanobj\\zan007-000.bmp", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
    zoomPicture_.LoadFromFile("zanobj\\zan003-000.bmp", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
    spark_.LoadFromFile("zanobj\\zan006-000.bmp", D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, false);
    ready_ = zoom_->GetStep() == 17 && wipe_->GetStep() == 2 && slash_.IsCreated() && zoomPicture_.IsCreated() &&
             spark_.IsCreated() && zoom_->GetSpark()->GetBursts().size() == 3;
  }
  bool Ready() const { return ready_; }
  void DrawZoom() { zoom_->Draw(); }
  void DrawWipe() { wipe_->Draw(); }
  // The same draws as the effect's, plainly.
  void DrawZoomPlain() {
    G3D::DrawColorRect(scene_.Device(), 0xFFFFFFFFu, 0.0f, 0.0f, 800.0f, 600.0f);
    const RECT d = zoom_->GetSprite(4).GetDestRect();
    zoomPicture_.DrawStretch(G3D::RectF{float(d.left), float(d.top), float(d.right), float(d.bottom)},
                             G3D::RectF{0.0f, 0.0f, 800.0f, 600.0f}, 0x80FFFFFFu);
    for (const auto& b : zoom_->GetSpark()->GetBursts())
      spark_.DrawAddStretch(G3D::RectF{float(b.rect.left), float(b.rect.top), float(b.rect.right), float(b.rect.bottom)},
                            G3D::RectF{0.0f, 0.0f, 128.0f, 128.0f}, 0xFFFFFFFFu);
  }
  void DrawWipePlain() {
    G3D::DrawColorRect(scene_.Device(), 0xFF000000u, 0.0f, 0.0f, 800.0f, 600.0f);
    slash_.DrawStretch(G3D::RectF{0.0f, 0.0f, 800.0f, 300.0f}, G3D::RectF{0.0f, 0.0f, 800.0f, 300.0f}, 0xFFFFFFFFu);
  }

 private:
  LayerScene& scene_;
  GL::CConfigData config_;
  std::unique_ptr<GL::CZangekiBase> zoom_;
  std::unique_ptr<GL::CZangekiBase> wipe_;
  G3D::CTextureMulti slash_;
  G3D::CTextureMulti zoomPicture_;
  G3D::CTextureMulti spark_;
  bool ready_ = false;
};

StrikeFrames& TheStrike() {
  static StrikeFrames strike(TheScene());
  return strike;
}

// Arg 0: the effect's frame; 1: the plain reference.
template <void (StrikeFrames::*Effect)(), void (StrikeFrames::*Plain)()>
void BM_Strike(benchmark::State& state) {
  LayerScene& scene = TheScene();
  if (!scene.Ready() || !TheStrike().Ready()) return state.SkipWithError("no device or no pictures");
  StrikeFrames& strike = TheStrike();
  const auto draw = state.range(0) == 0 ? Effect : Plain;
  orvane_bench::MeasureFrames(state, [&] { Frame(scene, [&] { (strike.*draw)(); }); }, kFrameBudgetMs);
}
BENCHMARK(BM_Strike<&StrikeFrames::DrawZoom, &StrikeFrames::DrawZoomPlain>)
    ->Name("BM_StrikeZoomWithSparks")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strike<&StrikeFrames::DrawWipe, &StrikeFrames::DrawWipePlain>)
    ->Name("BM_StrikeWipe")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
    // The particle layers seed their random numbers from the clock: a fixed clock while they are made gives every
    // run the same grains and drops, so runs draw the same frames.
    ::platform::testing::SetClock([] { return 20261217u; });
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
    ::platform::testing::SetClock(nullptr);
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

// Arguments: the overlay (0 noise, 1 scrolling band, 2 sand, 3 rain, 4 burst) and how its grains and drops are
// drawn: 0 as the layer draws them (a few lists), 1 one by one, each its own draw (the reference for the lists).
void BM_Overlay(benchmark::State& state) {
  OverlayScene& overlays = TheOverlays();
  if (!overlays.Ready()) return state.SkipWithError("no device or no pictures");
  GL::CTalkCgImageManager& manager = overlays.Manager(static_cast<int>(state.range(0)));
  G3D::CQuadBatch::SetOneByOne(state.range(1) == 1);
  orvane_bench::MeasureFrames(
      state,
      [&] {
        manager.Update();
        Frame(TheScene(), [&] { manager.Draw(); });
      },
      kFrameBudgetMs);
  G3D::CQuadBatch::SetOneByOne(false);
  const int layers[] = {10000, 500, 9998, 9997, 9996};
  if (auto* field = dynamic_cast<GL::CTalkCgImageParticleField*>(manager.GetLayerTask(layers[state.range(0)]))) {
    state.counters["live"] = static_cast<double>(field->GetParticles().size());
    state.counters["draws"] = static_cast<double>(field->GetDrawCount());
  }
}
BENCHMARK(BM_Overlay)
    ->Args({0, 0})->Args({1, 0})
    ->Args({2, 0})->Args({2, 1})->Args({3, 0})->Args({3, 1})->Args({4, 0})->Args({4, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
