/*
 * Asks a yes or no question in a window that unrolls, waits for one click and rolls up again. Open
 * loads the pictures and makes the buttons, Update moves m_State along with m_Progress and stores
 * the first click in m_Answer, and Close starts the way back, at whose end _ReleaseClosed lets the
 * buttons go. The owner reads the answer and calls Close itself, as an answer alone does not close
 * the window. With confirmations switched off in the settings, Open answers yes at once and the
 * pointer, update and draw calls return without doing anything.
 */
#include "game/widget/confirmation_window.h"

#include "game/widget/widget_picture.h"
#include "gamebase/motion/motion_texture.h"
#include "graphics3d/device/d3d_device.h"
#include "graphics3d/quad/quad.h"
#include "talk/record/setting_index.h"

namespace G3D = VaduZiriZOV4er::Base::Graphics::Graphics3D;
namespace Math = VaduZiriZOV4er::Base::Math;
namespace Setting = VaduZiriZOV4er::GameLibrary::Setting;
using VaduZiriZOV4er::GameBase::CButton_LED;

using namespace WidgetLook;

namespace {
constexpr const char* kConfirmationWindowOwner = "CConfirmationWindow";
constexpr int kMarkCols = 10;
constexpr float kConfirmationWindowLightSpeed = 3.0f;
constexpr float kLightSweep = 140.0f;
constexpr int kConfirmationWindowFirstSweepDelay = 60;
constexpr int kConfirmationWindowSweepDelayStep = 30;

}  // namespace

CConfirmationWindow::CConfirmationWindow(CApp* app) : CWidgetHostUser(app) {}

CConfirmationWindow::~CConfirmationWindow() = default;

bool CConfirmationWindow::_ConfirmationsOn() { return GetHost()->GetSetting(Setting::kConfirm) != 0; }

void CConfirmationWindow::Open(int kind) {
  // A second Open is ignored while the window is opening or open, so the first question and its
  // answer stay. During closing it is accepted and starts the motion again from 0.
  if (m_State == kOpening || m_State == kOpen) return;
  m_Kind = kind;
  m_State = kOpening;
  m_Answer = kNoAnswer;
  m_Progress.Set(0, 100, kMotionFrames);
  // Yes is given both as m_Answer and as a pushed button, so an owner that looks at either one
  // goes on. No pictures are loaded, as Draw returns early in this mode.
  if (!_ConfirmationsOn()) {
    m_Buttons[kYes].PushDown();
    m_Buttons[kNo].Disable();
    m_State = kOpen;
    m_Answer = kYes;
    return;
  }
  _LoadPictures();
  // A kind outside the strip leaves the message cell of the previous question in place.
  if (kind >= 0 && kind < kKindCount) m_MessageCell = kind;
  _CreateButtons(GetLayoutScale());
  // The manager is active from the start, but SetPointer passes nothing on until the state is
  // kOpen, so the buttons cannot be clicked during the unrolling.
  m_Manager.m_State = CButtonManager::kActive;
}

void CConfirmationWindow::_LoadPictures() {
  LoadWidgetPicture(m_Frame, "obj\\a003_000.bmp", kConfirmationWindowOwner);
  LoadWidgetPicture(m_Message, "obj\\a003_001.bmp", kConfirmationWindowOwner);
  LoadWidgetPicture(m_YesLabel, "obj\\a003_003.bmp", kConfirmationWindowOwner);
  LoadWidgetPicture(m_NoLabel, "obj\\a003_006.bmp", kConfirmationWindowOwner);
  LoadWidgetPicture(m_Light, "obj\\a003_002.bmp", kConfirmationWindowOwner);
  LoadWidgetPicture(m_LightOverlay, "obj\\a003_005.bmp", kConfirmationWindowOwner);
  LoadWidgetStrip(m_MarkStrip, m_Mark, "obj\\a003_004.bmp", kMarkCols, 1, kConfirmationWindowOwner);
}

