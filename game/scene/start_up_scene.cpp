/*
 * Lets the player pick one of six window sizes, applies it and keeps it only after a question is
 * answered with yes. Update drives m_State: a push on OK moves it from kChoosing to kApplied, a
 * yes to kAccepted, and the end of the question's fade to kLeaving and the jump to the logo; no or
 * cancel leads back to kChoosing. Applying a size can set off a window change in the middle of
 * this, which frees the question, buttons and pictures and loads them again, while m_State and
 * m_Selection live on and carry the scene across.
 */
#include "game/scene/start_up_scene.h"

#include "base/math/matrix.h"
#include "game/app/app.h"
#include "game/scene/logo_scene.h"
#include "game/widget/widget_picture.h"
#include "talk/record/setting_index.h"

#include <algorithm>
#include <cmath>

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::GameBase::CButton;
using VaduZiriZOV4er::GameBase::ITask;
using VaduZiriZOV4er::GameBase::SetDeviceTextureFilter;
using namespace WidgetLook;

namespace {
constexpr const char* kStartUpSceneOwner = "CStartUpScene";
constexpr int kSizeQuestion = 0;
constexpr int kStartUpSceneLayoutWidth = 800, kStartUpSceneLayoutHeight = 600;
constexpr int kPulseLow = 100, kPulseHigh = 200, kPulseFrames = 30;
constexpr int kPreviewFadeStep = 10;
// In the 1280-wide layout, scaled with the window: at 800 pixels the scale is 0.625 and the panel
// starts at row 450.
constexpr int kPanelY = 720;

// A sheet that cannot be loaded becomes a clear one of the sample's size, so that its buttons still take the
// pointer (a damaged install can still choose a size and go on).
void LoadSheet(VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti& sheet, const char* file, int width,
               int height) {
  if (LoadWidgetPicture(sheet, file, kStartUpSceneOwner)) return;
  constexpr int kFormat = 21, kPool = 1;
  if (sheet.Create(width, height, kFormat, kPool, false)) sheet.Fill(0);
}

// Every button's common set-up at its unscaled place, its hit rectangle the picture's.
void SetUpButton(CButton& button, int x, int y, bool autoPushUp, bool enablePushUp) {
  button.SetAutoPushUp(autoPushUp);
  button.SetEnablePushDown(true);
  button.SetEnablePushUp(enablePushUp);
  button.SetPos(x, y);
  // The cell size comes from the button, so Create must have run first. The size button with i = 4
  // sits at 278 + 107 = 385, 361 + 48 = 409, and with a 100 x 40 cell takes the pointer up to 485,
  // 449.
  const SIZE cell = button.GetSize();
  button.SetIntersectRect(x, y, x + cell.cx, y + cell.cy);
}
}  // namespace

CStartUpScene::CStartUpScene(CApp* app) : IGameTask(app), m_Widgets(app), m_Menu(app) {}

CStartUpScene::~CStartUpScene() {
  m_WindowChange.Remove();
  m_pConfirmation.reset();
}

void CStartUpScene::SetHosts(IWidgetHost* widgets, IMenuHost* menu) {
  m_Widgets.Set(widgets);
  m_Menu.Set(menu);
}

void CStartUpScene::Initialize() {
  if (m_Widgets.Given() == nullptr) m_WindowChange.Add(this);
  Load();
  // State and selection are reset here and not in Load, because Load also runs after a window
  // change, where both must survive. RefreshButtons then turns the -1 into a disabled OK button.
  m_State = kChoosing;
  m_Selection = -1;
  RefreshButtons();
}

