/*
 * Drives the story's talk screen: it feeds player input to the talk manager, shows the day
 * caption, asks before leaving or jumping, and runs the story's step table when a script ends.
 * Update works in a fixed order in which an early stage can end the frame: skip-ahead run,
 * not-found picture, replay exit, question window, then talk, buttons and script end. The run
 * number in the game record (0, 1 or 2) steers loading, updating and drawing alike. Load must come
 * before Update, which does nothing without the question window; a window-size change deletes that
 * window and loads again.
 */
#include "game/story/talk_scene.h"

#include "base/app/app_manager.h"
#include "base/debug/debug_print.h"
#include "game/app/app.h"
#include "game/app/scenario_player.h"
#include "game/scene/scene_id.h"
#include "game/story/game_main_scene.h"
#include "game/story/story_slots.h"
#include "game/widget/confirmation_window.h"
#include "game/widget/widget_host.h"
#include "game/widget/widget_picture.h"
#include "gamebase/motion/motion_texture.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/quad/quad.h"
#include "platform/win32/kernel.h"
#include "platform/win32/window.h"
#include "platform/win32/window_size.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/message/msg_task.h"
#include "talk/message/msg_win_task.h"
#include "talk/record/setting_index.h"
#include "talk/script/cg_image_manager_interface.h"
#include "talk/selection/selection_manager.h"
#include "talk/sound/talk_sound_manager.h"

#include <utility>

using namespace VaduZiriZOV4er;
using namespace Story;
namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Setting = GameLibrary::Setting;
using Button = GameLibrary::CTalkManager::ButtonId;

namespace {

constexpr const char* kTalkSceneOwner = "CGameTalkScene";
constexpr std::uint32_t kTalkSceneOpaqueBlack = 0xFF000000u;
constexpr std::uint32_t kTalkSceneOpaqueWhite = 0xFFFFFFFFu;
constexpr int kBacklogLockMs = 10;
constexpr int kTalkSceneLeaveTransFrames = 60;
constexpr int kBackSelectionTransFrames = 30;
constexpr int kMotionBlurEndFrames = 30;
// The not-found reveal's wait as loaded (the reveal then waits its own 180 frames).
constexpr int kRevealFirstWait = 60;
// The talk sound groups the end of a script stops when the game leaves for the title.
constexpr int kStoppedGroups[] = {1, 2, 0, 4};
// The static is built on the first call, so an observer can be set before the first scene exists.
// The constructor passes the address of this same object to the base class.
CGameTalkScene::SoundObserver& TalkSceneSounds() {
  static CGameTalkScene::SoundObserver observer;
  return observer;
}

}  // namespace

void CGameTalkScene::SetSoundObserver(SoundObserver observer) { TalkSceneSounds() = std::move(observer); }

CGameTalkScene::CGameTalkScene(CGameMainScene* story, bool playView) : CStoryMenuScene(story, playView, &TalkSceneSounds()) {}

CGameTalkScene::~CGameTalkScene() {
  CApp* app = GetMediator();
  // The hook list holds a pointer to this scene, so it must be taken out before the object goes.
  // m_Hooked keeps a scene that was never loaded from removing a hook it did not add.
  if (m_Hooked) Base::AppFrame::RemoveWinMsgHook(this);
  // A replay's end shows the main talk's window again.
  if (app != nullptr && app->m_pReplayTalkManager != nullptr && app->m_pTalkManager != nullptr)
    app->m_pTalkManager->SetMessageLayerVisible(true);
  CChangeWindowManager::GetInstance()->Remove(this);
}

void CGameTalkScene::_StopVoices() {
  _CutVoices();
  if (GameLibrary::CTalkManager* talk = GetTalk()) talk->GetMessageManager()->StopVoice();
}

// ---- loading --------------------------------------------------------------------------------------------------

