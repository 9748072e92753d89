/*
 * Plays the script tool's files one after another in the talk scene, then asks the application to
 * exit. Initialize starts the first file, either argument 0 or the single named script; each
 * Update waits for the transition and the talk to end before it plays the next argument. Without
 * tool mode Initialize starts nothing.
 */
#include "scriptframe/frame/execute_script_tool_scene.h"

#include "base/app/app_base.h"
#include "base/debug/debug_print.h"
#include "talk/manager/talk_manager.h"
#include "talk/script/script_tool.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

void CExecuteScriptToolScene::Initialize() {
  GameLibrary::CScriptToolHelper* tool = GameLibrary::CScriptToolHelper::GetInstance();
  if (tool == nullptr || !tool->IsToolMode()) return;
  m_Active = true;
  if (tool->HasScriptArguments()) {
    m_ListMode = true;
    m_Index = 0;
    _Play(tool->GetArgument(0));
    // m_Index is the next argument to play: with three arguments, Initialize plays 0, Update plays
    // 1 and 2, and at 3 it exits.
    m_Index = 1;
    return;
  }
  m_ListMode = false;
  const std::string name = tool->GetScriptFileName();
  _Play(name);
  DebugPrintAlways("%s", name.c_str());
}

void CExecuteScriptToolScene::_Play(const std::string& name) {
  CGameFrameWithScript* frame = GetMediator();
  frame->CallFastTalkScene(name, false, 0, 0);
  GameLibrary::CScriptToolHelper::GetInstance()->NotifyScriptFile(name);
  // The talk marks a script it could not load as ended, so its scene returns at once and Update goes on.
  GameLibrary::CTalkManager* talk = frame->GetTalkManager(false);
  if (talk == nullptr || talk->IsScriptEnded()) {
    DebugPrintAlways("CExecuteScriptToolScene スクリプトを再生できません : %s", name.c_str());
  }
}

void CExecuteScriptToolScene::Update() {
  CGameFrameWithScript* frame = GetMediator();
  if (!m_Active || m_ExitAsked || frame->IsTransition()) return;
  GameLibrary::CTalkManager* talk = frame->GetTalkManager(false);
  // A missing talk manager counts as an ended script, so the list still moves on.
  if (talk != nullptr && !talk->IsScriptEnded()) return;
  GameLibrary::CScriptToolHelper* tool = GameLibrary::CScriptToolHelper::GetInstance();
  if (m_ListMode && m_Index < tool->GetArgumentCount()) {
    const std::string name = tool->GetArgument(m_Index);
    _Play(name);
    ++m_Index;
    return;
  }
  // Set before the call, so the exit is asked for once however many updates follow.
  m_ExitAsked = true;
  if (Base::AppFrame::IAppBase* app = frame->GetApplication()) app->Exit();
}

void CExecuteScriptToolScene::Draw() {
  if (GameLibrary::CTalkManager* talk = GetMediator()->GetTalkManager(false)) talk->Draw();
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
