// The route guide inside the running program, on a game cleared once with the sample's target table and the
// sys_3 pack: target 2 chosen (confirmations off, so the question answers yes at once) starts a new game through
// the jump scene, and the new game's record carries the kept target, for which the sample table marks option 2
// of the choice at day 3, STEP 3050 (waiting at its answer step 3051): skipped on to that choice, the mark stands
// beside option 2.
#include "choice_pick.h"
#include "game/app/app.h"
#include "game/scene/root_guide_selection_scene.h"
#include "game/scene/scene_id.h"
#include "game/scene/target_select.h"
#include "game/story/story_slots.h"
#include "platform/module_file.h"
#include "gamebase/task/scene_task_control.h"
#include "program_harness.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

#ifdef ORVANE_GAME_PROGRAM

CRootGuideSelectionScene* CurrentGuide(CApp& app) {
  if (app.m_pSceneControl == nullptr) return nullptr;
  return dynamic_cast<CRootGuideSelectionScene*>(
      app.m_pSceneControl->m_TaskControl.GetTaskById(app.m_pSceneControl->m_CurrentId));
}

class GuideProgram : public ProgramTest {};

// The sample's route-guide mark beside a choice's option ("obj\\l002_000.bmp").
constexpr std::uint32_t kMarkColour = 0xF0C040;

TEST_F(GuideProgram, ANewGameFromTheGuideCarriesTheKeptTarget) {
  // The sample game's folder (its pictures, scenarios and target table) with the pack sys_3.
  LaySampleStartFolder(root_ / "start", appName_);
  fs::create_directories(root_ / "start" / "sys_3");
  StoreRecord([](VaduZiriZOV4er::GameLibrary::CConfigData& r) {
    r.SetGlobal(Story::GI_CLEARED, 1);
    r.SetGlobal(Story::GI_ROUTE_GUIDE_START, 0);
    r.SetSetting(VaduZiriZOV4er::GameLibrary::Setting::kConfirm, 0);
    r.SetSetting(VaduZiriZOV4er::GameLibrary::Setting::kSkipStopsAtUnread, 0);
  });
  // The test program's own folder holds no table: the sample's is loaded from the start folder.
  const std::string table = SystemPath(root_ / "start" / "cfg" / "TargetSelect.ini");
  const fs::path start = root_ / "start";
  // In the child the program reads its data from the start folder.
  EXPECT_EXIT((platform::testing::SetModuleFile((start / "orvane").string()), RunObserved([table, start](CApp& app, bool) {
                static int frame = 0, phase = 0;
                ++frame;
                if (frame > 30000) std::_Exit(79);
                if (frame == 1) {
                  fs::current_path(start);
                  app.m_GameData.m_IntB[CTargetSelect::kCurrentTargetIndex] = 7;
                  if (app.m_pTargetSelect == nullptr) std::_Exit(78);
                  if (app.m_pTargetSelect->blocks.empty()) app.m_pTargetSelect->Load(table);
                  app.JumpScene(SCENE_ROOT_GUIDE_SELECTION, 0, 0);
                  return;
                }
                switch (phase) {
                  case 0: {
                    CRootGuideSelectionScene* guide = CurrentGuide(app);
                    if (guide == nullptr || app.IsSceneChanging()) return;
                    // What a click on the third button does.
                    guide->Select(2);
                    if (app.m_GameData.m_IntB[CTargetSelect::kCurrentTargetIndex] != -1) std::_Exit(70);
                    if (app.m_pTargetSelect == nullptr || app.m_pTargetSelect->keptTarget != 2) std::_Exit(71);
                    phase = 1;
                    return;
                  }
                  case 1:
                    if (app.m_pSceneControl == nullptr || app.m_pSceneControl->m_CurrentId != SCENE_GAME_MAIN ||
                        app.IsSceneChanging())
                      return;
                    if (app.m_GameData.m_IntB[CTargetSelect::kCurrentTargetIndex] != 2) std::_Exit(72);
                    if (app.m_pTargetSelect->FindTarget(app.m_GameData, 3, 3051, 0, 0) != 2) std::_Exit(73);
                    if (app.m_pTargetSelect->FindTarget(app.m_GameData, 3, 3153, 0, 0) != 0) std::_Exit(74);
                    // Ctrl held: the story skips on to its first choice.
                    platform::testing::PushKey(app.GetHwnd(), SDL_SCANCODE_LCTRL, true, false, KMOD_LCTRL);
                    phase = 2;
                    return;
                  case 2: {
                    CGameSelectionScene* choice = choice_pick::Current(app);
                    if (choice == nullptr) {
                      RECT client{};
                      GetClientRect(app.GetHwnd(), &client);
                      platform::testing::PushMouseButton(app.GetHwnd(), 1, frame % 2 == 0, client.right / 2,
                                                         client.bottom / 4);
                      return;
                    }
                    if (choice->GetState() != CGameSelectionScene::kWaiting || choice_pick::Story(app)->IsSceneChanging())
                      return;
                    // The choice of STEP 3050 waits at its answer step.
                    if (app.m_GameData.m_IntB[Story::IB_STEP] != 3051) {
                      std::fprintf(stderr, "first choice at STEP %d\n", app.m_GameData.m_IntB[Story::IB_STEP]);
                      std::_Exit(75);
                    }
                    if (choice->GetRouteGuideMark() != 2) {
                      std::fprintf(stderr, "mark %d\n", choice->GetRouteGuideMark());
                      std::_Exit(76);
                    }
                    // The mark (the sample's yellow triangle) is drawn beside option 2 only.
                    const scene_steps::Frame shot = scene_steps::Render(app, choice);
                    int top = shot.height, bottom = -1;
                    for (int y = 0; y < shot.height; ++y)
                      for (int x = 0; x < shot.width; ++x)
                        if (shot.At(static_cast<float>(x), static_cast<float>(y)) == kMarkColour) {
                          top = std::min(top, y);
                          bottom = std::max(bottom, y);
                        }
                    const RECT option = choice->GetOptionButton(2).GetIntersectRect();
                    if (bottom < 0 || top < option.top || bottom >= option.bottom) {
                      std::fprintf(stderr, "mark rows %d-%d, option 2 rows %ld-%ld\n", top, bottom,
                                   static_cast<long>(option.top), static_cast<long>(option.bottom));
                      std::_Exit(77);
                    }
                    std::_Exit(0);
                  }
                }
              })),
              ::testing::ExitedWithCode(0), "");
}

#endif

}  // namespace
