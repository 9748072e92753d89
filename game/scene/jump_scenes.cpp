/*
 * Plays out one row of a constant table: on entry the music and the chosen talk sounds are
 * silenced, then each frame waits for the scene change to end before the exit or the jump is
 * posted. The scene keeps no progress of its own between frames. Its behaviour comes from the row
 * it was built with, so another jump scene needs a row here as well as an id.
 */
#include "game/scene/jump_scenes.h"

#include "game/app/app.h"
#include "gamebase/task/scene_task_control.h"
#include "graphics3d/device/draw_frame.h"
#include "sound/soundex/sound_ex.h"
#include "talk/manager/talk_manager.h"

namespace {

constexpr int kFadeKind = 1;
constexpr int kMusicFadeMs = 1000;
constexpr int kTalkSoundFadeMs = 1000;
constexpr int kTalkSoundGroups = 5;

constexpr JumpSceneSpec kSpecs[] = {
    {SCENE_JUMP_TO_ROOT_GUIDE, SCENE_ROOT_GUIDE_SELECTION, 30, false, 0, false},
    {SCENE_JUMP_TO_EXIT, -1, 0, false, 0, false},
    {SCENE_JUMP_TO_TITLE, SCENE_TITLE, 60, true, 2, true},
    {SCENE_JUMP_TO_GAME_MAIN, SCENE_GAME_MAIN, 30, false, 0, false},
    {SCENE_JUMP_TO_GAME_MAIN_PLAY_VIEW, SCENE_GAME_MAIN_PLAY_VIEW, 30, false, 1, false},
    {SCENE_JUMP_TO_GAME_MAIN_SKIP_TITLE, SCENE_GAME_MAIN_SKIP_TITLE, 30, false, 0, false},
    {SCENE_JUMP_TO_GAME_MAIN_RESTORE, SCENE_GAME_MAIN_RESTORE, 30, true, 2, true},
    {SCENE_JUMP_TO_GAME_MAIN_RESTORE_SELECTION, SCENE_GAME_MAIN_RESTORE_SELECTION, 30, true, 2, true},
    {SCENE_JUMP_TO_GAME_MAIN_TRIAL, SCENE_GAME_MAIN_TRIAL, 30, false, 0, false},
};

void StopTalkSounds(VaduZiriZOV4er::GameLibrary::CTalkManager* talk) {
  if (talk == nullptr) return;
  // Groups 0 to 4 fade out over a second; the voices below are stopped without a fade time.
  for (int group = 0; group < kTalkSoundGroups; ++group) talk->StopSoundGroup(group, kTalkSoundFadeMs);
  talk->StopMultiVoice();
  talk->StopVoice();
}

}  // namespace

// The result points into the static table, so the reference kept in m_Spec stays valid.
// CJumpSceneOf dereferences it untested: each id named there needs a row.
const JumpSceneSpec* CJumpScene::FindSpec(int id) {
  for (const JumpSceneSpec& spec : kSpecs) {
    if (spec.id == id) return &spec;
  }
  return nullptr;
}

void CJumpScene::Initialize() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  if (m_Spec.clearHistory && app->m_pSceneControl != nullptr) app->m_pSceneControl->ClearSceneHistory();
  // The levels add up: 2 passes both tests, 1 only this one.
  if (m_Spec.stopTalk >= 1) StopTalkSounds(app->m_pTalkManager);
  if (m_Spec.stopTalk >= 2) StopTalkSounds(app->m_pReplayTalkManager);
  app->m_BGM.FadeOut(kMusicFadeMs);
}

void CJumpScene::Update() {
  CApp* app = GetMediator();
  // Once the switch into this scene is over; the jump it posts keeps the control busy, so this runs once.
  if (app == nullptr || app->IsSceneChanging()) return;
  // Tested before the cast to SceneId, since -1 names no scene; this way out resets no talk
  // manager.
  if (m_Spec.target < 0) {
    app->RequestExit();
    return;
  }
  if (m_Spec.resetTalk) {
    if (app->m_pTalkManager != nullptr) app->m_pTalkManager->Reset();
    if (app->m_pReplayTalkManager != nullptr) app->m_pReplayTalkManager->Reset();
  }
  app->JumpScene(static_cast<SceneId>(m_Spec.target), kFadeKind, m_Spec.transFrames);
}

void CJumpScene::Draw() {
  if (CApp* app = GetMediator()) app->m_DrawFrame.Clear(0xFF000000);
}