void CGameTalkScene::Load() {
  CApp* app = GetMediator();
  if (app == nullptr) return;
  _MakeConfirmationWindow();
  CChangeWindowManager::GetInstance()->Add(this);
  // Load runs again after a window-size change on the same object; the flag keeps the message hook
  // from being added a second time.
  if (!m_Hooked) {
    Base::AppFrame::AddWinMsgHook(this);
    m_Hooked = true;
  }
  GameLibrary::CTalkManager* talk = GetTalk();
  if (m_PlayView) {
    _Release({Button::kButtonExit});
  } else {
    _Release({Button::kButtonTitle, Button::kButtonExit, Button::kButtonBackSelection});
  }
  if (talk != nullptr) talk->Initialize();
  m_ReplayExitPending = false;
  m_Leaving = false;
  LoadWidgetPicture(m_CaptionTexture, "obj\\k001_000.bmp", kTalkSceneOwner);
  LoadWidgetPicture(m_DigitTexture, "obj\\k001_001.bmp", kTalkSceneOwner);
  // The digit strip borrows the texture held by m_DigitTexture. It is one row of ten cells, one
  // for each decimal digit.
  m_Digits.m_pTexture = LoadedOrNull(m_DigitTexture);
  m_Digits.m_Cols = 10;
  m_Digits.m_Rows = 1;
  m_CaptionState = kCaptionIdle;
  m_CaptionCounter.Set(kCaptionHiddenX, 0, kCaptionFrames);
  // The caption draws this copy, not the record, so the number on screen is the day as it stood at
  // the last Load.
  m_DayNumber = _IntA(IA_DAY);
  if (!m_PlayView) _FollowSkipAheadButtons();
  _LoadOverlay();
}

void CGameTalkScene::_LoadOverlay() {
  // The old picture goes first and the cell pointer is cleared with it. With run number 0 nothing
  // is loaded below, so Draw finds no overlay.
  m_OverlayTexture.Release();
  m_OverlayCells.m_pTexture = nullptr;
  const int run = _IntB(IB_SKIP_AHEAD);
  if (run == 1) {
    LoadWidgetPicture(m_OverlayTexture, "obj\\loading.bmp", kTalkSceneOwner);
    m_OverlayCells.m_Cols = kIndicatorFrames;
    m_OverlayCells.m_Rows = 1;
  } else if (run == 2) {
    m_RevealWait.Set(0, 0, kRevealFirstWait);
    m_RevealState = kRevealStart;
    LoadWidgetPicture(m_OverlayTexture, "obj\\notfind.bmp", kTalkSceneOwner);
    m_OverlayCells.m_Cols = kNotFoundColumns;
    m_OverlayCells.m_Rows = kNotFoundRows;
    // Creating the grid is also the sign that the not-found picture has been set up: _UpdateReveal
    // calls this method when HasGrid is false, and Draw skips the cells without it.
    m_Reveal.Create(kNotFoundColumns, kNotFoundRows);
    m_Reveal.SetSteps(kRevealFallFrames);
    m_Reveal.SetMaxValue(kRevealFallDistance);
    m_Reveal.groupSize = 1;
    m_Reveal.thresholdStep = kRevealThreshold;
  }
  m_OverlayCells.m_pTexture = LoadedOrNull(m_OverlayTexture);
}

// Outside replay mode: the back-to-the-previous-choice button is usable with a history, the skip-ahead button
// unless a run from here found no choice; both stay disabled until the game has been cleared once.
void CGameTalkScene::_FollowSkipAheadButtons() {
  GameLibrary::CTalkManager* talk = GetTalk();
  if (talk == nullptr) return;
  if (GetMediator()->m_Config.GetGlobal(GI_CLEARED) == 0) {
    _Disable({Button::kButtonNextSelection, Button::kButtonBackSelection});
    return;
  }
  // A usable button is turned off only if it is disabled now. Update calls this just before
  // _ButtonTable, so turning it off unconditionally would wipe out a push of this frame before the
  // table could see it.
  const bool history = _IntB(IB_HISTORY_COUNT) != 0;
  if (!history) talk->DisableMsgWinButton(Button::kButtonBackSelection);
  else if (talk->IsMsgWinButtonDisabled(Button::kButtonBackSelection)) talk->TurnOffMsgWinButton(Button::kButtonBackSelection);
  const bool blocked = _IntB(IB_SKIP_AHEAD_BLOCKED) == 1;
  if (blocked) talk->DisableMsgWinButton(Button::kButtonNextSelection);
  else if (talk->IsMsgWinButtonDisabled(Button::kButtonNextSelection)) talk->TurnOffMsgWinButton(Button::kButtonNextSelection);
}

