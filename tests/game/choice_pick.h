// The story's choice scene in the program tests: finding it, and picking an option the way a player does (pressed
// in one frame, released in the next), for tests whose story passes a choice on its way.
#pragma once

#include "scene_steps.h"

#include "game/app/app.h"
#include "game/scene/scene_id.h"
#include "game/story/game_main_scene.h"
#include "game/story/selection_scene.h"
#include "gamebase/task/scene_task_control.h"

namespace choice_pick {

// The story scene on screen: the game's, or a replay's; else null.
inline CGameMainScene* Story(CApp& app) {
  const int id = app.m_pSceneControl->m_CurrentId;
  // The game's story under each of its start ids (a back jump to a choice starts it as the restore of a selection).
  if (id == SCENE_GAME_MAIN || (id >= SCENE_GAME_MAIN_SKIP_TITLE && id <= SCENE_GAME_MAIN_TRIAL))
    return app.m_pGameMainScene;
  if (id == SCENE_GAME_MAIN_PLAY_VIEW)
    return dynamic_cast<CGameMainScene*>(app.m_pSceneControl->m_TaskControl.GetTaskById(id));
  return nullptr;
}

// The choice scene when it is the current inner scene of the story on screen, else null.
inline CGameSelectionScene* Current(CApp& app) {
  CGameMainScene* story = Story(app);
  if (story == nullptr) return nullptr;
  auto* control = story->GetSceneControl();
  if (!control->m_HasCurrent || control->m_CurrentId != GAME_MAIN_SELECTION) return nullptr;
  return dynamic_cast<CGameSelectionScene*>(control->m_TaskControl.GetTaskById(GAME_MAIN_SELECTION));
}

// Called every frame: once the choice waits, presses option i and releases it in the next call. True while the
// call handled the choice (the caller waits), false when no choice is up.
inline bool ClickOption(CApp& app, int i, bool& pressed) {
  if (pressed) {
    scene_steps::Release(app);
    pressed = false;
    return true;
  }
  CGameSelectionScene* choice = Current(app);
  if (choice == nullptr) return false;
  if (choice->GetState() != CGameSelectionScene::kWaiting || Story(app)->IsSceneChanging()) return true;
  const POINT p = scene_steps::Centre(choice->GetOptionButton(i).GetIntersectRect());
  scene_steps::Press(app, p.x, p.y);
  pressed = true;
  return true;
}

}  // namespace choice_pick
