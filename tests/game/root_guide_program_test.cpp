// The route guide inside the running program, on a game cleared once with the sample's target table and the
// sys_3 pack: target 2 chosen (confirmations off, so the question answers yes at once) starts a new game through
// the jump scene, and the new game's record carries the kept target, for which the sample table marks option 2
// of the choice at day 3, STEP 3050.
#include "game/app/app.h"
#include "game/scene/root_guide_selection_scene.h"
#include "game/scene/scene_id.h"
#include "game/scene/target_select.h"
#include "game/story/story_slots.h"
#include "gamebase/task/scene_task_control.h"
#include "program_harness.h"
#include "talk/record/config_data.h"
#include "talk/record/setting_index.h"

#include <gtest/gtest.h>

namespace {

#ifdef ORVANE_GAME_PROGRAM

CRootGuideSelectionScene* CurrentGuide(CApp& app) {
  if (app.m_pSceneControl == nullptr) return nullptr;
  return dynamic_cast<CRootGuideSelectionScene*>(
      app.m_pSceneControl->m_TaskControl.GetTaskById(app.m_pSceneControl->m_CurrentId));
}

class GuideProgram : public ProgramTest {};

TEST_F(GuideProgram, ANewGameFromTheGuideCarriesTheKeptTarget) {
  const fs::path sample = fs::path(ORVANE_GAME_PROGRAM).parent_path();
  fs::copy_file(sample / "cfg" / "TargetSelect.ini", root_ / "start" / "cfg" / "TargetSelect.ini",
                fs::copy_options::overwrite_existing);
  fs::create_directories(root_ / "start" / "sys_3");
  StoreRecord([](VaduZiriZOV4er::GameLibrary::CConfigData& r) {
    r.SetGlobal(Story::GI_CLEARED, 1);
    r.SetGlobal(Story::GI_ROUTE_GUIDE_START, 0);
    r.SetSetting(VaduZiriZOV4er::GameLibrary::Setting::kConfirm, 0);
  });
  // The test program's own folder holds no table: the sample's is loaded from the start folder.
  const std::string table = SystemPath(root_ / "start" / "cfg" / "TargetSelect.ini");
  EXPECT_EXIT(RunObserved([table](CApp& app, bool) {
                static int frame = 0, phase = 0;
                ++frame;
                if (frame > 3000) std::_Exit(79);
                if (frame == 1) {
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
                    if (app.m_pTargetSelect->FindTarget(app.m_GameData, 3, 3050, 0, 0) != 2) std::_Exit(73);
                    if (app.m_pTargetSelect->FindTarget(app.m_GameData, 3, 3152, 0, 0) != 0) std::_Exit(74);
                    std::_Exit(0);
                }
              }),
              ::testing::ExitedWithCode(0), "");
}

#endif

}  // namespace
