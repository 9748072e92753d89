// Plain forms of the story scene's operations whose full forms come with the decision-point history: the
// history and the play-view run do what the story needs of them and no more (the environment script of a
// decision point plays nothing), and the morning sub-branch of day 10 plays its opening file. Their issues
// replace this file.
#include "base/debug/debug_print.h"
#include "game/app/app.h"
#include "game/story/game_main_scene.h"
#include "gamebase/task/scene_task_control.h"
#include "platform/win32/kernel.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/script/cg_image_manager_interface.h"

#include <algorithm>

using namespace VaduZiriZOV4er;
using namespace Story;

namespace {
constexpr int kEnvironmentScriptDay = 11;
}  // namespace

void CGameMainScene::PushHistory() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  // A count read from a save outside 0-25 is taken as the nearest end.
  int index = std::clamp(IntB(IB_HISTORY_COUNT), 0, CApp::kHistoryCount);
  if (index == CApp::kHistoryCount) {
    for (int i = 0; i + 1 < CApp::kHistoryCount; ++i) app->m_pHistory[i].Copy(app->m_pHistory[i + 1]);
    index = CApp::kHistoryCount - 1;
  }
  GameLibrary::CGameData& entry = app->m_pHistory[index];
  entry.Copy(app->m_GameData);
  if (app->m_pTalkManager != nullptr) *entry.m_pTalkData = app->m_pTalkManager->GetData();
  IntB(IB_HISTORY_COUNT) = std::min(index + 1, static_cast<int>(CApp::kHistoryCount));
}

void CGameMainScene::RestoreSelection() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  const int index = std::clamp(IntB(IB_HISTORY_COUNT) - 1, 0, CApp::kHistoryCount - 1);
  const GameLibrary::CGameData& entry = app->m_pHistory[index];
  app->m_GameData.Copy(entry);
  if (app->m_pTalkManager != nullptr) app->m_pTalkManager->SetData(*entry.m_pTalkData);
  // The talk restore may touch the record: the entry is taken again.
  app->m_GameData.Copy(entry);
  _RestartRecordedInnerScene("CGameMainScene::RestoreSelection()");
  IntB(IB_HISTORY_COUNT) = index;
  DebugPrint("○ジャンプ先＿step:%d__sub:%d__<<SUB2:%d>>", GetStep(), GetSub(), GetSub2());
  IntB(IB_SKIP_AHEAD_BLOCKED) = 0;
}

void CGameMainScene::PlayEnvironmentScript() {}

void CGameMainScene::EndPlayViewRun() {
  CApp* app = GetMediator();
  if (app == nullptr || IntB(IB_SKIP_AHEAD) != 1) return;
  if (IntA(IA_DAY) < kEnvironmentScriptDay || IntB(IB_INNER_SCENE_KIND) == GAME_MAIN_SELECTION) PlayEnvironmentScript();
  GameLibrary::CTalkManager* main = app->m_pTalkManager;
  if (m_SkipAheadTalk != nullptr && main != nullptr) main->SetData(m_SkipAheadTalk->GetData());
  delete m_SkipAheadTalk;
  m_SkipAheadTalk = nullptr;
  if (main != nullptr) {
    main->ClearScript();
    main->GetMessageManager()->HideAll();
  }
  IntB(IB_SKIP_AHEAD) = 0;
  const int elapsed = static_cast<int>(timeGetTime() - static_cast<DWORD>(IntB(IB_SKIP_AHEAD_START)));
  DebugPrintAlways("★選択肢＿経過時間：%d秒★", elapsed / 1000);
  if (main != nullptr) main->GetCgImageManager()->EndShake(true);
}

void CGameMainScene::CancelPlayViewRun() {
  if (GetMediator() == nullptr) return;
  _LoadReturnState();
  delete m_SkipAheadTalk;
  m_SkipAheadTalk = nullptr;
  IntB(IB_INNER_SCENE_KIND) = GAME_MAIN_TALK;
  _JumpInner(GAME_MAIN_TALK, 0, 0);
  IntB(IB_SKIP_AHEAD) = 2;
  IntB(IB_SKIP_AHEAD_BLOCKED) = 1;
}

// The morning sub-branch of day 10 (on SUB2) in its plain form: its opening file, and it has finished.
bool CStoryFlow::MorningSubBranch() {
  OnMachineState(StepTable::Machine::kMorningSubBranch, GetSub2());
  if (GetSub2() != 0) return _Stall("状態がありません");
  PlaySub2Script("scr\\asa_sub10.txt");
  SetSub2(0);
  return true;
}

// ---- the later days, the routes and the evening event in their plain forms -------------------------------
// Days 23 to 25 pass at once to the next day; day 26 gives the time-limit ending. Each route marks itself in
// the progress stage, plays the credits and has finished. The evening event plays its opening file and has
// finished at the next call; the replay twins play their first file.

int CStoryFlow::_PassDay(int next) {
  SetStep(next);
  return WHOLE_DAY_DONE;
}

int CStoryFlow::Day23() { return _PassDay(24000); }
int CStoryFlow::Day24() { return _PassDay(25000); }
int CStoryFlow::Day25() { return _PassDay(26000); }

int CStoryFlow::Day26() {
  DebugPrint("【タイムリミットＥＮＤ】");
  PlaySubScript("scr\\staff.txt");
  SetSub(0);
  return WHOLE_DAY_DONE;
}

bool CStoryFlow::_PassRoute(int marker) {
  if (GetSub() != 0) return _Stall("状態がありません");
  IntA(IA_DAY2_PASSED) = marker;
  PlaySubScript("scr\\staff.txt");
  SetSub(0);
  return true;
}

bool CStoryFlow::RouteDrex() { return _PassRoute(2); }
bool CStoryFlow::RouteLuvo() { return _PassRoute(3); }
bool CStoryFlow::RouteFenk() { return _PassRoute(4); }
bool CStoryFlow::RouteVyx() { return _PassRoute(5); }
bool CStoryFlow::RouteQov() { return _PassRoute(6); }
// The true ending with F[565], else the harem ending with F[566], else the sisters ending.
bool CStoryFlow::RouteTrueHaremSisters() { return _PassRoute(IsFlag(565) ? 9 : IsFlag(566) ? 8 : 7); }

bool CStoryFlow::ActionSelectionSp03() {
  OnMachineState(StepTable::Machine::kActionSelectionSp03, GetSub2());
  switch (GetSub2()) {
    case 0:
      PlaySub2Script("scr\\ex_sp03.txt");
      SetSub2(1);
      return false;
    case 1:
      SetSub2(0);
      return true;
    default: return _Stall("状態がありません");
  }
}

bool CStoryFlow::_PlayFirstOfSequence(StepTable::Machine machine, const char* file) {
  OnMachineState(machine, GetSub2());
  if (GetSub2() != 0) return _Stall("状態がありません");
  PlaySub2Script(file);
  SetSub2(0);
  return true;
}

bool CStoryFlow::ReplayChoiceDrexH11() {
  return _PlayFirstOfSequence(StepTable::Machine::kReplayChoiceDrexH11, "scr\\drex_H11.txt");
}
bool CStoryFlow::ReplayChoiceLuvoH06() {
  return _PlayFirstOfSequence(StepTable::Machine::kReplayChoiceLuvoH06, "scr\\luvo_H06.txt");
}
bool CStoryFlow::ReplayChoiceQwibH09() {
  return _PlayFirstOfSequence(StepTable::Machine::kReplayChoiceQwibH09, "scr\\qwib_H09.txt");
}
