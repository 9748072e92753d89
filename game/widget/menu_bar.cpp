/*
 * Builds the menu column, turns a chosen item into a scene command or a question, and draws the
 * result. Load sets up pictures, positions and hit areas and must come before Update, which feeds
 * the pointer to the button manager and then reads the items' state. Title and exit open the
 * borrowed confirmation window, and later Updates wait for its answer before they jump. m_Jumped
 * records that a scene change was asked for; Load clears it.
 */
#include "game/widget/menu_bar.h"

#include "game/app/app.h"
#include "game/widget/widget_picture.h"
#include "gamebase/motion/motion_texture.h"
#include "talk/record/setting_index.h"

namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::GameBase::CButton;

using namespace WidgetLook;

namespace {
constexpr const char* kMenuBarOwner = "CMenuBar";
constexpr int kJumpKind = 1;
constexpr int kMenuBarJumpFrames = 30;
constexpr int kExitJumpFrames = 60;
constexpr int kMenuBarCallFrames = 30;
// The menu-call state a story scene leaves while a menu it called is up, and the one a cancelled question
// leaves.
constexpr int kMenuBarMenuCalled = 5;
constexpr int kMenuCallCancelled = 3;
constexpr int kTitleQuestion = 5;
constexpr int kMenuBarExitQuestion = 4;

// The screens of items 0-5.
constexpr SceneId kItemScenes[] = {SCENE_DATA_SAVE,  SCENE_DATA_LOAD,  SCENE_CG_VIEW,
                                   SCENE_PLAY_VIEW, SCENE_SOUND_VIEW, SCENE_CONFIG};
}  // namespace

CMenuBar::CMenuBar(CApp* app) : CWidgetHostUser(app) {}

CMenuBar::~CMenuBar() = default;

void CMenuBar::Initialize() {
  m_Mode = kJumpMode;
  Load();
}

void CMenuBar::Load() {
  IWidgetHost* host = GetHost();
  m_Manager.SetHost(host);
  m_Jumped = false;
  LoadWidgetPicture(m_Bar, "obj\\e001_002.bmp", kMenuBarOwner);
  LoadWidgetPicture(m_ItemStrip, "obj\\e001_001.bmp", kMenuBarOwner);
  LoadWidgetPicture(m_CaptionStrip, "obj\\e003_000.bmp", kMenuBarOwner);
  for (CButton& item : m_Items) {
    item.Create(LoadedOrNull(m_ItemStrip), 1, kLookRows, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4);
    // Without automatic push-up a chosen item stays down until SelectItem or a closed question
    // calls PushUp.
    item.SetAutoPushUp(false);
    item.SetEnablePushDown(true);
    item.SetEnablePushUp(false);
  }
  if (host->GetStoryCount() == 0) m_Items[kSave].Disable();
  if (host->GetReplayStoryCount() != 0) {
    for (int i : {kSave, kGallery, kPlayView, kSoundRoom}) m_Items[i].Disable();
  }
  const SIZE strip = m_CaptionStrip.GetSize();
  for (int i = 0; i < kItemCount; ++i) {
    auto& caption = m_Captions[i];
    caption.SetTexture(LoadedOrNull(m_CaptionStrip));
    // Multiplying before dividing leaves no gaps when the width is not a multiple of 9: at 1000
    // pixels caption 0 ends at 111, caption 1 runs from 111 to 222 and the last one ends at 1000.
    caption.SetRect(RECT{static_cast<LONG>(i * strip.cx / kItemCount), 0,
                         static_cast<LONG>((i + 1) * strip.cx / kItemCount), static_cast<LONG>(strip.cy)});
    caption.SetAlpha(255);
    caption.SetMotionFrame(kCaptionFrames);
  }
  const float s = GetLayoutScale();
  for (int i = 0; i < kItemCount; ++i) {
    const bool last = i == kReturn;
    // At a client width of 800, s is 0.625: item 3 has layout y 70 * 3 + 56 = 266 and lands at
    // pixel (726, 166). Return stands off the pitch, at 646 instead of 616.
    m_Items[i].SetPos(LayoutPixels(kItemX, s), LayoutPixels(last ? kReturnItemY : kItemPitch * i + kItemY0, s));
    m_Captions[i].SetPos(LayoutPixels(kCaptionX, s), LayoutPixels(last ? kReturnCaptionY : kItemPitch * i + kCaptionY0, s));
  }
  // Emptied first so that a second Load does not list the items twice.
  m_Manager.Clear();
  for (int i = 0; i < kItemCount; ++i) m_Manager.Add(&m_Items[i], &m_Captions[i]);
  if (host->IsReplayTalkWanted()) {
    for (int i = kSave; i <= kSoundRoom; ++i) m_Items[i].Disable();
  }
  m_Manager.m_State = CButtonManager::kActive;
  // Needs the positions set above. Each hit area runs from the item's left edge to the right edge
  // of the layout, whatever the picture's width.
  for (CButton& item : m_Items) {
    const POINT p = item.GetPos();
    item.SetIntersectRect(p.x, p.y, LayoutPixels(1280, s), p.y + LayoutPixels(item.GetSize().cy, s));
  }
  m_SelectedItem = -1;
  m_InputDisabled = false;
  if (m_Mode == kCallMode) m_Items[kReturn].Disable();
}

