/*
 * Builds the boot scenes and starts the scripted frame inside them. CreateBeginScene picks the
 * class by id, and that class's Initialize chooses the script and function names and calls Start.
 * Start sets the frame up in a fixed order: Initialize, the application's devices, the system
 * sounds, the start names, then the first jump. The frame gets its host scenes back through
 * HostJumpFactory, which reaches the application by way of the owning scene.
 */
#include "game/scene/begin_scenes.h"

#include "base/debug/debug_print.h"
#include "game/app/app.h"
#include "game/scene/jump_scenes.h"
#include "game/scene/scene_id.h"
#include "scriptframe/frame/execute_script_scene.h"
#include "talk/script/script_tool.h"

using VaduZiriZOV4er::GameFrameWithScript::CExecuteScriptScene;
using VaduZiriZOV4er::GameFrameWithScript::CGameFrameWithScript;

namespace {
constexpr const char* kBeginScenesSystemSoundFiles[CGameFrameWithScript::kSystemSoundCount] = {"sys\\004.ogg", "sys\\001.ogg",
                                                                                    "sys\\002.ogg"};
constexpr int kScriptToolKind = VaduZiriZOV4er::GameFrameWithScript::kSceneScriptTool;
constexpr int kToTitleFade = 1;
constexpr int kToTitleFrames = 30;
}  // namespace

CBeginSceneBase::CBeginSceneBase() : m_pFrame(std::make_unique<CGameFrameWithScript>()) {
  m_pFrame->SetOuterFactory(&m_HostFactory);
  // Uses the same lookup as HostJumpFactory::Create, so an id accepted here is one the factory can
  // build.
  m_pFrame->SetHostScenes([](int id) { return CJumpScene::FindSpec(id) != nullptr; });
}

VaduZiriZOV4er::GameBase::ITask* CBeginSceneBase::HostJumpFactory::Create(int id) {
  const JumpSceneSpec* spec = CJumpScene::FindSpec(id);
  if (spec == nullptr) return nullptr;
  auto* scene = new CJumpScene(*spec);
  // The new scene gets the owner's application at the time of the jump, not at construction, when
  // the owner may have none yet.
  scene->SetMediator(m_pOwner->GetMediator());
  return scene;
}

CBeginSceneBase::~CBeginSceneBase() {
  // The frame saves the settings record as it goes; the application then takes the record over.
  m_pFrame.reset();
  if (CApp* app = GetMediator()) app->EndBootScene();
}

void CBeginSceneBase::Start(const std::string* script, const std::string* function) {
  CGameFrameWithScript& frame = *m_pFrame;
  frame.Initialize();
  if (CApp* app = GetMediator()) {
    frame.SetApplication(app->GetApp());
    frame.GetConfig().SetScreenSize(app->m_Config.GetScreenWidth(), app->m_Config.GetScreenHeight());
    frame.SetDrawFrame(&app->m_DrawFrame);
    frame.SetKeyboard(&app->m_Keyboard);
    frame.SetMouse(&app->m_Mouse);
    frame.SetVirtualKey(&app->m_VirtualKey);
  }
  for (int i = 0; i < CGameFrameWithScript::kSystemSoundCount; ++i) frame.GetSystemSound(i).Load(kBeginScenesSystemSoundFiles[i]);
  // Both names go together: function is read whenever script is given. With null the frame keeps
  // its own start names, which the check and the jump below then read back.
  if (script != nullptr) frame.SetStartScript(*script, *function);
  if (!VaduZiriZOV4er::GameLibrary::CScriptToolHelper::GetInstance()->IsToolMode()) {
    // A start script that cannot be read or compiled would leave the frame black with nothing to leave it by:
    // the game goes on to its title instead.
    if (!CExecuteScriptScene::Compiles(frame.GetStartScript())) {
      VaduZiriZOV4er::DebugPrintAlways("CBeginScene: the start script \"%s\" cannot be started; the game goes on to the title",
                                       frame.GetStartScript().c_str());
      if (CApp* app = GetMediator()) app->JumpScene(SCENE_JUMP_TO_TITLE, kToTitleFade, kToTitleFrames);
      return;
    }
    frame.JumpScriptScene(frame.GetStartScript(), frame.GetStartFunction(), 0, 0);
    return;
  }
  // The call stack entry names the script-tool kind with empty script and function before the jump
  // to that same kind.
  frame.GetGameData().SetCallStackTop(VaduZiriZOV4er::GameLibrary::ScriptCallEntry(kScriptToolKind, "", ""));
  frame.GetSceneControl()->JumpScene(kScriptToolKind);
  frame.GetSceneControl()->SetTransition(0, 0);
}

void CBeginScene::Initialize() {
  const std::string script = "pg\\main.txt";
  const std::string function = "scene";
  Start(&script, &function);
}

void CBeginScriptScene::Initialize() {
  std::string script;
  std::string function;
  if (CApp::GetSceneScript(&script, &function)) {
    Start(&script, &function);
  } else {
    // No scene script was named, so nulls leave the frame's own start script in force.
    Start(nullptr, nullptr);
  }
}

IGameTask* CreateBeginScene(int id, CApp* app) {
  // Other ids leave before BeginBootScene, so asking for one has no effect on the application.
  if (id != SCENE_BEGIN && id != SCENE_BEGIN_SCRIPT) return nullptr;
  if (app != nullptr) app->BeginBootScene();
  if (id == SCENE_BEGIN) return new CBeginScene;
  return new CBeginScriptScene;
}