void CGameTalkScene::OnResetDevice() { _Forward(kHookResetDevice); }
void CGameTalkScene::Suspend() { _Forward(kHookSuspend); }
void CGameTalkScene::Resume() { _Forward(kHookResume); }

// ---- the frame ------------------------------------------------------------------------------------------------

void CGameTalkScene::Update() {
  CApp* app = GetMediator();
  GameLibrary::CTalkManager* talk = GetTalk();
  // The helpers called below use the story, the talk manager and the question window without
  // testing them again, so this check has to stay ahead of them.
  if (app == nullptr || m_pStory == nullptr || talk == nullptr || m_pConfirmationWindow == nullptr) return;
  CConfirmationWindow& confirm = *m_pConfirmationWindow;
  // A run goes first and takes the whole frame: the main talk, its buttons and the caption stand
  // still until the run number is no longer 1.
  if (_DriveSkipAhead()) return;
  if (_UpdateReveal()) return;
  if (m_PlayView) _Disable({Button::kButtonSave, Button::kButtonLoad, Button::kButtonBackSelection, Button::kButtonNextSelection});
  if (m_Leaving) return;
  // Second half of leaving a replay: _ButtonTable set the flag in an earlier frame, and the saved
  // state is put back here, before this frame touches the talk. The leaving setting is cleared so
  // that _ScriptEnd does not take the game for one on its way to the title.
  if (m_ReplayExitPending) {
    m_pStory->RestorePlayViewState();
    _CutVoices();
    _SetSetting(Setting::kLeavingForTitle, 0);
    talk->TurnOnMsgWinButton(Button::kButtonExit);
    m_ReplayExitPending = false;
    return;
  }
  _CheckMenuReturn();
  const bool storyChanging = _LockInputWhileChanging();
  if (m_PlayView) _Disable({Button::kButtonSave, Button::kButtonLoad, Button::kButtonBackSelection,
                            Button::kButtonNextSelection, Button::kButtonConfig, Button::kButtonTitle});
  // The block must be set before HandTalkInput and talk->Update run, or a click on the question
  // would also reach the message behind it.
  if (storyChanging || confirm.m_State != CConfirmationWindow::kClosed) talk->BlockInputThisFrame();
  const bool decide = app->m_VirtualKey.IsPushDown(CApp::kKeyDecide);
  // Without a valid mouse the position stays at kNoPointer, so the question window is not given an
  // uninitialised point.
  POINT pointer{kNoPointer, kNoPointer};
  if (app->m_Mouse.IsValid()) app->m_Mouse.GetPos(&pointer);
  if (storyChanging) confirm.SetPointer(false, kNoPointer, kNoPointer);
  else confirm.SetPointer(decide, pointer.x, pointer.y);
  confirm.Update();
  if (_Answer()) return;
  // Yes on title or exit leaves the question open while the scene changes. For as long as that
  // lasts the talk is not updated and _ScriptEnd may not run the next step.
  const bool yesHeld = confirm.m_State != CConfirmationWindow::kClosed && confirm.m_Answer == CConfirmationWindow::kYes;
  const bool inputOpen = confirm.m_State == CConfirmationWindow::kClosed && !storyChanging;
  const bool took = CScenarioPlayer::HandTalkInput(*talk, &app->m_Mouse, &app->m_VirtualKey, !inputOpen);
  // The backlog always shows over the window.
  if (!_WindowCountsAsShown() && talk->IsBacklogOpen()) talk->ShowMsgWindowNow();
  if (!yesHeld) {
    talk->Update();
    talk->UpdateMsgWinButtons();
  }
  const bool cancel = app->m_VirtualKey.IsPushDown(CApp::kKeyCancel);
  // Cancel opens a menu only if the talk did not use this frame's input, the message window counts
  // as shown and no question is open. A negative scene number means that there is no menu to call.
  if (!took && cancel && !storyChanging && _WindowCountsAsShown() && inputOpen) {
    const int scene = _CancelMenuScene();
    if (scene >= 0 && !m_PlayView) _CallMenu(scene);
  }
  if (!m_PlayView) _FollowSkipAheadButtons();
  _PointerSounds();
  if (_ButtonTable()) return;
  _OtherButtons();
  if (_ScriptEnd(yesHeld)) return;
  _UpdateCaption();
}

