/*
 * Runs a choice of up to three options: it loads the option pictures and buttons, rolls them into
 * view, waits for a pick, stores the result and hands over to the story's step table. The state
 * goes from kAppearing through kWaiting and kLeaving to kFinished, and one counter, run up and
 * later down again, times the motion and drives the drawing. LoadChoice builds the whole display,
 * both at the start and after a window-size change. Each frame handles the confirmation window
 * first, then the talk, the options and last the message window's buttons, because an earlier
 * stage can withhold input from a later one.
 */
#include "game/story/selection_scene.h"

#include "base/debug/debug_print.h"
#include "game/app/app.h"
#include "game/scene/scene_id.h"
#include "game/scene/target_select.h"
#include "game/story/choice_result.h"
#include "game/story/game_main_scene.h"
#include "game/story/story_slots.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/widget_host.h"
#include "game/widget/widget_picture.h"
#include "gamebase/motion/motion_texture.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/quad/quad.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_task.h"
#include "talk/message/msg_win_task.h"
#include "talk/record/setting_index.h"
#include "talk/script/cg_image_manager_interface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

using namespace VaduZiriZOV4er;
using namespace Story;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = GameLibrary::Setting;
using Button = GameLibrary::CTalkManager::ButtonId;
using GameLibrary::CTalkMessageManager;
using GameLibrary::CTalkMsgWinTask;
using GameBase::CButton_LED;

namespace {

constexpr const char* kSelectionSceneOwner = "CGameSelectionScene";
constexpr std::uint32_t kSelectionSceneOpaqueBlack = 0xFF000000u;
constexpr std::uint32_t kSelectionSceneOpaqueWhite = 0xFFFFFFFFu;
constexpr int kSelectionSceneLeaveTransFrames = 60;
constexpr int kDigitColumns = 10;
constexpr float kLightSpeed = 3.0f;
// The pause before each option's light starts is staggered by its index: 60, 90 and 120 for
// options 0, 1 and 2.
constexpr int kFirstSweepDelay = 60;
constexpr int kSweepDelayStep = 30;
// The confirmation kinds the scene opens.
constexpr int kSelectionSceneConfirmExit = 4, kSelectionSceneConfirmTitle = 5, kSelectionSceneConfirmBackSelection = 6;
// The content pack whose owners get the route guide (GI_CONTENT_PACKS bit).
constexpr int kSelectionSceneContentPackSys3 = 4;

// The light's sweep length by label: each row's ids, as the three digits of "l001_NNN.bmp".
struct SweepRow {
  // Goes into the button's m_WrapDistance.
  float length;
  // A view of a braced list, not a copy. It stays valid because kSweepRows is initialised in
  // place; a row filled from a temporary list would dangle.
  std::initializer_list<int> ids;
};
// Ids 0 to 49 each stand in exactly one row. A new label id has to be added here, otherwise its
// button keeps the wrap distance it was created with.
const SweepRow kSweepRows[] = {
    {230.0f, {0, 1, 2, 33, 35}},
    {290.0f, {4, 5, 6, 7, 8, 9, 13, 23, 25, 28, 30, 32, 34, 36}},
    {360.0f, {12, 15, 16, 22, 26, 27, 37, 41, 42}},
    {420.0f, {3, 10, 17, 18, 20, 24, 38, 39, 40, 43, 44, 45, 46, 47, 48, 49}},
    {480.0f, {11, 14, 19, 21, 29, 31}},
};

// A function-local static exists from its first use, whatever the order of static initialisation.
// Each scene passes its address to the base class.
CGameSelectionScene::SoundObserver& Sounds() {
  static CGameSelectionScene::SoundObserver observer;
  return observer;
}

}  // namespace

void CGameSelectionScene::SetSoundObserver(SoundObserver observer) { Sounds() = std::move(observer); }

CGameSelectionScene::CGameSelectionScene(CGameMainScene* story, bool playView)
    : CStoryMenuScene(story, playView, &Sounds()) {}

