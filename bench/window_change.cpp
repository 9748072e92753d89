// A window-size change during a talk, in the running game on the sample data: the story's first file is the sample
// talk (a background, two standing characters, the message window with its buttons) with its first message shown.
// One change is the request (the new window type in the settings, CApp::ChangeWindowSize as the frame loop runs
// it: the story's records written to and read back from the transfer files, the device and the talk managers made
// again, the talk state replayed onto the new talk) and the frames after it, each the scene's Update and Draw (no
// present), until a frame is drawn at the new size with every picture layer of the talk made again. The types
// alternate between 11 (1024 x 768) and 12 (800 x 600). Beside it, as the reference in one run, a plain frame of
// the same talk. Target: a change under one second. The settings screen's case calls the screen over the talk and
// changes between 800 x 600 and 1280 x 720 as its size buttons and undo do, timed to the first frame drawn at the
// new size with the screen built again.
//
// The benchmarks run on the game thread at the end of a frame once the message is shown; the game then ends.
#include <benchmark/benchmark.h>

#include "game/app/app.h"
#include "game/scene/config_scene.h"
#include "game/story/game_main_scene.h"
#include "gamebase/task/scene_task_control.h"
#include "story_scene_bench.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_win_task.h"
#include "talk/record/setting_index.h"
#include "talk/script/cg_image_manager_interface.h"
#include "two_picture_screen.h"

#include <chrono>

namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;

constexpr double kTargetMs = 1000.0;
constexpr int kMaxFrames = 600;

CApp* g_app = nullptr;

// One frame of the scenes at the current size: their Update and Draw.
void SceneFrame() {
  g_app->m_pSceneControl->Update();
  story_scene_bench::DrawFrame(*g_app, [] { g_app->m_pSceneControl->Draw(); });
}

// Every picture layer the talk's record holds exists on the talk.
bool LayersBack() {
  GL::CTalkManager* talk = g_app->m_pTalkManager;
  if (talk == nullptr) return false;
  for (const GL::GraphicsData& layer : talk->GetData().CgData.m_Layers)
    if (layer.valid && talk->GetCgImageManager()->GetLayer(layer.layer) == nullptr) return false;
  return true;
}

void BM_PlainFrame(benchmark::State& state) { orvane_bench::MeasureFrames(state, SceneFrame, kTargetMs); }
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMillisecond);

void BM_WindowChange(benchmark::State& state) {
  int type = 11;
  double frames = 0;
  orvane_bench::MeasureFrames(
      state,
      [&] {
        g_app->m_Config.SetSetting(GL::Setting::kWindowType, type);
        g_app->m_RequestedWindowType = type;
        g_app->ChangeWindowSize();
        int n = 0;
        do {
          SceneFrame();
        } while (++n < kMaxFrames && !LayersBack());
        frames += n;
        type = type == 11 ? 12 : 11;
      },
      kTargetMs);
  state.counters["frames"] = state.iterations() ? frames / static_cast<double>(state.iterations()) : 0.0;
  if (!LayersBack()) state.SkipWithError("the talk's pictures did not come back");
}
BENCHMARK(BM_WindowChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// The settings screen current, called over the talk, with nothing changing.
CConfigScene* ConfigOnTop() {
  auto* control = g_app->m_pSceneControl;
  if (control->m_CurrentId != SCENE_CONFIG || g_app->IsSceneChanging()) return nullptr;
  return dynamic_cast<CConfigScene*>(control->m_TaskControl.GetTaskById(SCENE_CONFIG));
}

void BM_ConfigWindowChange(benchmark::State& state) {
  g_app->CallScene(SCENE_CONFIG, 0);
  for (int n = 0; n < kMaxFrames && ConfigOnTop() == nullptr; ++n) SceneFrame();
  if (ConfigOnTop() == nullptr) return state.SkipWithError("the settings screen did not come");
  int type = 12;
  orvane_bench::MeasureFrames(
      state,
      [&] {
        g_app->m_Config.SetSetting(GL::Setting::kWindowType, type);
        g_app->m_RequestedWindowType = type;
        g_app->ChangeWindowSize();
        SceneFrame();
        type = type == 12 ? 0 : 12;
      },
      kTargetMs);
  CConfigScene* config = ConfigOnTop();
  if (config == nullptr || !config->IsLoaded()) state.SkipWithError("the settings screen was not built again");
}
BENCHMARK(BM_ConfigWindowChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sample talk's first message typed whole, its pictures shown.
bool MessageShown(CApp& app) {
  if (story_scene_bench::SettledStory(app) == nullptr || app.m_pTalkManager == nullptr) return false;
  GL::CTalkMessageManager* messages = app.m_pTalkManager->GetMessageManager();
  return messages->GetWinTask().GetState() == GL::CTalkMsgWinTask::kShown && messages->IsMessageVisible() &&
         !messages->IsMessageMovingIn() && LayersBack();
}

}  // namespace

int main(int argc, char** argv) {
  return story_scene_bench::RunGame(argc, argv, "window-change", nullptr, [](CApp& app) {
    g_app = &app;
    return MessageShown(app);
  });
}
