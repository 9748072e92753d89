// The movie layer: its reactions to the movie's end, the volume, the settings' movie switch, the window's
// minimise and activation and the settings notices over a scripted movie (its calls recorded); the fitted draw
// on the software device; the manager's movie creator and run query; and real clips from the movie generator
// (the end of a plain, a looping and a cut-short movie, the frame across the width at 1280 and 800).
#include "../graphics3d/device_test_support.h"
#include "graphics3d/device/restore.h"
#include "graphics3d/texture/d3d_texture.h"
#include "platform/testing.h"
#include "platform/win32/window_size.h"
#include "support/debug_capture.h"
#include "support/temp_folder.h"
#include "support/wait_for.h"
#include "talk/image/cg_image_manager.h"
#include "talk/image/cg_image_movie.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"
#include "tools/moviegen/movie_gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orvane_test::talk {
namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace MM = VaduZiriZOV4er::Base::Multimedia;
using Run = GL::ITalkCgImageManager::LayerRun;
using Calls = std::vector<std::string>;

// A movie whose position, length and state the test sets; the calls that change it are recorded.
class ScriptedMovie : public MM::CMovieTexture {
 public:
  enum class State { kStopped, kPaused, kRunning };

  bool Load(const char* file) override {
    calls.push_back(std::string("Load ") + file);
    graph = failing.count(file) == 0;
    return graph;
  }
  void Release() override {
    calls.push_back("Release");
    graph = false;
  }
  bool Play() override { return Set("Play", State::kRunning); }
  bool Pause() override { return Set("Pause", State::kPaused); }
  bool Stop() override { return Set("Stop", State::kStopped); }
  bool IsPlay() override { return graph && state == State::kRunning; }
  bool IsPause() override { return graph && state == State::kPaused; }
  bool SetCurrentPos(double seconds) override {
    calls.push_back("SetCurrentPos " + Number(seconds));
    if (graph) position = seconds;
    return graph;
  }
  double GetCurrentPos() override { return graph ? position : -1.0; }
  double GetLength() override { return graph ? length : 0.0; }
  bool SetStopTime(double seconds) override {
    calls.push_back("SetStopTime " + Number(seconds));
    return graph;
  }
  bool SetVolume(int level) override {
    calls.push_back("SetVolume " + std::to_string(level));
    return graph;
  }
  bool SetPan() override {
    calls.push_back("SetPan");
    return graph;
  }
  G3D::CD3DTexture* GetTexture() override { return graph ? texture : nullptr; }
  bool GetVideoSize(int* w, int* h) override {
    *w = videoWidth;
    *h = videoHeight;
    return graph;
  }
  bool HasGraph() const override { return graph; }

  static std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }

  Calls calls;
  std::set<std::string> failing;
  bool graph = true;
  State state = State::kRunning;
  double position = 0.5;
  double length = 2.0;
  G3D::CD3DTexture* texture = nullptr;
  int videoWidth = 640;
  int videoHeight = 360;

 private:
  bool Set(const char* name, State to) {
    calls.push_back(name);
    if (graph) state = to;
    return graph;
  }
};

