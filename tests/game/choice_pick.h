// The story's choice scene in the program tests: finding it, and picking an option the way a player does (pressed
// in one frame, released in the next), for tests whose story passes a choice on its way.
#pragma once

#include "game/app/app.h"
#include "game/scene/scene_id.h"
#include "game/story/game_main_scene.h"
#include "game/story/selection_scene.h"
#include "gamebase/task/scene_task_control.h"
#include "platform/testing.h"

namespace choice_pick {

// The choice scene when it is the story's current inner scene, else null.
inline CGameSelectionScene* Current(CApp& app) {
  CGameMainScene* story = app.m_pGameMainScene;
  if (story == nullptr || app.m_pSceneControl->m_CurrentId != SCENE_GAME_MAIN) return nullptr;
  auto* control = story->GetSceneControl();
  if (!control->m_HasCurrent || control->m_CurrentId != GAME_MAIN_SELECTION) return nullptr;
  return dynamic_cast<CGameSelectionScene*>(control->m_TaskControl.GetTaskById(GAME_MAIN_SELECTION));
}

// Called every frame: once the choice waits, presses option i and releases it in the next call. True while the
// call handled the choice (the caller waits), false when no choice is up.
inline bool ClickOption(CApp& app, int i, bool& pressed) {
  if (pressed) {
    POINT p{};
    app.m_Mouse.GetPos(&p);
    platform::testing::PushMouseButton(app.GetHwnd(), 1, false, p.x, p.y);
    pressed = false;
    return true;
  }
  CGameSelectionScene* choice = Current(app);
  if (choice == nullptr) return false;
  if (choice->GetState() != CGameSelectionScene::kWaiting || app.m_pGameMainScene->IsSceneChanging()) return true;
  const RECT r = choice->GetOptionButton(i).GetIntersectRect();
  const int x = (r.left + r.right) / 2;
  const int y = (r.top + r.bottom) / 2;
  platform::testing::PushMouseMotion(app.GetHwnd(), x, y);
  platform::testing::PushMouseButton(app.GetHwnd(), 1, true, x, y);
  pressed = true;
  return true;
}

}  // namespace choice_pick