void CConfirmationWindow::_CreateButtons(float s) {
  CTextureMulti* labels[2] = {&m_YesLabel, &m_NoLabel};
  const int ys[2] = {kYesY, kNoY};
  m_Manager.Clear();
  for (int i = 0; i < 2; ++i) {
    CButton_LED& button = m_Buttons[i];
    button.Create(LoadedOrNull(*labels[i]), LoadedOrNull(m_Light), LoadedOrNull(m_LightOverlay), 1, kLookRows, 0, 0,
                  0, 1, 0, 2, 0, 3, 0, 4);
    button.SetAutoPushUp(false);
    button.SetEnablePushUp(false);
    button.m_Scale = s;
    button.m_ScrollSpeed = kConfirmationWindowLightSpeed;
    button.m_WrapDistance = kLightSweep;
    // Staggers the light: button 0 gets a pause of 60, button 1 one of 90.
    button.SetPause(kConfirmationWindowFirstSweepDelay + kConfirmationWindowSweepDelayStep * i);
    button.SetPos(LayoutPixels(kButtonX, s), LayoutPixels(ys[i], s));
    m_Manager.Add(&button, nullptr);
  }
}

void CConfirmationWindow::Close() {
  if (m_State == kClosed || m_State == kClosing) return;
  m_State = kClosing;
  // Ends at 1 and not at 0, so the last closing frame is drawn at a hundredth of the height and
  // the scale never becomes zero.
  m_Progress.Set(100, 1, kMotionFrames);
  // Update returns early with confirmations off and would never finish the closing, so the state
  // goes straight to closed.
  if (!_ConfirmationsOn()) m_State = kClosed;
}

void CConfirmationWindow::SetPointer(bool click, int x, int y) {
  if (!_ConfirmationsOn() || m_State != kOpen) return;
  m_Manager.SetHost(GetHost());
  // Once there is an answer the buttons get no pointer, so they stop reacting to hover while the
  // owner has yet to call Close.
  if (m_Answer == kNoAnswer)
    m_Manager.SetPointer(click, x, y);
  else
    m_Manager.SetPointer(false, CButtonManager::kNoPointer, CButtonManager::kNoPointer);
}

void CConfirmationWindow::Update() {
  if (!_ConfirmationsOn()) return;
  m_Manager.SetHost(GetHost());
  m_Manager.Update();
  if (m_State == kOpen) {
    for (int i = 0; i < 2; ++i) {
      if (m_Buttons[i].IsIntersectMouseFirst()) GetHost()->PlaySound(IWidgetHost::kCursorSound);
      // The first answer stands, and a button that stays pushed does not play the sound again. If
      // both were pushed in one frame, button 0 would win because it is tested first.
      if (m_Buttons[i].IsPushDown() && m_Answer == kNoAnswer) {
        GetHost()->PlaySound(IWidgetHost::kDecideSound);
        m_Answer = i;
      }
    }
  }
  if (m_State == kOpening) {
    // The end is tested before the counter moves, so the final size is drawn for a frame before
    // the state changes. This block follows the click test, so answers are taken from the next
    // Update on.
    if (m_Progress.IsEnd()) m_State = kOpen;
    m_Progress.Next();
  } else if (m_State == kClosing) {
    if (m_Progress.IsEnd()) {
      _ReleaseClosed();
      // The buttons have just been released, so their rectangles must not be set below.
      return;
    }
    m_Progress.Next();
  }
  const float s = GetLayoutScale();
  // Renewed each frame from the current layout scale, and already during the opening, so the
  // rectangles are in place when SetPointer first lets a click through.
  for (CButton_LED& button : m_Buttons) {
    const POINT p = button.GetPos();
    const SIZE cell = button.GetSize();
    button.SetIntersectRect(p.x, p.y, p.x + LayoutPixels(cell.cx, s), p.y + LayoutPixels(cell.cy, s));
  }
}

