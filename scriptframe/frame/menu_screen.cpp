/*
 * Runs what scripted menu screens have in common: one frame's input passes through the yes/no box,
 * the buttons and the actions that leave the screen. ReadInput takes a snapshot that the update
 * steps share, so they agree on one pointer position and one set of key pushes. IsBusy takes the
 * pointer away from box and buttons while their animations go on stepping. A push on title or quit
 * runs from MenuAction to Confirm, then either into the box, whose reply AnswerBox handles in a
 * later frame, or straight to leaving. Create has to run before Button is used.
 */
#include "scriptframe/frame/menu_screen.h"

#include "base/app/app_base.h"
#include "base/input/input.h"
#include "base/input/virtual_key.h"
#include "base/util/utility.h"
#include "graphics3d/device/draw_frame.h"
#include "graphics3d/quad/quad.h"
#include "talk/manager/talk_manager.h"
#include "talk/record/setting_index.h"

namespace VaduZiriZOV4er::GameFrameWithScript {

namespace {
constexpr int kDecideKey = 0;
constexpr int kCancelKey = 1;
}  // namespace

// Indexed by button id, so the order has to match kMenuSections: id 2 is kSceneCgView here and
// "#button_gotocgview" there. Ids 6 and 7 have a section but no entry here, which is why
// MenuAction tests against kMenuJumpCount first.
const int CMenuScreen::kMenuJumpKinds[kMenuJumpCount] = {kSceneSave,     kSceneLoad,      kSceneCgView,
                                                         kScenePlayView, kSceneSoundView, kSceneConfig};
const char* const CMenuScreen::kMenuSections[kMenuButtonCount] = {
    "#button_gotosave",      "#button_gotoload",   "#button_gotocgview", "#button_gotoplayview",
    "#button_gotosoundview", "#button_gotoconfig", "#button_gototitle",  "#button_gotoexit"};

// frame is dereferenced here and must not be null. The button slots start as null pointers and are
// filled by Create.
CMenuScreen::CMenuScreen(CGameFrameWithScript* frame, int buttonCount, int captionCount)
    : m_pFrame(frame), m_Buttons(static_cast<std::size_t>(buttonCount)),
      m_Captions(&frame->GetTexturePool(), captionCount) {}

CMenuScreen::~CMenuScreen() { Release(); }

// Starting with Release makes a second Create possible, but it also empties m_Objects, so a screen
// has to add its decorations after this call.
void CMenuScreen::Create(const std::string& boxFile) {
  Release();
  const GameLibrary::CConfigData& config = m_pFrame->GetConfig();
  m_pBox = std::make_unique<CGameScript_MessageBoxTask>(&m_pFrame->GetTexturePool(), config.GetScreenWidth(),
                                                        config.GetScreenHeight(), boxFile);
  for (auto& button : m_Buttons) button = std::make_unique<CGameScript_ButtonSpriteTask>(&m_pFrame->GetTexturePool());
}

void CMenuScreen::Release() {
  m_pBox.reset();
  m_Objects.clear();
  for (auto& button : m_Buttons) button.reset();
  m_Captions.Release();
}

// A missing key object leaves the three flags false, and a missing or invalid mouse leaves the
// position at (-1, -1).
CMenuScreen::Input CMenuScreen::ReadInput() const {
  Input input;
  if (Base::Input::CVirtualKey* keys = m_pFrame->GetVirtualKey()) {
    input.click = keys->IsPushDown(kDecideKey);
    input.press = keys->IsPress(kDecideKey);
    input.cancel = keys->IsPushDown(kCancelKey);
  }
  Base::Input::IMouse* mouse = m_pFrame->GetMouse();
  if (mouse != nullptr && mouse->IsValid()) mouse->GetPos(&input.pos);
  return input;
}

bool CMenuScreen::IsBusy() const { return m_pFrame->IsTransition() || m_Exiting || m_Held; }

void CMenuScreen::UpdateBox(const Input& input) {
  if (m_pBox) {
    if (IsBusy()) {
      m_pBox->SetPointer(false, CGameScript_MessageBoxTask::kNowhere, CGameScript_MessageBoxTask::kNowhere);
    } else {
      m_pBox->SetPointer(input.click, input.pos.x, input.pos.y);
    }
    // Update runs even while busy, so a slide already under way still reaches its end.
    m_pBox->Update();
  }
  if (!m_Exiting) return;
  m_Fade.Next();
  // m_ExitAsked keeps Exit from being called again in the frames that follow, since the fade stays
  // at its end.
  if (m_Fade.IsEnd() && !m_ExitAsked) {
    m_ExitAsked = true;
    if (Base::AppFrame::IAppBase* app = m_pFrame->GetApplication()) app->Exit();
  }
}

void CMenuScreen::UpdateObjectsAndCaptions() {
  for (auto& object : m_Objects) object->Update();
  m_Captions.Update();
}

void CMenuScreen::_CloseBox() {
  if (m_pBox) m_pBox->Hide();
  // A screen may be built with fewer than eight buttons: with seven, id 6 is pushed up and id 7 is
  // skipped.
  for (int id : {kTitleButton, kExitButton}) {
    if (id < GetButtonCount() && m_Buttons[static_cast<std::size_t>(id)]) Button(id).PushUp();
  }
}

bool CMenuScreen::CancelKey(const Input& input) {
  // IsOpen is already true during the opening slide, so IsFading is tested first; otherwise a
  // cancel in mid-slide would close the box.
  if (!input.cancel || IsBusy() || (m_pBox && m_pBox->IsFading())) return false;
  m_pFrame->PlaySystemSound(kCancelSound);
  if (m_pBox && m_pBox->IsOpen()) {
    _CloseBox();
  } else {
    m_pFrame->ReturnScene(kJumpTransition, kJumpFrames);
    _Left();
  }
  return true;
}

// hovering is only ever set to true here, so the caller has to clear it before the call, and it
// must not be null.
void CMenuScreen::UpdateButtons(const Input& input, bool* hovering, int silentFirst, int silentLast) {
  // Worked out once before the loop, so all buttons of this frame are treated by the same answer.
  const bool offered = !IsBusy() && !IsBoxBusy();
  bool held = false;  // an earlier button holds the pointer
  for (int id = 0; id < GetButtonCount(); ++id) {
    CGameScript_ButtonSpriteTask* button = m_Buttons[static_cast<std::size_t>(id)].get();
    if (button == nullptr) continue;
    if (offered && !held) {
      button->UpdateInput(input.click, input.pos.x, input.pos.y);
    } else {
      button->UpdateInput(false, -1, -1);
    }
    // The first button under the pointer keeps it: if ids 3 and 5 overlap there, 5 is fed (-1,
    // -1). The test uses the real position even when nothing is offered.
    if (button->HasButton() && Base::IsPointInRect(button->GetIntersectRect(), input.pos)) {
      held = true;
      const bool radioDown = (button->GetKind() == 0 || button->GetKind() == 3) && button->IsPush();
      if (!radioDown) *hovering = true;
    }
    button->Update();
    // The default range -1 to -1 matches no id. A silent button loses its sounds but still shows
    // its caption.
    const bool silent = id >= silentFirst && id <= silentLast;
    if (button->IsIntersectMouseFirst()) {
      if (!silent) m_pFrame->PlaySystemSound(kPointerSound);
      m_Captions.Show(id);
    }
    if (button->IsPushDown() && !silent) m_pFrame->PlaySystemSound(kDecideSound);
  }
}

void CMenuScreen::AnswerBox() {
  if (!m_pBox) return;
  if (m_pBox->IsButtonPointedFirst(0) || m_pBox->IsButtonPointedFirst(1)) m_pFrame->PlaySystemSound(kPointerSound);
  if (m_pBox->IsButtonPushDown(0)) {
    m_pFrame->PlaySystemSound(kDecideSound);
    // The third kind, kKindMoreSave, gets the sound but no action here.
    if (m_pBox->GetKind() == CGameScript_MessageBoxTask::kKindExit) {
      StartExitFade();
    } else if (m_pBox->GetKind() == CGameScript_MessageBoxTask::kKindGoToTitle) {
      _JumpTitle();
    }
  }
  if (m_pBox->IsButtonPushDown(1)) {
    m_pFrame->PlaySystemSound(kDecideSound);
    _CloseBox();
  }
}

void CMenuScreen::Confirm(int kind) {
  const bool ask = m_pFrame->GetConfig().GetSetting(GameLibrary::Setting::kConfirm) != 0;
  // Open is tried last, so no picture is taken when confirmations are off. It leaves the box
  // closed, hence the separate Show.
  if (ask && m_pBox && m_pBox->Open(kind)) {
    m_pBox->Show();
  } else if (kind == CGameScript_MessageBoxTask::kKindExit) {
    StartExitFade();
  } else {
    _JumpTitle();
  }
}

void CMenuScreen::_JumpTitle() {
  m_pFrame->JumpTitle();
  _Left();
}

void CMenuScreen::MenuAction(int id) {
  // The range tests come before Button(id), which indexes without checking.
  if (id < 0 || id >= kMenuButtonCount || id >= GetButtonCount() || !Button(id).IsPushDown()) return;
  if (id < kMenuJumpCount) {
    m_pFrame->JumpKindScene(kMenuJumpKinds[id], kJumpTransition, kJumpFrames);
    _Left();
  } else {
    Confirm(id == kTitleButton ? CGameScript_MessageBoxTask::kKindGoToTitle : CGameScript_MessageBoxTask::kKindExit);
  }
}

void CMenuScreen::StartExitFade() {
  m_Fade.Set(0, 255, kExitFadeFrames);
  m_Exiting = true;
  // There are two talk managers, one for normal play and one for the play view, and either may be
  // absent.
  for (bool playView : {false, true}) {
    if (GameLibrary::CTalkManager* talk = m_pFrame->GetTalkManager(playView)) talk->FadeOutSounds(kSoundFadeMs);
  }
  _Left();
}

void CMenuScreen::DrawObjects() {
  for (auto& object : m_Objects) object->Draw();
}

void CMenuScreen::DrawButtons() {
  for (auto& button : m_Buttons) {
    if (button) button->Draw();
  }
}

void CMenuScreen::DrawExitFade() {
  auto* drawFrame = m_pFrame->GetDrawFrame();
  if (!m_Exiting || drawFrame == nullptr) return;
  const GameLibrary::CConfigData& config = m_pFrame->GetConfig();
  // The fade value becomes the alpha byte over black: 128 gives 0x80000000. The cast comes before
  // the shift because 255 << 24 does not fit a signed int.
  const std::uint32_t colour = static_cast<std::uint32_t>(m_Fade.GetValue()) << 24;
  Base::Graphics::Graphics3D::DrawColorRect(drawFrame->GetDevice(), colour, 0.0f, 0.0f,
                                            static_cast<float>(config.GetScreenWidth()),
                                            static_cast<float>(config.GetScreenHeight()));
}

}  // namespace VaduZiriZOV4er::GameFrameWithScript