// A skip-ahead run plays the story unseen: the step table runs every frame on the run's talk manager (from day
// 11 on, each file's commands are applied at once) until a choice ends the run.
bool CGameTalkScene::_DriveSkipAhead() {
  // An open question holds the run back, which is why _Answer closes the window right after
  // starting one. The step table is told the kind of this scene, although the talk being played is
  // the run's own manager.
  GameLibrary::CTalkManager* run = m_pStory->m_SkipAheadTalk;
  if (m_pConfirmationWindow->m_State != CConfirmationWindow::kClosed || _IntB(IB_SKIP_AHEAD) != 1 || run == nullptr)
    return false;
  if (_IntA(IA_DAY) > 10) run->GetCommandControl()->RestoreAll();
  m_pStory->RunStepTable(m_PlayView ? GAME_MAIN_TALK_PLAY_VIEW : GAME_MAIN_TALK);
  return true;
}

// After a run that met the game end: "obj\notfind.bmp" waits 180 frames or a click, then its cells fall.
bool CGameTalkScene::_UpdateReveal() {
  // Run number 2 keeps the frame here until the last cell has fallen; setting the number to 0 then
  // hands the next frame back to the normal talk.
  if (_IntB(IB_SKIP_AHEAD) != 2) return false;
  // A run cancelled while this scene was current: its picture is loaded now.
  if (!m_Reveal.HasGrid()) _LoadOverlay();
  const bool decide = GetMediator()->m_VirtualKey.IsPushDown(CApp::kKeyDecide);
  switch (m_RevealState) {
    case kRevealStart:
      m_RevealWait.Set(0, 0, kRevealWaitFrames);
      m_RevealState = kRevealWaiting;
      break;
    case kRevealWaiting:
      // A click ends the wait early, and the fall begins on the next frame. A further click during
      // the fall sets all cells going at once instead of in turn.
      if (m_RevealWait.IsEnd() || decide) m_RevealState = kRevealFalling;
      m_RevealWait.Next();
      break;
    default:
      if (m_Reveal.IsFinished()) {
        m_RevealWait.Set(0, 0, 0);
        m_RevealState = kRevealStart;
        _IntB(IB_SKIP_AHEAD) = 0;
      } else {
        if (decide) m_Reveal.ActivateAll();
        m_Reveal.Update();
      }
      break;
  }
  return true;
}

