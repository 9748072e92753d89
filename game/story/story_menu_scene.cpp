/*
 * Polls the message window's buttons by id and turns what they report into sounds, voice stops,
 * window changes and menu calls on the talk manager that GetTalk picks. A menu call runs through
 * one settings value: _CallMenu writes 5, _CheckMenuReturn waits for 6 and puts it back to 0. The
 * confirmation window does not exist until _MakeConfirmationWindow has run, so that call must come
 * before _Ask. Voice stops outside _CutVoices go through the virtual _StopVoices, so a derived
 * scene's wider stop applies to menus, questions and voice replay alike.
 */
#include "game/story/story_menu_scene.h"

#include "game/app/app.h"
#include "game/scene/scene_id.h"
#include "game/story/game_main_scene.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/widget_host.h"
#include "game/widget/widget_picture.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/quad/quad.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_task.h"
#include "talk/message/msg_win_task.h"
#include "talk/record/setting_index.h"

using namespace VaduZiriZOV4er;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Setting = GameLibrary::Setting;
using Button = GameLibrary::CTalkManager::ButtonId;
using GameLibrary::CTalkMessageManager;
using GameLibrary::CTalkMsgWinTask;

namespace {

constexpr std::uint32_t kStoryMenuSceneOpaqueBlack = 0xFF000000u;
constexpr std::uint32_t kStoryMenuSceneOpaqueWhite = 0xFFFFFFFFu;
constexpr int kStoryMenuSceneSceneChangeLockMs = 1;
constexpr int kStoryMenuSceneMenuTransFrames = 30;
// Settings values of the menu state.
constexpr int kStoryMenuSceneMenuCalled = 5;
constexpr int kStoryMenuSceneMenuReturned = 6;
// Cancel-key actions.
constexpr int kStoryMenuSceneCancelConfig = 1;
constexpr int kStoryMenuSceneCancelSave = 3;
constexpr int kStoryMenuSceneCancelLoad = 4;

}  // namespace

CStoryMenuScene::CStoryMenuScene(CGameMainScene* story, bool playView, const SoundObserver* observer)
    : IGameTask(story != nullptr ? story->GetMediator() : nullptr),
      m_pStory(story),
      m_PlayView(playView),
      m_pSoundObserver(observer) {}

// The scene owns the confirmation window; deleting a null one is harmless when none was made.
CStoryMenuScene::~CStoryMenuScene() {
  delete m_pConfirmationWindow;
  m_pConfirmationWindow = nullptr;
}

// Looked up at every call and not kept. The release, disable, voice cut, capture and hook methods
// accept null; the pointer and button-follow methods use the result directly and need a manager
// that exists.
GameLibrary::CTalkManager* CStoryMenuScene::GetTalk() {
  CApp* app = GetMediator();
  if (app == nullptr) return nullptr;
  return m_PlayView ? app->m_pReplayTalkManager : app->m_pTalkManager;
}

// The reference goes straight into the application's game data, so an assignment through it
// changes the story's state. The index is not checked, and the application must exist.
int& CStoryMenuScene::_IntA(int index) { return GetMediator()->m_GameData.m_IntA[index]; }
int& CStoryMenuScene::_IntB(int index) { return GetMediator()->m_GameData.m_IntB[index]; }
int CStoryMenuScene::_Setting(int index) { return GetMediator()->m_Config.GetSetting(index); }
void CStoryMenuScene::_SetSetting(int index, int value) { GetMediator()->m_Config.SetSetting(index, value); }
bool CStoryMenuScene::_SceneChanging() { return m_pStory != nullptr && m_pStory->IsSceneChanging(); }

// Layout places are written for a width of 1280: a client 1920 wide gives 1.5, one 640 wide gives
// 0.5.
float CStoryMenuScene::_Scale() {
  return static_cast<float>(CAppWidgetHost(GetMediator()).GetClientWidth()) / 1280.0f;
}

// Any value other than decide and cancel plays the cursor sound. The observer is told after the
// sound has been requested, and both the pointer and the function it points to may be empty.
void CStoryMenuScene::_Sound(int sound) {
  CApp* app = GetMediator();
  if (sound == kSoundDecide) app->PlayDecideSound();
  else if (sound == kSoundCancel) app->PlayCancelSound();
  else app->PlayCursorSound();
  if (m_pSoundObserver != nullptr && *m_pSoundObserver) (*m_pSoundObserver)(sound);
}

void CStoryMenuScene::_CutVoices() {
  GameLibrary::CTalkManager* talk = GetTalk();
  if (talk == nullptr) return;
  talk->CutVoice();
  talk->StopMultiVoice();
}

