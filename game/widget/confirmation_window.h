// CConfirmationWindow: the game's yes/no question box. Open(kind) dims the screen, unrolls the window
// downwards from its top edge over 10 frames and shows message kind (column kind of an eight-column message
// strip: 0 route guide and start-up size, 1-3 save and load, 4 exit, 5 back to the title, 6 back to the previous
// choice, 7 skip ahead) over two lit buttons, yes and no; the first push of either is the answer, read by the
// owner with the state. Close rolls it up again over 10 frames and releases its pictures. With confirmations
// off (settings entry 11 = 0) Open answers yes at once: nothing is loaded or drawn.
//
// The owner drives it each frame: SetPointer, Update, then reads m_State, m_Kind and m_Answer; Draw in its
// draw. While m_State is not 0 the owner keeps its own input away from the rest of the screen. Game thread.
#pragma once

#include "base/math/counter.h"
#include "game/widget/button_manager.h"
#include "game/widget/widget_host.h"
#include "gamebase/button/button.h"
#include "gamebase/task/task.h"
#include "gamebase/texture/divide_texture.h"
#include "graphics3d/texture/texture.h"

#include <cstdint>

class CConfirmationWindow : public VaduZiriZOV4er::GameBase::CTaskBase, public CWidgetHostUser {
 public:
  enum State : std::int32_t { kClosed = 0, kOpening = 1, kOpen = 2, kClosing = 3 };
  enum Answer : std::int32_t { kNoAnswer = -1, kYes = 0, kNo = 1 };
  static constexpr int kKindCount = 8;
  static constexpr int kDimAlpha = 220;
  static constexpr int kMotionFrames = 10;
  // The layout in 1280-wide units.
  static constexpr int kFrameX = 361, kFrameY = 185;
  static constexpr int kMessageX = 437, kMessageY = 206;
  static constexpr int kButtonX = 374, kYesY = 276, kNoY = 329;
  static constexpr int kMarkX1 = 384, kMarkX2 = 401, kMarkY = 211;

  explicit CConfirmationWindow(CApp* app = nullptr);
  ~CConfirmationWindow() override;
  CConfirmationWindow(const CConfirmationWindow&) = delete;
  CConfirmationWindow& operator=(const CConfirmationWindow&) = delete;

  // Ignored while opening or open.
  void Open(int kind);
  // Ignored while closed or closing.
  void Close();
  bool IsFading() const { return m_State == kOpening || m_State == kClosing; }
  // Once a frame before Update: the pointer reaches the buttons only while the window is open without an answer.
  void SetPointer(bool click, int x, int y);
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;

  // The buttons, 0 yes and 1 no, and their manager.
  VaduZiriZOV4er::GameBase::CButton_LED& GetButton(int i) { return m_Buttons[i & 1]; }
  CButtonManager& GetButtonManager() { return m_Manager; }
  // The open progress in percent.
  int GetProgress() { return m_Progress.GetValue(); }
  // The backdrop's alpha for the current state and progress (0 closed).
  int GetDimAlpha();
  // The backdrop's dimming when fully open (kDimAlpha by default); 0-255.
  void SetDimAlpha(int alpha) { m_DimAlpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha; }

  std::int32_t m_Kind = 0;
  std::int32_t m_State = kClosed;
  std::int32_t m_Answer = kNoAnswer;

 private:
  bool _ConfirmationsOn();
  void _LoadPictures();
  void _CreateButtons(float s);
  void _ReleaseClosed();

  using CTextureMulti = VaduZiriZOV4er::Base::Graphics::Graphics3D::CTextureMulti;
  CTextureMulti m_Frame;        // "obj\a003_000.bmp"
  CTextureMulti m_Message;      // "obj\a003_001.bmp", eight columns
  CTextureMulti m_YesLabel;     // "obj\a003_003.bmp", 1 x 5 looks
  CTextureMulti m_NoLabel;      // "obj\a003_006.bmp", 1 x 5 looks
  CTextureMulti m_Light;        // "obj\a003_002.bmp", the buttons' plate
  CTextureMulti m_LightOverlay; // "obj\a003_005.bmp", over the label
  CTextureMulti m_MarkStrip;    // "obj\a003_004.bmp", 10 x 1
  VaduZiriZOV4er::GameBase::CDivideTexture m_Mark;
  VaduZiriZOV4er::GameBase::CButton_LED m_Buttons[2];
  CButtonManager m_Manager;
  std::int32_t m_DimAlpha = kDimAlpha;
  std::int32_t m_MessageCell = 0;
  VaduZiriZOV4er::Base::Math::CQuadraticCounter m_Progress;
};
