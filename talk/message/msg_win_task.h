// CTalkMsgWinTask: the message window. It draws the frame picture with its open and close animation, a button
// plate that slides or fades in and out on its own, up to 60 picture buttons in three groups with a caption per
// button that plays a motion while the pointer is on the button, the side panel of the alternative layout and
// the phase window picture of the save thumbnails. Its owner, the message manager, configures it, opens and
// closes it and hands it the pointer every frame.
//
// Button groups: 0-19 the plate buttons ("#under"), 20-39 the window buttons ("#under2"), 40-59 the plate
// buttons of the second set ("#inner"); m_WindowType chooses which plate set is live (0 the first, 1 the second).
// Positions are screen pixels, already multiplied by the layout scale (screen width / 1280); pictures are drawn
// scaled by it. Everything runs on the game thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/math/counter.h"
#include "base/math/matrix.h"
#include "base/templates/mediator.h"
#include "gamebase/button/button.h"
#include "gamebase/motion/motion_texture.h"
#include "gamebase/texture/divide_texture.h"
#include "gamebase/texture/texture_pool.h"
#include "graphics3d/texture/texture.h"
#include "talk/message/message_host.h"
#include "talk/message/msg_task_base.h"

namespace VaduZiriZOV4er::Base::AppFrame {
class CInitializerScript;
}

namespace VaduZiriZOV4er::GameLibrary {

// One button of the window as the declaration file gives it (positions already scaled).
struct MsgWinButtonSpec {
  std::string name;     // the kind's name in the declaration ("BackSelection" ...), published for scripted input
  std::string picture;
  std::string caption;  // empty: no caption
  int captionKind = 0;  // 0-6; any other kind gives no caption
  int x = 0;
  int y = 0;
  int cols = 1;
  int rows = 1;
  // (column, row) of the looks: normal, pointer over, pushed, pushed and pointer over, disabled.
  int cells[GameBase::CButton::kLookCount][2] = {};
  int captionX = 0;
  int captionY = 0;
  int captionCols = 1;
  int captionRows = 1;
  int captionCol = 0;
  int captionRow = 0;
};

class CTalkMsgWinTask : public ITalkMsgWinTaskBase, public Base::Template::mediator<ITalkMessageHost> {
 public:
  using ITexture = Base::Graphics::Graphics3D::ITexture;

  static constexpr int kButtonCount = 60;
  static constexpr int kGroupSize = 20;
  static constexpr int kFirstWindowButton = 20;  // the "#under2" group
  static constexpr int kFirstInnerButton = 40;   // the "#inner" group
  static constexpr int kAnimationFrames = 15;
  static constexpr int kDisabledPlateSlide = 30;  // the slide distance of a disabled plate
  // The caption motion kinds 0-6 are these kinds of the motion-texture factory.
  static constexpr std::array<int, 7> kCaptionMotionKinds = {0, 1, 21, 19, 25, 23, 41};

  enum State : int { kHidden = 0, kOpening = 1, kShown = 2, kClosing = 3 };

  explicit CTalkMsgWinTask(ITalkMessageHost* host = nullptr);
  ~CTalkMsgWinTask() override;
  CTalkMsgWinTask(const CTalkMsgWinTask&) = delete;
  CTalkMsgWinTask& operator=(const CTalkMsgWinTask&) = delete;