// A hidden window still counts while its request is 1, 2 or 3; with request 0 it counts only when
// its state is something other than hidden.
bool CStoryMenuScene::_WindowCountsAsShown() {
  CTalkMessageManager* messages = GetTalk()->GetMessageManager();
  const int request = messages->m_WindowRequest;
  return messages->GetWinTask().GetState() != CTalkMsgWinTask::kHidden || (request >= 1 && request <= 3);
}

void CStoryMenuScene::_Release(std::initializer_list<int> ids) {
  GameLibrary::CTalkManager* talk = GetTalk();
  if (talk == nullptr) return;
  for (int id : ids) talk->TurnOffMsgWinButton(id);
}

void CStoryMenuScene::_Disable(std::initializer_list<int> ids) {
  GameLibrary::CTalkManager* talk = GetTalk();
  if (talk == nullptr) return;
  for (int id : ids) talk->DisableMsgWinButton(id);
}

// The old window goes with any question it had open, and pointers taken earlier from
// GetConfirmationWindow are no longer valid.
void CStoryMenuScene::_MakeConfirmationWindow() {
  delete m_pConfirmationWindow;
  m_pConfirmationWindow = new CConfirmationWindow(GetMediator());
}

// Either change locks the mouse and keyboard, but only the story's is returned: during an
// application scene change alone the input is locked and the result is false.
bool CStoryMenuScene::_LockInputWhileChanging() {
  CApp* app = GetMediator();
  const bool storyChanging = _SceneChanging();
  if (storyChanging || app->IsSceneChanging()) {
    app->m_Mouse.Lock(kStoryMenuSceneSceneChangeLockMs);
    app->m_Keyboard.Lock(kStoryMenuSceneSceneChangeLockMs);
  }
  return storyChanging;
}

// Clearing the state makes this a single release per return; left at 6, it would turn the three
// buttons off again at every call.
void CStoryMenuScene::_CheckMenuReturn() {
  if (_Setting(Setting::kMenuCallState) != kStoryMenuSceneMenuReturned) return;
  _Release({Button::kButtonSave, Button::kButtonLoad, Button::kButtonConfig});
  _SetSetting(Setting::kMenuCallState, 0);
}

void CStoryMenuScene::_CallMenu(int scene) {
  _StopVoices();
  GetMediator()->CallScene(static_cast<SceneId>(scene), kStoryMenuSceneMenuTransFrames);
  _SetSetting(Setting::kMenuCallState, kStoryMenuSceneMenuCalled);
}

// Settings 1, 3 and 4 lead to the config, save and load scenes. The caller has to test for -1
// first, because _CallMenu casts its number to a scene id unchecked.
int CStoryMenuScene::_CancelMenuScene() {
  const int action = _Setting(Setting::kCancelAction);
  return action == kStoryMenuSceneCancelConfig ? SCENE_CONFIG
         : action == kStoryMenuSceneCancelSave ? SCENE_DATA_SAVE
         : action == kStoryMenuSceneCancelLoad ? SCENE_DATA_LOAD
                                 : -1;
}

// A sound needs a change from outside to inside since the last call, so a pointer resting on a
// button sounds once. The places start as false, so a pointer already on a button at the first
// call sounds too.
void CStoryMenuScene::_PointerSounds() {
  GameLibrary::CTalkManager* talk = GetTalk();
  for (int id = 0; id < kWindowButtonCount; ++id) {
    const bool pointed = talk->IsMsgWinButtonPointed(id);
    if (pointed && !m_Pointed[static_cast<std::size_t>(id)]) _Sound(kSoundCursor);
    m_Pointed[static_cast<std::size_t>(id)] = pointed;
  }
}

// The window must have been made before; it is not tested here.
void CStoryMenuScene::_Ask(int kind) {
  _Sound(kSoundDecide);
  _StopVoices();
  m_pConfirmationWindow->Open(kind);
}

// The two button states tested are changes, not levels: with neither present nothing is played or
// set and the result is false. A skip button just turned on gives the decide sound and set(true);
// just turned off, the cancel sound and set(false).
bool CStoryMenuScene::_FollowToggle(int id, void (GameLibrary::CTalkManager::*set)(bool)) {
  GameLibrary::CTalkManager* talk = GetTalk();
  const bool on = talk->IsMsgWinButtonTurnedOn(id);
  if (!on && !talk->IsMsgWinButtonTurnedOff(id)) return false;
  _Sound(on ? kSoundDecide : kSoundCancel);
  (talk->*set)(on);
  return true;
}