CGameSelectionScene::~CGameSelectionScene() {
  // The buttons go before the pictures they borrow.
  m_OptionButtons.Clear();
  // The manager was given the addresses of this array's elements, so it is cleared before the
  // array is freed.
  m_pOptionButtons.reset();
  m_pLabelTextures.reset();
  // Only a scene that got past the null check in Initialize was added to the window manager.
  if (m_Registered) CChangeWindowManager::GetInstance()->Remove(this);
}

// The range test comes first because the picture array is null, with a count of 0, between
// BeforeChangeWindow and the reload. An option whose picture did not load has no label either.
bool CGameSelectionScene::HasLabel(int i) {
  return i >= 0 && i < m_OptionCount && m_pLabelTextures[static_cast<std::size_t>(i)].IsCreated();
}

// Both conditions must hold. The pack value is a bit set: 5 passes the test (5 & 4 = 4), 3 does
// not.
bool CGameSelectionScene::_RouteGuideAvailable() {
  const GameLibrary::CConfigData& config = GetMediator()->m_Config;
  return (config.GetGlobal(GI_CONTENT_PACKS) & kSelectionSceneContentPackSys3) != 0 && config.GetGlobal(GI_CLEARED) != 0;
}

// The message window asked to open: with the animation when effects play and the talk is not skipping, else at
// once; the window then counts as visible.
void CGameSelectionScene::_RequestWindow() {
  GameLibrary::CTalkManager* talk = GetTalk();
  CTalkMessageManager* messages = talk->GetMessageManager();
  const int state = messages->GetWinTask().GetState();
  if (!talk->IsSkipping() && _Setting(Setting::kEffects) != 0) {
    // A window that is already closing may be opened again with the animation, but a pending
    // request to show at once is not weakened to an animated one.
    if (messages->m_WindowRequest != CTalkMessageManager::kWindowShow &&
        (state == CTalkMsgWinTask::kHidden || state == CTalkMsgWinTask::kClosing)) {
      messages->m_WindowRequest = CTalkMessageManager::kWindowBeginShow;
    }
  } else if (state == CTalkMsgWinTask::kHidden || state == CTalkMsgWinTask::kOpening) {
    // An opening still under way is cut short here, since nothing should be animated in this
    // branch.
    messages->m_WindowRequest = CTalkMessageManager::kWindowShow;
  }
  // DrawChoice and _UpdateOptions both test this layer: while it is hidden the options are neither
  // drawn nor clickable.
  talk->SetMessageLayerVisible(true);
}

// ---- loading --------------------------------------------------------------------------------------------------

void CGameSelectionScene::Initialize() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  CChangeWindowManager::GetInstance()->Add(this);
  m_Registered = true;
  LoadChoice();
  // The name and text of the last spoken line would otherwise still stand in the window beside the
  // choice. This is done only at the start, not on a reload.
  if (GameLibrary::CTalkManager* talk = GetTalk()) {
    GameLibrary::CTalkMsgTask& message = talk->GetMessageManager()->GetMsgTask();
    message.ClearMessage();
    message.GetName().Hide();
    message.GetText().Hide();
  }
}

