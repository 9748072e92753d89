#include "game/scene/scene_factory.h"

#include "base/debug/debug_print.h"

#include "game/scene/begin_scenes.h"
#include "game/scene/config_scene.h"
#include "game/scene/cg_view_scene.h"
#include "game/scene/inner_cg_view_scene.h"
#include "game/scene/data_scene.h"
#include "game/scene/jump_scenes.h"
#include "game/scene/logo_scene.h"
#include "game/scene/root_guide_selection_scene.h"
#include "game/scene/play_view_scene.h"
#include "game/scene/scene_id.h"
#include "game/scene/sound_view_scene.h"
#include "game/scene/stand_in_scenes.h"
#include "game/scene/start_up_scene.h"
#include "game/scene/title_scene.h"
#include "game/scene/trial_selection_scene.h"
#include "game/story/game_main_scene.h"

namespace {

// Indexed directly by scene id, so order and gaps must follow the SceneId enum: the two empty
// strings hold places 2 and 3 and keep SCENE_START_UP at 4. An entry left out at the end would
// become a null pointer, not an empty string.
constexpr const char* kSceneNames[SCENE_ID_COUNT] = {
    "SCENE_BEGIN",
    "SCENE_BEGIN_SCRIPT",
    "",
    "",
    "SCENE_START_UP",
    "SCENE_LOGO",
    "SCENE_TITLE",
    "SCENE_DATA_LOAD",
    "SCENE_DATA_SAVE",
    "SCENE_CG_VIEW",
    "SCENE_INNER_CG_VIEW",
    "SCENE_PLAY_VIEW",
    "SCENE_SOUND_VIEW",
    "SCENE_CONFIG",
    "SCENE_TRIAL_SELECTION",
    "SCENE_ROOT_GUIDE_SELECTION",
    "SCENE_GAME_MAIN",
    "SCENE_GAME_MAIN_PLAY_VIEW",
    "SCENE_GAME_MAIN_SKIP_TITLE",
    "SCENE_GAME_MAIN_RESTORE",
    "SCENE_GAME_MAIN_RESTORE_SELECTION",
    "SCENE_GAME_MAIN_TRIAL",
    "SCENE_JUMP_TO_ROOT_GUIDE",
    "SCENE_JUMP_TO_EXIT",
    "SCENE_JUMP_TO_TITLE",
    "SCENE_JUMP_TO_GAME_MAIN",
    "SCENE_JUMP_TO_GAME_MAIN_PLAY_VIEW",
    "SCENE_JUMP_TO_GAME_MAIN_SKIP_TITLE",
    "SCENE_JUMP_TO_GAME_MAIN_RESTORE",
    "SCENE_JUMP_TO_GAME_MAIN_RESTORE_SELECTION",
    "SCENE_JUMP_TO_GAME_MAIN_TRIAL",
};

}  // namespace

const char* SceneName(int id) { return id >= 0 && id < SCENE_ID_COUNT ? kSceneNames[id] : ""; }

// The results 3, 4 and 6 are not cases themselves, so applying the step twice changes nothing
// more: 1 gives 3, and 3 stays 3.
int MenuReturnStep(int state) {
  switch (state) {
    case 1:
      return 3;
    case 2:
      return 4;
    case 5:
      return 6;
    default:
      return state;
  }
}

VaduZiriZOV4er::GameBase::ITask* CSceneFactory::Create(int id) {
  IGameTask* scene = nullptr;
  if (IGameTask* standIn = CreateStandInScene(id)) {
    scene = standIn;
  } else if (IGameTask* boot = CreateBeginScene(id, GetMediator())) {
    scene = boot;
  } else if (const JumpSceneSpec* spec = CJumpScene::FindSpec(id)) {
    scene = new CJumpScene(*spec);
  } else if (CGameMainScene* story = CGameMainScene::CreateForSceneId(id, GetMediator())) {
    scene = story;
  } else if (id == SCENE_TITLE) {
    scene = new CTitleScene(GetMediator());
  } else if (id == SCENE_ROOT_GUIDE_SELECTION) {
    scene = new CRootGuideSelectionScene(GetMediator());
  } else if (id == SCENE_TRIAL_SELECTION) {
    scene = new CTrialSelectionScene(GetMediator());
  } else if (id == SCENE_CONFIG) {
    scene = new CConfigScene(GetMediator());
  } else if (id == SCENE_LOGO) {
    scene = new CLogoScene(GetMediator());
  } else if (id == SCENE_START_UP) {
    scene = new CStartUpScene(GetMediator());
  } else if (id == SCENE_CG_VIEW) {
    scene = new CCgViewScene(GetMediator());
  } else if (id == SCENE_INNER_CG_VIEW) {
    scene = new CInnerCgViewScene(GetMediator());
  } else if (id == SCENE_SOUND_VIEW) {
    scene = new CSoundViewScene(GetMediator());
  } else if (id == SCENE_PLAY_VIEW) {
    scene = new CPlayViewScene(GetMediator());
  } else if (id == SCENE_DATA_LOAD || id == SCENE_DATA_SAVE) {
    scene = new CDataScene(id == SCENE_DATA_LOAD, GetMediator());
  }
  if (scene != nullptr) scene->SetMediator(GetMediator());
  // Logged for an unknown id too; the caller then gets null.
  VaduZiriZOV4er::DebugPrint("CSceneFactory::Create() scene %d", id);
  return scene;
}
