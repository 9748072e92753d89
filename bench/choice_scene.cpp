// One frame of the choice scene at 1280 x 720 on the software device, in the running game: the story's first
// file is the sample talk (a background, two standing characters, the message window with its buttons), and a
// three-option choice stands over it with its dark overlay, its window and three lit option buttons sweeping.
// The frame is the scene's Update and Draw (no present: the present waits for the display's refresh), beside a
// plain frame (clear and an empty scene) as the reference in one run. Target: within half of the 16.7 ms frame
// budget with all row workers (ORVANE_RENDER_THREADS=1 gives the single-threaded figure, no target).
//
// The benchmarks run on the game thread at the end of a frame once the choice is open; the game then ends.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "base/thread/critical_section.h"
#include "game/app/app.h"
#include "game/app/win_main.h"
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
#include "two_picture_screen.h"

namespace {

namespace fs = std::filesystem;
namespace GL = VaduZiriZOV4er::GameLibrary;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
using namespace Story;

constexpr double kFrameBudgetMs = 1000.0 / 60.0;

CApp* g_app = nullptr;
CGameSelectionScene* g_choice = nullptr;

// A frame drawn into the device's back buffer, with the device's lock held only around the scene's start as the
// frame loop does.
template <class DrawFn>
void DrawFrame(DrawFn draw) {
  G3D::CD3DDevice* device = g_app->m_DrawFrame.GetDevice();
  {
    VaduZiriZOV4er::Base::Thread::CCriticalLock lock(device->GetLock());
    if (device->IsInScene() || !device->BeginScene()) return;
  }
  draw();
  device->EndScene();
}

void BM_PlainFrame(benchmark::State& state) {
  orvane_bench::MeasureFrames(
      state, [] { DrawFrame([] { g_app->m_DrawFrame.Clear(0xFF000000u); }); }, kFrameBudgetMs);
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMillisecond);

void BM_ChoiceFrame(benchmark::State& state) {
  orvane_bench::MeasureFrames(
      state,
      [] {
        g_choice->Update();
        DrawFrame([] { g_choice->Draw(); });
      },
      kFrameBudgetMs);
  if (g_choice->GetState() != CGameSelectionScene::kWaiting) state.SkipWithError("the choice left its waiting state");
}
BENCHMARK(BM_ChoiceFrame)->Unit(benchmark::kMillisecond);

// The choice open over the talk; null until then.
CGameSelectionScene* OpenChoice(CApp& app) {
  CGameMainScene* story = app.m_pGameMainScene;
  if (story == nullptr || app.m_pSceneControl->m_CurrentId != SCENE_GAME_MAIN || app.IsSceneChanging() ||
      story->IsSceneChanging()) {
    return nullptr;
  }
  auto* control = story->GetSceneControl();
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
    story->StartInnerScene(GAME_MAIN_SELECTION, 0, 0);
    return nullptr;
  }
  if (control->m_CurrentId != GAME_MAIN_SELECTION) return nullptr;
  auto* choice = dynamic_cast<CGameSelectionScene*>(control->m_TaskControl.GetTaskById(GAME_MAIN_SELECTION));
  if (choice == nullptr || choice->GetState() != CGameSelectionScene::kWaiting) return nullptr;
  // The choice made here, drawn with its pictures.
  return choice->GetOptionId(2) == 2 && choice->HasLabel(2) ? choice : nullptr;
}

// A start folder over the sample game beside the program, its first story file the sample talk.
bool PrepareFolder(const fs::path& start) {
  const fs::path game(ORVANE_GAME_DIR);
  std::error_code ec;
  fs::create_directories(start / "cfg", ec);
  fs::create_directories(start / "scr", ec);
  for (const auto& entry : fs::directory_iterator(game, ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory() || name == "cfg" || name == "scr" || name == "CMakeFiles") continue;
    fs::create_directory_symlink(entry.path(), start / name, ec);
  }
  fs::copy_file(game / "cfg" / "msg_button.ini", start / "cfg" / "msg_button.ini", ec);
  std::ifstream sample(game / "cfg" / "init.ini", std::ios::binary);
  const std::string settings((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
  std::ofstream(start / "cfg" / "init.ini", std::ios::binary)
      << std::regex_replace(settings, std::regex("AppName[^\r\n]*"), "AppName orvane-bench-choice-" + std::to_string(::getpid()));
  fs::copy_file(game / "scr" / "sample.txt", start / "scr" / "SCENE01_00.txt", ec);
  return !ec && fs::exists(start / "scr" / "SCENE01_00.txt");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char pattern[] = "/tmp/orvane-bench-choice-XXXXXX";
  const char* root = mkdtemp(pattern);
  if (root == nullptr) return 1;
  const fs::path start = fs::path(root) / "start";
  setenv("XDG_DATA_HOME", (fs::path(root) / "data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", root, 1);
  if (!PrepareFolder(start)) {
    std::fprintf(stderr, "the sample game beside the program is missing\n");
    return 1;
  }
  fs::current_path(start);
  {
    // 1280 x 720 in a window, started before (no safe display).
    GL::CConfigData record;
    record.SetDefaults();
    record.SetSetting(GL::Setting::kWindowType, 0);
    record.SetGlobal(CApp::GI_STARTED_BEFORE, 1);
    if (!record.Save()) return 1;
  }
  bool ran = false;
  int frames = 0;
  CApp::SetFrameObserver([&](CApp& app, bool) {
    if (ran) return;
    if (++frames == 1) {
      // The game reads its data from the folder current while it runs; the talk is made again to read its window
      // and buttons there.
      fs::current_path(start);
      app.CreateTalkManager();
    }
    if (frames > 3000) {
      std::fprintf(stderr, "the choice did not open\n");
      ran = true;
      app.RequestExit();
      return;
    }
    CGameSelectionScene* choice = OpenChoice(app);
    if (choice == nullptr) return;
    g_app = &app;
    g_choice = choice;
    benchmark::RunSpecifiedBenchmarks();
    ran = true;
    app.RequestExit();
  });
  char name[] = "orvane";
  char* args[] = {name, nullptr};
  const int result = OrvaneMain(1, args);
  benchmark::Shutdown();
  std::error_code ec;
  fs::current_path("/", ec);
  fs::remove_all(root, ec);
  return ran ? result : 1;
}
