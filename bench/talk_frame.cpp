// One frame of the talk at 1280 x 720 on the software device: the talk manager's Update and Draw with the black
// base layer, the message window's frame picture, a three-line message fully shown and the turning wait mark,
// beside a plain frame (clear and an empty scene) as the reference in one run; neither presents (the present
// waits for the display's refresh). Target: the talk frame within a quarter of the 16.7 ms frame budget.
// One frame of the game shell (input polled, the top-level scene control updated and drawn with a stand-in
// scene, no present) stands beside the plain frame too. Target: within 0.5 ms of it.
// The shared widgets: the open confirmation window over the talk frame (beside the talk frame alone), and the
// menu bar with all nine captions shown (beside the plain frame). Target: each within a tenth of the budget.
// The talk scene frame of the running game closes the file (its own section says how it is measured).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/app/initializer.h"
#include "base/input/keyboard.h"
#include "base/input/mouse.h"
#include "game/app/app.h"
#include "game/app/win_main.h"
#include "game/scene/logo_scene.h"
#include "game/scene/scene_factory.h"
#include "game/story/game_main_scene.h"
#include "game/story/story_slots.h"
#include "game/story/talk_scene.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/menu_bar.h"
#include "game/scene/scene_id.h"
#include "gamebase/task/scene_task_control.h"
#include "base/input/virtual_key.h"
#include "gamebase/texture/texture_pool.h"
#include "talk/data/game_data.h"
#include "talk/data/talk_data.h"
#include "talk/image/cg_image_manager.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_win_task.h"
#include "talk/record/config_data.h"
#include "tools/gamefolder/game_folder.h"
#include "tools/placeholder/placeholder.h"
#include "tools/scenario/scenario_source.h"
#include "pak_pictures.h"
#include "two_picture_screen.h"

extern char** environ;

namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;
namespace Setting = GL::Setting;

constexpr int kWidth = 1280, kHeight = 720;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

std::uint32_t Black(int, int) { return 0xFF000000u; }

// Three lines of twenty double-byte characters: a full page of the message window.
const std::string kPage =
    "吾輩は猫である名前はまだ無いどこで生れたかとんと見当がつかぬ何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記";

// A picture of one colour, written by the placeholder art writer.
void WriteBmp(const std::filesystem::path& folder, const std::string& file, int width, int height,
              const char* colour) {
  VaduZiriZOV4er::Tools::PlaceholderPicture picture;
  std::string error;
  const std::string line = file + " fill w=" + std::to_string(width) + " h=" + std::to_string(height) +
                           " colour=" + colour;
  if (!VaduZiriZOV4er::Tools::DrawPlaceholder(line, &picture, &error) ||
      !VaduZiriZOV4er::Tools::WritePlaceholder(picture, folder.string(), &error))
    std::fprintf(stderr, "%s\n", error.c_str());
}

// The widget pictures of the sample data's placeholder list.
void WriteWidgetPictures(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "obj");
  std::ifstream list(ORVANE_PLACEHOLDER_LIST);
  std::string line;
  while (std::getline(list, line)) {
    if (line.rfind("obj\\a003_", 0) != 0 && line.rfind("obj\\e00", 0) != 0) continue;
    VaduZiriZOV4er::Tools::PlaceholderPicture picture;
    std::string error;
    if (!VaduZiriZOV4er::Tools::DrawPlaceholder(line, &picture, &error) ||
        !VaduZiriZOV4er::Tools::WritePlaceholder(picture, folder.string(), &error))
      std::fprintf(stderr, "%s\n", error.c_str());
  }
}