// The answer of an open confirmation window; true when the frame's update ends with it.
bool CGameTalkScene::_Answer() {
  CApp* app = GetMediator();
  CConfirmationWindow& confirm = *m_pConfirmationWindow;
  // While the window fades or the scene changes its answer is left alone, so a yes that stays on
  // screen does not ask for the same jump again in later frames.
  if (confirm.m_State == CConfirmationWindow::kClosed || confirm.IsFading() || _SceneChanging()) return false;
  if (confirm.m_Answer == CConfirmationWindow::kNo) {
    confirm.Close();
    _Release({Button::kButtonTitle, Button::kButtonExit, Button::kButtonBackSelection, Button::kButtonNextSelection});
  } else if (confirm.m_Answer == CConfirmationWindow::kYes) {
    switch (confirm.m_Kind) {
      case kConfirmTitle:
        _SetSetting(Setting::kLeavingForTitle, 1);
        app->JumpScene(SCENE_JUMP_TO_TITLE, 1, kTalkSceneLeaveTransFrames);
        // A replay stops here for good: m_Leaving makes later updates return early and Draw show
        // nothing. The main talk goes on being drawn under the transition.
        if (m_PlayView) {
          m_Leaving = true;
          return true;
        }
        _Release({Button::kButtonTitle, Button::kButtonExit});
        break;
      case kConfirmExit:
        app->JumpScene(SCENE_JUMP_TO_EXIT, 1, kTalkSceneLeaveTransFrames);
        _Release({Button::kButtonTitle, Button::kButtonExit});
        break;
      case kConfirmBackSelection:
        _Release({Button::kButtonTitle, Button::kButtonExit, Button::kButtonBackSelection});
        app->JumpScene(SCENE_JUMP_TO_GAME_MAIN_RESTORE_SELECTION, 1, kBackSelectionTransFrames);
        confirm.Close();
        return true;
      case kConfirmSkipAhead:
        _Release({Button::kButtonTitle, Button::kButtonExit, Button::kButtonNextSelection});
        // The run copies the talk data as it starts, so the pushed buttons are released before it
        // and not after.
        StartSkipAhead();
        confirm.Close();
        return true;
      default:
        break;
    }
  }
  // Reached when no yes or no ended the update above. Cancel counts as no, with its own sound, and
  // releases the same four buttons.
  if (app->m_VirtualKey.IsPushDown(CApp::kKeyCancel)) {
    _Sound(kSoundCancel);
    confirm.Close();
    _Release({Button::kButtonTitle, Button::kButtonExit, Button::kButtonBackSelection, Button::kButtonNextSelection});
  }
  return false;
}

// The first button event of the frame that the menu acts on; true when the frame's update ends with it.
bool CGameTalkScene::_ButtonTable() {
  GameLibrary::CTalkManager* talk = GetTalk();
  // One chain handles one button a frame, and the order gives the priority: with save and skip
  // both on, save is acted on and skip waits for a later frame.
  auto pushed = [talk](int id) { return talk->IsMsgWinButtonTurnedOn(id); };
  if (pushed(Button::kButtonSave) || pushed(Button::kButtonLoad)) {
    _Sound(kSoundDecide);
    _CallMenu(pushed(Button::kButtonSave) ? SCENE_DATA_SAVE : SCENE_DATA_LOAD);
  } else if (pushed(Button::kButtonBackSelection)) {
    _Ask(kConfirmBackSelection);
  } else if (pushed(Button::kButtonNextSelection)) {
    _Ask(kConfirmSkipAhead);
  } else if (_FollowToggle(Button::kButtonSkip, &GameLibrary::CTalkManager::SetSkipMode) ||
             _FollowToggle(Button::kButtonAuto, &GameLibrary::CTalkManager::SetAutoMode)) {
    // The mode is set with its sound.
  } else if (pushed(Button::kButtonConfig)) {
    _Sound(kSoundDecide);
    _CallMenu(SCENE_CONFIG);
  } else if (pushed(Button::kButtonTitle)) {
    _Ask(kConfirmTitle);
    // Title and exit end the update, so the script end is not examined in the frame that asks. The
    // other branches let the frame go on.
    return true;
  } else if (pushed(Button::kButtonExit)) {
    if (m_PlayView) {
      _Sound(kSoundDecide);
      // A replay is left without a question. Only the voice stops now; the state is put back at
      // the start of a later update, when the talk is not in the middle of its frame.
      m_ReplayExitPending = true;
      talk->GetMessageManager()->StopVoice();
    } else {
      _Ask(kConfirmExit);
    }
    return true;
  }
  return false;
}