void CConfirmationWindow::_ReleaseClosed() {
  m_Manager.m_State = CButtonManager::kHidden;
  // The manager borrows the buttons, so its entries go before the buttons are released.
  m_Manager.Clear();
  m_Manager.m_Counter1 = 0;
  m_Manager.m_Counter2 = 0;
  for (CButton_LED& button : m_Buttons) button.Release();
  m_YesLabel.Release();
  m_Message.Release();
  m_Frame.Release();
  m_State = kClosed;
  for (CButton_LED& button : m_Buttons) button.PushUp();
}

int CConfirmationWindow::GetDimAlpha() {
  switch (m_State) {
    case kOpen: return m_DimAlpha;
    case kOpening:
    // The dimming follows the motion: m_DimAlpha 128 at progress 50 gives 64.
    case kClosing: return m_DimAlpha * m_Progress.GetValue() / 100;
    default: return 0;
  }
}

void CConfirmationWindow::Draw() {
  if (!_ConfirmationsOn() || m_State == kClosed) return;
  m_Manager.SetHost(GetHost());
  const float s = GetLayoutScale();
  Math::Matrix4x4 unroll;
  if (m_State == kOpen) {
    Math::MatrixIdentity(unroll);
  } else {
    // Scales the height alone and keeps the frame's corner fixed: progress 25 shows the window at
    // a quarter of its height, growing from kFrameY.
    Math::MatrixScalingAtPoint(unroll, 1.0f, static_cast<float>(m_Progress.GetValue()) / 100.0f, 1.0f,
                               static_cast<float>(kFrameX) * s, static_cast<float>(kFrameY) * s);
  }
  const SIZE strip = m_Message.GetSize();
  // Multiplying before dividing lets neighbouring cells share an edge even when the width does not
  // divide evenly. If kKindCount were 8, a strip 800 wide would have cell 5 at 500 to 600.
  const G3D::RectF source{static_cast<float>(m_MessageCell * strip.cx / kKindCount), 0.0f,
                          static_cast<float>((m_MessageCell + 1) * strip.cx / kKindCount),
                          static_cast<float>(strip.cy)};
  // Linear filtering holds for this window alone and is set back to point filtering at the end, so
  // no return may be added in between.
  VaduZiriZOV4er::GameBase::SetDeviceTextureFilter(kLinearFilter, kLinearFilter);
  G3D::CD3DDevice* device = G3D::CD3DDeviceReference::GetDevice();
  if (device != nullptr && GetDimAlpha() > 0) {
    const SIZE target = G3D::GetTargetSize(device);
    // Black with the dim alpha in the top byte, over the whole target. It is drawn before the
    // frame so that it darkens the scene and not the window.
    G3D::DrawColorRect(device, static_cast<std::uint32_t>(GetDimAlpha()) << 24, 0.0f, 0.0f,
                       static_cast<float>(target.cx), static_cast<float>(target.cy));
  }
  if (m_Frame.IsCreated()) m_Frame.DrawMatrixAt(LayoutPlacement(s, kFrameX, kFrameY, unroll), 0.0f, 0.0f, kOpaqueWhite);
  if (m_Message.IsCreated())
    m_Message.DrawMatrixRectAt(LayoutPlacement(s, kMessageX, kMessageY, unroll), 0.0f, 0.0f, source, kOpaqueWhite);
  m_Manager.DrawTransformed(unroll, kOpaqueWhite);
  if (m_Mark.m_pTexture != nullptr) {
    m_Mark.DrawMatrix(LayoutPlacement(s, kMarkX1, kMarkY, unroll), 0.0f, 0.0f, kOpaqueWhite, 0, 0);
    m_Mark.DrawMatrix(LayoutPlacement(s, kMarkX2, kMarkY, unroll), 0.0f, 0.0f, kOpaqueWhite, 0, 0);
  }
  VaduZiriZOV4er::GameBase::SetDeviceTextureFilter(kPointFilter, kPointFilter);
}

void CConfirmationWindow::OnResetDevice() {
  if (GetMediator() == nullptr) return;
  for (CButton_LED& button : m_Buttons) button.Recreate();
}
