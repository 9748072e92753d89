// One frame of the action map at 1280 x 720 on the software device, in the running game: the map over the story
// with candidate 0 previewed (its standing picture and shadow, name plate, a grid of six seen events with their
// thumbnails, numbers and counts, and the info panel with its place picture and lit time bar), and the map in
// the middle of preview fades (the preview sliding out and in between candidates 0 and 3; the grid, thumbnails
// and panel are rebuilt at each change, once in 30 frames). A frame is the scene's Update and Draw (no present),
// beside a plain frame (clear and an empty scene) as the reference in one run. Target: within half of the
// 16.7 ms frame budget with all row workers (ORVANE_RENDER_THREADS=1 gives the single-threaded figure).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/app/app.h"
#include "game/scene/scene_id.h"
#include "game/story/action_scene.h"
#include "game/story/game_main_scene.h"
#include "game/story/story_slots.h"
#include "gamebase/task/scene_task_control.h"
#include "story_scene_bench.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_win_task.h"
#include "two_picture_screen.h"

namespace {

namespace GL = VaduZiriZOV4er::GameLibrary;
using namespace Story;
using story_scene_bench::DrawFrame;

constexpr double kFrameBudgetMs = 1000.0 / 60.0;
constexpr int kEvents = 6;

CApp* g_app = nullptr;
CGameSelectionScene_Action* g_map = nullptr;

void BM_PlainFrame(benchmark::State& state) {
  orvane_bench::MeasureFrames(
      state, [] { DrawFrame(*g_app, [] { g_app->m_DrawFrame.Clear(0xFF000000u); }); }, kFrameBudgetMs);
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMillisecond);

void MapFrame() {
  g_map->Update();
  DrawFrame(*g_app, [] {
    g_app->m_DrawFrame.Clear(0xFF000000u);
    g_map->Draw();
  });
}

// Waits (frames of the map) until the fade has ended on the candidate.
bool Settle(int candidate) {
  for (int i = 0; i < 100 && (g_map->IsPreviewFading() || g_map->GetCurrentCandidate() != candidate); ++i) {
    if (!g_map->IsPreviewFading()) g_map->HoverCandidate(candidate);
    MapFrame();
  }
  return g_map->GetCurrentCandidate() == candidate && !g_map->IsPreviewFading();
}

void BM_ActionMapShown(benchmark::State& state) {
  if (!Settle(0)) state.SkipWithError("the preview did not settle");
  orvane_bench::MeasureFrames(state, MapFrame, kFrameBudgetMs);
  if (g_map->GetState() != CGameSelectionScene_Action::kWaiting || g_map->GetCurrentCandidate() != 0 ||
      g_map->GetSeenCount() != kEvents) {
    state.SkipWithError("the map left its preview");
  }
}
BENCHMARK(BM_ActionMapShown)->Unit(benchmark::kMillisecond);

void BM_ActionMapFading(benchmark::State& state) {
  int next = 3;
  orvane_bench::MeasureFrames(
      state,
      [&next] {
        if (!g_map->IsPreviewFading()) {
          g_map->HoverCandidate(next);
          next = 3 - next;
        }
        MapFrame();
      },
      kFrameBudgetMs);
  if (g_map->GetState() != CGameSelectionScene_Action::kWaiting) state.SkipWithError("the map left its waiting state");
}
BENCHMARK(BM_ActionMapFading)->Unit(benchmark::kMillisecond);

// The map open over the story with its events read; null until then.
CGameSelectionScene_Action* OpenMap(CApp& app) {
  auto* control = story_scene_bench::SettledStory(app);
  if (control == nullptr) return nullptr;
  if (control->m_CurrentId == GAME_MAIN_TALK) {
    GL::CTalkMessageManager* messages = app.m_pTalkManager->GetMessageManager();
    if (messages->GetWinTask().GetState() != GL::CTalkMsgWinTask::kShown) return nullptr;
    const char* strings[] = {"scr\\bench_0_2.txt", "scr\\bench_1_0.txt", "NONE", "scr\\bench_3_0.txt", "", "",
                             "", "", "OTHER"};
    for (int i = 0; i < CGameSelectionScene_Action::kCandidates; ++i) app.m_GameData.m_String[101 + i] = strings[i];
    for (int j = 0; j < kEvents; ++j) app.m_Config.GetReadChecker().SetAllRead("scr\\bench_0_" + std::to_string(j) + ".txt");
    app.m_GameData.m_IntA[IA_DAY] = 12;
    app.m_pGameMainScene->StartInnerScene(GAME_MAIN_SELECTION_ACTION, 0, 0);
    return nullptr;
  }
  if (control->m_CurrentId != GAME_MAIN_SELECTION_ACTION) return nullptr;
  auto* map = dynamic_cast<CGameSelectionScene_Action*>(control->m_TaskControl.GetTaskById(GAME_MAIN_SELECTION_ACTION));
  if (map == nullptr || map->GetState() != CGameSelectionScene_Action::kWaiting) return nullptr;
  return map;
}

// Six events for candidates 0, 1 and 3 (kind 3, so the panel shows a place and a lit range).
void WriteEventList(const std::filesystem::path& start) {
  std::ofstream out(start / "cfg" / "event_list.ini", std::ios::binary);
  for (int group : {0, 1, 3}) {
    out << "#event " << group << "\r\n";
    for (int j = 0; j < kEvents; ++j)
      out << "bench_" << group << "_" << j << ".txt\t" << (j % 2 == 0 ? "ev_a.bmp" : "ev_b.bmp") << "\t3\r\n";
    out << "##\r\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  return story_scene_bench::RunGame(argc, argv, "action-map", WriteEventList, [](CApp& app) {
    CGameSelectionScene_Action* map = OpenMap(app);
    if (map == nullptr) return false;
    g_app = &app;
    g_map = map;
    return true;
  });
}