// Window hide, backlog, voice replay and the button plate, each on its own.
void CGameTalkScene::_OtherButtons() {
  CApp* app = GetMediator();
  GameLibrary::CTalkManager* talk = GetTalk();
  _FollowHideButton();
  if (talk->IsMsgWinButtonTurnedOn(Button::kButtonLogMode) && !talk->IsBacklogOpen()) {
    _Sound(kSoundDecide);
    _StopVoices();
    talk->OpenBacklog();
    app->m_Mouse.Lock(kBacklogLockMs);
    app->m_Keyboard.Lock(kBacklogLockMs);
  }
  _FollowVoiceButton();
  _FollowPlateButton();
}

// The script's end runs the step table once (not while the game leaves for the title).
bool CGameTalkScene::_ScriptEnd(bool yesHeld) {
  GameLibrary::CTalkManager* talk = GetTalk();
  // A script started again on the same manager is waited for anew.
  if (!talk->IsScriptEnded()) {
    // Clearing the mark while a script plays is what allows the step table to run again at the
    // next end.
    m_StepDone = false;
    return false;
  }
  if (_SceneChanging() || m_StepDone || yesHeld || m_pConfirmationWindow->m_State != CConfirmationWindow::kClosed)
    return false;
  if (_Setting(Setting::kLeavingForTitle) != 0) return true;
  talk->GetCgImageManager()->EndMotionBlur(kMotionBlurEndFrames);
  GetMediator()->m_Config.Save();
  // Set before the call, so a step that starts no new script is not repeated on the following
  // frames while the old script still counts as ended.
  m_StepDone = true;
  m_pStory->RunStepTable(m_PlayView ? GAME_MAIN_TALK_PLAY_VIEW : GAME_MAIN_TALK);
  // The setting was 0 a few lines above, so a value here comes from the step just run. Sounds are
  // cut and the setting is cleared once it has been acted on.
  if (_Setting(Setting::kLeavingForTitle) != 0) {
    _CutVoices();
    for (int group : kStoppedGroups) talk->StopSoundGroup(group, 0);
    _SetSetting(Setting::kLeavingForTitle, 0);
  }
  return true;
}

// The day caption slides in, holds and slides out.
void CGameTalkScene::_UpdateCaption() {
  // The record's flag is used up here. It restarts the caption from any state, so a day change
  // during the hold begins the slide again from off screen.
  if (_IntA(IA_DAY_CHANGED) != 0) {
    m_CaptionState = kCaptionStart;
    _IntA(IA_DAY_CHANGED) = 0;
  }
  switch (m_CaptionState) {
    case kCaptionStart:
      m_CaptionCounter.Set(kCaptionHiddenX, 0, kCaptionFrames);
      m_CaptionState = kCaptionIn;
      break;
    case kCaptionIn:
      // The end is tested before the counter moves, so the last value is drawn for a frame before
      // the next state takes over. The hold counts from 0 to 0: it serves purely as a timer with
      // the caption at its resting place.
      if (m_CaptionCounter.IsEnd()) {
        m_CaptionCounter.Set(0, 0, kCaptionHoldFrames);
        m_CaptionState = kCaptionHold;
      } else {
        m_CaptionCounter.Next();
      }
      break;
    case kCaptionHold:
      if (m_CaptionCounter.IsEnd()) {
        m_CaptionCounter.Set(0, kCaptionHiddenX, kCaptionFrames);
        m_CaptionState = kCaptionOut;
      } else {
        m_CaptionCounter.Next();
      }
      break;
    case kCaptionOut:
      if (m_CaptionCounter.IsEnd()) {
        // Both ends are the hidden position, so the counter's value stays off screen while the
        // caption is idle.
        m_CaptionCounter.Set(kCaptionHiddenX, kCaptionHiddenX, 0);
        m_CaptionState = kCaptionIdle;
      } else {
        m_CaptionCounter.Next();
      }
      break;
    default:
      break;
  }
}

// ---- drawing --------------------------------------------------------------------------------------------------

