// The story scene's decision-point history and the two ends of a skip-ahead run: at the next decision point
// (the run's state goes over to the main talk manager) and at the game end (the state of the run's start comes
// back from its return files).
#include "base/debug/debug_print.h"
#include "game/app/app.h"
#include "game/story/environment_script.h"
#include "game/story/game_main_scene.h"
#include "platform/win32/kernel.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_task.h"
#include "talk/script/cg_image_manager_interface.h"
#include "talk/script/script_command.h"

#include <algorithm>

using namespace VaduZiriZOV4er;
using namespace Story;
namespace GameLibrary = VaduZiriZOV4er::GameLibrary;

namespace {

// From this day on an action selection has no environment script: the run applies each file's commands as it
// passes it.
constexpr int kEnvironmentScriptDay = 11;

bool IsDecisionPoint(int kind) { return kind == GAME_MAIN_SELECTION || kind == GAME_MAIN_SELECTION_ACTION; }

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
  if (!IsDecisionPoint(entry.m_IntB[IB_INNER_SCENE_KIND])) {
    // An entry without a decision point (never pushed, or cleared when its file did not read) would replace the
    // player's game: the game goes on where it is.
    DebugPrintAlways("CGameMainScene::RestoreSelection() 履歴%dに選択肢がないため戻りません", index);
    _RestartRecordedInnerScene("CGameMainScene::RestoreSelection()");
    return;
  }
  app->m_GameData.Copy(entry);
  if (app->m_pTalkManager != nullptr) app->m_pTalkManager->SetData(*entry.m_pTalkData);
  // The talk restore may touch the record: the entry is taken again.
  app->m_GameData.Copy(entry);
  _RestartRecordedInnerScene("CGameMainScene::RestoreSelection()");
  IntB(IB_HISTORY_COUNT) = index;
  DebugPrint("○ジャンプ先＿step:%d__sub:%d__<<SUB2:%d>>", GetStep(), GetSub(), GetSub2());
  IntB(IB_SKIP_AHEAD_BLOCKED) = 0;
}

void CGameMainScene::PlayEnvironmentScript() {
  DecisionPoint point;
  point.innerKind = IntB(IB_INNER_SCENE_KIND);
  point.day = IntA(IA_DAY);
  point.option[0] = IntB(IB_CHOICE_OPTION1);
  point.option[1] = IntB(IB_CHOICE_OPTION2);
  point.option[2] = IntB(IB_CHOICE_OPTION3);
  point.step = GetStep();
  point.sub = GetSub();
  point.sub2 = GetSub2();
  const std::string name = EnvironmentScriptName(point);
  const char* word = point.innerKind == GAME_MAIN_SELECTION          ? "通常選択"
                     : point.innerKind == GAME_MAIN_SELECTION_ACTION ? "行動選択"
                                                                     : "";
  DebugPrint("○環境スクリプト＿%s＿<<%s>>", word, name.c_str());
  // No row: nothing to set up (a play of "scr\.txt" would only fail).
  if (name.empty() || m_SkipAheadTalk == nullptr) return;
  const std::string file = "scr\\" + name + ".txt";
  m_SkipAheadTalk->PlayScript(file);
  m_SkipAheadTalk->GetCommandControl()->RestoreAll();
  _Notify({Event::kEnvironmentScript, file, m_SkipAheadTalk, point.innerKind, 0, 0});
}

void CGameMainScene::EndPlayViewRun() {
  CApp* app = GetMediator();
  if (app == nullptr || IntB(IB_SKIP_AHEAD) != 1) return;
  GameLibrary::CTalkManager* main = app->m_pTalkManager;
  if (m_SkipAheadTalk == nullptr) {
    // A record that was in a run when it was kept: there is no run state to hand over.
    DebugPrintAlways("CGameMainScene::EndPlayViewRun() 先送りの会話がないため状態を引き継ぎません");
  } else {
    if (IntA(IA_DAY) < kEnvironmentScriptDay || IntB(IB_INNER_SCENE_KIND) == GAME_MAIN_SELECTION)
      PlayEnvironmentScript();
    if (main != nullptr) {
      // The run's skip and auto modes end with it, and its last message is dropped from the state handed over:
      // restored, it would be shown again at the main talk's next Update.
      GameLibrary::TalkManagerData data = m_SkipAheadTalk->GetData();
      data.MessageData.m_Current.Clear();
      data.MessageData.m_TextShown = false;
      main->SetDataResetModes(data);
    }
    delete m_SkipAheadTalk;
    m_SkipAheadTalk = nullptr;
  }
  if (main != nullptr) {
    // The run's commands are done: the main talk neither plays them again nor shows the run's last message.
    main->GetCommandControl()->Clear();
    main->GetMessageManager()->GetMsgTask().Clear();
  }
  IntB(IB_SKIP_AHEAD) = 0;
  const int elapsed = static_cast<int>(timeGetTime() - static_cast<DWORD>(IntB(IB_SKIP_AHEAD_START)));
  DebugPrintLog("★選択肢＿経過時間：%d秒★", elapsed / 1000);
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