// Builds everything the window change throws away: the question, pictures, buttons and managers.
// It must leave m_State and m_Selection alone, and the caller runs RefreshButtons afterwards to
// show the selection on the new buttons.
void CStartUpScene::Load() {
  IWidgetHost* widgets = _Widgets();
  IMenuHost* menu = _Menu();
  // 1. The question whether to keep the new size, over a lightly dimmed screen.
  m_pConfirmation = std::make_unique<CConfirmationWindow>(GetMediator());
  m_pConfirmation->SetHost(widgets);
  m_pConfirmation->SetDimAlpha(kQuestionDim);
  // 2. The pictures.
  LoadWidgetPicture(m_Chooser, "obj\\a000_000.bmp", kStartUpSceneOwner);
  LoadSheet(m_SizeSheet, "obj\\a001_000.bmp", 600, 200);
  LoadSheet(m_OkSheet, "obj\\a001_001.bmp", 100, 200);
  LoadSheet(m_CheckSheet, "obj\\a001_002.bmp", 240, 140);
  m_SizeManager.SetHost(widgets);
  m_OkManager.SetHost(widgets);
  m_CheckManager.SetHost(widgets);
  m_SizeManager.Clear();
  m_OkManager.Clear();
  m_CheckManager.Clear();
  // 3. The size buttons: column i of the sheet, looks by row.
  for (int i = 0; i < kSizeCount; ++i) {
    CButton& button = m_SizeButtons[i];
    button.Create(LoadedOrNull(m_SizeSheet), kSizeCount, kLookRows, i, 0, i, 1, i, 2, i, 3, i, 4);
    // Three to a row: i % 3 gives the column and i / 3 the row. With both flags off a pushed size
    // stays down until RefreshButtons raises it.
    SetUpButton(button, kSizeX + kSizeStepX * (i % 3), kSizeY + kSizeStepY * (i / 3), false, false);
    m_SizeManager.Add(&button, nullptr);
  }
  // 4. OK springs back up; 5. the check button toggles.
  m_OkButton.Create(LoadedOrNull(m_OkSheet), 1, kLookRows, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
  SetUpButton(m_OkButton, kOkX, kOkY, true, false);
  m_OkManager.Add(&m_OkButton, nullptr);
  m_CheckButton.Create(LoadedOrNull(m_CheckSheet), 1, kLookRows, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
  SetUpButton(m_CheckButton, kCheckX, kCheckY, false, true);
  m_CheckManager.Add(&m_CheckButton, nullptr);
  // 6. Behind the question.
  LoadWidgetPicture(m_Backdrop, "obj\\b000_000.bmp", kStartUpSceneOwner);
  LoadWidgetPicture(m_Panel, "obj\\o000_000.bmp", kStartUpSceneOwner);
  // 7. The sizes that do not fit the desktop.
  for (int i = 0; i < kSizeCount; ++i) {
    if (menu->GetGlobal(CApp::GI_WINDOW_TOO_LARGE_BASE + i) != 0) m_SizeButtons[i].Disable();
  }
  // 8. The check button shows settings entry 16.
  if (widgets->GetSetting(Setting::kSafeDisplay) != 0) m_CheckButton.PushDown();
  else m_CheckButton.PushUp();
  // 9, 10.
  for (CButtonManager* manager : {&m_SizeManager, &m_OkManager, &m_CheckManager})
    manager->m_State = CButtonManager::kActive;
  m_Preview.Load(kStartUpSceneLayoutWidth, kStartUpSceneLayoutHeight);
  m_Pulse.Set(kPulseLow, kPulseLow, 0);
}

void CStartUpScene::RefreshButtons() {
  for (int i = 0; i < kSizeCount; ++i) {
    CButton& button = m_SizeButtons[i];
    // PushUp also brings a disabled button back, as it does for OK below, so a size too large for
    // the desktop must be skipped.
    if (button.IsDisable()) continue;
    if (i == m_Selection) button.PushDown();
    else button.PushUp();
  }
  if (m_Selection < 0) m_OkButton.Disable();
  else m_OkButton.PushUp();
}

void CStartUpScene::_ApplySize(const SizeEntry& size) {
  IWidgetHost* widgets = _Widgets();
  widgets->SetSetting(Setting::kWindowType2, size.windowType);
  widgets->SetSetting(Setting::kAltMessageLayout, size.fourThree);
  widgets->SetSetting(Setting::kWidthClass, size.sizeIndex);
  _Menu()->RequestWindowType(size.windowType);
  // In a window: a full screen left over from before is left at once.
  const bool wasFullScreen = widgets->GetSetting(Setting::kScreenMode) != 0;
  // The old value has to be read before this write; ApplyConfig is then needed only if the screen
  // really was full.
  widgets->SetSetting(Setting::kScreenMode, 0);
  if (wasFullScreen) widgets->ApplyConfig();
}

void CStartUpScene::_Decline() {
  m_pConfirmation->Close();
  // The last entry, {12, 1, 2}, is the 800 x 600 window. m_Selection is not changed, so the
  // declined size still shows as chosen.
  _ApplySize(kSizes[kSizeCount - 1]);
  m_State = kChoosing;
}

void CStartUpScene::_RouteInput() {
  IWidgetHost* widgets = _Widgets();
  // Only the choosing screen takes the pointer, and not while the question is up.
  const bool live = !widgets->IsSceneChanging() && m_State == kChoosing &&
                    m_pConfirmation->m_State == CConfirmationWindow::kClosed;
  const bool decide = widgets->IsKeyPushDown(CApp::kKeyDecide);
  const POINT p = widgets->GetPointer();
  for (CButtonManager* manager : {&m_SizeManager, &m_OkManager, &m_CheckManager}) {
    if (live) manager->SetPointer(decide, p.x, p.y);
    else manager->SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
    manager->Update();
  }
}

void CStartUpScene::_StepChoosing() {
  IWidgetHost* widgets = _Widgets();
  IMenuHost* menu = _Menu();
  for (int i = 0; i < kSizeCount; ++i) {
    CButton& button = m_SizeButtons[i];
    if (button.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
    if (!button.IsPushDown()) continue;
    widgets->PlaySound(IWidgetHost::kDecideSound);
    m_Pulse.Set(kPulseLow, kPulseHigh, kPulseFrames);
    m_Selection = i;
    menu->SetGlobal(CApp::GI_LAST_SIZE_CLICKED, i);
    RefreshButtons();
  }
  m_Pulse.Next();
  if (m_Pulse.IsEnd()) m_Pulse.Set(kPulseLow, kPulseLow, 0);
  if (m_OkButton.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
  if (m_OkButton.IsPushDown()) {
    widgets->PlaySound(IWidgetHost::kDecideSound);
    if (m_Selection >= 0 && m_Selection < kSizeCount) {
      _ApplySize(kSizes[m_Selection]);
      // The question waits for the next Update, since the caller's test for kApplied is the else
      // branch of the step that runs now.
      m_State = kApplied;
    }
  }
  if (m_CheckButton.IsIntersectMouseFirst()) widgets->PlaySound(IWidgetHost::kCursorSound);
  if (m_CheckButton.IsPushDown()) {
    widgets->PlaySound(IWidgetHost::kDecideSound);
    widgets->SetSetting(Setting::kSafeDisplay, 1);
  } else if (m_CheckButton.IsPushUp()) {
    widgets->PlaySound(IWidgetHost::kCancelSound);
    widgets->SetSetting(Setting::kSafeDisplay, 0);
  }
}

// The order matters: the question is updated and its answer handled first, then the buttons get
// the pointer, and only then does the state step. An answer returns at once, so the click that
// gives it cannot also reach a button.
void CStartUpScene::Update() {
  if (!m_pConfirmation) return;  // between the two halves of a window change
  IWidgetHost* widgets = _Widgets();
  if (widgets->IsSceneChanging()) return;
  // The program tests' hook: the player keeps the 800 x 600 window the chooser starts in.
  if (CLogoScene::AreStartScenesSkipped() && m_State == kChoosing) {
    // This takes the last size as if it had been clicked; kLeaving then reaches the jump below in
    // this same Update, with no question asked.
    m_Selection = kSizeCount - 1;
    _Menu()->SetGlobal(CApp::GI_LAST_SIZE_CLICKED, m_Selection);
    _ApplySize(kSizes[m_Selection]);
    m_State = kLeaving;
  }
  const bool decide = widgets->IsKeyPushDown(CApp::kKeyDecide);
  const bool cancel = widgets->IsKeyPushDown(CApp::kKeyCancel);
  // 1. The question's input.
  const POINT p = widgets->GetPointer();
  m_pConfirmation->SetPointer(decide, p.x, p.y);
  m_pConfirmation->Update();
  // 2. The question answered.
  if (m_pConfirmation->m_State == CConfirmationWindow::kOpen) {
    if (m_pConfirmation->m_Answer == CConfirmationWindow::kYes) {
      m_pConfirmation->Close();
      m_State = kAccepted;
      return;
    }
    if (m_pConfirmation->m_Answer == CConfirmationWindow::kNo) {
      _Decline();
      return;
    }
    // Cancel counts as a no.
    if (cancel) {
      widgets->PlaySound(IWidgetHost::kCancelSound);
      _Decline();
      return;
    }
  }
  // 3. The buttons.
  _RouteInput();
  // 4. By state.
  if (m_State == kChoosing) _StepChoosing();
  else if (m_State == kApplied) m_pConfirmation->Open(kSizeQuestion);
  // kAccepted holds the scene back until the question has closed and faded, so that it does not
  // vanish in mid-fade.
  if (m_State == kAccepted && m_pConfirmation->m_State == CConfirmationWindow::kClosed &&
      !m_pConfirmation->IsFading())
    m_State = kLeaving;
  if (m_State == kLeaving) {
    widgets->JumpScene(SCENE_LOGO, 0, 0);
    m_State = kDone;
  }
  // 5. The preview follows the pointer over the sizes that fit.
  if (m_State == kChoosing) {
    for (int i = 0; i < kSizeCount; ++i) {
      CButton& button = m_SizeButtons[i];
      // The test against GetKind sets the preview only when the pointer reaches another size, not
      // on each frame it rests there.
      if (button.IsIntersectPoint(p.x, p.y) && !button.IsDisable() && i != m_Preview.GetKind())
        m_Preview.SetWindowType(i, 0.0f);
    }
  }
  // 6. Its window fades in.
  if (m_Preview.IsShown()) m_Preview.m_Alpha = std::min(255, m_Preview.m_Alpha + kPreviewFadeStep);
}

// Draws a copy of the OK button that grows and fades as the pulse runs. At v = 150 the scale is
// 1.5 and the alpha 256 - 127 = 129; at 100 the formula gives 256, which the clamp holds at 255.
void CStartUpScene::_DrawPulse() {
  if (m_Pulse.IsBegin() || m_Pulse.IsEnd() || !m_OkSheet.IsCreated()) return;
  const int v = m_Pulse.GetValue();
  const SIZE sheet = m_OkSheet.GetSize();
  const float w = static_cast<float>(sheet.cx), h = static_cast<float>(sheet.cy / kLookRows);
  const float scale = static_cast<float>(v) / 100.0f;
  Math::Matrix4x4 centre, move, full;
  Math::MatrixScalingAtCenter(centre, scale, scale, 1.0f, static_cast<LONG>(w), static_cast<LONG>(h));
  Math::MatrixTranslation(move, static_cast<float>(kOkX), static_cast<float>(kOkY), 0.0f);
  // Scaling comes first and the move second, so the copy grows about the button's centre and the
  // place itself is not scaled.
  Math::MatrixMultiply(full, centre, move);
  const int alpha = std::clamp(256 - static_cast<int>(std::trunc(2.55 * (v - 100))), 0, 255);
  m_OkSheet.DrawMatrixRectAt(full, 0.0f, 0.0f, G3D::RectF{0.0f, 0.0f, w, h},
                             (static_cast<std::uint32_t>(alpha) << 24) | 0xFFFFFFu);
}

void CStartUpScene::Draw() {
  SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  IWidgetHost* widgets = _Widgets();
  Math::Matrix4x4 identity;
  Math::MatrixIdentity(identity);
  if (m_State == kChoosing) {
    if (m_Chooser.IsCreated()) m_Chooser.DrawMatrixAt(identity, 0.0f, 0.0f, kOpaqueWhite);
    m_SizeManager.Draw();
    m_OkManager.Draw();
    m_CheckManager.Draw();
    _DrawPulse();
    m_Preview.Draw();
  } else {
    const float s = static_cast<float>(widgets->GetClientWidth()) / 1280.0f;
    if (m_Backdrop.IsCreated()) m_Backdrop.DrawMatrixAt(LayoutPlacement(s, 0.0f, 0.0f, identity), 0.0f, 0.0f, kOpaqueWhite);
    if (widgets->GetSetting(Setting::kAltMessageLayout) == 1 && m_Panel.IsCreated())
      m_Panel.DrawMatrixAt(LayoutPlacement(s, 0.0f, static_cast<float>(kPanelY), identity), 0.0f, 0.0f, kOpaqueWhite);
    if (m_pConfirmation) m_pConfirmation->Draw();
  }
  SetDeviceTextureFilter(kPointFilter, kPointFilter);
}

void CStartUpScene::_Forward(void (ITask::*op)()) {
  // The question is null between the two halves of a window change, when device calls can still
  // arrive.
  if (m_pConfirmation) (m_pConfirmation.get()->*op)();
}

void CStartUpScene::OnResetDevice() { _Forward(&ITask::OnResetDevice); }
void CStartUpScene::Suspend() { _Forward(&ITask::Suspend); }
void CStartUpScene::Resume() { _Forward(&ITask::Resume); }

// Frees what Load made, users before what they use: managers, then their buttons, then the sheets.
// Resetting the question also turns Update off until AfterChangeWindow has run.
void CStartUpScene::BeforeChangeWindow() {
  m_pConfirmation.reset();
  for (CButtonManager* manager : {&m_SizeManager, &m_OkManager, &m_CheckManager}) {
    manager->Clear();
    manager->m_State = CButtonManager::kHidden;
  }
  for (CButton& button : m_SizeButtons) button.Release();
  m_OkButton.Release();
  m_CheckButton.Release();
  for (CTextureMulti* t : {&m_Chooser, &m_SizeSheet, &m_OkSheet, &m_CheckSheet, &m_Backdrop, &m_Panel}) t->Release();
  m_Preview.Release();
}

// With m_State still kApplied, the next Update opens the new question in the new window.
void CStartUpScene::AfterChangeWindow() {
  Load();
  RefreshButtons();
}