int CMenuBar::_WindowState() const {
  return m_pConfirmationWindow != nullptr ? m_pConfirmationWindow->m_State : CConfirmationWindow::kClosed;
}

void CMenuBar::Update() {
  IWidgetHost* host = GetHost();
  m_Manager.SetHost(host);
  const int window = _WindowState();
  // The manager still runs, with the pointer nowhere, so hover ends while input is shut off. This
  // also stops the decide key below, which counts only on an item under the pointer.
  if (host->IsSceneChanging() || window != CConfirmationWindow::kClosed || m_InputDisabled) {
    m_Manager.SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
  } else {
    const POINT p = host->GetPointer();
    m_Manager.SetPointer(host->IsClick(), p.x, p.y);
  }
  m_Manager.Update();
  if (window == CConfirmationWindow::kOpening || window == CConfirmationWindow::kClosing) return;
  if (window == CConfirmationWindow::kOpen) {
    _AnswerWindow();
    return;
  }
  for (int i = 0; i < kItemCount; ++i) {
    CButton& item = m_Items[i];
    if (item.IsIntersectMouseFirst()) host->PlaySound(IWidgetHost::kCursorSound);
    const bool chosen = item.IsPushDown() || (item.IsIntersectMouse() && host->IsKeyPushDown(CApp::kKeyDecide));
    if (!chosen) continue;
    host->PlaySound(IWidgetHost::kDecideSound);
    if (m_Mode != kJumpMode && m_Mode != kCallMode) continue;
    if (m_Mode == kCallMode) host->SetSetting(Setting::kMenuCallState, kMenuBarMenuCalled);
    // Title and exit return false here, so m_Jumped stays clear until the question is answered
    // with yes.
    if (_Choose(i)) m_Jumped = true;
    m_SelectedItem = i;
    if (i <= kConfig) SelectItem(i);
    if (i == kReturn)
      host->SetSetting(Setting::kMenuCallState, MenuReturnStep(host->GetSetting(Setting::kMenuCallState)));
    break;
  }
}

bool CMenuBar::_Choose(int i) {
  IWidgetHost* host = GetHost();
  if (i <= kConfig) {
    if (m_Mode == kCallMode)
      host->CallScene(kItemScenes[i], kMenuBarCallFrames);
    else
      host->JumpScene(kItemScenes[i], kJumpKind, kMenuBarJumpFrames);
    return true;
  }
  if (i == kTitle || i == kExit) {
    if (m_pConfirmationWindow != nullptr) m_pConfirmationWindow->Open(i == kTitle ? kTitleQuestion : kMenuBarExitQuestion);
    return false;
  }
  host->ReturnScene();
  return true;
}

