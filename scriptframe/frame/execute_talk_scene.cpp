/*
 * Runs a talk script as a scene of the frame, working on whichever of the two talk managers
 * m_PlayView selects. Each Update serves the message box and the quit fade first, then hands input
 * to the talk, and last turns right clicks, box answers and window buttons into screens, modes,
 * the way to the title or the exit. Initialize creates the box, and without it Update does
 * nothing. When the script ends, the scene returns to its caller.
 */
#include "scriptframe/frame/execute_talk_scene.h"

#include "base/app/app_base.h"
#include "base/input/input.h"
#include "base/input/virtual_key.h"
#include "graphics3d/device/draw_frame.h"
#include "graphics3d/quad/quad.h"
#include "talk/manager/talk_input.h"
#include "talk/manager/talk_manager.h"
#include "talk/message/message_manager.h"
#include "talk/record/setting_index.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

namespace {

using GameLibrary::CTalkManager;
constexpr std::uint32_t kExecuteTalkSceneOpaqueBlack = 0xFF000000u;
constexpr int kNoSound = -1;

// What a reaction does besides its sound and voice cut; _ReactToButtons carries it out. kNone
// leaves it at those two.
enum class Act { kNone, kScreen, kAutoOn, kAutoOff, kSkipOn, kSkipOff, kHide, kHold, kTitle, kQuit, kBacklog,
                 kReplay, kGroup1, kGroup0 };

// One reaction to a window button switched on (or off) by a click.
struct Reaction {
  int id;
  // True reacts to the button being switched on, false to its being switched off. Toggles such as
  // skip and auto have one row for each.
  bool on;
  int sound;
  // Silences running voices before the act is carried out.
  bool cutVoice;
  Act act;
  int kind;  // the screen kScreen opens
};

// In the order they are looked at each frame.
constexpr Reaction kReactions[] = {
    {CExecuteTalkScene::kButtonGroup1, true, CExecuteTalkScene::kDecideSound, true, Act::kGroup1, 0},
    {CExecuteTalkScene::kButtonGroup0, true, CExecuteTalkScene::kDecideSound, true, Act::kGroup0, 0},
    {CTalkManager::kButtonSave, true, CExecuteTalkScene::kDecideSound, true, Act::kScreen, kSceneSave},
    {CTalkManager::kButtonLoad, true, CExecuteTalkScene::kDecideSound, true, Act::kScreen, kSceneLoad},
    {CTalkManager::kButtonBackSelection, true, CExecuteTalkScene::kDecideSound, true, Act::kNone, 0},
    {CTalkManager::kButtonSkip, true, CExecuteTalkScene::kDecideSound, false, Act::kSkipOn, 0},
    {CTalkManager::kButtonSkip, false, CExecuteTalkScene::kCancelSound, false, Act::kSkipOff, 0},
    {CTalkManager::kButtonAuto, true, CExecuteTalkScene::kDecideSound, false, Act::kAutoOn, 0},
    {CTalkManager::kButtonAuto, false, CExecuteTalkScene::kCancelSound, false, Act::kAutoOff, 0},
    {CTalkManager::kButtonHideWin, true, CExecuteTalkScene::kDecideSound, false, Act::kHide, 0},
    {CTalkManager::kButtonHideWin, false, kNoSound, false, Act::kHold, 0},
    {CTalkManager::kButtonConfig, true, CExecuteTalkScene::kDecideSound, true, Act::kScreen, kSceneConfig},
    {CTalkManager::kButtonTitle, true, CExecuteTalkScene::kDecideSound, false, Act::kTitle, 0},
    {CTalkManager::kButtonExit, true, CExecuteTalkScene::kDecideSound, false, Act::kQuit, 0},
    {CTalkManager::kButtonLogMode, true, CExecuteTalkScene::kDecideSound, true, Act::kBacklog, 0},
    {CTalkManager::kButtonVoice, true, kNoSound, true, Act::kReplay, 0},
};

// The screens a right click opens, by the settings' cancel action (others do nothing here).
int RightClickScreen(int action) {
  switch (action) {
    case 1: return kSceneConfig;
    case 3: return kSceneSave;
    case 4: return kSceneLoad;
    default: return -1;
  }
}

}  // namespace

