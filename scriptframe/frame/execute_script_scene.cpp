#include "scriptframe/frame/execute_script_scene.h"

#include <string>

#include "base/debug/debug_print.h"
#include "graphics3d/device/draw_frame.h"
#include "squirrel/sqstd/sqstdaux.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

namespace {

constexpr std::uint32_t kExecuteScriptSceneOpaqueBlack = 0xFF000000u;

// A script that does not compile is logged whatever the debug output says, with the compiler's place; the
// print function still gets the message for the debug window.
template <const char* Owner>
void LogCompileError(HSQUIRRELVM, const SQChar* desc, const SQChar* source, SQInteger line, SQInteger column) {
  const std::string where = std::string(source != nullptr ? source : "?") + ":" + std::to_string(line) + ":" +
                            std::to_string(column);
  DebugPrintAlways("%s %s: error: %s", Owner, where.c_str(), desc != nullptr ? desc : "");
}
constexpr char kInitializeOwner[] = "CExecuteScriptScene::Initialize()";
constexpr char kCompilesOwner[] = "CExecuteScriptScene::Compiles()";

}  // namespace

void CExecuteScriptScene::Initialize() {
  CGameFrameWithScript* frame = GetMediator();
  m_ScriptHost.SetInput(frame->GetKeyboard(), frame->GetMouse(), frame->GetVirtualKey());
  m_ScriptHost.SetConfig(&frame->GetConfig());
  m_ScriptHost.SetTexturePool(&frame->GetTexturePool());
  GameBase::CSquirrel& squirrel = m_ScriptHost.GetSquirrel();
  squirrel.Close();
  HSQUIRRELVM v = sq_open(kInitialStack);
  squirrel.SetVM(v);
  if (v != nullptr) {
    sqstd_seterrorhandlers(v);
    sq_setcompilererrorhandler(v, LogCompileError<kInitializeOwner>);
    sq_setprintfunc(v, GameBase::SquirrelPrint);
    m_ScriptHost.WatchOperations();
    m_ScriptHost.RegisterFunctions();
    frame->RegisterFunctions(&squirrel);
    // A file that cannot be read is logged by the load itself, a compile error by the handler above.
    const bool loaded = squirrel.Load(m_Script);
    if (m_ScriptHost.EndCall()) {
      // Its top-level code ran over the budget: nothing more of it runs.
    } else if (loaded && squirrel.IsSuspended()) {
      // The machine waits inside the top-level code, which the frames go on with; the entry function cannot
      // be called.
      DebugPrintAlways("CExecuteScriptScene::Initialize() %s: 最上位のコードが Suspend() を呼んだため、関数 %s は呼ばれません",
                       m_Script.c_str(), m_Function.c_str());
    } else if (loaded) {
      sq_pushroottable(v);
      sq_pushstring(v, m_Function.c_str(), -1);
      if (SQ_SUCCEEDED(sq_get(v, -2))) {
        m_Started = true;
        sq_pushroottable(v);
        sq_call(v, 1, SQFalse, SQTrue);
        // A function that returned leaves itself and the root table; a suspended one keeps its frame.
        if (sq_getvmstate(v) == SQ_VMSTATE_IDLE) sq_pop(v, 2);
        m_ScriptHost.EndCall();
      } else {
        sq_pop(v, 1);
        DebugPrintAlways("CExecuteScriptScene::Initialize() %s に関数 %s がありません", m_Script.c_str(),
                         m_Function.c_str());
      }
    }
  }
  frame->AddConfigNotify(this);
}

bool CExecuteScriptScene::Compiles(const std::string& script) {
  return GameBase::CSquirrel::Compiles(script, LogCompileError<kCompilesOwner>);
}

void CExecuteScriptScene::Draw() {
  if (auto* drawFrame = GetMediator()->GetDrawFrame()) drawFrame->Clear(kExecuteScriptSceneOpaqueBlack);
  m_ScriptHost.Draw();
}

void CExecuteScriptScene::Suspend() {
  if (GetMediator()->IsWholeFrameSuspending()) {
    m_ScriptHost.Suspend();
    m_PoolUnloaded = true;
  } else {
    m_ScriptHost.SuspendTasks();
  }
}

void CExecuteScriptScene::Resume() {
  if (m_PoolUnloaded) {
    m_ScriptHost.Resume();
    m_PoolUnloaded = false;
  } else {
    m_ScriptHost.ResumeTasks();
  }
}

void CExecuteScriptScene::Finalize() {
  m_ScriptHost.GetSquirrel().Close();
  GetMediator()->RemoveConfigNotify(this);
}

void CExecuteScriptScene::NotifyUpdateConfig(GameLibrary::CConfigData* config) {
  for (int category = 0; category < CGameScript::kCategoryCount; ++category) {
    m_ScriptHost.SetSoundVolume(category, CGameScript::SettingsLevel(*config, category));
  }
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
