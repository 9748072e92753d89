// The button family. A button is a plain object, not a task: its owner feeds it the pointer once per frame
// (UpdateInput), advances it (Update) and draws it (Draw or DrawMatrix). CButton shows five looks, each a cell
// of one image sheet: 0 normal, 1 pointer over, 2 pushed, 3 pushed with the pointer over, 4 disabled.
// CButtonEx pulses when the pointer enters it; CButton_LED is styled as an electric bulletin board, its label
// scrolling through a lit plate under a mask.
//
// A button reacts to the pointer only when it is created, not disabled, and either up with pushing allowed or
// pushed with releasing allowed (a toggle) and no automatic release. There is no separate enable: PushDown
// and PushUp clear the disabled state.
#pragma once

#include <cstdint>

#include "base/math/counter.h"
#include "base/math/matrix.h"
#include "gamebase/texture/divide_texture.h"

namespace VaduZiriZOV4er::GameBase {

class IButton {
 public:
  virtual void Release() = 0;
  virtual bool IsCreate() = 0;
  virtual void SetEnablePushDown(bool enable) = 0;
  virtual void SetEnablePushUp(bool enable) = 0;
  virtual bool IsEnablePushDown() = 0;
  virtual bool IsEnablePushUp() = 0;
  virtual void SetAutoPushUp(bool enable) = 0;
  virtual void SetAutoPushUpFrame(int frames) = 0;
  virtual bool IsAutoPushUp() = 0;
  virtual int GetAutoPushUpFrame() = 0;
  virtual void SetIntersectModeAlpha(bool enable) = 0;
  virtual void SetPos(int x, int y) = 0;
  virtual POINT GetPos() = 0;
  virtual SIZE GetSize() = 0;
  virtual void SetIntersectRect(int left, int top, int right, int bottom) = 0;
  virtual RECT GetIntersectRect() = 0;
  // Once per frame: the pointer and whether its button was pressed in this frame. True when the click pushed
  // or released the button.
  virtual bool UpdateInput(int x, int y, bool click) = 0;
  virtual void Update() = 0;
  virtual void DrawMatrix(std::uint32_t colour, const Base::Math::Matrix4x4& m) = 0;
  virtual void Draw(std::uint32_t colour) = 0;
  // Creates the button again from the kept arguments, keeping its state (after its sheet was rebuilt).
  virtual void Recreate() = 0;
  virtual bool IsIntersect(int x, int y) = 0;
  virtual bool IsIntersectMouse() = 0;
  virtual bool IsIntersectPoint(int x, int y) = 0;
  virtual bool IsIntersectMouseFirst() = 0;
  virtual bool IsPush() = 0;
  virtual bool IsPushDown() = 0;
  virtual bool IsPushUp() = 0;
  virtual bool IsDisable() = 0;
  virtual void PushDown() = 0;
  virtual void PushUp() = 0;
  virtual void Disable() = 0;
  virtual ~IButton() = default;
};

class CButton : public IButton {
 public:
  using ITexture = Base::Graphics::Graphics3D::ITexture;
  static constexpr int kLookCount = 5;
  static constexpr int kNoRect = -99999;

  CButton() = default;
  ~CButton() override = default;

  void Release() override;
  bool IsCreate() override { return m_Divide.m_pTexture != nullptr; }
  void SetEnablePushDown(bool enable) override { m_EnablePushDown = enable; }
  void SetEnablePushUp(bool enable) override { m_EnablePushUp = enable; }
  bool IsEnablePushDown() override { return m_EnablePushDown; }
  bool IsEnablePushUp() override { return m_EnablePushUp; }
  void SetAutoPushUp(bool enable) override { m_AutoPushUp = enable; }
  void SetAutoPushUpFrame(int frames) override { m_AutoPushUpFrame = frames; }
  bool IsAutoPushUp() override { return m_AutoPushUp; }
  int GetAutoPushUpFrame() override { return m_AutoPushUpFrame; }
  void SetIntersectModeAlpha(bool enable) override { m_IntersectModeAlpha = enable; }
  // Also sets the hit rectangle to the cell at the position.
  void SetPos(int x, int y) override;
  POINT GetPos() override { return POINT{m_PosX, m_PosY}; }
  // The cell size of the sheet.
  SIZE GetSize() override { return m_Divide.GetCellSize(); }
  void SetIntersectRect(int left, int top, int right, int bottom) override;
  RECT GetIntersectRect() override { return m_IntersectRect; }
  bool UpdateInput(int x, int y, bool click) override;
  void Update() override;
  void DrawMatrix(std::uint32_t colour, const Base::Math::Matrix4x4& m) override;
  void Draw(std::uint32_t colour) override;
  void Recreate() override;
  bool IsIntersect(int x, int y) override { return _Reacts() && _IsIntersect(x, y); }
  bool IsIntersectMouse() override { return _Reacts() && m_IsIntersect; }
  bool IsIntersectPoint(int x, int y) override { return _IsIntersect(x, y); }
  bool IsIntersectMouseFirst() override { return m_IsIntersectFirst; }
  bool IsPush() override { return IsCreate() && m_IsPush; }
  bool IsPushDown() override { return IsCreate() && m_IsPushDown; }
  bool IsPushUp() override { return IsCreate() && m_IsPushUp; }
  bool IsDisable() override { return IsCreate() && m_IsDisable; }
  void PushDown() override;
  void PushUp() override;
  void Disable() override;