  // ---- configuration (by the message manager and the talk manager) ----
  // The frame, plate and phase window pictures are loaded with the colour key on; false when a picture cannot
  // be loaded, which leaves that part undrawn.
  bool SetFramePicture(const std::string& file);
  void SetFramePos(int x, int y);
  bool SetPlatePicture(const std::string& file);
  void SetPlatePos(int x, int y);
  void SetPlateHiddenPos(int x, int y);
  void SetPlateEnable(bool enable) { m_PlateEnable = enable; }
  bool SetPhaseWindow(const std::string& file, int x, int y);
  // The positions as configured (screen pixels), and the plate switch.
  POINT GetFramePos() const { return POINT{m_FrameX, m_FrameY}; }
  POINT GetPlatePos() const { return POINT{m_PlateX, m_PlateY}; }
  POINT GetPlateHiddenPos() const { return POINT{m_PlateHiddenX, m_PlateHiddenY}; }
  POINT GetSquarePos() const { return POINT{m_SquareX, m_SquareY}; }
  bool IsPlateEnabled() const { return m_PlateEnable; }
  int GetShowType() const { return m_ShowType; }
  int GetButtonShowType() const { return m_ButtonShowType; }
  std::string GetPhaseWindowName() const { return m_PhaseWindowName; }
  // "MsgWinShowType" (0-2) and "MsgWinButtonShowType" (0-3); any other type acts as 0.
  void SetShowType(int type) { m_ShowType = type; }
  void SetButtonShowType(int type) { m_ButtonShowType = type; }
  // The side panel picture at (x, y) and "sys\black_square.bmp" (colour key off).
  bool SetSquare(const std::string& file, int x, int y);
  // The 8 x 1 cell picture the message manager keeps with the window.
  bool LoadCellPicture(const std::string& file);
  GameBase::CDivideTexture& GetCellPicture() { return m_CellDivide; }
  // Index outside 0-59: false, nothing changes. Otherwise the button is made again from its description; false when
  // its picture cannot be loaded (the button stays released).
  bool CreateButton(int index, const MsgWinButtonSpec& spec);
  // "SubPanelIntersectRightPlus" and "SubPanelIntersectButtomPlus" of "cfg\init.ini" (or of the given
  // settings); kept as read.
  void ReadSubPanelKeys();
  void ReadSubPanelKeys(const Base::AppFrame::CInitializerScript& script);
  int GetSubPanelIntersectRightPlus() const { return m_SubPanelRightPlus; }
  int GetSubPanelIntersectBottomPlus() const { return m_SubPanelBottomPlus; }

  // ---- window and plate animation ----
  void BeginShow();
  void Show();
  void BeginHide();
  void Hide();
  bool IsMoving() const { return m_State == kOpening || m_State == kClosing; }
  int GetState() const { return m_State; }
  void BeginShowButtonPlate();
  void ShowButtonPlate();
  void BeginHideButtonPlate();
  void HideButtonPlate();
  bool IsButtonPlateMoving() const { return m_PlateState == kOpening || m_PlateState == kClosing; }
  int GetButtonPlateState() const { return m_PlateState; }
  POINT GetWindowOffset() const { return POINT{m_OffsetX, m_OffsetY}; }
  int GetWindowAlpha() const { return m_Alpha; }
  POINT GetPlateOffset() const { return POINT{m_PlateOffsetX, m_PlateOffsetY}; }
  int GetPlateAlpha() const { return m_PlateAlpha; }

  // ---- buttons ----
  // Index outside 0-59: ignored. Otherwise disabled and noted (once) for EnableDisabledButtons.
  void DisableButton(int index);
  // Every noted button back to its normal state; the list is emptied.
  void EnableDisabledButtons();
  const std::vector<int>& GetDisabledList() const { return m_DisabledList; }
  // Null outside 0-59.
  GameBase::CButton* GetButton(int index);
  // Null outside 0-59 or without a caption.
  GameBase::CMotionTextureBase* GetCaption(int index);

  // ---- ITask and drawing ----
  void Initialize() override {}
  void Update() override;
  void Draw() override;
  void OnResetDevice() override;
  void Suspend() override;
  void Resume() override;
  void Finalize() override {}
  // The save thumbnail: frame, phase window and window buttons at the scale of the width class (settings
  // entry 53: 1, 0.8 or 0.625).
  void DrawCapture() override;
  bool HandleInput(int x, int y, bool click) override;
  // The plate buttons of the first set and, with help captions on, every caption.
  void DrawButtonPlate();
  void DrawSquare();
  void DrawDarkSquare();