// Called only in state kOpen, which _WindowState reports just for a window that exists, so the
// pointer is not null here. The cancel key is looked at before the answer and wins when both come
// in one frame.
void CMenuBar::_AnswerWindow() {
  IWidgetHost* host = GetHost();
  CConfirmationWindow& window = *m_pConfirmationWindow;
  const auto closeQuestion = [&] {
    window.Close();
    m_Items[kTitle].PushUp();
    m_Items[kExit].PushUp();
  };
  if (host->IsKeyPushDown(CApp::kKeyCancel)) {
    host->PlaySound(IWidgetHost::kCancelSound);
    if (m_Mode == kCallMode) host->SetSetting(Setting::kMenuCallState, kMenuCallCancelled);
    closeQuestion();
    return;
  }
  if (window.m_Answer == CConfirmationWindow::kNo) {
    closeQuestion();
    return;
  }
  // The window stays open on yes while the scene changes: the jump is posted once.
  if (window.m_Answer != CConfirmationWindow::kYes || m_Jumped) return;
  // A yes to a question of another kind starts nothing here.
  if (window.m_Kind == kMenuBarExitQuestion) {
    host->JumpScene(SCENE_JUMP_TO_EXIT, kJumpKind, kExitJumpFrames);
    m_Jumped = true;
  } else if (window.m_Kind == kTitleQuestion) {
    host->SetSetting(Setting::kWindowChangeMark, 0);
    host->JumpScene(SCENE_JUMP_TO_TITLE, kJumpKind, kMenuBarJumpFrames);
    m_Jumped = true;
  }
}

// Releases every item before pushing one; an i outside 0-8, such as -1, pushes none. Save and
// return are disabled again after the PushUp calls, and m_SelectedItem is left to the caller.
void CMenuBar::SelectItem(int i) {
  for (CButton& item : m_Items) item.PushUp();
  if (GetHost()->GetStoryCount() == 0) m_Items[kSave].Disable();
  if (m_Mode == kCallMode) m_Items[kReturn].Disable();
  if (i >= 0 && i < kItemCount) m_Items[i].PushDown();
}

void CMenuBar::Draw() {
  Math::Matrix4x4 scale;
  DrawTransformed(Math::MatrixScaling(scale, GetLayoutScale(), GetLayoutScale(), 1.0f));
}

// m places the 1280-wide pictures as every button manager of a screen is handed its matrix: the screen's scale
// matrix scales each picture about its own top-left corner, which lies at its layout point times s (as the hit
// rectangles do). The bar does not scale on its own, so the screen's matrix is applied once.
void CMenuBar::DrawTransformed(const Math::Matrix4x4& m) {
  m_Manager.SetHost(GetHost());
  VaduZiriZOV4er::GameBase::SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  m_Manager.DrawTransformed(m, kOpaqueWhite);
  if (!m_Bar.IsCreated()) return;
  Math::Matrix4x4 place, full;
  // The move is applied after m, so the bar's offset, already scaled here, is not scaled twice: at
  // scale 0.625 it is 1154 * 0.625, cut to 721 pixels.
  Math::MatrixTranslation(place, static_cast<float>(LayoutPixels(kBarX, GetLayoutScale())), 0.0f, 0.0f);
  Math::MatrixMultiply(full, m, place);
  m_Bar.DrawMatrixAt(full, 0.0f, 0.0f, kOpaqueWhite);
}

// The manager lets go of the items and captions first, then these let go of the strips they draw
// from, and the textures go last.
void CMenuBar::Release() {
  m_Manager.m_State = CButtonManager::kHidden;
  m_Manager.Clear();
  m_Manager.m_Counter1 = 0;
  m_Manager.m_Counter2 = 0;
  for (CButton& item : m_Items) item.Release();
  for (auto& caption : m_Captions) caption.Release();
  m_ItemStrip.Release();
  m_CaptionStrip.Release();
  m_Bar.Release();
}
