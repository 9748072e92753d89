// One frame of the choice scene at 1280 x 720 on the software device, in the running game: the story's first
// file is the sample talk (a background, two standing characters, the message window with its buttons), and a
// three-option choice stands over it with its dark overlay, its window and three lit option buttons sweeping.
// The frame is the scene's Update and Draw (no present: the present waits for the display's refresh), beside a
// plain frame (clear and an empty scene) as the reference in one run. Target: within half of the 16.7 ms frame
// budget with all row workers (ORVANE_RENDER_THREADS=1 gives the single-threaded figure, no target).
//
// The benchmarks run on the game thread at the end of a frame once the choice is open; the game then ends.
#include <benchmark/benchmark.h>

#include "game/app/app.h"
#include "game/scene/scene_id.h"
#include "game/story/game_main_scene.h"
#include "game/story/selection_scene.h"
#include "game/story/story_slots.h"
#include "gamebase/task/scene_task_control.h"
#include "graphics3d/device/d3d_device.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_win_task.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"
#include "story_scene_bench.h"
#include "two_picture_screen.h"

namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;
using namespace Story;

constexpr double kFrameBudgetMs = 1000.0 / 60.0;

CApp* g_app = nullptr;
CGameSelectionScene* g_choice = nullptr;

void BM_PlainFrame(benchmark::State& state) {
  orvane_bench::MeasureFrames(
      state, [] { story_scene_bench::DrawFrame(*g_app, [] { g_app->m_DrawFrame.Clear(0xFF000000u); }); }, kFrameBudgetMs);
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMillisecond);

void BM_ChoiceFrame(benchmark::State& state) {
  orvane_bench::MeasureFrames(
      state,
      [] {
        g_choice->Update();
        story_scene_bench::DrawFrame(*g_app, [] { g_choice->Draw(); });
      },
      kFrameBudgetMs);
  if (g_choice->GetState() != CGameSelectionScene::kWaiting) state.SkipWithError("the choice left its waiting state");
}
BENCHMARK(BM_ChoiceFrame)->Unit(benchmark::kMillisecond);

// The choice open over the talk; null until then.
CGameSelectionScene* OpenChoice(CApp& app) {
  auto* control = story_scene_bench::SettledStory(app);
  if (control == nullptr) return nullptr;
  if (control->m_CurrentId == GAME_MAIN_TALK) {
    // The sample talk's first message stands shown: the choice comes over it.
    GL::CTalkMessageManager* messages = app.m_pTalkManager->GetMessageManager();
    if (messages->GetWinTask().GetState() != GL::CTalkMsgWinTask::kShown || !messages->IsMessageVisible() ||
        messages->IsMessageMovingIn()) {
      return nullptr;
    }
    auto& b = app.m_GameData.m_IntB;
    b[IB_CHOICE] = 3;
    b[IB_CHOICE_OPTION1] = 0;
    b[IB_CHOICE_OPTION2] = 1;
    b[IB_CHOICE_OPTION3] = 2;
    app.m_GameData.m_IntA[IA_DAY] = 12;
    app.m_pGameMainScene->StartInnerScene(GAME_MAIN_SELECTION, 0, 0);
    return nullptr;
  }
  if (control->m_CurrentId != GAME_MAIN_SELECTION) return nullptr;
  auto* choice = dynamic_cast<CGameSelectionScene*>(control->m_TaskControl.GetTaskById(GAME_MAIN_SELECTION));
  if (choice == nullptr || choice->GetState() != CGameSelectionScene::kWaiting) return nullptr;
  // The choice made here, drawn with its pictures.
  return choice->GetOptionId(2) == 2 && choice->HasLabel(2) ? choice : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  return story_scene_bench::RunGame(argc, argv, "choice", nullptr, [](CApp& app) {
    CGameSelectionScene* choice = OpenChoice(app);
    if (choice == nullptr) return false;
    g_app = &app;
    g_choice = choice;
    return true;
  });
}