CExecuteTalkScene::~CExecuteTalkScene() = default;

// The manager is looked up anew on every call and may be null, so callers test the result.
CTalkManager* CExecuteTalkScene::_Talk() const { return GetMediator()->GetTalkManager(m_PlayView); }

// Reaches the selected manager and the other one alike, for things that concern both, such as
// fading sounds or a device reset. A missing one is passed over.
template <typename Fn>
void CExecuteTalkScene::_ForBothTalks(Fn fn) {
  for (bool playView : {false, true}) {
    if (CTalkManager* talk = GetMediator()->GetTalkManager(playView)) fn(*talk);
  }
}

void CExecuteTalkScene::Initialize() {
  CGameFrameWithScript* frame = GetMediator();
  frame->AddConfigNotify(this);
  frame->UpdatePhaseWindow();
  GameLibrary::CConfigData& config = frame->GetConfig();
  // The box also serves as the mark of an initialized scene: Update returns at once while it is
  // null, as it is again after Finalize.
  m_pBox = std::make_unique<CGameScript_MessageBoxTask>(&frame->GetTexturePool(), config.GetScreenWidth(),
                                                        config.GetScreenHeight());
  // The scene begins with button group 0; the two group buttons of the window switch between 0 and
  // 1 later.
  if (CTalkManager* talk = _Talk()) talk->SetMsgWinButtonGroup(0);
}

void CExecuteTalkScene::Finalize() {
  m_pBox.reset();
  GetMediator()->RemoveConfigNotify(this);
}

void CExecuteTalkScene::_CutVoice() {
  if (CTalkManager* talk = _Talk()) {
    talk->CutVoice();
    talk->StopMultiVoice();
  }
}

// These two buttons stay switched on after the click that asked for the title or the exit.
// Switching them off lets the next click count as switching on again.
void CExecuteTalkScene::_SwitchOffTitleAndQuit() {
  if (CTalkManager* talk = _Talk()) {
    talk->TurnOffMsgWinButton(CTalkManager::kButtonTitle);
    talk->TurnOffMsgWinButton(CTalkManager::kButtonExit);
  }
}

void CExecuteTalkScene::GoToTitle() {
  GetMediator()->JumpTitle();
  _SwitchOffTitleAndQuit();
}

void CExecuteTalkScene::Quit() {
  // Runs from 0 to 255, which Draw uses as the opacity of the black over the screen.
  m_Fade.Set(0, 255, kQuitFadeFrames);
  // From now on Update counts as busy: the talk gets no input, and the application is asked to
  // exit only when the fade has ended.
  m_Exiting = true;
  _ForBothTalks([](CTalkManager& talk) { talk.FadeOutSounds(kSoundFadeMs); });
  _SwitchOffTitleAndQuit();
}

void CExecuteTalkScene::_Confirm(int kind) {
  // With the confirm setting at 0 no box is opened, and the exit or the title follows at once.
  const bool ask = GetMediator()->GetConfig().GetSetting(GameLibrary::Setting::kConfirm) != 0;
  // A box that cannot be opened (no layout or picture) would block the talk with nothing to answer: act.
  if (ask && m_pBox && m_pBox->Open(kind)) {
    m_pBox->Show();
    return;
  }
  if (kind == CGameScript_MessageBoxTask::kKindExit) {
    Quit();
  } else {
    GoToTitle();
  }
}