  // Linear minification and magnification on texture stage 0 of the shared device (the window's draw steps and
  // the wait mark draw with it and put point filtering back afterwards).
  static void SetLinearTextureFilter();
  static void SetPointTextureFilter();

  // Which plate button set is live: 0 the "#under" group, 1 the "#inner" group.
  int m_WindowType = 0;

 private:
  struct ButtonSlot {
    GameBase::CButton button;
    ITexture* picture = nullptr;  // held from the pool
    ITexture* captionPicture = nullptr;
    std::string captionName;
    std::unique_ptr<GameBase::CMotionTextureBase> caption;
    std::string name;
  };

  // Layout scale and settings (1 and defaults without a settings record).
  float _Scale() const;
  int _Setting(int n, int fallback) const;
  int _ShowType() const;
  int _ButtonShowType() const;
  int _PlateSlide();
  bool _PlateSettled() const { return m_PlateState == kShown; }
  RECT _PlateRect();
  // The window step and the plate step of Update.
  void _StepWindow();
  void _StepPlate();
  // The pointer has just come onto button i: its caption moves in, every other visible caption moves out.
  void _OnPointerEnter(int index);
  // Buttons first..first+count-1 with the colour through Scale(scale) x Translation(dx, dy).
  void _DrawButtons(int first, int count, std::uint32_t colour, float scale, float dx, float dy, bool skipDisabled);
  bool _InDisabledList(int index) const;
  static bool _LoadKeyed(Base::Graphics::Graphics3D::CTextureMulti* picture, const std::string& file, bool key);

  // Pictures.
  Base::Graphics::Graphics3D::CTextureMulti m_Frame;
  std::string m_FrameName;
  int m_FrameX = 0;
  int m_FrameY = 0;
  Base::Graphics::Graphics3D::CTextureMulti m_PhaseWindow;
  std::string m_PhaseWindowName;
  int m_PhaseWindowX = 0;
  int m_PhaseWindowY = 0;
  Base::Graphics::Graphics3D::CTextureMulti m_Plate;
  std::string m_PlateName;
  int m_PlateX = 0;
  int m_PlateY = 0;
  int m_PlateHiddenX = 0;
  int m_PlateHiddenY = 0;
  bool m_PlateEnable = true;
  Base::Graphics::Graphics3D::CTextureMulti m_Square;
  Base::Graphics::Graphics3D::CTextureMulti m_DarkSquare;
  int m_SquareX = 0;
  int m_SquareY = 0;
  Base::Graphics::Graphics3D::CTextureMulti m_CellPicture;
  GameBase::CDivideTexture m_CellDivide;
  int m_SubPanelRightPlus = 0;
  int m_SubPanelBottomPlus = 0;

  // Buttons and captions; the pool owns their pictures.
  GameBase::CTexturePool m_Pool;
  std::array<ButtonSlot, kButtonCount> m_Buttons;
  std::vector<int> m_DisabledList;

  // Window animation.
  int m_ShowType = 0;
  int m_State = kHidden;
  int m_OffsetX = 0;
  int m_OffsetY = 0;
  int m_Alpha = 0;
  Base::Math::CLinearCounter m_AlphaCounter;
  Base::Math::CQuadraticCounter m_SlideCounter;
  Base::Math::CLinearCounter m_SlideAlphaCounter;

  // Plate animation.
  int m_ButtonShowType = 0;
  int m_PlateState = kHidden;
  int m_PlateOffsetX = 0;
  int m_PlateOffsetY = 0;
  int m_PlateAlpha = 0;
  Base::Math::CLinearCounter m_PlateAlphaCounter;
  Base::Math::CQuadraticCounter m_PlateSlideCounter;
  Base::Math::CLinearCounter m_PlateSlideAlphaCounter;
  Base::Math::CQuadraticCounter m_PlateMoveXCounter;
  Base::Math::CQuadraticCounter m_PlateMoveYCounter;
  Base::Math::CLinearCounter m_PlateMoveAlphaCounter;
};

}  // namespace VaduZiriZOV4er::GameLibrary