// A 1280 x 720 software device, the settings record (movies on, 1280 wide) and a picture manager.
class MovieLayer : public orvane_test::d3d::DeviceFixture {
 protected:
  MovieLayer() {
    windowWidth_ = 1280;
    windowHeight_ = 720;
  }
  void SetUp() override {
    DeviceFixture::SetUp();
    device = MakeDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->CreateDevice());
    config.SetDefaults();
    config.SetScreenSize(1280, 720);
    config.SetSetting(GL::Setting::kMovie, 1);
    manager = std::make_unique<GL::CTalkCgImageManager>(&config, nullptr);
  }
  void TearDown() override {
    layer.reset();
    manager.reset();
    DeviceFixture::TearDown();
  }
  // A layer over a scripted movie, made as the manager's creator makes it.
  ScriptedMovie& MakeLayer(int loop, const std::string& file = "movie\\clip.wmv") {
    auto owned = std::make_unique<ScriptedMovie>();
    ScriptedMovie& movie = *owned;
    layer = std::make_unique<GL::CTalkCgImageMovie>(std::move(owned));
    layer->config = &config;
    layer->manager = manager.get();
    EXPECT_TRUE(layer->Create(file, loop));
    movie.state = ScriptedMovie::State::kRunning;  // the load stopped it; the cases start from a playing movie
    movie.calls.clear();
    return movie;
  }
  std::vector<std::uint32_t> Drawn(const std::function<void()>& draws) {
    EXPECT_TRUE(device->ClearTarget(0xFF000000u));
    EXPECT_TRUE(device->BeginScene());
    draws();
    EXPECT_TRUE(device->EndScene());
    IDirect3DSurface8* back = device->GetBackBuffer();
    std::vector<std::uint32_t> pixels;
    EXPECT_TRUE(platform::d3d8::testing::ReadSurface(back, &pixels, nullptr, nullptr));
    if (back != nullptr) back->Release();
    return pixels;
  }
  static std::uint32_t At(const std::vector<std::uint32_t>& screen, int x, int y) {
    return screen[static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x)] & 0xFFFFFFu;
  }
  // The extent of the pixels that are not black: right and bottom edges (exclusive).
  static std::pair<int, int> Extent(const std::vector<std::uint32_t>& screen) {
    int right = 0, bottom = 0;
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1280; ++x)
        if (At(screen, x, y) != 0) {
          right = std::max(right, x + 1);
          bottom = std::max(bottom, y + 1);
        }
    return {right, bottom};
  }
  DWORD Filter() {
    DWORD value = 0;
    device->GetD3DDevice()->GetTextureStageState(0, D3DTSS_MAGFILTER, &value);
    return value;
  }
  void Activate(bool active) {
    layer->WinMsgProc(window.GetHwnd(), WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
  }

  G3D::CD3DDevice* device = nullptr;
  GL::CConfigData config;
  std::unique_ptr<GL::CTalkCgImageManager> manager;
  std::unique_ptr<GL::CTalkCgImageMovie> layer;
};