// Reads everything anew from the story values and the current talk manager, so that it also serves
// as the rebuild after a window-size change. It always starts again at kAppearing.
void CGameSelectionScene::LoadChoice() {
  CApp* app = GetMediator();
  GameLibrary::CTalkManager* talk = GetTalk();
  if (app == nullptr || talk == nullptr) return;
  _RequestWindow();
  m_DayNumber = m_PlayView ? kReplayDay : app->m_GameData.m_IntA[IA_DAY];
  if (_RouteGuideAvailable() && !talk->IsMsgWinButtonDisabled(Button::kButtonNextSelection))
    talk->DisableMsgWinButton(Button::kButtonNextSelection);
  _MakeConfirmationWindow();
  LoadWidgetPicture(m_FrameTexture, "obj\\a003_000.bmp", kSelectionSceneOwner);
  LoadWidgetPicture(m_CaptionTexture, "obj\\l000_000.bmp", kSelectionSceneOwner);
  LoadWidgetPicture(m_DigitTexture, "obj\\a003_004.bmp", kSelectionSceneOwner);
  m_Digits.m_pTexture = LoadedOrNull(m_DigitTexture);
  m_Digits.m_Cols = kDigitColumns;
  m_Digits.m_Rows = 1;
  CreateOptions();
  // The counter is a percentage: DrawChoice uses it as the unrolled part of the panel's height.
  m_AppearCounter.Set(0, 100, kAppearFrames);
  m_State = kAppearing;
  // Reset before the test below, so a reload without the route guide does not keep an earlier
  // mark.
  m_RouteGuideMark = kNoMark;
  m_MarkTexture.Release();
  if (_RouteGuideAvailable()) {
    LoadWidgetPicture(m_MarkTexture, "obj\\l002_000.bmp", kSelectionSceneOwner);
    if (app->m_pTargetSelect != nullptr) {
      // The mark is looked up by the story position, that is the day and the three step levels. It
      // is fixed for the whole choice and also goes into the result of the pick.
      const GameLibrary::CGameData& data = app->m_GameData;
      m_RouteGuideMark = app->m_pTargetSelect->FindTarget(data, data.m_IntA[IA_DAY], data.m_IntB[IB_STEP],
                                                          data.m_IntB[IB_SUB], data.m_IntB[IB_SUB2]);
    }
  }
}

