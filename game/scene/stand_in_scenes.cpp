/*
 * Shows a scene id's name on a black screen until decide or cancel is pressed. Initialize notes
 * whether another scene lies below in the history, and Update uses that to pick between returning
 * to it and jumping to the title. UseStandInScene edits a shared set of ids that
 * CreateStandInScene consults, so an id must be switched on before its scene is created.
 */
#include "game/scene/stand_in_scenes.h"

#include "base/input/virtual_key.h"
#include "game/app/app.h"
#include "game/scene/scene_id.h"
#include "gamebase/task/scene_task_control.h"
#include "graphics3d/device/draw_frame.h"
#include "talk/record/setting_index.h"

#include <set>

namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;

namespace {
constexpr int kStandInScenesFadeKind = 1;
constexpr int kNameHeight = 24;
constexpr int kNameX = 32;
constexpr int kNameY = 32;
}  // namespace

CStandInScene::CStandInScene(int id) : m_Id(id) {}

// Undoes the Add in Initialize, so the manager does not keep a pointer to a destroyed scene.
CStandInScene::~CStandInScene() { CChangeWindowManager::GetInstance()->Remove(this); }

void CStandInScene::Initialize() {
  CApp* app = GetMediator();
  // Called on top of another scene: the control remembers the caller below it.
  m_Called = app != nullptr && app->m_pSceneControl != nullptr && !app->m_pSceneControl->m_History.empty();
  _MakeName();
  CChangeWindowManager::GetInstance()->Add(this);
}

void CStandInScene::_MakeName() {
  m_pName = std::make_unique<VaduZiriZOV4er::GameBase::CStringTexture>();
  m_pName->GetFont().m_Width = 0;
  m_pName->GetFont().m_Height = kNameHeight;
  m_pName->SetColor(0xFFFFFFFF);
  m_pName->SetInMotionKind(0);
  m_pName->SetInCharWait(0);
  m_pName->SetMaxCharNum(80);
  m_pName->SetMaxLineNum(2);
  m_pName->SetPos(kNameX, kNameY);
  m_pName->SetString(SceneName(m_Id));
  m_pName->Show();
}

// The name texture is absent until AfterChangeWindow rebuilds it, which is why Update and Draw
// test m_pName.
void CStandInScene::BeforeChangeWindow() { m_pName.reset(); }
void CStandInScene::AfterChangeWindow() { _MakeName(); }

void CStandInScene::Update() {
  ++m_Updates;
  if (m_pName) m_pName->Update();
  CApp* app = GetMediator();
  if (app == nullptr || m_Done || app->IsSceneChanging()) return;
  const bool decide = app->m_VirtualKey.IsPushDown(CApp::kKeyDecide);
  const bool cancel = app->m_VirtualKey.IsPushDown(CApp::kKeyCancel);
  if (!decide && !cancel) return;
  // Latched before the scene change is requested, so a later key press cannot request a second
  // one.
  m_Done = true;
  if (m_Called) {
    app->m_Config.SetSetting(Setting::kMenuCallState, MenuReturnStep(app->m_Config.GetSetting(Setting::kMenuCallState)));
    app->ReturnScene();
  } else {
    app->JumpScene(SCENE_JUMP_TO_TITLE, kStandInScenesFadeKind, 30);
  }
}

void CStandInScene::Draw() {
  ++m_Draws;
  if (CApp* app = GetMediator()) app->m_DrawFrame.Clear(0xFF000000);
  if (m_pName) m_pName->Draw();
}

namespace {
// Scene ids a test asked to see as stand-ins (every scene of the game has its own class now).
std::set<int>& StandInIds() {
  static std::set<int> ids;
  return ids;
}
}  // namespace

// Ids form a set: switching one on twice still takes a single switch-off to undo.
void UseStandInScene(int id, bool use) {
  if (use)
    StandInIds().insert(id);
  else
    StandInIds().erase(id);
}

IGameTask* CreateStandInScene(int id) {
  // Null means the id was not switched on.
  if (StandInIds().count(id) == 0) return nullptr;
  return new CStandInScene(id);
}