// The screen, a data folder made current with the window and wait-mark pictures and the message layout, and
// a talk with a three-line message shown.
class TalkScene {
 public:
  TalkScene() : folder_(std::filesystem::temp_directory_path() / ("orvane-bench-talk-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_ / "sys");
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    screen_ = std::make_unique<orvane_bench::TwoPictureScreen>(kWidth, kHeight, "OrvaneTalkBench",
                                                                folder_.c_str(), Black, Black);
    WriteBmp(folder_, "sys/win.bmp", 1200, 200, "203040");
    WriteBmp(folder_, "sys/mark.bmp", 24, 24, "FFFFFF");
    WriteWidgetPictures(folder_);
    std::ofstream(folder_ / "init.ini")
        << "MsgWinFilename,sys\\win.bmp\nMsgWinPosX,40\nMsgWinPosY,500\nMsgWinButtonPlateDisable,1\n"
           "MsgWaitMarkFilename,sys\\mark.bmp\nMsgWaitMarkPattern,1\nMsgWaitMarkSpeed,3\n"
           "MsgWaitMarkPosX,1180\nMsgWaitMarkPosY,660\n"
           "MsgNamePosX,80\nMsgNamePosY,520\nMsgStringPosX,80\nMsgStringPosY,560\n"
           "MsgFontSize,28\nMsgColorR,255\nMsgColorG,255\nMsgColorB,255\nMsgShadowBright,255\n"
           "MsgMaxCharNum,40\nMsgMaxLineNum,3\nMsgLineInterval,4\n";
    settings_ = std::make_unique<VaduZiriZOV4er::Base::AppFrame::CInitializerScript>("init.ini");
    config_.SetDefaults();
    config_.SetSetting(Setting::kWindowType, 0);
    config_.SetSetting(Setting::kWidthClass, 0);
    config_.SetSetting(Setting::kTextSpeed, 100);
    config_.UpdateScreenSize();
    if (!screen_->Ready()) return;
    talk_ = std::make_unique<GL::CTalkManager>(&config_, &pool_, &keys_, nullptr, false, &game_, nullptr,
                                               settings_.get());
    GL::MSG_INFO message;
    message.name = "名前";
    message.text = kPage;
    GL::CTalkMessageManager& msg = *talk_->GetMessageManager();
    talk_->ShowMsgWindowNow();
    msg.SetMessage(message);
    talk_->StartMessage();
    msg.ShowMessage();
    for (int i = 0; i < 10; ++i) talk_->Update();
    ready_ = msg.GetMsgTask().IsVisible() && !msg.IsMessageMovingIn() && msg.GetMsgTask().GetText().GetLineNum() == 3;
  }
  ~TalkScene() {
    talk_.reset();
    screen_.reset();
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  TalkScene(const TalkScene&) = delete;
  TalkScene& operator=(const TalkScene&) = delete;

  bool Ready() const { return ready_; }
  VaduZiriZOV4er::Base::Graphics::Graphics3D::CD3DDevice* Device() { return screen_->Device(); }
  GL::CTalkManager& Talk() { return *talk_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
  std::unique_ptr<orvane_bench::TwoPictureScreen> screen_;
  std::unique_ptr<VaduZiriZOV4er::Base::AppFrame::CInitializerScript> settings_;
  GL::CConfigData config_;
  VaduZiriZOV4er::GameBase::CTexturePool pool_;
  VaduZiriZOV4er::Base::Input::CVirtualKey keys_;
  GL::CGameData game_;
  std::unique_ptr<GL::CTalkManager> talk_;
  bool ready_ = false;
};

TalkScene& TheScene() {
  static TalkScene scene;
  return scene;
}

// The reference: a frame that draws nothing.
void BM_PlainFrame(benchmark::State& state) {
  TalkScene& scene = TheScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no message");
  orvane_bench::MeasureFrames(
      state,
      [&] {
        scene.Device()->ClearTarget(0xFF000000u);
        scene.Device()->BeginScene();
        scene.Device()->EndScene();
      },
      kFrameBudgetMs);
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMillisecond);

// The shell's parts of a frame: the input devices and the top-level scene control running a stand-in scene (the
// route guide selection's; the story scene needs a running application).
struct ShellParts {
  ShellParts() {
    keyboard.Create();
    mouse.Create();
    control.m_pTaskFactory = &factory;
    control.JumpScene(SCENE_ROOT_GUIDE_SELECTION);
    control.SetTransition(0, 0);
    for (int i = 0; i < 3; ++i) control.Update();
  }
  VaduZiriZOV4er::Base::Input::CKeyboard keyboard;
  VaduZiriZOV4er::Base::Input::CMouse mouse;
  CSceneFactory factory{nullptr};
  VaduZiriZOV4er::GameBase::CSceneTaskControl control;
};

void BM_ShellFrame(benchmark::State& state) {
  TalkScene& scene = TheScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no message");
  static ShellParts shell;
  if (shell.control.m_TaskControl.GetTaskById(SCENE_ROOT_GUIDE_SELECTION) == nullptr) return state.SkipWithError("no scene");
  orvane_bench::MeasureFrames(
      state,
      [&] {
        shell.keyboard.Update();
        shell.mouse.Update();
        shell.control.Update();
        scene.Device()->ClearTarget(0xFF000000u);
        scene.Device()->BeginScene();
        shell.control.Draw();
        scene.Device()->EndScene();
      },
      kFrameBudgetMs);
}
BENCHMARK(BM_ShellFrame)->Unit(benchmark::kMillisecond);

// One frame of a talk with nothing clicked, an overlay updated after it and drawn over it.
template <class OverlayUpdate, class OverlayDraw>
void TalkFrame(GL::CTalkManager& talk, VaduZiriZOV4er::Base::Graphics::Graphics3D::CD3DDevice* device,
               OverlayUpdate update, OverlayDraw draw) {
  talk.HandleInput(false, false, -1, -1);
  talk.Update();
  talk.UpdateMsgWinButtons();
  update();
  device->ClearTarget(0xFF000000u);
  device->BeginScene();
  talk.Draw();
  draw();
  device->EndScene();
}

// Talk frames with an overlay updated after the talk and drawn over it.
template <class OverlayUpdate, class OverlayDraw>
void MeasureTalkFrames(benchmark::State& state, TalkScene& scene, OverlayUpdate update, OverlayDraw draw) {
  orvane_bench::MeasureFrames(state, [&] { TalkFrame(scene.Talk(), scene.Device(), update, draw); }, kFrameBudgetMs);
}

void BM_TalkFrame(benchmark::State& state) {
  TalkScene& scene = TheScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no message");
  MeasureTalkFrames(state, scene, [] {}, [] {});
}
BENCHMARK(BM_TalkFrame)->Unit(benchmark::kMillisecond);

// The talk frame with the confirmation window of kind 5 open over it (its backdrop, frame, message, two lit
// buttons with their sweeping labels and the marks), on the application's defaults (a host-less widget).
void BM_ConfirmationOverTalk(benchmark::State& state) {
  TalkScene& scene = TheScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no message");
  CConfirmationWindow window;
  window.Open(5);
  for (int i = 0; i < 11; ++i) window.Update();
  if (window.m_State != CConfirmationWindow::kOpen || !window.GetButton(0).IsCreate())
    return state.SkipWithError("the window did not open");
  MeasureTalkFrames(
      state, scene,
      [&] {
        window.SetPointer(false, -9999, -9999);
        window.Update();
      },
      [&] { window.Draw(); });
}
BENCHMARK(BM_ConfirmationOverTalk)->Unit(benchmark::kMillisecond);

// The menu bar's frame with every one of its nine captions shown over the nine items and the bar.
void BM_MenuBarFrame(benchmark::State& state) {
  TalkScene& scene = TheScene();
  if (!scene.Ready()) return state.SkipWithError("no device or no message");
  CConfirmationWindow window;
  CMenuBar bar;
  bar.m_pConfirmationWindow = &window;
  bar.Initialize();
  if (!bar.GetItem(8).IsCreate()) return state.SkipWithError("the bar did not load");
  orvane_bench::MeasureFrames(
      state,
      [&] {
        bar.Update();
        for (int i = 0; i < CMenuBar::kItemCount; ++i) bar.GetCaption(i).Show();
        scene.Device()->ClearTarget(0xFF000000u);
        scene.Device()->BeginScene();
        bar.Draw();
        scene.Device()->EndScene();
      },
      kFrameBudgetMs);
  bar.Release();
}
BENCHMARK(BM_MenuBarFrame)->Unit(benchmark::kMillisecond);


// ---- the heaviest talk frame -------------------------------------------------------------------------------
// The talk of the sample game (its settings and placeholder pictures, copied from beside the program) set up by
// a scenario: the message window with three lines shown, then one layer family at a time added over it, the
// background, two characters at standing places, a full rain field (limit 3000), a steady particle emitter of
// kind 5 and a third character as an aura layer with its glow and outline; each case measures the talk's
// Update and Draw together, beside the plain draw of the same pictures (the background, the three characters'
// pictures and the window's frame) as the reference in one run. Target: the whole heavy frame within half of
// the 16.7 ms budget with all row workers (ORVANE_RENDER_THREADS=1 gives the single-threaded figure, no target).
// Then the heavy frame while the loader builds full-screen pictures read from a pak (its longest frame within
// the whole budget), and a character appearing with a distortion in-motion (kinds 42 and 43, beside kind 0,
// which shows it at once) over the background and the message, within half the budget.

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;

// The steps of the heavy frame, each a few scenario lines added to those before it.
const char* const kHeavySteps[] = {
    "",
    "LoadBg file=\"bg\\\\room.bmp\"\n",
    "LoadSc place=3 x=0 y=160 file=\"st\\\\misaki.bmp\"\nLoadSc place=4 x=0 y=160 file=\"st\\\\sota.bmp\"\n",
    "BeginRain p0=48 p1=400 p2=3000\n",
    "BeginParticle1 layer=1003 value=5 speed=1500 amount=3000 center=0 wobble=300 file0=\"obj\\\\p_star.bmp\" "
    "file1=\"obj\\\\p_dot.bmp\"\n",
    "LoadSpriteAura mode=0 x=456 y=80 layer=350 show=1 aura=0 file=\"st\\\\aura.bmp\"\n",
};
constexpr int kHeavyStepCount = static_cast<int>(std::size(kHeavySteps));
// UTF-8, as scenario sources are (the program's own literals are CP932).
const char8_t kHeavyMessage[] =
    u8"ShowMsgWindow\n"
    u8"ShowMsg name=\"美咲\" text=\"雨の中、星が流れていく。\\n三人の影が、光の粒に照らされている。\\n"
    u8"これで見本めぐりはおしまい。\"\n";

// The sample game's data folders copied into the current folder (the talk scene's), once.
bool CopyGameData() {
  static const bool copied = [] {
    std::error_code ec;
    for (const char* folder : {"bg", "st", "obj", "sys", "parts", "cfg"}) {
      std::filesystem::copy(std::filesystem::path(ORVANE_GAME_DIR) / folder, folder,
                            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                            ec);
      if (ec) {
        std::fprintf(stderr, "copying %s: %s\n", folder, ec.message().c_str());
        return false;
      }
    }
    return true;
  }();
  return copied;
}

// Frames run before a heavy case measures: five seconds of the game, in which the rain field fills up to its
// limit and the particle stream reaches its steady count, so every case measures the layers at their fullest.
constexpr int kSettleFrames = 300;

// A talk of the sample game's settings playing a scenario (a UTF-8 source, compiled first), run on until its
// message stands shown in full, then `settle` frames more.
class HeavyTalk {
 public:
  explicit HeavyTalk(const std::string& source, int settle = kSettleFrames) {
    if (!TheScene().Ready() || !CopyGameData()) return;
    const std::string name = "heavy" + std::to_string(++runs_);
    std::ofstream(name + ".scn", std::ios::binary) << "orvane-scenario 1\n" << source;
    VaduZiriZOV4er::Tools::ScenarioMessageLayout layout;
    std::string error;
    if (!VaduZiriZOV4er::Tools::ReadScenarioMessageLayout("cfg/init.ini", &layout) ||
        !VaduZiriZOV4er::Tools::CompileScenarioFile(name + ".scn", name + ".txt", layout, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return;
    }
    settings_ = std::make_unique<VaduZiriZOV4er::Base::AppFrame::CInitializerScript>("cfg\\init.ini");
    config_.SetDefaults();
    config_.SetSetting(Setting::kWindowType, 0);
    config_.SetSetting(Setting::kWidthClass, 0);
    config_.SetSetting(Setting::kTextSpeed, 100);
    config_.UpdateScreenSize();
    config_.SetFPS(60);  // the sample's "FPS": scenario times become frames at the game's rate
    talk_ = std::make_unique<GL::CTalkManager>(&config_, &pool_, &keys_, nullptr, false, &game_, nullptr,
                                               settings_.get());
    talk_->Initialize();
    if (!talk_->PlayScript(name + ".txt")) return;
    GL::CTalkMessageManager& msg = *talk_->GetMessageManager();
    for (int i = 0; i < 600 && !ready_; ++i) {
      Frame();
      ready_ = msg.GetMsgTask().IsVisible() && !msg.IsMessageMovingIn() && msg.GetMsgTask().GetText().GetLineNum() == 3;
    }
    for (int i = 0; i < settle; ++i) Frame();
  }
  ~HeavyTalk() { talk_.reset(); }
  HeavyTalk(const HeavyTalk&) = delete;
  HeavyTalk& operator=(const HeavyTalk&) = delete;

  bool Ready() const { return ready_; }
  GL::CTalkManager& Talk() { return *talk_; }
  GL::CTalkCgImageManager* Pictures() { return dynamic_cast<GL::CTalkCgImageManager*>(talk_->GetCgImageManager()); }
  // One frame of the talk: its input, Update and Draw.
  void Frame() {
    TalkFrame(*talk_, TheScene().Device(), [] {}, [] {});
  }

 private:
  static inline int runs_ = 0;
  std::unique_ptr<VaduZiriZOV4er::Base::AppFrame::CInitializerScript> settings_;
  GL::CConfigData config_;
  VaduZiriZOV4er::GameBase::CTexturePool pool_;
  VaduZiriZOV4er::Base::Input::CVirtualKey keys_;
  GL::CGameData game_;
  std::unique_ptr<GL::CTalkManager> talk_;
  bool ready_ = false;
};

// The steps up to `last` committed, the lines of `more`, then the message.
std::string HeavySource(int last, const std::string& more = "") {
  std::string source;
  for (int i = 0; i <= last; ++i) source += kHeavySteps[i];
  return source + "UpdateCg trans=0 time=0\n" + more + reinterpret_cast<const char*>(kHeavyMessage);
}

// The reference: the background, the three characters' pictures and the window's frame, drawn plainly.
void BM_HeavyPlain(benchmark::State& state) {
  if (!TheScene().Ready() || !CopyGameData()) return state.SkipWithError("no device or no game data");
  VaduZiriZOV4er::GameBase::CTexturePool pool;
  const char* const files[] = {"bg\\room.bmp", "st\\misaki.bmp", "st\\sota.bmp", "st\\aura.bmp", "obj\\msgwin.bmp"};
  const float places[][2] = {{0, 0}, {40, 130}, {840, 130}, {480, 80}, {40, 500}};
  G3D::ITexture* textures[std::size(files)] = {};
  bool ready = true;
  for (std::size_t i = 0; i < std::size(files); ++i) ready = (textures[i] = pool.CreateTexture(files[i], false)) && ready;
  if (ready) {
    orvane_bench::MeasureFrames(
        state,
        [&] {
          G3D::CD3DDevice* device = TheScene().Device();
          device->ClearTarget(0xFF000000u);
          device->BeginScene();
          for (std::size_t i = 0; i < std::size(files); ++i) textures[i]->Draw(places[i][0], places[i][1], 0xFFFFFFFFu);
          device->EndScene();
        },
        kFrameBudgetMs);
  } else {
    state.SkipWithError("no pictures");
  }
  for (G3D::ITexture* texture : textures) pool.ReleaseTexture(texture);
}
BENCHMARK(BM_HeavyPlain)->Unit(benchmark::kMillisecond);

// Argument: the last step shown (0 the message alone, 1 with the background, 2 the characters, 3 the rain, 4 the
// particles, 5 the aura: the whole heavy frame).
void BM_HeavyTalkFrame(benchmark::State& state) {
  HeavyTalk heavy(HeavySource(static_cast<int>(state.range(0))));
  if (!heavy.Ready()) return state.SkipWithError("the scenario did not reach its message");
  orvane_bench::MeasureFrames(state, [&] { heavy.Frame(); }, kFrameBudgetMs);
}
BENCHMARK(BM_HeavyTalkFrame)
    ->ArgName("steps")
    ->DenseRange(0, kHeavyStepCount - 1)
    ->Unit(benchmark::kMillisecond);

// The whole heavy frame while the talk's loader builds full-screen pictures from a pak one after another (each
// built one cleared and the next queued, so every build reads, decodes and uploads a picture): the mean and the
// longest frame.
void BM_HeavyFrameWhileLoading(benchmark::State& state) {
  if (!TheScene().Ready() || !CopyGameData()) return state.SkipWithError("no device or no game data");
  static const std::vector<std::string> pictures = orvane_bench::WritePakPictures("heavyload", 4, kWidth, kHeight);
  HeavyTalk heavy(HeavySource(kHeavyStepCount - 1));
  GL::CTalkCgImageManager* manager = heavy.Ready() ? heavy.Pictures() : nullptr;
  if (manager == nullptr || pictures.empty()) return state.SkipWithError("no heavy frame or no pictures");
  if (!manager->IsLoaderStarted()) return state.SkipWithError("no loader thread");
  const std::uint32_t builtBefore = manager->GetLoaderCounts().built;
  std::uint32_t lastBuilt = builtBefore;
  std::size_t next = 0;
  double totalMs = 0.0, longestMs = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t built = manager->GetLoaderCounts().built;
    if (built != lastBuilt) manager->ClearPreloads();  // freed here, so its next build loads it again
    lastBuilt = built;
    if (manager->GetPreloadCount() == 0) manager->PreloadCgImage(pictures[next++ % pictures.size()]);
    heavy.Frame();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    totalMs += ms;
    longestMs = std::max(longestMs, ms);
  }
  manager->ClearPreloads();
  state.counters["ms"] = state.iterations() ? totalMs / static_cast<double>(state.iterations()) : 0.0;
  state.counters["longest_ms"] = longestMs;
  state.counters["longest_budget%"] = longestMs / kFrameBudgetMs * 100.0;
  state.counters["built"] = manager->GetLoaderCounts().built - builtBefore;
}
BENCHMARK(BM_HeavyFrameWhileLoading)->Iterations(300)->Unit(benchmark::kMillisecond);

// A character appearing over the background and the message with the in-motion of the kind (0: at once, the
// reference) over four seconds; the frames measured are the middle of the motion (from a second after the
// message stands shown).
void BM_DistortionAppearing(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  HeavyTalk heavy(HeavySource(1, "LoadSprite mode=0 x=440 y=130 layer=900 show=1 in=" + std::to_string(kind) +
                                     " intime=4000 file=\"st\\\\misaki.bmp\"\n"),
                  60);
  if (!heavy.Ready()) return state.SkipWithError("the scenario did not reach its message");
  orvane_bench::MeasureFrames(state, [&] { heavy.Frame(); }, kFrameBudgetMs);
}
BENCHMARK(BM_DistortionAppearing)->ArgName("kind")->Arg(0)->Arg(42)->Arg(43)->Iterations(100)->Unit(benchmark::kMillisecond);

// ---- the talk scene in the running game ---------------------------------------------------------------------
// The story scene with its talk scene on screen in the running program (headless, the real CApp of a child
// process started for it): the message window with its fifteen buttons and a three-line message, the day caption
// sliding in and holding (started again whenever it would slide out), over the background and two characters.
// The child's game thread measures one loop frame at a time without its pacing and present: the input polled, the
// top-level scene control updated and drawn; beside it, in the same run on the same device, the plain frame
// (clear and an empty scene). Target: the scene frame within a quarter of the 16.7 ms budget with all row workers
// (ORVANE_RENDER_THREADS=1 gives the single-threaded figure). The counter cpu_ms is the game thread's own
// processor time (row workers not counted).

constexpr char kSceneChildSwitch[] = "--talk-scene-child";
constexpr int kSceneFrames = 300;

struct SceneFigures {
  std::vector<double> ms[2];   // plain, scene: wall time of each frame
  std::vector<double> cpu[2];  // the game thread's processor time of each frame
  std::string error;
};

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

// The story's first file: the background and two characters, then a three-line message.
std::string TalkSceneSource() {
  std::string source = kHeavySteps[1];
  source += kHeavySteps[2];
  return source + "UpdateCg trans=0 time=0\nShowMsgWindow\n"
                  "ShowMsg name=\"Misaki\" text=\"The rain has stopped and the stars are out.\\n"
                  "Three shadows stand in the light of the lamps.\\nThis is where the walk ends.\"\n";
}

// The talk scene on screen, its window shown and the whole message standing, nothing changing.
CGameTalkScene* StandingTalkScene(CApp& app) {
  CGameMainScene* story = app.m_pGameMainScene;
  if (story == nullptr || app.m_pSceneControl == nullptr || app.m_pSceneControl->m_CurrentId != SCENE_GAME_MAIN ||
      app.IsSceneChanging() || story->IsSceneChanging())
    return nullptr;
  auto* control = story->GetSceneControl();
  if (!control->m_HasCurrent || control->m_CurrentId != GAME_MAIN_TALK) return nullptr;
  auto* scene = dynamic_cast<CGameTalkScene*>(control->m_TaskControl.GetTaskById(GAME_MAIN_TALK));
  GL::CTalkManager* talk = scene != nullptr ? scene->GetTalk() : nullptr;
  if (talk == nullptr) return nullptr;
  GL::CTalkMessageManager& msg = *talk->GetMessageManager();
  const bool standing = msg.GetWinTask().GetState() == GL::CTalkMsgWinTask::kShown && msg.GetMsgTask().IsVisible() &&
                        !msg.IsMessageMovingIn() && msg.GetMsgTask().GetText().GetLineNum() == 3;
  return standing ? scene : nullptr;
}

// In the child: lays a start folder over the sample data, runs the game on it and, once the talk scene stands,
// measures the frames on the game thread; the figures go to the file out ("p" plain, "s" scene: ms and cpu ms).
int TalkSceneChild(const char* out) {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvane-bench-scene-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 2;
  const std::filesystem::path root = pattern;
  for (const char* folder : {"data", "run"}) std::filesystem::create_directories(root / folder);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  const std::filesystem::path start = root / "start";
  bool laid = orvane_folder::LayTalkFolder(ORVANE_GAME_DIR, start, "orvane-bench-scene-" + root.filename().string(),
                                           TalkSceneSource(), &error) &&
              orvane_folder::WriteBmp(start / "obj" / "k001_000.bmp", 300, 64, 0x203060) &&
              orvane_folder::WriteBmp(start / "obj" / "k001_001.bmp", 200, 24, 0xF0F0F0) &&
              orvane_folder::StoreStartedRecord(
                  [](GL::CConfigData& r) { r.SetSetting(Setting::kWindowType, 0); });
  std::ofstream figures(out);
  if (!laid) {
    figures << "error " << (error.empty() ? "cannot lay the start folder" : error) << "\n";
    return 2;
  }
  // The program reads the settings beside itself unless given a file of their own: the start folder's.
  setenv("ORVANE_SETTINGS_FILE", (start / "cfg" / "init.ini").c_str(), 1);
  std::filesystem::current_path(start);
  int waited = 0, settled = 0;
  bool measured = false;
  // The logo goes on at its first frame: the figures are the talk scene's. The program starts at the title
  // unless told otherwise; the story is what is measured.
  CLogoScene::SetStartScenesSkipped(true);
  CApp::SetFirstScene(SCENE_GAME_MAIN);
  CApp::SetFrameObserver([&](CApp& app, bool) {
    if (measured) return;
    if (waited == 0) {
      // The game reads its data from the program's folder, made current at its start: the start folder instead,
      // and the talk made again to read its window and buttons there.
      std::filesystem::current_path(start);
      app.CreateTalkManager();
    }
    CGameTalkScene* scene = StandingTalkScene(app);
    if (++waited > 60 * 120) {
      figures << "error the talk scene did not come\n";
      measured = true;
      app.RequestExit();
      return;
    }
    // A second of the standing scene first: the pictures built, the wait mark turning.
    if (scene == nullptr || ++settled < 60) return;
    measured = true;
    app.m_GameData.m_IntA[Story::IA_DAY_CHANGED] = 1;
    for (const bool drawScene : {false, true}) {
      for (int i = 0; i < kSceneFrames; ++i) {
        // The caption always on screen: it starts again instead of sliding out.
        const int caption = scene->GetCaptionState();
        if (caption == CGameTalkScene::kCaptionOut || caption == CGameTalkScene::kCaptionIdle)
          app.m_GameData.m_IntA[Story::IA_DAY_CHANGED] = 1;
        const double cpu = ThreadCpuMs();
        const auto begin = std::chrono::steady_clock::now();
        app.m_Keyboard.Update();
        app.m_Mouse.Update();
        if (drawScene) app.m_pSceneControl->Update();
        app.m_DrawFrame.Clear(0xFF000000u);
        if (app.m_DrawFrame.BeginScene()) {
          if (drawScene) app.m_pSceneControl->Draw();
          app.m_DrawFrame.EndScene();
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        figures << (drawScene ? "s " : "p ") << ms << " " << ThreadCpuMs() - cpu << "\n";
      }
    }
    if (StandingTalkScene(app) != scene) figures << "error the talk scene changed while measured\n";
    app.RequestExit();
  });
  char name[] = "orvane";
  char* argv[] = {name, nullptr};
  const int result = OrvaneMain(1, argv);
  CApp::SetFrameObserver(nullptr);
  figures.close();
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return result;
}

// The figures of one child run, shared by the plain and the scene case.
const SceneFigures& TalkSceneFigures() {
  static const SceneFigures figures = [] {
    SceneFigures f;
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("orvane-bench-scene-" + std::to_string(::getpid()) + ".txt")).string();
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string flag = kSceneChildSwitch;
    std::string file = out;
    char* argv[] = {self.data(), flag.data(), file.data(), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid) {
      f.error = "the child did not start";
      return f;
    }
    std::ifstream in(out);
    std::string kind;
    while (in >> kind) {
      if (kind == "error") {
        std::getline(in, f.error);
        continue;
      }
      double ms = 0, cpu = 0;
      in >> ms >> cpu;
      const int at = kind == "s" ? 1 : 0;
      f.ms[at].push_back(ms);
      f.cpu[at].push_back(cpu);
    }
    std::remove(out.c_str());
    if (f.error.empty() && (f.ms[0].size() != kSceneFrames || f.ms[1].size() != kSceneFrames))
      f.error = "the child measured no frames (exit status " + std::to_string(status) + ")";
    return f;
  }();
  return figures;
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// Argument: 0 the plain frame of the running game, 1 the talk scene frame. Each iteration is one frame measured
// in the child.
void BM_TalkSceneFrame(benchmark::State& state) {
  const SceneFigures& figures = TalkSceneFigures();
  if (!figures.error.empty()) return state.SkipWithError(figures.error.c_str());
  const int at = static_cast<int>(state.range(0));
  const std::vector<double>& ms = figures.ms[at];
  std::size_t i = 0;
  for (auto _ : state) state.SetIterationTime(ms[i++ % ms.size()] / 1000.0);
  state.counters["ms"] = Mean(ms);
  state.counters["median_ms"] = Median(ms);
  state.counters["cpu_ms"] = Mean(figures.cpu[at]);
  state.counters["budget%"] = Mean(ms) / kFrameBudgetMs * 100.0;
}
BENCHMARK(BM_TalkSceneFrame)
    ->ArgName("scene")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(kSceneFrames)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// A child started for the talk scene frame measures it and ends; otherwise the benchmarks run.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kSceneChildSwitch) == 0) return TalkSceneChild(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
