// One frame of the talk at 1280 x 720 on the software device: the talk manager's Update and Draw with the black
// base layer, the message window's frame picture, a three-line message fully shown and the turning wait mark,
// beside a plain frame (clear and an empty scene) as the reference in one run; neither presents (the present
// waits for the display's refresh). Target: the talk frame within a quarter of the 16.7 ms frame budget.
// One frame of the game shell (input polled, the top-level scene control updated and drawn with a stand-in
// scene, no present) stands beside the plain frame too. Target: within 0.5 ms of it.
// The shared widgets: the open confirmation window over the talk frame (beside the talk frame alone), and the
// menu bar with all nine captions shown (beside the plain frame). Target: each within a tenth of the budget.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/app/initializer.h"
#include "base/input/keyboard.h"
#include "base/input/mouse.h"
#include "game/scene/scene_factory.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/menu_bar.h"
#include "game/scene/scene_id.h"
#include "gamebase/task/scene_task_control.h"
#include "base/input/virtual_key.h"
#include "gamebase/texture/texture_pool.h"
#include "talk/data/game_data.h"
#include "talk/data/talk_data.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/record/config_data.h"
#include "tools/placeholder/placeholder.h"
#include "two_picture_screen.h"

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
// title's; the story scene needs a running application).
struct ShellParts {
  ShellParts() {
    keyboard.Create();
    mouse.Create();
    control.m_pTaskFactory = &factory;
    control.JumpScene(SCENE_TITLE);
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
  if (shell.control.m_TaskControl.GetTaskById(SCENE_TITLE) == nullptr) return state.SkipWithError("no scene");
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

// Talk frames with an overlay updated after the talk and drawn over it.
template <class OverlayUpdate, class OverlayDraw>
void MeasureTalkFrames(benchmark::State& state, TalkScene& scene, OverlayUpdate update, OverlayDraw draw) {
  GL::CTalkManager& talk = scene.Talk();
  orvane_bench::MeasureFrames(
      state,
      [&] {
        talk.HandleInput(false, false, -1, -1);
        talk.Update();
        talk.UpdateMsgWinButtons();
        update();
        scene.Device()->ClearTarget(0xFF000000u);
        scene.Device()->BeginScene();
        talk.Draw();
        draw();
        scene.Device()->EndScene();
      },
      kFrameBudgetMs);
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

}  // namespace

BENCHMARK_MAIN();