void CGameTalkScene::Draw() {
  CApp* app = GetMediator();
  GameLibrary::CTalkManager* talk = GetTalk();
  if (m_Leaving || app == nullptr) return;
  // Linear filtering is for this scene's scaled pictures; the last line of the method sets point
  // filtering again. The early return stands above this line, so the device is not left in the
  // linear state.
  GameBase::SetDeviceTextureFilter(WidgetLook::kLinearFilter, WidgetLook::kLinearFilter);
  // The talk's picture layers clear the whole target before they draw: only without them is it cleared here.
  if (talk == nullptr) {
    app->m_DrawFrame.Clear(kTalkSceneOpaqueBlack);
  } else if (m_PlayView) {
    talk->Draw();
  } else {
    // The pictures, the window's base, then the talk's own choices and the message, unless the window is hidden
    // or the talk was left alone under this frame's input block (yes held on a question).
    talk->GetCgImageManager()->Draw();
    talk->GetMessageManager()->GetWinTask().DrawSquare();
    if (talk->IsMessageLayerVisible() && !talk->IsInputBlocked()) {
      talk->GetSelectionManager()->Draw();
      talk->GetMessageManager()->Draw();
    }
  }
  const float s = _Scale();
  Base::Math::Matrix4x4 identity;
  Base::Math::MatrixIdentity(identity);
  // The caption lies off screen while idle.
  const float v = m_CaptionState == kCaptionIdle ? static_cast<float>(kCaptionHiddenX)
                                                 : static_cast<float>(m_CaptionCounter.GetValue());
  if (m_CaptionTexture.IsCreated()) m_CaptionTexture.DrawMatrixAt(LayoutPlacement(s, v, 0.0f, identity), 0.0f, 0.0f, kTalkSceneOpaqueWhite);
  // Both digit places are offsets from the caption's x, so the number slides with the picture.
  _DrawDay(m_Digits, m_DayNumber, s, v + kTensX, v + kUnitsX, kDigitY, identity);
  const int run = app != nullptr ? _IntB(IB_SKIP_AHEAD) : 0;
  if (run == 1) {
    _Shade(kRunShade);
    // A reference into the game record: drawing itself advances the indicator. The double
    // remainder brings any stored number into range, negative ones too: with ten frames, 13 gives
    // cell 3 and -3 gives cell 7.
    int& frame = _IntB(IB_SKIP_AHEAD_ANIM);
    const int cell = ((frame % kIndicatorFrames) + kIndicatorFrames) % kIndicatorFrames;
    if (m_OverlayCells.m_pTexture != nullptr)
      m_OverlayCells.DrawMatrix(LayoutPlacement(s, kIndicatorX, kIndicatorY, identity), 0.0f, 0.0f, kTalkSceneOpaqueWhite, cell, 0);
    frame = (cell + 1) % kIndicatorFrames;
  } else if (run == 2 && m_OverlayCells.m_pTexture != nullptr && m_Reveal.HasGrid()) {
    const SIZE cellSize = m_OverlayCells.GetCellSize();
    // Cells are numbered row by row. With ten columns, i = 23 is row 2, column 3, and at a cell
    // width of 64 its centre lies at x = 3 * 64 + 32 = 224. The fall value is added to y alone, so
    // cells drop straight down.
    for (int i = 0; i < kNotFoundColumns * kNotFoundRows; ++i) {
      const int row = i / kNotFoundColumns;
      const int column = i % kNotFoundColumns;
      // DrawMatrix places a cell by its centre.
      const float x = static_cast<float>(column * cellSize.cx) + static_cast<float>(cellSize.cx) / 2.0f;
      const float y = static_cast<float>(kNotFoundY + row * cellSize.cy + m_Reveal.GetCellValue(i)) +
                      static_cast<float>(cellSize.cy) / 2.0f;
      m_OverlayCells.DrawMatrix(LayoutPlacement(s, x, y, identity), 0.0f, 0.0f, kTalkSceneOpaqueWhite, column, row);
    }
  }
  if (m_pConfirmationWindow != nullptr) m_pConfirmationWindow->Draw();
  GameBase::SetDeviceTextureFilter(WidgetLook::kPointFilter, WidgetLook::kPointFilter);
}