void CExecuteTalkScene::Update() {
  // Everything below uses the box without testing it again.
  if (!m_pBox) return;  // not initialized (or finalized)
  CGameFrameWithScript* frame = GetMediator();
  Base::Input::CVirtualKey* keys = frame->GetVirtualKey();
  Base::Input::IMouse* mouse = frame->GetMouse();
  // A scene transition and the running quit fade both block input, while the box, the fade and the
  // talk still move on.
  const bool busy = frame->IsTransition() || m_Exiting;
  const bool click = keys != nullptr && keys->IsPushDown(GameLibrary::kTalkKeyDecide);
  const bool cancel = keys != nullptr && keys->IsPushDown(GameLibrary::kTalkKeyCancel);
  // Without a valid mouse the pointer stays at -1, -1, outside the screen.
  POINT pointer{-1, -1};
  if (mouse != nullptr && mouse->IsValid()) mouse->GetPos(&pointer);

  // 1. The box's pointer.
  if (busy) {
    m_pBox->SetPointer(false, GameLibrary::kTalkBlockedPointer, GameLibrary::kTalkBlockedPointer);
  } else {
    m_pBox->SetPointer(click, pointer.x, pointer.y);
  }
  m_pBox->Update();
  // 2. The quit fade.
  if (m_Exiting) {
    m_Fade.Next();
    if (m_Fade.IsEnd() && !m_ExitAsked) {
      // Set even when there is no application to ask, so the request is made at most once,
      // although the fade stays at its end in later frames.
      m_ExitAsked = true;
      if (Base::AppFrame::IAppBase* app = frame->GetApplication()) app->Exit();
    }
  }
  // 3. The cancel key closes a standing box.
  if (cancel && !busy && m_pBox->IsOpen() && !m_pBox->IsFading()) {
    frame->PlaySystemSound(kCancelSound);
    m_pBox->Hide();
    // Closing by key needs the same clean-up as answering no; otherwise the title or exit button
    // would stay switched on.
    _SwitchOffTitleAndQuit();
  }
  CTalkManager* talk = _Talk();
  // Placed after the box and the fade, so that quitting still completes without a talk manager.
  if (talk == nullptr) return;
  // 4. The talk's input, none while busy or while the box is up.
  const bool used = GameLibrary::HandTalkInput(*talk, mouse, keys, busy || _BoxBusy());
  // 5.
  talk->Update();
  talk->UpdateMsgWinButtons();
  // 6. A right click the talk left over opens the screen the settings name.
  if (!used && !busy && !_BoxBusy() && cancel && talk->GetMessageManager()->IsWindowActive()) {
    // An action of 3 opens the save screen, while 2 gives -1 and the click does nothing.
    const int screen = RightClickScreen(frame->GetConfig().GetSetting(GameLibrary::Setting::kCancelAction));
    if (screen >= 0) {
      _CutVoice();
      frame->CallKindScene(screen, kScreenTransition, kScreenFrames);
    }
  }
  // 7. The box's buttons: 0 yes, 1 no.
  if (m_pBox->IsButtonPointedFirst(0) || m_pBox->IsButtonPointedFirst(1)) frame->PlaySystemSound(kPointerSound);
  // One box serves both questions, so its kind tells which one was answered with yes.
  if (m_pBox->IsButtonPushDown(0)) {
    frame->PlaySystemSound(kDecideSound);
    if (m_pBox->GetKind() == CGameScript_MessageBoxTask::kKindExit) {
      Quit();
    } else if (m_pBox->GetKind() == CGameScript_MessageBoxTask::kKindGoToTitle) {
      GoToTitle();
    }
  }
  if (m_pBox->IsButtonPushDown(1)) {
    frame->PlaySystemSound(kDecideSound);
    m_pBox->Hide();
    _SwitchOffTitleAndQuit();
  }
  // 8. The window's buttons.
  _ReactToButtons();
  // 9. The script has ended: back to the caller, once.
  if (talk->IsScriptEnded() && !frame->IsTransition() && !m_Returned) {
    frame->ReturnScene(0, 0);
    // The script still counts as ended in the following frames; this flag keeps the scene from
    // returning a second time.
    m_Returned = true;
  }
}

