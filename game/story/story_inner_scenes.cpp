#include "game/story/story_inner_scenes.h"

#include "game/app/app.h"
#include "game/story/action_scene.h"
#include "game/story/choice_result.h"
#include "game/story/game_main_scene.h"
#include "game/story/selection_scene.h"
#include "game/story/story_slots.h"
#include "game/story/talk_scene.h"
#include "talk/data/game_data.h"

CStoryStandInScene::CStoryStandInScene(int kind, CGameMainScene* story)
    : IGameTask(story != nullptr ? story->GetMediator() : nullptr), m_Kind(kind), m_pStory(story) {}

void CStoryStandInScene::Update() {
  CApp* app = GetMediator();
  if (app == nullptr || m_pStory == nullptr || m_Done || m_pStory->IsSceneChanging()) return;
  // A choice is answered with option 0 before the table runs, so the rows find a result; the
  // history entry is pushed first and so holds the state before the answer.
  if (m_Kind == GAME_MAIN_SELECTION) {
    m_pStory->PushHistory();
    app->m_GameData.m_IntB[Story::IB_CHOICE] = 0;
    ApplyChoiceResult(*m_pStory, 0, -1);
  }
  // Marked before the call, so an Update entered from within it returns at once.
  m_Done = true;
  m_pStory->RunStepTable(m_Kind);
}

IGameTask* CreateStoryInnerScene(int kind, CGameMainScene* story) {
  if (kind == GAME_MAIN_TALK || kind == GAME_MAIN_TALK_PLAY_VIEW)
    return new CGameTalkScene(story, kind == GAME_MAIN_TALK_PLAY_VIEW);
  if (kind == GAME_MAIN_SELECTION) return new CGameSelectionScene(story, story != nullptr && story->IsPlayView());
  if (kind == GAME_MAIN_SELECTION_ACTION) return new CGameSelectionScene_Action(story);
  return new CStoryStandInScene(kind, story);
}