  // The sheet cut into cols x rows cells (at least 1 x 1) and the cell (column, row) of each look in the order
  // normal, over, pushed, pushed and over, disabled. False for a null sheet, which leaves the button released.
  virtual bool Create(ITexture* sheet, int cols, int rows, int normalCol, int normalRow, int overCol, int overRow,
                      int pushCol, int pushRow, int pushOverCol, int pushOverRow, int disableCol, int disableRow);
  // Inside the hit rectangle (right and bottom edges excluded) and, in the alpha hit mode, on a visible pixel.
  virtual bool _IsIntersect(int x, int y);
  // The pixel of the current look under (x, y) has a non-zero alpha.
  virtual bool _IsIntersectAlpha(int x, int y);

 protected:
  struct Cell {
    int col = 0;
    int row = 0;
  };
  bool _Reacts();
  // 0 normal, 1 over, 2 pushed, 3 pushed and over, 4 disabled.
  int _Look();
  bool _Store(ITexture* sheet, int cols, int rows, const Cell (&cells)[kLookCount]);
  // Runs create (a Create with the kept arguments) and puts the state, hit rectangle and position back.
  template <typename CreateFn>
  void _RecreateKeepingState(CreateFn create);

  ITexture* m_pSheet = nullptr;
  CDivideTexture m_Divide;
  int m_Cols = 0;
  int m_Rows = 0;
  Cell m_Cells[kLookCount];
  int m_PosX = 0;
  int m_PosY = 0;
  RECT m_IntersectRect{kNoRect, kNoRect, kNoRect, kNoRect};
  bool m_EnablePushDown = true;
  bool m_EnablePushUp = false;
  bool m_AutoPushUp = false;
  int m_AutoPushUpFrame = 7;
  bool m_IntersectModeAlpha = false;
  bool m_IsIntersect = false;
  bool m_IsIntersectFirst = false;
  bool m_IsPush = false;
  bool m_IsPushDown = false;
  bool m_IsPushUp = false;
  bool m_IsDisable = false;
  int m_AutoCount = 0;
};

// A button that pulses when the pointer enters it: the cell starts 1.5 times as wide and half as high and
// relaxes to its shape over 8 frames, drawn with linear filtering.
class CButtonEx : public CButton {
 public:
  void Update() override;
  void DrawMatrix(std::uint32_t colour, const Base::Math::Matrix4x4& m) override;
  void Draw(std::uint32_t colour) override;

  bool IsPulsing() const { return m_Pulse; }

 private:
  bool _Pulsing() { return IsIntersectMouse() && m_Pulse; }

  Base::Math::CLinearCounter m_PulseCounter;
  bool m_Pulse = false;
};

// The bulletin-board button: a label sheet (looks as CButton) scrolling right to left through a plate, clipped
// to the plate and covered by a mask. The label enters from the right, stops for 180 frames where it lines up
// with the plate's left edge, leaves to the left and, once it is m_WrapDistance beyond, enters again.
class CButton_LED : public CButton {
 public:
  static constexpr int kPauseFrames = 180;

  CButton_LED();

  void Release() override;
  void Update() override;
  void DrawMatrix(std::uint32_t colour, const Base::Math::Matrix4x4& m) override;
  void Recreate() override;

  // Plate and mask are required (borrowed). Starts the label at the left edge in a pause.
  virtual bool Create(ITexture* label, ITexture* plate, ITexture* mask, int cols, int rows, int normalCol,
                      int normalRow, int overCol, int overRow, int pushCol, int pushRow, int pushOverCol,
                      int pushOverRow, int disableCol, int disableRow);
  // Refused with a message box: this button needs its plate and mask.
  bool Create(ITexture* sheet, int cols, int rows, int normalCol, int normalRow, int overCol, int overRow,
              int pushCol, int pushRow, int pushOverCol, int pushOverRow, int disableCol, int disableRow) override;

  float GetScrollPos() const { return m_ScrollPos; }
  // The label stands still for the next frames updates (set after Create, which starts a pause of its own).
  void SetPause(int frames) { m_Pause.Set(0, frames, frames); }

  // Set by the owner after Create. Defaults: scale 1, the label's cell width (at the first Create), 3 pixels
  // per frame.
  float m_Scale = 1.0f;
  float m_WrapDistance;
  float m_ScrollSpeed = 3.0f;

 private:
  // The label's clip rectangle (screen pixels) carried through the caller's matrix: the bounds of its corners,
  // so that a moved or scaled button keeps its label inside its plate.
  static RECT _ClipThrough(const RECT& clip, const Base::Math::Matrix4x4& m);

  ITexture* m_pPlate = nullptr;
  ITexture* m_pMask = nullptr;
  ITexture* m_pKeptPlate = nullptr;  // the Create arguments, kept for Recreate
  ITexture* m_pKeptMask = nullptr;
  float m_ScrollPos = 0.0f;
  Base::Math::CLinearCounter m_Pause;
};

}  // namespace VaduZiriZOV4er::GameBase