void CExecuteTalkScene::_ReactToButtons() {
  CGameFrameWithScript* frame = GetMediator();
  // Used without a null test: Update calls this only after it has found the manager present.
  CTalkManager& talk = *_Talk();
  for (int id = 0; id < kButtonIdCount; ++id) {
    if (talk.IsMsgWinButtonPointedFirst(id)) frame->PlaySystemSound(kPointerSound);
  }
  // The rows do not exclude each other. The whole table is gone through each frame, and buttons
  // that changed together are handled in table order.
  for (const Reaction& r : kReactions) {
    if (!(r.on ? talk.IsMsgWinButtonTurnedOn(r.id) : talk.IsMsgWinButtonTurnedOff(r.id))) continue;
    if (r.sound != kNoSound) frame->PlaySystemSound(r.sound);
    // Has to come before the act: for the voice button the old voice is cut first and then
    // replayed, and the other way round the replay would be silenced.
    if (r.cutVoice) _CutVoice();
    switch (r.act) {
      case Act::kNone: break;
      case Act::kScreen: frame->CallKindScene(r.kind, kScreenTransition, kScreenFrames); break;
      case Act::kAutoOn: talk.SetAutoMode(true); break;
      case Act::kAutoOff: talk.SetAutoMode(false); break;
      case Act::kSkipOn: talk.SetSkipMode(true); break;
      case Act::kSkipOff: talk.SetSkipMode(false); break;
      case Act::kHide: talk.SetMessageLayerVisible(false); break;
      case Act::kHold:
        // The hold is set first and then given up again if the window is shown, so the second call
        // must follow the first.
        talk.GetTalkData().WaitHold = true;
        talk.ReleaseHoldIfWindowShown();
        break;
      case Act::kTitle: _Confirm(CGameScript_MessageBoxTask::kKindGoToTitle); break;
      case Act::kQuit: _Confirm(CGameScript_MessageBoxTask::kKindExit); break;
      case Act::kBacklog: talk.OpenBacklog(); break;
      case Act::kReplay: talk.ReplayVoice(); break;
      case Act::kGroup1: talk.SetMsgWinButtonGroup(1); break;
      case Act::kGroup0: talk.SetMsgWinButtonGroup(0); break;
    }
  }
}

void CExecuteTalkScene::Draw() {
  CGameFrameWithScript* frame = GetMediator();
  auto* drawFrame = frame->GetDrawFrame();
  if (drawFrame != nullptr) drawFrame->Clear(kExecuteTalkSceneOpaqueBlack);
  if (CTalkManager* talk = _Talk()) talk->Draw();
  if (m_pBox) m_pBox->Draw();
  // Drawn last, so the fade covers the box as well as the talk.
  if (m_Exiting && drawFrame != nullptr) {
    const GameLibrary::CConfigData& config = frame->GetConfig();
    // The fade value goes into the top byte as alpha and the colour bytes stay 0: a value of 128
    // gives 0x80000000, half-transparent black.
    const std::uint32_t colour = static_cast<std::uint32_t>(m_Fade.GetValue()) << 24;
    Base::Graphics::Graphics3D::DrawColorRect(drawFrame->GetDevice(), colour, 0.0f, 0.0f,
                                              static_cast<float>(config.GetScreenWidth()),
                                              static_cast<float>(config.GetScreenHeight()));
  }
}

// Draws the talk over black without the message box or the quit fade, so neither gets into the
// captured picture.
void CExecuteTalkScene::DrawCapture() {
  if (auto* drawFrame = GetMediator()->GetDrawFrame()) drawFrame->Clear(kExecuteTalkSceneOpaqueBlack);
  if (CTalkManager* talk = _Talk()) talk->DrawCapture();
}

void CExecuteTalkScene::OnResetDevice() {
  if (m_pBox) m_pBox->OnResetDevice();
  // Both managers are told, not just the one being shown, and the same goes for Suspend and
  // Resume.
  _ForBothTalks([](CTalkManager& talk) { talk.OnResetDevice(); });
}

void CExecuteTalkScene::Suspend() {
  if (m_pBox) m_pBox->Suspend();
  _ForBothTalks([](CTalkManager& talk) { talk.Suspend(); });
}

void CExecuteTalkScene::Resume() {
  if (m_pBox) m_pBox->Resume();
  _ForBothTalks([](CTalkManager& talk) { talk.Resume(); });
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
