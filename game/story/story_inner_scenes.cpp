#include "game/story/story_inner_scenes.h"

#include "game/app/app.h"
#include "game/app/scenario_player.h"
#include "game/story/choice_result.h"
#include "game/story/game_main_scene.h"
#include "game/story/story_slots.h"
#include "talk/data/game_data.h"
#include "talk/manager/talk_manager.h"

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
  if (app == nullptr || m_pStory == nullptr) return;
  const bool talk = m_Kind == GAME_MAIN_TALK || m_Kind == GAME_MAIN_TALK_PLAY_VIEW;
  VaduZiriZOV4er::GameLibrary::CTalkManager* manager = _Talk();
  if (manager != nullptr) CScenarioPlayer::RunTalkFrame(*manager, &app->m_Mouse, &app->m_VirtualKey);
  // A script started again on the same manager is waited for anew; without its manager the scene has nothing
  // to play and ends at once.
  if (talk && manager != nullptr && !manager->IsScriptEnded()) {
    m_Done = false;
    return;
  }
  if (m_Done || m_pStory->IsSceneChanging()) return;
  if (m_Kind == GAME_MAIN_SELECTION) {
    m_pStory->PushHistory();
    app->m_GameData.m_IntB[Story::IB_CHOICE] = 0;
    ApplyChoiceResult(*m_pStory, 0, -1);
  } else if (m_Kind == GAME_MAIN_SELECTION_ACTION) {
    m_pStory->PushHistory();
    app->m_GameData.m_IntB[Story::IB_CHOICE] = FirstOfferedSlot(app->m_GameData);
  }
  m_Done = true;
  m_pStory->ExecuteStep();
}

VaduZiriZOV4er::GameLibrary::CTalkManager* CStoryStandInScene::_Talk() {
  const bool talk = m_Kind == GAME_MAIN_TALK || m_Kind == GAME_MAIN_TALK_PLAY_VIEW;
  return talk && m_pStory != nullptr ? m_pStory->GetTalkOfKind(m_Kind) : nullptr;
}

void CStoryStandInScene::Draw() {
  if (VaduZiriZOV4er::GameLibrary::CTalkManager* manager = _Talk()) manager->Draw();
}

void CStoryStandInScene::DrawCapture() {
  if (VaduZiriZOV4er::GameLibrary::CTalkManager* manager = _Talk()) manager->DrawCapture();
}

void CStoryStandInScene::OnResetDevice() {
  if (VaduZiriZOV4er::GameLibrary::CTalkManager* manager = _Talk()) manager->OnResetDevice();
}

IGameTask* CreateStoryInnerScene(int kind, CGameMainScene* story) { return new CStoryStandInScene(kind, story); }