void CGameTalkScene::DrawCapture() { _DrawTalkCapture(); }

// ---- the window-size change -----------------------------------------------------------------------------------

void CGameTalkScene::BeforeChangeWindow() {
  // The records are written while the scene is still whole. With the window pointer null, Update
  // returns at once and Draw skips the question until Load makes a new one.
  m_ChangeWindowRecords.Write(GetMediator(), m_pStory);
  delete m_pConfirmationWindow;
  m_pConfirmationWindow = nullptr;
}

void CGameTalkScene::AfterChangeWindow() {
  // Load initialises the talk manager again, so the saved records have to be read back after it;
  // in the other order the restored talk would be reset.
  Load();
  m_ChangeWindowRecords.ReadAndRestore(GetMediator(), m_pStory, m_PlayView ? GAME_MAIN_TALK_PLAY_VIEW : GAME_MAIN_TALK);
}

// ---- the skip-ahead run ---------------------------------------------------------------------------------------

void CGameTalkScene::StartSkipAhead() {
  CApp* app = GetMediator();
  if (app == nullptr || m_pStory == nullptr || app->m_pTalkManager == nullptr) return;
  // The record as it was comes back when the return state cannot be written.
  GameLibrary::CGameData before;
  // Taken before the run fields are written, so copying it back on failure also returns the run
  // number to its old value and no run begins.
  before.Copy(app->m_GameData);
  _IntB(IB_SKIP_AHEAD) = 1;
  _IntB(IB_SKIP_AHEAD_ANIM) = 0;
  _IntB(IB_SKIP_AHEAD_START) = static_cast<int>(timeGetTime());
  *app->m_GameData.m_pTalkData = app->m_pTalkManager->GetData();
  if (!app->SavePlayViewState()) {
    DebugPrintAlways("CGameTalkScene::StartSkipAhead() 保存できないため先送りを始めません");
    app->m_GameData.Copy(before);
    _Release({Button::kButtonNextSelection});
    return;
  }
  // The story owns the run's manager; a leftover one from an earlier run is freed here, and
  // deleting null does nothing.
  delete m_pStory->m_SkipAheadTalk;
  auto* run = new GameLibrary::CTalkManager(&app->m_Config, &app->m_TexturePool, &app->m_VirtualKey, &app->m_Mouse,
                                            m_PlayView, &app->m_GameData);
  run->SetMediator(&app->m_DrawFrame);
  // The run starts from the main talk's present data in a manager of its own, so it can play ahead
  // without moving the talk on screen.
  run->SetData(app->m_pTalkManager->GetData());
  m_pStory->m_SkipAheadTalk = run;
  // The run number is 1 by now, so this loads the loading picture that Draw animates.
  _LoadOverlay();
}

// ---- window messages ------------------------------------------------------------------------------------------

LRESULT CGameTalkScene::WinMsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  GameLibrary::CTalkManager* talk = GetTalk();
  if (talk == nullptr) return 0;
  // The minimised state is kept from WM_SIZE because a later WM_ACTIVATE does not carry it in the
  // part tested here. Other size messages leave it as it was.
  if (message == WM_SIZE) {
    if (wParam == SIZE_MINIMIZED) m_Minimized = true;
    else if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) m_Minimized = false;
  }
  const bool pause = (message == WM_SIZE && wParam == SIZE_MINIMIZED) ||
                     (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE);
  if (pause) {
    // Minimising a window can bring both a size and a deactivation message. The flag lets the
    // first one pause and the second pass, so one resume is enough.
    if (!m_SoundsPaused) {
      talk->GetSoundManager()->PauseAll();
      m_SoundsPaused = true;
    }
  } else if (message == WM_ACTIVATE && !m_Minimized && !IsIconic(hwnd)) {
    // Sound comes back on activation, not on the size message alone, and not while the window is
    // still an icon. The flag skips an activation that had no pause before it.
    if (m_SoundsPaused) {
      talk->GetSoundManager()->ResumeAll();
      m_SoundsPaused = false;
    }
  }
  return 0;
}