void CStoryMenuScene::_FollowHideButton() {
  GameLibrary::CTalkManager* talk = GetTalk();
  CTalkMessageManager* messages = talk->GetMessageManager();
  if (talk->IsMsgWinButtonTurnedOn(Button::kButtonHideWin)) {
    _Sound(kSoundDecide);
    talk->SetMessageLayerVisible(false);
  } else if (talk->IsMsgWinButtonTurnedOff(Button::kButtonHideWin)) {
    talk->SetMessageLayerVisible(true);
    if (_WindowCountsAsShown() && messages->GetWinTask().GetState() != CTalkMsgWinTask::kOpening &&
        messages->m_WindowRequest != CTalkMessageManager::kWindowBeginShow) {
      talk->SetMessageLayerVisible(false);
    }
  }
}

// Reacts to the push only. With the backlog open the voices are still stopped; just the replay is
// left out.
void CStoryMenuScene::_FollowVoiceButton() {
  GameLibrary::CTalkManager* talk = GetTalk();
  if (!talk->IsMsgWinButtonTurnedOn(Button::kButtonVoice)) return;
  _StopVoices();
  if (!talk->IsBacklogOpen()) talk->GetMessageManager()->GetMsgTask().PlayVoice();
}

void CStoryMenuScene::_FollowPlateButton() {
  GameLibrary::CTalkManager* talk = GetTalk();
  CTalkMsgWinTask& win = talk->GetMessageManager()->GetWinTask();
  if (talk->IsMsgWinButtonTurnedOn(Button::kButtonSystem)) {
    _Sound(kSoundDecide);
    win.BeginShowButtonPlate();
  } else if (talk->IsMsgWinButtonTurnedOff(Button::kButtonSystem)) {
    _Sound(kSoundCancel);
    win.BeginHideButtonPlate();
  }
  // Tested at every call, not only when the button changes, so a plate that was hidden by other
  // means is brought back. A plate in any state other than hidden is left alone.
  if (_WindowCountsAsShown() && talk->IsMsgWinButtonOn(Button::kButtonSystem) &&
      win.GetButtonPlateState() == CTalkMsgWinTask::kHidden) {
    win.BeginShowButtonPlate();
  }
}

// The size is taken from the device's target and not from the client width that _Scale uses, so
// the rectangle covers the whole target.
void CStoryMenuScene::_Shade(std::uint32_t color) {
  G3D::CD3DDevice* device = G3D::CD3DDeviceReference::GetDevice();
  if (device == nullptr) return;
  const SIZE target = G3D::GetTargetSize(device);
  G3D::DrawColorRect(device, color, 0.0f, 0.0f, static_cast<float>(target.cx), static_cast<float>(target.cy));
}

// Only two digits are shown: day 7 draws 0 and 7, day 15 draws 1 and 5, and day 123 would draw 2
// and 3. A negative day is drawn as 00, which also keeps the digit index from going below zero.
void CStoryMenuScene::_DrawDay(GameBase::CDivideTexture& digits, int day, float s, float tensX, float unitsX, float y,
                               const Base::Math::Matrix4x4& matrix) {
  if (digits.m_pTexture == nullptr) return;
  if (day < 0) day = 0;
  digits.DrawMatrix(LayoutPlacement(s, tensX, y, matrix), 0.0f, 0.0f, kStoryMenuSceneOpaqueWhite, day / 10 % 10, 0);
  digits.DrawMatrix(LayoutPlacement(s, unitsX, y, matrix), 0.0f, 0.0f, kStoryMenuSceneOpaqueWhite, day % 10, 0);
}

// The clear comes first, so the frame is plain black when there is no talk manager.
void CStoryMenuScene::_DrawTalkCapture() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  app->m_DrawFrame.Clear(kStoryMenuSceneOpaqueBlack);
  if (GameLibrary::CTalkManager* talk = GetTalk()) talk->DrawCapture();
}

// Every hook goes to the talk first, then the scene's own part, then the confirmation window. A
// missing talk or window is skipped without holding back the others, so the scene's own part runs
// even when neither exists.
void CStoryMenuScene::_Forward(Hook hook, const std::function<void()>& own) {
  GameLibrary::CTalkManager* talk = GetTalk();
  CConfirmationWindow* confirm = m_pConfirmationWindow;
  switch (hook) {
    case kHookResetDevice:
      if (talk != nullptr) talk->OnResetDevice();
      if (own) own();
      if (confirm != nullptr) confirm->OnResetDevice();
      break;
    case kHookSuspend:
      if (talk != nullptr) talk->Suspend();
      if (own) own();
      if (confirm != nullptr) confirm->Suspend();
      break;
    case kHookResume:
      if (talk != nullptr) talk->Resume();
      if (own) own();
      if (confirm != nullptr) confirm->Resume();
      break;
  }
}