TEST_F(MovieLayer, ReactsToEndVolumeSwitchWindowAndSettings) {
  using S = ScriptedMovie::State;
  const std::string level = std::to_string(config.GetVolumeLevel(1));
  config.SetSetting(GL::Setting::CategoryVolume(1), 40);
  const std::string level40 = std::to_string(config.GetVolumeLevel(1));
  ASSERT_NE(level, level40);
  config.SetSetting(GL::Setting::CategoryVolume(1), 60);
  ASSERT_EQ(std::to_string(config.GetVolumeLevel(1)), level);
  const auto size = [this](WPARAM kind) { layer->WinMsgProc(window.GetHwnd(), WM_SIZE, kind, 0); };
  const auto notify = [this](int on, int loaded) {
    config.SetSetting(GL::Setting::kMovie, on);
    config.SetGlobal(GL::GI_MOVIE_LOADED, loaded);
    layer->NotifyUpdateConfig(&config);
  };
  struct Case {
    const char* name;
    int loop;
    std::function<void(ScriptedMovie&)> prepare;  // before the recording starts
    std::function<void(ScriptedMovie&)> act;
    Calls calls;
    bool finished;
    bool suppressed;
  };
  const std::vector<Case> cases = {
      {"a looping movie at its end rewinds and plays on", 1, [](ScriptedMovie& m) { m.position = 2.0; },
       [this](ScriptedMovie&) { layer->Update(); }, {"SetCurrentPos 0", "SetVolume " + level}, false, false},
      {"a looping movie that never played is not rewound", 1,
       [](ScriptedMovie& m) {
         m.position = 0.0;
         m.length = 0.0;
       },
       [this](ScriptedMovie&) { layer->Update(); }, {"SetVolume " + level}, false, false},
      {"a plain movie at its end pauses, finishes and is not restarted", 0,
       [](ScriptedMovie& m) { m.position = 2.0; },
       [this](ScriptedMovie&) {
         layer->Update();
         layer->Update();
       },
       {"Pause", "SetVolume " + level, "Pause", "SetVolume " + level}, true, false},
      {"a paused movie before its end plays again; the volume follows category 1", 0,
       [](ScriptedMovie& m) { m.state = S::kPaused; },
       [&](ScriptedMovie&) {
         config.SetSetting(GL::Setting::CategoryVolume(1), 40);
         layer->Update();
         config.SetSetting(GL::Setting::CategoryVolume(1), 60);
       },
       {"SetVolume " + level40, "Play"}, false, false},
      {"switched off: paused, finished cleared", 0,
       [this](ScriptedMovie& m) {
         m.position = 2.0;
         layer->Update();
       },
       [this](ScriptedMovie& m) {
         m.position = 1.0;
         config.SetSetting(GL::Setting::kMovie, 0);
         layer->Update();
       },
       {"SetVolume " + level, "Pause"}, false, false},
      {"minimised pauses a running movie", 0, nullptr, [&](ScriptedMovie&) { size(SIZE_MINIMIZED); }, {"Pause"},
       false, false},
      {"minimised leaves a paused movie", 0, [](ScriptedMovie& m) { m.state = S::kPaused; },
       [&](ScriptedMovie&) { size(SIZE_MINIMIZED); }, {}, false, false},
      {"restored resumes a paused movie", 0, [](ScriptedMovie& m) { m.state = S::kPaused; },
       [&](ScriptedMovie&) { size(SIZE_RESTORED); }, {"Play"}, false, false},
      {"restored leaves a stopped or running movie", 0, [](ScriptedMovie& m) { m.state = S::kStopped; },
       [&](ScriptedMovie& m) {
         size(SIZE_RESTORED);
         m.state = S::kRunning;
         size(SIZE_MAXIMIZED);
       },
       {}, false, false},
      {"messages without a graph are ignored", 0,
       [](ScriptedMovie& m) {
         m.graph = false;
         m.state = S::kPaused;
       },
       [&](ScriptedMovie&) {
         size(SIZE_RESTORED);
         Activate(true);
       },
       {}, false, false},
      {"inactive pauses", 0, nullptr, [&](ScriptedMovie&) { Activate(false); }, {"Pause"}, false, false},
      {"active resumes a paused movie and clears finished", 0,
       [this](ScriptedMovie& m) {
         m.position = 2.0;
         layer->Update();
         m.position = 1.0;
       },
       [&](ScriptedMovie&) { Activate(true); }, {"Play"}, false, false},
      {"active rewinds a looping movie at its end", 1,
       [](ScriptedMovie& m) {
         m.state = S::kPaused;
         m.position = 2.5;
       },
       [&](ScriptedMovie&) { Activate(true); }, {"SetCurrentPos 0", "Play"}, false, false},
      {"active while minimised does nothing", 0, [](ScriptedMovie& m) { m.state = S::kPaused; },
       [&](ScriptedMovie& m) {
         ShowWindow(window.GetHwnd(), SW_MINIMIZE);
         m.calls.clear();
         Activate(true);
         const Calls seen = m.calls;
         ShowWindow(window.GetHwnd(), SW_RESTORE);  // its own activation may resume the movie
         m.calls = seen;
       },
       {}, false, false},
      {"active with value 1340 set does nothing", 0, [](ScriptedMovie& m) { m.state = S::kPaused; },
       [&](ScriptedMovie&) {
         config.SetSetting(GL::Setting::kMovieNoResume, 1);
         Activate(true);
         config.SetSetting(GL::Setting::kMovieNoResume, 0);
       },
       {}, false, false},
      {"active with movies off does nothing", 0, [](ScriptedMovie& m) { m.state = S::kPaused; },
       [&](ScriptedMovie&) {
         config.SetSetting(GL::Setting::kMovie, 0);
         Activate(true);
       },
       {}, false, false},
      {"active while playing does nothing", 0, nullptr, [&](ScriptedMovie&) { Activate(true); }, {}, false, false},
      {"on and loaded: paused, the loop taken again, shown", 0, nullptr,
       [&](ScriptedMovie&) {
         config.SetGlobal(GL::GI_MOVIE_LOOP, 3);
         notify(1, 1);
       },
       {"Pause"}, false, false},
      {"on and loaded at the end: rewound", 0, [](ScriptedMovie& m) { m.position = 2.0; },
       [&](ScriptedMovie&) { notify(1, 1); }, {"Pause", "SetCurrentPos 0"}, false, false},
      {"off and loaded: paused, rewound without a graph, hidden", 0, [](ScriptedMovie& m) { m.graph = false; },
       [&](ScriptedMovie&) { notify(0, 1); }, {"Pause", "SetCurrentPos 0"}, false, true},
      {"off and never loaded: hidden only", 0, nullptr, [&](ScriptedMovie&) { notify(0, 0); }, {}, false, true},
      {"on and never loaded: the name without .wmv, then the record's position", 0,
       [&](ScriptedMovie& m) {
         m.failing = {"movie\\clip.wmv"};
         config.SetGlobalString(GL::GS_MOVIE_FILE, "movie\\clip.wmv");
         config.SetGlobal(GL::GI_MOVIE_LOOP, 0);
         manager->SetCgMovieData("movie\\clip.wmv", 0);
       },
       [&](ScriptedMovie&) { notify(1, 0); },
       {"Stop", "Release", "Load movie\\clip.wmv", "Release", "Stop", "Release", "Load movie\\clip",
        "SetStopTime 2", "SetCurrentPos 0"},
       false, false},
      {"on and never loaded, looping near its end: rewound; no record, no seek", 0,
       [&](ScriptedMovie& m) {
         m.position = 1.95;
         config.SetGlobalString(GL::GS_MOVIE_FILE, "other");
         config.SetGlobal(GL::GI_MOVIE_LOOP, 2);
       },
       [&](ScriptedMovie&) { notify(1, 0); },
       {"Stop", "Release", "Load other", "SetStopTime 2", "SetCurrentPos 0"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config.SetSetting(GL::Setting::kMovie, 1);
    ScriptedMovie& movie = MakeLayer(c.loop);
    if (c.prepare) c.prepare(movie);
    movie.calls.clear();
    c.act(movie);
    EXPECT_EQ(movie.calls, c.calls);
    EXPECT_EQ(layer->IsFinished(), c.finished);
    EXPECT_EQ(layer->IsSuppressed(), c.suppressed);
    layer.reset();
    manager->Clear();
  }
  // The settings notices leave GI_MOVIE_LOADED at 1 after a late load, and take the loop from the record.
  EXPECT_EQ(config.GetGlobal(GL::GI_MOVIE_LOADED), 1);
}

TEST_F(MovieLayer, LateLoadThatFailsStillMarksTheMovieLoaded) {
  config.SetSetting(GL::Setting::kMovie, 0);
  ScriptedMovie& movie = MakeLayer(1, "movie\\gone.wmv");
  EXPECT_EQ(config.GetGlobal(GL::GI_MOVIE_LOADED), 0);
  EXPECT_EQ(config.GetGlobal(GL::GI_MOVIE_LOOP), 1);
  EXPECT_EQ(config.GetGlobalString(GL::GS_MOVIE_FILE), "movie\\gone.wmv");
  movie.failing = {"movie\\gone.wmv", "movie\\gone"};
  config.SetSetting(GL::Setting::kMovie, 1);
  config.NotifyUpdate();  // the layer listens to the record
  EXPECT_EQ(config.GetGlobal(GL::GI_MOVIE_LOADED), 1);
  EXPECT_FALSE(movie.HasGraph());
  EXPECT_FALSE(layer->IsSuppressed());
  EXPECT_EQ(layer->GetLoop(), 1);
  EXPECT_TRUE(Drawn([&] { layer->Draw(); }) == Drawn([] {}));
}

TEST_F(MovieLayer, DrawFitsTheWidthAndLeavesTheFilterWhenUnscaled) {
  G3D::CD3DTexture frame;
  ASSERT_TRUE(frame.Create(640, 360, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, false));
  frame.FillRect(0xFF00FF00u, RECT{0, 0, 640, 360});
  ScriptedMovie& movie = MakeLayer(0);
  movie.texture = &frame;
  const struct {
    const char* name;
    int videoWidth, screenWidth;
    std::pair<int, int> extent;
    DWORD filterAfter;
  } cases[] = {
      {"video as wide as the screen: unscaled, filter untouched", 640, 640, {640, 360}, 3},
      {"fitted to 1280", 640, 1280, {1280, 720}, 1},
      {"no frame size yet: nothing", 0, 1280, {0, 0}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    movie.videoWidth = c.videoWidth;
    config.SetScreenSize(c.screenWidth, c.screenWidth * 9 / 16);
    device->SetTextureFilter(0, 3, 3);
    const auto screen = Drawn([&] { layer->Draw(); });
    EXPECT_EQ(Extent(screen), c.extent);
    EXPECT_EQ(Filter(), c.filterAfter);
  }
  // Suppressed, or with movies off, nothing is drawn.
  config.SetSetting(GL::Setting::kMovie, 0);
  EXPECT_EQ(Extent(Drawn([&] { layer->Draw(); })), std::make_pair(0, 0));
}

// A talk made again over a new device (a change of window type) rebuilds its movie layer from the kept
// description around the movie carried from the talk before: the same movie, neither loaded again nor moved. A
// carried movie that the rebuild does not take is released with it.
TEST_F(MovieLayer, ACarriedMovieIsTakenAsItIsByTheRebuiltLayerAndOneNotTakenIsReleased) {
  struct CarriedMovie : ScriptedMovie {
    explicit CarriedMovie(bool* gone) : gone(gone) {}
    ~CarriedMovie() override { *gone = true; }
    bool* gone;
  };
  GL::TalkCgImageManagerData data;
  GL::GraphicsData record;
  record.valid = true;
  record.shown = true;
  record.layer = 104;
  record.kind = GL::CG_LAYER_MOVIE;
  record.file = "movie\\clip.wmv";
  data.m_Layers.push_back(record);
  bool gone = false;
  auto owned = std::make_unique<CarriedMovie>(&gone);
  CarriedMovie* movie = owned.get();
  movie->position = 1.25;
  manager->CarryMovie(104, std::move(owned));
  manager->SetData(data);
  auto* layer104 = dynamic_cast<GL::CTalkCgImageMovie*>(manager->GetLayerTask(104));
  ASSERT_NE(layer104, nullptr);
  EXPECT_EQ(&layer104->GetMovie(), movie);
  EXPECT_EQ(movie->calls, (Calls{"SetPan"}));
  EXPECT_EQ(movie->position, 1.25);
  EXPECT_EQ(manager->GetMovieRun(104), Run::kRunning);
  EXPECT_EQ(manager->FindRecord(104)->file, "movie\\clip.wmv");
  EXPECT_EQ(config.GetGlobal(GL::GI_MOVIE_LOADED), 1);
  EXPECT_EQ(config.GetGlobalString(GL::GS_MOVIE_FILE), "movie\\clip.wmv");
  // Taken away again: the layer is left without a movie; there is nothing more to take.
  std::unique_ptr<MM::CMovieTexture> taken = manager->TakeMovie(104);
  EXPECT_EQ(taken.get(), movie);
  EXPECT_EQ(manager->GetMovieRun(104), Run::kNone);
  EXPECT_EQ(manager->TakeMovie(104), nullptr);
  EXPECT_EQ(manager->TakeMovie(105), nullptr);
  // Carried for a layer that the rebuild does not make: released at its end.
  manager->CarryMovie(106, std::move(taken));
  EXPECT_FALSE(gone);
  manager->SetData(GL::TalkCgImageManagerData{});
  EXPECT_TRUE(gone);
}

TEST_F(MovieLayer, CreatorRefusesANumberInUseAndKeepsTheOldLayer) {
  manager->CreateCgColor(104, true, 0xFF0000FFu, 10, 10);
  ASSERT_NE(manager->GetLayerTask(104), nullptr);
  config.SetSetting(GL::Setting::kMovie, 0);  // the layer is made without a file
  log.Clear();
  EXPECT_FALSE(manager->CreateCgMovie(104, true, "movie\\a.wmv", 0));
  EXPECT_EQ(manager->GetLayerTask(104)->GetKind(), GL::CG_TASK_COLOR);
  EXPECT_EQ(manager->FindRecord(104)->kind, GL::CG_LAYER_COLOR);
  EXPECT_TRUE(log.Contains("CreateCgMovieに成功"));
  // On a free number, with movies off: made unloaded, the name recorded without ".wmv", no run to wait for.
  EXPECT_TRUE(manager->CreateCgMovie(106, true, "movie\\a.wmv", 1));
  EXPECT_EQ(manager->FindRecord(106)->file, "movie\\a");
  EXPECT_EQ(manager->GetLayerTask(106)->GetKind(), GL::CG_TASK_MOVIE);
  EXPECT_EQ(manager->GetMovieRun(106), Run::kNone);
  EXPECT_EQ(manager->GetMovieRun(104), Run::kNone);
  // A file that cannot be opened, missing or no movie at all: both lines, no layer.
  config.SetSetting(GL::Setting::kMovie, 1);
  std::ofstream((dataHome_ / "noise.wmv").string(), std::ios::binary) << std::string(3000, '\x5a');
  for (const char* name : {"missing.wmv", "noise.wmv"}) {
    SCOPED_TRACE(name);
    log.Clear();
    EXPECT_FALSE(manager->CreateCgMovie(108, true, (dataHome_ / name).string(), 0));
    EXPECT_TRUE(log.Contains("Load()Graph作成に失敗"));
    EXPECT_TRUE(log.Contains("CreateCgMovieに失敗"));
    EXPECT_EQ(manager->GetLayerTask(108), nullptr);
  }
}

// Real clips from the movie generator, played by the system clock the test moves.
class MovieLayerClip : public MovieLayer {
 protected:
  void SetUp() override {
    MovieLayer::SetUp();
    platform::testing::SetClock([this] { return clockMs.load(); });
  }
  void TearDown() override {
    MovieLayer::TearDown();
    platform::testing::SetClock(nullptr);
  }
  std::string Clip(const std::string& name, double seconds, std::vector<std::uint32_t> colours) {
    VaduZiriZOV4er::Tools::MovieSpec spec;
    spec.seconds = seconds;
    spec.toneHz = 0;
    spec.colours = std::move(colours);
    const std::string path = (dataHome_ / name).string();
    EXPECT_EQ(VaduZiriZOV4er::Tools::MakeMovie(path, spec), "");
    return path;
  }
  GL::CTalkCgImageMovie* Layer() { return dynamic_cast<GL::CTalkCgImageMovie*>(manager->GetLayerTask(104)); }
  // Frames of the manager until the condition holds (the clock moved 100 ms a frame), at most 100.
  bool Frames(const std::function<bool()>& until) {
    for (int i = 0; i < 100; ++i) {
      manager->Update();
      if (until()) return true;
      clockMs += 100;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  std::atomic<std::uint32_t> clockMs{1000};
};

TEST_F(MovieLayerClip, APlainMovieEndsFinishedAndALoopingOneRewinds) {
  const std::string clip = Clip("clip.wmv", 1.0, {0xFF0000, 0x0000FF});
  ASSERT_TRUE(manager->CreateCgMovie(104, true, clip, 0));
  manager->BeginShow(104);
  EXPECT_EQ(manager->GetMovieRun(104), Run::kRunning);
  ASSERT_TRUE(Frames([&] { return manager->GetMovieRun(104) == Run::kFinished; }));
  EXPECT_TRUE(Layer()->GetMovie().IsPause());
  manager->DeleteLayer(104, true);

  ASSERT_TRUE(manager->CreateCgMovie(104, true, clip, 1));
  manager->BeginShow(104);
  MM::CMovieTexture& movie = Layer()->GetMovie();
  // It comes to its end and starts again from the beginning.
  double highest = 0.0;
  ASSERT_TRUE(Frames([&] {
    const double position = movie.GetCurrentPos();
    const bool rewound = highest >= 0.7 && position < highest - 0.3;
    highest = std::max(highest, position);
    return rewound;
  }));
  EXPECT_TRUE(movie.IsPlay());
  EXPECT_EQ(manager->GetMovieRun(104), Run::kRunning);
  manager->DeleteLayer(104, true);

  // Cut short: it ends finished where its data ends, so a wait for its end does not hold.
  std::ifstream in(clip, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream((dataHome_ / "cut.wmv").string(), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  ASSERT_TRUE(manager->CreateCgMovie(104, true, (dataHome_ / "cut.wmv").string(), 0));
  manager->BeginShow(104);
  ASSERT_TRUE(Frames([&] { return manager->GetMovieRun(104) == Run::kFinished; }));
  EXPECT_LT(Layer()->GetMovie().GetCurrentPos(), 0.9);
}

TEST_F(MovieLayerClip, AFrameStaysAcrossADeviceResetWhetherThePictureMovesOrNot) {
  const std::string clip = Clip("clip.wmv", 1.0, {0xFF0000, 0x0000FF});
  const auto red = [](std::uint32_t rgb) { return (rgb >> 16) > 200 && (rgb & 0xFFFF) < 0x3030; };
  const auto blue = [](std::uint32_t rgb) { return (rgb & 0xFF) > 200 && (rgb >> 8) < 0x3030; };
  const auto reset = [&] {
    RegistryPass(&G3D::CRestore3DResourceManager::ReleaseAll);
    RegistryPass(&G3D::CRestore3DResourceManager::RestoreAll);
  };
  const auto shown = [&] { return At(Drawn([&] { Layer()->Draw(); }), 20, 20); };
  // Ended: paused on its last frame, which no new frame replaces.
  // (The clock stands while the graph's thread brings a frame, however loaded the machine.)
  ASSERT_TRUE(manager->CreateCgMovie(104, true, clip, 0));
  manager->BeginShow(104);
  manager->Update();
  clockMs += 700;
  ASSERT_TRUE(orvane_test::WaitFor([&] { return blue(shown()); }));
  ASSERT_TRUE(Frames([&] { return manager->GetMovieRun(104) == Run::kFinished; }));
  ASSERT_TRUE(blue(shown()));
  reset();
  EXPECT_TRUE(blue(shown()));
  // Paused by a minimised window in the middle, then stopped: the same frame each time.
  manager->DeleteLayer(104, true);
  ASSERT_TRUE(manager->CreateCgMovie(104, true, clip, 1));
  manager->BeginShow(104);
  ASSERT_TRUE(Frames([&] { return red(shown()); }));
  Layer()->WinMsgProc(window.GetHwnd(), WM_SIZE, SIZE_MINIMIZED, 0);
  ASSERT_TRUE(Layer()->GetMovie().IsPause());
  reset();
  EXPECT_TRUE(red(shown()));
  Layer()->GetMovie().Stop();
  reset();
  EXPECT_TRUE(red(shown()));
  // Playing: the frames go on after the reset.
  Layer()->WinMsgProc(window.GetHwnd(), WM_SIZE, SIZE_RESTORED, 0);
  manager->Update();
  clockMs += 500;
  ASSERT_TRUE(orvane_test::WaitFor([&] { return blue(shown()); }));
  reset();
  EXPECT_TRUE(Frames([&] { return red(shown()); }));
}

// A movie carried to the pictures of the next talk goes on where it was, and one that has ended stays on its last
// picture, finished.
TEST_F(MovieLayerClip, ACarriedMovieGoesOnAndAnEndedOneKeepsItsLastPicture) {
  const std::string clip = Clip("clip.wmv", 1.0, {0xFF0000, 0x0000FF});
  const auto blue = [](std::uint32_t rgb) { return (rgb & 0xFF) > 200 && (rgb >> 8) < 0x3030; };
  const auto shown = [&] { return At(Drawn([&] { Layer()->Draw(); }), 20, 20); };
  // The talk's pictures made again from their description around the movie taken from them.
  const auto rebuild = [&] {
    GL::TalkCgImageManagerData data;
    manager->GetData(&data);
    std::unique_ptr<MM::CMovieTexture> movie = manager->TakeMovie(104);
    EXPECT_NE(movie, nullptr);
    manager = std::make_unique<GL::CTalkCgImageManager>(&config, nullptr);
    manager->CarryMovie(104, std::move(movie));
    manager->SetData(data);
  };
  ASSERT_TRUE(manager->CreateCgMovie(104, true, clip, 0));
  manager->BeginShow(104);
  manager->Update();
  clockMs += 700;
  ASSERT_TRUE(orvane_test::WaitFor([&] { return blue(shown()); }));
  const double position = Layer()->GetMovie().GetCurrentPos();
  ASSERT_GT(position, 0.5);
  rebuild();
  EXPECT_GE(Layer()->GetMovie().GetCurrentPos(), position);
  EXPECT_TRUE(blue(shown()));
  ASSERT_TRUE(Frames([&] { return manager->GetMovieRun(104) == Run::kFinished; }));
  rebuild();
  manager->Update();
  EXPECT_EQ(manager->GetMovieRun(104), Run::kFinished);
  EXPECT_TRUE(blue(shown()));
}

TEST_F(MovieLayerClip, TheFrameFillsTheScreenWidth) {
  const std::string clip = Clip("red.wmv", 1.0, {0xFF0000});
  ASSERT_TRUE(manager->CreateCgMovie(104, true, clip, 0));
  manager->BeginShow(104);
  GL::CTalkCgImageMovie* layer104 = Layer();
  const auto red = [](std::uint32_t rgb) { return (rgb >> 16) > 200 && (rgb & 0xFFFF) < 0x3030; };
  // The generator's clips are 64 x 48: 20 times over at 1280 (the lower part off the screen), 12.5 at 800.
  ASSERT_TRUE(Frames([&] { return red(At(Drawn([&] { layer104->Draw(); }), 1279, 10)); }));
  for (const int width : {1280, 800}) {
    SCOPED_TRACE(width);
    config.SetScreenSize(width, width * 9 / 16);
    const auto screen = Drawn([&] { layer104->Draw(); });
    EXPECT_EQ(Extent(screen), std::make_pair(width, std::min(720, width * 48 / 64)));
    EXPECT_TRUE(red(At(screen, 20, 20)));
    EXPECT_TRUE(red(At(screen, width - 20, std::min(700, width * 48 / 64 - 20))));
  }
}

}  // namespace
}  // namespace orvane_test::talk
