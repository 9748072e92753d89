#include "game/story/story_inner_scenes.h"

#include "game/app/app.h"
#include "game/story/choice_result.h"
#include "game/story/game_main_scene.h"
#include "game/story/selection_scene.h"
#include "game/story/story_slots.h"
#include "game/story/talk_scene.h"
#include "talk/data/game_data.h"

namespace {

// The slot of the first non-empty candidate string S[101 + k]; 0 when none is.
int FirstOfferedSlot(const VaduZiriZOV4er::GameLibrary::CGameData& data) {
  constexpr int kFirstSlotString = 101;
  constexpr int kSlots = 9;
  for (int k = 0; k < kSlots; ++k) {
    if (!data.m_String[kFirstSlotString + k].empty()) return k;
  }
  return 0;
}

}  // namespace

CStoryStandInScene::CStoryStandInScene(int kind, CGameMainScene* story)
    : IGameTask(story != nullptr ? story->GetMediator() : nullptr), m_Kind(kind), m_pStory(story) {}

void CStoryStandInScene::Update() {
  CApp* app = GetMediator();
  if (app == nullptr || m_pStory == nullptr || m_Done || m_pStory->IsSceneChanging()) return;
  if (m_Kind == GAME_MAIN_SELECTION) {
    m_pStory->PushHistory();
    app->m_GameData.m_IntB[Story::IB_CHOICE] = 0;
    ApplyChoiceResult(*m_pStory, 0, -1);
  } else if (m_Kind == GAME_MAIN_SELECTION_ACTION) {
    m_pStory->PushHistory();
    app->m_GameData.m_IntB[Story::IB_CHOICE] = FirstOfferedSlot(app->m_GameData);
  }
  m_Done = true;
  m_pStory->RunStepTable(m_Kind);
}

IGameTask* CreateStoryInnerScene(int kind, CGameMainScene* story) {
  if (kind == GAME_MAIN_TALK || kind == GAME_MAIN_TALK_PLAY_VIEW)
    return new CGameTalkScene(story, kind == GAME_MAIN_TALK_PLAY_VIEW);
  if (kind == GAME_MAIN_SELECTION) return new CGameSelectionScene(story, story != nullptr && story->IsPlayView());
  return new CStoryStandInScene(kind, story);
}