void CGameSelectionScene::CreateOptions() {
  // A reference on purpose: the correction below is written back to the story value, so later
  // readers see the count that is really shown.
  int& count = _IntB(IB_CHOICE);
  // Only three id slots exist: a count outside 1-3 cannot be shown as it is.
  if (count < 1 || count > kMaxOptions) {
    // For example, 0 becomes 1 and 5 becomes 3.
    const int clamped = std::clamp(count, 1, kMaxOptions);
    DebugPrintAlways("CGameSelectionScene::CreateOptions() 選択肢の数 %d を %d にします", count, clamped);
    count = clamped;
  }
  const int n = count;
  // The id slots follow one another from IB_CHOICE_OPTION1. All of them are copied, but only the
  // first n get a button.
  for (int i = 0; i < kMaxOptions; ++i) m_OptionIds[static_cast<std::size_t>(i)] = _IntB(IB_CHOICE_OPTION1 + i);
  m_OptionButtons.SetMediator(GetMediator());
  // On a repeated call the manager lets go of the old buttons, and the buttons go, before the
  // pictures they use are replaced.
  m_OptionButtons.Clear();
  m_pOptionButtons.reset();
  m_pLabelTextures = std::make_unique<CTextureMulti[]>(static_cast<std::size_t>(n));
  m_pOptionButtons = std::make_unique<CButton_LED[]>(static_cast<std::size_t>(n));
  m_OptionCount = n;
  LoadWidgetPicture(m_LightTexture, "obj\\a003_002.bmp", kSelectionSceneOwner);
  LoadWidgetPicture(m_LightOverlayTexture, "obj\\a003_005.bmp", kSelectionSceneOwner);
  const float s = _Scale();
  for (int i = 0; i < n; ++i) {
    char label[32];
    // Id 7 gives "obj\l001_007.bmp". The same string selects the light's sweep length further
    // down.
    std::snprintf(label, sizeof label, "obj\\l001_%03d.bmp", m_OptionIds[static_cast<std::size_t>(i)]);
    CTextureMulti& texture = m_pLabelTextures[static_cast<std::size_t>(i)];
    LoadWidgetPicture(texture, label, kSelectionSceneOwner);
    CButton_LED& button = m_pOptionButtons[static_cast<std::size_t>(i)];
    button.Create(LoadedOrNull(texture), LoadedOrNull(m_LightTexture), LoadedOrNull(m_LightOverlayTexture), 1,
                  WidgetLook::kLookRows, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
    // The pick is made on the press, not on the release: _UpdateOptions asks for IsPushDown.
    button.SetAutoPushUp(false);
    button.SetEnablePushDown(true);
    button.SetEnablePushUp(false);
    button.m_Scale = s;
    button.m_ScrollSpeed = kLightSpeed;
    SetLabelLightLength(i, label);
    button.SetPause(kFirstSweepDelay + kSweepDelayStep * i);
    const int x = static_cast<int>(static_cast<float>(kOptionX) * s);
    const int y = static_cast<int>(static_cast<float>(kOptionY + kOptionStep * i) * s);
    button.SetPos(x, y);
    const SIZE cell = button.GetSize();
    // The hit area is in screen pixels, so the cell size is converted with the same scale as the
    // position.
    button.SetIntersectRect(x, y, x + LayoutPixels(cell.cx, s), y + LayoutPixels(cell.cy, s));
    // The manager works on the array elements themselves, so the array must not be replaced
    // without clearing the manager first.
    m_OptionButtons.Add(&button, nullptr);
  }
  m_OptionButtons.m_State = CButtonManager::kActive;
  const int disable = _IntB(IB_CHOICE_DISABLE);
  // The value is not an index: 1 disables the second option and 2 the first. The test of n keeps
  // the access inside an array that may hold a single button.
  if (disable == 1 && n > 1) m_pOptionButtons[1].Disable();
  if (disable == 2) m_pOptionButtons[0].Disable();
}

void CGameSelectionScene::SetLabelLightLength(int i, const std::string& label) {
  if (i < 0 || i >= m_OptionCount) return;
  constexpr std::size_t kFolder = 4;  // "obj\"
  constexpr std::size_t kNameLength = 12;
  // The expected length is 16 characters: 4 for the folder and 12 for a name such as
  // "l001_007.bmp", which finds the row of 290. A four-digit id makes the name longer and leaves
  // the button's wrap distance alone.
  if (label.size() != kFolder + kNameLength) return;
  const std::string name = label.substr(kFolder);
  for (const SweepRow& row : kSweepRows) {
    for (int id : row.ids) {
      char expected[16];
      std::snprintf(expected, sizeof expected, "l001_%03d.bmp", id);
      if (name == expected) {
        m_pOptionButtons[static_cast<std::size_t>(i)].m_WrapDistance = row.length;
        return;
      }
    }
  }
}

void CGameSelectionScene::OnResetDevice() {
  _Forward(kHookResetDevice, [this] { m_OptionButtons.OnResetDevice(); });
}
void CGameSelectionScene::Suspend() {
  _Forward(kHookSuspend, [this] { m_OptionButtons.Suspend(); });
}
void CGameSelectionScene::Resume() {
  _Forward(kHookResume, [this] { m_OptionButtons.Resume(); });
}

// ---- the window-size change -----------------------------------------------------------------------------------

void CGameSelectionScene::BeforeChangeWindow() {
  delete m_pConfirmationWindow;
  // While this pointer is null Update returns at once, so nothing touches the released buttons and
  // pictures until LoadChoice has made a new window.
  m_pConfirmationWindow = nullptr;
  // The records are written before the teardown; AfterChangeWindow reads them back.
  m_ChangeWindowRecords.Write(GetMediator(), m_pStory);
  // The buttons go before the pictures they borrow.
  m_OptionButtons.Clear();
  m_pOptionButtons.reset();
  m_pLabelTextures.reset();
  // The count must drop with the arrays, because HasLabel and the option loops use it as their
  // bound.
  m_OptionCount = 0;
  for (CTextureMulti* texture : {&m_FrameTexture, &m_CaptionTexture, &m_DigitTexture, &m_LightTexture,
                                 &m_LightOverlayTexture, &m_MarkTexture})
    texture->Release();
  // The digits only borrow m_DigitTexture, which has just been released.
  m_Digits.m_pTexture = nullptr;
}

void CGameSelectionScene::AfterChangeWindow() {
  LoadChoice();
  // The new talk's window shows at once.
  if (GameLibrary::CTalkManager* talk = GetTalk()) {
    // LoadChoice may have asked for the animated opening. For a window that is still hidden or
    // opening, that request is replaced here.
    CTalkMessageManager* messages = talk->GetMessageManager();
    const int state = messages->GetWinTask().GetState();
    if (state == CTalkMsgWinTask::kHidden || state == CTalkMsgWinTask::kOpening)
      messages->m_WindowRequest = CTalkMessageManager::kWindowShow;
    talk->SetMessageLayerVisible(true);
  }
  // Comes after LoadChoice, so that it works on the rebuilt scene.
  m_ChangeWindowRecords.ReadAndRestore(GetMediator(), m_pStory, GAME_MAIN_SELECTION);
}

// ---- the frame ------------------------------------------------------------------------------------------------

void CGameSelectionScene::CheckMenuReturn() { _CheckMenuReturn(); }

void CGameSelectionScene::Update() {
  CApp* app = GetMediator();
  GameLibrary::CTalkManager* talk = GetTalk();
  if (app == nullptr || m_pStory == nullptr || talk == nullptr || m_pConfirmationWindow == nullptr) return;
  CConfirmationWindow& confirm = *m_pConfirmationWindow;
  CheckMenuReturn();
  // The pick's frame lock is left alone.
  const bool storyChanging = _LockInputWhileChanging();
  if (m_PlayView) {
    _Disable({Button::kButtonSave, Button::kButtonLoad, Button::kButtonBackSelection, Button::kButtonNextSelection,
              Button::kButtonConfig, Button::kButtonTitle});
  }
  const bool decide = app->m_VirtualKey.IsPushDown(CApp::kKeyDecide);
  const bool cancel = app->m_VirtualKey.IsPushDown(CApp::kKeyCancel);
  // Without a valid mouse position the pointer stays at kNoPointer, the value also used below to
  // withhold the pointer.
  POINT pointer{kNoPointer, kNoPointer};
  if (app->m_Mouse.IsValid()) app->m_Mouse.GetPos(&pointer);
  if (storyChanging) confirm.SetPointer(false, kNoPointer, kNoPointer);
  else confirm.SetPointer(decide, pointer.x, pointer.y);
  confirm.Update();
  if (_Answer()) return;
  // _Answer leaves the window open after a Yes, so this holds until the scene goes, and the talk
  // stands still meanwhile.
  const bool yesHeld = confirm.m_State != CConfirmationWindow::kClosed && confirm.m_Answer == CConfirmationWindow::kYes;
  const bool inputOpen = confirm.m_State == CConfirmationWindow::kClosed && !storyChanging;
  // The talk is called in either case, but with no keys and no pointer while a question is open or
  // the story is changing. The result tells whether it used the input, so that one press does not
  // act twice.
  const bool took = inputOpen ? talk->HandleInputWithoutAdvance(decide, cancel, pointer.x, pointer.y)
                              : talk->HandleInputWithoutAdvance(false, false, kNoPointer, kNoPointer);
  if (!yesHeld) {
    talk->Update();
    talk->UpdateMsgWinButtons();
  }
  talk->DisableMsgWinButton(Button::kButtonLogMode);
  // The step table has run by then and may have started the next inner scene, so nothing more is
  // done in this frame.
  if (_UpdateOptions(took)) return;
  _CancelShortcut(took);
  if (!m_PlayView) {
    // With an empty history there is no decision point to go back to. Once there is one, a button
    // disabled earlier is made usable again.
    if (_IntB(IB_HISTORY_COUNT) == 0) talk->DisableMsgWinButton(Button::kButtonBackSelection);
    else if (talk->IsMsgWinButtonDisabled(Button::kButtonBackSelection))
      talk->TurnOffMsgWinButton(Button::kButtonBackSelection);
    talk->DisableMsgWinButton(Button::kButtonNextSelection);
  }
  _PointerSounds();
  _ButtonTable();
}

// The answer of an open confirmation window; true when the frame's update ends with it.
bool CGameSelectionScene::_Answer() {
  CApp* app = GetMediator();
  CConfirmationWindow& confirm = *m_pConfirmationWindow;
  // An answer is looked at only while the window is fully open and no scene change is running.
  if (confirm.m_State != CConfirmationWindow::kOpen || _SceneChanging()) return false;
  const std::initializer_list<int> asked = {Button::kButtonTitle, Button::kButtonExit, Button::kButtonBackSelection};
  // The cancel key closes the question only as long as no answer has been given, so it cannot take
  // back a Yes.
  if (app->m_VirtualKey.IsPushDown(CApp::kKeyCancel) && confirm.m_Answer == CConfirmationWindow::kNoAnswer) {
    _Sound(kSoundCancel);
    confirm.Close();
    // The button that raised the question is let go as well; _ButtonTable would ask again for one
    // that is still turned on.
    _Release(asked);
    return false;
  }
  if (confirm.m_Answer == CConfirmationWindow::kYes) {
    // The jump is made once: the scene change it starts keeps this step away until the scene goes.
    if (confirm.m_Kind == kSelectionSceneConfirmTitle || confirm.m_Kind == kSelectionSceneConfirmExit || confirm.m_Kind == kSelectionSceneConfirmBackSelection) {
      const SceneId target = confirm.m_Kind == kSelectionSceneConfirmTitle  ? SCENE_JUMP_TO_TITLE
                             : confirm.m_Kind == kSelectionSceneConfirmExit ? SCENE_JUMP_TO_EXIT
                                                              : SCENE_JUMP_TO_GAME_MAIN_RESTORE_SELECTION;
      app->JumpScene(target, 1, kSelectionSceneLeaveTransFrames);
      _Release(asked);
    }
  } else if (confirm.m_Answer == CConfirmationWindow::kNo) {
    confirm.Close();
    _Release(asked);
  }
  return false;
}

// The option buttons and the window's motion; true when the frame's update ends there.
bool CGameSelectionScene::_UpdateOptions(bool took) {
  CApp* app = GetMediator();
  GameLibrary::CTalkManager* talk = GetTalk();
  // The options take the pointer only when fully unrolled, with the message layer visible and no
  // question open.
  const bool open = !_SceneChanging() && talk->IsMessageLayerVisible() &&
                    m_pConfirmationWindow->m_State == CConfirmationWindow::kClosed && m_State == kWaiting;
  if (open) {
    POINT pointer{kNoPointer, kNoPointer};
    if (app->m_Mouse.IsValid()) app->m_Mouse.GetPos(&pointer);
    // A click the talk took (the one that shows a hidden window again) picks nothing.
    const bool click = !took && app->m_VirtualKey.IsPushDown(CApp::kKeyDecide);
    m_OptionButtons.SetPointer(click, pointer.x, pointer.y);
  } else {
    m_OptionButtons.SetPointer(false, kNoPointer, kNoPointer);
  }
  // Runs even when input is withheld, so the buttons are still updated, just without a pointer.
  m_OptionButtons.Update();
  switch (m_State) {
    case kAppearing:
      m_AppearCounter.Next();
      if (m_AppearCounter.IsEnd()) m_State = kWaiting;
      break;
    case kWaiting:
      for (int i = 0; i < m_OptionCount; ++i) {
        CButton_LED& button = m_pOptionButtons[static_cast<std::size_t>(i)];
        if (button.IsIntersectMouseFirst()) _Sound(kSoundCursor);
        // The first pressed button in option order wins, and _Pick leaves kWaiting, so a choice is
        // picked only once.
        if (button.IsPushDown()) {
          _Pick(i);
          break;
        }
      }
      break;
    case kLeaving:
      // The end is tested before the counter steps, the other way round than in kAppearing, so the
      // last step is still drawn before the story moves on.
      if (m_AppearCounter.IsEnd()) {
        // Set before the call, so the step table cannot be run a second time from here; DrawChoice
        // draws nothing in this state.
        m_State = kFinished;
        m_pStory->RunStepTable(GAME_MAIN_SELECTION);
        return true;
      }
      m_AppearCounter.Next();
      break;
    default:
      break;
  }
  return false;
}

void CGameSelectionScene::_Pick(int i) {
  CApp* app = GetMediator();
  _Sound(kSoundDecide);
  // Keeps the keyboard and the mouse locked for a few frames, so the press that picked does not
  // act on anything else.
  app->m_Keyboard.LockFrames(kPickLockFrames);
  app->m_Mouse.LockFrames(kPickLockFrames);
  // Must come before the next line: the history entry has to hold the number of options, from
  // which the buttons are built when the player comes back.
  m_pStory->PushHistory();
  // From here on the slot holds the picked index, 0 to 2, instead of the number of options. Loops
  // over the buttons use m_OptionCount for this reason.
  _IntB(IB_CHOICE) = i;
  ApplyChoiceResult(*m_pStory, i, m_RouteGuideMark);
  // The same counter run backwards rolls the panel up again.
  m_AppearCounter.Set(100, 0, kAppearFrames);
  m_State = kLeaving;
}

// The cancel key's menu, when neither the talk nor a question took the key.
void CGameSelectionScene::_CancelShortcut(bool took) {
  if (took || _SceneChanging() || !_WindowCountsAsShown() ||
      m_pConfirmationWindow->m_State != CConfirmationWindow::kClosed ||
      !GetMediator()->m_VirtualKey.IsPushDown(CApp::kKeyCancel)) {
    return;
  }
  const int scene = _CancelMenuScene();
  // A negative scene means that the cancel key has no menu, and a replay opens none in any case.
  if (scene >= 0 && !m_PlayView) _CallMenu(scene);
}

// The message window's buttons; the frame's update ends with the title and exit buttons.
void CGameSelectionScene::_ButtonTable() {
  GameLibrary::CTalkManager* talk = GetTalk();
  auto pushed = [talk](int id) { return talk->IsMsgWinButtonTurnedOn(id); };
  if (pushed(Button::kButtonSave) || pushed(Button::kButtonLoad)) {
    _Sound(kSoundDecide);
    // If both buttons are on, saving wins.
    _CallMenu(pushed(Button::kButtonSave) ? SCENE_DATA_SAVE : SCENE_DATA_LOAD);
  } else if (pushed(Button::kButtonBackSelection)) {
    _Ask(kSelectionSceneConfirmBackSelection);
  }
  _FollowToggle(Button::kButtonSkip, &GameLibrary::CTalkManager::SetSkipMode);
  _FollowToggle(Button::kButtonAuto, &GameLibrary::CTalkManager::SetAutoMode);
  _FollowHideButton();
  if (pushed(Button::kButtonConfig)) {
    _Sound(kSoundDecide);
    _CallMenu(SCENE_CONFIG);
  }
  if (pushed(Button::kButtonTitle)) {
    _Ask(kSelectionSceneConfirmTitle);
    return;
  }
  if (pushed(Button::kButtonExit)) {
    // A replay is left at once, without a question: the voices stop and the story restores the
    // player's own state before it returns to the calling scene.
    if (m_PlayView) {
      _Sound(kSoundDecide);
      _StopVoices();
      m_pStory->RestorePlayViewState();
      _SetSetting(Setting::kLeavingForTitle, 0);
    } else {
      _Ask(kSelectionSceneConfirmExit);
    }
    return;
  }
  _FollowVoiceButton();
  _FollowPlateButton();
}

// ---- drawing --------------------------------------------------------------------------------------------------

void CGameSelectionScene::Draw() {
  CApp* app = GetMediator();
  GameLibrary::CTalkManager* talk = GetTalk();
  if (app == nullptr) return;
  // The talk's picture layers clear the whole target before they draw: only without them is it cleared here.
  if (talk == nullptr) {
    app->m_DrawFrame.Clear(kSelectionSceneOpaqueBlack);
    return;
  }
  CTalkMessageManager* messages = talk->GetMessageManager();
  const int request = messages->m_WindowRequest;
  const int state = messages->GetWinTask().GetState();
  // Requests 1 to 3 count as pending. A hidden window without one would never appear, and the
  // choice would stay invisible with it, so it is asked for here.
  if (state == CTalkMsgWinTask::kHidden && !(request >= 1 && request <= 3)) {
    messages->m_WindowRequest = CTalkMessageManager::kWindowShow;
    talk->SetMessageLayerVisible(true);
  }
  // Drawn from back to front: the talk's pictures, the window's square, the choice, the messages
  // and the confirmation window on top.
  talk->GetCgImageManager()->Draw();
  messages->GetWinTask().DrawSquare();
  DrawChoice();
  if (talk->IsMessageLayerVisible()) messages->Draw();
  if (m_pConfirmationWindow != nullptr) m_pConfirmationWindow->Draw();
}

// Draws neither the messages nor the confirmation window itself, only the talk's capture and the
// choice over it.
void CGameSelectionScene::DrawCapture() {
  if (GetMediator() == nullptr) return;
  _DrawTalkCapture();
  DrawChoice();
}

void CGameSelectionScene::DrawChoice() {
  GameLibrary::CTalkManager* talk = GetTalk();
  if (talk == nullptr || !talk->IsMessageLayerVisible()) return;
  if (m_State != kAppearing && m_State != kWaiting && m_State != kLeaving) return;
  const float s = _Scale();
  const int v = m_AppearCounter.GetValue();
  Math::Matrix4x4 unroll;
  std::uint32_t overlay = static_cast<std::uint32_t>(kOverlayAlpha) << 24;
  if (m_State == kWaiting) {
    Math::MatrixIdentity(unroll);
  } else {
    // The shade's opacity follows the panel at twice the counter: 50 gives an alpha of 100, and
    // 100 gives 200.
    overlay = static_cast<std::uint32_t>(std::clamp(2 * v, 0, 255)) << 24;
    // Only the height is scaled, about the frame's origin. At a counter of 50 the panel has half
    // its height, and since all parts share this matrix they move as one sheet.
    Math::MatrixScalingAtPoint(unroll, 1.0f, static_cast<float>(v) / 100.0f, 1.0f, static_cast<float>(kFrameX) * s,
                               static_cast<float>(kFrameY) * s);
  }
  GameBase::SetDeviceTextureFilter(WidgetLook::kLinearFilter, WidgetLook::kLinearFilter);
  _Shade(overlay);
  if (m_FrameTexture.IsCreated())
    m_FrameTexture.DrawMatrixAt(LayoutPlacement(s, kFrameX, kFrameY, unroll), 0.0f, 0.0f, kSelectionSceneOpaqueWhite);
  if (m_CaptionTexture.IsCreated())
    m_CaptionTexture.DrawMatrixAt(LayoutPlacement(s, kCaptionX, kCaptionY, unroll), 0.0f, 0.0f, kSelectionSceneOpaqueWhite);
  _DrawDay(m_Digits, m_DayNumber, s, kTensX, kUnitsX, kDigitY, unroll);
  m_OptionButtons.DrawTransformed(unroll, kSelectionSceneOpaqueWhite);
  if (_RouteGuideAvailable() && m_RouteGuideMark != kNoMark && m_MarkTexture.IsCreated()) {
    for (int i = 0; i < m_OptionCount; ++i) {
      // A mark of 1 draws the picture at option 1 only, while kMarkEvery draws it at each option.
      if (m_RouteGuideMark != kMarkEvery && m_RouteGuideMark != i) continue;
      m_MarkTexture.DrawMatrixAt(LayoutPlacement(s, kOptionX, static_cast<float>(kOptionY + kOptionStep * i), unroll),
                                 0.0f, 0.0f, kSelectionSceneOpaqueWhite);
    }
  }
  // Point filtering is set again for whatever is drawn after the scaled pictures.
  GameBase::SetDeviceTextureFilter(WidgetLook::kPointFilter, WidgetLook::kPointFilter);
}
